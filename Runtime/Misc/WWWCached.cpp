/*
 * Obtains an asset bundle by moving between two sub-operations, a cache load and a download, of
 * which a finished step leaves at most one. UpdateState makes the moves and runs only through
 * IsDone, so a caller must poll or use BlockUntilDone. The longest usual path is a cache miss, a
 * download into the cache, a second cache load and, if that fails too, a download kept in memory.
 * Failures copy their text to m_CachedError and set m_Done, after which the state machine stands
 * still.
 */
#include "Runtime/Misc/WWWCached.h"

#include "Platform/UrlLoading/UrlConnection.h"
#include "PlatformDependent/CommonWebPlugin/TovakWebStream.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleLoading.h"
#include "Runtime/Misc/AsyncCachedTovakWebStream.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
constexpr double kPollSeconds = 0.05;
constexpr int kPollMilliseconds = 50;
const char* const kOnlyAssetBundle = "WWWCached data can only be accessed using the assetBundle property!";
} // namespace

// The reference count starts at 0, so the creator must call Retain before any Release. With
// caching disabled the first step is already a download into memory.
WWWCached::WWWCached(const char* url, int version)
    : WWW(false, version), m_RefCount(0), m_Url(url != nullptr ? url : ""), m_LoadingFromCache(false), m_Done(false),
      m_Download(nullptr), m_CacheLoad(nullptr), m_BundleTaken(false)
{
    CachingManager& caching = GetCachingManager();
    if (caching.GetEnabled())
        m_CacheLoad = caching.LoadFromCache(m_Url, version);
    else
        StartDownload(false);
}

WWWCached::~WWWCached()
{
    ReleaseCacheLoad();
    ReleaseDownload();
}

void WWWCached::Retain()
{
    m_RefCount.fetch_add(1, std::memory_order_relaxed);
}

void WWWCached::Release()
{
    // fetch_sub returns the count before the decrement: from 2 the test sees 1 and keeps the
    // object, from 1 it sees 0 and deletes it. The acquire-release order lets the destructor see
    // what other releasing threads wrote.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) - 1 < 1)
        delete this;
}

void WWWCached::ReleaseDownload()
{
    if (m_Download != nullptr)
        m_Download->Release();
    m_Download = nullptr;
}

void WWWCached::ReleaseCacheLoad()
{
    if (m_CacheLoad != nullptr)
        m_CacheLoad->Release();
    m_CacheLoad = nullptr;
}

bool WWWCached::CacheLoadHasBundle() const
{
    return m_CacheLoad != nullptr && m_CacheLoad->IsDone() && m_CacheLoad->GetAssetBundleInstanceID() != 0;
}

const uint8_t* WWWCached::GetData()
{
    ErrorString(kOnlyAssetBundle);
    return nullptr;
}

const uint8_t* WWWCached::GetPartialData()
{
    ErrorString(kOnlyAssetBundle);
    return nullptr;
}

size_t WWWCached::GetSize()
{
    ErrorString(kOnlyAssetBundle);
    return 0;
}

size_t WWWCached::GetPartialSize()
{
    ErrorString(kOnlyAssetBundle);
    return 0;
}

float WWWCached::GetETA() const
{
    if (m_Done || CacheLoadHasBundle())
        return 0.0f;
    return m_Download != nullptr ? m_Download->GetETA() : 0.0f;
}

float WWWCached::GetProgress() const
{
    if (m_Done || CacheLoadHasBundle())
        return 1.0f;
    // A cache load reports no partial progress here: it reads 0 until its bundle is there, then 1.
    return m_Download != nullptr ? m_Download->GetProgress() : 0.0f;
}

const char* WWWCached::GetError() const
{
    // The stored error comes first because the download it was copied from has usually been
    // released.
    if (!m_CachedError.empty())
        return m_CachedError.c_str();
    return m_Download != nullptr ? m_Download->GetError() : nullptr;
}

bool WWWCached::IsDownloadFinished() const
{
    if (const char* error = GetError())
    {
        ErrorString(FormatString("You are trying to load data from a www stream which had the following error when "
                                 "downloading.\n%s",
                                 error)
                        .c_str());
        return false;
    }
    return m_Download != nullptr ? m_Download->IsDownloadFinished() : true;
}

void WWWCached::SetThreadPriority(int priority)
{
    // Kept as well as forwarded, so that a download started later by UpdateState gets the same
    // priority.
    m_Priority = priority;
    if (m_Download != nullptr)
        m_Download->SetThreadPriority(priority);
}

void WWWCached::StartDownload(bool intoCache)
{
    ReleaseDownload();
    ConsolePrintf("starting www download: %s\n", m_Url.c_str());
    m_Download = WWW::Create(m_Url.c_str(), nullptr, 0, WWW::HeaderMap(), intoCache, m_Version);
    // This object's own reference, balanced by ReleaseDownload.
    m_Download->Retain();
    m_Download->SetThreadPriority(m_Priority);
}

bool WWWCached::IsDone() const
{
    // The state machine advances as it is polled; no WWWCached is ever made const.
    return const_cast<WWWCached*>(this)->UpdateState();
}

