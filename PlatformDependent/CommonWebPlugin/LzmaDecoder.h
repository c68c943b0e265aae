#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Raw LZMA1 decoding with a known uncompressed size: made from the 5 property bytes of a
// container's LZMA header, decodes into caller buffers piece by piece, freed explicitly or on
// destruction. Results are numeric codes: 0 success, anything else the library's error number.
// The decoder's working memory comes from the labelled allocator.
class LzmaDecoder
{
public:
    static constexpr size_t kPropertiesSize = 5;

    LzmaDecoder();
    ~LzmaDecoder();
    LzmaDecoder(const LzmaDecoder&) = delete;
    LzmaDecoder& operator=(const LzmaDecoder&) = delete;

    int Allocate(const uint8_t properties[kPropertiesSize], uint64_t uncompressedSize);
    // In: capacity of destination / bytes available at source. Out: bytes produced / consumed.
    // finishAtEnd says the output limit is the end of the data; the known size already makes the
    // decoder stop there, so it only documents the caller's intent. After the end of the data a
    // call consumes and produces nothing.
    int Decode(uint8_t* destination, size_t& destinationLength, const uint8_t* source, size_t& sourceLength,
               bool finishAtEnd);
    void Free();

    bool IsAllocated() const { return m_State != nullptr; }
    bool IsAtEnd() const { return m_AtEnd; }

private:
    struct State;
    State* m_State;
    bool m_AtEnd;
};
