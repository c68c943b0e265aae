/*
 * Converts pixels between image views and, when the sizes differ, can resample them to fill the
 * destination. The two-view BlitImage copies equal formats, tries the four-pixel 32-bit
 * conversions and then a single per-pixel function, so there one side has to be RGBA32. The
 * overload with a mode joins two such functions through a four-byte RGBA value, which opens the
 * remaining pairs, and hands differing sizes to the nearest or bilinear resampler. Both check the
 * views and find their conversion before the first write, so a false result leaves the destination
 * as it was. Nothing is kept between calls.
 */
#include "Runtime/Graphics/ImageBlitter.h"

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

namespace
{
using PixelConversion = void (*)(const std::uint8_t* in, std::uint8_t* out);

// Builds the value from single bytes, low byte first, so the pixel may lie at an odd address:
// bytes 0x34, 0x12 give 0x1234.
std::uint16_t Read16(const std::uint8_t* in)
{
    return static_cast<std::uint16_t>(in[0] | in[1] << 8);
}

// Colour becomes white, so only the alpha carries the picture.
void Alpha8ToRGBA(const std::uint8_t* in, std::uint8_t* out)
{
    out[0] = out[1] = out[2] = 255;
    out[3] = in[0];
}
void RGBA4444ToRGBA(const std::uint8_t* in, std::uint8_t* out)
{
    const std::uint16_t v = Read16(in);
    // The shift runs 12, 8, 4, 0, so red comes from the top four bits and alpha from the lowest.
    // Multiplying by 17 repeats the four bits and spreads 0 to 15 over 0 to 255: 0xF08A gives 255,
    // 0, 136, 170.
    for (int c = 0; c < 4; ++c)
        out[c] = static_cast<std::uint8_t>(((v >> (12 - 4 * c)) & 15) * 17);
}
void RGB565ToRGBA(const std::uint8_t* in, std::uint8_t* out)
{
    const std::uint16_t v = Read16(in);
    const int r = v >> 11, g = (v >> 5) & 63, b = v & 31;
    // The top bits are repeated in the free low bits so that full intensity reaches 255: red 31
    // gives 248 | 7 = 255, where a plain shift would stop at 248.
    out[0] = static_cast<std::uint8_t>(r << 3 | r >> 2);
    out[1] = static_cast<std::uint8_t>(g << 2 | g >> 4);
    out[2] = static_cast<std::uint8_t>(b << 3 | b >> 2);
    out[3] = 255;
}
void RGB24ToRGBA(const std::uint8_t* in, std::uint8_t* out)
{
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
    out[3] = 255;
}
void ARGB32ToRGBA(const std::uint8_t* in, std::uint8_t* out)
{
    out[0] = in[1];
    out[1] = in[2];
    out[2] = in[3];
    out[3] = in[0];
}
void BGRA32ToRGBA(const std::uint8_t* in, std::uint8_t* out)
{
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    out[3] = in[3];
}
// Colour is dropped. A source format without alpha arrives here with alpha 255, so its whole
// result is 255.
void RGBAToAlpha8(const std::uint8_t* in, std::uint8_t* out)
{
    out[0] = in[3];
}
void RGBAToRGB24(const std::uint8_t* in, std::uint8_t* out)
{
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}
void RGBAToARGB32(const std::uint8_t* in, std::uint8_t* out)
{
    out[0] = in[3];
    out[1] = in[0];
    out[2] = in[1];
    out[3] = in[2];
}

// Null for RGBA32 itself as well as for unsupported formats; AnyToRGBA adds the identity case for
// callers that need it.
PixelConversion FindToRGBA(int format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        return &Alpha8ToRGBA;
    // In spite of the format's name, alpha sits in the lowest four bits, not the highest.
    case kTexFormatARGB4444:
        return &RGBA4444ToRGBA;
    case kTexFormatRGB565:
        return &RGB565ToRGBA;
    case kTexFormatRGB24:
        return &RGB24ToRGBA;
    case kTexFormatARGB32:
        return &ARGB32ToRGBA;
    case kTexFormatBGRA32:
        return &BGRA32ToRGBA;
    default:
        return nullptr;
    }
}

// Covers fewer formats than FindToRGBA. The two-view BlitImage relies on this list alone, so an
// entry added here also widens what that function accepts; RGBAToAny holds the further targets.
PixelConversion FindFromRGBA(int format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        return &RGBAToAlpha8;
    case kTexFormatRGB24:
        return &RGBAToRGB24;
    case kTexFormatARGB32:
        return &RGBAToARGB32;
    default:
        return nullptr;
    }
}

