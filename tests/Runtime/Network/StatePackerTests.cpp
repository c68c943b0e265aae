/*
 * Checks StatePacker by packing values into a BitStream and reading them back through a second
 * packer, both raw and as a delta against a record of the previous packet. One Pack call sequence
 * serves both directions, so the order of calls is the wire format and also the layout of the
 * record. In delta mode each side turns its previous record into a new one, and the two must stay
 * byte for byte equal for later packets to decode. The remaining tests drive a single packer by
 * hand to pin bit counts, epsilon rules, and what truncated streams, short records, long strings
 * and unwritable IDs lead to.
 */
#include "Platform/NetKit/BitStream.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Network/StatePacker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// One record of every kind, packed in a fixed order on both sides.
struct StatePackerRecord
{
    bool flag = false;
    int8_t byte = 0;
    int16_t shortValue = 0;
    uint32_t integer = 0;
    float number = 0;
    Vector3f position;
    Quaternionf rotation;
    NetworkViewID viewID;
    std::string text;

    // Works in both directions: a writing packer takes the members as input, a reading one
    // overwrites them, which is why the method is not const. No tags go on the wire, so a
    // reordered or skipped call would shift every value after it.
    void Pack(StatePacker& packer)
    {
        packer.PackBool(flag);
        packer.PackByte(byte);
        packer.PackShort(shortValue);
        packer.PackInt(integer);
        packer.PackFloat(number, 1e-5f);
        packer.PackVector3(position, 1e-5f);
        packer.PackQuaternion(rotation, 1e-4f);
        packer.PackViewID(viewID);
        packer.PackString(text);
    }
};

// A writer and a reader that keep their own last records, as a network view does.
struct StatePackerLink
{
    // Bytes of the last record on each side, empty before the first exchange, so the first packet
    // is compared with zeros.
    std::vector<uint8_t> sent;
    std::vector<uint8_t> received;

    // Returns the bits the packet took.
    uint32_t Exchange(StatePackerRecord& source, StatePackerRecord& target, bool* changed = nullptr)
    {
        BitStream stream;
        std::vector<uint8_t> nextSent;
        // The packer gets a pointer into the old record while it fills the new one, so they must
        // be separate vectors, and the old one may only be replaced after packing ends.
        StatePacker writer(stream, &nextSent, sent.data(), static_cast<int>(sent.size()), false);
        source.Pack(writer);
        if (changed)
            *changed = writer.HasChanged();
        sent = nextSent;
        BitStream in(stream.GetData(), stream.GetNumberOfBytesUsed());
        std::vector<uint8_t> nextReceived;
        StatePacker reader(in, &nextReceived, received.data(), static_cast<int>(received.size()), true);
        target.Pack(reader);
        EXPECT_TRUE(reader.IsOk());
        received = nextReceived;
        return stream.GetNumberOfBitsUsed();
    }
};

// Exact float comparison works here because epsilon only decides whether a float is sent; one that
// is sent travels as its full 32 bits.
bool SameRecord(const StatePackerRecord& a, const StatePackerRecord& b)
{
    return a.flag == b.flag && a.byte == b.byte && a.shortValue == b.shortValue && a.integer == b.integer &&
           a.number == b.number && a.position.x == b.position.x && a.position.y == b.position.y &&
           a.position.z == b.position.z && a.rotation.x == b.rotation.x && a.rotation.w == b.rotation.w &&
           a.viewID == b.viewID && a.text == b.text;
}
} // namespace

TEST(StatePacker, DeltaRoundTripOfEveryKindFromEmptyRecords)
{
    StatePackerLink link;
    StatePackerRecord source;
    StatePackerRecord target;
    source.flag = true;
    source.byte = -5;
    // -300 does not fit in 8 bits and the integer below has its top bit set, so a lost high byte
    // or sign would show.
    source.shortValue = -300;
    source.integer = 0xDEADBEEF;
    source.number = 2.5f;
    source.position = Vector3f(1, 2, 3);
    // A unit quaternion: 0.36 + 0.64 = 1.
    source.rotation = Quaternionf(0, 0.6f, 0, 0.8f);
    source.viewID.SetAllocatedID(77);
    source.text = "keep";
    bool changed = false;
    link.Exchange(source, target, &changed);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(SameRecord(source, target));
    // Different records would make the next delta decode against another base than it was written
    // from.
    EXPECT_EQ(link.sent, link.received);

    // Nothing changed: one change bit per value (a bool is its bit), nothing marked as changed.
    StatePackerRecord again;
    // The target starts out blank, so the values it ends up with can only come from the received
    // record.
    const uint32_t bits = link.Exchange(source, again, &changed);
    EXPECT_FALSE(changed);
    // In order: flag; byte, short and int; number; three position parts; four rotation parts; view
    // ID; text. That makes 14 bits.
    EXPECT_EQ(bits, 1u + 3 + 1 + 3 + 4 + 1 + 1);
    EXPECT_TRUE(SameRecord(source, again));

    // One value changes: only it is sent.
    source.text = "gate";
    source.integer = 5;
    StatePackerRecord third;
    link.Exchange(source, third, &changed);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(SameRecord(source, third));
}

