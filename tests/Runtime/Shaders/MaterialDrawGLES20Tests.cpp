// Materials drawn on the real ES 2.0 device and read back: a pass set through the material
// shows its property values and textures, and a shader that cannot run draws magenta.
#include "Runtime/GfxDevice/GLES20ShaderFixture.h"
#include "Runtime/GfxDevice/ImmediateScreenQuad.h"

#include "External/shaderlang/Library/ShaderLibrary.h"
#include "External/shaderlang/ShaderTags.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/SettingsTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "TestSupport/TestObjects.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
// Width and height of the screen in pixels. The sample positions below are chosen for 8, so they
// must change with it.
constexpr int kSize = 8;

class MaterialDrawTest : public GLES20ShaderFixture
{
protected:
    void SetUp() override { SetUpShaders(kSize); }
    void TearDown() override
    {
        // The tests do not destroy their materials, shaders and textures themselves; the classes
        // are named here for the fixture's teardown instead.
        TearDownShaders({Tovak::Material::GetClassIDStatic(), Shader::GetClassIDStatic(), Texture::GetClassIDStatic()});
    }

    // A triangle over the whole screen in clip space, wound as a back face: passes say Cull Off.
    void DrawScreen(const ChannelAssigns& channels)
    {
        // The corners are (-1,-1), (3,-1) and (-1,3). The long edge passes through (1,1), so the
        // whole square from -1 to 1 is covered without a diagonal seam.
        const float positions[9] = {-1.0f, -1.0f, 0.0f, 3.0f, -1.0f, 0.0f, -1.0f, 3.0f, 0.0f};
        const std::uint16_t indices[3] = {0, 1, 2};
        VertexBufferData vertices;
        vertices.channels[kShaderChannelVertex] = positions;
        vertices.vertexCount = 3;
        IndexBufferData indexData;
        indexData.indices = indices;
        indexData.count = 3;
        // The buffer has to go back to the device that created it, so the deleter calls DeleteVBO.
        // This happens at the end of the scope, after the draw.
        std::unique_ptr<VBO, void (*)(VBO*)> vbo(Device().CreateVBO(), [](VBO* v) { GetGfxDevice().DeleteVBO(v); });
        vbo->UpdateVertexData(vertices);
        vbo->UpdateIndexData(indexData);
        vbo->DrawVBO(channels, 0, 3, 0, 1, 0, 3, 0);
    }
    // Reads one pixel, with y counted from the bottom, and packs red into the lowest byte and
    // alpha into the highest. Opaque green, bytes 0, 255, 0, 255, becomes 0xFF00FF00.
    std::uint32_t Pixel(int x, int y)
    {
        std::uint8_t rgba[4] = {};
        GL().PixelStorei(GL_PACK_ALIGNMENT, 1);
        GL().ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return static_cast<std::uint32_t>(rgba[0]) | rgba[1] << 8 | rgba[2] << 16 |
               static_cast<std::uint32_t>(rgba[3]) << 24;
    }

    static FastPropertyName Name(const char* text)
    {
        FastPropertyName name;
        name.Init(text);
        return name;
    }

    // 2x2, bottom row first: red, green; blue, white. Point sampled and clamped.
    Texture2D* MakeQuadrants()
    {
        Texture2D* texture = NewTestObject<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1));
        const std::uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        // 2 x 2 texels of 4 bytes each make the 16 bytes copied.
        std::copy(texels, texels + 16, texture->GetRawImageData());
        texture->SetFilterMode(0);
        texture->SetWrapMode(1);
        texture->AfterLoad(0);
        return texture;
    }

    // One sample per screen quadrant against the texel times the tint, within a step of rounding.
    void ExpectQuadrants(const float tint[4])
    {
        const int texels[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
        // In the order of the texels: bottom left, bottom right, top left, top right. Pixels 1 and
        // 6 lie well inside the halves 0 to 3 and 4 to 7, away from the border between two texels.
        const int samples[4][2] = {{1, 1}, {6, 1}, {1, 6}, {6, 6}};
        for (int q = 0; q < 4; ++q)
        {
            const std::uint32_t read = Pixel(samples[q][0], samples[q][1]);
            for (int c = 0; c < 4; ++c)
            {
                const int channel = static_cast<int>(read >> (8 * c) & 0xFF);
                // A texel of 255 with a tint of 0.5 gives 127.5 + 0.5 = 128, so 127, 128 and 129
                // pass.
                EXPECT_LE(std::abs(channel - static_cast<int>(texels[q][c] * tint[c] + 0.5f)), 1)
                    << "quadrant " << q << " channel " << c << " read " << channel;
            }
        }
    }

};

// Multiplies the texture by the tint. The tint defaults to white, so a material that leaves _Color
// alone shows its texture unchanged.
const char kTexturedText[] = "Shader \"Textured\" { Properties {\n"
                             " _MainTex (\"Base\", 2D) = \"white\" {}\n"
                             " _Color (\"Tint\", Color) = (1,1,1,1)\n"
                             "} SubShader { Pass { Cull Off\n"
                             " SetTexture [_MainTex] { constantColor [_Color] combine texture * constant } } } }";
} // namespace

