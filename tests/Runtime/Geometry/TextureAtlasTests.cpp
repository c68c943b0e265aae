// Texture atlas packing: sizes and rectangles of the packing rules, the atlas format by input,
// the pixels of every cell, refusals, and the pruned tree walk against the plain one.
#include "Runtime/Geometry/TextureAtlas.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Textures/TextureTestSupport.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
// Fixture that pins the device's maximum texture size, because packing depends on it.
// GetGraphicsCaps returns shared state, so the whole structure is saved before a test changes it
// and put back afterwards; a test may therefore lower the limit without affecting the next one.
class TextureAtlasTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // The copy has to be taken before the next line overwrites the limit.
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().maxTextureSize = 4096;
    }
    void TearDown() override
    {
        // Undone in reverse order of SetUp: the capabilities first, then the base fixture.
        GetGraphicsCaps() = m_SavedCaps;
        TextureTest::TearDown();
    }
    // An ARGB32 texture whose pixel (x, y) is (255, seed, x, y).
    Texture2D* Pattern(int width, int height, std::uint8_t seed, bool mips = false)
    {
        Texture2D* texture = Make(width, height, kTexFormatARGB32, mips);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                std::uint8_t* p = texture->GetRawImageData() + (y * width + x) * 4;
                p[0] = 255;
                p[1] = seed;
                // The coordinates are stored in one byte each, so they identify a pixel uniquely
                // only up to 256 in each direction.
                p[2] = static_cast<std::uint8_t>(x);
                p[3] = static_cast<std::uint8_t>(y);
            }
        return texture;
    }
    // Valid only for an atlas with 4 bytes per pixel, such as ARGB32; block-compressed data has no
    // address for a single pixel.
    static const std::uint8_t* AtlasPixel(const Texture2D& atlas, int x, int y)
    {
        return atlas.GetRawImageData() + (y * atlas.GetDataWidth() + x) * 4;
    }

    GfxCapabilities m_SavedCaps{};
};

// Turns a braced list into the pointer array that PackTextures takes. The array lives in the
// caller's storage, so the returned pointer holds until the next call with the same storage
// replaces its contents.
Texture2D* const* Inputs(std::initializer_list<Texture2D*> list, std::vector<Texture2D*>& storage)
{
    storage.assign(list.begin(), list.end());
    return storage.data();
}
} // namespace

TEST_F(TextureAtlasTest, SizesAndRectanglesOfThePackingRules)
{
    // One row gives the number of 64 x 64 inputs, the padding, and the expected atlas size and
    // rectangles. Rectangles are fractions of the atlas. With padding 2 a single texture no longer
    // fits a 64 x 64 atlas, so the size doubles to 128 and the texture covers 64 / 128 = 0.5 of
    // each side.
    struct Case
    {
        int count;
        int padding;
        int width;
        int height;
        std::vector<Rectf> rects;
    } cases[] = {
        {1, 0, 64, 64, {{0, 0, 1, 1}}},
        {2, 0, 128, 64, {{0, 0, 0.5f, 1}, {0.5f, 0, 0.5f, 1}}},
        {1, 2, 128, 128, {{0, 0, 0.5f, 0.5f}}},
        {2, -3, 128, 64, {{0, 0, 0.5f, 1}, {0.5f, 0, 0.5f, 1}}}, // negative padding counts as 0
    };
    for (const Case& c : cases)
    {
        std::vector<Texture2D*> textures;
        for (int i = 0; i < c.count; ++i)
            textures.push_back(Pattern(64, 64, static_cast<std::uint8_t>(i)));
        Texture2D* atlas = NewTestObject<Texture2D>();
        std::vector<Rectf> rects(c.count);
        ASSERT_TRUE(Texture2D::PackTextures(*atlas, 2048, c.count, textures.data(), rects.data(), c.padding, false,
                                            false));
        EXPECT_EQ(c.width, atlas->GetDataWidth()) << c.count << " textures, padding " << c.padding;
        EXPECT_EQ(c.height, atlas->GetDataHeight());
        EXPECT_EQ(kTexFormatARGB32, atlas->GetTextureFormat());
        // Exact comparison works because 0, 0.5 and 1 have exact float representations.
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(c.rects[i], rects[i]) << "texture " << i;
    }
}

