/*
 * Opens asset bundles from an uncompressed file or from a web stream, and fetches assets out of
 * them. Both loaders gather the names of the contained files, refuse names that are already
 * loaded, register each file as a stream with the persistent manager, and hand the bundle object
 * found in the first file to FinishBundle. That step attaches the source of the files, which
 * unloading needs later, and then checks class and script hashes. Asset lookups resolve container
 * entries, match them against a scripting type and load the preload slice of each match.
 */
#include "Runtime/Misc/AssetBundleLoading.h"

#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "PlatformDependent/CommonWebPlugin/TovakWebStream.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectCasts.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Export/WWW.h"
#include "Runtime/Math/BigEndianRead.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/RuntimeCreatedObjects.h"
#include "Runtime/Misc/WWWCached.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

namespace
{
// The same number as in the declaration of AssetBundle; FindAssetBundleInFile compares the class
// IDs recorded in a file with it.
constexpr int kAssetBundleClassID = 142;
constexpr int kMonoBehaviourClassID = 114;
// The fixed part of the header as the engine builds it: signature, version, a 5-character player
// version, a 7-character engine version, reserved, headerSize, requiredLevelCount, levelCount.
constexpr size_t kFixedHeaderSize = 43;
// Streams of a bundle file are opened in place, with the file's own offsets.
constexpr uint32_t kBundleStreamLoadFlags = 0x100;

const char* const kNotABundle = "The tovak3d file is not a valid asset bundle.";
const char* const kHeaderUnreadable = "Failed to parsed asset bundle header";

// Only the directory parser of a file stream; the entries are kept as parsed.
class DirectoryReader : public FileStream
{
public:
    void AddFile(const std::string& name, uint32_t start, uint32_t end) override
    {
        FileStreamEntry entry;
        entry.name = name;
        entry.start = start;
        entry.end = end;
        m_Files.push_back(entry);
    }
    // Only the directory is parsed with this reader and no file contents pass through it, so the
    // remaining overrides do nothing.
    void Finish(bool) override {}
    void Write(const uint8_t*, size_t) override {}
    int GetKind() const override { return kUncompressedFileStream; }
    int GetExpectedSize() const override { return 0; }
    int GetProcessedSize() const override { return 0; }
};

// The loaders test only the first entry of a directory with this; further entries may have other
// names.
bool IsBundleFileName(const std::string& name)
{
    return StartsWith(name, "BuildPlayer-") || StartsWith(name, "CustomAssetBundle");
}

// Reads up to a NUL and leaves the cursor just behind it. Without a NUL before end, neither the
// cursor nor out changes, which the signature check uses to tell a missing terminator from an
// empty string.
bool ReadCString(const uint8_t*& cursor, const uint8_t* end, std::string& out)
{
    const void* nul = std::memchr(cursor, 0, static_cast<size_t>(end - cursor));
    if (nul == nullptr)
        return false;
    const uint8_t* stop = static_cast<const uint8_t*>(nul);
    out.assign(reinterpret_cast<const char*>(cursor), static_cast<size_t>(stop - cursor));
    cursor = stop + 1;
    return true;
}

// Called with the manager locked, so the answer still holds when the caller goes on to load the
// streams.
bool AnyStreamLoaded(PersistentManager& manager, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        if (manager.IsStreamLoaded(name))
            return true;
    return false;
}

// Attaches where the files came from, checks the bundle and registers it; null (the bundle
// unloaded) when it fails a check.
AssetBundle* FinishBundle(AssetBundle* found, const std::string& messageName,
                          std::vector<std::string>* fileList, TovakWebStream* stream)
{
    // Null means that the file holds no bundle object. An empty one is created then, so the caller
    // still gets a bundle through which the files can be unloaded.
    AssetBundle* bundle = found;
    const bool madeHere = bundle == nullptr;
    if (madeHere)
    {
        bundle = static_cast<AssetBundle*>(
            CreateObjectOfClass(kAssetBundleClassID, 0, kMemBaseObject, kCreateObjectDefault));
        if (bundle == nullptr)
        {
            // No bundle has taken the list over yet, so it is freed here.
            delete fileList;
            return nullptr;
        }
        bundle->ResetDefaults();
    }
    if (fileList != nullptr)
        bundle->SetFileList(fileList);
    if (stream != nullptr)
    {
        // Retained before the previous stream is released: if both are the same stream, its count
        // cannot drop to zero in between.
        stream->Retain();
        if (TovakWebStream* previous = bundle->GetWebStream())
            previous->Release();
        bundle->SetWebStream(stream);
        // Lets LoadAssetBundleFromWebStream return this bundle when it is asked for the same
        // stream again.
        stream->SetAssetBundleID(bundle->GetInstanceID());
    }
    if (madeHere)
    {
        // A bundle created here carries no recorded hashes, so it returns before the compatibility
        // checks.
        bundle->AfterLoad(4);
        RegisterRuntimeCreatedObject(bundle);
        return bundle;
    }

    // Both checks run before either result is used, so a bundle that fails both reports both.
    const bool classesOk = CheckClassCompatibility(*bundle);
    const bool scriptsOk = CheckScriptCompatibility(*bundle);
    if (!classesOk)
        ErrorString(FormatString("The asset bundle '%s' couldn't be loaded because it contains run-time classes of "
                                 "incompatible version. Rebuild the AssetBundle to fix this error.",
                                 messageName.c_str())
                        .c_str());
    if (!scriptsOk)
        ErrorString(FormatString("The asset bundle '%s' couldn't be loaded because it references scripts that are "
                                 "not compatible with the currently loaded ones. Rebuild the AssetBundle to fix this "
                                 "error.",
                                 messageName.c_str())
                        .c_str());
    if (!classesOk || !scriptsOk)
    {
        // Works only because the file list or stream was attached above: UnloadFiles takes the
        // names from there. It also destroys the bundle, so the pointer must not be used
        // afterwards.
        AssetBundle::UnloadFiles(*bundle, true);
        return nullptr;
    }
    RegisterRuntimeCreatedObject(bundle);
    return bundle;
}

// The type's managed class stands for an engine class (matched by class ID) or a script class
// (matched against a script component's class).
bool IsObjectOfScriptingClass(Object& object, ScriptingClassPtr klass)
{
    ScriptingHost& host = GetScriptingHost();
    if (host.IsNativeEngineClass(klass))
    {
        // Engine classes are matched by name through the class ID; a name without an ID gives -1
        // and matches nothing.
        const int classID = Object::StringToClassID(host.GetScriptingClassName(klass));
        return classID != -1 && object.IsDerivedFrom(classID);
    }
    // Has to come before the cast to a component below, which is valid only for script components.
    if (!object.IsDerivedFrom(kMonoBehaviourClassID))
        return false;
    MonoScript* script = host.GetScript(static_cast<Tovak::Component&>(object));
    ScriptingClassPtr scriptClass = script != nullptr ? host.GetScriptClass(script) : nullptr;
    // Subclasses count too, so asking for a base script class finds components of the classes
    // derived from it.
    return scriptClass != nullptr && host.IsSubclassOrSame(scriptClass, klass);
}

Tovak::Component* FindComponentOfScriptingClass(Tovak::GameObject& gameObject, ScriptingClassPtr klass)
{
    // Goes by component order, so the first of several matching components wins; empty slots are
    // skipped.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (Tovak::Component* component = gameObject.GetComponentPtrAtIndex(i))
            if (IsObjectOfScriptingClass(*component, klass))
                return component;
    return nullptr;
}

void LoadPreloadSlice(AssetBundle& bundle, const AssetInfo& info)
{
    std::vector<PPtr<Object>>& table = bundle.GetPreloadTable();
    // Tested while still signed, because a negative index would turn into a huge one when cast to
    // size_t.
    if (info.preloadIndex < 0 || info.preloadSize <= 0)
        return;
    const size_t first = static_cast<size_t>(info.preloadIndex);
    // Cuts the slice off at the end of the table: index 5 and size 3 in a table of 7 give entries
    // 5 and 6. An index past the end makes last smaller than first, and the loop does not run.
    const size_t last = std::min(table.size(), first + static_cast<size_t>(info.preloadSize));
    for (size_t i = first; i < last; ++i)
        PPtrToAnyObject(table[i].GetInstanceID());
}

// Walks the range in container order and adds to results without clearing it. With firstOnly it
// stops at the first match; otherwise one entry can add both a game object and one of its
// components. A type without a scripting class adds nothing.
void CollectAssets(AssetBundle& bundle, AssetBundle::Range range, ScriptingTypePtr type, std::vector<Object*>& results,
                   bool firstOnly)
{
    ScriptingClassPtr klass = GetClassOfSystemType(type);
    if (klass == nullptr)
        return;
    for (auto it = range.first; it != range.second; ++it)
    {
        const AssetInfo& info = it->second;
        // An entry whose asset cannot be resolved is passed over and does not end the search.
        Object* asset = PPtrToAnyObject(info.asset.GetInstanceID());
        if (asset == nullptr)
            continue;
        if (IsObjectOfScriptingClass(*asset, klass))
        {
            // The preload slice is loaded only after a match, so entries of other types do not
            // pull in what they depend on.
            LoadPreloadSlice(bundle, info);
            results.push_back(asset);
            if (firstOnly)
                return;
        }
        // Also for a game object that matched itself: a full listing gives both.
        Tovak::GameObject* gameObject = CastToGameObject(asset);
        if (gameObject == nullptr)
            continue;
        // Bundles list game objects and not their components, so asking for a component type is
        // answered from the game object's component list.
        if (Tovak::Component* component = FindComponentOfScriptingClass(*gameObject, klass))
        {
            LoadPreloadSlice(bundle, info);
            results.push_back(component);
            if (firstOnly)
                return;
        }
    }
}
} // namespace

