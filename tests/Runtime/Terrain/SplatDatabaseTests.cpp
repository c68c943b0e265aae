// The splat database: alpha maps, layer weights, the base map's fixed-point blend, and the splat
// materials a terrain renderer draws with.
#include "Runtime/Terrain/SplatDatabase.h"

#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/ShaderAssetFixture.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainData.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Follows splat layer weights from the alpha maps that store them to the blended base map and the
// materials that draw them. Tests first set the prototypes, which decide how many alpha maps
// exist, then write weights, then read the base map. ReferenceBasemap computes the blend a second
// time in plain integer arithmetic, and the database's bytes must equal it exactly. SplatMaterials
// reads the same terrain data, so a change of layers appears at the next GetSplatMaterials call.
constexpr const char* kFirstPassText =
    "Shader \"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass\" { Properties { _Control (\"C\", 2D) = \"black\" {} "
    "_Splat0 (\"0\", 2D) = \"black\" {} _Splat1 (\"1\", 2D) = \"black\" {} _Splat2 (\"2\", 2D) = \"black\" {} "
    "_Splat3 (\"3\", 2D) = \"black\" {} _MainTex (\"M\", 2D) = \"black\" {} } "
    "SubShader { Tags { \"SplatCount\" = \"4\" \"Queue\" = \"Geometry-100\" } Pass { } } }";
// The later queue lets the tests tell the passes apart: Geometry-100 is 1900 and Geometry-99 is
// 1901. The SplatCount tag says how many layers one pass takes.
constexpr const char* kAddPassText =
    "Shader \"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass\" { Properties { _Control (\"C\", 2D) = \"black\" {} "
    "_Splat0 (\"0\", 2D) = \"black\" {} _Splat1 (\"1\", 2D) = \"black\" {} _Splat2 (\"2\", 2D) = \"black\" {} "
    "_Splat3 (\"3\", 2D) = \"black\" {} } SubShader { Tags { \"SplatCount\" = \"4\" \"Queue\" = \"Geometry-99\" } Pass { } } }";
constexpr const char* kDiffuseText =
    "Shader \"Diffuse\" { Properties { _MainTex (\"M\", 2D) = \"black\" {} } SubShader { Pass { } } }";

FastPropertyName Property(const char* name)
{
    FastPropertyName property;
    property.Init(name);
    return property;
}

class SplatDatabaseTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        EnsureGameObjectTestsInitialized();
        m_Data = NewTestObject<TerrainData>();
        Heightmap& map = m_Data->GetHeightmap();
        map.SetResolution(33);
        // Width and depth differ, so a mix-up of x and z changes the results.
        map.SetSize(Vector3f(64.0f, 10.0f, 32.0f));
        // The alpha map resolution comes first, the base map's second.
        Splats().SetStoredResolutions(32, 32);
    }
    void TearDown() override
    {
        // The data goes first because it destroys its own base map; the sweep then takes the
        // textures that remain.
        DestroySingleObject(m_Data);
        DestroyAllOfClass(Texture2D::GetClassIDStatic());
        ShaderAssetTest::TearDown();
    }
    SplatDatabase& Splats() { return m_Data->GetSplatDatabase(); }
    // A readable RGBA32 texture filled by texel(x, y), with mips when asked.
    template <class Texel>
    Texture2D* MakeTexture(int width, int height, Texel texel, bool mips = false)
    {
        Texture2D* texture = NewTestObject<Texture2D>();
        texture->ResetDefaults();
        texture->InitTexture(width, height, kTexFormatRGBA32, mips ? Texture2D::kMipmapMask : 0, 1);
        // The cast comes before the multiplication, so the product is formed in size_t and not in
        // int.
        std::vector<ColorRGBA32> pixels(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[static_cast<size_t>(y) * width + x] = texel(x, y);
        texture->SetPixels32(0, pixels.data(), pixels.size());
        texture->UpdateImageData();
        return texture;
    }
    // Tile size and offset are in terrain units and shared by all layers. A null texture is
    // allowed and gives a prototype without one.
    std::vector<SplatPrototype> Prototypes(const std::vector<Texture2D*>& textures, Vector2f tile = Vector2f(8, 8),
                                           Vector2f offset = Vector2f(0, 0))
    {
        std::vector<SplatPrototype> prototypes(textures.size());
        for (size_t i = 0; i < textures.size(); ++i)
        {
            prototypes[i].texture = textures[i];
            prototypes[i].tileSize = tile;
            prototypes[i].tileOffset = offset;
        }
        return prototypes;
    }
    // Weights of layer k everywhere.
    void SetWeights(const std::vector<float>& perLayer)
    {
        const int A = Splats().GetAlphamapResolution();
        // Weights are interleaved: all layers of one texel, then the next texel. SetAlphamaps
        // takes no layer count, so perLayer needs one weight for each current prototype or the
        // block would be read past its end.
        std::vector<float> block(static_cast<size_t>(A) * A * perLayer.size());
        for (size_t t = 0; t < static_cast<size_t>(A) * A; ++t)
            for (size_t k = 0; k < perLayer.size(); ++k)
                block[t * perLayer.size() + k] = perLayer[k];
        Splats().SetAlphamaps(0, 0, A, A, block.data());
    }
    const std::uint8_t* BaseTexel(int x, int y)
    {
        Texture2D* base = Splats().GetBaseMap();
        // Four bytes a texel, rows one after another. The pointer leads into the live base map, so
        // it must be fetched again after a rebuild.
        return base->GetRawImageData() + (static_cast<size_t>(y) * base->GetDataWidth() + x) * 4;
    }

    TerrainData* m_Data = nullptr;
};