TEST_F(TextureAtlasTest, DuplicatesShareACellAndNullGetsTheZeroRectangle)
{
    Texture2D* texture = Pattern(32, 32, 1);
    std::vector<Texture2D*> storage;
    // The 9s cannot result from packing, so they reveal an entry that was left unwritten.
    Rectf rects[3] = {{9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}};
    Texture2D* atlas = NewTestObject<Texture2D>();
    ASSERT_TRUE(Texture2D::PackTextures(*atlas, 1024, 3, Inputs({texture, nullptr, texture}, storage), rects, 0,
                                        false, false));
    // Two separate cells of 32 would need an atlas 64 wide; a width of 32 shows that the repeated
    // texture was placed once.
    EXPECT_EQ(32, atlas->GetDataWidth());
    EXPECT_EQ(Rectf(0, 0, 1, 1), rects[0]);
    EXPECT_EQ(Rectf(), rects[1]);
    EXPECT_EQ(rects[0], rects[2]);

    Texture2D* untouched = NewTestObject<Texture2D>();
    Rectf none[1] = {{9, 9, 9, 9}};
    // With nothing but null inputs the call still succeeds and writes the zero rectangle, but the
    // atlas itself is left as it was.
    EXPECT_TRUE(Texture2D::PackTextures(*untouched, 1024, 1, Inputs({nullptr}, storage), none, 0, false, false));
    EXPECT_EQ(Rectf(), none[0]);
    EXPECT_FALSE(untouched->HasPixels()) << "not re-initialised";
}

TEST_F(TextureAtlasTest, AtlasFormatFollowsTheInputs)
{
    std::vector<Texture2D*> storage;
    Rectf rects[2];

    // Both inputs are compressed and have mipmaps, which lets the atlas stay compressed. DXT5 is
    // chosen because DXT1 blocks can be widened to it.
    Texture2D* dxt1 = Make(16, 16, kTexFormatDXT1, true);
    Texture2D* dxt5 = Make(16, 16, kTexFormatDXT5, true);
    std::memset(dxt1->GetRawImageData(), 0x11, dxt1->GetCompleteImageSize());
    std::memset(dxt5->GetRawImageData(), 0x55, dxt5->GetCompleteImageSize());
    Texture2D* atlas = NewTestObject<Texture2D>();
    ASSERT_TRUE(Texture2D::PackTextures(*atlas, 1024, 2, Inputs({dxt1, dxt5}, storage), rects, 0, false, false));
    EXPECT_EQ(kTexFormatDXT5, atlas->GetTextureFormat());
    EXPECT_TRUE(atlas->HasMipMap());
    // 32 x 16: the DXT1 texture lands in the first cell, its first block expanded to 16 bytes.
    ASSERT_EQ(32, atlas->GetDataWidth());
    // A DXT5 block covers 4 x 4 pixels in 16 bytes. If the DXT1 texture landed in the right half,
    // at x = 16, its first block is number 4 of the row and starts at byte 64.
    const std::uint8_t* block = atlas->GetRawImageData() + (rects[0].x == 0 ? 0 : 4 * 16);
    // The first 8 bytes of a DXT5 block hold alpha. With all bits set, both end points are 255 and
    // every index selects 255, so the widened block is opaque.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(0xFF, block[i]);
    // The last 8 bytes are the colour half, taken over from the DXT1 block unchanged.
    for (int i = 8; i < 16; ++i)
        EXPECT_EQ(0x11, block[i]);

    Texture2D* onlyDXT1 = NewTestObject<Texture2D>();
    ASSERT_TRUE(Texture2D::PackTextures(*onlyDXT1, 1024, 1, Inputs({dxt1}, storage), rects, 0, false, false));
    EXPECT_EQ(kTexFormatDXT1, onlyDXT1->GetTextureFormat());

    // Two ways to lose compression: an input that is not compressed, and a compressed input
    // without mipmaps beside one that has them.
    const struct
    {
        Texture2D* first;
        Texture2D* second;
    } mixed[] = {{dxt1, Pattern(16, 16, 3, true)}, {dxt1, Make(16, 16, kTexFormatDXT5, false)}};
    for (const auto& pair : mixed)
    {
        Texture2D* uncompressed = NewTestObject<Texture2D>();
        ASSERT_TRUE(Texture2D::PackTextures(*uncompressed, 1024, 2, Inputs({pair.first, pair.second}, storage), rects,
                                            0, false, false));
        EXPECT_EQ(kTexFormatARGB32, uncompressed->GetTextureFormat());
    }

    // 4096 is twice the allowed 2048, so the texture has to be scaled down, and the atlas then
    // becomes ARGB32 although its only input is DXT1.
    Texture2D* wide = Make(4096, 4, kTexFormatDXT1, false);
    std::memset(wide->GetRawImageData(), 0, wide->GetCompleteImageSize());
    Texture2D* halved = NewTestObject<Texture2D>();
    ASSERT_TRUE(Texture2D::PackTextures(*halved, 2048, 1, Inputs({wide}, storage), rects, 0, false, false));
    EXPECT_EQ(kTexFormatARGB32, halved->GetTextureFormat());
    EXPECT_EQ(2048, halved->GetDataWidth());
}

