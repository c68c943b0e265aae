/*
 * Moves pixels between engine images and GL textures. A table turns a format number into GL enums,
 * and ResolveUploadFormatGLES20 decides whether data goes up as it is, converted, or decoded in
 * software. The 2D and cube uploads check the source size before they bind the texture, then walk
 * the levels and hand them to a LevelUploader, whose false result ends the whole upload.
 * Sub-rectangle updates take uncompressed formats alone. The readback goes the other way, directly
 * into the image when the layouts match and through a temporary RGBA copy when they don't.
 */
#include "Runtime/GfxDevice/opengles20/TexturesGLES20.h"

#include "Platform/GLES/GLFunctions.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageBlitter.h"
#include "Runtime/Graphics/PVRTCDecompressor.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif
#ifndef GL_TEXTURE_MAX_LEVEL_APPLE
#define GL_TEXTURE_MAX_LEVEL_APPLE 0x813D
#endif

namespace
{
// Columns are internal format, format, type and fallback. An internal format of 0 means GL cannot
// take the data as it is, and the fallback then names the format to convert to: 5 and 6 become 4,
// 8 becomes 3, 9 becomes 1. Compressed rows need the internal format alone.
TextureFormatInfoGLES20 MakeTable(int format)
{
    switch (format)
    {
    case 1:
        return {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 0};
    case 2:
        return {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0};
    case 3:
        return {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 0};
    case 4:
        return {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 0};
    case 5:
    case 6:
        return {0, 0, 0, 4};
    case 7:
        return {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 0};
    case 8:
        return {0, 0, 0, 3};
    case 9:
        return {0, 0, 0, 1};
    case 10:
        return {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, 0};
    case 11:
        return {GL_COMPRESSED_RGBA_S3TC_DXT3_ANGLE, 0, 0, 0};
    case 12:
        return {GL_COMPRESSED_RGBA_S3TC_DXT5_ANGLE, 0, 0, 0};
    case 30:
        return {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0, 0, 0};
    case 31:
        return {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, 0, 0};
    case 32:
        return {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0, 0, 0};
    case 33:
        return {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, 0, 0};
    case 34:
        return {GL_ETC1_RGB8_OES, 0, 0, 0};
    case 37:
        return {GL_RGBA, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0};
    default:
        return {0, 0, 0, 0};
    }
}

// Filled once in the constructor, so a later lookup is a plain array index.
struct FormatTable
{
    TextureFormatInfoGLES20 rows[kTexFormatTableSize];
    FormatTable()
    {
        for (int f = 0; f < kTexFormatTableSize; ++f)
            rows[f] = MakeTable(f);
    }
};

const char* DecompressWarning(int format)
{
    if (format >= 30 && format <= 33)
        return "WARNING: PVRTC texture format is not supported, decompressing texture\n";
    if (format >= 10 && format <= 12)
        return "WARNING: DXT texture format is not supported, decompressing texture\n";
    if (format == 34)
        return "WARNING: ETC texture format is not supported, decompressing texture\n";
    if (format == 35 || format == 36)
        return "WARNING: ATC texture format is not supported, decompressing texture\n";
    return nullptr;
}

// Formats 30 to 33 are the ones that can be decoded here. Other compressed formats the device
// lacks are still marked for decompression, and RefuseUndecodable then stops them.
bool HasDecoder(int format)
{
    return format >= 30 && format <= 33;
}

void LogFormatted(const char* format, long long value)
{
    char message[160];
    std::snprintf(message, sizeof(message), format, value);
    ErrorString(message);
}

// Bytes the levels of one image read from their source.
std::size_t LevelsByteSize(int width, int height, int format, int mipCount)
{
    // A mipCount of 0 counts as one level. For 8x4 with three levels the sizes are 8x4, 4x2 and
    // 2x1; a side that reaches 1 stays there.
    std::size_t total = 0;
    for (int level = 0; level < std::max(mipCount, 1); ++level)
    {
        total += CalculateImageByteSize(width, height, format);
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }
    return total;
}

// One level into a GL target: decoded, converted or as it is.
class LevelUploader
{
public:
    LevelUploader(int sourceFormat, const UploadFormatGLES20& upload, FormatTableGLES table)
        : m_Source(sourceFormat), m_Upload(upload), m_Table(table)
    {
    }

