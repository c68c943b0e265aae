/*
 * Loads asset bundles from files, in-memory streams, create requests and cached downloads, and
 * checks the objects, messages and open files that result. The helpers build the input from the
 * inside out: object bytes go into a serialized file, and serialized files go into a raw or
 * compressed container. The first fixture supplies the scripting types, the persistent manager and
 * a temp folder, and the second adds a disk cache of its own. An open bundle blocks any other with
 * the same file names, so tests unload one before they load its files again.
 */
#include "Runtime/Misc/AssetBundleLoading.h"

#include "PlatformDependent/CommonWebPlugin/WebStreamTestSupport.h"
#include "Platform/Foundation/PlatformFolders.h"
#include "Platform/UrlLoading/UrlConnection.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleCreateRequest.h"
#include "Runtime/Misc/AsyncCachedTovakWebStream.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/RuntimeCreatedObjects.h"
#include "Runtime/Misc/SettingsTestSupport.h"
#include "Runtime/Misc/WWWCached.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "TestSupport/FakeScriptingHost.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/LoopbackHttpServer.h"
#include "TestSupport/SerializedFileBuilder.h"
#include "TestSupport/TestObjects.h"
#include "TestSupport/TestTempFolder.h"
#include "TestSupport/WebStreamBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
using Bytes = WebStreamBuilder::Bytes;

// One row of the bundle's name table. preloadIndex and preloadSize select a slice of the shared
// preload list, so {"hero", 0, 1, 2} means object 2, loaded together with the one entry at index
// 0.
struct Entry
{
    std::string key;
    int preloadIndex, preloadSize, pathID;
};

// An AssetBundle object in its binary form; every pointer names an object of its own file.
Bytes BundleObjectBytes(const std::vector<int>& preload, const std::vector<Entry>& container, const Entry& main,
                        const std::vector<std::pair<int, uint32_t>>& classes = {})
{
    // The fields are written without tags, so their order and the count before each list are the
    // format; a field moved here shifts everything read after it.
    ByteBuilder bytes;
    bytes.String("bundle");
    bytes.Int(static_cast<int>(preload.size()));
    // Each pointer is a pair, file index then local ID, and index 0 stands for the file itself.
    for (int pathID : preload)
        bytes.Int(0).Int(pathID);
    bytes.Int(static_cast<int>(container.size()));
    for (const Entry& entry : container)
        bytes.String(entry.key).Int(entry.preloadIndex).Int(entry.preloadSize).Int(0).Int(entry.pathID);
    // The main asset is written like a container row but without a key, so main.key is ignored.
    bytes.Int(main.preloadIndex).Int(main.preloadSize).Int(0).Int(main.pathID);
    bytes.Int(0);
    bytes.Int(static_cast<int>(classes.size()));
    for (const auto& [classID, hash] : classes)
        bytes.Int(classID).UInt32(hash);
    return bytes.Bytes();
}

Bytes NamedAssetBytes(const std::string& name)
{
    ByteBuilder bytes;
    bytes.String(name);
    return bytes.Bytes();
}

// The bundle's first file: the AssetBundle at local ID 1 and three named assets. "hero" (2)
// preloads "helper" (3); the main asset is "hero"; "Capital" is stored with capitals.
Bytes FirstFile(const std::vector<std::pair<int, uint32_t>>& classes = {})
{
    SerializedFileBuilder file;
    // Rows are stored with "hero" before "helper", which is not alphabetical; the test that loads
    // all assets relies on this to show that the result order isn't the stored one.
    file.AddObject(1, 142,
                   BundleObjectBytes({3}, {{"Capital", 0, 0, 4}, {"hero", 0, 1, 2}, {"helper", 0, 0, 3}},
                                     {"", 0, 1, 2}, classes));
    file.AddObject(2, 215, NamedAssetBytes("Hero"));
    file.AddObject(3, 215, NamedAssetBytes("Helper"));
    file.AddObject(4, 215, NamedAssetBytes("Capital"));
    return file.Build();
}