// The blend as written out from the formulas, texel by texel, for one configuration.
std::vector<std::uint8_t> ReferenceBasemap(const std::vector<std::vector<ColorRGBA32>>& levels,
                                           const std::vector<int>& levelWidths, const std::vector<int>& levelHeights,
                                           const std::vector<SplatPrototype>& splats, const std::vector<std::uint8_t>& alpha,
                                           int A, int R, float Sx, float Sz)
{
    const int n = static_cast<int>(splats.size());
    std::vector<std::uint8_t> out(static_cast<size_t>(R) * R * 4);
    // Texture coordinates for one layer in 16.16 fixed point: the upper 16 bits are the texel
    // index, the lower 16 the fraction.
    struct S
    {
        int w, h;
        unsigned xMask, zMask, xStep, zStep, xStart, z;
    };
    std::vector<S> s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        // How often the tile repeats over the terrain: 64 units over a tile of 8 gives 8.
        const double rx = Sx / splats[i].tileSize.x, rz = Sz / splats[i].tileSize.y;
        S& t = s[i];
        t.w = levelWidths[i];
        t.h = levelHeights[i];
        // Wrapping by AND works because the level sizes are powers of two: 16 texels give the mask
        // 0xFFFFF, and a coordinate past the end starts again at 0.
        t.xMask = t.w * 65536u - 1;
        t.zMask = t.h * 65536u - 1;
        // Texels to advance for each output texel. With 8 repetitions, a level 8 texels wide and R
        // 32 this is 2 texels, or 131072.
        t.xStep = static_cast<unsigned>(static_cast<int>(rx * t.w / R * 65536));
        t.zStep = static_cast<unsigned>(static_cast<int>(rz * t.h / R * 65536));
        // A negative offset goes through int first, since converting a negative double straight to
        // unsigned is undefined. With offset -7, tile 64 and 16 texels the start is -1.75 texels,
        // which the mask later turns into 14.25.
        t.xStart = static_cast<unsigned>(static_cast<int>(t.w * rx * (splats[i].tileOffset.x / Sx) * 65536));
        // The added half step samples the middle of an output row instead of its edge. Columns get
        // the same shift where x is set up.
        t.z = (static_cast<unsigned>(static_cast<int>(t.h * rz * (splats[i].tileOffset.y / Sz) * 65536)) + (t.zStep >> 1)) &
              t.zMask;
    }
    // The alpha map is stepped without a half step, and the division truncates. For A 32 and R 48
    // the step is 43690, so column 3 lands on 131070 >> 16 = 1, not 2. The reference must keep
    // this rounding to match byte for byte.
    const int step = (A << 16) / R;
    for (int j = 0; j < R; ++j)
    {
        std::vector<unsigned> x(static_cast<size_t>(n));
        // x restarts on every row, while z is carried from row to row.
        for (int i = 0; i < n; ++i)
            x[i] = (s[i].xStart + (s[i].xStep >> 1)) & s[i].xMask;
        for (int c = 0; c < R; ++c)
        {
            unsigned sum[3] = {0, 0, 0};
            for (int i = 0; i < n; ++i)
            {
                // The nearest texel is taken; the fraction only builds up along the steps and is
                // not used for filtering.
                const ColorRGBA32 texel = levels[i][static_cast<size_t>(s[i].z >> 16) * s[i].w + (x[i] >> 16)];
                const unsigned a = alpha[((static_cast<size_t>((j * step) >> 16) * A) + ((c * step) >> 16)) * n + i];
                // Each layer is shifted down before it is added. Summing first and shifting once
                // would keep the fractions and give different bytes.
                sum[0] += (texel.r * a) >> 8;
                sum[1] += (texel.g * a) >> 8;
                sum[2] += (texel.b * a) >> 8;
                x[i] = (x[i] + s[i].xStep) & s[i].xMask;
            }
            // Only three bytes are written, so the fourth keeps the 0 it was created with.
            for (int b = 0; b < 3; ++b)
                out[(static_cast<size_t>(j) * R + c) * 4 + b] = static_cast<std::uint8_t>(std::min(sum[b], 255u));
        }
        for (int i = 0; i < n; ++i)
            s[i].z = (s[i].z + s[i].zStep) & s[i].zMask;
    }
    return out;
}
} // namespace

