#pragma once

#include "Runtime/Graphics/ImageBlitter.h"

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

    // A view of the rectangle, clamped into the image; the row bytes and format stay this view's.
    ImageReference ClipImage(int x, int y, int width, int height) const;
    // Converts and resamples the source into this view; nothing when either has no data.
    bool BlitImage(const ImageReference& source, BlitMode mode = kBlitCopy);
    // Copies the source into this view with its first pixel at (x, y), clipped to this view.
    bool BlitImageAt(const ImageReference& source, int x, int y);
    // Swaps the rows top for bottom in place.
    void FlipImageY();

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
    Image() = default;
    Image(int width, int height, int format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // New size and format; the buffer is kept when it is large enough (exactly as large with
    // exactSize), else replaced. The pixels are not initialised.
    void SetImage(int width, int height, int format, bool exactSize);
    // Replaces the pixels with the source blitted into a new buffer of that size and format (the
    // source may be this image). Unsupported format pairs and failed allocations leave the image
    // unchanged: false.
    bool ReformatImage(const ImageReference& source, int width, int height, int format, BlitMode mode = kBlitCopy);
    // The same with this image as source, only when the size or format differ.
    bool ReformatImageIfNeeded(int width, int height, int format, BlitMode mode = kBlitCopy);

private:
    void Allocate(int width, int height, int format);
    void Release();
    std::size_t Capacity() const;

    std::size_t m_Capacity = 0;
};

// Repeats column usedWidth - 1 to the right of the used area and the used part of row
// usedHeight - 1 (with its last pixel repeated) upwards, to the edges of the view.
void PadImageBorder(ImageReference& image, int usedWidth, int usedHeight);
// Builds the levels after level 0 in place, each half the size of the one before (at least 1)
// and filtered from it; the buffer must hold the whole chain.
void CreateMipMap(std::uint8_t* data, int width, int height, int depth, int format);
// Copies compressed block rows into a larger block grid; with zeroFill the rest of each row and
// the rows below are cleared.
void CopyCompressedImageWithPadding(int format, const std::uint8_t* source, int sourceWidth, int sourceHeight,
                                    std::uint8_t* destination, int destinationWidth, int destinationHeight,
                                    bool zeroFill);
// Writes each 8-byte DXT1 block as 8 bytes 0xFF followed by the block (the DXT3 layout of an
// opaque block); destination rows are (destinationWidth + 3) / 4 blocks of 16 bytes.
void ExpandDXT1BlocksTo16Bytes(const std::uint8_t* source, int width, int height, std::uint8_t* destination,
                               int destinationWidth);

// Bytes per pixel of the formats an image view can hold, 0 for the others.
int GetImageBytesPerPixel(int format);