TEST(StatePacker, FloatCompareRulesAndDrift)
{
    const float eps = 0.01f;
    // Below epsilon against an empty record: unchanged and recorded as 0.
    {
        BitStream stream;
        std::vector<uint8_t> record;
        StatePacker writer(stream, &record, nullptr, 0, false);
        float small = 0.004f;
        writer.PackFloat(small, eps);
        EXPECT_FALSE(writer.HasChanged());
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), 1u);
        float recorded;
        std::memcpy(&recorded, record.data(), 4);
        // The record keeps the old 0 rather than 0.004, so it matches what the reader holds.
        EXPECT_EQ(recorded, 0.0f);
        BitStream in(stream.GetData(), stream.GetNumberOfBytesUsed());
        std::vector<uint8_t> readRecord;
        StatePacker reader(in, &readRecord, nullptr, 0, true);
        // Starts at 9 to show that an unchanged value is still assigned, from the previous record.
        float value = 9;
        reader.PackFloat(value, eps);
        EXPECT_EQ(value, 0.0f);
    }
    // NaN and epsilon 0 are sent on every packet.
    for (const auto& [value, epsilon] : {std::pair{std::numeric_limits<float>::quiet_NaN(), 1.0f}, std::pair{1.0f, 0.0f}})
    {
        std::vector<uint8_t> previous;
        for (int packet = 0; packet < 2; ++packet)
        {
            BitStream stream;
            std::vector<uint8_t> record;
            StatePacker writer(stream, &record, previous.data(), static_cast<int>(previous.size()), false);
            float v = value;
            writer.PackFloat(v, epsilon);
            EXPECT_TRUE(writer.HasChanged()) << value << " packet " << packet;
            // One change bit plus 32 bits of float.
            EXPECT_EQ(stream.GetNumberOfBitsUsed(), 33u);
            previous = record;
        }
    }
    // Three moves of 0.4 epsilon: the first two stay unsent, the third is sent.
    std::vector<uint8_t> previous;
    std::vector<bool> sent;
    for (int step = 1; step <= 3; ++step)
    {
        BitStream stream;
        std::vector<uint8_t> record;
        StatePacker writer(stream, &record, previous.data(), static_cast<int>(previous.size()), false);
        // The steps are about 0.004, 0.008 and 0.012 against an epsilon of 0.01. Each is compared
        // with the recorded 0, so the third crosses it. Were unsent values recorded, every step
        // would differ by only 0.004 and the drift would never be sent.
        float v = 0.4f * eps * static_cast<float>(step) + 1e-6f;
        writer.PackFloat(v, eps);
        sent.push_back(writer.HasChanged());
        previous = record;
    }
    EXPECT_EQ(sent, (std::vector<bool>{false, false, true}));
}

TEST(StatePacker, BoolsCostOneBitAndStillMarkChange)
{
    for (bool delta : {false, true})
    {
        BitStream stream;
        std::vector<uint8_t> record;
        // A bool takes one byte in the record, though only one bit in the stream.
        const uint8_t previous[1] = {0};
        StatePacker writer = delta ? StatePacker(stream, &record, previous, 1, false) : StatePacker(stream, false);
        bool value = true;
        writer.PackBool(value);
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), 1u);
        EXPECT_TRUE(writer.HasChanged());
    }
    BitStream stream;
    std::vector<uint8_t> record;
    const uint8_t previous[1] = {1};
    StatePacker writer(stream, &record, previous, 1, false);
    bool same = true;
    writer.PackBool(same);
    EXPECT_FALSE(writer.HasChanged());
}

