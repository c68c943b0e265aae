// The texture base: its class, sampling settings reaching the device, the anisotropic policy, the
// master texture limit, texel-size flipping and the hooks other areas reach it through.
#include "Runtime/Graphics/Textures/TextureTestSupport.h"

#include "External/shaderlang/Library/properties.h"
#include "External/shaderlang/Library/texenv.h"
#include "Runtime/Graphics/TextureHooks.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "TestSupport/LogCapture.h"

#include <cmath>
#include <memory>

TEST_F(TextureTest, ClassesAndDefaults)
{
    EXPECT_EQ("Texture", Object::ClassIDToString(27));
    EXPECT_EQ(130, Object::BaseClassIDOf(27));
    EXPECT_EQ(nullptr, CreateObjectOfClass(27, 0, kMemTexture, kCreateObjectDefault)) << "abstract";
    EXPECT_EQ("Texture2D", Object::ClassIDToString(28));
    EXPECT_EQ(27, Object::BaseClassIDOf(28));

    // No InitTexture here, so the width is still 0 while the format and sampling settings already
    // hold their defaults.
    Texture2D* texture = NewTestObject<Texture2D>();
    EXPECT_EQ(0, texture->GetDataWidth());
    EXPECT_EQ(kTexFormatARGB32, texture->GetTextureFormat());
    EXPECT_EQ(0, texture->GetDimension());
    EXPECT_TRUE(texture->IsReadable());
    EXPECT_TRUE(texture->IgnoreInUnusedAssetScan());
    EXPECT_EQ(1, texture->GetFilterMode());
    EXPECT_EQ(1, texture->GetAnisoLevel());
    EXPECT_EQ(0, texture->GetWrapMode());
    EXPECT_EQ(1.0f, texture->GetUVScaleX());
    // The raw getter exposes a second ID of the texture's own; the other getter answers with the
    // main ID for this texture, which has had no upload.
    EXPECT_NE(texture->GetTextureID(), texture->GetUnscaledTextureIDRaw());
    EXPECT_EQ(texture->GetTextureID(), texture->GetUnscaledTextureID());

    // Values other than the defaults go in first, otherwise the checks after ResetDefaults would
    // pass even if it did nothing.
    texture->SetLightmapFormat(3);
    texture->SetStoredColorSpace(1);
    texture->SetWrapMode(1);
    texture->ResetDefaults();
    EXPECT_EQ(0, texture->GetLightmapFormat());
    EXPECT_EQ(0, texture->GetStoredColorSpace());
    EXPECT_EQ(0, texture->GetWrapMode());
}

TEST_F(TextureTest, SettersReachTheDeviceOnlyOnChange)
{
    Texture2D* texture = Make(4, 4, kTexFormatRGBA32);
    m_Device.ClearCalls();
    // Each value equals the current one, so none of these setters may produce a device call.
    texture->SetFilterMode(1);
    texture->SetAnisoLevel(1);
    texture->SetMipMapBias(0.0f);
    texture->SetWrapMode(0);
    texture->SetStoredColorSpace(0);
    EXPECT_TRUE(m_Device.TextureParams().empty());

    texture->SetWrapMode(1);
    texture->SetFilterMode(2);
    const std::vector<std::vector<double>> params = m_Device.TextureParams();
    ASSERT_EQ(2u, params.size());
    // The second call carries the wrap mode set just before it as well as the new filter:
    // dimension 2, filter 2, wrap 1, anisotropy 1, no mip maps. Each call sends the full set of
    // settings, not just the changed one.
    EXPECT_EQ((std::vector<double>{static_cast<double>(texture->GetTextureID()), 2, 2, 1, 1, 0}), params[1]);
}

TEST_F(TextureTest, ConsistencyClampsFilterAndWrap)
{
    // Filter 5 comes down to 2 and wrap -3 comes up to 0. Anisotropy and bias pass through
    // untouched; the level is bounded only when the effective value is asked for.
    TextureSettings settings;
    settings.m_FilterMode = 5;
    settings.m_WrapMode = -3;
    settings.m_Aniso = 40;
    settings.m_MipBias = -7.0f;
    settings.CheckConsistency();
    EXPECT_EQ(2, settings.m_FilterMode);
    EXPECT_EQ(0, settings.m_WrapMode);
    EXPECT_EQ(40, settings.m_Aniso);
    EXPECT_EQ(-7.0f, settings.m_MipBias);
}

