/*
 * Reads and writes single pixels, rectangles and bilinear samples of raw image memory, turning
 * stored bytes into colours and back. Reads take one of two paths: uncompressed formats are
 * addressed directly by byte offset, while DXT data is first decoded, whole 4 x 4 blocks at a
 * time, into a temporary RGBA area from which the wanted texels are picked. Single-pixel access
 * and bilinear sampling wrap or clamp coordinates that fall outside, whereas the rectangle
 * functions refuse them with a logged error. Writing covers fewer formats than reading: DXT and
 * BGRA32 can be read but not stored. No state is kept between calls.
 */
#include "Runtime/Graphics/ImagePixelAccess.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/DXTDecompressor.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr const char* kImageSourceFile = "Runtime/Graphics/Image";
constexpr const char* kUnsupportedRead =
    "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8 or DXT";
constexpr const char* kUnsupportedWrite = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";
constexpr ColorRGBA32 kOpaqueWhite(255, 255, 255, 255);
// Decode buffers below this live on the stack.
constexpr std::size_t kStackDecodeBytes = 2000;
// Texel coordinates of bilinear reads are kept within this, so that they convert to int and one
// more column or row does not overflow.
constexpr float kMaxBilinearCoordinate = 1 << 30;

// The caller passes its own __LINE__, so the log tells apart the checks that share a message.
void ReportError(const char* message, int line)
{
    LogMessage(message, 0, kImageSourceFile, line, kLogModeError);
}

bool IsReadableUncompressed(int format)
{
    return format == kTexFormatARGB32 || format == kTexFormatRGBA32 || format == kTexFormatBGRA32 ||
           format == kTexFormatRGB24 || format == kTexFormatAlpha8;
}

// BGRA32 is missing here although it is readable, so a format added to one list does not become
// usable in the other direction by itself.
bool IsWritable(int format)
{
    return format == kTexFormatARGB32 || format == kTexFormatRGBA32 || format == kTexFormatRGB24 ||
           format == kTexFormatAlpha8;
}

// Expects a format that IsReadableUncompressed accepts, because anything unlisted is read as
// BGRA32. Channels the format does not store come back as 255, so Alpha8 gives white with the
// stored alpha and RGB24 is opaque.
ColorRGBA32 ReadUncompressed(const std::uint8_t* p, int format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        return ColorRGBA32(255, 255, 255, p[0]);
    case kTexFormatRGB24:
        return ColorRGBA32(p[0], p[1], p[2], 255);
    case kTexFormatRGBA32:
        return ColorRGBA32(p[0], p[1], p[2], p[3]);
    case kTexFormatARGB32:
        return ColorRGBA32(p[1], p[2], p[3], p[0]);
    default: // BGRA32
        return ColorRGBA32(p[2], p[1], p[0], p[3]);
    }
}

// Decodes block rows blockBottom up to blockTop and block columns blockLeft up to blockRight (both
// ends exclusive) into area, pixel rows (blockRight - blockLeft) x 16 bytes apart. The area starts
// cleared so that a refused decode never shows earlier memory.
void DecodeDXTArea(const std::uint8_t* data, int width, int format, int blockLeft, int blockRight, int blockBottom,
                   int blockTop, std::uint8_t* area)
{
    const int areaWidth = (blockRight - blockLeft) * 4;
    const std::size_t rowBytes = static_cast<std::size_t>(areaWidth) * 4;
    std::memset(area, 0, rowBytes * static_cast<std::size_t>(blockTop - blockBottom) * 4);
    // Partial blocks at the right edge are stored whole, so the count rounds up: a width of 10
    // gives (10 + 3) / 4 = 3 blocks per row.
    const int blocksAcross = (std::max(width, 4) + 3) / 4;
    const std::size_t blockBytes = GetDXTBlockBytes(format);
    const std::size_t rowSpan = static_cast<std::size_t>(blockRight - blockLeft) * blockBytes;
    // One block row is decoded per pass because the area may be narrower than the texture, so
    // consecutive rows of wanted blocks are not adjacent in data. With 3 blocks across, block row
    // 1 and blockLeft 1 start at block 1 * 3 + 1 = 4.
    for (int by = blockBottom; by < blockTop; ++by)
    {
        const std::uint8_t* blocks = data + (static_cast<std::size_t>(by) * blocksAcross + blockLeft) * blockBytes;
        DecompressDXTImage(format, areaWidth, 4, blocks, rowSpan,
                           area + static_cast<std::size_t>(by - blockBottom) * 4 * rowBytes, rowBytes);
    }
}