// A plain serialized file (no AssetBundle object).
Bytes PlainFile()
{
    SerializedFileBuilder file;
    file.AddObject(1, 215, NamedAssetBytes("plain"));
    return file.Build();
}

// Four bytes for the entry count, then for each file its name, one terminating byte and eight more
// bytes. For the two standard files that is 4 + (19 + 1 + 8) + (25 + 1 + 8) = 66.
size_t DirectorySize(const std::vector<WebStreamBuilder::File>& files)
{
    size_t size = 4;
    for (const WebStreamBuilder::File& file : files)
        size += file.name.size() + 1 + 8;
    return size;
}

// A container whose fixed header takes exactly 43 bytes, as the engine builds them.
WebStreamBuilder BundleBuilder(const std::vector<WebStreamBuilder::File>& files)
{
    WebStreamBuilder builder;
    // Both version strings are part of the fixed header, so their lengths count towards the 43
    // bytes. With the 5 bytes of padding the payload starts at 48, which is 3 * 16; strings of
    // another length would need another padding.
    builder.playerVersion = "3.5.6";
    builder.engineVersion = "3.5.6f4";
    builder.directorySize = static_cast<uint32_t>(DirectorySize(files));
    // The payload starts at a multiple of 16, as the files inside it are aligned from there.
    builder.headerPadding = 5;
    return builder;
}

Bytes RawBundle(const std::vector<WebStreamBuilder::File>& files)
{
    return BundleBuilder(files).Raw(files);
}

// Streams take this form as well as the raw one, while loading straight from a file accepts only
// the raw one.
Bytes CompressedBundle(const std::vector<WebStreamBuilder::File>& files)
{
    return BundleBuilder(files).Compressed(files);
}

// The first file's name decides whether the container passes as an asset bundle, so tests pass
// another name, such as "level0", to have it refused. The second name is derived from it and shows
// that files beyond the first get registered too.
std::vector<WebStreamBuilder::File> StandardFiles(const std::string& first = "CustomAssetBundle-1")
{
    return {{first, FirstFile()}, {first + ".extra", PlainFile()}};
}

class AssetBundleLoading : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before the types and before any test creates or reads an object.
        EnsureObjectModelInitialized();
        m_Object = m_Host.NewType(m_Host.NewClass("Object", true));
        m_Named = m_Host.NewType(m_Host.NewClass("TestNamedAsset", true));
        // A type that none of the stored assets has, used to check that lookups filter by type.
        m_Component = m_Host.NewType(m_Host.NewClass("Component", true));
    }

    std::string Write(const std::string& name, const Bytes& bytes) { return m_Folder.WriteFile(name, bytes); }

    // A finished in-memory stream of the bytes.
    void Feed(StreamHandle& stream, const Bytes& bytes)
    {
        FeedInPieces(*stream, bytes, 70000);
        // The load calls follow directly, so the stream must have taken in all its data by the
        // time this returns.
        stream->WaitUntilDone();
    }

    static std::string NameOf(Object* object)
    {
        // A null object and an object without a name both give an empty string, so a failed load
        // shows up as a name mismatch and not as a crash.
        auto* named = dynamic_cast<NamedObject*>(object);
        return named != nullptr ? named->GetName() : std::string();
    }

    // Members are destroyed in reverse order. The log comes first so that it still exists while
    // the host, the manager and the folder are torn down.
    LogCapture m_Log;
    FakeScriptingHost m_Host;
    PathNamePersistentManager m_Manager{2};
    TestTempFolder m_Folder;
    ScriptingTypePtr m_Object = nullptr;
    ScriptingTypePtr m_Named = nullptr;
    ScriptingTypePtr m_Component = nullptr;
};
} // namespace