TEST_F(TextureTest, AnisotropicModesBoundTheLevel)
{
    // Mode 2 forces a minimum of 9 and a maximum of 16, so 4 gives 9, 12 stays and 20 gives 16. A
    // level of 0 or filter 0 opts out of the forced minimum and gives 1. Mode 1 uses the texture's
    // own level up to 16, and mode 0 gives 1 whatever the level.
    const struct
    {
        int mode, aniso, filter, expected;
    } cases[] = {{2, 4, 1, 9}, {2, 12, 1, 12}, {2, 20, 1, 16}, {2, 0, 1, 1}, {2, 4, 0, 1},
                 {1, 4, 1, 4}, {1, 20, 1, 16}, {0, 8, 2, 1},  {0, 0, 0, 1}};
    for (const auto& c : cases)
    {
        Texture::SetAnisoLimit(c.mode);
        TextureSettings settings;
        settings.m_Aniso = c.aniso;
        settings.m_FilterMode = c.filter;
        EXPECT_EQ(c.expected, settings.GetEffectiveAniso()) << "mode " << c.mode << " aniso " << c.aniso;
    }
    // The last case left mode 0 in force, which narrows both limits to 1.
    int minimum = 0, maximum = 0;
    TextureSettings::GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(1, minimum);
    EXPECT_EQ(1, maximum);
}

TEST_F(TextureTest, ChangingTheAnisotropicModeReappliesEveryTexture)
{
    Texture2D* a = Make(4, 4, kTexFormatRGBA32);
    Make(4, 4, kTexFormatRGBA32); // level 1, raised to the forced minimum
    a->SetAnisoLevel(4);
    // Cleared after SetAnisoLevel, which sends parameters itself.
    m_Device.ClearCalls();
    Texture::SetAnisoLimit(2);
    std::vector<std::vector<double>> params = m_Device.TextureParams();
    ASSERT_EQ(2u, params.size());
    // Levels 4 and 1 both lie below the forced minimum, so both textures report 9; index 4 is the
    // anisotropy.
    for (const std::vector<double>& call : params)
        EXPECT_EQ(9, call[4]) << "texture " << call[0];

    m_Device.ClearCalls();
    // Setting the mode already in force is not a change and reapplies nothing.
    Texture::SetAnisoLimit(2);
    EXPECT_TRUE(m_Device.TextureParams().empty());
}

TEST_F(TextureTest, AnisoLimitsOutOfRangeAreStoredAndReported)
{
    LogCapture log;
    // Each bound is checked and logged separately, yet both are stored as given rather than
    // clamped.
    TextureSettings::SetAnisoLimits(0, 17);
    EXPECT_EQ(1u, log.Count("gUserMinAniso < 1"));
    EXPECT_EQ(1u, log.Count("gUserMaxAniso > 16"));
    int minimum = 5, maximum = 5;
    TextureSettings::GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(0, minimum);
    EXPECT_EQ(17, maximum);
}

TEST_F(TextureTest, MasterTextureLimitWaitsForTheNextUploadUnlessReloaded)
{
    Texture2D* texture = Make(16, 16, kTexFormatRGBA32, true);
    // This first upload matters: it makes the later one an update of an existing device texture,
    // which carries upload flag 0.
    texture->UploadTexture(false);
    m_Device.uploads.clear();

    // Without the reload argument only the stored limit changes. The texture picks it up at its
    // next upload, as two skipped mip levels.
    Texture::SetMasterTextureLimit(2, false);
    EXPECT_EQ(2, Texture::GetMasterTextureLimit());
    EXPECT_TRUE(m_Device.uploads.empty());
    texture->UpdateImageDataKeepMips();
    ASSERT_EQ(1u, m_Device.uploads.size());
    EXPECT_EQ(2, m_Device.uploads[0].skipMipLevels);
    EXPECT_EQ(0, m_Device.uploads[0].uploadFlags) << "already uploaded";

    m_Device.uploads.clear();
    m_Device.ClearCalls();
    // The reload deletes the device texture and uploads again, hence one delete call and flag 1
    // instead of 0.
    Texture::SetMasterTextureLimit(1, true);
    EXPECT_EQ(1, m_Device.CountSlot(GfxSlot::DeleteTexture));
    ASSERT_EQ(1u, m_Device.uploads.size());
    EXPECT_EQ(1, m_Device.uploads[0].skipMipLevels);
    EXPECT_EQ(1, m_Device.uploads[0].uploadFlags) << "a reload uploads anew";

    m_Device.uploads.clear();
    // The same limit again does nothing, even with a reload requested.
    Texture::SetMasterTextureLimit(1, true);
    EXPECT_TRUE(m_Device.uploads.empty());
}