std::uint8_t ToByte(float value)
{
    // Written so that NaN, which every comparison fails, stores 0.
    const float clamped = value > 0.0f ? std::min(value, 1.0f) : 0.0f;
    // Adding 0.5 rounds to nearest instead of truncating: 0.5 becomes 127.5 + 0.5 = 128, and 1.0
    // becomes 255.5, which truncates to 255.
    return static_cast<std::uint8_t>(clamped * 255.0f + 0.5f);
}

// A texel coordinate of a bilinear read that converts to int: NaN becomes 0.
float ClampBilinearCoordinate(float value)
{
    // std::clamp would hand NaN back unchanged, and converting NaN to int is undefined, so it is
    // caught first. Infinities are handled by the clamp.
    if (std::isnan(value))
        return 0.0f;
    return std::clamp(value, -kMaxBilinearCoordinate, kMaxBilinearCoordinate);
}

// Expects a format that IsWritable accepts, because anything unlisted is stored as a single alpha
// byte. RGB24 drops the alpha and Alpha8 drops the colour.
void StorePixel(std::uint8_t* p, int format, const ColorRGBAf& color)
{
    switch (format)
    {
    case kTexFormatARGB32:
        p[0] = ToByte(color.a);
        p[1] = ToByte(color.r);
        p[2] = ToByte(color.g);
        p[3] = ToByte(color.b);
        break;
    case kTexFormatRGBA32:
        p[0] = ToByte(color.r);
        p[1] = ToByte(color.g);
        p[2] = ToByte(color.b);
        p[3] = ToByte(color.a);
        break;
    case kTexFormatRGB24:
        p[0] = ToByte(color.r);
        p[1] = ToByte(color.g);
        p[2] = ToByte(color.b);
        break;
    default: // Alpha8
        p[0] = ToByte(color.a);
        break;
    }
}

// The message of the last failing bound check, or null when the rectangle lies inside.
bool CheckRectangle(int x, int y, int blockWidth, int blockHeight, int width, int height, std::string& message)
{
    // All four checks run even after one has failed, so a later failure overwrites the message of
    // an earlier one. When the rectangle lies inside, message is left as it was.
    bool inside = true;
    if (x < 0)
    {
        message = FormatString("Texture rectangle is out of bounds (%d < 0)", x);
        inside = false;
    }
    if (y < 0)
    {
        message = FormatString("Texture rectangle is out of bounds (%d < 0)", y);
        inside = false;
    }
    // The sum is taken in 64 bits, since x + blockWidth could overflow an int and wrap to a
    // negative value that passes the test.
    if (static_cast<long long>(x) + blockWidth > width)
    {
        message = FormatString("Texture rectangle is out of bounds (%d + %d > %d)", x, blockWidth, width);
        inside = false;
    }
    if (static_cast<long long>(y) + blockHeight > height)
    {
        message = FormatString("Texture rectangle is out of bounds (%d + %d > %d)", y, blockHeight, height);
        inside = false;
    }
    return inside;
}
} // namespace

// Mode 1 clamps to the edge and every other value repeats. With size 4, coordinate -1 gives 0 when
// clamped and 3 when repeated; coordinate 5 gives 3 and 1. A size of zero or less gives 0, which
// also keeps the remainder from dividing by zero.
int WrapCoordinate(int coordinate, int size, int wrapMode)
{
    if (wrapMode == 1)
    {
        if (size <= 0 || coordinate < 0)
            return 0;
        return coordinate > size - 1 ? size - 1 : coordinate;
    }
    if (size <= 0)
        return 0;
    // The remainder first: raising a coordinate near INT_MIN by a multiple of size overflows.
    const int wrapped = coordinate % size;
    return wrapped < 0 ? wrapped + size : wrapped;
}

