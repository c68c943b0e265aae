#pragma once

#include "Platform/NetKit/BitStream.h"

#include <cstddef>

// Texts in bit streams: a 16-bit length, then the bytes (UTF-8 as given).
class StringCompressor
{
public:
    static constexpr unsigned kDefaultLimit = 4096;

    // Writes at most limit - 1 bytes of the text.
    static void EncodeString(const char* text, unsigned limit, BitStream& out);
    // Decodes into a buffer of bufferSize bytes and terminates it. False (buffer empty, stream
    // unmoved) when the stream is short or the text would not fit with its terminator.
    static bool DecodeString(char* buffer, unsigned bufferSize, BitStream& in);
};
