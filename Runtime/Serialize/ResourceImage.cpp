/*
 * Reads a whole resource file into one labelled block at construction and frees it at destruction.
 * A streamed image, or a file of length 0, keeps a null block and size 0.
 */
#include "Runtime/Serialize/ResourceImage.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

ResourceImage::ResourceImage(const std::string& path, bool streamed) : m_Data(nullptr), m_Size(0), m_Path(path)
{
    if (streamed)
        return;

    m_Size = GetFileLength(path);
    if (m_Size == 0)
        return;
    m_Data = static_cast<uint8_t*>(AllocateWithLabel(m_Size, 16, kMemResource, 0, TOVAK_FILE, __LINE__));

    File file;
    int read = 0;
    if (file.Open(path, kFileReadMode, kFileOpenSilent))
    {
        read = file.Read(0, m_Data, static_cast<int>(m_Size));
        file.Close();
    }
    // A failed open leaves read at 0, so the whole block is zeroed. A short read clears only the
    // tail: 60 of 100 bytes read zeroes the last 40.
    if (read < 0 || static_cast<size_t>(read) < m_Size)
    {
        ErrorString("Resource image couldn't be loaded completely");
        const size_t got = read > 0 ? static_cast<size_t>(read) : 0;
        std::memset(m_Data + got, 0, m_Size - got);
    }
}

ResourceImage::~ResourceImage()
{
    if (m_Data)
        FreeWithLabel(m_Data, kMemResource);
}
