/*
 * Pins down the exact results of the string helpers: case folding and comparison, searching and
 * replacing, formatting, number and version parsing, splitting, host string conversion and
 * printable excerpts. Most tests run a local table through one loop, with rows placed at the
 * limits where behaviour changes. The expected values include edge results such as cut lengths and
 * consumed counts, so a change to a helper's limits or stopping rule shows up here.
 */
#include "Platform/Foundation/HostString.h"
#include "Runtime/Utilities/StringUtility.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

TEST(StringUtility, CaseFoldingTouchesOnlyAsciiLetters)
{
    // The characters beside the letter ranges guard the bounds: '@' comes just before 'A', '['
    // just after 'Z' and '{' just after 'z'. 0xC4 and 0xE4 differ by 0x20 like an ASCII letter
    // pair, yet stay as they are.
    EXPECT_EQ('a', ToLower('A'));
    EXPECT_EQ('z', ToLower('Z'));
    EXPECT_EQ('[', ToLower('['));
    EXPECT_EQ('@', ToLower('@'));
    EXPECT_EQ('\xC4', ToLower('\xC4'));
    EXPECT_EQ('A', ToUpper('a'));
    EXPECT_EQ('{', ToUpper('{'));
    EXPECT_EQ('\xE4', ToUpper('\xE4'));
}

