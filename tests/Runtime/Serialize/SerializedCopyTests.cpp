/*
 * Runs data through in-memory serialization: first the block writer and reader, then whole objects
 * to and from a buffer, copies between objects, and the collection of strongly referenced objects.
 * CopyThing is the subject because its payload sets the serialized size and its hooks record their
 * calls. The fixture registers that class, keeps what Make creates and destroys it after the test,
 * so the tests do not free these objects themselves.
 */
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/CachedBlockWriter.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializedCopy.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestObjects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
// These texts have to follow the wording of the logging code; with an outdated text, a check for
// zero messages would pass without proving anything.
const char* const kWriteError = "Error while writing serialized data.";
const char* const kReadError = "Error while reading serialized data.";
const std::string kCorrupted =
    "The file 'MemoryStream' is corrupted! Remove it and launch tovak again!\n[Position out of bounds!]";

// Fields: a byte payload of adjustable size, then a strong and a plain reference, then a number.
class CopyThing : public EditorExtension
{
    DECLARE_OBJECT_CLASS(CopyThing, EditorExtension, 231)
    DECLARE_OBJECT_SERIALIZE()
public:
    CopyThing(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    // The hooks just record, so a test can see how often they ran and with which mode.
    void AfterLoad(int mode) override { afterLoadModes.push_back(mode); }
    void ClearAfterSerializedCopy() override { ++clearCalls; }

    std::vector<uint8_t> m_Payload;
    // Both references have the same type; the flag passed in Transfer is what makes this one
    // strong.
    PPtr<Object> m_Strong;
    PPtr<Object> m_Plain;
    int32_t m_Last = 0;

    std::vector<int> afterLoadModes;
    int clearCalls = 0;
};

// The order of these calls is the byte layout. m_Last has to stay last, since one test cuts off
// the final four bytes to lose exactly that field, and a new field would change kFixedBytes.
template <class TransferFunction>
void CopyThing::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Payload, "m_Payload");
    transfer.Transfer(m_Strong, "m_Strong", kStrongReference);
    transfer.Transfer(m_Plain, "m_Plain");
    transfer.Transfer(m_Last, "m_Last");
}

IMPLEMENT_OBJECT_SERIALIZE(CopyThing)

// Header of the payload (4) + payload + two references (16) + the number (4).
constexpr size_t kFixedBytes = 24;

class SerializedCopies : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelInitialized();
        // SetUp runs before each test in the same process, so a class that is already registered
        // is left alone.
        if (Object::ClassIDToRTTI(CopyThing::GetClassIDStatic()) == nullptr)
            Object::RegisterClass(CopyThing::GetClassIDStatic(), EditorExtension::GetClassIDStatic(), "CopyThing",
                                  static_cast<int>(sizeof(CopyThing)), &ProduceObject<CopyThing>, false);
    }
    void TearDown() override
    {
        for (Object* object : m_Made)
            DestroySingleObject(object);
    }
    CopyThing* Make(size_t payload = 0)
    {
        CopyThing* thing = NewTestObject<CopyThing>();
        // The serialized size is the payload plus kFixedBytes, so a payload of 276 gives 300
        // bytes.
        thing->m_Payload.assign(payload, 0x5A);
        m_Made.push_back(thing);
        return thing;
    }

    std::vector<Object*> m_Made;
};

TEST_F(SerializedCopies, MemoryWriterGrowsByBlocksAndTrimsExactly)
{
    ByteArray bytes;
    MemoryCacheWriter writer(bytes);
    CachedBlockWriter cursor;
    cursor.Init(&writer);
    // Init alone already grows the array to one block of 256 bytes. Writing 300 bytes needs a
    // second block, hence 512 below.
    EXPECT_EQ(bytes.size(), 256u);
    std::vector<uint8_t> data(300);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i);
    cursor.WriteBytes(data.data(), data.size());
    EXPECT_EQ(bytes.size(), 512u);
    // One lock is left after two blocks: the first was released when the cursor moved on.
    EXPECT_EQ(writer.GetLockCount(), 1);
    // Completing releases the last block and cuts the array, capacity included, to the 300 bytes
    // written.
    EXPECT_TRUE(cursor.CompleteWriting());
    EXPECT_EQ(writer.GetLockCount(), 0);
    EXPECT_EQ(bytes.size(), 300u);
    EXPECT_EQ(bytes.capacity(), 300u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), data);
    EXPECT_EQ(writer.GetPathName(), "MemoryStream");
}