TEST_F(SplatDatabaseTest, AlphaMapsFollowTheLayerCountFourToAMap)
{
    Texture2D* white = MakeTexture(4, 4, [](int, int) { return ColorRGBA32(255, 255, 255, 255); });
    // One, five and nine layers need one, two and three maps: the count is the number of layers
    // divided by four, rounded up.
    Splats().SetSplatPrototypes(Prototypes({white}));
    ASSERT_EQ(Splats().GetAlphaTextureCount(), 1);
    Splats().SetSplatPrototypes(Prototypes({white, white, white, white, white}));
    ASSERT_EQ(Splats().GetAlphaTextureCount(), 2);
    Splats().SetSplatPrototypes(Prototypes(std::vector<Texture2D*>(9, white)));
    ASSERT_EQ(Splats().GetAlphaTextureCount(), 3);
    for (int k = 0; k < 3; ++k)
    {
        Texture2D* map = Splats().GetAlphaTexture(k);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->GetName(), "SplatAlpha " + std::to_string(k));
        EXPECT_EQ(map->GetDataWidth(), 32);
        EXPECT_EQ(map->GetTextureFormat(), kTexFormatARGB32);
        EXPECT_TRUE(map->HasMipMap());
        EXPECT_EQ(map->GetWrapMode(), 1);
        // The first map starts all on layer 0.
        EXPECT_EQ(map->GetPixel(0, 5, 7), k == 0 ? ColorRGBAf(1, 0, 0, 0) : ColorRGBAf(0, 0, 0, 0));
    }
    // An index outside the list gives null at either end.
    EXPECT_EQ(Splats().GetAlphaTexture(3), nullptr);
    EXPECT_EQ(Splats().GetAlphaTexture(-1), nullptr);

    // Five layers: layer 4 lives in channel 0 of the second map, and only there.
    const int third = Splats().GetAlphaTexture(2)->GetInstanceID();
    Splats().SetSplatPrototypes(Prototypes({white, white, white, white, white}));
    EXPECT_EQ(Splats().GetAlphaTextureCount(), 2);
    // Looked up by the id saved earlier, because the map's pointer is dead once the smaller layer
    // count has dropped it.
    EXPECT_EQ(FindObjectByInstanceId(third), nullptr);
    // Two neighbouring texels of five weights: 0.1 to 0.5 for the first and 0.6 to 1.0 for the
    // second, so every value is different.
    std::vector<float> block(2 * 1 * 5);
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < 5; ++k)
            block[t * 5 + k] = 0.1f * static_cast<float>(k + 1) + 0.5f * static_cast<float>(t);
    Splats().SetAlphamaps(3, 4, 2, 1, block.data());
    // The block starts at x 3, so its second texel is x 4, where layer 4 has 0.1 * 5 + 0.5 = 1.0.
    EXPECT_NEAR(Splats().GetAlphaTexture(1)->GetPixel(0, 4, 4).r, 1.0f, 1.0f / 255);
    EXPECT_EQ(Splats().GetAlphaTexture(1)->GetPixel(0, 4, 4).g, 0.0f);
    EXPECT_NEAR(Splats().GetAlphaTexture(0)->GetPixel(0, 3, 4).b, 0.3f, 1.0f / 255);
    // Filled with -1, which no stored weight can be, so an entry that is not written fails the
    // comparison.
    std::vector<float> back(10, -1.0f);
    Splats().GetAlphamaps(3, 4, 2, 1, back.data());
    // Weights are stored as bytes, which limits precision to steps of 1 / 255. The min covers a
    // sum that rounds to slightly above 1.
    for (size_t i = 0; i < back.size(); ++i)
        EXPECT_NEAR(back[i], std::min(block[i], 1.0f), 1.0f / 255) << i;
    EXPECT_TRUE(Splats().IsBaseMapDirty());
}

