#pragma once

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
