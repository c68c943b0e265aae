#pragma once

#include "Runtime/GfxDevice/TextureID.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <climits>
#include <cstdint>

class GfxDevice;
class ImageReference;

struct TextureFormatInfoGLES20
{
    GLint internalFormat = 0; // 0: no GL format
    GLenum format = 0;
    GLenum type = 0;
    int fallback = 0; // 0: RGBA32
};

const TextureFormatInfoGLES20& GetFormatInfoGLES20(int format);
// A device's format table; the ES 1.x device shares the uploads with its own rows.
using FormatTableGLES = const TextureFormatInfoGLES20& (*)(int format);
// The internal format and the bytes of one compressed level.
std::size_t GetCompressedImageSizeGLES20(int format, int width, int height, GLint& internalFormat);

struct UploadFormatGLES20
{
    int format;
    bool compressed; // uploaded block-compressed
    bool decompress; // decoded in software first
};
// The format to upload as; a compressed format the device lacks prints its warning.
UploadFormatGLES20 ResolveUploadFormatGLES20(int format, FormatTableGLES table = &GetFormatInfoGLES20);

// The uploads check the levels they read against sourceSize and refuse a short source whole.
// GL level numbers above maxGLLevel are not uploaded.
void UploadTexture2DGLES20(GfxDevice& device, TextureID texture, int dimension, const std::uint8_t* data,
                           std::size_t sourceSize, int width, int height, int format, int mipCount, int skipLevels,
                           FormatTableGLES table = &GetFormatInfoGLES20, int maxGLLevel = INT_MAX);
void UploadTextureSubData2DGLES20(GfxDevice& device, TextureID texture, const std::uint8_t* data,
                                  std::size_t sourceSize, int mipLevel, int x, int y, int width, int height,
                                  int format, FormatTableGLES table = &GetFormatInfoGLES20);
void UploadTextureCubeGLES20(GfxDevice& device, TextureID texture, const std::uint8_t* data,
                             std::size_t sourceSize, std::size_t bytesPerFace, int size, int format, int mipCount);
// Reads the rectangle of the current target into the image at (destX, destY); false for an
// unsupported destination format or a rectangle that does not fit the image.
bool ReadbackImageGLES20(ImageReference& image, int x, int y, int width, int height, int destX, int destY);