TEST_F(TextureTest, FlippedTexelHeightKeepsItsMagnitude)
{
    Texture2D* texture = Make(8, 32, kTexFormatRGBA32);
    // With bottom-up coordinates the request to flip is ignored and the height stays 1/32.
    m_Device.SetTextureCoordsBottomUp(true);
    texture->SetTexelSizeYFlipped(true);
    EXPECT_FLOAT_EQ(1.0f / 32.0f, texture->GetTexelHeight()) << "targets that need no flip keep the sign";

    m_Device.SetTextureCoordsBottomUp(false);
    texture->SetTexelSizeYFlipped(true);
    // The second call must not undo the first: the sign is set from the argument, not toggled, so
    // the height stays -1/32.
    texture->SetTexelSizeYFlipped(true);
    EXPECT_FLOAT_EQ(-1.0f / 32.0f, texture->GetTexelHeight());
    texture->SetTexelSizeYFlipped(false);
    EXPECT_FLOAT_EQ(1.0f / 32.0f, texture->GetTexelHeight());
}

TEST_F(TextureTest, HooksServeQualitySettingsAndScreenCapture)
{
    TextureHooks* hooks = GetTextureHooks();
    ASSERT_NE(nullptr, hooks);
    Texture2D* texture = Make(4, 4, kTexFormatRGBA32, true);
    std::vector<int> found;
    hooks->FindAllTextures(found);
    // An exact match works only because each earlier case's textures are destroyed in TearDown.
    EXPECT_EQ((std::vector<int>{texture->GetInstanceID()}), found);

    m_Device.ClearCalls();
    hooks->SetMipBiasAndApply(texture->GetInstanceID(), -0.5f);
    float bias = 0.0f;
    bool hasMipMap = false;
    ASSERT_TRUE(hooks->GetMipBias(texture->GetInstanceID(), bias, hasMipMap));
    EXPECT_EQ(-0.5f, bias);
    EXPECT_TRUE(hasMipMap);
    // Storing the bias and applying it cost exactly one parameter call.
    EXPECT_EQ(1u, m_Device.TextureParams().size());
    // An ID that does not lead to a texture is answered with false.
    EXPECT_FALSE(hooks->GetMipBias(texture->GetInstanceID() + 2, bias, hasMipMap));

    hooks->SetAnisoLimit(0);
    EXPECT_EQ(0, Texture::GetAnisoLimit());
}

// Each sheet's SetTexture links one environment into the texture's user list. Changes to the
// texture travel along that list to the environments, and destroying the texture has to unlink
// them, or they would keep pointing into freed memory.
TEST_F(TextureTest, DestroyedTextureLeavesItsEnvironmentsUnlinkedAndUsable)
{
    FastPropertyName name;
    name.Init("_MainTex");
    Texture2D* texture = Make(4, 4, kTexFormatRGBA32);
    std::vector<std::unique_ptr<ShaderLang::PropertySheet>> sheets;
    for (int i = 0; i < 3; ++i)
    {
        sheets.push_back(std::make_unique<ShaderLang::PropertySheet>());
        sheets.back()->SetTexture(name, texture);
    }
    // Counted by walking the list, which also proves that its links can be followed to the end.
    int users = 0;
    for (ShaderLang::TexEnv* texEnv : texture->GetTexEnvUsers())
        users += texEnv != nullptr;
    EXPECT_EQ(3, users);

    texture->SetMipMapBias(-1.0f);
    EXPECT_EQ(-1.0f, sheets[2]->FindTexEnv(name)->GetMipBias()) << "the bias reached every environment";
    texture->SetUVScale(0.5f, 0.25f);
    EXPECT_EQ(0.25f, sheets[0]->FindTexEnv(name)->GetUVScaleY());

    DestroySingleObject(texture);
    // The environments outlive their first texture, so binding a second one must work from the
    // unlinked state.
    Texture2D* other = Make(8, 8, kTexFormatRGBA32);
    for (const std::unique_ptr<ShaderLang::PropertySheet>& sheet : sheets)
    {
        EXPECT_FALSE(sheet->FindTexEnv(name)->IsInTextureList());
        sheet->SetTexture(name, other);
        EXPECT_EQ(other->GetTextureID(), sheet->FindTexEnv(name)->GetBoundTextureID());
    }
    // Environments go with their sheets and must take themselves out of the list of a texture that
    // lives on.
    sheets.clear();
    EXPECT_TRUE(other->GetTexEnvUsers().IsEmpty());
}
