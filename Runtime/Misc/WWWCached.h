#pragma once

#include "Runtime/Export/WWW.h"

#include <atomic>
#include <string>

class AssetBundle;
class AsyncCachedTovakWebStream;

// A download of an asset bundle by URL and version that goes through the web cache: the bundle is
// loaded from the cache when it is there, else downloaded (into the cache when the cache is ready,
// then loaded back from it). Hands out only its asset bundle, never bytes. Main thread; the caller
// retains.
class WWWCached : public WWW
{
public:
    WWWCached(const char* url, int version);

    void Retain() override;
    void Release() override;
    float GetETA() const override;
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override;
    // Advances the cache / download state machine; polled.
    bool IsDone() const override;
    float GetProgress() const override;
    const char* GetError() const override;
    const char* GetUrl() const override { return m_Url.c_str(); }
    bool IsDownloadFinished() const override;
    void BlockUntilDone() override;
    int GetKind() const override { return kWWWCachedDownload; }
    void SetThreadPriority(int priority) override;

    // The byte accessors report that only the bundle can be had and give nothing.
    const uint8_t* GetData() override;
    const uint8_t* GetPartialData();
    size_t GetSize() override;
    size_t GetPartialSize();
    float GetUploadProgress() const override { return 0.0f; }

    // Blocks until done; null when the request ended without a bundle.
    AssetBundle* GetAssetBundle();

    void StartDownload(bool intoCache);

    // The pending cache load and the download (null when none), for the player loop and tests.
    AsyncCachedTovakWebStream* GetCacheLoad() const { return m_CacheLoad; }
    WWW* GetDownload() const { return m_Download; }
    bool IsLoadingFromCache() const { return m_LoadingFromCache; }

private:
    ~WWWCached() override;
    bool UpdateState();
    bool CacheLoadHasBundle() const;
    void ReleaseDownload();
    void ReleaseCacheLoad();

    std::atomic<int> m_RefCount;
    std::string m_Url;
    std::string m_CachedError;
    bool m_LoadingFromCache;
    bool m_Done;
    WWW* m_Download;
    AsyncCachedTovakWebStream* m_CacheLoad;
    bool m_BundleTaken;
};
