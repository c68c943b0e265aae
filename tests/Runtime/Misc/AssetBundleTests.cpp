/*
 * Builds asset bundles from bytes written by hand and checks what the object reads, answers to
 * name lookups and writes back. BundleData describes a bundle, BundleBytes turns it into the
 * serialized layout, and the fixture's Read feeds those bytes to a new AssetBundle, whose answers
 * are compared as lists of instance IDs. Separate tests cover ID remapping, what happens to
 * attached objects on destruction, and a bundle found through a web stream and the persistent
 * manager.
 */
#include "Runtime/Misc/AssetBundle.h"

#include "PlatformDependent/CommonWebPlugin/TovakWebStream.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Misc/SettingsTestSupport.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/RemapTransfer.h"
#include "TestSupport/SerializedFileBuilder.h"
#include "TestSupport/TestObjects.h"
#include "TestSupport/WebStreamBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
struct BundleData
{
    std::string name = "bundle";
    std::vector<std::pair<int, int>> preload; // file ID, path ID
    struct Asset
    {
        std::string key;
        int index, size, fileID, pathID;
    };
    std::vector<Asset> container;
    Asset main{"", 0, 0, 0, 0};
    std::vector<std::vector<std::string>> scripts; // class, namespace, assembly
    std::vector<std::pair<int, uint32_t>> classes;
};

// The binary form, written field by field (PPtr = file ID and path ID).
ByteVector BundleBytes(const BundleData& data)
{
    // The order of the calls below is the file layout, and each list is its count followed by its
    // elements, so moving one call shifts every field after it.
    ByteBuilder bytes;
    bytes.String(data.name);
    bytes.Int(static_cast<int>(data.preload.size()));
    for (const auto& [fileID, pathID] : data.preload)
        bytes.Int(fileID).Int(pathID);
    bytes.Int(static_cast<int>(data.container.size()));
    for (const BundleData::Asset& asset : data.container)
        bytes.String(asset.key).Int(asset.index).Int(asset.size).Int(asset.fileID).Int(asset.pathID);
    // The main asset has no key in the layout, so the key of data.main is not written.
    bytes.Int(data.main.index).Int(data.main.size).Int(data.main.fileID).Int(data.main.pathID);
    bytes.Int(static_cast<int>(data.scripts.size()));
    // Each script needs at least three strings, since they are indexed without a check. The hash
    // is one constant for every script, and the read test expects it back.
    for (const auto& script : data.scripts)
        bytes.String(script[0]).String(script[1]).String(script[2]).UInt32(0xC0FFEE);
    bytes.Int(static_cast<int>(data.classes.size()));
    for (const auto& [classID, hash] : data.classes)
        bytes.Int(classID).UInt32(hash);
    return bytes.Bytes();
}

BundleData SampleBundle()
{
    BundleData data;
    // File ID 7 with path ID 0 is read back as instance ID 7, so the file IDs here double as the
    // instance IDs that the tests expect.
    data.preload = {{5, 0}, {6, 0}, {7, 0}};
    // Key order; the two "hero" entries keep this file order.
    data.container = {{"b", 0, 1, 5, 0}, {"hero", 1, 2, 6, 0}, {"hero", 0, 1, 7, 0}, {"\xc3\x84rger", 2, 1, 8, 0}};
    // Index 0 and size 3 cover the whole preload table, while the first "hero" entry, with 1 and
    // 2, covers the entries holding 6 and 7.
    data.main = {"", 0, 3, 5, 0};
    data.scripts = {{"Unit", "Game", "Assembly-CSharp"}};
    // The second hash has its top bit set, so the full unsigned range has to survive reading and
    // writing.
    data.classes = {{1, 11u}, {114, 0xFFFFFFF0u}};
    return data;
}

// Walks from first up to, but not including, second. Equal iterators give an empty vector, and the
// order of the range is kept because the tests compare order as well as content.
std::vector<int> AssetsOf(AssetBundle::Range range)
{
    std::vector<int> ids;
    for (auto it = range.first; it != range.second; ++it)
        ids.push_back(it->second.asset.GetInstanceID());
    return ids;
}

// Records IDs in the order the transfer visits them and answers with the ID plus 100, so a
// reference that was replaced (5 becomes 105) can be told from one that was only looked at.
class RecordingRemap : public GenerateIDFunctor
{
public:
    int GenerateInstanceID(int instanceID, int) override
    {
        seen.push_back(instanceID);
        return instanceID + 100;
    }
    std::vector<int> seen;
};