TEST_F(AssetBundleLoading, FileBundleLoadsLooksUpByNameAndTypeAndUnloads)
{
    const std::string path = Write("a.tovak3d", RawBundle(StandardFiles()));
    AssetBundle* bundle = LoadAssetBundleFromFile(path);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(m_Log.Count(), 0u);
    // Puts the text of any unexpected message into the test output, which the bare count above
    // wouldn't show.
    for (const auto& entry : m_Log.Entries())
        ADD_FAILURE() << entry.message;
    ASSERT_NE(bundle->GetFileList(), nullptr);
    EXPECT_EQ(*bundle->GetFileList(),
              (std::vector<std::string>{"CustomAssetBundle-1", "CustomAssetBundle-1.extra"}));
    EXPECT_TRUE(IsRuntimeCreatedObject(bundle->GetInstanceID()));
    // The second file holds no AssetBundle object, yet it is opened and registered along with the
    // first.
    EXPECT_TRUE(m_Manager.IsStreamLoaded("CustomAssetBundle-1.extra"));

    // The name is lower-cased first: "Hero" finds "hero", a key stored with capitals never matches.
    Object* hero = LoadNamedAsset(*bundle, "Hero", m_Named);
    EXPECT_EQ(NameOf(hero), "Hero");
    EXPECT_EQ(LoadNamedAsset(*bundle, "Capital", m_Object), nullptr);
    EXPECT_EQ(LoadNamedAsset(*bundle, "capital", m_Object), nullptr);
    // The preload slice came with it.
    const int helperID = m_Manager.GetInstanceIDFromPathAndLocalID("CustomAssetBundle-1", 3);
    // Nobody asked for "helper" by name. Its instance ID is found through file name and local ID
    // 3, and the object is already in memory because "hero" lists it in its preload slice.
    EXPECT_NE(FindObjectByInstanceId(helperID), nullptr);
    // A type the asset is not of.
    EXPECT_EQ(LoadNamedAsset(*bundle, "hero", m_Component), nullptr);

    std::vector<Object*> all;
    LoadAllAssets(*bundle, m_Named, all);
    // The expected order follows the keys: "Capital" first, as capitals sort before small letters,
    // then "helper" before "hero" although the file stores them the other way round.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(NameOf(all[0]), "Capital");
    EXPECT_EQ(NameOf(all[1]), "Helper");
    EXPECT_EQ(NameOf(all[2]), "Hero");
    EXPECT_EQ(NameOf(GetMainAsset(*bundle)), "Hero");

    // The same files cannot be loaded a second time while the bundle lives.
    EXPECT_EQ(LoadAssetBundleFromFile(path), nullptr);
    EXPECT_EQ(m_Log.Count("The asset bundle '" + path +
                          "' can't be loaded because another asset bundle with the same files are already loaded"),
              1u);

    // Taken before the unload, since hero points to a destroyed object afterwards and only the ID
    // can still be looked up.
    const int heroID = hero->GetInstanceID();
    AssetBundle::UnloadFiles(*bundle, true);
    EXPECT_EQ(FindObjectByInstanceId(heroID), nullptr);
    EXPECT_FALSE(m_Manager.IsStreamLoaded("CustomAssetBundle-1"));

    // Unloaded without the objects: they stay, the files close and the bundle can come again.
    bundle = LoadAssetBundleFromFile(path);
    // Loading the same path again works only because the unload above closed the files and freed
    // their names.
    ASSERT_NE(bundle, nullptr);
    Object* again = LoadNamedAsset(*bundle, "hero", m_Object);
    ASSERT_NE(again, nullptr);
    const int againID = again->GetInstanceID();
    AssetBundle::UnloadFiles(*bundle, false);
    EXPECT_NE(FindObjectByInstanceId(againID), nullptr);
    EXPECT_FALSE(m_Manager.IsStreamLoaded("CustomAssetBundle-1"));
    // The object has outlived its bundle and no later unload would remove it, so the test destroys
    // it itself.
    DestroySingleObject(FindObjectByInstanceId(againID));
}

