/*
 * Checks the byte layout and the reading rules of the binary write and read passes, and how the
 * remap pass hands references to a functor. Small structs act as serialized classes: their
 * Transfer methods name the fields in stream order, so one definition drives both writing and
 * reading. A typical test writes a value with WriteField, compares the bytes with a hand-built
 * expectation, then reads them back with ReadField into an object whose contents differ, often
 * with a small block size so that block ends fall inside values. Tests that need several reads in
 * one pass build the reader by hand, since ReadField starts a new pass on each call. Bad counts
 * and reads past the range are checked through the captured console log.
 */
#include "Runtime/BaseClasses/BitField.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/Serialize/RemapTransfer.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Utilities/ShortCopy.h"
#include "TestSupport/FakePersistentStore.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestTempFolder.h"
#include "TransferTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The tests look for this text in the console log. It has to agree with the pass's message
// character for character, newline included, or the counts taken with it drop to zero.
const char* const kCorruptedTransfer = "The file 'none' is corrupted! Remove it and launch tovak again!\n[Position out of bounds!]";

// The numbers differ from field to field and nearly all within one, so two swapped fields or
// components would show up in the comparison after a round trip.
struct MathFields
{
    Vector3f position{1, 2, 3};
    AABB bounds{Vector3f(4, 5, 6), Vector3f(7, 8, 9)};
    Rectf rect{10, 11, 12, 13};
    ColorRGBAf color{0.25f, 0.5f, 0.75f, 1.0f};
    ColorRGBA32 packed{1, 2, 3, 4};
    Quaternionf rotation{0.1f, 0.2f, 0.3f, 0.9f};
    Vector2f uv{14, 15};
    Vector4f tangent{16, 17, 18, 19};
    // Sets the highest and the lowest bit, so losing either end of the 32 bits changes the value.
    BitField mask{0x80000001u};

    static const char* GetTypeString() { return "MathFields"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "m_Position");
        transfer.Transfer(bounds, "m_Bounds");
        transfer.Transfer(rect, "m_Rect");
        transfer.Transfer(color, "m_Color");
        transfer.Transfer(packed, "m_Packed");
        transfer.Transfer(rotation, "m_Rotation");
        transfer.Transfer(uv, "m_UV");
        transfer.Transfer(tangent, "m_Tangent");
        transfer.Transfer(mask, "m_Mask");
    }
};

// The flag takes one byte and Align pads it to four, so the int starts at offset 4 and the whole
// struct takes 8 bytes.
struct FlagThenInt
{
    bool flag = true;
    int value = 0x01020304;
    static const char* GetTypeString() { return "FlagThenInt"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(flag, "m_Flag");
        transfer.Align();
        transfer.Transfer(value, "m_Value");
    }
};

// A flag, typeless bytes, then an int: the typeless part is read by the class itself.
struct TypelessHolder
{
    bool flag = true;
    std::vector<uint8_t> bytes;
    int after = 77;
    // Makes the read overload pass a null destination, the case where a class wants to step over
    // the data without keeping it.
    bool skipOnRead = false;

    static const char* GetTypeString() { return "TypelessHolder"; }
    void Transfer(BinaryWriteTransfer& transfer)
    {
        transfer.Transfer(flag, "m_Flag");
        // The count goes out first and the raw bytes must follow at once, because the reader takes
        // its size from this count. No Align comes between the flag and the count, so the count
        // sits at offset 1.
        transfer.TransferTypelessData(static_cast<uint32_t>(bytes.size()), "m_Data");
        transfer.WriteRawBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
        transfer.Transfer(after, "m_After");
    }
    void Transfer(BinaryReadTransfer& transfer)
    {
        transfer.Transfer(flag, "m_Flag");
        uint32_t size = 0;
        transfer.TransferTypelessData(size, "m_Data");
        // The vector must have its final size before the read, since ReadTypelessData fills the
        // memory it is given. When a count is corrupt the tests expect an empty vector here, so
        // size has to come back as 0 from the call above.
        bytes.assign(skipOnRead ? 0 : size, 0);
        transfer.ReadTypelessData(size, skipOnRead ? nullptr : bytes.data());
        transfer.Transfer(after, "m_After");
    }
};

// Two references in one nested struct, one with a flag of its own and one without, show which
// flags come from the field and which from the enclosing struct.
struct Inner
{
    PPtr<EditorExtension> strong;
    PPtr<EditorExtension> plain;
    static const char* GetTypeString() { return "Inner"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(strong, "m_Strong", kStrongReference);
        transfer.Transfer(plain, "m_Plain");
    }
};

