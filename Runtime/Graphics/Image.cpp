/*
 * Holds uncompressed pixel images, either as views on memory owned elsewhere or as buffers that
 * free themselves, and offers copying, flipping, padding and conversion on them. Views clip to
 * sub-rectangles that share the same pixels and row stride, and conversions go through the free
 * BlitImage function. Owned images remember how many bytes their buffer can serve, so a change of
 * size or format may reuse it. The free functions at the end work on raw memory: they build mip
 * chains in place behind the first level, and copy or widen block-compressed data a row of blocks
 * at a time.
 */
#include "Runtime/Graphics/Image.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/TextureFormat.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// A little slack past the last row, as every image buffer carries.
constexpr std::size_t kImageSlack = 16;

// The range test relies on the order of the format constants; BGRA32 lies outside that range and
// is named separately.
bool IsImageViewFormat(int format)
{
    return (format >= kTexFormatAlpha8 && format <= kTexFormat3BytesPerPixel) || format == kTexFormatBGRA32;
}

// Formats whose bytes are each one 8-bit channel, so that a filtered blit treats every byte on its
// own.
bool HasByteChannels(int format)
{
    return format == kTexFormatAlpha8 || format == kTexFormatRGB24 || format == kTexFormat3BytesPerPixel ||
           format == kTexFormatRGBA32 || format == kTexFormatARGB32 || format == kTexFormatBGRA32;
}

// One level from the one before when each side halves exactly (even, or 1 staying 1): the filtered
// blit then samples each 2 x 2 block at its centre, which is the block's mean rounded half up, and
// this gives the same bytes without the blit's per-pixel conversions and float steps.
void HalveByteChannels(const std::uint8_t* from, int width, int height, int bytes, std::uint8_t* to)
{
    const int nextWidth = std::max(1, width / 2);
    const int nextHeight = std::max(1, height / 2);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * bytes;
    // A side of one pixel has no neighbour, so its offset is 0 and the same pixel is read twice.
    // For a width of 1 the result is the rounded mean of the two pixels above each other.
    const std::size_t right = width > 1 ? static_cast<std::size_t>(bytes) : 0;
    const std::size_t below = height > 1 ? rowBytes : 0;
    for (int y = 0; y < nextHeight; ++y)
    {
        const std::uint8_t* top = from + static_cast<std::size_t>(height > 1 ? 2 * y : 0) * rowBytes;
        std::uint8_t* out = to + static_cast<std::size_t>(y) * nextWidth * bytes;
        if (bytes == 4)
        {
            // Two channels per word in 16-bit lanes: four bytes and the rounding never pass 1022.
            const std::uint32_t lanes = 0x00FF00FFu;
            for (int x = 0; x < nextWidth; ++x)
            {
                const std::uint8_t* p = top + static_cast<std::size_t>(width > 1 ? 2 * x : 0) * 4;
                std::uint32_t a, b, c, d;
                std::memcpy(&a, p, 4);
                std::memcpy(&b, p + right, 4);
                std::memcpy(&c, p + below, 4);
                std::memcpy(&d, p + below + right, 4);
                // Adding 2 to each lane before the shift by 2 rounds half up: 10, 11, 12 and 14
                // sum to 47, and 49 >> 2 is 12.
                const std::uint32_t even = (a & lanes) + (b & lanes) + (c & lanes) + (d & lanes) + 0x00020002u;
                const std::uint32_t odd =
                    (a >> 8 & lanes) + (b >> 8 & lanes) + (c >> 8 & lanes) + (d >> 8 & lanes) + 0x00020002u;
                // The shift pushes the low bits of the upper lane into the top of the lower one;
                // the mask removes them. The odd channels then move back up to their own bytes.
                const std::uint32_t mean = (even >> 2 & lanes) | (odd >> 2 & lanes) << 8;
                std::memcpy(out + static_cast<std::size_t>(x) * 4, &mean, 4);
            }
            continue;
        }
        for (int x = 0; x < nextWidth; ++x)
        {
            const std::uint8_t* p = top + static_cast<std::size_t>(width > 1 ? 2 * x : 0) * bytes;
            for (int k = 0; k < bytes; ++k)
                out[x * bytes + k] =
                    static_cast<std::uint8_t>((p[k] + p[k + right] + p[k + below] + p[k + below + right] + 2) >> 2);
        }
    }
}

} // namespace

// Returns 0 for a format that images cannot hold, which callers use as their test for an
// unsupported one.
int GetImageBytesPerPixel(int format)
{
    return IsImageViewFormat(format) ? GetBytesPerPixel(format) : 0;
}