AssetBundle* LoadAssetBundleFromFile(const std::string& path)
{
    File file;
    // A file that cannot be opened gives null without a message from here.
    if (!file.Open(path, kFileReadMode))
        return nullptr;
    // With the signature "TovakRaw" the 43 bytes are 9 for it and its NUL, 4 for the version, 6
    // and 8 for the two version strings with their NULs, and 4 for each of the four numbers after
    // them.
    uint8_t fixed[kFixedHeaderSize];
    if (file.Read(0, fixed, static_cast<int>(kFixedHeaderSize)) != static_cast<int>(kFixedHeaderSize))
    {
        ErrorString("Error while reading asset bundle header!");
        return nullptr;
    }

    const uint8_t* cursor = fixed;
    const uint8_t* const fixedEnd = fixed + kFixedHeaderSize;
    std::string signature;
    if (!ReadCString(cursor, fixedEnd, signature) || signature != "TovakRaw")
    {
        // No NUL was found, so all the bytes read are shown in the message in place of an empty
        // name.
        if (signature.empty() && cursor == fixed)
            signature.assign(reinterpret_cast<const char*>(fixed), kFixedHeaderSize);
        ErrorString(FormatString("This asset bundle was not created with UncompressedAssetBundle flag, expected id "
                                 "'TovakRaw', got '%s'",
                                 signature.c_str())
                        .c_str());
        return nullptr;
    }
    uint32_t version = 0, reserved = 0, headerSize = 0, requiredLevelCount = 0, levelCount = 0;
    std::string playerVersion, engineVersion;
    // The reads run in file order and stop at the first failure, since each one starts where the
    // one before it left the cursor.
    if (!ReadBigEndianU32(cursor, fixedEnd, version) || !ReadCString(cursor, fixedEnd, playerVersion) ||
        !ReadCString(cursor, fixedEnd, engineVersion) || !ReadBigEndianU32(cursor, fixedEnd, reserved) ||
        !ReadBigEndianU32(cursor, fixedEnd, headerSize) || !ReadBigEndianU32(cursor, fixedEnd, requiredLevelCount) ||
        !ReadBigEndianU32(cursor, fixedEnd, levelCount))
        return nullptr;
    // The level records are read from byte 43; a shorter fixed part would put them elsewhere.
    // Every size is checked against the file before anything is read or allocated with it.
    const size_t fileLength = GetFileLength(path);
    if (cursor != fixedEnd || headerSize < kFixedHeaderSize || headerSize > fileLength)
    {
        ErrorString(kHeaderUnreadable);
        return nullptr;
    }

    // Read again from offset 0, because headerSize counts the fixed part too; the cursor then
    // skips the 43 bytes already parsed.
    std::vector<uint8_t> header(headerSize);
    if (file.Read(0, header.data(), static_cast<int>(headerSize)) != static_cast<int>(headerSize))
        return nullptr;
    cursor = header.data() + kFixedHeaderSize;
    const uint8_t* const headerEnd = header.data() + header.size();
    // Each level record is two 32-bit numbers, 8 bytes. A header of 67 bytes leaves 24, enough for
    // two records and the two sizes behind them. The limit also keeps levelCount * 2 below from
    // overflowing.
    if (levelCount > static_cast<size_t>(headerEnd - cursor) / 8)
        return nullptr;
    // The level records are read only to move the cursor past them.
    for (uint32_t i = 0; i < levelCount * 2; ++i)
    {
        uint32_t ignored = 0;
        ReadBigEndianU32(cursor, headerEnd, ignored);
    }
    uint32_t completeFileSize = 0, directorySize = 0;
    if (!ReadBigEndianU32(cursor, headerEnd, completeFileSize) || !ReadBigEndianU32(cursor, headerEnd, directorySize))
        return nullptr;
    // The subtraction cannot wrap, because headerSize was checked against the file length above.
    if (directorySize > fileLength - headerSize)
    {
        ErrorString(kHeaderUnreadable);
        return nullptr;
    }

    std::vector<uint8_t> directory(directorySize);
    // An empty directory is not read at all; its 0 bytes then count as a complete read.
    const int read = directorySize != 0 ? file.Read(static_cast<int>(headerSize), directory.data(),
                                                    static_cast<int>(directorySize))
                                        : 0;
    file.Close();
    DirectoryReader reader;
    if (read != static_cast<int>(directorySize) || !reader.ReadDirectory(directory.data(), directory.size()))
    {
        ErrorString(kHeaderUnreadable);
        return nullptr;
    }

    const std::vector<FileStreamEntry>& entries = reader.GetFiles();
    if (entries.empty() || !IsBundleFileName(entries[0].name))
    {
        ErrorString(kNotABundle);
        return nullptr;
    }
    // Owned by a unique_ptr so that the error returns below free it; release hands it over to
    // FinishBundle at the end.
    auto fileList = std::make_unique<std::vector<std::string>>();
    for (const FileStreamEntry& entry : entries)
        fileList->push_back(entry.name);

    PersistentManager& manager = GetPersistentManager();
    // Held from the duplicate check through the last load, so no other thread can load a stream of
    // the same name in between. There is no guard object, so a return added in this stretch has to
    // unlock first, as the existing ones do.
    manager.Lock();
    if (AnyStreamLoaded(manager, *fileList))
    {
        manager.Unlock();
        ErrorString(FormatString("The asset bundle '%s' can't be loaded because another asset bundle with the same "
                                 "files are already loaded",
                                 path.c_str())
                        .c_str());
        return nullptr;
    }
    for (const FileStreamEntry& entry : entries)
    {
        // Directory offsets count from the end of the header, while the stream is opened on the
        // whole file: start 100 with a header of 67 bytes is file offset 167.
        if (!manager.LoadStreamFromFile(entry.name, path, kBundleStreamLoadFlags,
                                        static_cast<size_t>(entry.start) + headerSize))
        {
            manager.Unlock();
            ErrorString(FormatString("The asset bundle '%s' can't be loaded because it was not built with the right "
                                     "version or build target.",
                                     path.c_str())
                            .c_str());
            return nullptr;
        }
    }
    manager.Unlock();

    const std::string firstName = entries[0].name;
    // Only the first file is searched for the bundle object. No web stream is passed, so
    // UnloadFiles will take the names from the list.
    return FinishBundle(FindAssetBundleInFile(firstName), path, fileList.release(), nullptr);
}