TEST_F(MaterialDrawTest, PassShowsTheMaterialColour)
{
    LogCapture quiet;
    // The default colour is red and the material sets green, so a green pixel proves that the
    // material's value is used and not the shader's default. The combiner takes the constant
    // alone, so _Dummy needs no texture.
    Tovak::Material* material = Tovak::Material::CreateMaterialFromText(
        "Shader \"Tinted\" { Properties { _Color (\"c\", Color) = (1,0,0,1) } "
        "SubShader { Pass { Cull Off SetTexture [_Dummy] { constantColor [_Color] combine constant } } } }",
        0);
    ASSERT_NE(nullptr, material);
    ASSERT_TRUE(material->GetShader()->IsSupported());
    FastPropertyName color;
    color.Init("_Color");
    material->SetColor(color, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    // SetPass must come before the draw: it puts the pass into effect and returns the channel
    // assignments that DrawScreen needs.
    const ChannelAssigns* channels = material->SetPass(0, 0);
    ASSERT_NE(nullptr, channels);
    DrawScreen(*channels);
    EXPECT_EQ(0xFF00FF00u, Pixel(4, 4));
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), GL().GetError());
}

TEST_F(MaterialDrawTest, ShaderWithoutRunnableSubShaderDrawsMagenta)
{
    LogCapture quiet;
    Tovak::Material* material =
        Tovak::Material::CreateMaterialFromText("Shader \"Nothing\" { SubShader { UsePass \"Nowhere/P\" } }", 0);
    ASSERT_NE(nullptr, material);
    EXPECT_FALSE(material->GetShader()->IsSupported());
    const ChannelAssigns* channels = material->SetPass(0, 0);
    // Even an unsupported shader gives usable channels, so callers can draw without a special
    // case.
    ASSERT_NE(nullptr, channels);
    DrawScreen(*channels);
    // Red and blue full, green 0, alpha full: opaque magenta.
    EXPECT_EQ(0xFFFF00FFu, Pixel(4, 4));
}

TEST_F(MaterialDrawTest, TextureSetThroughTheMaterialIsModulatedByTheTint)
{
    LogCapture quiet;
    Tovak::Material* material = Tovak::Material::CreateMaterialFromText(kTexturedText, 0);
    ASSERT_NE(nullptr, material);
    ASSERT_TRUE(material->GetShader()->IsSupported());
    Texture2D* texture = MakeQuadrants();
    material->SetTexture(Name("_MainTex"), texture);
    material->SetColor(Name("_Color"), ColorRGBAf(0.5f, 1.0f, 0.5f, 1.0f));
    EXPECT_EQ(texture, material->GetTexture(Name("_MainTex")));

    ASSERT_NE(nullptr, material->SetPass(0, 0));
    // DrawScreen supplies positions alone; a textured pass also needs texture coordinates, so the
    // textured tests draw this quad instead.
    DrawImmediateScreenQuad(Device());
    // Must equal the colour set on the material above. The white quadrant, for example, should
    // read about 128, 255, 128, 255.
    const float tint[4] = {0.5f, 1.0f, 0.5f, 1.0f};
    ExpectQuadrants(tint);
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), GL().GetError());
}

TEST_F(MaterialDrawTest, StoredMaterialFindsItsTextureAgain)
{
    LogCapture quiet;
    Tovak::Material* material = Tovak::Material::CreateMaterialFromText(kTexturedText, 0);
    ASSERT_NE(nullptr, material);
    Texture2D* texture = MakeQuadrants();
    material->SetTexture(Name("_MainTex"), texture);

    // Read into a fresh material: the saved environment holds the persistent reference only.
    const ByteVector bytes = WriteObject(*material);
    Tovak::Material* loaded = NewTestObject<Tovak::Material>();
    ReadObject(*loaded, bytes);
    loaded->AfterLoad(0);
    // The reference is compared by instance ID first, apart from the lookup that turns it into a
    // texture.
    EXPECT_EQ(texture->GetInstanceID(),
              loaded->GetSavedProperties().texEnvs.at(Name("_MainTex")).texture.GetInstanceID());
    EXPECT_EQ(texture, loaded->GetTexture(Name("_MainTex")));

    ASSERT_NE(nullptr, loaded->SetPass(0, 0));
    DrawImmediateScreenQuad(Device());
    // _Color was not set before saving, so the shader's white default applies and the texels
    // appear unchanged.
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    ExpectQuadrants(white);

    // A reference to an object that is not a texture resolves to none.
    loaded->GetSavedProperties().texEnvs.at(Name("_MainTex")).texture.SetInstanceID(material->GetInstanceID());
    // The ID belongs to a live object, the first material, so the null comes from its type and not
    // from a missing object.
    EXPECT_EQ(nullptr, loaded->GetTexture(Name("_MainTex")));
}
