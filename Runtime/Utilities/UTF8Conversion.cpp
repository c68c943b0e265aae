/*
 * Decodes UTF-8 into UTF-16 units in one pass. The main loop takes a sequence's length from its
 * first byte, checks that the whole sequence is present, then that it is legal, and only then
 * computes the code point. The two wrappers size the target by the byte count and turn the result
 * code into a bool. No state is kept between calls, so a caller resumes from the two returned
 * cursors.
 */
#include "Runtime/Utilities/UTF8Conversion.h"

namespace
{
// Trailing-byte count by first byte: 0x00-0xBF 0, 0xC0-0xDF 1, 0xE0-0xEF 2, 0xF0-0xF7 3,
// 0xF8-0xFB 4, 0xFC-0xFF 5.
inline int TrailingBytes(uint8_t first)
{
    if (first < 0xC0)
        return 0;
    if (first < 0xE0)
        return 1;
    if (first < 0xF0)
        return 2;
    if (first < 0xF8)
        return 3;
    if (first < 0xFC)
        return 4;
    return 5;
}

// What the accumulation yields for the marker bits alone.
const uint32_t kOffsetsFromUTF8[6] = {0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u, 0xFA082080u, 0x82082080u};

// Expects length to match the first byte and that many bytes to be readable. Five- and six-byte
// forms fail at once, since no code point up to 0x10FFFF needs them.
bool IsLegalUTF8(const uint8_t* source, int length)
{
    if (length > 4)
        return false;
    for (int i = 1; i < length; ++i)
        if (source[i] < 0x80 || source[i] > 0xBF)
            return false;
    if (length >= 2)
    {
        const uint8_t second = source[1];
        // The second byte's range narrows for four first bytes: after E0 and F0 lower values would
        // be overlong forms, after ED higher ones would be surrogates, after F4 they would pass
        // 0x10FFFF.
        switch (source[0])
        {
            case 0xE0: if (second < 0xA0) return false; break;
            case 0xED: if (second > 0x9F) return false; break;
            case 0xF0: if (second < 0x90) return false; break;
            case 0xF4: if (second > 0x8F) return false; break;
            default: break;
        }
    }
    // Catches a stray continuation byte, and C0 or C1, which could only start an overlong form of
    // an ASCII character.
    if (source[0] >= 0x80 && source[0] < 0xC2)
        return false;
    if (source[0] > 0xF4)
        return false;
    return true;
}
} // namespace

UTF8ConversionResult ConvertUTF8ToUTF16(const uint8_t** sourceStart, const uint8_t* sourceEnd, uint16_t** targetStart,
                                        uint16_t* targetEnd, bool lenient)
{
    UTF8ConversionResult result = kUTF8ConversionOK;
    const uint8_t* source = *sourceStart;
    uint16_t* target = *targetStart;
    while (source < sourceEnd)
    {
        // A byte below 0x80 is a whole, always legal character of one unit.
        if (*source < 0x80)
        {
            if (target >= targetEnd)
            {
                result = kUTF8TargetExhausted;
                break;
            }
            *target++ = *source++;
            continue;
        }
        const int trailing = TrailingBytes(*source);
        // Must precede the legality check, which reads all the trailing bytes. With E2 82 left,
        // trailing is 2 and so is the remainder, so the sequence counts as cut off.
        if (trailing >= sourceEnd - source)
        {
            result = kUTF8SourceExhausted;
            break;
        }
        if (!IsLegalUTF8(source, trailing + 1))
        {
            result = kUTF8SourceIllegal;
            break;
        }

        uint32_t ch = 0;
        for (int i = 0; i <= trailing; ++i)
            ch = (ch << 6) + source[i];
        // For C3 A9 the sum is 0x30C0 + 0xA9 = 0x3169; less 0x3080 that leaves 0xE9.
        ch -= kOffsetsFromUTF8[trailing];

        // Room is checked before every store: a caller with a short target gets result 2
        // instead of a write past its end.
        if (target >= targetEnd)
        {
            result = kUTF8TargetExhausted;
            break;
        }
        if (ch < 0x10000 && (ch < 0xD800 || ch > 0xDFFF))
            *target++ = static_cast<uint16_t>(ch);
        else if (ch < 0x10000 || ch >= 0x110000)
        {
            if (!lenient)
            {
                result = kUTF8SourceIllegal;
                break;
            }
            *target++ = 0xFFFD;
        }
        else
        {
            // Both halves of a pair are stored or neither. U+1F600 leaves 0xF600 after the
            // subtraction and becomes D83D DE00.
            if (targetEnd - target < 2)
            {
                result = kUTF8TargetExhausted;
                break;
            }
            ch -= 0x10000;
            *target++ = static_cast<uint16_t>(0xD800 + (ch >> 10));
            *target++ = static_cast<uint16_t>(0xDC00 + (ch & 0x3FF));
        }
        // Advancing only after the store keeps the source cursor on the sequence that stopped the
        // loop.
        source += trailing + 1;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

bool ConvertUTF8BufferToUTF16(const char* bytes, size_t length, uint16_t* target, size_t& unitsOut)
{
    const uint8_t* source = reinterpret_cast<const uint8_t*>(bytes);
    uint16_t* cursor = target;
    // One to three bytes give one unit and four give two, so length units always suffice.
    const UTF8ConversionResult result = ConvertUTF8ToUTF16(&source, source + length, &cursor, target + length, true);
    if (result == kUTF8SourceIllegal)
    {
        unitsOut = 0;
        return false;
    }
    unitsOut = static_cast<size_t>(cursor - target);
    return true;
}

bool ConvertUTF8StringToUTF16(const std::string& text, std::vector<uint16_t>& units)
{
    // Sized for the worst case, then cut to the units written; a failure leaves the vector empty.
    units.resize(text.size());
    size_t written = 0;
    const bool converted = text.empty() || ConvertUTF8BufferToUTF16(text.data(), text.size(), units.data(), written);
    units.resize(written);
    return converted;
}