AssetBundle* LoadAssetBundleFromWebStream(TovakWebStream* stream, const std::string& name)
{
    // A null stream and a stream without a file stream are handled alike.
    FileStream* fileStream = stream != nullptr ? stream->GetFileStream() : nullptr;
    if (fileStream == nullptr)
    {
        ErrorString("Failed to load asset bundle");
        return nullptr;
    }
    const std::vector<FileStreamEntry>& entries = fileStream->GetFiles();
    if (entries.empty())
    {
        ErrorString(kNotABundle);
        return nullptr;
    }
    // Must come before the duplicate check: the files of a bundle already built from this stream
    // are loaded, and the check would refuse them.
    if (AssetBundle* existing = PPtrToObject<AssetBundle>(stream->GetAssetBundleID()))
        return existing;
    if (!IsBundleFileName(entries[0].name))
    {
        ErrorString(kNotABundle);
        return nullptr;
    }

    std::vector<std::string> names;
    for (const FileStreamEntry& entry : entries)
        names.push_back(entry.name);
    PersistentManager& manager = GetPersistentManager();
    manager.Lock();
    if (AnyStreamLoaded(manager, names))
    {
        manager.Unlock();
        ErrorString(FormatString("The asset bundle '%s' can't be loaded because another asset bundle with the same "
                                 "files are already loaded",
                                 name.c_str())
                        .c_str());
        return nullptr;
    }
    for (const FileStreamEntry& entry : entries)
    {
        // An entry without data blocks fails with the same message as one that the manager
        // rejects.
        if (entry.blocks == nullptr || !manager.LoadStreamFromMemory(entry.name, entry.blocks, entry.end, entry.start))
        {
            manager.Unlock();
            ErrorString(FormatString("The asset bundle '%s' can't be loaded because it was not built with the right "
                                     "version or build target.",
                                     name.c_str())
                            .c_str());
            return nullptr;
        }
    }
    manager.Unlock();

    // No file list is passed, because UnloadFiles reads the names from the stream that
    // FinishBundle attaches. The name serves only for messages.
    return FinishBundle(FindAssetBundleInFile(names[0]), name, nullptr, stream);
}