TEST_F(SplatDatabaseTest, BlocksAreClippedToTheMapsAndMissingMapsAreNamed)
{
    Texture2D* white = MakeTexture(4, 4, [](int, int) { return ColorRGBA32(255, 255, 255, 255); });
    Splats().SetSplatPrototypes(Prototypes({white, white}));
    // A 3 x 2 block hanging over the map's left and top edges keeps its layout.
    const std::vector<float> block = {0, 0, 0, 0, 1, 0.5f, 0, 0, 0, 0, 0.25f, 1};
    // The block covers x -2 to 0 and y 31 to 32, and only (0, 31) lies on the map. That is the
    // third texel, so its two weights sit at indices 4 and 5.
    Splats().SetAlphamaps(-2, 31, 3, 2, block.data());
    EXPECT_NEAR(Splats().GetAlphaTexture(0)->GetPixel(0, 0, 31).g, 0.5f, 1.0f / 255);
    std::vector<float> back(12, -1.0f);
    Splats().GetAlphamaps(-2, 31, 3, 2, back.data());
    EXPECT_EQ(back[0], -1.0f); // outside: not read
    EXPECT_NEAR(back[4], 1.0f, 1.0f / 255);
    EXPECT_NEAR(back[5], 0.5f, 1.0f / 255);
    // Index 10 belongs to the row y 32, beyond the last one.
    EXPECT_EQ(back[10], -1.0f);

    DestroySingleObject(Splats().GetAlphaTexture(0));
    LogCapture log;
    // Refilled with -1 so that the zeros expected below must have been written by the read itself:
    // a missing map reads as 0, unlike texels outside the map, which are left alone.
    std::fill(back.begin(), back.end(), -1.0f);
    Splats().GetAlphamaps(0, 0, 1, 1, back.data());
    Splats().SetAlphamaps(0, 0, 1, 1, block.data());
    const std::vector<LogCapture::Entry> entries = log.Entries();
    // One message from the read and one from the write.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "splatdatabase alphamap 0 is null");
    EXPECT_EQ(entries[0].objectInstanceID, m_Data->GetInstanceID());
    EXPECT_EQ(back[0], 0.0f);
    EXPECT_EQ(back[1], 0.0f);

    // The after-load replaces it, and completes a list shorter than the layers need.
    Splats().GetSplatPrototypes().resize(6);
    // Six layers now need two maps, but the direct resize created none. A call with 3 leaves the
    // destroyed map missing; the call with 1 fills both places.
    Splats().AfterLoad(3);
    EXPECT_EQ(Splats().GetAlphaTexture(0), nullptr);
    Splats().AfterLoad(1);
    ASSERT_EQ(Splats().GetAlphaTextureCount(), 2);
    EXPECT_EQ(Splats().GetAlphaTexture(0)->GetPixel(0, 1, 1), ColorRGBAf(1, 0, 0, 0));
    EXPECT_EQ(Splats().GetAlphaTexture(1)->GetPixel(0, 1, 1), ColorRGBAf(0, 0, 0, 0));
    EXPECT_TRUE(Splats().IsBaseMapDirty());
}

