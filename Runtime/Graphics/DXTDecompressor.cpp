#include "Runtime/Graphics/DXTDecompressor.h"

#include "Runtime/Graphics/TextureFormat.h"

#include <squish.h>

#include <algorithm>
#include <cstring>

namespace
{
int SquishFlags(int format)
{
    switch (format)
    {
    case kTexFormatDXT1:
        return squish::kDxt1;
    case kTexFormatDXT3:
        return squish::kDxt3;
    default:
        return squish::kDxt5;
    }
}
} // namespace

bool IsDXTFormat(int format)
{
    return format >= kTexFormatDXT1 && format <= kTexFormatDXT5;
}

std::size_t GetDXTBlockBytes(int format)
{
    if (!IsDXTFormat(format))
        return 0;
    return format == kTexFormatDXT1 ? 8 : 16;
}

bool DecompressDXTImage(int format, int width, int height, const std::uint8_t* source, std::size_t sourceSize,
                        std::uint8_t* destination, std::size_t rowBytes)
{
    if (!IsDXTFormat(format) || width <= 0 || height <= 0 || source == nullptr || destination == nullptr)
        return false;
    if (rowBytes < static_cast<std::size_t>(width) * 4)
        return false;
    // Sizes come from asset files and scripts: a source short of the level's blocks is refused
    // rather than read past its end.
    const std::size_t blocks =
        static_cast<std::size_t>((width + 3) / 4) * static_cast<std::size_t>((height + 3) / 4);
    if (sourceSize < blocks * GetDXTBlockBytes(format))
        return false;
    // Block by block with whole block rows copied: the library's own image loop copies pixel by
    // pixel and hands the blocks to a thread team, which costs more than the decoding.
    const int flags = SquishFlags(format);
    const std::size_t blockBytes = GetDXTBlockBytes(format);
    const std::uint8_t* block = source;
    for (int y = 0; y < height; y += 4)
    {
        const int rows = std::min(4, height - y);
        for (int x = 0; x < width; x += 4, block += blockBytes)
        {
            std::uint8_t pixels[64];
            squish::Decompress(pixels, block, flags);
            const std::size_t rowLength = static_cast<std::size_t>(std::min(4, width - x)) * 4;
            for (int row = 0; row < rows; ++row)
                std::memcpy(destination + static_cast<std::size_t>(y + row) * rowBytes + static_cast<std::size_t>(x) * 4,
                            pixels + row * 16, rowLength);
        }
    }
    return true;
}