// Missing data or an empty image gives opaque white without a log entry, while an unsupported
// format gives the same colour and logs an error.
ColorRGBA32 GetImagePixel(const std::uint8_t* data, int width, int height, int format, int x, int y, int wrapMode,
                          int rowPixels)
{
    if (data == nullptr || width <= 0 || height <= 0)
        return kOpaqueWhite;
    x = WrapCoordinate(x, width, wrapMode);
    y = WrapCoordinate(y, height, wrapMode);
    if (IsReadableUncompressed(format))
    {
        // rowPixels is the distance between rows in pixels, not bytes, for images with padded
        // rows; zero or less means rows are tightly packed. The DXT path does not use it.
        const int stride = rowPixels > 0 ? rowPixels : width;
        const std::size_t offset = (static_cast<std::size_t>(y) * stride + x) * GetBytesPerPixel(format);
        return ReadUncompressed(data + offset, format);
    }
    if (IsDXTFormat(format))
    {
        // Holds exactly one decoded block, 4 x 4 texels of 4 bytes. Pixel (5, 6) lies in block (1,
        // 1) at texel (1, 2), so it is read from byte (2 * 4 + 1) * 4 = 36.
        std::uint8_t rgba[64];
        DecodeDXTArea(data, width, format, x / 4, x / 4 + 1, y / 4, y / 4 + 1, rgba);
        const std::uint8_t* p = rgba + ((y % 4) * 4 + (x % 4)) * 4;
        return ColorRGBA32(p[0], p[1], p[2], p[3]);
    }
    ReportError(kUnsupportedRead, __LINE__);
    return kOpaqueWhite;
}

// Fills output row by row, starting with row y, so it must have room for blockWidth * blockHeight
// colours. Every failing check returns before the first write, leaving output untouched.
bool GetImagePixelBlock(const std::uint8_t* data, int width, int height, int format, int x, int y, int blockWidth,
                        int blockHeight, ColorRGBAf* output, int rowPixels)
{
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        ReportError("Width and height must be positive", __LINE__);
        return false;
    }
    std::string message;
    if (!CheckRectangle(x, y, blockWidth, blockHeight, width, height, message))
    {
        ReportError(message.c_str(), __LINE__);
        return false;
    }
    if (data == nullptr)
        return false;
    if (IsReadableUncompressed(format))
    {
        const int bytes = GetBytesPerPixel(format);
        const int stride = rowPixels > 0 ? rowPixels : width;
        for (int row = 0; row < blockHeight; ++row)
        {
            const std::uint8_t* p = data + (static_cast<std::size_t>(y + row) * stride + x) * bytes;
            for (int column = 0; column < blockWidth; ++column, p += bytes)
                *output++ = ColorRGBAf(ReadUncompressed(p, format));
        }
        return true;
    }
    if (!IsDXTFormat(format))
    {
        ReportError(kUnsupportedRead, __LINE__);
        return false;
    }

    // The block rows that cover the rectangle, widened outward to whole blocks.
    const int left = x / 4 * 4;
    // Left and bottom round down and right and top round up to multiples of 4. For x = 3 and
    // blockWidth = 2, left is 0 and right is (3 + 2 + 3) / 4 * 4 = 8, so both blocks that the two
    // columns touch are decoded.
    const int bottom = y / 4 * 4;
    const int right = (x + blockWidth + 3) / 4 * 4;
    const int top = (y + blockHeight + 3) / 4 * 4;
    const int areaWidth = right - left;
    const std::size_t bytes = static_cast<std::size_t>(areaWidth) * (top - bottom) * 4;
    // Small reads avoid an allocation: a 2 x 2 read that straddles four blocks needs 8 x 8 x 4 =
    // 256 bytes, while a 24 x 24 area needs 2304 and goes to the heap.
    std::uint8_t stackBuffer[kStackDecodeBytes];
    std::uint8_t* area = bytes < kStackDecodeBytes
                             ? stackBuffer
                             : static_cast<std::uint8_t*>(MallocWithLabel(bytes, kMemTexture));
    if (area == nullptr)
        return false;
    DecodeDXTArea(data, width, format, left / 4, right / 4, bottom / 4, top / 4, area);
    for (int row = 0; row < blockHeight; ++row)
    {
        // The area begins at (left, bottom) rather than at the rectangle, so the differences y -
        // bottom and x - left skip the extra texels.
        const std::uint8_t* p = area + (static_cast<std::size_t>(y - bottom + row) * areaWidth + (x - left)) * 4;
        for (int column = 0; column < blockWidth; ++column, p += 4)
            *output++ = ColorRGBAf(ColorRGBA32(p[0], p[1], p[2], p[3]));
    }
    // Only a heap area may be freed, and with the same label it was allocated under.
    if (area != stackBuffer)
        FreeWithLabel(area, kMemTexture);
    return true;
}

