/*
 * Guards the reading of serialized fields against damaged counts and serves arrays kept in
 * separate resource images. Init ties the transfer to one object's byte range, and counts are
 * measured against what is left of it before anything is allocated. A switched-on resource image
 * applies to one array: the read that uses it switches it off again.
 */
#include "Runtime/Serialize/BinaryReadTransfer.h"

#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <limits>

CachedBlockReader& BinaryReadTransfer::Init(CacheReaderBase* reader, size_t start, size_t size)
{
    m_Reader = reader;
    m_Cache.Init(reader, start, size);
    // With start 100, size 50 and a source of 120 bytes, reading may go up to 120, not 150.
    m_ReadableEnd = std::min(start + size, m_Cache.GetFileLength());
    return m_Cache;
}

// Slow path of AcceptCount. It repeats the test through CheckRange, which logs the failure and
// marks the reader out of range: 10 elements of 4 bytes with 36 bytes left are refused.
bool BinaryReadTransfer::RefuseCount(int32_t count, size_t elementSize)
{
    // After a failed read the count itself is not to be trusted.
    if (m_Cache.IsOutOfRange())
        return false;
    const size_t position = m_Cache.GetPosition();
    // A negative count has no size, so the check asks for everything up to the largest size_t,
    // which lies past the range end.
    if (count < 0)
        m_Cache.CheckRange(position, std::numeric_limits<size_t>::max() - position);
    else
        m_Cache.CheckRange(position, static_cast<size_t>(count) * elementSize);
    return !m_Cache.IsOutOfRange();
}

uint32_t BinaryReadTransfer::ReadTypelessDataSize()
{
    int32_t count = 0;
    m_Cache.Read(count);
    return AcceptCount(count, 1) ? static_cast<uint32_t>(count) : 0;
}

void BinaryReadTransfer::ReadTypelessData(uint32_t size, void* destination)
{
    if (size > 0)
    {
        if (destination != nullptr)
            m_Cache.ReadBytes(destination, size);
        else
        {
            // Never seek past the range: the reader would lock blocks that do not exist.
            m_Cache.CheckRange(m_Cache.GetPosition(), size);
            if (!m_Cache.IsOutOfRange())
                m_Cache.Skip(static_cast<ptrdiff_t>(size));
        }
    }
    // The writer always aligns after the bytes, also after none.
    m_Cache.Align();
}

void BinaryReadTransfer::SetActiveResourceImage(int index)
{
    // An index outside 0 to 2 switches the image off, so the next array is read inline.
    m_ActiveResourceImage = index >= 0 && index < kResourceImageCount ? index : -1;
}

// The pointer leads into the image's own memory. Bounds are tested by subtraction so that offset
// plus size cannot wrap: in a 100-byte image, offset 90 with size 20 fails as 20 > 10, and gives
// null without a message.
const void* BinaryReadTransfer::GetResourceImagePointer(size_t offset, size_t size)
{
    const ResourceImage* image = m_ActiveResourceImage >= 0 ? m_ResourceImages[m_ActiveResourceImage] : nullptr;
    if (image == nullptr || image->GetData() == nullptr)
    {
        const std::string path = m_Reader != nullptr ? m_Reader->GetPathName() : std::string();
        const std::string message = "Resource image for '" + path + "' couldn't be loaded!";
        LogMessage(message.c_str(), 0, TOVAK_FILE, __LINE__, kLogModeError);
        return nullptr;
    }
    // A damaged offset or size must not point outside the image.
    if (offset > image->GetSize() || size > image->GetSize() - offset)
        return nullptr;
    return image->GetData() + offset;
}

bool BinaryReadTransfer::ReadResourceImageInfo(uint32_t& offset, uint32_t& size, std::string& path)
{
    if (m_ActiveResourceImage < 0)
        return false;
    // Size is stored before offset. With no active image nothing is consumed and the outputs stay
    // as they were.
    m_Cache.Read(size);
    m_Cache.Read(offset);
    const ResourceImage* image = m_ResourceImages[m_ActiveResourceImage];
    path = image != nullptr ? image->GetPath() : std::string();
    m_ActiveResourceImage = -1;
    return true;
}
