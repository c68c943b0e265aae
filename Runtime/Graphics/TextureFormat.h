#pragma once

#include <cstddef>

// Engine texture formats as asset files and the devices number them. Numbers without a name
// here are unused by this engine's formats but keep their place in the per-format tables.
enum TextureFormat
{
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2, // 16-bit, 4 bits per channel
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormat16BytesPerPixel = 6,
    kTexFormatRGB565 = 7,
    kTexFormat3BytesPerPixel = 8,
    kTexFormat2BytesPerPixel = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    kTexFormatBGRA32 = 37,
};

// Per-format tables cover formats 0 to 40.
constexpr int kTexFormatTableSize = 41;

// 1 to 20 and 30 to 40.
bool IsValidTextureFormat(int format);
// Formats 10-20, 30-36 and 38-40.
bool IsCompressedTextureFormat(int format);
// Storage of the uncompressed formats 1 to 9 and 37; 0 for compressed and unknown ones.
int GetBytesPerPixel(int format);
// Bytes per row of an uncompressed format (0 for compressed or unknown ones).
int ComputeRowBytes(int width, int format);
// Bytes of one image level: uncompressed rows, 4 x 4 blocks for DXT, ETC1 and ATC, PVRTC with
// its minimum sizes (16 x 8 at 2 bpp, 8 x 8 at 4 bpp), the block table of formats 13-20, and 0
// for 38-40 and unknown formats.
std::size_t CalculateImageByteSize(int width, int height, int format);
// Raises the sizes to whole blocks of formats 13-20; other formats are left as they are.
void RoundToBlockSize(int format, int& width, int& height);
// The pixel granularity at which compressed data is decoded for reading (1 for the others).
int GetDecodeBlockSize(int format);

// 1 + floor(log2 of the largest side); 1 for sizes below 2.
int CalculateMipMapCount(int width, int height, int depth = 1);
// Bytes of the levels before the given one.
std::size_t CalculateMipMapOffset(int width, int height, int format, int level);
// Bytes of the whole chain.
std::size_t CalculateImageMipMapSize(int width, int height, int format);
// The level whose size comes closest to the target from above (0 when the target is larger).
int GetMipLevelForSize(int width, int height, int targetWidth, int targetHeight);

enum RenderTextureFormat
{
    kRTFormatARGB32 = 0,
    kRTFormatDepth = 1,
    kRTFormatHDR = 2, // what the default HDR format stands for without a device answer
    kRTFormatDepthAlternate = 3,
    kRTFormatRGB565 = 4,
    kRTFormatARGB4444 = 5,
    kRTFormatARGB1555 = 6,
    kRTFormatDefault = 7,
    kRTFormatDefaultHDR = 9,
};

// Per-format tables cover render-texture formats 0 to 10.
constexpr int kRTFormatTableSize = 11;

constexpr bool IsDepthRenderTextureFormat(int format)
{
    return format == kRTFormatDepth || format == kRTFormatDepthAlternate;
}
