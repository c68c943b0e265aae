#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A resource file that belongs to a serialized file: read whole into memory (label Resource),
// or, when streamed, only remembered by path so its data is read from the file later.
class ResourceImage
{
public:
    ResourceImage(const std::string& path, bool streamed);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    const uint8_t* GetData() const { return m_Data; }
    size_t GetSize() const { return m_Size; }
    const std::string& GetPath() const { return m_Path; }

private:
    uint8_t* m_Data;
    size_t m_Size;
    std::string m_Path;
};