TEST_F(AssetBundleLoading, BadBundleFilesAreRefusedWithTheirMessages)
{
    struct Case
    {
        const char* label;
        Bytes bytes;
        std::string message; // empty: refused without a message
    };
    const std::vector<WebStreamBuilder::File> files = StandardFiles();
    // Each builder starts from a valid bundle and spoils one thing, so a refusal can be traced to
    // that one change.
    WebStreamBuilder longVersions = BundleBuilder(files);
    longVersions.engineVersion = "3.5.6f4-long";
    WebStreamBuilder shortVersions = BundleBuilder(files);
    shortVersions.playerVersion = "3.5";
    WebStreamBuilder hugeDirectory = BundleBuilder(files);
    // 0x7FFFFFF0 is 15 below the largest signed 32-bit value. A bounds check that adds an offset
    // to it in 32 bits could wrap round and accept it, so this tests more than a size that is
    // merely too large.
    hugeDirectory.directorySize = 0x7FFFFFF0u;
    WebStreamBuilder hugeHeader = BundleBuilder(files);
    hugeHeader.headerSizeOverride = 0x7FFFFFF0;
    Bytes cutDirectory = RawBundle(files);
    {
        // The directory claims more entries than it holds.
        WebStreamBuilder probe = BundleBuilder(files);
        const Bytes intact = probe.Raw(files);
        // The payload begins with the directory, so the total size less the payload size is the
        // offset of the entry count.
        const size_t headerSize = intact.size() - WebStreamBuilder::Payload(files).size();
        // The count is stored with its high byte first, so the fourth byte is the low one: 2
        // entries become 9 while the directory still holds 2.
        cutDirectory[headerSize + 3] = 9;
    }
    const std::vector<Case> cases = {
        {"short", Bytes(20, 'x'), "Error while reading asset bundle header!"},
        {"compressed", CompressedBundle(files),
         "This asset bundle was not created with UncompressedAssetBundle flag, expected id 'TovakRaw', got "
         "'TovakWeb'"},
        {"long versions", longVersions.Raw(files), ""},
        {"short versions", shortVersions.Raw(files), "Failed to parsed asset bundle header"},
        {"directory beyond the file", hugeDirectory.Raw(files), "Failed to parsed asset bundle header"},
        {"header beyond the file", hugeHeader.Raw(files), "Failed to parsed asset bundle header"},
        {"cut directory", cutDirectory, "Failed to parsed asset bundle header"},
        {"level file first", RawBundle(StandardFiles("level0")), "The tovak3d file is not a valid asset bundle."},
        {"no files", RawBundle({}), "The tovak3d file is not a valid asset bundle."},
    };
    for (const Case& c : cases)
    {
        // Several cases share one message, so without clearing, the count of 1 would fail from the
        // second such case on.
        m_Log.Clear();
        const std::string path = Write("bad.tovak3d", c.bytes);
        EXPECT_EQ(LoadAssetBundleFromFile(path), nullptr) << c.label;
        if (c.message.empty())
            EXPECT_EQ(m_Log.Count(), 0u) << c.label;
        else
            EXPECT_EQ(m_Log.Count(c.message), 1u) << c.label;
        // Matters for the "level file first" case, where the container itself is well formed: the
        // refusal must not leave the file registered.
        EXPECT_FALSE(m_Manager.IsStreamLoaded("level0")) << c.label;
    }
}

TEST_F(AssetBundleLoading, FileThatIsNoSerializedFileIsReportedAsWrongVersion)
{
    // The container and the file name are both acceptable and only the 64 bytes inside are no
    // serialized file. This gets past the header and name checks and reaches the version message.
    const std::string path = Write("garbage.tovak3d", RawBundle({{"CustomAssetBundle-9", Bytes(64, 0xEE)}}));
    EXPECT_EQ(LoadAssetBundleFromFile(path), nullptr);
    EXPECT_EQ(m_Log.Count("The asset bundle '" + path +
                          "' can't be loaded because it was not built with the right version or build target."),
              1u);
}

