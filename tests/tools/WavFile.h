/*
 * Loads a whole RIFF/WAVE file into memory and walks its chunks in one pass, filling a Wav from
 * the format and data chunks and stepping over the others.
 */
#pragma once

// The player's --audio-wav capture read back: the format and the 16-bit samples.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace WavFile
{
struct Wav
{
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::vector<int16_t> samples;
};

inline uint32_t Le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// A file that cannot be opened reads as no bytes and fails the header test like one that is too
// short.
inline bool ReadWav(const std::string& path, Wav& wav)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return false;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const uint32_t size = Le32(&bytes[at + 4]);
        const size_t body = at + 8;
        // A chunk that claims more bytes than are left fails the read, though whatever earlier
        // chunks filled in stays in wav.
        if (body + size > bytes.size())
            return false;
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 16)
        {
            wav.channels = bytes[body + 2] | (bytes[body + 3] << 8);
            wav.rate = static_cast<int>(Le32(&bytes[body + 4]));
            wav.bits = bytes[body + 14] | (bytes[body + 15] << 8);
        }
        else if (std::memcmp(&bytes[at], "data", 4) == 0)
        {
            wav.samples.resize(size / 2);
            std::memcpy(wav.samples.data(), &bytes[body], wav.samples.size() * 2);
        }
        // RIFF pads odd chunks to an even length: a size of 5 moves on by 6.
        at = body + size + (size & 1);
    }
    return wav.channels > 0;
}
} // namespace WavFile
