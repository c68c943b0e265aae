/*
 * Converts UTF-16 to UTF-8 one code point at a time, and gives up with an empty string instead of
 * a partial or repaired result.
 */
#include "Platform/Foundation/HostString.h"

std::string CFStringToString(const HostString* string)
{
    if (string == nullptr)
        return std::string();

    std::string result;
    const size_t count = string->size();
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t c = (*string)[i];
        if (c >= 0xD800 && c <= 0xDBFF)
        {
            // A high surrogate must be followed at once by a low one. The end of the string is
            // tested first, so the next unit is read only if it exists.
            if (i + 1 >= count || (*string)[i + 1] < 0xDC00 || (*string)[i + 1] > 0xDFFF)
                return std::string();
            // Example: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The ++i consumes
            // the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + ((*string)[++i] - 0xDC00);
        }
        else if (c >= 0xDC00 && c <= 0xDFFF)
            return std::string();

        if (c < 0x80)
            result += static_cast<char>(c);
        else if (c < 0x800)
        {
            result += static_cast<char>(0xC0 | (c >> 6));
            result += static_cast<char>(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            result += static_cast<char>(0xE0 | (c >> 12));
            result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            result += static_cast<char>(0xF0 | (c >> 18));
            result += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (c & 0x3F));
        }
        // Tested after each code point, so the buffer overshoots the limit by four bytes at most.
        if (result.size() > kHostStringMaxUTF8Bytes)
            return std::string();
    }
    return result;
}