// Coordinates are scaled by the size with no half-texel shift, so u = 0.5 on a width of 4 lands
// exactly on column 2 and takes nothing from column 3.
ColorRGBAf GetImagePixelBilinear(const std::uint8_t* data, int width, int height, int format, int wrapMode, float u,
                                 float v)
{
    if (!IsReadableUncompressed(format) && !IsDXTFormat(format))
    {
        ReportError(kUnsupportedRead, __LINE__);
        return ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    }
    const float fx = ClampBilinearCoordinate(u * static_cast<float>(width));
    const float fy = ClampBilinearCoordinate(v * static_cast<float>(height));
    // floor rather than a plain cast, which would round -0.25 to 0 and leave a negative blend
    // weight; floor gives -1 and a weight of 0.75.
    const int ix = static_cast<int>(std::floor(fx));
    const int iy = static_cast<int>(std::floor(fy));
    ColorRGBAf texels[4];
    const bool touchesEdge = ix < 0 || ix + 1 >= width || iy < 0 || iy + 1 >= height;
    // An interior DXT sample fetches its four texels in one call, decoding each block involved
    // once. At an edge the neighbours must be wrapped or clamped, which the block read would
    // reject as out of bounds, so they are fetched singly.
    if (IsDXTFormat(format) && !touchesEdge)
    {
        if (!GetImagePixelBlock(data, width, height, format, ix, iy, 2, 2, texels))
            return ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    }
    else
    {
        texels[0] = ColorRGBAf(GetImagePixel(data, width, height, format, ix, iy, wrapMode));
        texels[1] = ColorRGBAf(GetImagePixel(data, width, height, format, ix + 1, iy, wrapMode));
        texels[2] = ColorRGBAf(GetImagePixel(data, width, height, format, ix, iy + 1, wrapMode));
        texels[3] = ColorRGBAf(GetImagePixel(data, width, height, format, ix + 1, iy + 1, wrapMode));
    }
    const float tx = fx - static_cast<float>(ix);
    const float ty = fy - static_cast<float>(iy);
    const ColorRGBAf lower = texels[0] * (1.0f - tx) + texels[1] * tx;
    const ColorRGBAf upper = texels[2] * (1.0f - tx) + texels[3] * tx;
    return lower * (1.0f - ty) + upper * ty;
}

void SetImagePixel(ImageReference& image, int x, int y, int wrapMode, const ColorRGBAf& color)
{
    const int format = image.GetFormat();
    if (!IsWritable(format))
    {
        ReportError(kUnsupportedWrite, __LINE__);
        return;
    }
    if (!image.IsValid())
        return;
    x = WrapCoordinate(x, image.GetWidth(), wrapMode);
    y = WrapCoordinate(y, image.GetHeight(), wrapMode);
    // GetRowPtr supplies the start of the row, so only the offset within the row is worked out
    // here.
    StorePixel(image.GetRowPtr(y) + static_cast<std::size_t>(x) * GetBytesPerPixel(format), format, color);
}

// Takes blockWidth * blockHeight colours from input, row by row, and assumes that rows in data are
// tightly packed. All checks come before the first store, so a refused call changes nothing.
bool SetImagePixelBlock(std::uint8_t* data, int width, int height, int format, int x, int y, int blockWidth,
                        int blockHeight, std::size_t arrayLength, const ColorRGBAf* input)
{
    if (IsCompressedTextureFormat(format))
    {
        ReportError(kUnsupportedWrite, __LINE__);
        return false;
    }
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        ReportError("Width and height must be positive", __LINE__);
        return false;
    }
    const long long count = static_cast<long long>(blockWidth) * blockHeight;
    // The product is formed in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass for any
    // array length.
    if (count > std::numeric_limits<int>::max() || static_cast<std::size_t>(count) > arrayLength)
    {
        ReportError("Array size must be at least width*height", __LINE__);
        return false;
    }
    std::string message;
    if (!CheckRectangle(x, y, blockWidth, blockHeight, width, height, message))
    {
        ReportError("Texture rectangle is out of bounds", __LINE__);
        return false;
    }
    // Catches uncompressed formats that cannot be stored, such as BGRA32, which the
    // compressed-format test above lets through.
    if (!IsWritable(format))
    {
        ReportError(kUnsupportedWrite, __LINE__);
        return false;
    }
    if (data == nullptr)
        return false;
    const int bytes = GetBytesPerPixel(format);
    for (int row = 0; row < blockHeight; ++row)
    {
        std::uint8_t* p = data + (static_cast<std::size_t>(y + row) * width + x) * bytes;
        for (int column = 0; column < blockWidth; ++column, p += bytes)
            StorePixel(p, format, *input++);
    }
    return true;
}