TEST_F(AssetBundleLoading, WebStreamGivesOneBundleAndPlainFilesGetANewOne)
{
    // Both rounds use the same file names, so the second one also depends on the first having
    // unloaded its bundle completely.
    for (bool compressed : {false, true})
    {
        StreamHandle stream;
        Feed(stream, compressed ? CompressedBundle(StandardFiles()) : RawBundle(StandardFiles()));
        AssetBundle* bundle = LoadAssetBundleFromWebStream(&*stream, "http://host/b.bundle");
        ASSERT_NE(bundle, nullptr) << compressed;
        // The stream remembers the ID of the bundle made from it, which is how a second request
        // can return the same object.
        EXPECT_EQ(stream->GetAssetBundleID(), bundle->GetInstanceID());
        // One reference belongs to the handle and one to the bundle; after the unload below only
        // the handle's is left.
        EXPECT_EQ(stream->GetRefCount(), 2);
        // Asked again, the same bundle.
        EXPECT_EQ(LoadAssetBundleFromWebStream(&*stream, "http://host/b.bundle"), bundle);
        EXPECT_EQ(NameOf(LoadNamedAsset(*bundle, "HERO", m_Object)), "Hero");

        // Another stream with the same files is refused.
        StreamHandle other;
        // Always raw, even in the compressed round, since the clash is over the names of the files
        // inside and not over the form of the container.
        Feed(other, RawBundle(StandardFiles()));
        EXPECT_EQ(LoadAssetBundleFromWebStream(&*other, "second"), nullptr);
        // The log isn't cleared between rounds, so the message is counted once after the first and
        // twice after the second.
        EXPECT_EQ(m_Log.Count("The asset bundle 'second' can't be loaded because another asset bundle with the same "
                              "files are already loaded"),
                  compressed ? 2u : 1u);

        AssetBundle::UnloadFiles(*bundle, true);
        EXPECT_EQ(stream->GetRefCount(), 1);
    }

    // A bundle file without an AssetBundle object: a fresh bundle with no checks.
    StreamHandle plain;
    Feed(plain, RawBundle({{"BuildPlayer-Plain", PlainFile()}}));
    AssetBundle* bundle = LoadAssetBundleFromWebStream(&*plain, "plain");
    ASSERT_NE(bundle, nullptr);
    // A negative ID marks an object created at run time, not one read from a file.
    EXPECT_LT(bundle->GetInstanceID(), 0);
    EXPECT_EQ(bundle->GetWebStream(), &*plain);
    // An empty range: the new bundle lists no assets, as there was no AssetBundle object to supply
    // a name table.
    EXPECT_TRUE(bundle->GetAllAssets().first == bundle->GetAllAssets().second);
    AssetBundle::UnloadFiles(*bundle, true);

    EXPECT_EQ(LoadAssetBundleFromWebStream(nullptr, "none"), nullptr);
    EXPECT_EQ(m_Log.Count("Failed to load asset bundle"), 1u);
}

TEST_F(AssetBundleLoading, ClassHashMismatchWarnsForEveryClassThenUnloads)
{
    // The player's build settings know hashes for classes 1 and 4; 215 has none, so it passes.
    ByteBuilder settingsBytes;
    // Written in the order in which BuildSettings reads its fields. The part that matters comes
    // last: two class hashes, 0x11 for class 1 and 0x44 for class 4.
    settingsBytes.Int(0);
    for (int i = 0; i < 8; ++i)
        settingsBytes.Byte(0);
    settingsBytes.Bool(false).Bool(false).Align().String("3.5.6f4").String("");
    settingsBytes.Int(2).Int(1).UInt32(0x11).Int(4).UInt32(0x44);
    BuildSettings* settings = NewTestObject<BuildSettings>();
    // ReadObject returns how much it consumed. Equality with the full size shows that the bytes
    // above match the layout; otherwise the hashes could be read from the wrong place.
    ASSERT_EQ(ReadObject(*settings, settingsBytes.Bytes()), settingsBytes.Bytes().size());
    settings->AfterLoad(0);
    // The context is shared beyond this test, so the previous manager is kept and put back at the
    // end.
    GameManager* previous = GetManagerFromContext(kBuildSettings);
    SetManagerInContext(kBuildSettings, settings);

    // Class 215 stands between the two mismatches, so the second message also shows that checking
    // goes on after a class that passes and after one that fails.
    const std::vector<WebStreamBuilder::File> files = {
        {"CustomAssetBundle-2", FirstFile({{1, 0x12}, {215, 0x99}, {4, 0x45}})}};
    const std::string path = Write("old.tovak3d", RawBundle(files));
    EXPECT_EQ(LoadAssetBundleFromFile(path), nullptr);
    EXPECT_EQ(m_Log.Count("AssetBundle loading failed because the GameObject class serialization hash does not "
                          "match. Supported: 00000011, loading: 00000012\n"),
              1u);
    EXPECT_EQ(m_Log.Count("AssetBundle loading failed because the Transform class serialization hash does not "
                          "match. Supported: 00000044, loading: 00000045\n"),
              1u);
    // The summary appears once for the bundle, in addition to one message for each mismatching
    // class.
    EXPECT_EQ(m_Log.Count("The asset bundle '" + path +
                          "' couldn't be loaded because it contains run-time classes of incompatible version. "
                          "Rebuild the AssetBundle to fix this error."),
              1u);
    // Unloaded again: the files are closed and nothing of them stays in memory.
    EXPECT_FALSE(m_Manager.IsStreamLoaded("CustomAssetBundle-2"));

    // Restored before the settings are destroyed, so the context is never left with a pointer to a
    // dead object.
    SetManagerInContext(kBuildSettings, previous);
    DestroySingleObject(settings);
}

