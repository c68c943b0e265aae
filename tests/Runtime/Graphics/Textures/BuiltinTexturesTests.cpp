/*
 * Checks the textures the runtime builds for itself and binds to named shader parameters: their
 * texels, sizes, formats and dependence on device capabilities. The tests usually initialize the
 * set, look up a parameter name in the device's builtin values, and trace the bound texture ID
 * back to the live object whose pixels they read. Capabilities and the built set are shared global
 * state, and capabilities are read while building, so a test must set them before initializing and
 * must clean up before building again with others.
 */
#include "Runtime/Graphics/BuiltinTextures.h"

#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Textures/TextureTestSupport.h"
#include "Runtime/Math/RandomGenerator.h"
#include "External/shaderlang/ParserShader.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Gives each test default capabilities and no leftover builtin textures. Both are global, so they
// are put back at teardown as well as prepared at the start.
class BuiltinTexturesTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        GetGraphicsCaps().Reset();
    }
    void TearDown() override
    {
        // Initialization does nothing while a built set exists, so without this cleanup the next
        // test would look at textures built for this test's capabilities.
        CleanupBuiltinTextures();
        GetGraphicsCaps().Reset();
        TextureTest::TearDown();
    }

    // A failed lookup leaves index at -1. Clamping it to 0 keeps the returned reference valid, so
    // an unknown name is reported as a test failure rather than as an out-of-range read.
    const ShaderLang::TexEnv& Env(const char* name)
    {
        int index = -1;
        EXPECT_TRUE(BuiltinShaderParamNames::FindTexEnv(name, index)) << name;
        return m_Device.GetBuiltinParamValues().texEnvs[std::max(index, 0)];
    }
    Vector4f TexelSize(const char* name)
    {
        int index = -1;
        EXPECT_TRUE(BuiltinShaderParamNames::FindVector(name, index)) << name;
        return m_Device.GetBuiltinParamValues().vectors[std::max(index, 0)];
    }
    // Goes from a parameter name to the texture object by scanning all live Texture objects for
    // the bound ID. The class check comes before the cast, so a name bound to another kind of
    // texture yields null; for example, a volume texture must be asked for as Bound<Texture3D>.
    template <class T = Texture2D>
    T* Bound(const char* name)
    {
        const TextureID id = Env(name).GetTextureID();
        std::vector<Object*> textures;
        Object::FindAllDerivedObjectPointers(Texture::GetClassIDStatic(), &textures, false);
        for (Object* object : textures)
            if (static_cast<Texture*>(object)->GetTextureID() == id && object->IsDerivedFrom(T::GetClassIDStatic()))
                return static_cast<T*>(object);
        return nullptr;
    }
    // Counts live objects of Texture and its derived classes, so cube maps and volume textures are
    // included.
    static int CountTextures()
    {
        std::vector<Object*> textures;
        Object::FindAllDerivedObjectPointers(Texture::GetClassIDStatic(), &textures, false);
        return static_cast<int>(textures.size());
    }
};

TEST_F(BuiltinTexturesTest, SolidTexturesHoldTheirTexelsAndAreBoundWithTheirSizes)
{
    InitializeBuiltinTextures();
    Texture2D* bump = Bound("bump");
    ASSERT_NE(bump, nullptr);
    const ColorRGBAf sample = bump->GetPixel(0, 2, 3);
    // The 0.498 is 127 / 255, a byte just below the middle of the range.
    EXPECT_NEAR(sample.r, 0.498f, 1e-3f);
    EXPECT_NEAR(sample.g, 0.498f, 1e-3f);
    EXPECT_FLOAT_EQ(sample.b, 1.0f);
    EXPECT_NEAR(sample.a, 0.498f, 1e-3f);

    Texture2D* white = GetWhiteTexture();
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(Env("white").GetTextureID(), white->GetTextureID());
    EXPECT_EQ(white->GetRawImageData(0)[5], 255);
    // Texel size vectors hold 1/width, 1/height, width, height, so a 4 x 4 texture gives 0.25,
    // 0.25, 4, 4.
    EXPECT_EQ(TexelSize("white_TexelSize"), Vector4f(0.25f, 0.25f, 4.0f, 4.0f));
    EXPECT_EQ(white->GetHideFlags(), 13);
    EXPECT_EQ(white->GetAnisoLevel(), 0);
    EXPECT_TRUE(white->IsReadable() && white->HasPixels()) << "kept for a device reload";

    ASSERT_NE(GetBlackTextureID(), 0u);
    // These names all share the one black texture, so comparing IDs is enough and no texels need
    // reading.
    for (const char* name : {"black", "lightmap", "tovak_Lightmap", "tovak_LightmapInd", "tovak_LightmapThird"})
        EXPECT_EQ(Env(name).GetTextureID(), GetBlackTextureID()) << name;
    EXPECT_EQ(Env("gray").GetTextureID(), Env("grey").GetTextureID());
    EXPECT_EQ(Bound("gray")->GetRawImageData(0)[0], 127);

    Texture2D* red = Bound("red");
    ASSERT_NE(red, nullptr);
    EXPECT_TRUE(red->HasMipMap());
    EXPECT_EQ(red->GetPixel(0, 0, 0), ColorRGBAf(1.0f, 0.0f, 0.0f, 0.0f));

    Texture2D* ramp = Bound("grayscaleRamp");
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ(Env("greyscaleRamp").GetTextureID(), ramp->GetTextureID());
    // Texel 200 of the second row in a 256-wide, four-byte image: (256 + 200) * 4 = byte 1824. Its
    // channels all equal the column number, and reading row 1 shows that the ramp fills both rows.
    const std::uint8_t* texel = ramp->GetRawImageData(0) + (1 * 256 + 200) * 4;
    EXPECT_EQ(std::vector<int>(texel, texel + 4), (std::vector<int>{200, 200, 200, 200}));
    EXPECT_EQ(ramp->GetWrapMode(), 1);
    EXPECT_EQ(TexelSize("grayscaleRamp_TexelSize"), Vector4f(1.0f / 256.0f, 0.5f, 256.0f, 2.0f));
    EXPECT_EQ(TexelSize("_LightTextureB0_TexelSize"), Vector4f()) << "left to the render settings";
}