// Holds references nested in a struct, on their own, in an array and in a pair. The float array
// and the pair's int hold none, so a remap pass must go by them without calling the functor.
struct Outer
{
    Inner inner;
    PPtr<EditorExtension> after;
    std::vector<PPtr<EditorExtension>> list;
    std::pair<int, PPtr<EditorExtension>> pair;
    std::vector<float> numbers{1.0f};
    static const char* GetTypeString() { return "Outer"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(inner, "m_Inner", kMetaFlagHidden);
        transfer.Transfer(after, "m_After");
        // The flag is given for the array as a whole, and the test expects it on each element's
        // reference.
        transfer.Transfer(list, "m_List", 0x10);
        transfer.Transfer(pair, "m_Pair");
        transfer.Transfer(numbers, "m_Numbers");
    }
};

// A 1-byte array, an int that ends exactly at a block end (with 8-byte blocks), a spanning string.
struct Two
{
    // Eight bytes after a 4-byte count end at offset 12, so atEnd fills 12 to 16 and stops exactly
    // where the second 8-byte block does. The string's count then takes 16 to 20 and its ten
    // characters 20 to 30, across the block end at 24.
    Two()
    {
        for (uint8_t i = 1; i <= 8; ++i)
            lead.push_back(i);
    }
    std::vector<uint8_t> lead;
    int atEnd = 0x11223344;
    std::string spanning = "abcdefghij";
    static const char* GetTypeString() { return "Two"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(lead, "m_Lead");
        transfer.Transfer(atEnd, "m_AtEnd");
        transfer.Transfer(spanning, "m_Spanning");
    }
};

// The plain math types' fields, transferred one float at a time: the general path the binary
// passes' single copies must agree with.
struct Vector3ByField
{
    // The order of these floats must stay that of Vector3f in memory, because the test copies raw
    // bytes from one type to the other.
    float x = 0, y = 0, z = 0;
    static const char* GetTypeString() { return "Vector3f"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};
struct ColorByField
{
    float r = 0, g = 0, b = 0, a = 0;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r");
        transfer.Transfer(g, "g");
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
    }
};
// Nested structs here reach the stream through two levels of Transfer, yet must give the same 24
// bytes as one AABB.
struct BoundsByField
{
    Vector3ByField center, extent;
    static const char* GetTypeString() { return "AABB"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(center, "m_Center");
        transfer.Transfer(extent, "m_Extent");
    }
};

// Up to three single bytes (no alignment) put what follows at any offset from a 4-byte boundary.
template <class Vector, class Color, class Bounds>
struct PlainRuns
{
    // Must stay between 0 and 3, the size of lead. It is not serialized, so a reading object has
    // to be given the writer's value before the read.
    int leadCount = 0;
    uint8_t lead[3] = {0xA1, 0xA2, 0xA3};
    Vector single;
    std::vector<Vector> vectors;
    Bounds bounds;
    std::vector<Color> colors;
    int after = 0;

    static const char* GetTypeString() { return "PlainRuns"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // No Align follows these bytes, so single starts at offset leadCount. With one lead byte
        // and 8-byte blocks it takes bytes 1 to 13 and crosses the block end at 8.
        for (int i = 0; i < leadCount; ++i)
            transfer.Transfer(lead[i], "m_Lead");
        transfer.Transfer(single, "m_Single");
        transfer.Transfer(vectors, "m_Vectors");
        transfer.Transfer(bounds, "m_Bounds");
        transfer.Transfer(colors, "m_Colors");
        transfer.Transfer(after, "m_After");
    }
};

// Fills every float of a value from a running counter, so each position holds its own number.
template <class T>
void FillFloats(T& value, float& next)
{
    // Only a type made of floats alone may be filled this way; the size check rules out some wrong
    // types but cannot see what the members are.
    static_assert(sizeof(T) % sizeof(float) == 0);
    // The counter steps before each store, so starting from 0 the values are 1.25, 2.5, 3.75 and
    // so on. No float stays at the zero a fresh object holds, and next carries on into the
    // following call.
    float floats[sizeof(T) / sizeof(float)];
    for (float& f : floats)
        f = (next += 1.25f);
    std::memcpy(&value, floats, sizeof(T));
}

// Compares memory rather than members, so a math type can be held against its by-field twin. It
// suits types without padding, whose bytes would otherwise be indeterminate, and it tells 0 from
// -0.
template <class A, class B>
bool SameBytes(const A& a, const B& b)
{
    static_assert(sizeof(A) == sizeof(B));
    return std::memcmp(&a, &b, sizeof(A)) == 0;
}