TEST_F(AssetBundleLoading, CreateRequestBuildsTheBundleThroughThePreloadManager)
{
    {
        const Bytes bytes = CompressedBundle(StandardFiles());
        auto* request = new AssetBundleCreateRequest(bytes.data(), bytes.size());
        // Valid data isn't turned into a bundle inside the constructor; that happens while the
        // preload manager is updated.
        EXPECT_FALSE(request->IsDone());
        PreloadManager& preload = GetPreloadManager();
        ASSERT_TRUE(WaitUntil(
            [&]
            {
                // The update has to run within the wait, because nothing else in this test drives
                // the preload manager.
                preload.UpdatePreloading();
                return request->IsDone();
            }));
        EXPECT_EQ(request->GetProgress(), 1.0f);
        // The request hands out an instance ID, and the bundle is looked up from it after
        // completion.
        AssetBundle* bundle = PPtrToObject<AssetBundle>(request->GetAssetBundleInstanceID());
        ASSERT_NE(bundle, nullptr);
        EXPECT_EQ(NameOf(GetMainAsset(*bundle)), "Hero");
        AssetBundle::UnloadFiles(*bundle, true);
        request->Release();
    }

    const Bytes intact = RawBundle(StandardFiles());
    struct Case
    {
        Bytes bytes;
        const char* message;
    };
    // Long enough to hold a header but starting with the wrong text. The zero at index 5 ends that
    // text after five letters, so the data counts as unreadable and not as cut off.
    Bytes foreign(64, 'z');
    foreign[5] = 0;
    // 30 bytes end within the 43-byte fixed header, so the data is a correct start that stops too
    // early.
    const std::vector<Case> cases = {{Bytes(intact.begin(), intact.begin() + 30), "Asset bundle is incomplete"},
                                     {foreign, "Error parsing asset bundle"}};
    for (const Case& c : cases)
    {
        auto* request = new AssetBundleCreateRequest(c.bytes.data(), c.bytes.size());
        // Unlike the valid case, bad data is settled in the constructor: the request is done at
        // once, with full progress and no stream, and no update is needed.
        EXPECT_TRUE(request->IsDone());
        EXPECT_EQ(request->GetProgress(), 1.0f);
        EXPECT_EQ(request->GetWebStream(), nullptr);
        EXPECT_EQ(m_Log.Count(c.message), 1u);
        request->Release();
    }
    // The preload manager is shared state and would otherwise stay alive after this test.
    CleanupPreloadManager();
}

namespace
{
class CachedDownloads : public AssetBundleLoading
{
protected:
    void SetUp() override
    {
        AssetBundleLoading::SetUp();
        // The existing manager is dropped before the root folder changes, so that the next access
        // builds a new one on this test's own folder.
        DestroyCachingManager();
        SetSandboxRootFolder(m_Sandbox.Path());
        // Waits for the scan of the cache folder, so that later questions about cached versions
        // don't depend on its timing.
        GetCachingManager().GetCurrentCache().WaitForScan();
    }
    void TearDown() override
    {
        // Both managers go before the fixture's members are destroyed, so the cache is closed
        // while its folder still exists.
        CleanupPreloadManager();
        DestroyCachingManager();
        SetSandboxRootFolder("");
    }

