#pragma once

#include <chrono>
#include <functional>

#include "Platform/UrlLoading/UrlConnection.h"

// Pumps the URL loading layer until the condition holds; the bound only keeps a broken case from
// hanging the suite.
inline bool PumpUntil(const std::function<bool()>& condition, int pumpMilliseconds = 50)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        UrlLoadingPump(pumpMilliseconds);
    }
    return true;
}