// 0-3 single bytes (no alignment), then a string.
struct LeadThenString
{
    // Like PlainRuns::leadCount, this is not in the stream and must match between writer and
    // reader.
    int leadCount;
    // Points to the caller's string, which is the source when writing and the destination when
    // reading, and must outlive this struct.
    std::string* text;
    static const char* GetTypeString() { return "LeadThenString"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // When writing, this value goes out leadCount times; when reading, the bytes land in the
        // local and are dropped.
        uint8_t lead = 0xEE;
        for (int i = 0; i < leadCount; ++i)
            transfer.Transfer(lead, "m_Lead");
        transfer.Transfer(*text, "m_Text");
    }
};

// Notes each ID with the flags it came with and answers with the ID plus 100. The shift makes it
// visible whether a pass stored the answer or ignored it.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    int GenerateInstanceID(int instanceID, int metaFlags) override
    {
        seen.push_back({instanceID, metaFlags});
        return instanceID + 100;
    }
    std::vector<std::pair<int, int>> seen;
};
} // namespace

TEST(BinaryTransfer, StringAndArrayLayouts)
{
    std::string five = "hello";
    std::string empty;
    std::vector<float> floats{1.5f, 2.5f, 3.5f};
    std::vector<uint8_t> bytes{7, 8, 9};
    std::vector<int16_t> shorts{-1, 2};

    // Four bytes of count and five characters make 9, so three zeros bring the string to 12.
    EXPECT_EQ(WriteField(five), Concat({BytesOf<int32_t>({5}), {'h', 'e', 'l', 'l', 'o', 0, 0, 0}}));
    // An empty string is its count alone: position 4 is already a multiple of 4, so no padding
    // follows.
    EXPECT_EQ(WriteField(empty), BytesOf<int32_t>({0}));
    EXPECT_EQ(WriteField(floats), Concat({BytesOf<int32_t>({3}), BytesOf<float>({1.5f, 2.5f, 3.5f})}));
    EXPECT_EQ(WriteField(bytes), Concat({BytesOf<int32_t>({3}), {7, 8, 9, 0}}));
    // 2-byte elements are not padded by the pass.
    EXPECT_EQ(WriteField(shorts).size(), 8u);

    std::string readFive;
    std::vector<float> readFloats;
    std::vector<uint8_t> readBytes;
    // The position reached is 12 and not 9, which shows that the reader also steps over the
    // padding. A field after the string would otherwise start three bytes early.
    EXPECT_EQ(ReadField(WriteField(five), readFive), 12u);
    EXPECT_EQ(readFive, five);
    EXPECT_EQ(ReadField(WriteField(floats), readFloats), 16u);
    EXPECT_EQ(readFloats, floats);
    EXPECT_EQ(ReadField(WriteField(bytes), readBytes), 8u);
    EXPECT_EQ(readBytes, bytes);

    // A string with a labelled allocator has to go through the same string path as std::string.
    LabelledString labelled("labelled", LabelledAllocator<char>(kMemSTL));
    LabelledString readLabelled{LabelledAllocator<char>(kMemSTL)};
    ReadField(WriteField(labelled), readLabelled);
    EXPECT_EQ(readLabelled, labelled);
}

TEST(BinaryTransfer, MathTypesRoundTrip)
{
    MathFields written;
    const ByteVector bytes = WriteField(written);
    // The fields lie back to back without padding, 116 bytes in all. The packed colour starts
    // after position, bounds, rect and color, at 12 + 24 + 16 + 16 = 68.
    EXPECT_EQ(bytes.size(), 12u + 24 + 16 + 16 + 4 + 16 + 8 + 16 + 4);
    // The packed colour is its four bytes in memory order.
    EXPECT_EQ(ByteVector(bytes.begin() + 68, bytes.begin() + 72), (ByteVector{1, 2, 3, 4}));

    // A new object already holds the expected values through its member initializers. Each field
    // is reset first, or the comparisons below would pass even if nothing had been read.
    MathFields read;
    read.position = Vector3f();
    read.bounds = AABB();
    read.rect = Rectf();
    read.color = ColorRGBAf();
    read.packed = ColorRGBA32();
    read.rotation = Quaternionf();
    read.uv = Vector2f();
    read.tangent = Vector4f();
    read.mask.m_Bits = 0;
    // The bytes were written in one large block but are read in 16-byte ones, so bounds, at 12 to
    // 36, crosses the block ends at 16 and 32.
    EXPECT_EQ(ReadField(bytes, read, 16), bytes.size());
    EXPECT_EQ(read.position, written.position);
    EXPECT_EQ(read.bounds, written.bounds);
    EXPECT_EQ(read.rect, written.rect);
    EXPECT_EQ(read.color.b, written.color.b);
    EXPECT_EQ(read.packed, written.packed);
    EXPECT_EQ(read.rotation, written.rotation);
    EXPECT_EQ(read.uv, written.uv);
    EXPECT_EQ(read.tangent, written.tangent);
    EXPECT_EQ(read.mask.m_Bits, written.mask.m_Bits);
}

