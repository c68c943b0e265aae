#pragma once

#include <cstddef>
#include <cstdint>

// A view of pixel memory: rows of one texture format (Runtime/Graphics/TextureFormat.h), rowBytes
// apart, the first row at the bottom of the picture. A view keeps its data only for a positive
// size and a format it can describe (1 to 8, and 37); otherwise it has none and counts as empty.
class ImageReference
{
public:
    ImageReference() = default;
    ImageReference(int width, int height, int rowBytes, int format, void* data);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    int GetFormat() const { return m_Format; }
    std::uint8_t* GetImageData() const { return m_Image; }
    std::uint8_t* GetRowPtr(int row) const { return m_Image + static_cast<std::size_t>(row) * m_RowBytes; }
    bool IsValid() const { return m_Image != nullptr; }

protected:
    int m_Format = 0;
    int m_Width = 0;
    int m_Height = 0;
    int m_RowBytes = 0;
    std::uint8_t* m_Image = nullptr;
};

// An image that owns its pixels (16-byte aligned, under the texture label). When the memory
// cannot be had the image has no data, which callers test with IsValid.
class Image : public ImageReference
{
public:
    Image(int width, int height, int format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Replaces the pixels with the source converted to the format, at the given size, keeping the
    // overlapping bottom-left area. Conversion covers RGB24 and RGBA32 (either way, alpha 255 when
    // added); other format pairs and failed allocations leave the image unchanged: false.
    bool ReformatImage(const ImageReference& source, int width, int height, int format);

private:
    void Allocate(int width, int height, int format);
    void Release();
};

// Bytes per pixel of the formats an image view can hold, 0 for the others.
int GetImageBytesPerPixel(int format);
