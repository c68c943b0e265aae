#include "Runtime/Graphics/Image.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/TextureFormat.h"

#include <cstring>

namespace
{
// A little slack past the last row, as every image buffer carries.
constexpr std::size_t kImageSlack = 16;

bool IsImageViewFormat(int format)
{
    return (format >= kTexFormatAlpha8 && format <= kTexFormat3BytesPerPixel) || format == kTexFormatBGRA32;
}

bool CanConvert(int from, int to)
{
    const auto isByteColor = [](int format) { return format == kTexFormatRGB24 || format == kTexFormatRGBA32; };
    return from == to || (isByteColor(from) && isByteColor(to));
}
} // namespace

int GetImageBytesPerPixel(int format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        return 1;
    case kTexFormatARGB4444:
    case kTexFormatRGB565:
        return 2;
    case kTexFormatRGB24:
    case kTexFormat3BytesPerPixel:
        return 3;
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatBGRA32:
        return 4;
    case kTexFormat16BytesPerPixel:
        return 16;
    default:
        return 0;
    }
}

ImageReference::ImageReference(int width, int height, int rowBytes, int format, void* data)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes)
{
    if (width > 0 && height > 0 && IsImageViewFormat(format))
        m_Image = static_cast<std::uint8_t*>(data);
}

Image::Image(int width, int height, int format)
{
    Allocate(width, height, format);
}

Image::~Image()
{
    Release();
}

void Image::Allocate(int width, int height, int format)
{
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = width * GetImageBytesPerPixel(format);
    m_Image = nullptr;
    if (width <= 0 || height <= 0 || !IsImageViewFormat(format))
        return;
    const std::size_t bytes = static_cast<std::size_t>(m_RowBytes) * static_cast<std::size_t>(height) + kImageSlack;
    m_Image = static_cast<std::uint8_t*>(
        AllocateWithLabel(bytes, 16, kMemTexture, kAllocateOptionReturnNullIfOutOfMemory));
}

void Image::Release()
{
    if (m_Image)
        FreeWithLabel(m_Image, kMemTexture);
    m_Image = nullptr;
}

bool Image::ReformatImage(const ImageReference& source, int width, int height, int format)
{
    if (!CanConvert(source.GetFormat(), format))
        return false;
    Image converted(width, height, format);
    if (!converted.IsValid())
        return false;

    const int rows = source.GetHeight() < height ? source.GetHeight() : height;
    const int columns = source.GetWidth() < width ? source.GetWidth() : width;
    const int from = GetImageBytesPerPixel(source.GetFormat());
    const int to = GetImageBytesPerPixel(format);
    for (int row = 0; source.IsValid() && row < rows; ++row)
    {
        const std::uint8_t* in = source.GetRowPtr(row);
        std::uint8_t* out = converted.GetRowPtr(row);
        if (from == to)
        {
            std::memcpy(out, in, static_cast<std::size_t>(columns) * to);
            continue;
        }
        for (int column = 0; column < columns; ++column, in += from, out += to)
        {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            if (to == 4)
                out[3] = 255;
        }
    }

    // Adopt the new buffer; the source may have been this image.
    Release();
    m_Format = converted.m_Format;
    m_Width = converted.m_Width;
    m_Height = converted.m_Height;
    m_RowBytes = converted.m_RowBytes;
    m_Image = converted.m_Image;
    converted.m_Image = nullptr;
    return true;
}
