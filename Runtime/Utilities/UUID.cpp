/*
 * Fills identifiers through the platform layer and formats 16 bytes as text, keeping no state.
 */
#include "Runtime/Utilities/UUID.h"

#include "Platform/Foundation/PlatformUUID.h"

void MakeUUIDBytes(uint8_t bytes[16])
{
    CreatePlatformUUIDBytes(bytes);
}

std::string UUIDBytesToHex(const uint8_t bytes[16])
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text(32, '0');
    for (int word = 0; word < 4; ++word)
    {
        const uint8_t* b = bytes + word * 4;
        // Bytes 12 34 56 78 give 0x78563412, written as 21436587: the digits of each byte appear
        // swapped.
        const uint32_t value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        for (int nibble = 0; nibble < 8; ++nibble)
            text[word * 8 + nibble] = kDigits[(value >> (nibble * 4)) & 0xF];
    }
    return text;
}
