#pragma once

#include <cstdint>

// Per-frame counters of the device; the device keeps a current and a saved record.
struct GfxDeviceStats
{
    struct StateChanges
    {
        int renderTargetChanges = 0;
        int vertexBufferUploads = 0;
        int vertexBufferUploadBytes = 0;
        int indexBufferUploads = 0;
        int indexBufferUploadBytes = 0;
    };
    struct DrawCounts
    {
        int calls = 0;
        int triangles = 0;       // as the caller counts them
        int trianglesSent = 0;   // as derived from the index count
        int vertices = 0;
    };
    struct BatchCounts
    {
        int batches = 0;
        int meshes = 0;
        int triangles = 0;
        int vertices = 0;
    };
    struct Memory
    {
        int screenWidth = 64;
        int screenHeight = 64;
        int screenSamples = 0;
        int screenBytes = 49152;
        int renderTextureBytes = 0;
    };

    StateChanges changes;
    DrawCounts draws;
    BatchCounts batch;
    std::uint64_t drawTicks = 0;
    std::uint64_t batchTicks = 0;
    int furtherCount1 = 0;
    int furtherCount2 = 0;
    int furtherCount3 = 0;
    std::uint64_t furtherValue = 0; // handed to the platform's present step
    std::uint64_t clearTicks = 0;
    Memory memory;
    double collectionStartTime = 0.0;
    float collectionTime = 0.0f;
    int furtherSavedInt = 0;
    std::uint8_t collecting = 0;
};
