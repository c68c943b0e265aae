/*
 * Renders the glyphs of a TrueType face with FreeType, packs them into a square one-byte-per-pixel
 * atlas and wraps the result in an engine Font and its Texture2D. The glyphs are packed into plain
 * vectors first, with a larger atlas on each failed try, and engine objects are created only once
 * a size fits. Glyph rectangles are stored as fractions of the final atlas size, so pixels and
 * glyph list must come from the same pass. A separate function turns a finished atlas into a PNG.
 */
#include "tools/DataBuilder/BuiltinFont.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/Texture2D.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Sizes double from the smallest to the largest, so at most three are tried: 256, 512 and 1024.
constexpr int kSmallestAtlas = 256;
constexpr int kLargestAtlas = 1024;
// Clear pixels kept to the right of and above each glyph, so that filtered sampling at a glyph's
// border does not pick up its neighbour.
constexpr int kPadding = 1;

// Owns the FreeType handles, so every early return frees them. Members stay null until opened,
// which lets the destructor run after a partly failed start.
struct FaceLibrary
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FaceLibrary()
    {
        // The face goes first: closing the library also frees the faces it still holds, and the
        // face handle would then dangle.
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
};

// FreeType distances are 26.6 fixed point, 64 units to a pixel. The shift drops the fraction: 840
// units (13.125 pixels) become 13.
int Pixels(FT_Pos value)
{
    return static_cast<int>(value >> 6);
}
} // namespace