// Rebuilds the expected texels from a second generator with the same seed. The match depends on
// the builder drawing exactly one number per texel, in texel order; an extra draw would shift
// everything after it.
TEST_F(BuiltinTexturesTest, RandomRotationsFollowTheSeededGenerator)
{
    InitializeBuiltinTextures();
    Texture2D* rotations = Bound("tovak_RandomRotation16");
    ASSERT_NE(rotations, nullptr);
    RandomGenerator random(0);
    // Maps -1..1 to a byte with rounding: -1 gives 0, 0 gives 127.5 + 0.5 = 128, and 1 gives
    // 255.5, cut to 255.
    const auto q = [](float s) { return static_cast<int>(std::clamp(s * 0.5f + 0.5f, 0.0f, 1.0f) * 255.0f + 0.5f); };
    for (int i = 0; i < 2; ++i)
    {
        // The low 23 bits times 1.192093e-7 give a fraction from 0 to about 1, which is then
        // scaled to a full turn in radians.
        const float a = static_cast<float>(random.Next() & 0x7FFFFF) * 1.192093e-7f * 6.2831855f;
        const std::uint8_t* texel = rotations->GetRawImageData(0) + i * 4;
        // Each texel stores a 2 x 2 rotation matrix row by row: cos, -sin, sin, cos.
        EXPECT_EQ(std::vector<int>(texel, texel + 4),
                  (std::vector<int>{q(std::cos(a)), q(-std::sin(a)), q(std::sin(a)), q(std::cos(a))}))
            << i;
    }
}

TEST_F(BuiltinTexturesTest, HaloFalloffAndAttenuationTexels)
{
    InitializeBuiltinTextures();
    Texture2D* halo = GetHaloFalloffTexture();
    ASSERT_NE(halo, nullptr);
    EXPECT_EQ(halo->GetTextureFormat(), kTexFormatAlpha8);
    const auto at = [&](int x, int y) { return halo->GetRawImageData(0)[y * 64 + x]; };
    // The falloff is centred on texel (32, 32) with a radius of 32 texels. At (63, 32) the
    // distance is 31/32 and a little light remains; the corner lies at about 1.41 and must clamp
    // to 0 instead of wrapping to a large byte.
    EXPECT_EQ(at(32, 32), 255);
    EXPECT_EQ(at(63, 32), 16);
    EXPECT_EQ(at(0, 0), 0);
    EXPECT_EQ(at(32, 0), 0) << "distance exactly 1";
    EXPECT_EQ(halo->GetWrapMode(), 1);

    // With the 16-bit format.
    Texture2D* attenuation = GetAttenuationTexture();
    ASSERT_NE(attenuation, nullptr);
    ASSERT_EQ(attenuation->GetTextureFormat(), kTexFormat2BytesPerPixel);
    // Copies the two bytes out with memcpy because the raw data is a byte pointer, which should
    // not be read through a uint16_t pointer.
    const auto wide = [&](int x) {
        std::uint16_t value;
        std::memcpy(&value, attenuation->GetRawImageData(0) + x * 2, 2);
        return static_cast<int>(value);
    };
    EXPECT_EQ(wide(0), 65535);
    EXPECT_EQ(wide(655), 3857);
    EXPECT_EQ(wide(656), 3845);
    EXPECT_EQ(attenuation->GetWrapMode(), 1);

    // Without it (the ES 2.0 device): 8-bit alpha.
    CleanupBuiltinTextures();
    // The flag changes between cleanup and the next initialization because the format is chosen
    // while building. Initializing again without the cleanup would keep the 16-bit texture.
    GetGraphicsCaps().supportsTextureFormat[kTexFormat2BytesPerPixel] = false;
    InitializeBuiltinTextures();
    attenuation = GetAttenuationTexture();
    ASSERT_NE(attenuation, nullptr);
    ASSERT_EQ(attenuation->GetTextureFormat(), kTexFormatAlpha8);
    const std::uint8_t* narrow = attenuation->GetRawImageData(0);
    // Eight bits cannot tell the two neighbours apart: 3857 and 3845 out of 65535 scale to 15.01
    // and 14.96 out of 255, and both round to 15.
    EXPECT_EQ(std::vector<int>({narrow[0], narrow[655], narrow[656]}), (std::vector<int>{255, 15, 15}));
}

