#pragma once

#include "Platform/PhysicsKit/NxCallbacks.h"

#include <vector>

// An output stream that keeps the codes of the kit's reports.
class ReportCodeStream : public NxUserOutputStream
{
public:
    void reportError(NxErrorCode code, const char*, const char*, int) override { codes.push_back(code); }
    NxAssertResponse reportAssertViolation(const char*, const char*, int) override { return NX_AR_CONTINUE; }
    void print(const char*) override {}
    std::vector<int> codes;
};
