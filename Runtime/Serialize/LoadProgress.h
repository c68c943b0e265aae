#pragma once

#include <algorithm>
#include <atomic>

// Progress of a loading operation as items are read: maps done / total onto [0, maximum] and
// publishes it to the operation's progress value (another thread reads it).
struct LoadProgress
{
    std::atomic<float>* progress = nullptr;
    float maximum = 1.0f;
    float total = 0.0f;
    float done = 0.0f;

    LoadProgress() = default;
    LoadProgress(std::atomic<float>* progressValue, float maximumValue, float totalItems)
        : progress(progressValue), maximum(maximumValue), total(totalItems)
    {
    }

    void Step(float items = 1.0f)
    {
        done = std::min(done + items, total);
        if (progress != nullptr)
            progress->store(total == 0.0f ? 1.0f : done * maximum / total, std::memory_order_relaxed);
    }
};