// The 32-bit pairs four pixels at a time (SSE2 on this host), whole words otherwise.
struct RotateRight8
{
    // Moves alpha from the lowest byte to the highest. ARGB bytes 10 20 30 40 (hex) read as
    // 0x40302010, become 0x10403020 and are stored as 20 30 40 10.
    static std::uint32_t Scalar(std::uint32_t v) { return v >> 8 | v << 24; }
    static __m128i Vector(__m128i v) { return _mm_or_si128(_mm_srli_epi32(v, 8), _mm_slli_epi32(v, 24)); }
};
// The inverse of RotateRight8: alpha returns from the highest byte to the lowest.
struct RotateLeft8
{
    static std::uint32_t Scalar(std::uint32_t v) { return v << 8 | v >> 24; }
    static __m128i Vector(__m128i v) { return _mm_or_si128(_mm_slli_epi32(v, 8), _mm_srli_epi32(v, 24)); }
};
struct SwapRedBlue
{
    // Green and alpha stay under the mask while the lowest and third bytes change places:
    // 0x44332211 becomes 0x44112233. The swap is its own inverse.
    static std::uint32_t Scalar(std::uint32_t v) { return (v & 0xFF00FF00u) | (v >> 16 & 0xFFu) | (v & 0xFFu) << 16; }
    static __m128i Vector(__m128i v)
    {
        const __m128i keep = _mm_set1_epi32(static_cast<int>(0xFF00FF00u));
        const __m128i low = _mm_set1_epi32(0xFF);
        return _mm_or_si128(_mm_and_si128(v, keep),
                            _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 16), low),
                                         _mm_slli_epi32(_mm_and_si128(v, low), 16)));
    }
};

// Width and height must lie inside both views, since nothing is clipped here. Op has to give the
// same result in Scalar and Vector, because one row can use both: a width of 7 takes one vector
// step and three single pixels.
template <class Op>
void Convert32(const ImageReference& source, ImageReference& destination, int width, int height)
{
    for (int row = 0; row < height; ++row)
    {
        const std::uint8_t* in = source.GetRowPtr(row);
        std::uint8_t* out = destination.GetRowPtr(row);
        int x = 0;
        for (; x + 4 <= width; x += 4)
        {
            // Unaligned access is needed because a view may start at any pixel and have any row
            // bytes; only an owning Image promises 16-byte alignment.
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x * 4));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * 4), Op::Vector(v));
        }
        for (; x < width; ++x)
        {
            std::uint32_t v;
            // Copying through memcpy avoids an aligned 32-bit access to byte memory.
            std::memcpy(&v, in + x * 4, 4);
            v = Op::Scalar(v);
            std::memcpy(out + x * 4, &v, 4);
        }
    }
}

// Little-endian words: ARGB bytes read as A | R << 8 | G << 16 | B << 24.
bool Convert32Pair(const ImageReference& source, ImageReference& destination, int width, int height)
{
    const int from = source.GetFormat();
    const int to = destination.GetFormat();
    // A pair not listed here returns false before anything is written, so the caller can go on to
    // a per-pixel conversion.
    if (from == kTexFormatARGB32 && to == kTexFormatRGBA32)
        Convert32<RotateRight8>(source, destination, width, height);
    else if (from == kTexFormatRGBA32 && to == kTexFormatARGB32)
        Convert32<RotateLeft8>(source, destination, width, height);
    else if (from == kTexFormatBGRA32 && to == kTexFormatRGBA32)
        Convert32<SwapRedBlue>(source, destination, width, height);
    else
        return false;
    return true;
}

int BytesPerPixel(int format)
{
    return GetBytesPerPixel(format);
}

void RGBAToRGBA(const std::uint8_t* in, std::uint8_t* out)
{
    std::memcpy(out, in, 4);
}
void RGBAToRGBA4444(const std::uint8_t* in, std::uint8_t* out)
{
    // Keeps the top four bits of each channel without rounding: 130 is stored as 8 and reads back
    // as 136. The low byte is written first, as Read16 expects.
    const int v = (in[0] >> 4) << 12 | (in[1] >> 4) << 8 | (in[2] >> 4) << 4 | in[3] >> 4;
    out[0] = static_cast<std::uint8_t>(v);
    out[1] = static_cast<std::uint8_t>(v >> 8);
}
void RGBAToRGB565(const std::uint8_t* in, std::uint8_t* out)
{
    // Alpha is lost and the low bits are cut off. Values that RGB565ToRGBA produced return to the
    // same 16 bits, because their top bits are the original ones.
    const int v = (in[0] >> 3) << 11 | (in[1] >> 2) << 5 | in[2] >> 3;
    out[0] = static_cast<std::uint8_t>(v);
    out[1] = static_cast<std::uint8_t>(v >> 8);
}
void RGBAToBGRA32(const std::uint8_t* in, std::uint8_t* out)
{
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    out[3] = in[3];
}