    WWWCached* Start(const std::string& url, int version)
    {
        auto* www = new WWWCached(url.c_str(), version);
        // This reference belongs to the caller, and the tests give it back with Release() once
        // they have unloaded the bundle.
        www->Retain();
        return www;
    }

    // A new folder for each test, so a version cached by one test is never found by another.
    TestTempFolder m_Sandbox;
};
} // namespace

TEST_F(CachedDownloads, DownloadGoesIntoTheCacheAndComesBackFromIt)
{
    const std::string url = "file://" + Write("hero.bundle", CompressedBundle(StandardFiles()));

    WWWCached* first = Start(url, 3);
    EXPECT_EQ(first->GetKind(), 2);
    EXPECT_EQ(first->GetData(), nullptr);
    EXPECT_EQ(first->GetSize(), 0u);
    // GetData() and GetSize() each log the message, hence 2. Neither fails hard; they answer with
    // null and 0.
    EXPECT_EQ(m_Log.Count("WWWCached data can only be accessed using the assetBundle property!"), 2u);
    // Runs the whole path in one call: the download is finished into the cache and the bundle is
    // then loaded from there, which is why both console lines are expected right after it.
    AssetBundle* bundle = GetAssetBundleFromWWW(*first);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(m_Log.CountInConsole("starting www download: " + url + "\n"), 1);
    EXPECT_EQ(m_Log.CountInConsole("loading from cache: " + url + "\n"), 1);
    // The bundle holds a record of the cached version it came from, where one from a plain
    // download holds its web stream.
    ASSERT_NE(bundle->GetCachedDownload(), nullptr);
    EXPECT_EQ(bundle->GetCachedDownload()->version, 3);
    EXPECT_EQ(NameOf(LoadNamedAsset(*bundle, "hero", m_Object)), "Hero");
    EXPECT_TRUE(GetCachingManager().IsVersionCached(url, 3));
    // Closes the files but leaves the cached copy on disk, and the second request depends on that
    // copy.
    AssetBundle::UnloadFiles(*bundle, true);
    first->Release();

    // Cached now: no download, and the progress is 1 as soon as the bundle is there.
    m_Log.Clear();
    WWWCached* second = Start(url, 3);
    // A version found in the cache starts a cache load straight away, so there is one to poll
    // before the bundle is asked for.
    ASSERT_NE(second->GetCacheLoad(), nullptr);
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            GetPreloadManager().UpdatePreloading();
            return second->GetCacheLoad()->IsDone();
        }));
    EXPECT_EQ(second->GetProgress(), 1.0f);
    EXPECT_TRUE(second->IsDone());
    bundle = GetAssetBundleFromWWW(*second);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(m_Log.CountInConsole("starting www download"), 0);
    // This line belongs to loading after a download, so a request served from the cache from the
    // start doesn't write it either.
    EXPECT_EQ(m_Log.CountInConsole("loading from cache"), 0);

    // While those files are open, a cached request for them ends without a download.
    WWWCached* third = Start(url, 3);
    // second's bundle still has the files open. The clash ends the request with an error and
    // doesn't lead to a new download, which couldn't help as the names would still be taken.
    EXPECT_EQ(GetAssetBundleFromWWW(*third), nullptr);
    EXPECT_EQ(m_Log.CountInConsole("starting www download"), 0);
    EXPECT_STREQ(third->GetError(),
                 "Cannot load cached AssetBundle. A file of the same name is already loaded from another AssetBundle.");
    third->Release();

    AssetBundle::UnloadFiles(*bundle, true);
    second->Release();
}

