#pragma once

#include "Runtime/Misc/PreloadManagerOperation.h"

// Collects unused assets on the main thread between two loading-thread operations.
class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    void Perform() override {}
    bool HasIntegrateMainThread() override { return true; }
    void IntegrateMainThread() override;
};