// Every image-view format into and out of RGBA bytes; null for the float format.
PixelConversion AnyToRGBA(int format)
{
    if (format == kTexFormatRGBA32)
        return &RGBAToRGBA;
    // This three-byte format is handled in the same byte order as RGB24, here and in RGBAToAny.
    if (format == kTexFormat3BytesPerPixel)
        return &RGB24ToRGBA;
    return FindToRGBA(format);
}
PixelConversion RGBAToAny(int format)
{
    switch (format)
    {
    case kTexFormatRGBA32:
        return &RGBAToRGBA;
    case kTexFormatARGB4444:
        return &RGBAToRGBA4444;
    case kTexFormatRGB565:
        return &RGBAToRGB565;
    case kTexFormat3BytesPerPixel:
        return &RGBAToRGB24;
    case kTexFormatBGRA32:
        return &RGBAToBGRA32;
    default:
        return FindFromRGBA(format);
    }
}

// Source pixel of a destination pixel, texel centres mapped onto each other.
float SourceCoordinate(int destination, int destinationSize, int sourceSize)
{
    // The result can fall outside the source, so callers must clamp. Enlarging 2 texels to 4 gives
    // -0.25, 0.25, 0.75 and 1.25; without the half-texel terms the picture would shift towards the
    // first texel.
    return (static_cast<float>(destination) + 0.5f) * static_cast<float>(sourceSize) /
               static_cast<float>(destinationSize) -
           0.5f;
}

// The size must be at least 1, which a view with data guarantees.
int ClampIndex(int value, int size)
{
    return value < 0 ? 0 : value >= size ? size - 1 : value;
}

void ResampleNearest(const ImageReference& source, ImageReference& destination, PixelConversion in,
                     PixelConversion out)
{
    const int inBytes = BytesPerPixel(source.GetFormat());
    const int outBytes = BytesPerPixel(destination.GetFormat());
    std::uint8_t rgba[4];
    for (int y = 0; y < destination.GetHeight(); ++y)
    {
        // Adding 0.5 before floor picks the nearest row, with ties going up: reducing 4 rows to 2
        // gives positions 0.5 and 2.5, hence rows 1 and 3.
        const int sy = ClampIndex(static_cast<int>(std::floor(SourceCoordinate(y, destination.GetHeight(), source.GetHeight()) + 0.5f)),
                                  source.GetHeight());
        const std::uint8_t* row = source.GetRowPtr(sy);
        std::uint8_t* target = destination.GetRowPtr(y);
        for (int x = 0; x < destination.GetWidth(); ++x, target += outBytes)
        {
            const int sx = ClampIndex(static_cast<int>(std::floor(SourceCoordinate(x, destination.GetWidth(), source.GetWidth()) + 0.5f)),
                                      source.GetWidth());
            // Even equal formats pass through RGBA bytes, so one loop serves every supported pair.
            in(row + sx * inBytes, rgba);
            out(rgba, target);
        }
    }
}

void ResampleBilinear(const ImageReference& source, ImageReference& destination, PixelConversion in,
                      PixelConversion out)
{
    const int bytes = BytesPerPixel(source.GetFormat());
    const int outBytes = BytesPerPixel(destination.GetFormat());
    std::uint8_t corner[4][4];
    std::uint8_t rgba[4];
    for (int y = 0; y < destination.GetHeight(); ++y)
    {
        const float fy = SourceCoordinate(y, destination.GetHeight(), source.GetHeight());
        // Floor is needed because fy can be negative. At -0.25 it gives y0 = -1 and ty = 0.75, and
        // both rows clamp to row 0, which repeats the edge. A plain cast would give 0 and a weight
        // of -0.25, blending beyond the edge.
        const int y0 = static_cast<int>(std::floor(fy));
        const float ty = fy - static_cast<float>(y0);
        const std::uint8_t* row0 = source.GetRowPtr(ClampIndex(y0, source.GetHeight()));
        const std::uint8_t* row1 = source.GetRowPtr(ClampIndex(y0 + 1, source.GetHeight()));
        std::uint8_t* target = destination.GetRowPtr(y);
        for (int x = 0; x < destination.GetWidth(); ++x, target += outBytes)
        {
            const float fx = SourceCoordinate(x, destination.GetWidth(), source.GetWidth());
            const int x0 = static_cast<int>(std::floor(fx));
            const float tx = fx - static_cast<float>(x0);
            // The index is clamped before it is scaled to bytes, so x0 = -1 reads the first pixel
            // rather than memory before the row.
            const int c0 = ClampIndex(x0, source.GetWidth()) * bytes;
            const int c1 = ClampIndex(x0 + 1, source.GetWidth()) * bytes;
            in(row0 + c0, corner[0]);
            in(row0 + c1, corner[1]);
            in(row1 + c0, corner[2]);
            in(row1 + c1, corner[3]);
            for (int c = 0; c < 4; ++c)
            {
                const float top = corner[0][c] + (corner[1][c] - corner[0][c]) * tx;
                const float bottom = corner[2][c] + (corner[3][c] - corner[2][c]) * tx;
                // Both weights lie between 0 and 1, so the blend stays within the corner values
                // and fits a byte. Adding 0.5 rounds instead of cutting off: top 10, bottom 20 and
                // ty 0.25 give 12.5, stored as 13.
                rgba[c] = static_cast<std::uint8_t>(top + (bottom - top) * ty + 0.5f);
            }
            out(rgba, target);
        }
    }
}
} // namespace