    // False when the upload must end.
    bool Upload(GLenum target, int glLevel, const std::uint8_t* data, int width, int height, bool swapDXT)
    {
        // The enums come from the format that is sent to GL, which differs from the source format
        // after a conversion or decode.
        const TextureFormatInfoGLES20& info = m_Table(m_Upload.format);
        const void* pixels = data;
        if (m_Upload.decompress)
        {
            // The decoder is given at least 4x4 pixels, so small levels are decoded larger and
            // then packed. For a 2x2 level, row 1 moves from byte 16 to byte 8. Rows move towards
            // the start in ascending order, so none is overwritten before it has been copied.
            const int decodedWidth = std::max(width, 4);
            const int decodedHeight = std::max(height, 4);
            std::uint8_t* decoded = Buffer(static_cast<std::size_t>(decodedWidth) * decodedHeight * 4);
            if (!DecompressNativeTextureFormat(m_Source, decodedWidth, decodedHeight, data,
                                               CalculateImageByteSize(width, height, m_Source), decodedWidth,
                                               decodedHeight, decoded))
                return false;
            // The level is the top-left w x h of the decoded area.
            for (int row = 1; row < height && width != decodedWidth; ++row)
                std::memmove(decoded + static_cast<std::size_t>(row) * width * 4,
                             decoded + static_cast<std::size_t>(row) * decodedWidth * 4, static_cast<std::size_t>(width) * 4);
            if (swapDXT)
            {
                ConsolePrintf("swapping DXT channels\n");
                for (std::size_t p = 0; p < static_cast<std::size_t>(width) * height; ++p)
                {
                    std::swap(decoded[p * 4 + 0], decoded[p * 4 + 3]);
                    std::swap(decoded[p * 4 + 1], decoded[p * 4 + 2]);
                }
            }
            pixels = decoded;
        }
        else if (m_Upload.format != m_Source)
        {
            std::uint8_t* converted = Buffer(CalculateImageByteSize(width, height, m_Upload.format));
            // The cast is there because ImageReference takes a writable pointer; this image serves
            // as the source of the blit.
            ImageReference from(width, height, ComputeRowBytes(width, m_Source), m_Source, const_cast<std::uint8_t*>(data));
            ImageReference to(width, height, ComputeRowBytes(width, m_Upload.format), m_Upload.format, converted);
            // The buffer may still hold an earlier level, so a failed conversion sends zeros
            // instead of those old pixels.
            if (!BlitImage(from, to))
                std::memset(converted, 0, CalculateImageByteSize(width, height, m_Upload.format));
            pixels = converted;
        }
        // Reached when the chosen upload format has no GL row either. The caller stops here, and
        // levels already sent stay in the texture.
        if (info.internalFormat <= 0)
        {
            LogFormatted(m_Table == &GetFormatInfoGLES20 ? "Format not supported: %u!" : "Format not supported: %d!",
                         m_Upload.format);
            return false;
        }
        if (m_Upload.compressed)
        {
            GLint internal = 0;
            internal = info.internalFormat;
            // GL rejects a compressed level whose byte count does not match its format and size
            // exactly, so the size is computed for this level and not taken from the source
            // length.
            const std::size_t size = CalculateImageByteSize(width, height, m_Upload.format);
            GL().CompressedTexImage2D(target, glLevel, static_cast<GLenum>(internal), width, height, 0,
                                      static_cast<GLsizei>(size), pixels);
        }
        else
        {
            GL().TexImage2D(target, glLevel, info.internalFormat, width, height, 0, info.format, info.type, pixels);
        }
        return true;
    }

private:
    // One temporary buffer, sized by the first level that needs it.
    std::uint8_t* Buffer(std::size_t bytes)
    {
        // The buffer grows but does not shrink, so the smaller levels that follow reuse it. The
        // pointer holds until the next call, which may move the storage.
        if (m_Buffer.size() < bytes)
            m_Buffer.resize(bytes);
        return m_Buffer.data();
    }

    int m_Source;
    UploadFormatGLES20 m_Upload;
    FormatTableGLES m_Table;
    std::vector<std::uint8_t> m_Buffer;
};

// The error of a format the engine cannot decode: nothing would be uploaded but heap garbage.
bool RefuseUndecodable(const UploadFormatGLES20& upload, int format)
{
    // Formats that are sent as they are or merely converted pass, since decompress is not set for
    // them.
    if (!upload.decompress || HasDecoder(format))
        return false;
    LogFormatted("Texture format %d has no software decoder on this device; the texture is not uploaded", format);
    return true;
}

// An exact fit is accepted. A short source is refused as a whole, because the level walk would
// read past its end.
bool RefuseShortSource(std::size_t sourceSize, std::size_t needed)
{
    if (sourceSize >= needed)
        return false;
    char message[160];
    std::snprintf(message, sizeof(message), "Texture data too short: %zu bytes for %zu; the texture is not uploaded",
                  sourceSize, needed);
    ErrorString(message);
    return true;
}
} // namespace

// A number outside the table gets the all-zero row, so callers can look up a format without
// checking its range. The references stay valid for the rest of the program.
const TextureFormatInfoGLES20& GetFormatInfoGLES20(int format)
{
    static const FormatTable table;
    static const TextureFormatInfoGLES20 none{0, 0, 0, 0};
    return format >= 0 && format < kTexFormatTableSize ? table.rows[format] : none;
}