TEST_F(SerializedCopies, MemoryReaderBlocks)
{
    ByteArray bytes(300, 7);
    MemoryCacheReader reader(bytes);
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    reader.LockBlock(1, &begin, &end);
    EXPECT_EQ(begin, bytes.data() + 256);
    // Block 1 starts at byte 256, so 300 - 256 = 44 bytes remain for it.
    EXPECT_EQ(end - begin, 44);
    // Past the end: an empty block, never a pointer outside the array.
    reader.LockBlock(5, &begin, &end);
    EXPECT_EQ(begin, end);
    // The empty block counts as locked too and needs its own unlock.
    EXPECT_EQ(reader.GetLockCount(), 2);
    reader.UnlockBlock(5);
    reader.UnlockBlock(1);
    EXPECT_EQ(reader.GetLockCount(), 0);
    EXPECT_EQ(reader.GetFileLength(), 300u);
    EXPECT_EQ(reader.GetAddressOfMemory(), bytes.data());
    EXPECT_EQ(reader.GetPathName(), "MemoryStream");

    uint8_t out[8];
    std::memset(out, 0xFF, sizeof(out));
    // Four of the eight bytes exist, 296 to 299. The rest must come back as zero, and the 0xFF
    // fill shows that the read wrote them.
    reader.DirectRead(out, 296, sizeof(out));
    EXPECT_EQ(out[3], 7);
    EXPECT_EQ(out[4], 0);
}

TEST_F(SerializedCopies, SerializeRoundTripsAtExactSize)
{
    LogCapture log;
    CopyThing* source = Make(300 - kFixedBytes);
    source->m_Last = 42;
    // Referring to itself shows that the instance ID is stored as it is: the target ends up with
    // the source's ID, not its own.
    source->m_Strong = source;
    ByteArray bytes(1000, 1); // emptied first
    SerializeObjectToBuffer(*source, bytes, 0);
    EXPECT_EQ(bytes.size(), 300u);

    CopyThing* target = Make();
    DeserializeObjectFromBuffer(*target, bytes, 0);
    EXPECT_EQ(target->m_Payload, source->m_Payload);
    EXPECT_EQ(target->m_Last, 42);
    EXPECT_EQ(target->m_Strong.GetInstanceID(), source->GetInstanceID());
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(SerializedCopies, ShortBufferReportsCorruptionButNotReadError)
{
    LogCapture log;
    CopyThing* source = Make(8);
    source->m_Last = 42;
    ByteArray bytes;
    SerializeObjectToBuffer(*source, bytes, 0);
    // The full size is 8 + 24 = 32 bytes; cutting it to 28 removes m_Last and leaves the earlier
    // fields whole.
    bytes.resize(bytes.size() - 4);

    CopyThing* target = Make();
    target->m_Last = 9;
    DeserializeObjectFromBuffer(*target, bytes, 0);
    // The missing field reads as 0, neither the 9 set before nor the source's 42.
    EXPECT_EQ(target->m_Last, 0);
    EXPECT_EQ(log.Count(kCorrupted), 2u);
    EXPECT_EQ(log.Count(kReadError), 0u);
    EXPECT_EQ(log.Count(kWriteError), 0u);
}

TEST_F(SerializedCopies, CopyKeepsReferencesAndRunsHooks)
{
    CopyThing* source = Make(3);
    CopyThing* other = Make();
    source->m_Strong = source;
    source->m_Plain = other;
    source->m_Last = 5;
    CopyThing* copy = Make();
    CopySerializedObject(*source, *copy);
    // The source referred to itself, and the copy still refers to the source: references are not
    // redirected to the copy.
    EXPECT_EQ(copy->m_Strong.GetInstanceID(), source->GetInstanceID());
    EXPECT_EQ(copy->m_Plain.GetInstanceID(), other->GetInstanceID());
    EXPECT_EQ(copy->m_Payload, source->m_Payload);
    EXPECT_EQ(copy->m_Last, 5);
    EXPECT_EQ(copy->clearCalls, 1);
    // Both hooks run on the copy, AfterLoad with mode 4, while the source's AfterLoad is not
    // called.
    EXPECT_EQ(copy->afterLoadModes, std::vector<int>{4});
    EXPECT_TRUE(source->afterLoadModes.empty());
}

TEST_F(SerializedCopies, CollectorFollowsOnlyStrongReferencesOnce)
{
    CopyThing* a = Make();
    CopyThing* b = Make();
    CopyThing* c = Make();
    CopyThing* plainOnly = Make();
    a->m_Strong = b;
    b->m_Strong = a; // a cycle
    b->m_Plain = plainOnly;
    a->m_Plain = c;
    c->m_Strong = a;
    {
        std::set<int> collected;
        CollectReferencedObjects(*a, collected);
        // The start object belongs to the result. The strong path leads from a to b and back to a,
        // where it has to stop. c is left out because a refers to it plainly; its own strong
        // reference to a does not count in the other direction.
        EXPECT_EQ(collected, (std::set<int>{a->GetInstanceID(), b->GetInstanceID()}));
    }
    {
        std::set<int> collected;
        CollectReferencedObjects(*plainOnly, collected);
        EXPECT_EQ(collected, std::set<int>{plainOnly->GetInstanceID()});
    }
    {
        // A dangling reference is left out.
        CopyThing* lone = Make();
        // The ID has to be one that no live object has.
        lone->m_Strong.SetInstanceID(-999998);
        std::set<int> collected;
        CollectReferencedObjects(*lone, collected);
        EXPECT_EQ(collected, std::set<int>{lone->GetInstanceID()});
    }
}
} // namespace
