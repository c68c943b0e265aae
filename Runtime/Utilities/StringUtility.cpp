/*
 * Compares, edits, formats, parses and splits byte strings without consulting the locale for
 * letter case. FormatString forwards to FormatStringV, which does the bounded formatting, and
 * IntToString builds on it. The number parsers stop at the first character they cannot use and
 * report no error. VersionStringToNumber reads its text one character per field, with the digit
 * and release-type helpers turning each into a small code.
 */
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

int CompareIgnoreCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        // Signed values make bytes from 0x80 up sort before ASCII. The terminator takes part too,
        // so "ab" against "abc" yields 0 - 99.
        const signed char ca = static_cast<signed char>(ToLower(*a));
        const signed char cb = static_cast<signed char>(ToLower(*b));
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            return 0;
    }
}

bool StartsWith(const char* text, const char* prefix)
{
    // strncmp stops at the end of a shorter text, so nothing past its terminator is read; an empty
    // prefix matches.
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return text.size() >= length && text.compare(0, length, prefix) == 0;
}

void ReplaceAll(std::string& text, const std::string& find, const std::string& replacement, size_t start)
{
    // An empty string is found at every position, so the loop below would never end.
    if (find.empty())
        return;
    size_t position = text.find(find, start);
    while (position != std::string::npos)
    {
        text.replace(position, find.size(), replacement);
        position = text.find(find, position + replacement.size());
    }
}

std::string FormatString(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string result = FormatStringV(format, arguments);
    va_end(arguments);
    return result;
}

std::string FormatStringV(const char* format, va_list arguments)
{
    char buffer[kFormatStringBufferSize];
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    if (written < 0)
        return std::string();
    // Copies up to the first zero byte, so a zero written through "%c" ends the result early.
    return std::string(buffer);
}

std::string IntToString(int value)
{
    return FormatString("%i", value);
}

int StringToInt(const char* text)
{
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    // Unsigned accumulation: out-of-range input wraps instead of being undefined.
    uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = value * 10u + static_cast<uint32_t>(*text - '0');
    // Negating while unsigned keeps "-2147483648" well defined. "4294967295" comes out as -1.
    return static_cast<int>(negative ? 0u - value : value);
}

// Takes no leading white space. "-1.5e3" gives -1.5 with 4 characters consumed; a lone sign gives
// 0 with 1 consumed. Digits accumulate in double and narrow to float only at the end.
float ParseSimpleFloat(const char* text, int* consumed)
{
    int count = 0;
    bool negative = false;
    if (text[count] == '+' || text[count] == '-')
        negative = text[count++] == '-';
    double value = 0.0;
    for (; text[count] >= '0' && text[count] <= '9'; ++count)
        value = value * 10.0 + (text[count] - '0');
    if (text[count] == '.')
    {
        ++count;
        double scale = 0.1;
        for (; text[count] >= '0' && text[count] <= '9'; ++count, scale *= 0.1)
            value += (text[count] - '0') * scale;
    }
    if (consumed)
        *consumed = count;
    return static_cast<float>(negative ? -value : value);
}

std::string ConcatCStringCString(const char* a, const char* b)
{
    std::string result;
    const size_t lengthA = std::strlen(a);
    const size_t lengthB = std::strlen(b);
    // Both lengths are known up front, so one reservation covers the two appends.
    result.reserve(lengthA + lengthB);
    result.append(a, lengthA);
    result.append(b, lengthB);
    return result;
}

namespace
{
uint32_t DigitValue(char c)
{
    return (c >= '0' && c <= '9') ? static_cast<uint32_t>(c - '0') : 0u;
}

// The codes rise in the order d, a, b, then f or r, so packed versions compare in that order; an
// unknown letter ranks below them all.
uint32_t ReleaseTypeCode(char c)
{
    switch (ToLower(c))
    {
        case 'a': return 0x4;
        case 'b': return 0x6;
        case 'd': return 0x2;
        case 'f':
        case 'r': return 0x8;
        default: return 0x0;
    }
}
} // namespace