// The size is computed even when the format has no GL equivalent; internalFormat is then 0, and
// the caller has to look at it.
std::size_t GetCompressedImageSizeGLES20(int format, int width, int height, GLint& internalFormat)
{
    internalFormat = GetFormatInfoGLES20(format).internalFormat;
    return CalculateImageByteSize(width, height, format);
}

// A format goes through unchanged when it has a GL row and the device supports it. Otherwise a
// compressed one is marked for decoding and any other for conversion.
UploadFormatGLES20 ResolveUploadFormatGLES20(int format, FormatTableGLES table)
{
    UploadFormatGLES20 result{format, IsCompressedTextureFormat(format), false};
    const GfxCapabilities& caps = GetGraphicsCaps();
    // The range test must come first, as the format is used as an array index right after it.
    const bool supported = format >= 0 && format < kTexFormatTableSize && caps.supportsTextureFormat[format];
    if (table(format).internalFormat > 0 && supported)
        return result;
    if (result.compressed)
    {
        result.compressed = false;
        result.decompress = true;
        if (const char* warning = DecompressWarning(format))
            ConsolePrintf("%s", warning);
    }
    // Format 8 becomes 3 with the standard table. A PVRTC format has fallback 0 and so becomes
    // kTexFormatRGBA32, which matches the four bytes per pixel the decoder writes.
    const int fallback = table(format).fallback;
    result.format = fallback > 0 ? fallback : kTexFormatRGBA32;
    return result;
}

void UploadTexture2DGLES20(GfxDevice& device, TextureID texture, int dimension, const std::uint8_t* data,
                           std::size_t sourceSize, int width, int height, int format, int mipCount, int skipLevels,
                           FormatTableGLES table, int maxGLLevel)
{
    if (dimension != kTexDim2D)
    {
        LogFormatted("Incorrect texture dimension! (dimension = %d)", dimension);
        return;
    }
    const UploadFormatGLES20 upload = ResolveUploadFormatGLES20(format, table);
    // The needed size covers skipped levels too, because the loop still steps over their bytes. A
    // refusal happens before the bind, so the texture and the GL state stay as they were.
    if (RefuseUndecodable(upload, format) || RefuseShortSource(sourceSize, LevelsByteSize(width, height, format, mipCount)))
        return;
    device.SetTexture(0, texture, kTexDim2D);
    // Source rows are tightly packed. With GL's default alignment of 4, a 3-pixel RGB row of 9
    // bytes would be read as 12 and the image would shear.
    GL().PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GfxCapabilities& caps = GetGraphicsCaps();
    // At least one level is left to upload: with 4 levels, a request to skip 9 becomes 3. A
    // mipCount of 0 gives -1 here, which the outer max turns into 0.
    const int skip = std::max(0, std::min(mipCount - 1, skipLevels));
    if (caps.hasMipMaxLevel)
        GL().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL_APPLE, std::max(mipCount - 1, 0));
    LevelUploader uploader(format, upload, table);
    const bool swapDXT = upload.decompress && (format == kTexFormatDXT3 || format == kTexFormatDXT5);
    for (int level = 0; level < std::max(mipCount, 1); ++level)
    {
        // GL levels are numbered from the first one kept: with skip 1, source level 1 becomes GL
        // level 0. The maxGLLevel limit counts in those GL levels.
        if (level >= skip && level - skip <= maxGLLevel && width <= caps.maxTextureSize &&
            height <= caps.maxTextureSize &&
            !uploader.Upload(GL_TEXTURE_2D, level - skip, data, width, height, swapDXT))
            return;
        // Runs for skipped levels as well, so data stays in step with the size. The advance uses
        // the source format and must come before the halving, since it is the current level that
        // is stepped over.
        data += CalculateImageByteSize(width, height, format);
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }
}

void UploadTextureSubData2DGLES20(GfxDevice& device, TextureID texture, const std::uint8_t* data,
                                  std::size_t sourceSize, int mipLevel, int x, int y, int width, int height, int format,
                                  FormatTableGLES table)
{
    const UploadFormatGLES20 upload = ResolveUploadFormatGLES20(format, table);
    // A rectangle of a format that is compressed, or that would need decoding, is dropped without
    // a message.
    if (upload.compressed || upload.decompress ||
        RefuseShortSource(sourceSize, CalculateImageByteSize(width, height, format)))
        return;
    device.SetTexture(0, texture, kTexDim2D);
    GL().PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const TextureFormatInfoGLES20& info = table(upload.format);
    // No conversion is needed here, so GL reads straight from the caller's memory.
    if (upload.format == format)
    {
        GL().TexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, info.format, info.type, data);
        return;
    }
    // The vector starts out zeroed, so pixels the blit does not write go up as zeros.
    std::vector<std::uint8_t> converted(CalculateImageByteSize(width, height, upload.format));
    ImageReference from(width, height, ComputeRowBytes(width, format), format, const_cast<std::uint8_t*>(data));
    ImageReference to(width, height, ComputeRowBytes(width, upload.format), upload.format, converted.data());
    BlitImage(from, to);
    GL().TexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, info.format, info.type, converted.data());
}