TEST(BinaryTransfer, MatrixIsWrittenRowByRow)
{
    // Each element holds its own memory index, so a number in the stream tells which memory
    // position it came from.
    Matrix4x4f matrix;
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<float>(i);
    const ByteVector bytes = WriteField(matrix);
    // Row 0 of the column-major matrix is memory 0, 4, 8, 12.
    EXPECT_EQ(bytes, BytesOf<float>({0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}));
    // Reading has to undo the reordering. Copying the stream straight into memory would put 4 in
    // read[1], where 1 belongs.
    Matrix4x4f read;
    ReadField(bytes, read);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(read[i], static_cast<float>(i)) << i;
}

TEST(BinaryTransfer, ValuesAcrossAndAtBlockEnds)
{
    // An int that ends exactly at the end of the second 8-byte block, then a string that spans.
    Two written;
    const ByteVector bytes = WriteField(written, 8);
    // The array takes 4 + 8 bytes, the int 4, the string's count 4, and its ten characters 12 with
    // padding: 32 in all.
    ASSERT_EQ(bytes.size(), 12u + 4 + 4 + 12);
    EXPECT_EQ(ByteVector(bytes.begin() + 12, bytes.begin() + 16), BytesOf<int>({0x11223344}));
    // Block size is a matter of storage only, so the stream must be the same whatever size the
    // writer uses.
    EXPECT_EQ(bytes, WriteField(written, 4096));

    Two read;
    // The constructor and the initializers have already filled this object with the expected
    // values, so they are cleared before the read.
    read.lead.clear();
    read.atEnd = 0;
    read.spanning.clear();
    EXPECT_EQ(ReadField(bytes, read, 8), bytes.size());
    EXPECT_EQ(read.lead, written.lead);
    EXPECT_EQ(read.atEnd, 0x11223344);
    EXPECT_EQ(read.spanning, "abcdefghij");
}

TEST(BinaryTransfer, PlainRecordsAndTheirArraysMatchTheFieldByFieldPath)
{
    using Fast = PlainRuns<Vector3f, ColorRGBAf, AABB>;
    using General = PlainRuns<Vector3ByField, ColorByField, BoundsByField>;
    // 8- and 12-byte blocks put block ends inside single records and inside arrays.
    for (size_t blockSize : {size_t(8), size_t(12), size_t(4096)})
        for (int leadCount = 0; leadCount <= 3; ++leadCount)
            for (size_t count : {size_t(0), size_t(1), size_t(5)})
            {
                SCOPED_TRACE("block " + std::to_string(blockSize) + ", lead " + std::to_string(leadCount) +
                             ", count " + std::to_string(count));
                // One counter runs through all the fills of this round, so a record read from the
                // wrong place shows up as wrong numbers.
                float next = 0;
                General general;
                general.leadCount = leadCount;
                FillFloats(general.single, next);
                general.vectors.resize(count);
                for (Vector3ByField& v : general.vectors)
                    FillFloats(v, next);
                FillFloats(general.bounds, next);
                // One more than count, so the colour array has an element even in the round where
                // the vector array is empty.
                general.colors.resize(count + 1);
                for (ColorByField& c : general.colors)
                    FillFloats(c, next);
                general.after = 0x5A5A1234;

                // Takes its contents from general by raw copy, so both objects hold the same float
                // bits and any difference in the streams comes from the transfer path.
                Fast fast;
                fast.leadCount = leadCount;
                std::memcpy(static_cast<void*>(&fast.single), &general.single, sizeof(Vector3f));
                fast.vectors.resize(count);
                // An empty vector may return a null data pointer, and memcpy must not be given one
                // even for zero bytes.
                if (count > 0)
                    std::memcpy(static_cast<void*>(fast.vectors.data()), general.vectors.data(), count * sizeof(Vector3f));
                std::memcpy(static_cast<void*>(&fast.bounds), &general.bounds, sizeof(AABB));
                fast.colors.resize(count + 1);
                std::memcpy(static_cast<void*>(fast.colors.data()), general.colors.data(), (count + 1) * sizeof(ColorRGBAf));
                fast.after = general.after;

                // The field-by-field stream in one large block is the reference; the writes below
                // and both reads are held against it.
                const ByteVector expected = WriteField(general, 4096);
                EXPECT_EQ(WriteField(general, blockSize), expected);
                EXPECT_EQ(WriteField(fast, blockSize), expected);

                Fast readFast;
                readFast.leadCount = leadCount;
                // Starts with seven elements so that the read has to shrink the array to 0, 1 or 5
                // and replace old contents, not just fill an empty one.
                readFast.vectors.assign(7, Vector3f(9, 9, 9));
                General readGeneral;
                readGeneral.leadCount = leadCount;
                EXPECT_EQ(ReadField(expected, readFast, blockSize), expected.size());
                EXPECT_EQ(ReadField(expected, readGeneral, blockSize), expected.size());
                EXPECT_TRUE(SameBytes(readFast.single, general.single));
                EXPECT_TRUE(SameBytes(readGeneral.single, general.single));
                // Stops the test here when a size is wrong, since the loop below would index past
                // the end.
                ASSERT_EQ(readFast.vectors.size(), count);
                ASSERT_EQ(readGeneral.vectors.size(), count);
                for (size_t i = 0; i < count; ++i)
                {
                    EXPECT_TRUE(SameBytes(readFast.vectors[i], general.vectors[i])) << i;
                    EXPECT_TRUE(SameBytes(readGeneral.vectors[i], general.vectors[i])) << i;
                }
                EXPECT_TRUE(SameBytes(readFast.bounds, general.bounds));
                ASSERT_EQ(readFast.colors.size(), count + 1);
                for (size_t i = 0; i <= count; ++i)
                    EXPECT_TRUE(SameBytes(readFast.colors[i], general.colors[i])) << i;
                EXPECT_EQ(readFast.after, general.after);
                EXPECT_EQ(readGeneral.after, general.after);
            }
}