TEST_F(CachedDownloads, ALoopbackDownloadNotYetCachedIsWaitedForOnTheMainThread)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.Start()) << server.Error();
    LoopbackHttpServer::Route route;
    const Bytes bundleBytes = CompressedBundle(StandardFiles());
    route.body.assign(bundleBytes.begin(), bundleBytes.end());
    server.AddRoute("/hero.bundle", route);
    const std::string url = server.Url("/hero.bundle");

    // Its packets come only from the pump, which the wait runs.
    WWWCached* www = Start(url, 5);
    // This thread both waits and runs the pump that delivers the data; a wait that only slept
    // would never see the download end.
    AssetBundle* bundle = GetAssetBundleFromWWW(*www);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(NameOf(LoadNamedAsset(*bundle, "hero", m_Object)), "Hero");
    EXPECT_TRUE(GetCachingManager().IsVersionCached(url, 5));
    // A single request shows that the bundle was then read from the cache and not fetched a second
    // time.
    EXPECT_EQ(server.RequestCount(), 1u);
    AssetBundle::UnloadFiles(*bundle, true);
    www->Release();
}

TEST_F(CachedDownloads, DisabledCacheDownloadsAtOnceAndNotIntoTheCache)
{
    const std::string url = "file://" + Write("plain.bundle", RawBundle(StandardFiles()));
    GetCachingManager().SetEnabled(false);
    WWWCached* www = Start(url, 1);
    // With the cache off there is nothing to look up, so the plain download exists as soon as the
    // request does, and its start is logged before the bundle is asked for.
    ASSERT_NE(www->GetDownload(), nullptr);
    EXPECT_FALSE(www->GetDownload()->IsCached());
    EXPECT_EQ(m_Log.CountInConsole("starting www download: " + url + "\n"), 1);
    AssetBundle* bundle = www->GetAssetBundle();
    ASSERT_NE(bundle, nullptr);
    EXPECT_NE(bundle->GetWebStream(), nullptr);
    EXPECT_FALSE(GetCachingManager().IsVersionCached(url, 1));
    AssetBundle::UnloadFiles(*bundle, true);
    www->Release();
}

TEST_F(CachedDownloads, FullCacheFallsBackToAPlainDownload)
{
    const std::string url = "file://" + Write("big.bundle", CompressedBundle(StandardFiles()));
    // A limit this low leaves no room for the bundle, so storing it has to fail while the download
    // itself works.
    GetCachingManager().GetCurrentCache().SetMaximumAvailableDiskSpace(16);
    WWWCached* www = Start(url, 2);
    AssetBundle* bundle = www->GetAssetBundle();
    ASSERT_NE(bundle, nullptr);
    // Two starts: first the download meant for the cache, then the plain one that replaces it.
    EXPECT_EQ(m_Log.CountInConsole("starting www download: " + url + "\n"), 2);
    EXPECT_EQ(m_Log.CountInConsole("loading from cache"), 0);
    EXPECT_NE(bundle->GetWebStream(), nullptr);
    AssetBundle::UnloadFiles(*bundle, true);
    www->Release();
}

TEST_F(CachedDownloads, FailedDownloadReportsItsError)
{
    // Without the cache the request is a single plain download, so the error checked below comes
    // from it directly.
    GetCachingManager().SetEnabled(false);
    WWWCached* www = Start("file://" + m_Folder.Join("missing.bundle"), 0);
    // The layer answers from its pump, never inside the request's start.
    EXPECT_EQ(www->GetError(), nullptr);
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            // The error arrives only while the pump runs, so the wait has to call it in each
            // round.
            UrlLoadingPump(50);
            return www->IsDone();
        }));
    EXPECT_EQ(GetAssetBundleFromWWW(*www), nullptr);
    ASSERT_NE(www->GetError(), nullptr);
    EXPECT_EQ(std::string(www->GetError()), "Couldn't open file " + m_Folder.Join("missing.bundle"));
    // Asking for the bundle of a failed download logs the download's own error after a fixed
    // introduction, so the cause is visible even if the caller ignores the null result.
    EXPECT_EQ(m_Log.Count(std::string("You are trying to load data from a www stream which had the following error "
                                      "when downloading.\n") +
                          www->GetError()),
              1u);
    www->Release();
}
