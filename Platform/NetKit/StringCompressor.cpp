/*
 * Packs texts into bit streams as a 16-bit byte count followed by the bytes, and unpacks them into
 * fixed buffers.
 */
#include "Platform/NetKit/StringCompressor.h"

#include <cstring>

void StringCompressor::EncodeString(const char* text, unsigned limit, BitStream& out)
{
    size_t length = text ? std::strlen(text) : 0;
    // The limit counts a terminator that is not written, so it pairs with bufferSize: limit 5
    // sends at most 4 bytes, which fit a 5-byte buffer.
    if (limit == 0)
        length = 0;
    else if (length > limit - 1)
        length = limit - 1;
    if (length > 0xFFFF)
        length = 0xFFFF;
    out.Write(static_cast<uint16_t>(length));
    out.WriteBytes(text, length);
}

bool StringCompressor::DecodeString(char* buffer, unsigned bufferSize, BitStream& in)
{
    if (buffer == nullptr || bufferSize == 0)
        return false;
    buffer[0] = '\0';
    const uint32_t start = in.GetReadOffset();
    uint16_t length = 0;
    if (!in.Read(length))
        return false;
    if (length >= bufferSize || !in.ReadBytes(buffer, length))
    {
        buffer[0] = '\0';
        in.SetReadOffset(start);
        return false;
    }
    buffer[length] = '\0';
    return true;
}
