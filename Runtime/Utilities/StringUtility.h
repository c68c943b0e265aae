#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Byte-wise text helpers shared by the whole engine. Only ASCII letters are case-mapped, so
// results never depend on the C locale.

inline char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }
inline char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c; }
// A copy with A to Z lowered; every other byte unchanged.
inline std::string ToLowerCopy(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        c = ToLower(c);
    return out;
}

// Difference of the first differing lower-cased characters (as signed chars); 0 when equal.
int CompareIgnoreCase(const char* a, const char* b);
inline int CompareIgnoreCase(const std::string& a, const std::string& b) { return CompareIgnoreCase(a.c_str(), b.c_str()); }

bool StartsWith(const char* text, const char* prefix);
bool StartsWith(const std::string& text, const char* prefix);

// Replaces every occurrence of find at or after start; the search resumes after each inserted
// replacement, so a replacement that contains find is not replaced again.
void ReplaceAll(std::string& text, const std::string& find, const std::string& replacement, size_t start = 0);

// printf-style formatting into a fixed 10240-byte buffer: longer output is cut to 10239 characters.
constexpr size_t kFormatStringBufferSize = 10240;
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatStringV(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));

std::string IntToString(int value);
// Leading white space, an optional sign, decimal digits up to the first non-digit; 0 when none.
int StringToInt(const char* text);
inline int StringToInt(const std::string& text) { return StringToInt(text.c_str()); }

// Sign, digits, optionally '.' and fraction digits; no exponent. consumed (may be null) receives
// the number of characters taken.
float ParseSimpleFloat(const char* text, int* consumed);

std::string ConcatCStringCString(const char* a, const char* b);

// Packs "3.5.6f4" style version text into a comparable 32-bit code:
// bits 28-31 / 24-27 tens / units of major, 20-23 minor, 16-19 patch, 12-15 release type,
// 8-11 / 4-7 / 0-3 hundreds / tens / units of the revision.
uint32_t VersionStringToNumber(const char* text);
inline uint32_t VersionStringToNumber(const std::string& text) { return VersionStringToNumber(text.c_str()); }

// The non-empty pieces between separators, in order.
std::vector<std::string> SplitString(const char* text, size_t length, char separator);
inline std::vector<std::string> SplitString(const std::string& text, char separator)
{
    return SplitString(text.data(), text.size(), separator);
}

// Outside bytes as a log line may show them: printable ASCII as it is, a backslash doubled, every
// other byte as \xNN; at most maxCharacters, a longer text cut at an escape's start and ended
// with "...".
std::string PrintableExcerpt(const char* data, size_t length, size_t maxCharacters = 64);
inline std::string PrintableExcerpt(const std::string& text, size_t maxCharacters = 64)
{
    return PrintableExcerpt(text.data(), text.size(), maxCharacters);
}
