/*
 * Checks the UTF-8 to UTF-16 conversion at three levels: the pointer-moving converter with its
 * result codes, the buffer form and the string form. ConvertDirect wraps the first one, turning
 * moved pointers into counts and watching for writes past the target. Together the tests fix which
 * input counts as cut off, which as illegal, and where conversion stops.
 */
#include "Runtime/Utilities/UTF8Conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
using Units = std::vector<uint16_t>;

struct DirectResult
{
    UTF8ConversionResult result;
    // Counted in bytes, while units holds 16-bit units.
    size_t sourceConsumed;
    Units units;
};

DirectResult ConvertDirect(const std::string& bytes, size_t targetRoom, bool lenient = true)
{
    std::vector<uint16_t> target(targetRoom + 4, 0xBEEF); // guard units past the end
    const uint8_t* source = reinterpret_cast<const uint8_t*>(bytes.data());
    const uint8_t* sourceBegin = source;
    uint16_t* cursor = target.data();
    // The converter moves source and cursor through their addresses; their distances from the
    // start give the bytes read and the units written.
    const UTF8ConversionResult result =
        ConvertUTF8ToUTF16(&source, source + bytes.size(), &cursor, target.data() + targetRoom, lenient);
    for (size_t i = targetRoom; i < target.size(); ++i)
        EXPECT_EQ(0xBEEF, target[i]) << "unit written past the target end";
    return {result, static_cast<size_t>(source - sourceBegin), Units(target.data(), cursor)};
}
} // namespace

TEST(UTF8Conversion, BufferConversion)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool ok;
        Units units;
    };
    // A sequence cut off at the end is dropped and the call still succeeds, while a malformed one
    // fails with no units, even after valid letters. For U+1F600, subtracting 0x10000 leaves
    // 0xF600: the upper ten bits, 0x3D, give 0xD83D and the lower ten, 0x200, give 0xDE00.
    const Case cases[] = {
        {"ascii", "Tovak", true, {'T', 'o', 'v', 'a', 'k'}},
        {"two-byte", "\xC3\xA9", true, {0x00E9}},
        {"three-byte", "\xE2\x82\xAC", true, {0x20AC}},
        {"surrogate pair", "\xF0\x9F\x98\x80", true, {0xD83D, 0xDE00}},
        {"largest code point", "\xF4\x8F\xBF\xBF", true, {0xDBFF, 0xDFFF}},
        {"cut-off sequence dropped", "ab\xC3", true, {'a', 'b'}},
        {"cut-off three-byte", "a\xE2\x82", true, {'a'}},
        {"encoded surrogate", "a\xED\xA0\x80", false, {}},
        {"overlong two-byte", "\xC0\x80", false, {}},
        {"overlong three-byte", "\xE0\x80\x80", false, {}},
        {"overlong four-byte", "\xF0\x80\x80\x80", false, {}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false, {}},
        {"lead byte above F4", "\xF5\x80\x80\x80", false, {}},
        {"five-byte form", "\xF8\x88\x80\x80\x80", false, {}},
        {"lone trailing byte", "a\x80" "b", false, {}},
        {"bad trailing byte", "\xC3\x28", false, {}},
        {"empty", "", true, {}},
    };
    for (const Case& c : cases)
    {
        // UTF-16 needs no more units than UTF-8 has bytes; the extra unit gives empty input a real
        // buffer too.
        std::vector<uint16_t> target(c.bytes.size() + 1, 0xBEEF);
        // Starts at a wrong count, so rejected input must set it to 0 for the row to pass.
        size_t units = 99;
        EXPECT_EQ(c.ok, ConvertUTF8BufferToUTF16(c.bytes.data(), c.bytes.size(), target.data(), units)) << c.name;
        EXPECT_EQ(c.units, Units(target.data(), target.data() + units)) << c.name;
    }
}

TEST(UTF8Conversion, ResultCodesLeaveTheSourceAtTheStoppingSequence)
{
    DirectResult done = ConvertDirect("a\xC3\xA9", 8);
    EXPECT_EQ(kUTF8ConversionOK, done.result);
    EXPECT_EQ(3u, done.sourceConsumed);
    EXPECT_EQ((Units{'a', 0xE9}), done.units);

    // The lead byte 0xE2 announces three bytes but two are there, so the source stays at index 2,
    // where a caller could resume with more data.
    DirectResult exhausted = ConvertDirect("ab\xE2\x82", 8);
    EXPECT_EQ(kUTF8SourceExhausted, exhausted.result);
    EXPECT_EQ(2u, exhausted.sourceConsumed);
    EXPECT_EQ((Units{'a', 'b'}), exhausted.units);

    DirectResult illegal = ConvertDirect("xy\xC0\x80z", 8);
    EXPECT_EQ(kUTF8SourceIllegal, illegal.result);
    EXPECT_EQ(2u, illegal.sourceConsumed);
    EXPECT_EQ((Units{'x', 'y'}), illegal.units);
}

TEST(UTF8Conversion, ShortTargetReportsExhaustionInsteadOfOverrunning)
{
    DirectResult single = ConvertDirect("abc", 2);
    EXPECT_EQ(kUTF8TargetExhausted, single.result);
    EXPECT_EQ(2u, single.sourceConsumed);
    EXPECT_EQ((Units{'a', 'b'}), single.units);

    DirectResult none = ConvertDirect("\xC3\xA9", 0);
    EXPECT_EQ(kUTF8TargetExhausted, none.result);
    EXPECT_EQ(0u, none.sourceConsumed);

    // The pair needs two units and one is left, so neither half is written and the source stays
    // before the sequence.
    DirectResult pair = ConvertDirect("a\xF0\x9F\x98\x80", 2);
    EXPECT_EQ(kUTF8TargetExhausted, pair.result);
    EXPECT_EQ(1u, pair.sourceConsumed);
    EXPECT_EQ((Units{'a'}), pair.units);
}

TEST(UTF8Conversion, StringConversionSizesTheUnits)
{
    // The old content must go: 11 bytes make 8 units, so the vector shrinks from 50 to 8.
    std::vector<uint16_t> units(50, 1);
    EXPECT_TRUE(ConvertUTF8StringToUTF16("h\xC3\xA9llo \xF0\x9F\x98\x80", units));
    EXPECT_EQ((Units{'h', 0xE9, 'l', 'l', 'o', ' ', 0xD83D, 0xDE00}), units);

    // ED BF BF would encode the surrogate U+DFFF; the units for "ok" are discarded as well.
    EXPECT_FALSE(ConvertUTF8StringToUTF16("ok\xED\xBF\xBF", units));
    EXPECT_TRUE(units.empty());

    // Success and failure both leave an empty vector here, so only the return value tells them
    // apart.
    EXPECT_TRUE(ConvertUTF8StringToUTF16("", units));
    EXPECT_TRUE(units.empty());
}
