/*
 * Decodes PVRTC blocks into RGBA bytes. DecompressNativeTextureFormat checks format, size and
 * length, then hands over to PVRTCDecompress, which repeats none of those checks. For each pixel
 * the decoder takes the four blocks whose centres surround it, unpacks them into a WorkArea,
 * interpolates their colours A and B to the pixel and mixes the two by the pixel's modulation
 * weight. The WorkArea and the colour differences carry over from pixel to pixel, so they must be
 * rebuilt whenever the block column or row changes.
 */
#include "Runtime/Graphics/PVRTCDecompressor.h"

#include <algorithm>
#include <cstring>

namespace
{
struct Color
{
    int c[4]; // red, green, blue (5 bits), alpha (4 bits)
};

struct BlockColors
{
    Color a;
    Color b;
};

// The unpacked 2 x 2 blocks around a pixel: per cell a modulation value (-1: not stored) and a
// mode, per block its two colours.
struct WorkArea
{
    // Room for two 2 bpp blocks of 8 cells side by side; 4 bpp blocks fill only the first 8
    // columns.
    static constexpr int kMaxWidth = 16;
    static constexpr int kHeight = 8;
    int value[kHeight][kMaxWidth];
    int mode[kHeight][kMaxWidth];
    BlockColors colors[4]; // P, Q, R, S
};

// The share of colour B in eighths, by modulation value: value 1 mixes 5/8 of A with 3/8 of B.
constexpr int kStandardWeights[4] = {0, 3, 5, 8};
// Values 1 and 2 both mix half and half; value 2 also makes the pixel transparent in
// PVRTCDecompress.
constexpr int kPunchThroughWeights[4] = {0, 4, 4, 8};

// Built byte by byte, so the result does not depend on the host's byte order or on the alignment
// of p.
std::uint32_t ReadWord(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool IsPowerOfTwo(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

// % keeps the sign of value, so a negative remainder is lifted by size: -2 with size 8 gives 6.
int Wrap(int value, int size)
{
    const int r = value % size;
    return r < 0 ? r + size : r;
}

// Rounded down; v below 2 gives 0.
int Log2(int v)
{
    int bits = 0;
    while ((1 << (bits + 1)) <= v)
        ++bits;
    return bits;
}

// Morton index: row bit n to bit 2n, column bit n to bit 2n + 1, the longer side's high bits
// above.
std::uint32_t BlockIndex(int column, int row, int blocksAcross, int blocksDown)
{
    // Only as many bits as the shorter side has are interleaved. With 4 x 2 blocks, column 3 and
    // row 1 interleave to 1 + 2 = 3, and the column's remaining bit adds 4: block 7, the last of
    // the eight.
    const int bits = Log2(std::min(blocksAcross, blocksDown));
    std::uint32_t index = 0;
    for (int n = 0; n < bits; ++n)
    {
        index |= static_cast<std::uint32_t>((row >> n) & 1) << (2 * n);
        index |= static_cast<std::uint32_t>((column >> n) & 1) << (2 * n + 1);
    }
    const int longer = blocksDown < blocksAcross ? column : row;
    index |= static_cast<std::uint32_t>(longer >> bits) << (2 * bits);
    return index;
}

// Bit 15 picks the layout: set, an opaque colour; clear, shorter channels with 3 bits of alpha.
// Short channels are widened by repeating their high bits at the bottom, so that full intensity
// stays full: a 4-bit 15 becomes 30 | 1 = 31.
Color UnpackColor(std::uint32_t bits16, bool isColorA)
{
    Color out;
    if (bits16 & 0x8000u)
    {
        out.c[0] = static_cast<int>((bits16 >> 10) & 31u);
        out.c[1] = static_cast<int>((bits16 >> 5) & 31u);
        int blue = static_cast<int>(bits16 & 31u);
        // Colour A has one blue bit less, because bit 0 of its half holds the block's mode: 30
        // becomes 31.
        if (isColorA)
            blue |= blue >> 4;
        out.c[2] = blue;
        out.c[3] = 15;
        return out;
    }
    const int r4 = static_cast<int>((bits16 >> 8) & 15u);
    const int g4 = static_cast<int>((bits16 >> 4) & 15u);
    out.c[0] = (r4 << 1) | (r4 >> 3);
    out.c[1] = (g4 << 1) | (g4 >> 3);
    int blue = static_cast<int>(bits16 & 15u) << 1;
    // A has three blue bits here and B four, so two low bits or one are filled in.
    blue |= isColorA ? blue >> 3 : blue >> 4;
    out.c[2] = blue;
    // At most 14; full alpha, 15, comes only from the opaque layout.
    out.c[3] = static_cast<int>((bits16 >> 12) & 7u) << 1;
    return out;
}

// Writes one block's cells into the area at the given origin. The first word holds the modulation
// bits, lowest first in row order; the second holds both colours and the mode.
void UnpackBlock(const std::uint8_t* block, bool twoBpp, int originX, int originY, WorkArea& area, BlockColors& colors)
{
    const std::uint32_t modulation = ReadWord(block);
    const std::uint32_t color = ReadWord(block + 4);
    colors.a = UnpackColor(color & 0xFFFEu, true);
    colors.b = UnpackColor(color >> 16, false);
    const int mode = static_cast<int>(color & 1u);
    const int width = twoBpp ? 8 : 4;
    int bit = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < width; ++x)
        {
            int& value = area.value[originY + y][originX + x];
            area.mode[originY + y][originX + x] = mode;
            if (!twoBpp)
            {
                value = static_cast<int>((modulation >> bit) & 3u);
                bit += 2;
            }
            else if (mode == 0)
            {
                value = (modulation >> bit) & 1u ? 3 : 0;
                bit += 1;
            }
            else if (((x + y) & 1) == 0)
            {
                // A checkerboard: 16 of the 32 cells store 2 bits each, which uses up the word.
                // The cells between are marked -1 and get their weight from their neighbours
                // during decoding.
                value = static_cast<int>((modulation >> bit) & 3u);
                bit += 2;
            }
            else
            {
                value = -1;
            }
        }
}

int StandardWeight(const WorkArea& area, int row, int column)
{
    const int value = area.value[row][column];
    // A cell marked -1 must not index the table.
    return value < 0 ? 0 : kStandardWeights[value];
}
} // namespace

std::size_t GetPVRTCLevelSourceSize(int width, int height, bool twoBitsPerPixel)
{
    // The interpolation needs a 2 x 2 neighbourhood, hence the minimum: a 4 x 4 level in 4 bpp
    // takes 2 x 2 x 8 = 32 bytes.
    const int across = std::max(width / (twoBitsPerPixel ? 8 : 4), 2);
    const int down = std::max(height / 4, 2);
    return static_cast<std::size_t>(across) * static_cast<std::size_t>(down) * 8u;
}

void PVRTCDecompress(const std::uint8_t* source, int width, int height, std::uint8_t* destination, bool twoBpp,
                     bool reuseBlockArea)
{
    const int blockWidth = twoBpp ? 8 : 4;
    const int half = blockWidth / 2;
    const int blocksAcross = std::max(width / blockWidth, 2);
    const int blocksDown = std::max(height / 4, 2);
    // The horizontal weights add up to this, the block width, as the vertical ones add up to 4.
    const int scale = twoBpp ? 8 : 4;
    const int colorShift = twoBpp ? 2 : 1;
    const int alphaShift = twoBpp ? 1 : 0;
    WorkArea area;
    // Per colour (A, B) and channel: P, Q - P, R, S - R of the current four blocks.
    int base[2][4][4];
    // No real block index is negative, so the first pixel always unpacks.
    int lastColumn = -1;
    int lastRow = -1;
    for (int y = 0; y < height; ++y)
    {
        // Block colours sit at block centres, so the grid is shifted by half a block and wraps at
        // the edges. With height 8, row 0 gives Wrap(-2, 8) / 4 = 1: it blends block rows 1 and 0,
        // with v = 2.
        const int by = Wrap(y - 2, height) / 4;
        const int v = Wrap(y - 2, 4);
        // The pixel's own row within the area: the first two rows of a block lie in the lower pair
        // of blocks, the last two in the upper pair. It stays within 2..5, so the neighbours read
        // below exist.
        const int cellRow = (y & 3) < 2 ? (y & 3) + 4 : (y & 3);
        const int rows[2] = {by % blocksDown, (by + 1) % blocksDown};
        std::uint8_t* out = destination + static_cast<std::size_t>(y) * width * 4u;
        for (int x = 0; x < width; ++x, out += 4)
        {
            const int bx = Wrap(x - half, width) / blockWidth;
            if (!reuseBlockArea || bx != lastColumn || by != lastRow)
            {
                const int columns[2] = {bx % blocksAcross, (bx + 1) % blocksAcross};
                for (int i = 0; i < 4; ++i)
                {
                    const std::uint32_t index = BlockIndex(columns[i & 1], rows[i >> 1], blocksAcross, blocksDown);
                    UnpackBlock(source + static_cast<std::size_t>(index) * 8u, twoBpp, (i & 1) * blockWidth,
                                (i >> 1) * 4, area, area.colors[i]);
                }
                for (int c = 0; c < 4; ++c)
                {
                    const BlockColors* k = area.colors;
                    // Left value and left-to-right difference, for the upper and then the lower
                    // pair, so that each pixel needs only one multiplication per pair.
                    base[0][c][0] = k[0].a.c[c];
                    base[0][c][1] = k[1].a.c[c] - k[0].a.c[c];
                    base[0][c][2] = k[2].a.c[c];
                    base[0][c][3] = k[3].a.c[c] - k[2].a.c[c];
                    base[1][c][0] = k[0].b.c[c];
                    base[1][c][1] = k[1].b.c[c] - k[0].b.c[c];
                    base[1][c][2] = k[2].b.c[c];
                    base[1][c][3] = k[3].b.c[c] - k[2].b.c[c];
                }
                lastColumn = bx;
                lastRow = by;
            }

            const int u = Wrap(x - half, blockWidth);
            int colors[2][4];
            for (int which = 0; which < 2; ++which)
                for (int c = 0; c < 4; ++c)
                {
                    const int* k = base[which][c];
                    const int top = k[0] * scale + u * k[1];
                    const int bottom = k[2] * scale + u * k[3];
                    int value = top * 4 + v * (bottom - top);
                    // Brings both formats to the same range, then repeats the high bits to fill a
                    // byte. In 4 bpp a 5-bit 31 becomes 31 x 16 = 496, shifted 248, plus 7 = 255;
                    // a 4-bit alpha of 15 becomes 240 + 15 = 255.
                    value >>= c < 3 ? colorShift : alphaShift;
                    colors[which][c] = value + (value >> (c < 3 ? 5 : 4));
                }

            const int xm = x & (blockWidth - 1);
            const int cellColumn = xm < half ? xm + blockWidth : xm;
            const int mode = area.mode[cellRow][cellColumn];
            int weight;
            bool transparent = false;
            if (!twoBpp)
            {
                const int value = area.value[cellRow][cellColumn];
                weight = mode == 0 ? kStandardWeights[value] : kPunchThroughWeights[value];
                transparent = mode == 1 && value == 2;
            }
            else if (mode == 0 || ((cellRow + cellColumn) & 1) == 0)
            {
                weight = StandardWeight(area, cellRow, cellColumn);
            }
            else
            {
                // The rounded average of the four neighbours, which may belong to another block.
                // Their parity is even, so they hold stored values. Weights 8, 8, 3 and 0 give (19
                // + 2) / 4 = 5.
                weight = (StandardWeight(area, cellRow - 1, cellColumn) + StandardWeight(area, cellRow + 1, cellColumn) +
                          StandardWeight(area, cellRow, cellColumn - 1) + StandardWeight(area, cellRow, cellColumn + 1) +
                          2) /
                         4;
            }
            // Weight 0 gives colour A, 8 gives colour B.
            for (int c = 0; c < 4; ++c)
                out[c] = static_cast<std::uint8_t>((colors[0][c] * 8 + weight * (colors[1][c] - colors[0][c])) >> 3);
            if (transparent)
                out[3] = 0;
        }
    }
}

void PVRTCDecompress4bpp(const std::uint8_t* source, int width, int height, std::uint8_t* destination)
{
    PVRTCDecompress(source, width, height, destination, false, true);
}

void PVRTCDecompress2bpp(const std::uint8_t* source, int width, int height, std::uint8_t* destination)
{
    PVRTCDecompress(source, width, height, destination, true, true);
}

bool DecompressNativeTextureFormat(int format, int width, int height, const std::uint8_t* source,
                                   std::size_t sourceSize, int, int, std::uint8_t* destination)
{
    // The range test comes first because the 2 bpp test below takes everything up to 31.
    if (format < 30 || format > 33)
        return false;
    const bool twoBpp = format <= 31;
    // Sizes and lengths come from asset files: a level that is not a power of two, or whose
    // bytes are short, is refused rather than read past its end.
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height) || source == nullptr || destination == nullptr ||
        sourceSize < GetPVRTCLevelSourceSize(width, height, twoBpp))
        return false;
    PVRTCDecompress(source, width, height, destination, twoBpp, true);
    return true;
}

bool DecompressNativeTextureFormatLevel(int format, int width, int height, int, const std::uint8_t* source,
                                        std::size_t sourceSize, int destinationWidth, int destinationHeight,
                                        std::uint8_t* destination)
{
    return DecompressNativeTextureFormat(format, width, height, source, sourceSize, destinationWidth,
                                         destinationHeight, destination);
}