// The pointer is kept only for a positive size and a supported format, so a view that has a
// pointer also has pixels to reach through it.
ImageReference::ImageReference(int width, int height, int rowBytes, int format, void* data)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes)
{
    if (width > 0 && height > 0 && IsImageViewFormat(format))
        m_Image = static_cast<std::uint8_t*>(data);
}

ImageReference ImageReference::ClipImage(int x, int y, int width, int height) const
{
    if (m_Image == nullptr)
        return ImageReference(0, 0, m_RowBytes, m_Format, nullptr);
    // The origin is clamped first because the size limits depend on it: in an image 100 wide, x =
    // 90 with a width of 20 leaves 10. An origin on the far edge leaves a size of 0, and the
    // constructor then drops the pointer past the end.
    x = std::clamp(x, 0, m_Width);
    y = std::clamp(y, 0, m_Height);
    width = std::max(0, std::min(width, m_Width - x));
    height = std::max(0, std::min(height, m_Height - y));
    return ImageReference(width, height, m_RowBytes, m_Format,
                          GetRowPtr(y) + static_cast<std::size_t>(x) * GetImageBytesPerPixel(m_Format));
}

bool ImageReference::BlitImage(const ImageReference& source, BlitMode mode)
{
    // The leading :: is needed, as the member of the same name would otherwise hide the free
    // function.
    return ::BlitImage(source, *this, mode);
}

bool ImageReference::BlitImageAt(const ImageReference& source, int x, int y)
{
    // Clipping the target to this image keeps the part of the source that sticks out on the right
    // or below from being written.
    ImageReference target = ClipImage(x, y, source.GetWidth(), source.GetHeight());
    return target.BlitImage(source, kBlitCopy);
}

void ImageReference::FlipImageY()
{
    if (m_Image == nullptr)
        return;
    // Only the pixels of a row are moved; bytes between the row's end and the stride stay where
    // they are. With an odd height the middle row is left alone: of 5 rows, 0 and 4 swap, then 1
    // and 3.
    const std::size_t bytes = static_cast<std::size_t>(m_Width) * GetImageBytesPerPixel(m_Format);
    std::vector<std::uint8_t> swap(bytes);
    for (int top = m_Height - 1, bottom = 0; bottom < top; --top, ++bottom)
    {
        std::memcpy(swap.data(), GetRowPtr(bottom), bytes);
        std::memcpy(GetRowPtr(bottom), GetRowPtr(top), bytes);
        std::memcpy(GetRowPtr(top), swap.data(), bytes);
    }
}

Image::Image(int width, int height, int format)
{
    Allocate(width, height, format);
}

Image::~Image()
{
    Release();
}

// The bytes the current size and format call for, one pixel past the last row included. Both the
// stored capacity and the need in SetImage come from here, so the two can be compared directly.
std::size_t Image::Capacity() const
{
    return static_cast<std::size_t>(m_RowBytes) * static_cast<std::size_t>(std::max(m_Height, 0)) +
           static_cast<std::size_t>(GetImageBytesPerPixel(m_Format));
}

// Overwrites the pointer without freeing it, so a buffer held before must be released first. The
// size and format are recorded even when no buffer results; the null pointer and zero capacity
// then tell the difference.
void Image::Allocate(int width, int height, int format)
{
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = width * GetImageBytesPerPixel(format);
    m_Image = nullptr;
    m_Capacity = 0;
    if (width <= 0 || height <= 0 || !IsImageViewFormat(format))
        return;
    const std::size_t bytes = static_cast<std::size_t>(m_RowBytes) * static_cast<std::size_t>(height) + kImageSlack;
    m_Image = static_cast<std::uint8_t*>(
        AllocateWithLabel(bytes, 16, kMemTexture, kAllocateOptionReturnNullIfOutOfMemory));
    if (m_Image != nullptr)
        m_Capacity = Capacity();
}

// Clearing the pointer makes a second call harmless, and the destructor relies on that after an
// earlier release.
void Image::Release()
{
    if (m_Image)
        FreeWithLabel(m_Image, kMemTexture);
    m_Image = nullptr;
    m_Capacity = 0;
}