void UploadTextureCubeGLES20(GfxDevice& device, TextureID texture, const std::uint8_t* data,
                             std::size_t sourceSize, std::size_t bytesPerFace, int size, int format, int mipCount)
{
    // The order must match the order of the faces in the source data, as the loop index picks
    // both.
    static const GLenum kFaces[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                                     GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                                     GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};
    const UploadFormatGLES20 upload = ResolveUploadFormatGLES20(format);
    const std::size_t faceBytes = LevelsByteSize(size, size, format, mipCount);
    // Faces start bytesPerFace apart, but the last one needs no padding after it. With 100 bytes
    // per face and 84 bytes of levels, 584 bytes are enough, not 600.
    if (RefuseUndecodable(upload, format) || RefuseShortSource(bytesPerFace, faceBytes) ||
        RefuseShortSource(sourceSize, bytesPerFace * 5 + faceBytes))
        return;
    device.SetTexture(0, texture, kTexDimCUBE);
    GL().PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // One uploader serves all six faces, so its temporary buffer is allocated for the first face
    // and used again by the others.
    LevelUploader uploader(format, upload, &GetFormatInfoGLES20);
    for (int face = 0; face < 6; ++face)
    {
        // Each face is found from its own offset and not from where the previous one ended, so
        // unused bytes between faces are skipped.
        const std::uint8_t* level = data + static_cast<std::size_t>(face) * bytesPerFace;
        int s = size;
        for (int mip = 0; mip < std::max(mipCount, 1); ++mip)
        {
            if (!uploader.Upload(kFaces[face], mip, level, s, s, false))
                return;
            level += CalculateImageByteSize(s, s, format);
            s = std::max(s / 2, 1);
        }
    }
}

// Reads from the framebuffer that is bound at the time of the call. An unlisted format, an invalid
// image, or a rectangle that is empty or leaves the image returns false before any GL call.
bool ReadbackImageGLES20(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    const int format = image.GetFormat();
    int bytesPerPixel = 0;
    switch (format)
    {
    case kTexFormatAlpha8:
        bytesPerPixel = 1;
        break;
    case kTexFormatRGB24:
        bytesPerPixel = 3;
        break;
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
        bytesPerPixel = 4;
        break;
    default:
        return false;
    }
    if (!image.IsValid() || width <= 0 || height <= 0 || destX < 0 || destY < 0 || destX + width > image.GetWidth() ||
        destY + height > image.GetHeight())
        return false;
    GL().PixelStorei(GL_PACK_ALIGNMENT, 1);
    std::uint8_t* destination = image.GetRowPtr(destY) + static_cast<std::size_t>(destX) * bytesPerPixel;
    // GL writes rows back to back; straight reads need the image's rows to be exactly that wide.
    const bool packed = width * bytesPerPixel == image.GetRowBytes();
    // OpenGL ES 2.0 accepts RGBA with unsigned bytes for ordinary colour buffers. Beyond that it
    // offers one pair of the implementation's choice, so other formats are read directly just when
    // that pair equals their table row.
    bool straight = format == kTexFormatRGBA32;
    if (!straight)
    {
        GLint readFormat = 0, readType = 0;
        GL().GetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &readFormat);
        GL().GetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &readType);
        const TextureFormatInfoGLES20& info = GetFormatInfoGLES20(format);
        straight = static_cast<GLenum>(readFormat) == info.format && static_cast<GLenum>(readType) == info.type &&
                   info.format != 0;
    }
    // Both conditions are needed: a 5-pixel Alpha8 image with 8-byte rows takes the slower path
    // even if the format matches, because GL would write its rows 5 bytes apart.
    if (straight && packed)
    {
        const TextureFormatInfoGLES20& info = GetFormatInfoGLES20(format == kTexFormatRGBA32 ? 4 : format);
        GL().ReadPixels(x, y, width, height, info.format, info.type, destination);
        return true;
    }
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    GL().ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    ImageReference from(width, height, width * 4, kTexFormatRGBA32, rgba.data());
    // This view starts at the rectangle's first pixel but keeps the image's row length, so the
    // blit fills the rectangle and steps over the pixels beside it.
    ImageReference to(width, height, image.GetRowBytes(), format, destination);
    return BlitImage(from, to);
}
