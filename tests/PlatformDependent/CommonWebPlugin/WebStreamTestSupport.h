#pragma once

#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "PlatformDependent/CommonWebPlugin/TovakWebStream.h"
#include "TestSupport/WebStreamBuilder.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

using WebBytes = WebStreamBuilder::Bytes;

// A retained stream, released at the end of the scope.
class StreamHandle
{
public:
    explicit StreamHandle(const char* cacheUrl = nullptr, int version = 0) : m_Stream(new TovakWebStream(cacheUrl, version))
    {
        m_Stream->Retain();
    }
    ~StreamHandle()
    {
        if (m_Stream != nullptr)
            m_Stream->Release();
    }
    StreamHandle(const StreamHandle&) = delete;
    StreamHandle& operator=(const StreamHandle&) = delete;

    TovakWebStream* operator->() const { return m_Stream; }
    TovakWebStream& operator*() const { return *m_Stream; }
    // Drops the reference now.
    void Reset()
    {
        m_Stream->Release();
        m_Stream = nullptr;
    }

private:
    TovakWebStream* m_Stream;
};

// Feeds the bytes in pieces of at most chunk bytes, the last with its last-piece flag.
inline void FeedInPieces(TovakWebStream& stream, const WebBytes& bytes, size_t chunk)
{
    size_t at = 0;
    do
    {
        const size_t piece = std::min(chunk, bytes.size() - at);
        stream.FeedData(bytes.data() + at, piece, at + piece == bytes.size());
        at += piece;
    } while (at < bytes.size());
}

// Bytes [start, end) of a payload stored in 100 KiB blocks.
inline WebBytes ReadBlocks(uint8_t* const* blocks, size_t start, size_t end)
{
    WebBytes out;
    for (size_t at = start; at < end; ++at)
        out.push_back(blocks[at / kFileStreamBlockSize][at % kFileStreamBlockSize]);
    return out;
}

// Deterministic, moderately compressible content.
inline WebBytes PatternBytes(size_t size, uint32_t seed)
{
    WebBytes out(size);
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i)
    {
        state = state * 1103515245u + 12345u;
        out[i] = static_cast<uint8_t>((state >> 16) % 23 + 'a');
    }
    return out;
}

// Waits on a condition another thread makes true; false when it does not within the bound.
template <class Condition>
bool WaitUntil(Condition condition, std::chrono::seconds bound = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}
