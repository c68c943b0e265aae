/*
 * Writes a block of RGBA pixels to disk as a PNG through libpng. The arguments are checked and the
 * file opened before libpng is set up. Header, rows and trailer then go out in the order libpng
 * requires. Each failure path logs a reason and returns false.
 */
#include "Platform/GLES/PNGImageWriter.h"

#include "Runtime/Utilities/LogAssert.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace
{
void ReportPNGFailure(const std::string& path, const char* why)
{
    ErrorString(("Could not write PNG image " + path + ": " + why).c_str());
}

// Closes the file on every return path; it tolerates a null handle, because the object exists
// before the open is checked.
struct FileCloser
{
    std::FILE* file;
    ~FileCloser()
    {
        if (file)
            std::fclose(file);
    }
};
} // namespace

bool WritePNGImage(const std::string& path, int width, int height, const std::uint8_t* rgba)
{
    if (width <= 0 || height <= 0 || !rgba)
    {
        ReportPNGFailure(path, "no pixels");
        return false;
    }
    FileCloser file{std::fopen(path.c_str(), "wb")};
    if (!file.file)
    {
        ReportPNGFailure(path, "the file cannot be opened");
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info)
    {
        // Reached with either struct missing; libpng ignores a null write struct here.
        png_destroy_write_struct(&png, nullptr);
        ReportPNGFailure(path, "out of memory");
        return false;
    }
    // libpng reports failures by longjmp; nothing with a destructor is created past this point.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        ReportPNGFailure(path, "libpng failed");
        return false;
    }
    png_init_io(png, file.file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // size_t keeps the row offset out of int arithmetic. With width 3 a row is 12 bytes, so row 2
    // starts at byte 24.
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int row = 0; row < height; ++row)
        png_write_row(png, const_cast<png_bytep>(rgba + row * rowBytes));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // stdio may hold back the last bytes, so a full disk can show up only here; FileCloser ignores
    // the result of fclose.
    if (std::fflush(file.file) != 0)
    {
        ReportPNGFailure(path, "the file cannot be written");
        return false;
    }
    return true;
}