AssetBundle* GetAssetBundleFromWWW(WWW& download)
{
    // An unfinished download gives null at once; the blocking call is reached only after this
    // test.
    if (!download.IsDownloadFinished())
        return nullptr;
    download.BlockUntilDone();
    // A cached download holds its own bundle, so no web stream is opened for it.
    if (download.GetKind() == kWWWCachedDownload)
        return static_cast<WWWCached&>(download).GetAssetBundle();
    return LoadAssetBundleFromWebStream(download.GetWebStream(), download.GetUrl());
}

AssetBundle* FindAssetBundleInFile(const std::string& path)
{
    PersistentManager& manager = GetPersistentManager();
    int localID = 1;
    // The bundle object is looked for under local ID 1 and then 2, and nowhere else. The class
    // recorded in the file is compared first, so an object of another class is never resolved
    // here.
    if (manager.GetClassIDAtPath(path, 1) != kAssetBundleClassID)
    {
        if (manager.GetClassIDAtPath(path, 2) != kAssetBundleClassID)
            return nullptr;
        localID = 2;
    }
    return PPtrToObject<AssetBundle>(manager.GetInstanceIDFromPathAndLocalID(path, localID));
}

bool CheckClassCompatibility(AssetBundle& bundle)
{
    BuildSettings* settings = GetBuildSettingsPtr();
    bool result = true;
    for (const AssetBundleClassInfo& info : bundle.GetClassCompatibility())
    {
        // A hash of 0, which missing build settings also give, means there is nothing to compare
        // with, and the class passes.
        const uint32_t supported = settings != nullptr ? settings->GetClassHash(info.classID) : 0;
        if (supported == 0 || supported == info.hash)
            continue;
        WarningString(FormatString("AssetBundle loading failed because the %s class serialization hash does not match. "
                                   "Supported: %08x, loading: %08x\n",
                                   Object::ClassIDToString(info.classID).c_str(), supported, info.hash)
                          .c_str());
        // The loop goes on after a mismatch, so the log names each incompatible class and not just
        // the first.
        result = false;
    }
    return result;
}

