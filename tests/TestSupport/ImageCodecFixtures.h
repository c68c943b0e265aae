#pragma once

// PNG and JPEG bytes made in-process with the codec libraries' own encoders, and a buffer that
// ends right before an inaccessible page, so a read past the data crashes the test.

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/DataBuilder/JPEGEncoder.h"

#include <png.h>
#include <sys/mman.h>
#include <unistd.h>

struct PNGFixture
{
    int width = 1;
    int height = 1;
    int bitDepth = 8;
    int colorType = PNG_COLOR_TYPE_RGB;
    bool interlaced = false;
    std::vector<png_color> palette;
    std::vector<std::uint8_t> transparency; // tRNS entries for palette images
    double gamma = 0.0;                     // a gAMA chunk when non-zero
    std::vector<std::uint8_t> rows;         // packed rows as the file stores them, top first
};

inline void AppendPNGBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

inline std::vector<std::uint8_t> EncodePNGFixture(const PNGFixture& fixture)
{
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, &AppendPNGBytes, nullptr);
    png_set_IHDR(png, info, fixture.width, fixture.height, fixture.bitDepth, fixture.colorType,
                 fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!fixture.palette.empty())
        png_set_PLTE(png, info, fixture.palette.data(), static_cast<int>(fixture.palette.size()));
    if (!fixture.transparency.empty())
        png_set_tRNS(png, info, fixture.transparency.data(), static_cast<int>(fixture.transparency.size()), nullptr);
    if (fixture.gamma != 0.0)
        png_set_gAMA(png, info, fixture.gamma);
    png_write_info(png, info);
    if (fixture.bitDepth == 16)
        png_set_swap(png); // rows are given little-endian
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (int row = 0; row < fixture.height; ++row)
            png_write_row(png, const_cast<std::uint8_t*>(fixture.rows.data()) + rowBytes * row);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// components 3 (RGB), 1 (grey) or 4 (CMYK); pixels top row first.
inline std::vector<std::uint8_t> EncodeJPEGFixture(int width, int height, int components,
                                                   const std::vector<std::uint8_t>& pixels, int quality = 95)
{
    return EncodeJPEG(width, height, components, pixels, quality);
}

inline std::vector<std::uint8_t> SolidPixels(int width, int height, std::vector<std::uint8_t> pixel)
{
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), pixel.begin(), pixel.end());
    return pixels;
}

// Holds up to capacity bytes placed so that they end at a page followed by a PROT_NONE page.
class GuardedBuffer
{
public:
    explicit GuardedBuffer(std::size_t capacity)
    {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        m_DataPages = (capacity + page - 1) / page * page;
        if (m_DataPages == 0)
            m_DataPages = page;
        m_Size = m_DataPages + page;
        void* memory = mmap(nullptr, m_Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        m_Memory = memory == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(memory);
        if (m_Memory)
            mprotect(m_Memory + m_DataPages, page, PROT_NONE);
    }
    ~GuardedBuffer()
    {
        if (m_Memory)
            munmap(m_Memory, m_Size);
    }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    // The bytes copied to end exactly at the guard page.
    const std::uint8_t* Place(const std::uint8_t* data, std::size_t size)
    {
        std::uint8_t* start = m_Memory + m_DataPages - size;
        if (size)
            std::memcpy(start, data, size);
        return start;
    }

private:
    std::uint8_t* m_Memory = nullptr;
    std::size_t m_DataPages = 0;
    std::size_t m_Size = 0;
};