// "3.5.6f4" gives major 3, minor 5, patch 6, type 0x8 and revision 4, packed as 0x03568004. "10.2"
// has no type letter, counts as a release and gives 0x10208000. Null or empty text gives 0.
uint32_t VersionStringToNumber(const char* text)
{
    if (text == nullptr || *text == 0)
        return 0;

    uint32_t majorTens = 0;
    uint32_t majorUnits = DigitValue(text[0]);
    const char* p = text + 1;
    // A '9' in second place is not read as a digit, so "19" is major 1 followed by type '9'.
    if (*p >= '0' && *p <= '8')
    {
        majorTens = majorUnits;
        majorUnits = DigitValue(*p++);
    }

    uint32_t minor = 0;
    uint32_t patch = 0;
    char type = 'r';
    uint32_t revision = 0;

    // Each field is one character; text that ends before the type letter reads as a release.
    bool typeRead = false;
    if (*p == '.')
    {
        ++p;
        if (*p)
        {
            minor = DigitValue(*p++);
            if (*p == '.')
            {
                ++p;
                if (*p)
                {
                    patch = DigitValue(*p++);
                    if (*p)
                    {
                        type = *p++;
                        typeRead = true;
                    }
                }
            }
            else if (*p)
            {
                // The type letter may follow the minor directly: "3.5f1" leaves the patch at 0.
                type = *p++;
                typeRead = true;
            }
        }
    }
    else if (*p)
    {
        type = *p++;
        typeRead = true;
    }

    // At most three digits are taken, one for each decimal field of the revision, so "f1234" reads
    // as 123.
    if (typeRead)
        for (int i = 0; i < 3 && *p >= '0' && *p <= '9'; ++i, ++p)
            revision = revision * 10 + DigitValue(*p);

    return (majorTens & 0xF) << 28 | (majorUnits & 0xF) << 24 | (minor & 0xF) << 20 | (patch & 0xF) << 16 |
           ReleaseTypeCode(type) << 12 | (revision / 100 % 10) << 8 | (revision / 10 % 10) << 4 | (revision % 10);
}

std::vector<std::string> SplitString(const char* text, size_t length, char separator)
{
    std::vector<std::string> pieces;
    size_t begin = 0;
    // Runs one step past the text to close the last piece. The length test comes first, so
    // text[length] is not read.
    for (size_t i = 0; i <= length; ++i)
    {
        if (i == length || text[i] == separator)
        {
            if (i > begin)
                pieces.emplace_back(text + begin, i - begin);
            begin = i + 1;
        }
    }
    return pieces;
}

std::string PrintableExcerpt(const char* data, size_t length, size_t maxCharacters)
{
    static const char kHex[] = "0123456789abcdef";
    const size_t cutRoom = maxCharacters > 3 ? maxCharacters - 3 : 0;
    std::string out;
    size_t fits = 0; // the length after the last piece that leaves room for "..."
    // Stops once the output exceeds the limit, so a huge input costs no more than a short one.
    for (size_t i = 0; i < length && out.size() <= maxCharacters; ++i)
    {
        const unsigned char byte = static_cast<unsigned char>(data[i]);
        if (byte == '\\')
            out += "\\\\";
        else if (byte >= 0x20 && byte <= 0x7E)
            out += static_cast<char>(byte);
        else
        {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
        // Marks the last whole piece that leaves room for the dots. With a limit of 8, "abcd", a
        // newline and "e" reach 9 characters, and the cut falls back to 4, giving "abcd..."
        // without a broken escape.
        if (out.size() <= cutRoom)
            fits = out.size();
    }
    if (out.size() <= maxCharacters)
        return out;
    out.resize(fits);
    // Limits below 3 get only as many dots as fit.
    out.append("...", std::min<size_t>(3, maxCharacters));
    return out;
}
