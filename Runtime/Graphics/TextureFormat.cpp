/*
 * Answers questions about texture formats by pure arithmetic on the format number, with no shared
 * state. CalculateImageByteSize is the centre: it sends each format to block counting, the PVRTC
 * minimum sizes, the block table or plain rows. The mip functions build on it by adding up the
 * sizes of successive levels, so a wrong size for one format shifts each later level of its chain.
 */
#include "Runtime/Graphics/TextureFormat.h"

#include <algorithm>

namespace
{
struct BlockInfo
{
    int width;
    int height;
    int bitsPerPixel;
};

// Formats 13 to 20.
constexpr BlockInfo kBlockTable[8] = {{8, 8, 4}, {8, 4, 8}, {8, 4, 8}, {4, 4, 16},
                                      {4, 4, 16}, {4, 4, 16}, {4, 4, 32}, {8, 8, 4}};

bool IsBlockTableFormat(int format)
{
    return format >= 13 && format <= 20;
}

// log2 of the next power of two.
int CeilLog2(int value)
{
    // Value 5 passes 1, 2 and 4 and stops at 8, giving 3; values of 1 or less give 0. The bound of
    // 31 ends the loop before 1 would be shifted into the sign bit.
    int log = 0;
    while (log < 31 && (1 << log) < value)
        ++log;
    return log;
}
} // namespace

bool IsValidTextureFormat(int format)
{
    return (format >= 1 && format <= 20) || (format >= 30 && format <= 40);
}

bool IsCompressedTextureFormat(int format)
{
    return (format >= 10 && format <= 20) || (format >= 30 && format <= 36) || (format >= 38 && format <= 40);
}

int GetBytesPerPixel(int format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        return 1;
    case kTexFormatARGB4444:
    case kTexFormatRGB565:
    case kTexFormat2BytesPerPixel:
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

int ComputeRowBytes(int width, int format)
{
    return width * GetBytesPerPixel(format);
}

void RoundToBlockSize(int format, int& width, int& height)
{
    if (!IsBlockTableFormat(format))
        return;
    // Format 13 is entry 0 and format 20 entry 7, so the test above also guards the index. For
    // format 14, with 8 x 4 blocks, 10 x 5 becomes 16 x 8.
    const BlockInfo& block = kBlockTable[format - 13];
    width = (width + block.width - 1) / block.width * block.width;
    height = (height + block.height - 1) / block.height * block.height;
}

int GetDecodeBlockSize(int format)
{
    if ((format >= 10 && format <= 12) || format == 20 || (format >= 34 && format <= 36))
        return 4;
    if (format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2)
        return 16;
    if (format == kTexFormatPVRTC_RGB4 || format == kTexFormatPVRTC_RGBA4)
        return 8;
    return 1;
}

std::size_t CalculateImageByteSize(int width, int height, int format)
{
    // A negative size becomes 0 here; cast directly to an unsigned type it would turn into a huge
    // one.
    const std::size_t w = static_cast<std::size_t>(std::max(width, 0));
    const std::size_t h = static_cast<std::size_t>(std::max(height, 0));
    // Partial blocks count as whole ones: 5 x 5 pixels take 2 x 2 blocks, or 32 bytes in DXT1.
    const std::size_t blocks = ((w + 3) / 4) * ((h + 3) / 4);
    switch (format)
    {
    // ETC1 counts whole 8-byte blocks like DXT1: GL takes no less for sizes that are not
    // multiples of 4.
    case kTexFormatDXT1:
    case kTexFormatETC_RGB4:
    case kTexFormatATC_RGB4:
        return blocks * 8;
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatATC_RGBA8:
        return blocks * 16;
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
        // An 8 x 8 level is counted as 16 x 8: 256 bits, 32 bytes.
        return (std::max<std::size_t>(w, 16) * 2 * std::max<std::size_t>(h, 8) + 7) / 8;
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        return (std::max<std::size_t>(w, 8) * 4 * std::max<std::size_t>(h, 8) + 7) / 8;
    case 38:
    case 39:
    case 40:
        return 0;
    default:
        break;
    }
    if (IsBlockTableFormat(format))
    {
        int rw = static_cast<int>(w);
        int rh = static_cast<int>(h);
        RoundToBlockSize(format, rw, rh);
        return static_cast<std::size_t>(rw) * static_cast<std::size_t>(rh) *
               static_cast<std::size_t>(kBlockTable[format - 13].bitsPerPixel) / 8;
    }
    return static_cast<std::size_t>(ComputeRowBytes(static_cast<int>(w), format)) * h;
}

int CalculateMipMapCount(int width, int height, int depth)
{
    int largest = std::max(width, std::max(height, depth));
    int count = 1;
    while (largest >= 2)
    {
        largest >>= 1;
        ++count;
    }
    return count;
}

std::size_t CalculateMipMapOffset(int width, int height, int format, int level)
{
    std::size_t offset = 0;
    // Level 0 starts at offset 0. A 4 x 2 RGBA32 texture has levels of 32, 8 and 4 bytes, so level
    // 2 starts at 40.
    for (int i = 0; i < level; ++i)
        offset += CalculateImageByteSize(std::max(1, width >> i), std::max(1, height >> i), format);
    return offset;
}

std::size_t CalculateImageMipMapSize(int width, int height, int format)
{
    return CalculateMipMapOffset(width, height, format, CalculateMipMapCount(width, height, 1));
}

int GetMipLevelForSize(int width, int height, int targetWidth, int targetHeight)
{
    // From 1024 x 1024 to 200 x 200 each side gives 10 - 8, so level 2, which is 256 x 256.
    const int byWidth = CeilLog2(width) - CeilLog2(targetWidth);
    const int byHeight = CeilLog2(height) - CeilLog2(targetHeight);
    return std::max(0, std::max(byWidth, byHeight));
}
