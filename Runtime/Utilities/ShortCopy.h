#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ShortCopyDetail
{
// A first and a last word, overlapping when size is under two words: any size from one word to
// two is copied by two loads and two stores.
template <class Word>
inline void CopyHeadAndTail(uint8_t* out, const uint8_t* in, size_t size)
{
    Word head;
    Word tail;
    std::memcpy(&head, in, sizeof(Word));
    std::memcpy(&tail, in + size - sizeof(Word), sizeof(Word));
    std::memcpy(out, &head, sizeof(Word));
    std::memcpy(out + size - sizeof(Word), &tail, sizeof(Word));
}
} // namespace ShortCopyDetail

// A byte copy done inline up to 16 bytes: most strings and short arrays of serialized data are
// that small, and a call to memcpy for each costs more than the copy. No byte outside either
// range is touched.
inline void ShortCopy(void* destination, const void* source, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    if (size > 16)
        std::memcpy(out, in, size);
    else if (size >= 8)
        ShortCopyDetail::CopyHeadAndTail<uint64_t>(out, in, size);
    else if (size >= 4)
        ShortCopyDetail::CopyHeadAndTail<uint32_t>(out, in, size);
    else if (size > 0)
    {
        const uint8_t first = in[0];
        const uint8_t middle = in[size / 2];
        const uint8_t last = in[size - 1];
        out[0] = first;
        out[size / 2] = middle;
        out[size - 1] = last;
    }
}