TEST_F(SplatDatabaseTest, ResolutionsAreClamped)
{
    // Results stay between 16 and 2048. The 100 shows that a size within the range is not rounded
    // to a power of two.
    const struct
    {
        int asked, kept;
    } cases[] = {{10, 16}, {5000, 2048}, {100, 100}};
    for (const auto& c : cases)
    {
        Splats().SetBaseMapResolution(c.asked);
        EXPECT_EQ(Splats().GetBaseMapResolution(), c.kept);
        EXPECT_EQ(Splats().GetBaseMap()->GetDataWidth(), c.kept);
        Splats().SetAlphamapResolution(c.asked);
        EXPECT_EQ(Splats().GetAlphamapResolution(), c.kept);
    }
    // With no splats every byte is 255.
    EXPECT_EQ(BaseTexel(7, 9)[0], 255);
    EXPECT_EQ(BaseTexel(7, 9)[3], 255);
    EXPECT_FALSE(Splats().IsBaseMapDirty());
    // The return value tells whether a rebuild took place: false for a clean map, true once the
    // flag is set by hand.
    EXPECT_FALSE(Splats().RecalculateBasemapIfDirty());
    Splats().SetBasemapDirty(true);
    EXPECT_TRUE(Splats().RecalculateBasemapIfDirty());
    EXPECT_NE(Splats().GetBaseMap()->GetInstanceID(), 0);
    EXPECT_EQ(Splats().GetBaseMap()->GetHideFlags(), 13);
}

// The player's shutdown destroys every registered object, the base map possibly before its
// terrain data: the data must neither use nor destroy it again.
TEST_F(SplatDatabaseTest, ARegisteredBaseMapDestroyedFromOutsideIsLetGo)
{
    // Called with true, so that the map has an instance id and counts as registered; the ASSERT
    // below confirms it.
    Splats().RecalculateBasemap(true);
    Texture2D* registered = Splats().GetBaseMap();
    ASSERT_NE(registered, nullptr);
    ASSERT_NE(registered->GetInstanceID(), 0);
    DestroySingleObject(registered);
    // The data must notice the loss and answer null instead of handing out a dead pointer.
    EXPECT_EQ(Splats().GetBaseMap(), nullptr);
    Splats().RecalculateBasemap(false);
    ASSERT_NE(Splats().GetBaseMap(), nullptr);
    // Without splats a rebuilt map is all 255, so this shows that the new map was really filled.
    EXPECT_EQ(BaseTexel(0, 0)[0], 255);
    // TearDown destroys the data, which destroys the new map once.
}