class AssetBundles : public ::testing::Test
{
protected:
    void SetUp() override { EnsureObjectModelInitialized(); }
    // Destroys everything that came from Make. A test that destroys a bundle itself has to create
    // it another way, or it would be destroyed twice.
    void TearDown() override
    {
        for (AssetBundle* bundle : m_Made)
            DestroySingleObject(bundle);
    }
    AssetBundle* Make()
    {
        m_Made.push_back(NewTestObject<AssetBundle>());
        return m_Made.back();
    }
    AssetBundle* Read(const ByteVector& bytes)
    {
        AssetBundle* bundle = Make();
        // Equal counts show that the whole layout was consumed. EXPECT is used because the fatal
        // ASSERT macros return without a value, which a function returning a pointer does not
        // allow.
        EXPECT_EQ(ReadObject(*bundle, bytes), bytes.size());
        return bundle;
    }

    std::vector<AssetBundle*> m_Made;
};
} // namespace

TEST_F(AssetBundles, ClassAndFreshState)
{
    EXPECT_EQ(Object::ClassIDToString(142), "AssetBundle");
    EXPECT_EQ(Object::BaseClassIDOf(142), 130);
    AssetBundle* bundle = Make();
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->GetHideFlags(), 4);
    EXPECT_TRUE(bundle->IgnoreInUnusedAssetScan());
    EXPECT_TRUE(bundle->GetPreloadTable().empty());
    EXPECT_EQ(bundle->GetMainAsset().preloadSize, 0);
    EXPECT_TRUE(bundle->GetMainAsset().asset.IsNull());
    EXPECT_EQ(bundle->GetWebStream(), nullptr);
    EXPECT_EQ(bundle->GetCachedDownload(), nullptr);
    EXPECT_EQ(bundle->GetFileList(), nullptr);
    // An empty bundle answers empty ranges.
    const AssetBundle::Range none = bundle->GetPathRange("anything");
    EXPECT_TRUE(none.first == none.second);
    const AssetBundle::Range all = bundle->GetAllAssets();
    EXPECT_TRUE(all.first == all.second);
}

TEST_F(AssetBundles, ReadsItsFieldsAndAnswersNamesFoldingOnlyAsciiLetters)
{
    const ByteVector bytes = BundleBytes(SampleBundle());
    AssetBundle* bundle = Read(bytes);
    EXPECT_STREQ(bundle->GetName(), "bundle");
    EXPECT_EQ(bundle->GetPreloadTable().size(), 3u);
    EXPECT_EQ(bundle->GetPreloadTable()[2].GetInstanceID(), 7);
    EXPECT_EQ(bundle->GetMainAsset().preloadSize, 3);
    EXPECT_EQ(bundle->GetMainAsset().asset.GetInstanceID(), 5);
    ASSERT_EQ(bundle->GetScriptCompatibility().size(), 1u);
    EXPECT_EQ(bundle->GetScriptCompatibility()[0].nameSpace, "Game");
    EXPECT_EQ(bundle->GetScriptCompatibility()[0].assemblyName, "Assembly-CSharp");
    EXPECT_EQ(bundle->GetScriptCompatibility()[0].hash, 0xC0FFEEu);
    ASSERT_EQ(bundle->GetClassCompatibility().size(), 2u);
    EXPECT_EQ(bundle->GetClassCompatibility()[1].classID, 114);
    EXPECT_EQ(bundle->GetClassCompatibility()[1].hash, 0xFFFFFFF0u);

    // Both "hero" entries match the upper-case query and come back as 6, 7, their file order,
    // although their preload indices run 1, 0.
    EXPECT_EQ(AssetsOf(bundle->GetPathRange("HERO")), (std::vector<int>{6, 7}));
    EXPECT_EQ(AssetsOf(bundle->GetPathRange("B")), std::vector<int>{5});
    // The first two bytes are the UTF-8 form of one letter and match as they are; the ASCII rest,
    // RGER, is folded to match "rger".
    EXPECT_EQ(AssetsOf(bundle->GetPathRange("\xc3\x84RGER")), std::vector<int>{8});
    // Only A to Z are folded: another spelling of the letter is another name.
    EXPECT_TRUE(AssetsOf(bundle->GetPathRange("\xc3\xa4rger")).empty());
    EXPECT_EQ(AssetsOf(bundle->GetAllAssets()), (std::vector<int>{5, 6, 7, 8}));

    // Written back unchanged, so the read kept order, slices and compatibility lists.
    EXPECT_EQ(WriteObject(*bundle), bytes);
}

TEST_F(AssetBundles, EqualNamesKeepFileOrderWhateverTheirContent)
{
    BundleData data;
    // The IDs 30, 10, 20 are in neither rising nor falling order, so sorting equal names by their
    // asset would change the result.
    data.container = {{"same", 0, 0, 30, 0}, {"same", 0, 0, 10, 0}, {"same", 0, 0, 20, 0}};
    AssetBundle* bundle = Read(BundleBytes(data));
    EXPECT_EQ(AssetsOf(bundle->GetPathRange("Same")), (std::vector<int>{30, 10, 20}));
}