TEST_F(TextureAtlasTest, MaximumSizeRules)
{
    std::vector<Texture2D*> storage;
    Rectf rects[1];
    Texture2D* big = Pattern(64, 64, 1);
    Texture2D* atlas = NewTestObject<Texture2D>();
    ASSERT_TRUE(Texture2D::PackTextures(*atlas, 2, 1, Inputs({big}, storage), rects, 0, false, false));
    EXPECT_EQ(8, atlas->GetDataWidth()) << "a maximum below 8 packs as 8";
    EXPECT_EQ(Rectf(0, 0, 1, 1), rects[0]);

    // The limit is now below the 2048 passed in, and the smaller of the two decides. TearDown
    // restores the old value.
    GetGraphicsCaps().maxTextureSize = 16;
    ASSERT_TRUE(Texture2D::PackTextures(*atlas, 2048, 1, Inputs({big}, storage), rects, 0, false, false));
    EXPECT_EQ(16, atlas->GetDataWidth()) << "the device maximum first";
}

TEST_F(TextureAtlasTest, RefusalsLeaveTheAtlasAlone)
{
    LogCapture log;
    std::vector<Texture2D*> storage;
    Texture2D* texture = Pattern(8, 8, 1);
    Texture2D* atlas = Pattern(4, 4, 2);
    // The 7s mark entries that a refused call must not write.
    Rectf rects[2] = {{7, 7, 7, 7}, {7, 7, 7, 7}};
    // The padding equals the maximum of 64, which is already refused. The null entry is zeroed
    // even so, while the entry of the real texture keeps its 7s.
    EXPECT_FALSE(Texture2D::PackTextures(*atlas, 64, 2, Inputs({texture, nullptr}, storage), rects, 64, false, false))
        << "padding as large as the maximum";
    EXPECT_EQ(4, atlas->GetDataWidth());
    EXPECT_EQ(Rectf(7, 7, 7, 7), rects[0]);
    EXPECT_EQ(Rectf(), rects[1]) << "a null input has its zero rectangle";
    // The marker is put back because the first refusal zeroed this entry, and the next check needs
    // to see it untouched.
    rects[1] = Rectf(7, 7, 7, 7);

    EXPECT_FALSE(Texture2D::PackTextures(*atlas, 64, 2, Inputs({texture, atlas}, storage), rects, 0, false, false));
    EXPECT_EQ(1u, log.Count("Texture2D.PackTextures: the atlas texture can't be one of the textures to pack."));
    EXPECT_EQ(4, atlas->GetDataWidth());
    EXPECT_EQ(Rectf(7, 7, 7, 7), rects[1]);
    // Byte 1 of a Pattern pixel is its seed, 2 for this atlas, so the old picture is still there.
    EXPECT_EQ(2, AtlasPixel(*atlas, 1, 1)[1]) << "pixels kept";
}

