/*
 * Loads a cached download in two steps on two threads. LoadFromCache queues an operation; Perform
 * calls LoadCachedAssetBundle on the loading thread, which leaves a bundle pointer or an error
 * text in the operation's fields. IntegrateMainThread runs after it and turns the pointer into the
 * instance ID that callers read.
 */
#include "Runtime/Misc/AsyncCachedTovakWebStream.h"

#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/CacheInfoFiles.h"
#include "Runtime/Misc/CachePaths.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"

#include <memory>
#include <vector>

namespace
{
constexpr int kAssetBundleClassID = 142;
}

AsyncCachedTovakWebStream::AsyncCachedTovakWebStream(const std::string& url, int version)
    : m_Bundle(0), m_BundleObject(nullptr), m_Url(url), m_Version(version), m_Fatal(false)
{
}

void AsyncCachedTovakWebStream::Perform()
{
    LoadCachedAssetBundle(*this);
    // Reached after a failed load too; failure shows in m_Error, not in the progress.
    GetProgressValue().store(1.0f, std::memory_order_release);
}

void AsyncCachedTovakWebStream::IntegrateMainThread()
{
    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->IntegrateAll();
    if (m_BundleObject != nullptr)
    {
        // An ID of 0 marks a bundle that LoadCachedAssetBundle produced itself; one found in the
        // cached file was looked up by its ID and skips this.
        if (m_BundleObject->GetInstanceID() == 0)
        {
            Object::AllocateInstanceID(*m_BundleObject);
            m_BundleObject->AfterLoad(2);
        }
        m_Bundle = m_BundleObject->GetInstanceID();
        m_BundleObject = nullptr;
    }
    Finish(1.0f);
}

void LoadCachedAssetBundle(AsyncCachedTovakWebStream& operation)
{
    Cache& cache = GetCachingManager().GetCurrentCache();
    const std::string folder = GetCachePath(cache, GetCacheFolderName(operation.m_Url, operation.m_Version), false);
    if (folder.empty())
    {
        operation.m_Error = "Cannot find cache folder for " + operation.m_Url;
        return;
    }
    std::vector<std::string> names;
    if (!ReadBundleInfo(folder, nullptr, &names))
    {
        operation.m_Error = "Could not read __info file.";
        return;
    }
    const int64_t now = GetCacheTimeNow();
    // One clock reading goes into both the info file and the cache's own record, so the two agree
    // on the last use.
    WriteBundleInfo(folder, names, now);
    cache.MarkUsed(folder, now);

    PersistentManager& manager = GetPersistentManager();
    // Held over the whole loop so that no other thread can load a stream between the check and the
    // load. Each early return has to unlock by hand.
    manager.Lock();
    for (const std::string& name : names)
    {
        if (manager.IsStreamLoaded(name))
        {
            manager.Unlock();
            operation.m_Error = "Cannot load cached AssetBundle. A file of the same name is already loaded from another "
                                "AssetBundle.";
            operation.m_Fatal = true;
            return;
        }
        // The stream is known by its bare name, not its path: "a" in folder "f" is opened from
        // "f/a" but registered as "a", hence the clash check above.
        if (!manager.LoadCachedStream(name, folder + "/" + name))
        {
            manager.Unlock();
            operation.m_Error = "Cannot load cached AssetBundle.";
            return;
        }
    }
    manager.Unlock();

    auto record = std::make_unique<AssetBundleCachedDownload>();
    record->version = operation.m_Version;
    record->paths = names;

    AssetBundle* bundle = nullptr;
    if (manager.GetClassIDAtPath(names[0], 1) == kAssetBundleClassID)
    {
        Object* found = GetObjectByInstanceIdThreadSafe(manager.GetInstanceIDFromPathAndLocalID(names[0], 1));
        if (found != nullptr && found->IsDerivedFrom(kAssetBundleClassID))
            bundle = static_cast<AssetBundle*>(found);
    }
    else
    {
        // The first file holds no bundle object at local ID 1, so an empty one stands in to carry
        // the download record.
        bundle = static_cast<AssetBundle*>(ProduceObject<AssetBundle>(kMemBaseObject, kCreateObjectFromNonMainThread));
        if (bundle != nullptr)
        {
            bundle->ResetDefaults();
            bundle->AfterLoadOnLoadingThread();
        }
    }
    if (bundle != nullptr)
        bundle->SetCachedDownload(std::move(record));
    operation.m_BundleObject = bundle;
}

AsyncCachedTovakWebStream* CachingManager::LoadFromCache(const std::string& url, int version)
{
    auto* operation = new AsyncCachedTovakWebStream(url, version);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}
