#include "Runtime/Graphics/ImageConversion.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <png.h>
#include <squish.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace
{
constexpr std::size_t kReservedPNGBytes = 4096;
// Speed over size: these PNGs are screenshots and script captures.
constexpr int kPNGCompressionLevel = 1;

void AppendToBuffer(png_structp png, png_bytep data, png_size_t length)
{
    auto* buffer = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    buffer->insert(buffer->end(), data, data + length);
}

void FlushNothing(png_structp)
{
}

// Writes 8-bit RGB or RGBA rows; libpng reports failures by longjmp, so nothing with a destructor
// lives in this frame.
bool WritePNGRows(const ImageReference& image, int colorType, std::vector<std::uint8_t>& buffer)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &buffer, &AppendToBuffer, &FlushNothing);
    png_set_compression_level(png, kPNGCompressionLevel);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.GetWidth()), static_cast<png_uint_32>(image.GetHeight()),
                 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The image keeps its bottom row first.
    for (int row = image.GetHeight() - 1; row >= 0; --row)
        png_write_row(png, image.GetRowPtr(row));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
constexpr const char* kImageConversionSourceFile = "Runtime/Graphics/ImageConversion.cpp";

void LogLibraryMessage(const char* message, int mode)
{
    LogMessage(message, 0, kImageConversionSourceFile, 0, mode);
}

// The question mark shown for bytes that decode as nothing: the red columns of each row, bottom
// row first, as bits (bit c = column c).
constexpr std::uint8_t kPlaceholderRedColumns[8] = {0x18, 0x18, 0x00, 0x18, 0x30, 0x66, 0x66, 0x3C};
constexpr int kPlaceholderSize = 8;

void WritePlaceholderImage(std::uint8_t* pixels)
{
    for (int row = 0; row < kPlaceholderSize; ++row)
    {
        for (int column = 0; column < kPlaceholderSize; ++column)
        {
            const bool red = (kPlaceholderRedColumns[row] >> column) & 1;
            std::uint8_t* pixel = pixels + (row * kPlaceholderSize + column) * 3;
            pixel[0] = 255;
            pixel[1] = red ? 0 : 255;
            pixel[2] = red ? 0 : 255;
        }
    }
}

// Deflate expands a byte to at most 1032 (two bits for a 258-byte match).
constexpr std::uint64_t kMaxDeflateExpansion = 1032;

// A header's size is believed only when the device could hold the texture and the bytes could
// hold the image: anything else would size the decode and the compression by a claim.
bool AcceptDeclaredImageSize(std::uint64_t width, std::uint64_t height, std::uint64_t codedBytes,
                             std::size_t size)
{
    const int maxTextureSize = GetGraphicsCaps().maxTextureSize;
    if (maxTextureSize > 0 && (width > static_cast<std::uint64_t>(maxTextureSize) ||
                               height > static_cast<std::uint64_t>(maxTextureSize)))
    {
        LogLibraryMessage(FormatString("Image of %llu x %llu pixels is larger than the maximum texture size %d",
                                       static_cast<unsigned long long>(width),
                                       static_cast<unsigned long long>(height), maxTextureSize)
                              .c_str(),
                          kLogModeWarning);
        return false;
    }
    if (codedBytes > static_cast<std::uint64_t>(size))
    {
        LogLibraryMessage(FormatString("Image of %llu x %llu pixels cannot be held by its %llu bytes",
                                       static_cast<unsigned long long>(width),
                                       static_cast<unsigned long long>(height),
                                       static_cast<unsigned long long>(size))
                              .c_str(),
                          kLogModeWarning);
        return false;
    }
    return true;
}

bool SupportsDXT()
{
    const GfxCapabilities& caps = GetGraphicsCaps();
    return caps.supportsTextureFormat[kTexFormatDXT1] && caps.supportsTextureFormat[kTexFormatDXT5];
}

// Re-initialises the texture when its size or format differ from the image, then checks that
// the result really has the image's size: a refused InitTexture must not leave rows of the new
// width to be written into the old pixels.
bool PrepareTexture(Texture2D& texture, int width, int height, int format)
{
    if (texture.GetDataWidth() != width || texture.GetDataHeight() != height || texture.GetTextureFormat() != format)
    {
        const int mipFlags = texture.HasMipMap() ? Texture2D::kMipmapMask : 0;
        if (!texture.InitTexture(width, height, format, mipFlags, 1))
            return false;
    }
    return texture.GetDataWidth() == width && texture.GetDataHeight() == height && texture.HasPixels();
}

