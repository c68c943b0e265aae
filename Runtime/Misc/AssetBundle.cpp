/*
 * Serializes a bundle's table of contents, looks assets up in it by name, and takes a bundle apart
 * again. Unloading gathers the file names from whichever source the bundle has, closes each file,
 * destroys the bundle and only then lets the persistent manager forget the files. The bundle
 * object comes from one of those files itself, so it is kept out of the per-file deletion and
 * destroyed separately.
 */
#include "Runtime/Misc/AssetBundle.h"

#include "PlatformDependent/CommonWebPlugin/TovakWebStream.h"
#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/StringUtility.h"

#include <set>

template <class TransferFunction>
void AssetInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(preloadIndex, "preloadIndex");
    transfer.Transfer(preloadSize, "preloadSize");
    transfer.Transfer(asset, "asset");
}

template <class TransferFunction>
void AssetBundleScriptInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(className, "className");
    transfer.Transfer(nameSpace, "nameSpace");
    transfer.Transfer(assemblyName, "assemblyName");
    transfer.TransferUInt32(hash, "hash");
}

template <class TransferFunction>
void AssetBundleClassInfo::Transfer(TransferFunction& transfer)
{
    // The field names follow the type string "pair" that the struct reports.
    transfer.TransferInt(classID, "first");
    transfer.TransferUInt32(hash, "second");
}

AssetBundle::AssetBundle(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_WebStream(nullptr), m_FileList(nullptr)
{
    SetHideFlags(4);
}

AssetBundle::~AssetBundle()
{
    if (m_WebStream != nullptr)
        m_WebStream->Release();
    m_WebStream = nullptr;
}

template <class TransferFunction>
void AssetBundle::Transfer(TransferFunction& transfer)
{
    // The base class goes first, and the calls below set the order of the fields in the data, so
    // reordering them changes the layout.
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_PreloadTable, "m_PreloadTable");
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_MainAsset, "m_MainAsset");
    transfer.Transfer(m_ScriptCompatibility, "m_ScriptCompatibility");
    transfer.Transfer(m_ClassCompatibility, "m_ClassCompatibility");
}

IMPLEMENT_OBJECT_SERIALIZE(AssetBundle)

AssetBundle::Range AssetBundle::GetPathRange(const std::string& name) const
{
    // The container's keys are lower case, so a folded copy is searched and the caller's string
    // stays as it was. An unknown name gives an empty range.
    std::string key = name;
    for (char& c : key)
        c = ToLower(c);
    return m_Container.entries.equal_range(key);
}

AssetBundle::Range AssetBundle::GetAllAssets() const
{
    return Range(m_Container.entries.begin(), m_Container.entries.end());
}

void AssetBundle::SetFileList(std::vector<std::string>* fileList)
{
    // Setting the list the bundle already holds must not free it, or the pointer stored below
    // would dangle.
    if (m_FileList != fileList)
        delete m_FileList;
    m_FileList = fileList;
}

namespace
{
// Deletes the objects loaded from the file (never the bundle itself, which is destroyed last),
// then closes the file.
void UnloadAssetBundleFile(PersistentManager& manager, const std::string& path, int bundleID)
{
    // Works from a copied set of IDs, so deleting objects does not disturb the loop.
    std::set<int> loaded;
    manager.CollectLoadedInstanceIDsOfPath(path, loaded);
    // The loading thread must not register objects of the file while they are deleted. The
    // manager's lock comes before the creation lock, as loading takes them; deleting a persistent
    // object takes it again inside.
    manager.Lock();
    {
        ObjectCreationLock lock;
        for (int instanceID : loaded)
            if (instanceID != bundleID)
                if (Object* object = FindObjectByInstanceId(instanceID))
                    DestroySingleObject(object);
    }
    manager.Unlock();
    loaded.clear();
    // A second collection checks the result: an object of the file that can still be found means
    // that a deletion failed. One message is enough, and the stream is closed either way.
    manager.CollectLoadedInstanceIDsOfPath(path, loaded);
    loaded.erase(bundleID);
    for (int instanceID : loaded)
        if (FindObjectByInstanceId(instanceID) != nullptr)
        {
            ErrorString("UnloadAssetBundle failed");
            break;
        }
    manager.UnloadStream(path);
}
} // namespace

void AssetBundle::UnloadFiles(AssetBundle& bundle, bool unloadAllLoadedObjects)
{
    // The names are copied because they are needed after the bundle, which may own their source,
    // has been destroyed.
    std::vector<std::string> files;
    // The sources are tried in the order web stream, cached download, file list; the first one
    // present supplies all the names.
    FileStream* fileStream = bundle.m_WebStream != nullptr ? bundle.m_WebStream->GetFileStream() : nullptr;
    if (fileStream != nullptr)
    {
        for (const FileStreamEntry& entry : fileStream->GetFiles())
            files.push_back(entry.name);
    }
    else if (bundle.m_CachedDownload != nullptr)
        files = bundle.m_CachedDownload->paths;
    else if (bundle.m_FileList != nullptr)
    {
        files = *bundle.m_FileList;
        // The names are copied by now, and clearing the pointer keeps a freed list from being
        // reached through the bundle.
        delete bundle.m_FileList;
        bundle.m_FileList = nullptr;
    }
    else
    {
        // Without a source there is nothing to close, and the bundle object is left alone.
        ErrorString("Resource file has already been unloaded.");
        return;
    }

    PersistentManager& manager = GetPersistentManager();
    const int bundleID = bundle.GetInstanceID();
    for (const std::string& path : files)
    {
        if (unloadAllLoadedObjects)
            UnloadAssetBundleFile(manager, path, bundleID);
        else
            manager.UnloadStream(path);
    }
    // The reference is dead from here on; the loop below uses only the copied names and the
    // manager.
    DestroySingleObject(&bundle);
    for (const std::string& path : files)
        manager.ForgetObjectsOfPath(path);
}

void RegisterAssetBundleClass()
{
    // Passes the base class's registration function along, so that NamedObject is registered
    // before the class that derives from it.
    RegisterClassAfterBase<AssetBundle>(&RegisterNamedObjectClass, false);
}

void RegisterAssetBundleCallbacks()
{
    RegisterClassCallbacks(AssetBundle::GetClassIDStatic(), &RegisterAssetBundleClass, nullptr, nullptr);
}
