/*
 * Checks how a serialized file is opened, refused, queried and read back. A test usually takes a
 * builder from the fixture, changes it or its finished bytes, hands the bytes to a holder that
 * opens them from memory, and compares the objects and the captured log messages. The log capture
 * is created before the call under test, since the wording and number of messages are part of the
 * result. Objects read from a file belong to the test, which destroys them itself.
 */
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "SerializedFileTestSupport.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/SerializedFileBuilder.h"
#include "TestSupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Opens bytes held in memory, in blocks of the size memory files use.
class MemoryFile
{
public:
    // The block pointers point into m_Bytes, so the vector must not grow or be replaced once they
    // are taken. Each block starts kMemoryBlockSize bytes after the one before, and the last ends
    // where the bytes end.
    explicit MemoryFile(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes))
    {
        // An empty vector may give a null data pointer, so one byte is reserved. The loop below
        // still makes one block then, because max(0, 1) lets it run for offset 0.
        if (m_Bytes.empty())
            m_Bytes.reserve(1);
        for (size_t offset = 0; offset < std::max<size_t>(m_Bytes.size(), 1); offset += SerializedFile::kMemoryBlockSize)
            m_Blocks.push_back(m_Bytes.data() + offset);
    }
    // Each call makes a new SerializedFile over the same bytes and drops the one before, so a
    // source can be opened again after its file was closed.
    bool Open(uint32_t loadFlags = 0)
    {
        file = std::make_unique<SerializedFile>();
        return file->InitializeReadFromMemory("test.assets", m_Blocks.data(), m_Bytes.size(), 0, loadFlags);
    }
    std::unique_ptr<SerializedFile> file;

private:
    std::vector<uint8_t> m_Bytes;
    std::vector<uint8_t*> m_Blocks;
};

class SerializedFiles : public ::testing::Test
{
protected:
    void SetUp() override { EnsureSerialThingRegistered(); }

    // Local IDs run from 1 to count, and the number and label are derived from the ID: object 2
    // has m_Number 102 and the label "thing2". Other tests rely on these values to tell which
    // object was read.
    SerializedFileBuilder ThingFile(int count = 1)
    {
        SerializedFileBuilder builder;
        for (int i = 1; i <= count; ++i)
        {
            SerialThing* thing = NewTestObject<SerialThing>();
            thing->m_Number = 100 + i;
            thing->m_Label = "thing" + std::to_string(i);
            builder.AddObject(i, *thing);
            DestroySingleObject(thing);
        }
        return builder;
    }
    std::string Corrupt() const { return "Failed to read file 'test.assets' because it is corrupted."; }
};

void PutBE(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    SerializedFileBuilder::PutBigEndian32(bytes, at, value);
}