TEST_F(TextureAtlasTest, OnlyEmptyTexturesPackIntoTheSmallestEstimate)
{
    std::vector<Texture2D*> storage;
    // A 0 x 0 texture is not treated like null: it is packed, gets a rectangle of width 0, and the
    // atlas is re-initialised to 4 x 4.
    Texture2D* empty = Make(0, 0, kTexFormatARGB32);
    Texture2D* atlas = NewTestObject<Texture2D>();
    Rectf rects[1];
    ASSERT_TRUE(Texture2D::PackTextures(*atlas, 64, 1, Inputs({empty}, storage), rects, 0, false, false));
    EXPECT_EQ(4, atlas->GetDataWidth());
    EXPECT_EQ(4, atlas->GetDataHeight());
    EXPECT_EQ(0.0f, rects[0].width);
}

TEST_F(TextureAtlasTest, EveryCellShowsItsTexture)
{
    const int sizes[][2] = {{16, 8}, {8, 8}, {12, 5}, {3, 9}};
    std::vector<Texture2D*> textures;
    // Seeds 10 to 13 tell the textures apart, and each pixel also carries its own coordinates, so
    // one sample shows both which texture it came from and which pixel.
    for (int i = 0; i < 4; ++i)
        textures.push_back(Pattern(sizes[i][0], sizes[i][1], static_cast<std::uint8_t>(10 + i)));
    Texture2D* atlas = NewTestObject<Texture2D>();
    Rectf rects[4];
    ASSERT_TRUE(Texture2D::PackTextures(*atlas, 256, 4, textures.data(), rects, 2, true, false));
    EXPECT_TRUE(atlas->IsUploaded());
    const int width = atlas->GetDataWidth();
    const int height = atlas->GetDataHeight();
    for (int i = 0; i < 4; ++i)
    {
        // Rectangles are fractions, so they are scaled back to pixels. Adding 0.5 rounds to the
        // nearest pixel; without it a product such as 17.9999 would be cut to 17.
        const int x0 = static_cast<int>(rects[i].x * width + 0.5f);
        const int y0 = static_cast<int>(rects[i].y * height + 0.5f);
        EXPECT_EQ(sizes[i][0], static_cast<int>(rects[i].width * width + 0.5f));
        // The four corners expose a cell that is shifted, mirrored or cut short.
        const int points[][2] = {{0, 0}, {sizes[i][0] - 1, 0}, {0, sizes[i][1] - 1}, {sizes[i][0] - 1, sizes[i][1] - 1}};
        for (const auto& point : points)
        {
            const std::uint8_t* p = AtlasPixel(*atlas, x0 + point[0], y0 + point[1]);
            EXPECT_EQ(10 + i, p[1]) << "texture " << i;
            EXPECT_EQ(point[0], p[2]);
            EXPECT_EQ(point[1], p[3]);
        }
        // The padding to the right of the texture stays zero.
        if (x0 + sizes[i][0] < width)
        {
            // Byte 0 is 255 in every Pattern pixel, so a 0 here means that no texture reached this
            // column. The test above skips a texture that ends at the atlas border, where there is
            // no such column.
            EXPECT_EQ(0, AtlasPixel(*atlas, x0 + sizes[i][0], y0)[0]);
        }
    }
}