TEST_F(SplatDatabaseTest, BaseMapBytesFollowTheFixedPointBlend)
{
    // Non-square textures with mips, tiles and offsets that pick different levels, R not a multiple of A.
    Texture2D* stripes = MakeTexture(16, 8, [](int x, int y) {
        // Red encodes the column and green the row, so reading a wrong texel or swapping the axes
        // changes the bytes.
        return ColorRGBA32(static_cast<std::uint8_t>(x * 15), static_cast<std::uint8_t>(y * 30), 200, 255);
    }, true);
    Texture2D* checks = MakeTexture(8, 32, [](int x, int y) {
        return (x + y) % 2 ? ColorRGBA32(250, 20, 90, 255) : ColorRGBA32(10, 240, 60, 255);
    }, true);
    // The cases cover whole steps, an R that is no multiple of A, a negative offset at full
    // resolution, and tiles so small that 64 repetitions fall on 17 texels.
    const struct
    {
        int R, A;
        Vector2f tile, offset;
    } cases[] = {{32, 16, Vector2f(8, 8), Vector2f(0, 0)}, {48, 32, Vector2f(20, 5), Vector2f(3, 1.5f)},
                 {64, 64, Vector2f(64, 32), Vector2f(-7, 2)}, {17, 16, Vector2f(1, 2), Vector2f(0.5f, 0)}};
    for (const auto& c : cases)
    {
        Splats().SetStoredResolutions(c.A, c.R);
        std::vector<SplatPrototype> splats = Prototypes({stripes, checks}, c.tile, c.offset);
        Splats().SetSplatPrototypes(splats);
        Splats().SetAlphamapResolution(c.A);
        // Weights that vary over the map.
        std::vector<float> weights(static_cast<size_t>(c.A) * c.A * 2);
        // Periods of 7 and 5 repeat together only after 35 texels, so the pattern shifts from row
        // to row. Both weights can be 1 on the same texel, which exercises saturation too.
        for (int t = 0; t < c.A * c.A; ++t)
        {
            weights[t * 2] = static_cast<float>(t % 7) / 6.0f;
            weights[t * 2 + 1] = static_cast<float>(t % 5) / 4.0f;
        }
        Splats().SetAlphamaps(0, 0, c.A, c.A, weights.data());
        Splats().RecalculateBasemap(false);

        std::vector<std::uint8_t> alpha;
        // The bytes come back interleaved by layer, the layout that the reference indexes.
        Splats().GetSplatBytes(alpha, c.A);
        std::vector<std::vector<ColorRGBA32>> levels;
        std::vector<int> widths, heights;
        const float Sx = 64.0f, Sz = 32.0f;
        for (Texture2D* texture : {stripes, checks})
        {
            // levels grows at the end of each turn, so its size is the index of the current
            // texture.
            const SplatPrototype& p = splats[levels.size()];
            // Output texels covered by one tile. In the first case that is 32 / 8 = 4 across and
            // 32 / 4 = 8 along z.
            int px = static_cast<int>(c.R / (Sx / p.tileSize.x));
            int pz = static_cast<int>(c.R / (Sz / p.tileSize.y));
            // Tiles smaller than an output texel truncate to 0, as 17 / 64 does, and would make
            // the ratio below divide by zero.
            px = px <= 0 ? 1 : px;
            pz = pz <= 0 ? 1 : pz;
            // Source texels for each output texel, by area. In the first case the stripes give 16
            // * 8 / (4 * 8) = 4, half of log2 4 is 1, and level 1 is 8 x 4.
            const int ratio = texture->GetDataWidth() * texture->GetDataHeight() / (px * pz);
            // A tile magnified over more texels than its texture has gives ratio 0, whose
            // logarithm is minus infinity; such a tile uses level 0.
            int m = ratio > 0 ? static_cast<int>(0.5 * std::log2(static_cast<double>(ratio))) : 0;
            m = std::clamp(m, 0, texture->CountMipmaps() - 1);
            // The shorter side can shift down to 0 before the longer one does, and a level is at
            // least one texel wide.
            widths.push_back(std::max(texture->GetDataWidth() >> m, 1));
            heights.push_back(std::max(texture->GetDataHeight() >> m, 1));
            levels.emplace_back(static_cast<size_t>(widths.back()) * heights.back());
            ASSERT_TRUE(texture->GetPixels32(m, levels.back().data()));
        }
        const std::vector<std::uint8_t> expected = ReferenceBasemap(levels, widths, heights, splats, alpha, c.A, c.R, Sx, Sz);
        Texture2D* base = Splats().GetBaseMap();
        ASSERT_EQ(base->GetDataWidth(), c.R);
        EXPECT_EQ(base->GetTextureFormat(), kTexFormatRGBA32);
        EXPECT_TRUE(base->HasMipMap());
        // expected holds R * R * 4 bytes, so only the largest level is compared and not the mips
        // that follow it.
        const std::vector<std::uint8_t> actual(base->GetRawImageData(), base->GetRawImageData() + expected.size());
        EXPECT_EQ(actual, expected) << "R " << c.R << ", A " << c.A;
    }
}

TEST_F(SplatDatabaseTest, FullWeightsKeepTheShiftedBytesAndSaturateInsteadOfCarrying)
{
    Texture2D* white = MakeTexture(4, 4, [](int, int) { return ColorRGBA32(255, 255, 255, 255); });
    Splats().SetSplatPrototypes(Prototypes({white}));
    // No weights are set here, because a new first map already starts at full weight on layer 0.
    Splats().RecalculateBasemap(false);
    // Even full weight loses one: 255 * 255 is 65025, and shifted down by 8 that is 254.
    EXPECT_EQ(std::vector<int>(BaseTexel(3, 3), BaseTexel(3, 3) + 4), (std::vector<int>{254, 254, 254, 0}));
    // Two layers at full weight: 508 saturates at 255, byte 1 is not touched by a carry.
    Splats().SetSplatPrototypes(Prototypes({white, white}));
    // The weights need not add up to 1; the database takes both layers at full strength.
    SetWeights({1.0f, 1.0f});
    Splats().RecalculateBasemap(false);
    EXPECT_EQ(std::vector<int>(BaseTexel(5, 1), BaseTexel(5, 1) + 4), (std::vector<int>{255, 255, 255, 0}));
}