bool CheckScriptCompatibility(AssetBundle& bundle)
{
    bool result = true;
    for (const AssetBundleScriptInfo& info : bundle.GetScriptCompatibility())
    {
        MonoScript* script = MonoScriptCache::FindByFullName(info.className, info.nameSpace, info.assemblyName);
        // A script that is not found is no mismatch; only one that is present with a different
        // hash rejects the bundle.
        if (script == nullptr || script->GetPropertiesHash() == info.hash)
            continue;
        WarningString(FormatString("AssetBundle loading failed because the %s script serialization hash does not "
                                   "match. Supported: %08x, loading: %08x\n",
                                   script->GetScriptFullClassName().c_str(), script->GetPropertiesHash(), info.hash)
                          .c_str());
        result = false;
    }
    return result;
}

Object* LoadNamedAsset(AssetBundle& bundle, const std::string& name, ScriptingTypePtr type)
{
    std::string key = name;
    // The cast to unsigned char is required: tolower is undefined for negative values, which bytes
    // above 127 become where char is signed.
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const AssetBundle::Container& container = bundle.GetContainer();
    std::vector<Object*> results;
    // Assets of different types can share a name, so the range is searched for the first one that
    // fits the type and not simply for its first entry.
    CollectAssets(bundle, container.equal_range(key), type, results, true);
    return results.empty() ? nullptr : results.front();
}

void LoadAllAssets(AssetBundle& bundle, ScriptingTypePtr type, std::vector<Object*>& results)
{
    // Results are appended, so the caller's vector keeps what it already holds. An asset listed
    // under two names is added twice.
    CollectAssets(bundle, bundle.GetAllAssets(), type, results, false);
}

Object* GetMainAsset(AssetBundle& bundle)
{
    const AssetInfo& main = bundle.GetMainAsset();
    // The slice is loaded only while the main asset is not yet in memory. The lookup by ID merely
    // tests for that; the asset itself is resolved in the return below.
    if (FindObjectByInstanceId(main.asset.GetInstanceID()) == nullptr && main.preloadSize != 0)
        LoadPreloadSlice(bundle, main);
    return PPtrToAnyObject(main.asset.GetInstanceID());
}
