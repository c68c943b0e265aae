#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializedMultimap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TovakWebStream;

// One asset of a bundle: its preload slice and the asset itself.
struct AssetInfo
{
    int preloadIndex = 0;
    int preloadSize = 0;
    PPtr<Object> asset;

    static const char* GetTypeString() { return "AssetInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A script the bundle references, with its serialization hash.
struct AssetBundleScriptInfo
{
    std::string className;
    std::string nameSpace;
    std::string assemblyName;
    uint32_t hash = 0;

    static const char* GetTypeString() { return "AssetBundleScriptInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// An engine class stored in the bundle, with its serialization hash.
struct AssetBundleClassInfo
{
    int classID = 0;
    uint32_t hash = 0;

    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A cached download the bundle was loaded from: its version and its files' paths.
struct AssetBundleCachedDownload
{
    int version = 0;
    std::vector<std::string> paths;
};

// The table of contents of an asset bundle: the assets it offers by lower-case name, the main
// asset, the objects to load before each asset, and the fingerprints of the classes and scripts
// it was built against; at run time also where its files came from.
class AssetBundle : public NamedObject
{
    DECLARE_OBJECT_CLASS(AssetBundle, NamedObject, 142)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Serialized as a "map" of (name, AssetInfo) pairs in key order; equal names keep file order.
    using ContainerField = SerializedMultimap<std::string, AssetInfo>;
    using Container = ContainerField::Container;
    using Range = std::pair<Container::const_iterator, Container::const_iterator>;

    AssetBundle(MemoryLabel label, ObjectCreationMode mode);
    // Releases the web stream's reference and the cached-download record; the file list belongs
    // to the unloading operation, which reads it before and frees it after the destruction.
    ~AssetBundle() override;

    // The unused-asset collector does not follow the bundle's references.
    bool IgnoreInUnusedAssetScan() const override { return true; }

    // Entries whose key is the name with A to Z folded to lower case, in file order.
    Range GetPathRange(const std::string& name) const;
    Range GetAllAssets() const;

    std::vector<PPtr<Object>>& GetPreloadTable() { return m_PreloadTable; }
    Container& GetContainer() { return m_Container.entries; }
    AssetInfo& GetMainAsset() { return m_MainAsset; }
    std::vector<AssetBundleScriptInfo>& GetScriptCompatibility() { return m_ScriptCompatibility; }
    std::vector<AssetBundleClassInfo>& GetClassCompatibility() { return m_ClassCompatibility; }

    // The bundle holds one retained reference of the stream it was made from.
    TovakWebStream* GetWebStream() const { return m_WebStream; }
    void SetWebStream(TovakWebStream* stream) { m_WebStream = stream; }
    AssetBundleCachedDownload* GetCachedDownload() const { return m_CachedDownload.get(); }
    void SetCachedDownload(std::unique_ptr<AssetBundleCachedDownload> download) { m_CachedDownload = std::move(download); }
    std::vector<std::string>* GetFileList() const { return m_FileList; }
    // Frees a previous list.
    void SetFileList(std::vector<std::string>* fileList);

    // Closes the bundle's files (deleting the objects loaded from them when unloadAllLoadedObjects)
    // and destroys the bundle object; the persistent manager then forgets the files, so a bundle
    // with the same files can be loaded again.
    static void UnloadFiles(AssetBundle& bundle, bool unloadAllLoadedObjects);

private:
    std::vector<PPtr<Object>> m_PreloadTable;
    ContainerField m_Container;
    AssetInfo m_MainAsset;
    std::vector<AssetBundleScriptInfo> m_ScriptCompatibility;
    std::vector<AssetBundleClassInfo> m_ClassCompatibility;

    TovakWebStream* m_WebStream;
    std::unique_ptr<AssetBundleCachedDownload> m_CachedDownload;
    std::vector<std::string>* m_FileList;
};

void RegisterAssetBundleClass();
void RegisterAssetBundleCallbacks();