// The RGBA32 buffer the compressed path decodes into: the whole chain when the texture has
// mips. Null when a level's size or the sum does not fit.
std::uint8_t* AllocateDecodeBuffer(int width, int height, bool mipChain)
{
    const int levels = mipChain ? CalculateMipMapCount(width, height, 1) : 1;
    std::uint64_t total = 0;
    for (int level = 0; level < levels; ++level)
    {
        const int levelWidth = std::max(1, width >> level);
        const int levelHeight = std::max(1, height >> level);
        if (!MultiplyFitsImageSize(levelWidth, levelHeight))
            return nullptr;
        total += static_cast<std::uint64_t>(levelWidth) * levelHeight * 4;
        if (total > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            return nullptr;
    }
    return static_cast<std::uint8_t*>(AllocateWithLabel(static_cast<std::size_t>(total), 16, kMemTextureTemp));
}

// Where decoded rows go: the compressed path's buffer or image 0, level 0 of the texture.
// Returns false when there is none of the image's exact size.
bool PrepareDestination(Texture2D& texture, int width, int height, bool compress, std::uint8_t*& buffer,
                        ImageReference& destination)
{
    if (compress)
    {
        buffer = AllocateDecodeBuffer(width, height, texture.HasMipMap());
        if (buffer == nullptr)
            return false;
        destination = ImageReference(width, height, width * 4, kTexFormatRGBA32, buffer);
    }
    else if (!texture.GetImageReference(&destination, 0, 0))
        return false;
    return destination.GetWidth() == width && destination.GetHeight() == height;
}

// ---- JPEG ------------------------------------------------------------------------------------

struct JPEGErrorManager
{
    jpeg_error_mgr manager;
    std::jmp_buf recovery;
};

void JPEGOutputMessage(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    LogLibraryMessage(message, kLogModeWarning);
}

[[noreturn]] void JPEGErrorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    std::longjmp(reinterpret_cast<JPEGErrorManager*>(info->err)->recovery, 1);
}

struct JPEGMemorySource
{
    jpeg_source_mgr manager;
    JOCTET endOfImage[2];
};

void JPEGSourceNothing(j_decompress_ptr)
{
}

// Past the data: warn once per refill and hand the library an end-of-image marker, so a cut file
// decodes as far as it goes.
boolean JPEGFillInputBuffer(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<JPEGMemorySource*>(info->src);
    WARNMS(info, JWRN_JPEG_EOF);
    source->endOfImage[0] = 0xFF;
    source->endOfImage[1] = JPEG_EOI;
    source->manager.next_input_byte = source->endOfImage;
    source->manager.bytes_in_buffer = 2;
    return TRUE;
}

void JPEGSkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = info->src;
    while (count > static_cast<long>(source->bytes_in_buffer))
    {
        count -= static_cast<long>(source->bytes_in_buffer);
        (*source->fill_input_buffer)(info);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<std::size_t>(count);
}

void SetJPEGMemorySource(j_decompress_ptr info, const std::uint8_t* data, std::size_t size)
{
    auto* source = static_cast<JPEGMemorySource*>(
        (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JPEGMemorySource)));
    source->manager.init_source = &JPEGSourceNothing;
    source->manager.fill_input_buffer = &JPEGFillInputBuffer;
    source->manager.skip_input_data = &JPEGSkipInputData;
    source->manager.resync_to_restart = &jpeg_resync_to_restart;
    source->manager.term_source = &JPEGSourceNothing;
    source->manager.next_input_byte = data;
    source->manager.bytes_in_buffer = size;
    info->src = &source->manager;
}