TEST_F(TextureAtlasTest, ShrunkTexturesShowTheirScaledPictureAndEmptyOnesStayZero)
{
    // Left half red, right half blue: halved to 32 x 32 by a maximum of 32.
    Texture2D* large = Make(64, 64, kTexFormatARGB32);
    for (int i = 0; i < 64 * 64; ++i)
    {
        std::uint8_t* p = large->GetRawImageData() + i * 4;
        // i % 64 is the column, so columns 0 to 31 are red and 32 to 63 are blue.
        const bool left = i % 64 < 32;
        p[0] = 255;
        p[1] = left ? 255 : 0;
        p[2] = 0;
        p[3] = left ? 0 : 255;
    }
    std::vector<Texture2D*> storage;
    Rectf rects[1];
    Texture2D* atlas = NewTestObject<Texture2D>();
    ASSERT_TRUE(Texture2D::PackTextures(*atlas, 32, 1, Inputs({large}, storage), rects, 0, false, false));
    ASSERT_EQ(32, atlas->GetDataWidth());
    // The colour edge lies at column 16 after halving. Columns 3 and 28 are far enough from it
    // that filtering cannot mix the two colours.
    EXPECT_EQ(255, AtlasPixel(*atlas, 3, 20)[1]);
    EXPECT_EQ(255, AtlasPixel(*atlas, 28, 5)[3]);
    EXPECT_EQ(0, AtlasPixel(*atlas, 28, 5)[1]);

    // A texture whose pixels were dropped after upload: its cell stays zero.
    Texture2D* gone = Pattern(8, 8, 5);
    // Marking the texture unreadable comes first; the upload that follows then drops the pixels,
    // which the ASSERT confirms before the packing relies on it.
    gone->SetIsReadable(false);
    gone->UpdateImageData();
    ASSERT_FALSE(gone->HasPixels());
    Texture2D* kept = Pattern(8, 8, 6);
    Rectf two[2];
    ASSERT_TRUE(Texture2D::PackTextures(*atlas, 64, 2, Inputs({kept, gone}, storage), two, 0, false, false));
    // Index 1 is the texture without pixels. Had its neighbour's data been written there, byte 0
    // would be 255.
    const int x = static_cast<int>(two[1].x * atlas->GetDataWidth());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(0, AtlasPixel(*atlas, x + 2, 2)[i]);

    // The same in a block mode reports the texture.
    LogCapture log;
    Texture2D* compressed = Make(8, 8, kTexFormatDXT1);
    compressed->SetIsReadable(false);
    compressed->UpdateImageData();
    // The missing data does not make packing fail: the call returns true, the atlas keeps the DXT1
    // format, and the problem shows only in the log.
    ASSERT_TRUE(Texture2D::PackTextures(*atlas, 64, 1, Inputs({compressed}, storage), rects, 0, false, false));
    EXPECT_EQ(kTexFormatDXT1, atlas->GetTextureFormat());
    EXPECT_EQ(1u, log.Count("Could not read texture data for texture ''. Make sure that Read/Write access is "
                            "enabled in the texture importer advanced settings\n"));
}

TEST(TextureAtlasTree, PrunedAndPlainWalksPlaceAlike)
{
    // Using the generator directly, without a distribution, gives the same sequence with every
    // standard library.
    std::mt19937 random(1000);
    AtlasTree pruned;
    AtlasTree plain;
    pruned.Reset(1024, 1024);
    plain.Reset(1024, 1024);
    for (int i = 0; i < 1000; ++i)
    {
        // Sides run from 4 to 63, about 33.5 on average. A thousand such rectangles cover roughly
        // 1.1 million units against 1024 * 1024 = 1048576, so the tree gets crowded and inserts
        // can fail; both walks must then fail alike.
        const int width = 4 + static_cast<int>(random() % 60);
        const int height = 4 + static_cast<int>(random() % 60);
        const bool block = i % 2 == 0;
        const int a = pruned.Insert(width, height, 1.0f, block, true);
        const int b = plain.Insert(width, height, 1.0f, block, false);
        // The loop has to stop at the first difference, because from then on the two trees hold
        // different contents and later results cannot be compared.
        ASSERT_EQ(a, b) << "insert " << i;
        if (a >= 0)
        {
            EXPECT_EQ(pruned.GetNode(a).x, plain.GetNode(b).x);
            EXPECT_EQ(pruned.GetNode(a).y, plain.GetNode(b).y);
        }
    }
}
