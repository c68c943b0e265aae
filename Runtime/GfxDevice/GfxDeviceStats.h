#pragma once

#include <cstdint>

// Per-frame counters of the device; the device keeps a current and a saved record. Tick counts
// are host monotonic ticks (nanoseconds).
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

    // derivedTriangles of 0 or less: the caller's count stands for it.
    void AddDrawCall(int triangles, int vertices, std::uint64_t ticks, int derivedTriangles = 0)
    {
        ++draws.calls;
        draws.triangles += triangles;
        draws.trianglesSent += derivedTriangles > 0 ? derivedTriangles : triangles;
        draws.vertices += vertices;
        drawTicks += ticks;
    }
    void AddBatch(int meshes, int triangles, int vertices, std::uint64_t ticks)
    {
        ++batch.batches;
        batch.meshes += meshes;
        batch.triangles += triangles;
        batch.vertices += vertices;
        batchTicks += ticks;
    }
    // The screen record; its bytes count colour plus depth and stencil per sample.
    void SetScreenSize(int width, int height, int samples)
    {
        memory.screenWidth = width;
        memory.screenHeight = height;
        memory.screenSamples = samples;
        memory.screenBytes = width * height * (4 + (4 + 4) * (samples > 1 ? samples : 1));
    }
    // Zeroes the state changes, draw and batch counters, times and the further values; the
    // memory record, start time, the further int and the flag stay.
    void ResetCounters()
    {
        CopyCountersFrom(GfxDeviceStats());
    }
    // The state changes, draw and batch counters, times and further values (not the memory
    // record or the collection fields).
    void CopyCountersFrom(const GfxDeviceStats& other)
    {
        changes = other.changes;
        draws = other.draws;
        batch = other.batch;
        drawTicks = other.drawTicks;
        batchTicks = other.batchTicks;
        furtherCount1 = other.furtherCount1;
        furtherCount2 = other.furtherCount2;
        furtherCount3 = other.furtherCount3;
        furtherValue = other.furtherValue;
        clearTicks = other.clearTicks;
    }
};