TEST_F(BuiltinTexturesTest, DefaultTexturesFollowTheDeviceCapabilities)
{
    // Cube maps but no volume textures: the default caps, like the ES 2.0 device.
    InitializeBuiltinTextures();
    // The argument is a texture dimension: 3 and 4 are the values that Texture3D and Cubemap
    // return from GetDimension. Dimensions without a default give ID 0.
    const TextureID flat = GetBuiltinDefaultTextureID(2);
    EXPECT_NE(flat, 0u);
    EXPECT_EQ(GetBuiltinDefaultTextureID(5), flat);
    EXPECT_EQ(Texture::GetDefaultTextureID(2), flat);
    EXPECT_EQ(GetBuiltinDefaultTextureID(1), 0u);
    EXPECT_EQ(GetBuiltinDefaultTextureID(6), 0u);
    EXPECT_EQ(GetBuiltinDefaultTextureID(3), 0u);
    EXPECT_NE(GetBuiltinDefaultTextureID(4), 0u);
    EXPECT_EQ(Env("_DitherMaskLOD").GetTextureID(), 0u) << "no dither mask without volume textures";

    CleanupBuiltinTextures();
    // A maximum cube size of 0 is how the capabilities say that cube maps are unsupported.
    GetGraphicsCaps().maxCubeMapSize = 0;
    InitializeBuiltinTextures();
    EXPECT_EQ(GetBuiltinDefaultTextureID(4), 0u);
}

TEST_F(BuiltinTexturesTest, DitherMaskSlicesWithVolumeSupport)
{
    GetGraphicsCaps().has3DTexture = true;
    InitializeBuiltinTextures();
    EXPECT_NE(GetBuiltinDefaultTextureID(3), 0u);
    Texture3D* mask = Bound<Texture3D>("_DitherMaskLOD");
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->GetImageCount(), 16);
    EXPECT_EQ(mask->GetFilterMode(), 0);
    // Counts the lit texels of one slice, which is 4 x 4 with one byte per texel, hence 16 bytes.
    const auto setCount = [&](int slice) {
        const std::uint8_t* texels = mask->GetRawImageData(slice);
        return static_cast<int>(std::count(texels, texels + 16, 255));
    };
    EXPECT_EQ(setCount(0), 0);
    EXPECT_EQ(setCount(1), 1);
    EXPECT_EQ(mask->GetRawImageData(1)[0], 255) << "the threshold-0 texel";
    // Sixteen slices have to span 17 possible counts, 0 to 16, so one count is skipped. The
    // expected values agree with slice * 16 / 15 rounded: slice 7 gives 7.47, so 7, and slice 8
    // gives 8.53, so 9.
    EXPECT_EQ(setCount(7), 7);
    EXPECT_EQ(setCount(8), 9);
    EXPECT_EQ(setCount(15), 16);
    EXPECT_EQ(TexelSize("_DitherMaskLOD_TexelSize"), Vector4f(0.25f, 0.25f, 4.0f, 4.0f));
}

TEST_F(BuiltinTexturesTest, BuiltOncePerProcessAndOnlyWithADevice)
{
    // A call without a device must build nothing and must not count as the one build, or the later
    // call with a device would leave the set empty.
    SetGfxDevice(nullptr);
    InitializeBuiltinTextures();
    EXPECT_EQ(CountTextures(), 0);
    EXPECT_EQ(GetWhiteTexture(), nullptr);

    SetGfxDevice(&m_Device);
    InitializeBuiltinTextures();
    const int built = CountTextures();
    EXPECT_GT(built, 0);
    InitializeBuiltinTextures();
    EXPECT_EQ(CountTextures(), built);
}

TEST_F(BuiltinTexturesTest, UntexturedWhitePropertyResolvesToTheWhiteTexture)
{
    InitializeBuiltinTextures();
    ShaderLang::ParserTextureDefault parsed;
    parsed.defaultTextureName = "white";
    ShaderLang::TexEnv env(parsed);
    // No texture is assigned here, so the environment has to fall back on the default name taken
    // from the shader's property.
    env.SetTexture(0, 2, nullptr, nullptr);
    EXPECT_EQ(env.GetTextureID(), GetWhiteTexture()->GetTextureID());
}

// The new texture is already registered under an instance ID but has no pixel storage and nothing
// on the device; giving it a size is left to the caller.
TEST_F(BuiltinTexturesTest, CreateTexture2DFromCodeGivesAnEmptyIdentifiedTexture)
{
    Texture2D* texture = CreateTexture2DFromCode(4, kMemTexture);
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(texture->GetInstanceID(), 0);
    EXPECT_FALSE(texture->HasPixels());
    EXPECT_FALSE(texture->IsUploaded());
}
} // namespace