TEST_F(AssetBundles, RemapSeesContainerCopies)
{
    AssetBundle* bundle = Read(BundleBytes(SampleBundle()));
    RecordingRemap functor;
    RemapTransfer remap(functor, true);
    bundle->TransferRemap(remap);
    // Preload table, container copies, main asset.
    EXPECT_EQ(functor.seen, (std::vector<int>{5, 6, 7, 5, 6, 7, 8, 5}));
    EXPECT_EQ(bundle->GetPreloadTable()[0].GetInstanceID(), 105);
    EXPECT_EQ(bundle->GetMainAsset().asset.GetInstanceID(), 105);
    // The functor returned 105 to 108 for the container entries, but those values went into the
    // copies, so the container still holds the old IDs.
    EXPECT_EQ(AssetsOf(bundle->GetAllAssets()), (std::vector<int>{5, 6, 7, 8}));
}

TEST_F(AssetBundles, DestructionDropsOneStreamReference)
{
    TovakWebStream* stream = new TovakWebStream(nullptr, 0);
    // Two references are needed: the bundle gives one up when it is destroyed, and the other keeps
    // the stream alive so that its count can still be read.
    stream->Retain();
    stream->Retain();
    // Created without Make, because this test destroys the bundle itself.
    AssetBundle* bundle = NewTestObject<AssetBundle>();
    bundle->SetWebStream(stream);
    auto download = std::make_unique<AssetBundleCachedDownload>();
    download->paths = {"a", "b"};
    bundle->SetCachedDownload(std::move(download));
    // The file list belongs to the unloading operation, which frees it after the destruction.
    bundle->SetFileList(new std::vector<std::string>{"replaced"});
    // The pointer is kept here because the list has to outlive the bundle: its size is read after
    // the destruction, and the test then deletes it.
    auto* fileList = new std::vector<std::string>{"x"};
    bundle->SetFileList(fileList);
    DestroySingleObject(bundle);
    EXPECT_EQ(stream->GetRefCount(), 1);
    EXPECT_EQ(fileList->size(), 1u);
    delete fileList;
    stream->Release();
}

TEST_F(AssetBundles, LoadedFromAStreamRegisteredWithThePersistentManager)
{
    // The bundle's serialized file, inside a stored container, opened over the stream's blocks.
    BundleData data = SampleBundle();
    // File ID 0 means the file that holds the reference, so {0, 2} is local ID 2 in this same
    // file. No such object is added, since the test compares only IDs and never loads the asset.
    data.preload = {{0, 2}};
    data.container = {{"hero", 0, 1, 0, 2}};
    data.main = {"", 0, 1, 0, 2};
    SerializedFileBuilder file;
    // The bundle gets local ID 1, which the lookup below uses, and 142 is the class ID that maps
    // to AssetBundle.
    file.AddObject(1, 142, BundleBytes(data));
    const std::vector<uint8_t> fileBytes = file.Build();

    PathNamePersistentManager manager(2);
    WebStreamBuilder builder;
    const WebStreamBuilder::Bytes container = builder.Raw({{"CustomAssetBundle-abc", fileBytes}});
    TovakWebStream* stream = new TovakWebStream(nullptr, 0);
    stream->Retain();
    // Switched on before the first data is fed, so the stream is already set to register its files
    // when they arrive.
    stream->SetIntegrateWithPersistentManager(true);
    stream->FeedData(container.data(), container.size(), true);
    // The error state and the registration are checked only once the stream has finished.
    stream->WaitUntilDone();
    ASSERT_FALSE(stream->HasError()) << stream->GetErrorText();
    EXPECT_TRUE(manager.IsStreamLoaded("CustomAssetBundle-abc"));

    const int bundleID = manager.GetInstanceIDFromPathAndLocalID("CustomAssetBundle-abc", 1);
    AssetBundle* bundle = PPtrToObject<AssetBundle>(bundleID);
    ASSERT_NE(bundle, nullptr);
    const int assetID = manager.GetInstanceIDFromPathAndLocalID("CustomAssetBundle-abc", 2);
    // The reference read from the file must equal the ID that the manager gives for the same path
    // and local ID 2.
    EXPECT_EQ(AssetsOf(bundle->GetPathRange("Hero")), std::vector<int>{assetID});
    EXPECT_EQ(bundle->GetPreloadTable()[0].GetInstanceID(), assetID);
    EXPECT_EQ(bundle->GetMainAsset().asset.GetInstanceID(), assetID);
    // The single Retain above is the reference that the bundle drops on destruction, so no Release
    // follows.
    bundle->SetWebStream(stream);
    DestroySingleObject(bundle);
}