TEST(BinaryTransfer, StringsOfEveryShortLengthAtEveryOffset)
{
    // Lengths around the inline copy's steps (4, 8, 16) and past them; the string follows 0-3
    // single bytes; blocks of 8 put block ends inside most of them.
    for (size_t blockSize : {size_t(8), size_t(4096)})
        for (int leadCount = 0; leadCount <= 3; ++leadCount)
            for (size_t length = 0; length <= 40; ++length)
            {
                SCOPED_TRACE("block " + std::to_string(blockSize) + ", lead " + std::to_string(leadCount) +
                             ", length " + std::to_string(length));
                std::string text;
                for (size_t i = 0; i < length; ++i)
                    text.push_back(static_cast<char>('a' + i % 26));
                LeadThenString written{leadCount, &text};
                // The expected bytes are put together by hand, so the writer is not checked
                // against itself.
                ByteVector expected(static_cast<size_t>(leadCount), 0xEE);
                expected = Concat({expected, BytesOf<int32_t>({static_cast<int32_t>(length)}),
                                   ByteVector(text.begin(), text.end())});
                // Padding goes by the position in the stream, not by the string's length. One lead
                // byte, the count and 5 characters make 10, rounded up to 12; with 7 characters
                // the position is already 12 and nothing is added.
                expected.resize((expected.size() + 3) & ~size_t(3), 0);
                EXPECT_EQ(WriteField(written, blockSize), expected);

                // Into a string of the same length, a shorter one and a longer one.
                for (const std::string& before : {std::string(length, 'x'), std::string(), std::string(50, 'y')})
                {
                    // The read works on a copy because the elements of an initializer list are
                    // const. The 50-character start is longer than any length tested, so leftover
                    // characters at the tail would be noticed.
                    std::string read = before;
                    LeadThenString reader{leadCount, &read};
                    EXPECT_EQ(ReadField(expected, reader, blockSize), expected.size());
                    EXPECT_EQ(read, text);
                }
            }
}

TEST(ShortCopy, CopiesExactlyTheBytesMemcpyDoes)
{
    uint8_t source[64];
    // Multiplying by 7 gives 64 different byte values, so a byte taken from the wrong index cannot
    // match by chance.
    for (size_t i = 0; i < sizeof(source); ++i)
        source[i] = static_cast<uint8_t>(i * 7 + 1);
    for (size_t offset = 0; offset < 4; ++offset)
        for (size_t size = 0; size <= 40; ++size)
        {
            uint8_t viaShort[64];
            uint8_t viaMemcpy[64];
            std::memset(viaShort, 0xCC, sizeof(viaShort));
            std::memset(viaMemcpy, 0xCC, sizeof(viaMemcpy));
            // The copy starts at least 8 bytes into the filled buffer and ends at 51 or before,
            // leaving 0xCC on both sides. The whole buffer is compared, so a write outside the
            // requested range also fails.
            ShortCopy(viaShort + 8 + offset, source + offset, size);
            std::memcpy(viaMemcpy + 8 + offset, source + offset, size);
            EXPECT_EQ(std::memcmp(viaShort, viaMemcpy, sizeof(viaShort)), 0) << "offset " << offset << " size " << size;
        }
}

