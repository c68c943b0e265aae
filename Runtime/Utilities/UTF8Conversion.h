#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum UTF8ConversionResult
{
    kUTF8ConversionOK = 0,
    kUTF8SourceExhausted = 1, // a sequence runs past the end of the source
    kUTF8TargetExhausted = 2,
    kUTF8SourceIllegal = 3,
};

// Converts UTF-8 to UTF-16 units. Both cursors end after the last complete conversion; on a
// result other than OK the source cursor points at the sequence that stopped it. Lenient
// conversion stores U+FFFD for code points UTF-16 cannot carry instead of failing.
UTF8ConversionResult ConvertUTF8ToUTF16(const uint8_t** sourceStart, const uint8_t* sourceEnd, uint16_t** targetStart,
                                        uint16_t* targetEnd, bool lenient);

// Lenient conversion of length bytes into target, which holds at least length units. An illegal
// sequence gives false with 0 units; a sequence cut off at the end is dropped.
bool ConvertUTF8BufferToUTF16(const char* bytes, size_t length, uint16_t* target, size_t& unitsOut);
bool ConvertUTF8StringToUTF16(const std::string& text, std::vector<uint16_t>& units);
