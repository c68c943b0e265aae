#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/CachedBlockWriter.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <cstdint>
#include <type_traits>

// Writes an object's fields in transfer order into a block writer: primitives packed in the
// machine's byte order, no names or types.
class BinaryWriteTransfer
{
public:
    explicit BinaryWriteTransfer(int flags = 0) : m_Flags(flags) {}

    // Locks the writer's first block; CompleteWriting releases it.
    CachedBlockWriter& Init(CacheWriterBase* writer)
    {
        m_Cache.Init(writer);
        return m_Cache;
    }
    CachedBlockWriter& GetCachedWriter() { return m_Cache; }
    bool CompleteWriting() { return m_Cache.CompleteWriting(); }

    int GetFlags() const { return m_Flags; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }
    bool IsRemapPPtrTransfer() const { return false; }

    // A plain record (a vector, a colour) is written as its bytes in one copy; numbers keep their
    // typed writes.
    template <class T>
    void Transfer(T& data, const char* /*name*/, int /*metaFlags*/ = 0)
    {
        if constexpr (std::is_class_v<T> && kIsBulkCopyable<T>)
        {
            static_assert(std::is_trivially_copyable_v<T>);
            m_Cache.WriteBytes(&data, sizeof(T));
        }
        else
            SerializeTraits<T>::Transfer(data, *this);
    }
    template <class T>
    void TransferBasicData(T& data)
    {
        m_Cache.Write(data);
    }
    void TransferSInt32(int32_t& data, const char*, int = 0) { m_Cache.Write(data); }
    void TransferUInt32(uint32_t& data, const char*, int = 0) { m_Cache.Write(data); }
    void TransferInt(int& data, const char*, int = 0) { m_Cache.Write(data); }
    void TransferUnsignedInt(unsigned int& data, const char*, int = 0) { m_Cache.Write(data); }

    // The root of an object's field list.
    template <class T>
    void TransferRoot(T& object, const char* /*className*/)
    {
        object.Transfer(*this);
    }

    template <class Container>
    void TransferSTLStyleArray(Container& data, int /*metaFlags*/ = 0)
    {
        using Element = typename Container::value_type;
        int32_t size = static_cast<int32_t>(data.size());
        m_Cache.Write(size);
        if constexpr (kIsBulkCopyable<Element>)
        {
            static_assert(std::is_trivially_copyable_v<Element>);
            if (size > 0)
                m_Cache.WriteBytes(data.data(), sizeof(Element) * static_cast<size_t>(size));
        }
        else
        {
            for (Element& element : data)
                Transfer(element, "data");
        }
    }

    template <class T>
    void TransferPPtr(PPtr<T>& data)
    {
        int32_t fileID = data.GetInstanceID();
        int32_t pathID = 0;
        if (m_Flags & kReadWriteFromSerializedFile)
        {
            LocalSerializedObjectIdentifier local;
            InstanceIdToLocalIdentifier(data.GetInstanceID(), local);
            fileID = local.localSerializedFileIndex;
            pathID = local.localIdentifierInFile;
        }
        m_Cache.Write(fileID);
        m_Cache.Write(pathID);
    }

    // The byte count of a block of raw bytes; WriteRawBytes follows with the data.
    void TransferTypelessData(uint32_t size, const char* /*name*/ = "", int /*metaFlags*/ = 0)
    {
        int32_t count = static_cast<int32_t>(size);
        m_Cache.Write(count);
    }
    void WriteRawBytes(const void* data, uint32_t size)
    {
        if (size > 0)
            m_Cache.WriteBytes(data, size);
        m_Cache.Align();
    }

    void Align() { m_Cache.Align(); }
    void SetVersion(int) {}
    void AddMetaFlag(int) {}

private:
    CachedBlockWriter m_Cache;
    int m_Flags;
};
