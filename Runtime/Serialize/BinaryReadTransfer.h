#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/CachedBlockReader.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <cstdint>
#include <string>
#include <type_traits>

class ResourceImage;

// The least number of bytes one element of T occupies in serialized data; a stored count is
// refused when that many elements cannot fit in what is left of the object's range.
template <class T>
constexpr size_t MinimumSerializedSize()
{
    if constexpr (SerializeTraits<T>::kIsBasicType || kIsBulkCopyable<T>)
        return sizeof(T);
    else
        return 1;
}

// Reads an object's fields in transfer order from a block reader. A read past the object's
// range leaves zeros and is reported once by the reader; a count that cannot fit is treated the
// same way and leaves its container empty.
class BinaryReadTransfer
{
public:
    static constexpr int kResourceImageCount = 3;

    explicit BinaryReadTransfer(int flags = 0) : m_Flags(flags) {}

    // Locks the block of start; End releases it and answers the position reached.
    CachedBlockReader& Init(CacheReaderBase* reader, size_t start, size_t size);
    size_t End() { return m_Cache.End(); }
    CachedBlockReader& GetCachedReader() { return m_Cache; }

    int GetFlags() const { return m_Flags; }
    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    bool IsRemapPPtrTransfer() const { return false; }

    // A plain record (a vector, a colour) is read as its bytes in one copy; numbers keep their
    // typed reads.
    template <class T>
    void Transfer(T& data, const char* /*name*/, int /*metaFlags*/ = 0)
    {
        if constexpr (std::is_class_v<T> && kIsBulkCopyable<T>)
        {
            static_assert(std::is_trivially_copyable_v<T>);
            m_Cache.ReadBytes(&data, sizeof(T));
        }
        else
            SerializeTraits<T>::Transfer(data, *this);
    }
    template <class T>
    void TransferBasicData(T& data)
    {
        m_Cache.Read(data);
    }
    // Any non-zero byte reads as true, so a damaged file cannot produce an invalid bool.
    void TransferBasicData(bool& data)
    {
        uint8_t byte;
        m_Cache.Read(byte);
        data = byte != 0;
    }
    void TransferSInt32(int32_t& data, const char*, int = 0) { m_Cache.Read(data); }
    void TransferUInt32(uint32_t& data, const char*, int = 0) { m_Cache.Read(data); }
    void TransferInt(int& data, const char*, int = 0) { m_Cache.Read(data); }
    void TransferUnsignedInt(unsigned int& data, const char*, int = 0) { m_Cache.Read(data); }

    template <class T>
    void TransferRoot(T& object, const char* /*className*/)
    {
        object.Transfer(*this);
    }

    template <class Container>
    void TransferSTLStyleArray(Container& data, int /*metaFlags*/ = 0)
    {
        using Element = typename Container::value_type;
        if (m_ActiveResourceImage >= 0)
        {
            // The elements live in the resource file; a generic container takes none of them.
            uint32_t count = 0;
            uint32_t offset = 0;
            m_Cache.Read(count);
            m_Cache.Read(offset);
            GetResourceImagePointer(offset, static_cast<size_t>(count) * sizeof(Element));
            m_ActiveResourceImage = -1;
            data.clear();
            return;
        }
        int32_t count = 0;
        m_Cache.Read(count);
        if (!AcceptCount(count, MinimumSerializedSize<Element>()))
        {
            data.clear();
            return;
        }
        data.resize(static_cast<size_t>(count));
        if constexpr (kIsBulkCopyable<Element>)
        {
            static_assert(std::is_trivially_copyable_v<Element>);
            if (count > 0)
                m_Cache.ReadBytes(&data[0], sizeof(Element) * static_cast<size_t>(count));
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
        int32_t fileID = 0;
        int32_t pathID = 0;
        m_Cache.Read(fileID);
        m_Cache.Read(pathID);
        if (m_Flags & kReadWriteFromSerializedFile)
        {
            LocalSerializedObjectIdentifier local;
            local.localSerializedFileIndex = fileID;
            local.localIdentifierInFile = pathID;
            int instanceID = 0;
            LocalIdentifierToInstanceId(local, instanceID, T::GetClassIDStatic());
            data.SetInstanceID(instanceID);
        }
        else
        {
            data.SetInstanceID(fileID);
        }
    }

    // Typeless data: the byte count (0 when it cannot fit), then ReadTypelessData.
    uint32_t ReadTypelessDataSize();
    void TransferTypelessData(uint32_t& size, const char* /*name*/ = "", int /*metaFlags*/ = 0)
    {
        size = ReadTypelessDataSize();
    }
    // Copies the bytes (skips them for a null destination) and aligns.
    void ReadTypelessData(uint32_t size, void* destination);

    // Resource images of the file being read; a class switches one on for its next array.
    void SetResourceImages(ResourceImage* const images[kResourceImageCount])
    {
        for (int i = 0; i < kResourceImageCount; ++i)
            m_ResourceImages[i] = images != nullptr ? images[i] : nullptr;
    }
    void SetActiveResourceImage(int index);
    bool HasActiveResourceImage() const { return m_ActiveResourceImage >= 0; }
    // Data address of the active image plus the offset; null (logged) when no image is loaded.
    const void* GetResourceImagePointer(size_t offset, size_t size);
    // With an image active: reads "ri_size" and "ri_offset" and gives them with the image's path.
    bool ReadResourceImageInfo(uint32_t& offset, uint32_t& size, std::string& path);

    void Align() { m_Cache.Align(); }
    void SetVersion(int) {}
    void AddMetaFlag(int) {}

    // The object's data is used up: whatever would be read next was never written (a field its
    // class gained after the data was made), and reading it would only give zeros.
    bool IsAtEnd() const { return m_Cache.IsOutOfRange() || m_Cache.GetPosition() >= m_ReadableEnd; }

    // Whether count elements can lie in what is left of the range; refusals are reported.
    bool AcceptCount(int32_t count, size_t elementSize)
    {
        const size_t position = m_Cache.GetPosition();
        if (count >= 0 && !m_Cache.IsOutOfRange() && position <= m_ReadableEnd &&
            static_cast<size_t>(count) * elementSize <= m_ReadableEnd - position)
            return true;
        return RefuseCount(count, elementSize);
    }

private:
    bool RefuseCount(int32_t count, size_t elementSize);

    CachedBlockReader m_Cache;
    CacheReaderBase* m_Reader = nullptr;
    // End of what may be read: the range end, or the source's end when that comes first.
    size_t m_ReadableEnd = 0;
    ResourceImage* m_ResourceImages[kResourceImageCount] = {nullptr, nullptr, nullptr};
    int m_ActiveResourceImage = -1;
    int m_Flags;
};