bool BlitImage(const ImageReference& source, ImageReference& destination)
{
    if (!source.IsValid() || !destination.IsValid())
        return false;
    const int from = source.GetFormat();
    const int to = destination.GetFormat();
    const int width = std::min(source.GetWidth(), destination.GetWidth());
    const int height = std::min(source.GetHeight(), destination.GetHeight());
    const int inBytes = BytesPerPixel(from);
    const int outBytes = BytesPerPixel(to);
    // Equal formats need no converter, so formats without one, such as the float format, can still
    // be copied. Only the pixels are copied, not the padding at the end of a row, and the two
    // views must not overlap because of memcpy.
    if (from == to)
    {
        for (int row = 0; row < height; ++row)
            std::memcpy(destination.GetRowPtr(row), source.GetRowPtr(row), static_cast<std::size_t>(width) * inBytes);
        return true;
    }
    if (Convert32Pair(source, destination, width, height))
        return true;
    // There is a single conversion step and no intermediate value, so a pair such as RGB24 to
    // ARGB32 yields null here; the overload with a mode handles it.
    const PixelConversion pixel =
        to == kTexFormatRGBA32 ? FindToRGBA(from) : from == kTexFormatRGBA32 ? FindFromRGBA(to) : nullptr;
    if (pixel == nullptr)
        return false;
    for (int row = 0; row < height; ++row)
    {
        const std::uint8_t* in = source.GetRowPtr(row);
        std::uint8_t* out = destination.GetRowPtr(row);
        for (int x = 0; x < width; ++x, in += inBytes, out += outBytes)
            pixel(in, out);
    }
    return true;
}

bool BlitImage(const ImageReference& source, ImageReference& destination, BlitMode mode)
{
    if (!source.IsValid() || !destination.IsValid())
        return false;
    const int from = source.GetFormat();
    const int to = destination.GetFormat();
    const bool sameSize = source.GetWidth() == destination.GetWidth() && source.GetHeight() == destination.GetHeight();
    // This test comes before the converter lookup because the float format has no converter and
    // would otherwise be refused even for a plain copy.
    if (mode == kBlitCopy || sameSize)
    {
        if (from == to)
            return BlitImage(source, destination);
    }
    const PixelConversion in = AnyToRGBA(from);
    const PixelConversion out = RGBAToAny(to);
    if (in == nullptr || out == nullptr)
    {
        // Only the float format is reported; other unsupported formats return false silently.
        if (from == kTexFormat16BytesPerPixel || to == kTexFormat16BytesPerPixel)
            ErrorString("Float blitting is not supported in the standalone player");
        return false;
    }
    if (mode == kBlitCopy || sameSize)
    {
        // The fast pairs first; every other pair goes through RGBA bytes.
        if (Convert32Pair(source, destination, std::min(source.GetWidth(), destination.GetWidth()),
                          std::min(source.GetHeight(), destination.GetHeight())))
            return true;
        const int width = std::min(source.GetWidth(), destination.GetWidth());
        const int height = std::min(source.GetHeight(), destination.GetHeight());
        const int inBytes = BytesPerPixel(from);
        const int outBytes = BytesPerPixel(to);
        std::uint8_t rgba[4];
        for (int row = 0; row < height; ++row)
        {
            const std::uint8_t* pixelIn = source.GetRowPtr(row);
            std::uint8_t* pixelOut = destination.GetRowPtr(row);
            for (int x = 0; x < width; ++x, pixelIn += inBytes, pixelOut += outBytes)
            {
                in(pixelIn, rgba);
                out(rgba, pixelOut);
            }
        }
        return true;
    }
    // Filtering applies to equal formats only, so a filtered RGBA32 to ARGB32 blit of differing
    // sizes takes the nearest texel. Either resampler writes the whole destination, not just the
    // overlapping area.
    if (mode == kBlitFiltered && from == to)
        ResampleBilinear(source, destination, in, out);
    else
        ResampleNearest(source, destination, in, out);
    return true;
}