TEST(StatePacker, FailedReadsClearOkAndKeepValues)
{
    // A raw int with only 31 bits left.
    BitStream stream;
    stream.WriteUnsigned(0x7FFFFFFF, 31);
    BitStream in(stream.GetData(), stream.GetNumberOfBytesUsed());
    // The 31 bits occupy 4 whole bytes, so the reader would see 32 bits and succeed; skipping one
    // leaves 31.
    in.SetReadOffset(1);
    StatePacker reader(in, true);
    uint32_t value = 1234;
    reader.PackInt(value);
    EXPECT_FALSE(reader.IsOk());
    EXPECT_EQ(value, 1234u);
    // The packer goes on: later reads still run and fail alike.
    float f = 7;
    reader.PackFloat(f, 0);
    EXPECT_EQ(f, 7.0f);
    NetworkViewID id;
    // Set to a non-default ID so that the reset shows: unlike the int and the float, an ID that
    // fails to read does not keep its old value.
    id.SetSceneID(3);
    reader.PackViewID(id);
    EXPECT_EQ(id, NetworkViewID());

    // A string whose decoding fails leaves ok set: raw gives "", delta the previous text.
    BitStream bad;
    bad.Write(uint16_t(5000));
    {
        BitStream raw(bad.GetData(), bad.GetNumberOfBytesUsed());
        StatePacker packer(raw, true);
        std::string text = "old";
        packer.PackString(text);
        EXPECT_EQ(text, "");
        EXPECT_TRUE(packer.IsOk());
    }
    {
        BitStream withBit;
        // The set change bit makes the reader decode a string instead of taking the previous one
        // straight away.
        withBit.Write1();
        withBit.Write(uint16_t(5000));
        BitStream deltaIn(withBit.GetData(), withBit.GetNumberOfBytesUsed());
        // A string is recorded as a 4-byte length, low byte first, then its characters with no
        // terminator.
        std::vector<uint8_t> previous = {3, 0, 0, 0, 'a', 'b', 'c'};
        std::vector<uint8_t> record;
        StatePacker packer(deltaIn, &record, previous.data(), static_cast<int>(previous.size()), true);
        std::string text;
        packer.PackString(text);
        EXPECT_EQ(text, "abc");
        EXPECT_TRUE(packer.IsOk());
        // The fallback text is recorded again, so the next delta still has "abc" as its base.
        EXPECT_EQ(record, previous);
    }
}

TEST(StatePacker, PreviousRecordPastItsEndReadsZero)
{
    // A record holding only part of an int, then a string length that does not fit.
    const std::vector<uint8_t> previous = {1, 2};
    BitStream stream;
    std::vector<uint8_t> record;
    StatePacker writer(stream, &record, previous.data(), static_cast<int>(previous.size()), false);
    uint32_t same = 0;
    writer.PackInt(same);
    EXPECT_FALSE(writer.HasChanged()); // the previous int read as 0
    std::string text;
    writer.PackString(text);
    EXPECT_FALSE(writer.HasChanged());
    EXPECT_EQ(record.size(), 8u); // int 0, then the empty string's length
}

TEST(StatePacker, LongStringsArriveCutAndUnwritableIDsAreReported)
{
    BitStream stream;
    StatePacker writer(stream, false);
    std::string text(5000, 'q');
    writer.PackString(text);
    NetworkViewID tooBig;
    // This is 2 to the power of 29, an ID the packer refuses to write.
    tooBig.SetAllocatedID(536870912);
    const uint32_t before = stream.GetNumberOfBitsUsed();
    writer.PackViewID(tooBig);
    EXPECT_TRUE(writer.HasWriteError());
    EXPECT_EQ(writer.GetUnwritableViewID(), tooBig);
    // The refused ID leaves no bits behind, so the string before it still reads back normally.
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), before);

    BitStream in(stream.GetData(), stream.GetNumberOfBytesUsed());
    StatePacker reader(in, true);
    std::string read;
    reader.PackString(read);
    EXPECT_EQ(read, std::string(4095, 'q'));

    // Delta: an unchanged unwritable ID costs its change bit only; a changed one is a write error.
    BitStream deltaStream;
    std::vector<uint8_t> record;
    StatePacker delta(deltaStream, &record, nullptr, 0, false);
    delta.PackViewID(tooBig);
    EXPECT_TRUE(delta.HasWriteError());
    // Not even the change bit is written when a changed ID cannot be sent.
    EXPECT_EQ(deltaStream.GetNumberOfBitsUsed(), 0u);
}

TEST(StatePacker, RawBytesAndRawRoundTrip)
{
    BitStream stream;
    StatePacker writer(stream, false);
    StatePackerRecord source;
    source.flag = true;
    source.number = -1.5f;
    source.text = "raw";
    source.viewID.SetSceneID(9);
    source.Pack(writer);
    uint8_t bytes[3] = {1, 2, 3};
    int length = 3;
    writer.PackBytes(bytes, length);
    // Raw mode has no previous record to compare with and reports a change.
    EXPECT_TRUE(writer.HasChanged());

    BitStream in(stream.GetData(), stream.GetNumberOfBytesUsed());
    StatePacker reader(in, true);
    StatePackerRecord target;
    target.Pack(reader);
    uint8_t out[3] = {};
    reader.PackBytes(out, length);
    EXPECT_TRUE(reader.IsOk());
    EXPECT_TRUE(SameRecord(source, target));
    EXPECT_EQ(out[2], 3);
    // At most 7 padding bits remain after the first 3 bytes were read, so another 3 cannot be
    // filled.
    reader.PackBytes(out, length);
    EXPECT_FALSE(reader.IsOk());
}