TEST_F(SplatDatabaseTest, DegenerateTilesExtentsAndMissingTexturesStillBlend)
{
    Texture2D* grey = MakeTexture(8, 8, [](int x, int) { return ColorRGBA32(static_cast<std::uint8_t>(x * 30), 100, 100, 255); });
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A zero tile would divide by zero, a negative one runs backwards, NaN and infinity spoil the
    // ratio, and 1e-30 gives far more repetitions than an int can hold.
    const Vector2f tiles[] = {Vector2f(0, 0), Vector2f(-3, 5), Vector2f(nan, inf), Vector2f(1e-30f, 1e30f)};
    for (const Vector2f& tile : tiles)
    {
        Splats().SetSplatPrototypes(Prototypes({grey}, tile, Vector2f(nan, 1e30f)));
        // No colours are checked for these tiles; a clean flag shows that the blend ran through to
        // its end.
        EXPECT_FALSE(Splats().IsBaseMapDirty());
    }
    // A terrain without extent: one repetition.
    m_Data->GetHeightmap().SetSize(Vector3f(0.0f, 10.0f, 0.0f));
    Splats().SetSplatPrototypes(Prototypes({grey}, Vector2f(8, 8)));
    // Every texel has green 100, so the result is 99 whichever one is picked.
    EXPECT_EQ(BaseTexel(0, 0)[1], (100 * 255) >> 8);

    LogCapture log;
    std::vector<SplatPrototype> missing = Prototypes({grey, nullptr});
    Splats().SetSplatPrototypes(missing);
    // Layers are numbered from 0 in the message, so the second prototype is splat 1.
    EXPECT_EQ(log.Count("Terrain splat 1 is null."), 1u);
}