TEST(BinaryTransfer, ClassesAlignAfterSmallFields)
{
    FlagThenInt written;
    // BytesOf copies the int as it lies in memory, so the pass is expected to write in the
    // machine's own byte order.
    EXPECT_EQ(WriteField(written), Concat({{1, 0, 0, 0}, BytesOf<int>({0x01020304})}));
    FlagThenInt read;
    read.flag = false;
    read.value = 0;
    ReadField(WriteField(written), read);
    EXPECT_TRUE(read.flag);
    EXPECT_EQ(read.value, 0x01020304);
}

TEST(BinaryTransfer, PPtrWithoutFileFlagStoresTheInstanceID)
{
    PPtr<EditorExtension> written = PPtr<EditorExtension>::FromInstanceID(-1234);
    const ByteVector bytes = WriteField(written);
    // Without the file flag a reference is two 32-bit numbers, the instance ID with its sign and
    // then a zero.
    EXPECT_EQ(bytes, BytesOf<int32_t>({-1234, 0}));
    PPtr<EditorExtension> read;
    EXPECT_EQ(ReadField(bytes, read), 8u);
    EXPECT_EQ(read.GetInstanceID(), -1234);
    // m_PathID is dropped on reading.
    ReadField(BytesOf<int32_t>({56, 99}), read);
    EXPECT_EQ(read.GetInstanceID(), 56);
}

TEST(BinaryTransfer, PPtrInSerializedFileGoesThroughFileLocalIdentifiers)
{
    FakePersistentStore store;
    // Pairs instance ID 6000 with the two numbers 1 and 77, which the stream must hold in place of
    // the ID. Reading looks the pair up the other way, so the store has to live through both
    // passes.
    store.files[6000] = {1, 77};
    PPtr<EditorExtension> written = PPtr<EditorExtension>::FromInstanceID(6000);
    const ByteVector bytes = WriteField(written, 4096, kReadWriteFromSerializedFile);
    EXPECT_EQ(bytes, BytesOf<int32_t>({1, 77}));
    PPtr<EditorExtension> read;
    ReadField(bytes, read, 4096, kReadWriteFromSerializedFile | kLoadFromSerializedFile);
    EXPECT_EQ(read.GetInstanceID(), 6000);
    // Unknown references become 0.
    ReadField(BytesOf<int32_t>({2, 5}), read, 4096, kReadWriteFromSerializedFile);
    // The reference still held 6000 from the read before, so 0 shows that a failed lookup
    // overwrites the old value.
    EXPECT_EQ(read.GetInstanceID(), 0);
}

TEST(BinaryTransfer, TypelessDataCountBytesAndAlignment)
{
    TypelessHolder written;
    written.bytes = {9, 8, 7, 6, 5};
    // The flag, the count and five bytes end at 1 + 4 + 5 = 10, so two zeros follow and the last
    // int starts at 12.
    const ByteVector bytes = WriteField(written);
    // The count follows the flag directly; the bytes are padded to the next multiple of 4.
    EXPECT_EQ(bytes, Concat({{1}, BytesOf<int32_t>({5}), {9, 8, 7, 6, 5, 0, 0}, BytesOf<int>({77})}));
    TypelessHolder read;
    read.after = 0;
    ReadField(bytes, read);
    EXPECT_EQ(read.bytes, written.bytes);
    EXPECT_EQ(read.after, 77);

    TypelessHolder skipped;
    // With a null destination the reader still has to move past the five bytes and their padding,
    // or the int after them would be read from the wrong place.
    skipped.skipOnRead = true;
    skipped.after = 0;
    ReadField(bytes, skipped);
    EXPECT_TRUE(skipped.bytes.empty());
    EXPECT_EQ(skipped.after, 77);

    // No bytes at an unaligned position: the reader aligns like the writer did.
    TypelessHolder none;
    // The flag and a zero count end at position 5, so padding is due although there is no data. If
    // the two passes disagreed on this, the int would be read from the wrong offset.
    const ByteVector noneBytes = WriteField(none);
    TypelessHolder readNone;
    readNone.after = 0;
    ReadField(noneBytes, readNone);
    EXPECT_EQ(readNone.after, 77);
}

