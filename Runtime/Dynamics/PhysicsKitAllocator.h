/*
 * Declares the allocator whose address InitializePhysics hands to CreatePhysicsSDK, so the kit
 * requests, resizes and returns its memory through it.
 */
#pragma once

#include "Platform/PhysicsKit/NxCallbacks.h"

// The kit's memory: 16-byte aligned blocks under the "Physics" label.
class PhysicsKitAllocator : public NxUserAllocator
{
public:
    void* mallocDEBUG(size_t size, const char* fileName, int line) override;
    void* mallocDEBUG(size_t size, const char* fileName, int line, const char* className, int type) override;
    void* malloc(size_t size) override;
    void* malloc(size_t size, int type) override;
    void* realloc(void* memory, size_t size) override;
    void free(void* memory) override;
    // Empty, so a check request has no effect.
    void check() override {}
};
