#include "Runtime/Graphics/ImageConversion.h"

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/FileUtilities.h"

#include <png.h>

#include <csetjmp>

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
} // namespace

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

bool ConvertImageToPNGFile(const ImageReference& image, const std::string& path)
{
    std::vector<std::uint8_t> buffer;
    if (!EncodePNG(image, buffer))
        return false;
    return WriteBufferToFile(buffer.data(), buffer.size(), path);
}