TEST(BinaryTransfer, CorruptCountsLeaveContainersEmpty)
{
    LogCapture log;
    // 16 bytes follow each count: 4 floats or 16 characters would fit.
    struct Case
    {
        const char* what;
        int32_t floatCount;
        int32_t charCount;
    };
    // The huge count is the largest 32-bit int, and times four bytes per float it no longer fits
    // in 32 bits, so a size check in that width could wrap. The last case is over by one element:
    // 5 floats need 20 bytes and 17 characters need 17, with 16 there.
    const Case cases[] = {
        {"negative", -1, -1},
        {"huge", 0x7FFFFFFF, 0x7FFFFFFF},
        {"one more than fits", 5, 17},
    };
    for (const Case& c : cases)
    {
        // Cleared before each read so that a report from an earlier one cannot satisfy the check.
        log.Clear();
        std::vector<float> floats;
        ReadField(Concat({BytesOf<int32_t>({c.floatCount}), ByteVector(16, 1)}), floats);
        EXPECT_TRUE(floats.empty()) << c.what;
        // Zero capacity means that no memory was reserved, so the count has to be judged before
        // the vector grows. Growing first would let a corrupt file ask for gigabytes.
        EXPECT_EQ(floats.capacity(), 0u) << c.what;
        EXPECT_GE(log.CountInConsole(kCorruptedTransfer), 1) << c.what;

        log.Clear();
        // Starts with text so that the check tells a string emptied by the failed read from one
        // left as it was.
        std::string text = "old";
        ReadField(Concat({BytesOf<int32_t>({c.charCount}), ByteVector(16, 1)}), text);
        EXPECT_TRUE(text.empty()) << c.what;
        EXPECT_GE(log.CountInConsole(kCorruptedTransfer), 1) << c.what;

        log.Clear();
        TypelessHolder typeless;
        ReadField(Concat({{1}, BytesOf<int32_t>({c.charCount}), ByteVector(16, 1)}), typeless);
        EXPECT_TRUE(typeless.bytes.empty()) << c.what;
        EXPECT_GE(log.CountInConsole(kCorruptedTransfer), 1) << c.what;
    }

    // A count that fits exactly is read.
    log.Clear();
    std::vector<float> exact;
    ReadField(Concat({BytesOf<int32_t>({4}), BytesOf<float>({1, 2, 3, 4})}), exact);
    EXPECT_EQ(exact, (std::vector<float>{1, 2, 3, 4}));
    // Four floats use up the 16 bytes exactly, which is the limit and not an error, so no report
    // may appear.
    EXPECT_EQ(log.CountInConsole(kCorruptedTransfer), 0);
}

TEST(BinaryTransfer, ReadPastTheRangeGivesZerosAndOneReport)
{
    LogCapture log;
    FlagThenInt read;
    // The range ends after the flag's padding, before the int.
    ReadField(Concat({{1, 0, 0, 0}, BytesOf<int>({5}), BytesOf<int>({6})}), read, 4096, 0, 4);
    EXPECT_TRUE(read.flag);
    // The int's bytes are there in the block, but the range ends at 4 and it is the range that
    // counts. The value becomes 0 and does not keep its initial 0x01020304.
    EXPECT_EQ(read.value, 0);
    EXPECT_EQ(log.CountInConsole(kCorruptedTransfer), 1);
    // Later arrays of the same pass take nothing.
    std::vector<float> later{3.0f};
    // The pass is built by hand because two reads must share it. The bytes hold a valid
    // one-element array, so an empty result comes from the state of the pass and not from the
    // data.
    BlockedBytes blocked(Concat({BytesOf<int32_t>({1}), BytesOf<float>({2})}), 4096);
    MemoryCacherReadBlocks reader = blocked.Reader();
    BinaryReadTransfer transfer;
    // A range of 2 bytes is too short for an int, so the first transfer already fails.
    transfer.Init(&reader, 0, 2);
    int partial = 0;
    transfer.Transfer(partial, "m_Partial");
    transfer.Transfer(later, "m_Later");
    transfer.End();
    EXPECT_TRUE(later.empty());
}