// The library leaves by longjmp from any call below: nothing with a destructor lives in this
// frame, and what the recovery reads is set before the jump point.
bool DecodeJPEGRows(jpeg_decompress_struct& info, JPEGErrorManager& errors, Texture2D& texture,
                    const std::uint8_t* data, std::size_t size, bool compress, std::uint8_t*& buffer)
{
    if (setjmp(errors.recovery))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    SetJPEGMemorySource(&info, data, size);
    jpeg_read_header(&info, TRUE);
    // Before the decoder sizes its buffers (a progressive image keeps every coefficient) by it:
    // every 8 x 8 block of every component is coded with at least one bit.
    std::uint64_t blocks = 0;
    for (int component = 0; component < info.num_components; ++component)
        blocks += static_cast<std::uint64_t>(info.comp_info[component].width_in_blocks) *
                  info.comp_info[component].height_in_blocks;
    if (!AcceptDeclaredImageSize(info.image_width, info.image_height, (blocks + 7) / 8, size))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);

    const int width = static_cast<int>(info.output_width);
    const int height = static_cast<int>(info.output_height);
    const int components = info.output_components;
    const std::uint64_t rowLength = static_cast<std::uint64_t>(info.output_width) * components;
    if (rowLength == 0 || rowLength > static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ||
        (components != 3 && components != 1) ||
        !PrepareTexture(texture, width, height, compress ? kTexFormatDXT1 : kTexFormatRGB24))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                static_cast<JDIMENSION>(rowLength), 1);
    ImageReference destination;
    if (!PrepareDestination(texture, width, height, compress, buffer, destination))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const int pixelBytes = compress ? 4 : 3;
    while (info.output_scanline < info.output_height)
    {
        const int line = static_cast<int>(info.output_scanline);
        if (jpeg_read_scanlines(&info, row, 1) != 1)
            break;
        std::uint8_t* target = destination.GetRowPtr(height - 1 - line);
        const JSAMPLE* source = row[0];
        for (int x = 0; x < width; ++x, target += pixelBytes)
        {
            if (components == 3)
            {
                target[0] = source[x * 3];
                target[1] = source[x * 3 + 1];
                target[2] = source[x * 3 + 2];
            }
            else
                target[0] = target[1] = target[2] = source[x];
            if (compress)
                target[3] = 255;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// ---- PNG -------------------------------------------------------------------------------------

struct PNGMemorySource
{
    const std::uint8_t* next;
    std::size_t left;
    std::size_t total;
};

void PNGReadFromMemory(png_structp png, png_bytep data, png_size_t length)
{
    auto* source = static_cast<PNGMemorySource*>(png_get_io_ptr(png));
    // A short read must fail: libpng would otherwise decode whatever the buffer held.
    if (length > source->left)
        png_error(png, "Read past the end of the PNG data");
    std::memcpy(data, source->next, length);
    source->next += length;
    source->left -= length;
}

void PNGIgnoreWarning(png_structp, png_const_charp)
{
}

void PNGReportError(png_structp png, png_const_charp message)
{
    LogLibraryMessage(message, kLogModeWarning);
    png_longjmp(png, 1);
}

// Same longjmp rule as the JPEG rows.
bool DecodePNGRows(png_structp png, png_infop info, PNGMemorySource& source, Texture2D& texture, bool compress,
                   std::uint8_t*& buffer)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &source, &PNGReadFromMemory);
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    // The filtered rows, a filter byte each, that the compressed data would have to inflate to.
    const std::uint64_t rowBits = static_cast<std::uint64_t>(width) * png_get_channels(png, info) * bitDepth;
    const std::uint64_t filteredBytes = static_cast<std::uint64_t>(height) * (1 + (rowBits + 7) / 8);
    if (!AcceptDeclaredImageSize(width, height, filteredBytes / kMaxDeflateExpansion, source.total))
        return false;

    const bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (bitDepth < 8)
        png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE || (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) || hasTransparency)
        png_set_expand(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // The texture wants A, R, G, B; the compressor R, G, B, A.
    if (!compress)
        png_set_swap_alpha(png);
    if ((colorType & PNG_COLOR_MASK_ALPHA) == 0 && !hasTransparency)
        png_set_filler(png, 0xFF, compress ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
    double fileGamma = 0.0;
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, 2.0, fileGamma);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    if (width > static_cast<png_uint_32>(std::numeric_limits<int>::max()) ||
        height > static_cast<png_uint_32>(std::numeric_limits<int>::max()) ||
        png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4)
        return false;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (!PrepareTexture(texture, w, h, compress ? kTexFormatDXT5 : kTexFormatARGB32))
        return false;
    ImageReference destination;
    if (!PrepareDestination(texture, w, h, compress, buffer, destination))
        return false;
    for (int pass = 0; pass < passes; ++pass)
        for (int row = 0; row < h; ++row)
            png_read_row(png, destination.GetRowPtr(h - 1 - row), nullptr);
    png_read_end(png, info);
    return true;
}

// Fills every level of the compressed texture from the RGBA32 chain the decoder left.
void CompressDecodedImage(Texture2D& texture, std::uint8_t* buffer)
{
    const int width = texture.GetDataWidth();
    const int height = texture.GetDataHeight();
    const int format = texture.GetTextureFormat();
    const int levels = texture.CountMipmaps();
    if (levels > 1)
        CreateMipMap(buffer, width, height, 1, kTexFormatRGBA32);
    const int flags = format == kTexFormatDXT1 ? squish::kDxt1 : squish::kDxt5;
    const std::uint8_t* source = buffer;
    std::uint8_t* target = texture.GetRawImageData(0);
    for (int level = 0; level < levels; ++level)
    {
        const int levelWidth = std::max(1, width >> level);
        const int levelHeight = std::max(1, height >> level);
        squish::CompressImage(source, levelWidth, levelHeight, target, flags);
        source += static_cast<std::size_t>(levelWidth) * levelHeight * 4;
        target += CalculateImageByteSize(levelWidth, levelHeight, format);
    }
}
} // namespace