std::string DefaultBuiltinFontFace()
{
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

bool BakeBuiltinFont(const std::string& facePath, int pixelSize, BakedFont& baked, std::string& error)
{
    FaceLibrary ft;
    // The calls run left to right and stop at the first failure, so a face is opened only with a
    // working library and sized only once open.
    if (FT_Init_FreeType(&ft.library) != 0 || FT_New_Face(ft.library, facePath.c_str(), 0, &ft.face) != 0 ||
        FT_Set_Pixel_Sizes(ft.face, 0, static_cast<FT_UInt>(pixelSize)) != 0)
    {
        error = "cannot read the font face '" + facePath + "'";
        return false;
    }
    // These metrics follow the size set above, so they can be read only after FT_Set_Pixel_Sizes.
    const int ascender = Pixels(ft.face->size->metrics.ascender);
    const int lineHeight = Pixels(ft.face->size->metrics.height);

    // The smallest square atlas the glyphs fit, from 256 up: larger sizes need more room.
    int atlasSize = kSmallestAtlas;
    std::vector<uint8_t> pixels;
    std::vector<CharacterInfo> glyphs;
    std::vector<uint16_t> codes;
    // One packing attempt at the current atlasSize; false means the glyphs need more room. It
    // starts by clearing pixels, glyphs and codes, because what a failed attempt left behind was
    // placed and scaled for the smaller atlas.
    auto pack = [&]() {
        pixels.assign(static_cast<size_t>(atlasSize) * atlasSize, 0);
        glyphs.clear();
        codes.clear();
        int shelfX = 0, shelfY = 0, shelfHeight = 0;
        for (unsigned int code = 32; code <= 255; ++code)
        {
            // Index 0 is the face's missing-glyph entry: such codes are left out of the font
            // instead of getting a placeholder box.
            if (FT_Get_Char_Index(ft.face, code) == 0)
                continue;
            if (FT_Load_Char(ft.face, code, FT_LOAD_RENDER) != 0)
                continue;
            const FT_GlyphSlot slot = ft.face->glyph;
            const FT_Bitmap& bitmap = slot->bitmap;
            const int width = static_cast<int>(bitmap.width);
            const int rows = static_cast<int>(bitmap.rows);
            CharacterInfo glyph;
            glyph.index = code;
            glyph.width = static_cast<float>(Pixels(slot->advance.x));
            // A blank glyph such as the space takes no atlas room but is still listed, because its
            // advance moves the pen.
            if (width > 0 && rows > 0)
            {
                // Glyphs fill a shelf from left to right, and a new shelf starts above the tallest
                // glyph of the last. At atlas size 256 with shelfX 250, a glyph 8 wide needs 250 +
                // 8 + 1 = 259, so it opens the next shelf.
                if (shelfX + width + kPadding > atlasSize)
                {
                    shelfX = 0;
                    shelfY += shelfHeight;
                    shelfHeight = 0;
                }
                if (shelfY + rows + kPadding > atlasSize)
                    return false;
                // Texture rows run bottom-up from the first row of pixel data: the bitmap's top row
                // goes last, so t.y + t.height is the glyph's top.
                for (int r = 0; r < rows; ++r)
                    std::memcpy(&pixels[static_cast<size_t>(shelfY + rows - 1 - r) * atlasSize + shelfX],
                                bitmap.buffer + static_cast<ptrdiff_t>(r) * bitmap.pitch, static_cast<size_t>(width));
                glyph.uv = Rectf(static_cast<float>(shelfX) / atlasSize, static_cast<float>(shelfY) / atlasSize,
                                 static_cast<float>(width) / atlasSize, static_cast<float>(rows) / atlasSize);
                // The height is negative, so the rectangle runs from the glyph's top to its
                // bottom, measured from the line's top. With ascender 13, bitmap_top 10 and 10
                // rows, y is -3 and the far edge -13, which is the baseline.
                glyph.vert = Rectf(static_cast<float>(slot->bitmap_left), static_cast<float>(slot->bitmap_top - ascender),
                                   static_cast<float>(width), static_cast<float>(-rows));
                shelfX += width + kPadding;
                shelfHeight = std::max(shelfHeight, rows + kPadding);
            }
            glyphs.push_back(glyph);
            codes.push_back(static_cast<uint16_t>(code));
        }
        return true;
    };
    while (!pack())
    {
        if (atlasSize >= kLargestAtlas)
        {
            error = "the glyphs do not fit a " + std::to_string(kLargestAtlas) + " x " + std::to_string(kLargestAtlas) +
                    " atlas";
            return false;
        }
        atlasSize *= 2;
    }

    // Every ordered pair of packed codes is asked for, at most 224 x 224. Pairs whose adjustment
    // comes to zero whole pixels are left out.
    Font::KerningValues kerning;
    if (FT_HAS_KERNING(ft.face))
        for (uint16_t left : codes)
            for (uint16_t right : codes)
            {
                FT_Vector delta{};
                if (FT_Get_Kerning(ft.face, FT_Get_Char_Index(ft.face, left), FT_Get_Char_Index(ft.face, right),
                                   FT_KERNING_DEFAULT, &delta) == 0 &&
                    Pixels(delta.x) != 0)
                    kerning.push_back({{left, right}, static_cast<float>(Pixels(delta.x))});
            }
    // Ordered by left code, then by right code.
    std::sort(kerning.begin(), kerning.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    Texture2D* atlas =
        static_cast<Texture2D*>(CreateObjectOfClass(Texture2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    Font* font = static_cast<Font*>(CreateObjectOfClass(Font::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    // Either creation may fail alone, so whichever object exists is destroyed before returning.
    if (atlas == nullptr || font == nullptr)
    {
        if (atlas != nullptr)
            DestroySingleObject(atlas);
        if (font != nullptr)
            DestroySingleObject(font);
        error = "cannot create the built-in font";
        return false;
    }
    atlas->ResetDefaults();
    atlas->SetName("Arial.ttf");
    if (!atlas->InitTexture(atlasSize, atlasSize, kTexFormatAlpha8, 0, 1) || atlas->GetRawImageData() == nullptr)
    {
        DestroySingleObject(atlas);
        DestroySingleObject(font);
        error = "cannot create the font atlas";
        return false;
    }
    // Alpha8 takes one byte per pixel, so the packed buffer has the texture's layout: 65536 bytes
    // at 256 x 256.
    std::memcpy(atlas->GetRawImageData(), pixels.data(), pixels.size());

    font->ResetDefaults();
    font->SetName("Arial.ttf");
    font->SetGridFont(false);
    font->SetConvertCase(0);
    font->SetAsciiStartOffset(0);
    font->SetKerning(1.0f);
    font->SetLineSpacing(static_cast<float>(lineHeight));
    font->SetFontSize(pixelSize);
    font->SetAscent(static_cast<float>(ascender));
    font->GetCharacterRects() = std::move(glyphs);
    font->GetKerningValues() = std::move(kerning);
    font->SetTexture(atlas);
    // Runs after the glyphs, kerning and texture are in place; the caller's struct is written only
    // after that, so a failure leaves it untouched.
    font->AfterLoad(1);
    baked.font = font;
    baked.atlas = atlas;
    return true;
}

// Copies each alpha value into red, green and blue. Returns false when the atlas has no pixel
// data, is not Alpha8 or cannot be encoded.
bool WriteFontAtlasPicture(const Texture2D& atlas, const std::string& path)
{
    const int width = atlas.GetDataWidth();
    const int height = atlas.GetDataHeight();
    const uint8_t* alpha = atlas.GetRawImageData();
    if (alpha == nullptr || atlas.GetTextureFormat() != kTexFormatAlpha8)
        return false;
    // Texture rows run bottom-up, as the encoder takes them: glyphs come out upright.
    std::vector<uint8_t> grey(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint8_t value = alpha[static_cast<size_t>(y) * width + x];
            uint8_t* pixel = &grey[(static_cast<size_t>(y) * width + x) * 3];
            pixel[0] = pixel[1] = pixel[2] = value;
        }
    return EncodePNGToFile(ImageReference(width, height, width * 3, kTexFormatRGB24, grey.data()), path);
}
