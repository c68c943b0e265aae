#pragma once

#include "Runtime/Misc/PreloadManagerOperation.h"

#include <cstddef>
#include <cstdint>

class TovakWebStream;

// A bundle made from a container in memory: the bytes go to an in-memory web stream at once, the
// loading thread waits for its decompression, and the main thread builds the bundle. The bytes
// need not outlive the constructor.
class AssetBundleCreateRequest : public PreloadManagerOperation
{
public:
    // Main thread. Bytes that are no container (or are cut off) give a request that is already done
    // without a bundle; otherwise the request is queued with the preload manager.
    AssetBundleCreateRequest(const uint8_t* bytes, size_t length);
    ~AssetBundleCreateRequest() override;

    // 1 without a stream; else the stream's progress, updated first.
    float GetProgress() override;
    void Perform() override;
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() override { return true; }

    // Instance ID of the bundle; 0 when none (yet).
    int GetAssetBundleInstanceID() const { return m_AssetBundle.load(std::memory_order_acquire); }
    TovakWebStream* GetWebStream() const { return m_WebStream; }

private:
    TovakWebStream* m_WebStream;
    std::atomic<int> m_AssetBundle;
};