TEST(BinaryTransfer, ResourceImageTakesExactlyTheNextArray)
{
    LogCapture log;
    TestTempFolder folder;
    const std::string imagePath = folder.WriteFile("data.resS", ByteVector{10, 11, 12, 13, 14, 15, 16, 17});
    ResourceImage image(imagePath, false);
    // The passes pick an image by its index in this array. The null entries stand for images that
    // are not loaded.
    ResourceImage* images[3] = {&image, nullptr, nullptr};

    // Each image location is a size followed by an offset, so {2, 4} means 2 bytes from offset 4.
    // An ordinary array with the single float 7 lies between the two locations, and the whole
    // stream takes 24 bytes.
    const ByteVector bytes =
        Concat({BytesOf<uint32_t>({2, 4}), BytesOf<int32_t>({1}), BytesOf<float>({7}), BytesOf<uint32_t>({3, 1})});
    BlockedBytes blocked(bytes, 4096);
    MemoryCacherReadBlocks reader = blocked.Reader();
    BinaryReadTransfer transfer;
    transfer.Init(&reader, 0, bytes.size());
    transfer.SetResourceImages(images);

    std::vector<uint16_t> inImage{1, 2, 3};
    std::vector<float> inline_;
    // The active image applies to the next array only, so it is set right before that transfer.
    transfer.SetActiveResourceImage(0);
    EXPECT_TRUE(transfer.HasActiveResourceImage());
    transfer.Transfer(inImage, "m_InImage");
    // The array has used the image up. Were it still active, the count and the float of the next
    // array would be taken for a size and an offset.
    EXPECT_FALSE(transfer.HasActiveResourceImage());
    EXPECT_TRUE(inImage.empty());
    transfer.Transfer(inline_, "m_Inline");
    EXPECT_EQ(inline_, (std::vector<float>{7}));

    // A class that streams the data reads the location itself.
    uint32_t offset = 0, size = 0;
    std::string path;
    // Has to be set again, since the earlier transfer cleared it.
    transfer.SetActiveResourceImage(0);
    ASSERT_TRUE(transfer.ReadResourceImageInfo(offset, size, path));
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(offset, 1u);
    EXPECT_EQ(path, imagePath);
    EXPECT_EQ(transfer.End(), bytes.size());
    EXPECT_EQ(log.CountInConsole("couldn't be loaded"), 0);

    // Without an active image nothing is read.
    BinaryReadTransfer other;
    other.Init(&reader, 0, bytes.size());
    other.SetResourceImages(images);
    // With no active image the call returns false and must leave the position alone, which the End
    // check at the bottom confirms by expecting 0.
    EXPECT_FALSE(other.ReadResourceImageInfo(offset, size, path));
    other.SetActiveResourceImage(0);
    // The image has 8 bytes, so 4 bytes from offset 4 end exactly at its end and are allowed,
    // while 4 bytes from offset 6 would reach 10.
    EXPECT_EQ(other.GetResourceImagePointer(4, 4), image.GetData() + 4);
    EXPECT_EQ(other.GetResourceImagePointer(6, 4), nullptr); // outside the image
    // An image that is not loaded is reported and gives no address.
    other.SetActiveResourceImage(1);
    EXPECT_EQ(other.GetResourceImagePointer(0, 4), nullptr);
    // The log has not been cleared since the start, so a count of one also shows that the request
    // outside the image did not give this message.
    EXPECT_EQ(log.CountInConsole("Resource image for 'none' couldn't be loaded!"), 1);
    EXPECT_EQ(other.End(), 0u);
}

TEST(RemapTransfer, FunctorSeesTheUnionOfEnclosingMetaFlags)
{
    Outer outer;
    outer.inner.strong.SetInstanceID(2);
    outer.inner.plain.SetInstanceID(4);
    outer.after.SetInstanceID(6);
    outer.list = {PPtr<EditorExtension>::FromInstanceID(8), PPtr<EditorExtension>::FromInstanceID(10)};
    outer.pair = {5, PPtr<EditorExtension>::FromInstanceID(12)};

    RecordingFunctor functor;
    // With false the pass only visits: the functor is called, but its answers are not stored.
    RemapTransfer visit(functor, false);
    visit.Transfer(outer, "m_Outer");
    // The strong reference gets 0x41, its own 0x40 joined with the 0x1 given for the enclosing
    // Inner, while the plain one gets 0x1 alone. The 0 for the reference after Inner shows that
    // flags are taken back on leaving a field. The pair's int 5 is not in the list.
    EXPECT_EQ(functor.seen, (std::vector<std::pair<int, int>>{{2, 0x41}, {4, 0x1}, {6, 0}, {8, 0x10}, {10, 0x10}, {12, 0}}));
    EXPECT_EQ(visit.GetCurrentMetaFlags(), 0);
    EXPECT_EQ(outer.inner.strong.GetInstanceID(), 2);

    // With true the answers replace the IDs, so 2 becomes 102 and the second list element 10
    // becomes 110.
    RemapTransfer remap(functor, true);
    remap.Transfer(outer, "m_Outer");
    EXPECT_EQ(outer.inner.strong.GetInstanceID(), 102);
    EXPECT_EQ(outer.list[1].GetInstanceID(), 110);
    EXPECT_EQ(outer.pair.second.GetInstanceID(), 112);
    // A plain int is not a reference and keeps its value even inside a pair that holds one.
    EXPECT_EQ(outer.pair.first, 5);
}