// The pixels are not converted: a reused buffer keeps its old bytes under the new layout, and a
// new one is not filled.
void Image::SetImage(int width, int height, int format, bool exactSize)
{
    std::uint8_t* kept = m_Image;
    const std::size_t capacity = m_Capacity;
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = width * GetImageBytesPerPixel(format);
    const bool valid = width > 0 && height > 0 && IsImageViewFormat(format);
    const std::size_t need = Capacity();
    // Without exactSize a smaller image stays in the larger buffer: 64 x 64 RGBA32 has a capacity
    // of 16388, and 32 x 32 needs 4100. The stored capacity is left at 16388, so growing back
    // needs no allocation either.
    if (kept != nullptr && valid && (exactSize ? need == capacity : need <= capacity))
        return;
    m_Image = kept;
    Release();
    if (format != 0 && valid)
        Allocate(width, height, format);
    else
    {
        m_Format = format;
        m_Width = width;
        m_Height = height;
    }
}

bool Image::ReformatImage(const ImageReference& source, int width, int height, int format, BlitMode mode)
{
    // Converting into a separate image lets the source be a view of this one, and a failure leaves
    // this image as it was.
    Image converted(width, height, format);
    if (!converted.IsValid() || !converted.BlitImage(source, mode))
        return false;

    // Adopt the new buffer; the source may have been this image.
    Release();
    m_Format = converted.m_Format;
    m_Width = converted.m_Width;
    m_Height = converted.m_Height;
    m_RowBytes = converted.m_RowBytes;
    m_Image = converted.m_Image;
    m_Capacity = converted.m_Capacity;
    // The buffer now belongs to this image; without this the destructor of the temporary would
    // free it.
    converted.m_Image = nullptr;
    return true;
}

// When size and format already match, the result is true without touching the pixels, and the mode
// plays no part.
bool Image::ReformatImageIfNeeded(int width, int height, int format, BlitMode mode)
{
    if (width == m_Width && height == m_Height && format == m_Format)
        return true;
    return ReformatImage(*this, width, height, format, mode);
}

void PadImageBorder(ImageReference& image, int usedWidth, int usedHeight)
{
    const int bytes = GetImageBytesPerPixel(image.GetFormat());
    if (!image.IsValid() || usedWidth <= 0 || usedHeight <= 0 || bytes == 0)
        return;
    usedWidth = std::min(usedWidth, image.GetWidth());
    usedHeight = std::min(usedHeight, image.GetHeight());
    // Repeats the last used pixel of a row up to the image's right edge.
    const auto repeatLast = [&](std::uint8_t* row) {
        const std::uint8_t* last = row + static_cast<std::size_t>(usedWidth - 1) * bytes;
        for (int x = usedWidth; x < image.GetWidth(); ++x)
            std::memcpy(row + static_cast<std::size_t>(x) * bytes, last, bytes);
    };
    for (int y = 0; y < usedHeight; ++y)
        repeatLast(image.GetRowPtr(y));
    // This row has already been padded to the right, so copying it whole also fills the corner
    // with the last used pixel. The rows must therefore be padded before this step.
    const std::uint8_t* lastRow = image.GetRowPtr(usedHeight - 1);
    for (int y = usedHeight; y < image.GetHeight(); ++y)
        std::memcpy(image.GetRowPtr(y), lastRow, static_cast<std::size_t>(image.GetWidth()) * bytes);
}

// The buffer must have room for the whole chain, as each level is written straight after the one
// before with no gaps between rows. For 8 x 4 RGBA32 at depth 1, level 1 starts at byte 128 and
// takes 32 bytes. Depth is a count of slices that stays the same on each level, with all slices of
// a level side by side.
void CreateMipMap(std::uint8_t* data, int width, int height, int depth, int format)
{
    const int bytes = GetImageBytesPerPixel(format);
    if (data == nullptr || bytes == 0)
        return;
    const int levels = CalculateMipMapCount(width, height, 1);
    depth = std::max(depth, 1);
    std::uint8_t* previous = data;
    for (int level = 1; level < levels; ++level)
    {
        const int nextWidth = std::max(1, width / 2);
        const int nextHeight = std::max(1, height / 2);
        const std::size_t sliceBytes = static_cast<std::size_t>(width) * height * bytes;
        const std::size_t nextSliceBytes = static_cast<std::size_t>(nextWidth) * nextHeight * bytes;
        std::uint8_t* next = previous + sliceBytes * depth;
        // An odd side breaks the 2 x 2 pairing: 5 pixels become 2, so such a level goes through
        // the filtered blit, as do formats whose channels are not whole bytes.
        const bool halves = HasByteChannels(format) && (width == 1 || width % 2 == 0) && (height == 1 || height % 2 == 0);
        for (int slice = 0; slice < depth; ++slice)
        {
            if (halves)
            {
                HalveByteChannels(previous + sliceBytes * slice, width, height, bytes, next + nextSliceBytes * slice);
                continue;
            }
            ImageReference from(width, height, width * bytes, format, previous + sliceBytes * slice);
            ImageReference to(nextWidth, nextHeight, nextWidth * bytes, format, next + nextSliceBytes * slice);
            to.BlitImage(from, kBlitFiltered);
        }
        previous = next;
        width = nextWidth;
        height = nextHeight;
    }
}