// Patches the 20-byte header of a good file: metadata size at byte 0, file size at 4, version at
// 8, data offset at 12, endianness at 16, with the four numbers big-endian. Each case must fail
// with a single message that gives its own reason, so a refusal by the wrong check is noticed.
TEST_F(SerializedFiles, RejectedHeadersNameTheFileAndTheReason)
{
    const std::vector<uint8_t> good = ThingFile().Build();
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string reason;
    };
    std::vector<Case> cases;
    const std::string kSizes = "header sizes do not fit the file";
    cases.push_back({"19 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 19), "too short"});
    for (uint32_t version : {1u, 10u})
    {
        auto bytes = good;
        PutBE(bytes, 8, version);
        cases.push_back({"bad version", bytes, "unsupported version " + std::to_string(version)});
    }
    {
        auto bytes = good;
        // In a 32-bit sum, this size plus the 20-byte header would wrap round to 19 and seem to
        // fit, so the size check must hold near the limit.
        PutBE(bytes, 0, 0xFFFFFFFFu);
        cases.push_back({"metadata size -1", bytes, kSizes});
    }
    {
        auto bytes = good;
        PutBE(bytes, 4, static_cast<uint32_t>(good.size() + 1));
        cases.push_back({"file beyond source", bytes, kSizes});
    }
    {
        auto bytes = good;
        PutBE(bytes, 12, static_cast<uint32_t>(good.size() + 1));
        cases.push_back({"data offset beyond file", bytes, kSizes});
    }
    {
        // The metadata block would run past the file and the source.
        auto bytes = good;
        PutBE(bytes, 0, static_cast<uint32_t>(good.size()));
        cases.push_back({"metadata outside source", bytes, kSizes});
    }
    {
        auto bytes = good;
        bytes[16] = 2;
        cases.push_back({"endianness 2", bytes, "metadata damaged"});
    }
    {
        SerializedFileBuilder old = ThingFile();
        old.version = 8;
        auto bytes = old.Build();
        // Size 0 is refused in the old layout as well. The second patch below can reuse the same
        // bytes because the first case has already taken its copy.
        PutBE(bytes, 0, 0);
        cases.push_back({"old layout, metadata size 0", bytes, kSizes});
        PutBE(bytes, 0, static_cast<uint32_t>(bytes.size() + 1));
        cases.push_back({"old layout, metadata larger than file", bytes, kSizes});
    }
    for (Case& c : cases)
    {
        LogCapture log;
        MemoryFile source(c.bytes);
        EXPECT_FALSE(source.Open()) << c.name;
        EXPECT_EQ(log.Count(), 1u) << c.name;
        EXPECT_EQ(log.Count("Failed to read file 'test.assets': " + c.reason + "."), 1u) << c.name;
    }
}

// A file with objects must carry the expected engine version, unless the built-in flag or a suffix
// after a line break decides otherwise. The suffix 1 is accepted even after the text "anything",
// while the suffix 2 is refused even after the right version. The text 3.5.7f1, refused with one
// object, passes with none.
TEST_F(SerializedFiles, EngineVersionCheck)
{
    struct Case
    {
        std::string text;
        int objects;
        uint32_t flags;
        bool ok;
    };
    const Case cases[] = {
        {"3.5.6f4", 1, 0, true},           {"3.5.6f4\n1", 1, 0, true},  {"3.5.6f4\n2", 1, 0, false},
        {"3.5.7f1", 1, 0, false},          {"3.5.7f1", 0, 0, true},     {"anything\n1", 1, 0, true},
        {"3.5.7f1", 1, SerializedFile::kBuiltinResourcesFile, true},
    };
    for (const Case& c : cases)
    {
        SerializedFileBuilder builder = ThingFile(c.objects);
        builder.engineVersion = c.text;
        LogCapture log;
        MemoryFile source(builder.Build());
        EXPECT_EQ(source.Open(c.flags), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(log.Count(), 0u) << c.text;
        else
            EXPECT_EQ(log.Count("Invalid serialized file version. File: \"test.assets\". Expected version: 3.5.6f4. "
                                "Actual version: " +
                                c.text + "."),
                      1u)
                << c.text;
    }
}

TEST_F(SerializedFiles, OtherTargetPlatformIsRefused)
{
    SerializedFileBuilder builder = ThingFile();
    // An unchanged builder gives target 9, as MetadataFieldsAndExternals shows. The refusal logs
    // two messages: one that names the target and the general one for a corrupt file.
    builder.targetPlatform = 7;
    LogCapture log;
    MemoryFile source(builder.Build());
    EXPECT_FALSE(source.Open());
    EXPECT_EQ(log.Count("The file can not be loaded because it was created for another build target that is not "
                        "compatible with this platform.\nPlease make sure to build asset bundles using the build "
                        "target platform that it is used by.\nFile's Build target is: 7\n"),
              1u);
    EXPECT_EQ(log.Count(Corrupt()), 1u);
}

// The type-tree flag is set although no trees are added. Opening must accept that without a
// message and still find the object table, which the one listed object shows.
TEST_F(SerializedFiles, TypeTreeFlagWithNoTreesReadsByPosition)
{
    SerializedFileBuilder builder = ThingFile();
    builder.typeTreeFlag = 1;
    LogCapture log;
    MemoryFile source(builder.Build());
    ASSERT_TRUE(source.Open());
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(source.file->GetObjects().size(), 1u);
}

TEST_F(SerializedFiles, MetadataFieldsAndExternals)
{
    SerializedFileBuilder builder = ThingFile(2);
    // AddExternal returns a reference to the stored entry, so the fields set here take part in
    // Build. The two guid words are made of eight different bytes, so a wrong byte order or a
    // shifted word shows up: the first word unswapped would read 0x04030201.
    SerializedFileBuilder::External& external = builder.AddExternal("library/other.assets");
    external.bufferedPath = "buffered";
    external.guid[0] = 0x01020304u;
    external.guid[3] = 0xA0B0C0D0u;
    external.type = 3;
    builder.trailingText = "trailing";
    MemoryFile source(builder.Build());
    ASSERT_TRUE(source.Open());
    SerializedFile& file = *source.file;
    EXPECT_EQ(file.GetTargetPlatform(), 9);
    // Open passes no load flags here, so this bit is set by the opening itself.
    EXPECT_EQ(file.GetLoadFlags(), 0x100u);
    EXPECT_TRUE(file.IsMemoryFile());
    ASSERT_EQ(file.GetExternalRefs().size(), 1u);
    EXPECT_EQ(file.GetExternalRefs()[0].pathName, "library/other.assets");
    EXPECT_EQ(file.GetExternalRefs()[0].bufferedPath, "buffered");
    EXPECT_EQ(file.GetExternalRefs()[0].guid[0], 0x01020304u);
    EXPECT_EQ(file.GetExternalRefs()[0].guid[3], 0xA0B0C0D0u);
    EXPECT_EQ(file.GetExternalRefs()[0].type, 3);
    EXPECT_EQ(file.GetLastLocalID(), 2);
    EXPECT_EQ(file.GetClassID(1), SerialThing::GetClassIDStatic());
    // An ID that the file does not list gives -1 instead of a class ID.
    EXPECT_EQ(file.GetClassID(9), -1);

    // The same in big-endian metadata.
    builder.bigEndianMetadata = true;
    MemoryFile swapped(builder.Build());
    ASSERT_TRUE(swapped.Open());
    EXPECT_EQ(swapped.file->GetExternalRefs()[0].guid[0], 0x01020304u);
    EXPECT_EQ(swapped.file->GetExternalRefs()[0].type, 3);
    EXPECT_EQ(swapped.file->GetLastLocalID(), 2);
}

TEST_F(SerializedFiles, VersionSixLayoutHasNoVersionTargetOrLongIDs)
{
    SerializedFileBuilder builder = ThingFile(2);
    builder.version = 6;
    builder.AddExternal("old.assets").type = 2;
    // No engine version text is stored, so only the built-in flag lets its objects pass.
    MemoryFile source(builder.Build());
    ASSERT_TRUE(source.Open(SerializedFile::kBuiltinResourcesFile));
    EXPECT_EQ(source.file->GetTargetPlatform(), -2);
    ASSERT_EQ(source.file->GetExternalRefs().size(), 1u);
    EXPECT_EQ(source.file->GetExternalRefs()[0].pathName, "old.assets");
    EXPECT_EQ(source.file->GetExternalRefs()[0].type, 2);
    EXPECT_EQ(source.file->GetExternalRefs()[0].bufferedPath, "");

    Object* object = nullptr;
    source.file->ReadObject(2, 0, kCreateObjectDefault, true, &object, nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(static_cast<SerialThing*>(object)->m_Number, 102);
    // Objects of this file, opened with the built-in flag, come back with these hide flags; the
    // file opened without it in ReadObjectReadsFieldsAndChecksByteCount gives 0.
    EXPECT_EQ(object->GetHideFlags(), 15);
    DestroySingleObject(object);
}

TEST_F(SerializedFiles, LongPathIDsKeepTheLow32Bits)
{
    SerializedFileBuilder builder = ThingFile(1);
    // The value 2^32 + 5 has a high half of 1 and a low half of 5. The high half is dropped, so
    // the object is found as local ID 5.
    builder.objects[0].pathID = (int64_t(1) << 32) + 5;
    builder.longIDs = true;
    MemoryFile source(builder.Build());
    ASSERT_TRUE(source.Open());
    EXPECT_TRUE(source.file->IsAvailable(5));
    EXPECT_EQ(source.file->GetLastLocalID(), 5);
}

TEST_F(SerializedFiles, ObjectMustEndInsideTheData)
{
    // The last object's bytes end at the end of the file.
    SerializedFileBuilder builder = ThingFile(2);
    {
        MemoryFile source(builder.Build());
        EXPECT_TRUE(source.Open());
    }
    // Claims one byte more than the last object has. Its bytes end with the file, so this is the
    // smallest size that runs past the data.
    builder.objects[1].byteSizeOverride = static_cast<int32_t>(builder.objects[1].bytes.size() + 1);
    LogCapture log;
    MemoryFile source(builder.Build());
    EXPECT_FALSE(source.Open());
    EXPECT_EQ(log.Count(Corrupt()), 1u);
}

TEST_F(SerializedFiles, TruncatedOrOversizedMetadataIsCorrupt)
{
    const std::vector<uint8_t> good = ThingFile(2).Build();
    const uint32_t metadataSize = (uint32_t(good[0]) << 24) | (uint32_t(good[1]) << 16) | (uint32_t(good[2]) << 8) | good[3];
    for (uint32_t cut = 1; cut < metadataSize; cut += 3)
    {
        // Every shortened block ends inside some field.
        auto bytes = good;
        // Only the stated size shrinks; the bytes themselves stay in place. A reader that ran past
        // the block would still find sensible data, so the failure shows that it keeps to the
        // stated end. The cuts are 1, 4, 7 and so on, below the full size.
        PutBE(bytes, 0, metadataSize - cut);
        LogCapture log;
        MemoryFile source(bytes);
        EXPECT_FALSE(source.Open()) << cut;
        EXPECT_EQ(log.Count(Corrupt()), 1u) << cut;
    }
    // An object count far beyond what the block can hold is refused before anything is reserved:
    // the count follows the version text "3.5.6f4\0", the target, the type-tree and long-ID flags.
    auto bytes = good;
    const size_t countAt = 20 + 8 + 4 + 4 + 4;
    const int32_t huge = 0x7FFFFFFF;
    // This file's metadata is not byte-swapped, so the count goes in with the machine's own byte
    // order. It is the largest positive 32-bit number, which a check for negative counts alone
    // would let through.
    std::memcpy(&bytes[countAt], &huge, 4);
    LogCapture log;
    MemoryFile source(bytes);
    EXPECT_FALSE(source.Open());
    EXPECT_EQ(log.Count(Corrupt()), 1u);
}

TEST_F(SerializedFiles, ReadObjectReadsFieldsAndChecksByteCount)
{
    SerializedFileBuilder builder = ThingFile(2);
    // Four bytes more than the class reads.
    builder.objects[1].bytes.resize(builder.objects[1].bytes.size() + 4, 0);
    builder.AddObject(3, 999, std::vector<uint8_t>(8, 0));
    MemoryFile source(builder.Build());
    ASSERT_TRUE(source.Open());
    SerializedFile& file = *source.file;

    LogCapture log;
    Object* first = nullptr;
    // Starts as true, so the false expected below can only have been written by ReadObject.
    bool changed = true;
    file.ReadObject(1, 0, kCreateObjectDefault, true, &first, &changed);
    ASSERT_NE(first, nullptr);
    auto* thing = static_cast<SerialThing*>(first);
    EXPECT_EQ(thing->m_Number, 101);
    EXPECT_EQ(thing->m_Label, "thing1");
    EXPECT_TRUE(thing->IsPersistent());
    EXPECT_FALSE(changed);
    EXPECT_EQ(thing->GetHideFlags(), 0);
    EXPECT_EQ(log.Count(), 0u);

    Object* second = nullptr;
    file.ReadObject(2, 0, kCreateObjectDefault, false, &second, nullptr);
    ASSERT_NE(second, nullptr);
    const int size = static_cast<int>(builder.objects[1].bytes.size());
    // Extra bytes are reported but not fatal: the object is still handed back with the fields it
    // read. The expected count is the stored size, and the count read is what Transfer used, 4
    // fewer.
    EXPECT_EQ(log.Count("Mismatched serialization in the builtin class 'SerialThing'. (Read " + std::to_string(size - 4) +
                        " bytes but expected " + std::to_string(size) + " bytes)"),
              1u);
    EXPECT_EQ(static_cast<SerialThing*>(second)->m_Number, 102);

    Object* unknown = nullptr;
    file.ReadObject(3, 0, kCreateObjectDefault, true, &unknown, nullptr);
    EXPECT_EQ(unknown, nullptr);
    EXPECT_EQ(log.Count("Could not produce class with ID 999"), 1u);

    // A missing ID does nothing.
    Object* none = nullptr;
    file.ReadObject(42, 0, kCreateObjectDefault, true, &none, nullptr);
    EXPECT_EQ(none, nullptr);

    DestroySingleObject(first);
    DestroySingleObject(second);
}

// A file's objects are constructed in runs the allocator carves, never more than the file holds
// of the class; each object is still destroyed on its own, before or after the file closes, and
// the blocks a closed file did not use go back.
TEST_F(SerializedFiles, ObjectsOfAFileAreAllocatedInRunsAndFreedOneByOne)
{
    BaseAllocator* objects = GetMemoryManager().GetAllocator(kMemBaseObject);
    const uint32_t countBefore = objects->GetAllocationCount();
    const uint32_t usedBefore = objects->GetUsedBytes();
    MemoryFile source(ThingFile(10).Build());

    // Every object read: the runs add up to the ten objects exactly.
    ASSERT_TRUE(source.Open());
    std::vector<Object*> read;
    for (int id = 1; id <= 10; ++id)
    {
        Object* object = nullptr;
        source.file->ReadObject(id, 0, kCreateObjectDefault, true, &object, nullptr);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(static_cast<SerialThing*>(object)->m_Number, 100 + id);
        read.push_back(object);
    }
    // Ten objects count as ten allocations, so no spare block of a run is left once the whole file
    // is read.
    EXPECT_EQ(objects->GetAllocationCount(), countBefore + 10);
    DestroySingleObject(read[4]);
    // Nine objects outlive the file. Destroying them in mixed order shows that none needs the file
    // or its neighbours in a run to give its memory back. Index 4 is missing below because that
    // object went before the file closed.
    source.file.reset();
    for (Object* object : {read[0], read[9], read[2], read[1], read[8], read[3], read[7], read[5], read[6]})
        DestroySingleObject(object);
    EXPECT_EQ(objects->GetAllocationCount(), countBefore);
    EXPECT_EQ(objects->GetUsedBytes(), usedBefore);

    // One object read: the rest of its first run goes back with the file.
    ASSERT_TRUE(source.Open());
    Object* one = nullptr;
    source.file->ReadObject(7, 0, kCreateObjectDefault, true, &one, nullptr);
    ASSERT_NE(one, nullptr);
    // While the file is open, the unused blocks of a run count as allocations too, so a single
    // object read raises the count by more than one. Closing the file must return those blocks and
    // leave the one that holds the live object.
    EXPECT_GT(objects->GetAllocationCount(), countBefore + 1);
    source.file.reset();
    EXPECT_EQ(objects->GetAllocationCount(), countBefore + 1);
    EXPECT_EQ(static_cast<SerialThing*>(one)->m_Number, 107);
    DestroySingleObject(one);
    EXPECT_EQ(objects->GetAllocationCount(), countBefore);
    EXPECT_EQ(objects->GetUsedBytes(), usedBefore);
}

TEST_F(SerializedFiles, ReadIntoAnExistingObject)
{
    MemoryFile source(ThingFile(1).Build());
    ASSERT_TRUE(source.Open());
    SerialThing* existing = NewTestObject<SerialThing>();
    // A slot that already holds an object is filled, not replaced: the pointer stays the same
    // while m_Number goes from its default 7 to 101.
    Object* slot = existing;
    source.file->ReadObject(1, 0, kCreateObjectDefault, true, &slot, nullptr);
    EXPECT_EQ(slot, existing);
    EXPECT_EQ(existing->m_Number, 101);
    DestroySingleObject(existing);
}

// A byte-swapped file opens, but its objects are produced without taking over their stored fields.
// The file holds 101 and "thing1", yet the object keeps 7 and an empty label, and no message is
// logged.
TEST_F(SerializedFiles, BigEndianObjectsKeepTheirDefaults)
{
    SerializedFileBuilder builder = ThingFile(1);
    builder.bigEndianMetadata = true;
    MemoryFile swapped(builder.Build());
    ASSERT_TRUE(swapped.Open());
    EXPECT_TRUE(swapped.file->ShouldSwapEndian());
    LogCapture log;
    Object* object = nullptr;
    swapped.file->ReadObject(1, 0, kCreateObjectDefault, true, &object, nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(static_cast<SerialThing*>(object)->m_Number, 7);
    EXPECT_EQ(static_cast<SerialThing*>(object)->m_Label, "");
    EXPECT_EQ(log.Count(), 0u);
    DestroySingleObject(object);
}

// Some rows must not be offered: 2 is marked destroyed, 4 has an unregistered class and 5 an
// abstract one, which leaves 1 and 3. The last local ID still counts such rows, so it is 5 from
// the start and stays 5 after 3 is destroyed.
TEST_F(SerializedFiles, TableQueries)
{
    SerializedFileBuilder builder = ThingFile(3);
    builder.objects[1].destroyed = 1;
    builder.AddObject(4, 999, std::vector<uint8_t>(4, 0));
    builder.AddObject(5, static_cast<int16_t>(TestAbstractThing::GetClassIDStatic()), std::vector<uint8_t>(4, 0));
    MemoryFile source(builder.Build());
    ASSERT_TRUE(source.Open());
    SerializedFile& file = *source.file;

    std::vector<int> ids;
    file.GetAllFileIDs(ids);
    EXPECT_EQ(ids, (std::vector<int>{1, 3}));
    EXPECT_FALSE(file.IsAvailable(2));
    EXPECT_TRUE(file.IsAvailable(3));
    EXPECT_EQ(file.GetLastLocalID(), 5);

    EXPECT_FALSE(file.IsModified());
    EXPECT_TRUE(file.MarkDestroyed(3));
    EXPECT_FALSE(file.IsAvailable(3));
    EXPECT_TRUE(file.IsModified());
    // An ID without a row is refused and must not add one, so the queries after it see the same
    // table.
    EXPECT_FALSE(file.MarkDestroyed(0));
    EXPECT_FALSE(file.IsAvailable(0));
    EXPECT_TRUE(file.IsAvailable(1));
    EXPECT_EQ(file.GetLastLocalID(), 5);

    SerializedFile empty;
    EXPECT_EQ(empty.GetLastLocalID(), 0);
}

TEST_F(SerializedFiles, ReadsFromDiskAndOlderLayout)
{
    TestTempFolder folder;
    SerializedFileBuilder builder = ThingFile(2);
    builder.version = 8;
    const std::string path = folder.WriteFile("old.assets", builder.Build());
    SerializedFile file;
    ASSERT_TRUE(file.InitializeRead(path, nullptr, SerializedFile::kFileBlockSize, 2, 0, 0));
    Object* object = nullptr;
    file.ReadObject(2, 0, kCreateObjectDefault, true, &object, nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(static_cast<SerialThing*>(object)->m_Label, "thing2");
    DestroySingleObject(object);

    SerializedFile missing;
    EXPECT_FALSE(missing.InitializeRead(folder.Join("none.assets"), nullptr, 7168, 2, 0, 0));
}

TEST_F(SerializedFiles, BaseOffsetShiftsEveryPosition)
{
    // An offset that is not a multiple of 4 (an asset bundle's data after its header) must not
    // move the padding after the label.
    for (size_t offset : {size_t(100), size_t(59)})
    {
        // The label "thing1" has 6 characters. If it starts at a multiple of 4 counted from the
        // file's own start, 2 bytes of padding follow. Counted from the start of the source,
        // offset 100 gives the same 2, but 59 + 6 = 65 is one past a multiple of 4 and would ask
        // for 3.
        SCOPED_TRACE(offset);
        std::vector<uint8_t> bytes(offset, 0xEE);
        const std::vector<uint8_t> file = ThingFile(1).Build();
        bytes.insert(bytes.end(), file.begin(), file.end());
        // One pointer covers the data only while the offset and the file together fit in one
        // memory block.
        std::vector<uint8_t*> blocks{bytes.data()};
        TestTempFolder folder;
        const std::string path = folder.WriteFile("shifted.assets", bytes);
        SerializedFile inMemory;
        ASSERT_TRUE(inMemory.InitializeReadFromMemory("shifted", blocks.data(), bytes.size(), offset, 0));
        SerializedFile onDisk;
        ASSERT_TRUE(onDisk.InitializeRead(path, nullptr, SerializedFile::kFileBlockSize, 2, 0, offset));
        for (SerializedFile* serialized : {&inMemory, &onDisk})
        {
            Object* object = nullptr;
            serialized->ReadObject(1, 0, kCreateObjectDefault, true, &object, nullptr);
            ASSERT_NE(object, nullptr);
            SerialThing* thing = static_cast<SerialThing*>(object);
            EXPECT_EQ(thing->m_Number, 101);
            EXPECT_EQ(thing->m_Label, "thing1");
            // The reference comes after the label's padding, so reading it depends on the right
            // number of bytes being skipped.
            EXPECT_EQ(thing->m_Target.GetInstanceID(), 0);
            DestroySingleObject(object);
        }
    }
}
} // namespace