TEST_F(SplatDatabaseTest, SplatMaterialsTakeFourLayersAPass)
{
    MakeShader(kFirstPassText);
    MakeShader(kAddPassText);
    MakeShader(kDiffuseText);
    // Both textures are told apart by pointer in the checks below.
    Texture2D* a = MakeTexture(4, 4, [](int, int) { return ColorRGBA32(1, 2, 3, 4); });
    Texture2D* b = MakeTexture(4, 4, [](int, int) { return ColorRGBA32(5, 6, 7, 8); });
    SplatMaterials materials(m_Data);

    // No layers: one first-pass material, nothing bound.
    int count = -1;
    // count starts at -1, so a call that failed to set it would show.
    Tovak::Material* const* slots = materials.GetSplatMaterials(count);
    // Even without layers there is one pass, so the terrain still has a material to draw with.
    ASSERT_EQ(count, 1);
    ASSERT_NE(slots[0], nullptr);
    EXPECT_EQ(slots[0]->GetHideFlags(), 13);
    EXPECT_EQ(slots[0]->GetTexture(Property("_Control")), nullptr);
    for (const char* name : {"_Splat0", "_Splat1", "_Splat2", "_Splat3"})
        EXPECT_EQ(slots[0]->GetTexture(Property(name)), nullptr) << name;

    std::vector<SplatPrototype> five = Prototypes({a, b, a, b, b}, Vector2f(8, 4), Vector2f(2, 1));
    Splats().SetSplatPrototypes(five);
    // Read from the first pass before the next GetSplatMaterials call, which may change what slots
    // refers to.
    const int firstQueue = slots[0]->GetActualRenderQueue();
    slots = materials.GetSplatMaterials(count);
    ASSERT_EQ(count, 2);
    ASSERT_NE(slots[1], nullptr);
    EXPECT_EQ(slots[1]->GetShader()->GetName(), std::string("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass"));
    // Its shader's queue plus the pass.
    EXPECT_EQ(slots[1]->GetActualRenderQueue(), 1902);
    // The add pass shader has queue 1901, and pass index 1 raises it to 1902. A sum like this has
    // to be set on the material, which makes the queue a custom one.
    EXPECT_TRUE(slots[1]->HasCustomRenderQueue());
    EXPECT_EQ(firstQueue, 1900);
    EXPECT_EQ(slots[0]->GetTexture(Property("_Control")), Splats().GetAlphaTexture(0));
    EXPECT_EQ(slots[1]->GetTexture(Property("_Control")), Splats().GetAlphaTexture(1));
    EXPECT_EQ(slots[0]->GetTexture(Property("_MainTex")), Splats().GetBaseMap());
    // Pass 1 starts with layer 4, the fifth, so its first slot holds b and the remaining ones stay
    // empty.
    EXPECT_EQ(slots[1]->GetTexture(Property("_Splat0")), b);
    EXPECT_EQ(slots[1]->GetTexture(Property("_Splat1")), nullptr);
    EXPECT_EQ(slots[0]->GetTexture(Property("_Splat2")), a);
    // Scale: terrain extent over tile size (64 / 8, 32 / 4); offset: tile offset over tile size.
    EXPECT_EQ(slots[0]->GetTextureScale(Property("_Splat1")), Vector2f(8.0f, 8.0f));
    // Offset 2 over tile 8 and offset 1 over tile 4 both give 0.25.
    EXPECT_EQ(slots[0]->GetTextureOffset(Property("_Splat1")), Vector2f(0.25f, 0.25f));

    // Back to one layer: the first pass's other slots are cleared.
    Splats().SetSplatPrototypes(Prototypes({a}));
    slots = materials.GetSplatMaterials(count);
    EXPECT_EQ(count, 1);
    // This slot held a while there were five layers; the material is reused, so an old texture
    // would otherwise still be bound.
    EXPECT_EQ(slots[0]->GetTexture(Property("_Splat2")), nullptr);

    Tovak::Material* base = materials.GetBasemapMaterial();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->GetShader()->GetName(), std::string("Diffuse"));
    // The id is saved first, because base is a dead pointer after Cleanup.
    const int baseID = base->GetInstanceID();
    materials.Cleanup();
    EXPECT_EQ(FindObjectByInstanceId(baseID), nullptr);
}

TEST_F(SplatDatabaseTest, PassesStopWithoutTheSplatCountTagAndPastThirtyTwo)
{
    // This first pass has no SplatCount tag, so it does not say how many layers it can take.
    MakeShader("Shader \"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass\" { Properties { _Control (\"C\", 2D) = "
               "\"black\" {} _Splat0 (\"0\", 2D) = \"black\" {} } SubShader { Pass { } } }");
    MakeShader(kAddPassText);
    Texture2D* a = MakeTexture(4, 4, [](int, int) { return ColorRGBA32(1, 2, 3, 4); });
    // Six layers would need two passes, yet only one is expected.
    Splats().SetSplatPrototypes(Prototypes({a, a, a, a, a, a}));
    {
        // The inner scope ends these materials before another shader is registered under the same
        // name below.
        SplatMaterials materials(m_Data);
        int count = -1;
        Tovak::Material* const* slots = materials.GetSplatMaterials(count);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(slots[0]->GetTexture(Property("_Control")), nullptr);
        // The shader does declare _Splat0, so it is the missing tag that leaves the slot empty.
        EXPECT_EQ(slots[0]->GetTexture(Property("_Splat0")), nullptr);
        EXPECT_EQ(slots[1], nullptr);
    }
    // 200 layers: 32 passes, the rest reported once.
    Splats().SetStoredResolutions(16, 16);
    // The list is replaced in place, without SetSplatPrototypes. 200 layers would take 50 passes;
    // 32 passes of four reach layer 128.
    Splats().GetSplatPrototypes() = Prototypes(std::vector<Texture2D*>(200, a));
    MakeShader(kFirstPassText);
    SplatMaterials materials(m_Data);
    LogCapture log;
    int count = -1;
    materials.GetSplatMaterials(count);
    // The second call must not repeat the message, since a renderer asks for its materials again
    // and again.
    materials.GetSplatMaterials(count);
    EXPECT_EQ(count, 32);
    EXPECT_EQ(log.Count("Terrain has 200 splat layers; only the first 128 are drawn."), 1u);
}