bool MultiplyFitsImageSize(int width, int height)
{
    const std::uint32_t w = static_cast<std::uint32_t>(width);
    const std::uint32_t h = static_cast<std::uint32_t>(height);
    constexpr std::uint32_t kLimit = 0xFFFFFFFDu;
    if (w >= kLimit || h >= kLimit)
        return false;
    const std::uint64_t product = static_cast<std::uint64_t>(w) * h;
    if (product > std::numeric_limits<std::uint32_t>::max())
        return false;
    return product * 16 <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
}

void FreeDecodedImageBuffer(std::uint8_t*& buffer)
{
    if (buffer != nullptr)
        FreeWithLabel(buffer, kMemTextureTemp);
    buffer = nullptr;
}

bool DecodeJPEGIntoTexture(Texture2D& texture, const std::uint8_t* data, std::size_t size, bool compress,
                           std::uint8_t*& buffer)
{
    buffer = nullptr;
    if (data == nullptr || size == 0)
        return false;
    jpeg_decompress_struct info{};
    JPEGErrorManager errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = &JPEGErrorExit;
    errors.manager.output_message = &JPEGOutputMessage;
    return DecodeJPEGRows(info, errors, texture, data, size, compress, buffer);
}

bool DecodePNGIntoTexture(Texture2D& texture, const std::uint8_t* data, std::size_t size, bool compress,
                          std::uint8_t*& buffer)
{
    buffer = nullptr;
    if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return false;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &PNGReportError, &PNGIgnoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PNGMemorySource source{data, size, size};
    const bool decoded = DecodePNGRows(png, info, source, texture, compress, buffer);
    png_destroy_read_struct(&png, &info, nullptr);
    return decoded;
}

bool LoadMemoryImageIntoTexture(Texture2D& texture, const std::uint8_t* data, std::size_t size,
                                std::uint8_t compressionRequest, bool makeNonReadable)
{
    const bool compress = compressionRequest != 0 && SupportsDXT();
    std::uint8_t* buffer = nullptr;
    // Only the decoder the signature names runs: the other would report the bytes as foreign.
    bool decoded = false;
    if (size >= 8 && png_sig_cmp(data, 0, 8) == 0)
        decoded = DecodePNGIntoTexture(texture, data, size, compress, buffer);
    else if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8)
        decoded = DecodeJPEGIntoTexture(texture, data, size, compress, buffer);
    if (!decoded)
    {
        FreeDecodedImageBuffer(buffer);
        if (!texture.InitTexture(kPlaceholderSize, kPlaceholderSize, kTexFormatRGB24, 0, 1))
            return false;
        WritePlaceholderImage(texture.GetRawImageData(0));
    }
    const bool compressed = IsCompressedTextureFormat(texture.GetTextureFormat());
    if (compressed && buffer != nullptr)
        CompressDecodedImage(texture, buffer);
    FreeDecodedImageBuffer(buffer);
    if (makeNonReadable)
    {
        texture.SetIsReadable(false);
        texture.SetIsUnreloadable(true);
    }
    // Rebuilding a compressed texture's mips is refused; its levels were compressed above.
    if (compressed)
        texture.UpdateImageDataKeepMips();
    else
        texture.UpdateImageData();
    return true;
}

bool EncodePNG(const ImageReference& image, std::vector<std::uint8_t>& buffer)
{
    if (!image.IsValid())
        return false;
    // The rows are written from a copy in the byte order the PNG colour type stores.
    const bool rgb = image.GetFormat() == kTexFormatRGB24 || image.GetFormat() == kTexFormatRGB565;
    Image copy(image.GetWidth(), image.GetHeight(), rgb ? kTexFormatRGB24 : kTexFormatRGBA32);
    if (!copy.IsValid() || !copy.BlitImage(image, kBlitCopy))
        return false;
    const std::size_t before = buffer.size();
    buffer.reserve(before + kReservedPNGBytes);
    if (!WritePNGRows(copy, rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, buffer))
        return false;
    return buffer.size() > before;
}

bool EncodePNGToFile(const ImageReference& image, const std::string& path)
{
    std::vector<std::uint8_t> buffer;
    if (!EncodePNG(image, buffer))
        return false;
    return WriteBufferToFile(buffer.data(), buffer.size(), path);
}
