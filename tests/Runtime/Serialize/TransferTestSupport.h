#pragma once

#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "TestSupport/VectorCacheWriter.h"

#include <cstdint>
#include <cstring>
#include <vector>

using ByteVector = std::vector<uint8_t>;

// Serialized bytes held in equal blocks, as MemoryCacherReadBlocks serves them.
class BlockedBytes
{
public:
    BlockedBytes(const ByteVector& bytes, size_t blockSize) : m_Bytes(bytes), m_BlockSize(blockSize)
    {
        if (m_Bytes.empty())
            m_Bytes.resize(1); // keep one addressable block
        for (size_t offset = 0; offset < m_Bytes.size(); offset += blockSize)
            m_Blocks.push_back(m_Bytes.data() + offset);
    }
    MemoryCacherReadBlocks Reader() const
    {
        return MemoryCacherReadBlocks(m_Blocks.data(), m_Bytes.size(), m_BlockSize);
    }

private:
    ByteVector m_Bytes;
    size_t m_BlockSize;
    std::vector<uint8_t*> m_Blocks;
};

// Writes one field with the binary write pass into blocks of the given size.
template <class T>
ByteVector WriteField(T& value, size_t blockSize = 4096, int flags = 0)
{
    VectorCacheWriter writer(blockSize);
    BinaryWriteTransfer transfer(flags);
    transfer.Init(&writer);
    transfer.Transfer(value, "field");
    transfer.CompleteWriting();
    return writer.Bytes();
}

// Reads one field over the whole of bytes (or the first rangeSize bytes); the position reached.
template <class T>
size_t ReadField(const ByteVector& bytes, T& value, size_t blockSize = 4096, int flags = 0,
                 size_t rangeSize = static_cast<size_t>(-1))
{
    BlockedBytes blocked(bytes, blockSize);
    MemoryCacherReadBlocks reader = blocked.Reader();
    BinaryReadTransfer transfer(flags);
    transfer.Init(&reader, 0, rangeSize == static_cast<size_t>(-1) ? bytes.size() : rangeSize);
    transfer.Transfer(value, "field");
    return transfer.End();
}

template <class T>
ByteVector BytesOf(std::initializer_list<T> values)
{
    ByteVector bytes;
    for (const T& value : values)
    {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        bytes.insert(bytes.end(), raw, raw + sizeof(T));
    }
    return bytes;
}

inline ByteVector Concat(std::initializer_list<ByteVector> parts)
{
    ByteVector all;
    for (const ByteVector& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A remap functor that keeps every instance ID it is shown, in order, and changes none.
class RecordingIDFunctor : public GenerateIDFunctor
{
public:
    int GenerateInstanceID(int instanceID, int) override
    {
        seen.push_back(instanceID);
        return instanceID;
    }
    std::vector<int> seen;
};