TEST(StringUtility, CompareIgnoreCaseReturnsSignedCharDifference)
{
    struct Case
    {
        const char* a;
        const char* b;
        int expected;
    };
    // Letters are folded to lower case before subtracting: "Z" against "{" gives 122 - 123 = -1,
    // where upper case would give 90 - 123 = -33. The end of the shorter string counts as 0, so
    // "abc" against "ab" gives 'c'. "\xC4" and "\xE4" are -60 and -28 as signed chars, which gives
    // -32.
    const Case cases[] = {
        {"Hello World", "hELLO wORLD", 0},
        {"", "", 0},
        {"a", "b", -1},
        {"abc", "ab", 'c'},
        {"ab", "ABC", -'c'},
        {"Z", "{", 'z' - '{'},
        // Bytes above 0x7F compare as signed chars and are not folded.
        {"\xC4", "\xE4", static_cast<signed char>('\xC4') - static_cast<signed char>('\xE4')},
        {"\x80", "a", static_cast<signed char>('\x80') - 'a'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CompareIgnoreCase(c.a, c.b)) << c.a << " vs " << c.b;
    EXPECT_EQ(0, CompareIgnoreCase(std::string("MainData"), std::string("maindata")));
}

TEST(StringUtility, StartsWith)
{
    EXPECT_TRUE(StartsWith("library/foo", "library/"));
    EXPECT_TRUE(StartsWith("abc", ""));
    EXPECT_FALSE(StartsWith("ab", "abc"));
    EXPECT_FALSE(StartsWith("Abc", "abc"));
    EXPECT_TRUE(StartsWith(std::string("abc"), "ab"));
    EXPECT_FALSE(StartsWith(std::string("a"), "ab"));
}

TEST(StringUtility, ReplaceAll)
{
    struct Case
    {
        const char* text;
        const char* find;
        const char* replacement;
        size_t start;
        const char* expected;
    };
    // The search goes on behind the inserted text, so "aba" becomes "aa" + "b" + "aa" and does not
    // grow without end. start is an index into text: with 2, the dot at index 1 of "a.b.c" stays
    // and the one at index 3 is replaced.
    const Case cases[] = {
        {"aba", "a", "aa", 0, "aabaa"},         // replacement containing find: one per original occurrence
        {"xx", "x", "xyx", 0, "xyxxyx"},
        {"gl_FragColor = c; gl_FragColor.a = 1.0;", "gl_FragColor", "_p", 0, "_p = c; _p.a = 1.0;"},
        {"a.b.c", ".", "", 0, "abc"},
        {"a.b.c", ".", "/", 2, "a.b/c"},
        {"abc", "", "x", 0, "abc"},             // empty find does nothing
        {"abc", "zz", "x", 0, "abc"},
    };
    for (const Case& c : cases)
    {
        // ReplaceAll changes its argument, so it gets a string of its own for each row.
        std::string text = c.text;
        ReplaceAll(text, c.find, c.replacement, c.start);
        EXPECT_EQ(c.expected, text) << c.text;
    }
}

TEST(StringUtility, FormatStringCutsAfter10239Characters)
{
    const std::string longText(20000, 'q');
    const std::string formatted = FormatString("%s", longText.c_str());
    EXPECT_EQ(std::string(10239, 'q'), formatted);
    EXPECT_EQ("x=7 y=ab", FormatString("x=%d y=%s", 7, "ab"));
    EXPECT_EQ("-12", IntToString(-12));
    EXPECT_EQ("foobar", ConcatCStringCString("foo", "bar"));
}

TEST(StringUtility, StringToInt)
{
    struct Case
    {
        const char* text;
        int expected;
    };
    // Leading white space and one sign are accepted, and reading stops at the first character that
    // is no digit, so "12 3" gives 12. Text without digits gives 0.
    const Case cases[] = {{"42", 42},   {"  -17x", -17}, {"+8", 8}, {"\t\n5", 5}, {"", 0},
                          {"abc", 0},   {"-", 0},        {"12 3", 12}, {"2147483647", 2147483647}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, StringToInt(c.text)) << c.text;
}

TEST(StringUtility, ParseSimpleFloat)
{
    struct Case
    {
        const char* text;
        float expected;
        int consumed;
    };
    // consumed counts the sign and the dot too: "-1.25a" gives 5 and "7.x" gives 2. An exponent is
    // not read, so "+2.5e3" stops after 4 characters with 2.5. A lone sign is consumed although no
    // digit follows.
    const Case cases[] = {
        {"-1.25a", -1.25f, 5}, {".5", 0.5f, 2},     {"3", 3.0f, 1},  {"+2.5e3", 2.5f, 4},
        {"7.x", 7.0f, 2},      {"abc", 0.0f, 0},    {"-", 0.0f, 1},  {"0.001", 0.001f, 5},
        {"123456.75", 123456.75f, 9},
    };
    for (const Case& c : cases)
    {
        // No count can be -1, so a call that leaves consumed unwritten fails the row.
        int consumed = -1;
        EXPECT_FLOAT_EQ(c.expected, ParseSimpleFloat(c.text, &consumed)) << c.text;
        EXPECT_EQ(c.consumed, consumed) << c.text;
    }
    EXPECT_FLOAT_EQ(4.5f, ParseSimpleFloat("4.5", nullptr));
}

TEST(StringUtility, VersionStringToNumber)
{
    struct Case
    {
        const char* text;
        uint32_t expected;
    };
    // Each decimal digit fills one hex digit: two for the major, one each for minor and patch,
    // then one for the type and three for the revision. "10.2.1a3" packs as 10, 2, 1, 4, 003. The
    // type digit is 2 for D, 4 for a, 6 for b, 8 for f, F and r, and 0 for an unknown letter.
    const Case cases[] = {
        {"3.5.6f4", 0x03568004},
        {"3.5.6", 0x03568000},    // ends before the type letter: release, revision 0
        {"3.5", 0x03508000},      // ends after the minor: patch 0 as well
        {"3", 0x03008000},
        {"3.", 0x03008000},
        {"10", 0x10008000},       // two-digit major
        {"10.2.1a3", 0x10214003},
        {"19", 0x01000000},       // a '9' is not a second major digit; it is read as the type letter
        {"4.2.1b12", 0x04216012},
        {"4.0.0a123", 0x04004123},
        {"4.1.2D3", 0x04122003},
        {"3.4.0r1", 0x03408001},
        {"3.4.0F1", 0x03408001},
        {"3.5.6x", 0x03560000},   // unknown type letter
        {"4x1", 0x04000001},      // a letter after the major ends minor and patch
        {"4.2p5", 0x04200005},    // a letter after the minor ends the patch
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, VersionStringToNumber(c.text)) << c.text;
    // The type digit outranks the revision, so 0x03566004 is below 0x03568001 although revision 4
    // is above 1.
    EXPECT_LT(VersionStringToNumber("3.5.6b4"), VersionStringToNumber("3.5.6f1"));
    EXPECT_EQ(0x03568004u, VersionStringToNumber(std::string("3.5.6f4")));
}

TEST(StringUtility, SplitStringDropsEmptyPieces)
{
    using Pieces = std::vector<std::string>;
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((Pieces{"a", "b"}), SplitString(std::string("a,,b,"), ','));
    EXPECT_EQ((Pieces{"a", "bc", "d"}), SplitString(std::string(",a,bc,d"), ','));
    EXPECT_EQ(Pieces{}, SplitString(std::string(",,,"), ','));
    EXPECT_EQ(Pieces{}, SplitString(std::string(), ','));
    const char text[] = "x/y/z";
    EXPECT_EQ((Pieces{"x", "y"}), SplitString(text, 3, '/')); // only the given length counts
}

TEST(StringUtility, CFStringToStringConvertsHostStringsToUTF8)
{
    EXPECT_EQ("", CFStringToString(nullptr));
    const HostString plain = u"Data/level1";
    EXPECT_EQ("Data/level1", CFStringToString(&plain));
    // Covers two-, three- and four-byte output; the last character is a surrogate pair in the host
    // string.
    const HostString accented = u"caf\u00e9 \u20ac \U0001F600";
    EXPECT_EQ("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", CFStringToString(&accented));

    // The limit counts encoded bytes: 4095 pass, while 4096 give an empty string and not a
    // shortened one.
    const HostString longest(4095, u'a');
    EXPECT_EQ(std::string(4095, 'a'), CFStringToString(&longest));
    const HostString tooLong(4096, u'a');
    EXPECT_EQ("", CFStringToString(&tooLong));
    // 2048 two-byte characters need 4096 bytes.
    const HostString tooLongEncoded(2048, u'\u00e9');
    EXPECT_EQ("", CFStringToString(&tooLongEncoded));

    // A surrogate without its partner has no UTF-8 form, and the valid letters around it are
    // dropped with it.
    const HostString loneSurrogate = {u'a', static_cast<char16_t>(0xD800), u'b'};
    EXPECT_EQ("", CFStringToString(&loneSurrogate));
}

TEST(StringUtility, PrintableExcerptEscapesAndCutsOutsideBytes)
{
    struct Case
    {
        std::string text;
        size_t most;
        std::string shown;
    };
    // An escape such as \x01 takes four characters, so 60 plain ones and one escape fill 64
    // exactly. A cut text gives three characters to the dots and has 61 left: 59 plain ones and an
    // escape would need 63, so the cut falls at 59.
    const Case cases[] = {
        {"Hello world", 64, "Hello world"},
        {std::string("a\0b\n\x7f\xff\\c", 8), 64, "a\\x00b\\x0a\\x7f\\xff\\\\c"},
        {std::string(64, 'x'), 64, std::string(64, 'x')},
        {std::string(65, 'x'), 64, std::string(61, 'x') + "..."},
        // An escape is never split: the cut falls before it.
        {std::string(59, 'x') + "\x01" + "yyyy", 64, std::string(59, 'x') + "..."},
        {std::string(60, 'x') + "\x01", 64, std::string(60, 'x') + "\\x01"},
        {std::string(50u << 20, '\x05'), 64, std::string("\\x05\\x05\\x05\\x05\\x05\\x05\\x05\\x05\\x05\\x05\\x05\\x05\\x05\\x05\\x05") + "..."},
        {"", 64, ""},
    };
    for (const Case& c : cases)
    {
        const std::string shown = PrintableExcerpt(c.text, c.most);
        EXPECT_EQ(shown, c.shown);
        EXPECT_LE(shown.size(), c.most);
    }
}