// Takes one step per poll. A step that sets m_Done still returns false, so a failure shows as done
// on the following poll. Success returns true without setting m_Done, and later polls repeat the
// same checks.
bool WWWCached::UpdateState()
{
    if (m_Done)
        return true;

    if (m_Download != nullptr)
    {
        if (!m_Download->IsDone())
            return false;
        const char* error = m_Download->GetError();
        // A download kept in memory is the last stage. On success it is not released, because
        // GetAssetBundle reads the bundle from it.
        if (!m_Download->IsCached())
        {
            if (error == nullptr)
                return true;
            // Copied before the release, since the text may belong to the download.
            m_CachedError = error;
            m_Done = true;
            ReleaseDownload();
            return false;
        }
        if (error == nullptr)
        {
            // The download only filled the cache, so the bundle is now loaded from there. The flag
            // makes a failure of that load fall back to memory instead of looping through the
            // cache again.
            m_LoadingFromCache = true;
            ConsolePrintf("loading from cache: %s\n", m_Url.c_str());
            m_CacheLoad = GetCachingManager().LoadFromCache(m_Url, m_Version);
            ReleaseDownload();
            return false;
        }
        TovakWebStream* stream = m_Download->GetWebStream();
        if (stream != nullptr && stream->HasError() && !stream->GetErrorText().empty())
        {
            // The cache refused the data: the same bytes once more, kept in memory.
            StartDownload(false);
            return false;
        }
        m_CachedError = error;
        m_Done = true;
        ReleaseDownload();
        return false;
    }

    if (m_CacheLoad == nullptr || !m_CacheLoad->IsDone())
        return false;
    if (m_CacheLoad->GetAssetBundleInstanceID() != 0)
    {
        AssetBundle* bundle = PPtrToObject<AssetBundle>(m_CacheLoad->GetAssetBundleInstanceID());
        // The load gave an ID but its object is not there: the request still counts as done, and
        // GetAssetBundle returns null.
        if (bundle == nullptr)
            return true;
        // An incompatible bundle stays loaded: whoever takes it decides.
        if (!CheckScriptCompatibility(*bundle))
        {
            m_CachedError = FormatString("The asset bundle '%s' couldn't be loaded because it references scripts that "
                                         "are not compatible with the currently loaded ones. Rebuild the AssetBundle "
                                         "to fix this error.",
                                         m_Url.c_str());
            m_Done = true;
            return false;
        }
        if (!CheckClassCompatibility(*bundle))
        {
            m_CachedError = FormatString("The asset bundle '%s' couldn't be loaded because it contains run-time "
                                         "classes of incompatible version. Rebuild the AssetBundle to fix this error.",
                                         m_Url.c_str());
            m_Done = true;
            return false;
        }
        return true;
    }
    // A fatal failure ends the request with its error; any other falls back to a download. On a
    // first miss with a ready cache that is StartDownload(true), after a load back from the cache
    // StartDownload(false).
    if (m_CacheLoad->IsFatal())
    {
        m_CachedError = m_CacheLoad->GetError();
        m_Done = true;
    }
    else
    {
        // A download loaded back from the cache is never downloaded into the cache twice.
        StartDownload(!m_LoadingFromCache && GetCachingManager().GetCurrentCache().IsReady());
    }
    ReleaseCacheLoad();
    return false;
}

void WWWCached::BlockUntilDone()
{
    while (!IsDone())
    {
        // This finishes only the current download; the next IsDone may start another stage, hence
        // the outer loop.
        if (m_Download != nullptr)
            m_Download->BlockUntilDone();
        // Cache loads advance through the preload manager, which has to be driven here while the
        // caller is blocked.
        if (m_CacheLoad != nullptr)
            GetPreloadManager().UpdatePreloading();
        // The download's packets arrive only through the pump; its wait is the poll interval.
        if (!IsCurrentThread(Thread::mainThreadId) || !UrlLoadingPump(kPollMilliseconds))
            Thread::SleepSeconds(kPollSeconds);
    }
}

AssetBundle* WWWCached::GetAssetBundle()
{
    BlockUntilDone();
    // A download into the cache is skipped here, as its bundle comes from the cache load. A
    // request that failed in a download has released both and gives null.
    if (m_Download != nullptr && !m_Download->IsCached())
        return GetAssetBundleFromWWW(*m_Download);
    if (m_CacheLoad != nullptr)
    {
        // From here the bundle is the caller's, and Cancel must leave it loaded.
        m_BundleTaken = true;
        return PPtrToObject<AssetBundle>(m_CacheLoad->GetAssetBundleInstanceID());
    }
    return nullptr;
}

void WWWCached::Cancel()
{
    if (m_Download != nullptr)
        m_Download->Cancel();
    if (m_CacheLoad != nullptr && !m_BundleTaken)
    {
        // The load is waited out, because its bundle can be unloaded only once it exists.
        while (!m_CacheLoad->IsDone())
        {
            GetPreloadManager().UpdatePreloading();
            Thread::SleepSeconds(kPollSeconds);
        }
        if (m_CacheLoad->GetAssetBundleInstanceID() != 0)
        {
            // Set first, so that a second Cancel does not unload the bundle again.
            m_BundleTaken = true;
            if (AssetBundle* bundle = PPtrToObject<AssetBundle>(m_CacheLoad->GetAssetBundleInstanceID()))
                AssetBundle::UnloadFiles(*bundle, true);
        }
    }
    // Later polls return true at once and start no further stage.
    m_Done = true;
}
