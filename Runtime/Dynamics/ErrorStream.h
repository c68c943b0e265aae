#pragma once

#include "Platform/PhysicsKit/NxCallbacks.h"

// The kit's reports in the engine log; its debug warnings (code 206) are dropped.
class ErrorStream : public NxUserOutputStream
{
public:
    void reportError(NxErrorCode code, const char* message, const char* file, int line) override;
    // Logged; the kit is told to go on.
    NxAssertResponse reportAssertViolation(const char* message, const char* file, int line) override;
    void print(const char* message) override;
};