void CopyCompressedImageWithPadding(int format, const std::uint8_t* source, int sourceWidth, int sourceHeight,
                                    std::uint8_t* destination, int destinationWidth, int destinationHeight,
                                    bool zeroFill)
{
    // Block bytes follow the format's own density, so that the copy never reads or writes more
    // than CalculateImageByteSize gives for either side (PVRTC packs 4 x 4 or 8 x 4 pixels into
    // 8 bytes; the formats of the block table take their bits per pixel).
    int blockWidth = 4;
    int blockHeight = 4;
    int blockBytes = 16;
    if (format == kTexFormatDXT1 || format == kTexFormatETC_RGB4 || format == kTexFormatATC_RGB4 ||
        format == kTexFormatPVRTC_RGB4 || format == kTexFormatPVRTC_RGBA4)
        blockBytes = 8;
    else if (format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2)
    {
        blockWidth = 8;
        blockBytes = 8;
    }
    else if (format >= 13 && format <= 20)
    {
        // Rounding a size of 1 x 1 up to the block size yields the dimensions of one block, and
        // the byte size of that image is then the bytes per block.
        blockWidth = 1;
        blockHeight = 1;
        RoundToBlockSize(format, blockWidth, blockHeight);
        blockBytes = static_cast<int>(CalculateImageByteSize(blockWidth, blockHeight, format));
    }
    // A partly covered block counts as a whole one: 6 pixels in blocks of 4 take 2 blocks.
    const auto blocks = [](int pixels, int block) { return (pixels + block - 1) / block; };
    const std::size_t sourceRowBytes = static_cast<std::size_t>(blocks(sourceWidth, blockWidth)) * blockBytes;
    const std::size_t destinationRowBytes = static_cast<std::size_t>(blocks(destinationWidth, blockWidth)) * blockBytes;
    const int sourceRows = blocks(sourceHeight, blockHeight);
    const int destinationRows = blocks(destinationHeight, blockHeight);
    // The smaller of the two row sizes is copied, so a destination smaller than the source
    // receives just its top left blocks. For DXT1 from 4 x 4 to 8 x 8, 8 bytes are copied and,
    // with zeroFill, the other 8 of that row and the 16 of the next are cleared. Without zeroFill
    // they keep what they held.
    const std::size_t copy = std::min(sourceRowBytes, destinationRowBytes);
    int row = 0;
    for (; row < std::min(sourceRows, destinationRows); ++row)
    {
        std::uint8_t* out = destination + destinationRowBytes * row;
        std::memcpy(out, source + sourceRowBytes * row, copy);
        if (zeroFill && copy < destinationRowBytes)
            std::memset(out + copy, 0, destinationRowBytes - copy);
    }
    if (zeroFill && row < destinationRows)
        std::memset(destination + destinationRowBytes * row, 0, destinationRowBytes * (destinationRows - row));
}

// Source blocks are read without gaps, while destination rows start at a stride taken from
// destinationWidth. That width must cover at least as many blocks as width, or rows would
// overwrite each other; extra blocks on the right are left untouched.
void ExpandDXT1BlocksTo16Bytes(const std::uint8_t* source, int width, int height, std::uint8_t* destination,
                               int destinationWidth)
{
    const int blocksAcross = (width + 3) / 4;
    const int blocksDown = (height + 3) / 4;
    const std::size_t destinationRowBytes = static_cast<std::size_t>((destinationWidth + 3) / 4) * 16;
    for (int by = 0; by < blocksDown; ++by)
    {
        std::uint8_t* out = destination + destinationRowBytes * by;
        for (int bx = 0; bx < blocksAcross; ++bx, source += 8, out += 16)
        {
            // The first half of a 16-byte DXT3 or DXT5 block holds alpha, and all bits set reads
            // as fully opaque in both. The DXT1 block becomes the colour half unchanged.
            std::memset(out, 0xFF, 8);
            std::memcpy(out + 8, source, 8);
        }
    }
}
