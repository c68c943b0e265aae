/*
 * Forwards a texture's sampling settings to the device and to the texture environments linked to
 * it. The sampling setters skip an unchanged value and otherwise run ApplySettings, which pushes
 * the settings and then passes on the mip bias. The anisotropic mode and the master texture limit
 * are process-wide statics whose change is carried out by walking the loaded textures. The quality
 * settings and the screen capture reach these policies through a hooks object, which
 * RegisterTextureClass installs.
 */
#include "Runtime/Graphics/Texture.h"

#include "External/shaderlang/Library/texenv.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Graphics/TextureHooks.h"
#include "Runtime/Math/ActiveColorSpace.h"

#include <cmath>
#include <vector>

namespace
{
constexpr int kLinearColorSpace = 1;

// Indexed by dimension; entry 0 (no dimension) stays 0.
TextureID s_DefaultTextures[6] = {};
int s_AnisoLimit = 1;
int s_MasterTextureLimit = 0;

// The raw pointers hold only while no texture is destroyed, which suits a walk that just
// re-applies settings; ReloadAll walks IDs instead.
std::vector<Texture*> LoadedTextures()
{
    std::vector<Object*> objects;
    Object::FindAllDerivedObjectPointers(Texture::GetClassIDStatic(), &objects, false);
    std::vector<Texture*> textures;
    textures.reserve(objects.size());
    for (Object* object : objects)
        textures.push_back(static_cast<Texture*>(object));
    return textures;
}

// Null when the ID has no object or the object is not a texture; the class test is what makes the
// downcast valid.
Texture* FindTexture(int instanceID)
{
    Object* object = FindObjectByInstanceId(instanceID);
    return object != nullptr && object->IsDerivedFrom(Texture::GetClassIDStatic()) ? static_cast<Texture*>(object)
                                                                                   : nullptr;
}

// What the quality settings and the screen capture reach the texture policies through.
class EngineTextureHooks : public TextureHooks
{
public:
    void SetAnisoLimit(int mode) override { Texture::SetAnisoLimit(mode); }
    void SetMasterTextureLimit(int limit, bool reloadNow) override { Texture::SetMasterTextureLimit(limit, reloadNow); }
    void GetAnisoLimits(int& minimum, int& maximum) override { TextureSettings::GetAnisoLimits(minimum, maximum); }
    void SetAnisoLimits(int minimum, int maximum) override { TextureSettings::SetAnisoLimits(minimum, maximum); }
    void FindAllTextures(std::vector<int>& instanceIDs) override
    {
        instanceIDs.clear();
        Object::FindAllDerivedObjects(Texture::GetClassIDStatic(), &instanceIDs, false);
    }
    bool GetMipBias(int texture, float& bias, bool& hasMipMap) override
    {
        Texture* found = FindTexture(texture);
        if (found == nullptr)
            return false;
        bias = found->GetMipBias();
        hasMipMap = found->HasMipMap();
        return true;
    }
    // Writes the bias directly and applies it even when it is unchanged, unlike SetMipMapBias. An
    // ID that no longer finds a texture is ignored.
    void SetMipBiasAndApply(int texture, float bias) override
    {
        if (Texture* found = FindTexture(texture))
        {
            found->GetSettings().m_MipBias = bias;
            found->ApplySettings();
        }
    }
};

EngineTextureHooks s_EngineTextureHooks;
} // namespace

Texture::Texture(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    // A texture gets an identity even without a device, so the two sources must match the
    // destructor: only a device takes identities back.
    m_TexID = IsGfxDevice() ? GetGfxDeviceForResources().CreateTextureID() : CreateNewTextureID();
}

Texture::~Texture()
{
    if (IsGfxDevice())
        GetGfxDeviceForResources().FreeTextureID(m_TexID);
    m_TexEnvUsers.Clear();
}

void Texture::CheckConsistency()
{
    Super::CheckConsistency();
    m_TextureSettings.CheckConsistency();
}

void Texture::ResetDefaults()
{
    Super::ResetDefaults();
    m_LightmapFormat = 0;
    m_ColorSpace = 0;
}

int Texture::GetActiveTextureColorSpace() const
{
    return GetActiveColorSpace() == kLinearColorSpace ? m_ColorSpace : 0;
}

void Texture::ApplySettings()
{
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap(), GetActiveTextureColorSpace());
    NotifyMipBiasChanged();
}

void Texture::SetFilterMode(int mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetMipMapBias(float bias)
{
    if (m_TextureSettings.m_MipBias == bias)
        return;
    m_TextureSettings.m_MipBias = bias;
    ApplySettings();
}

void Texture::SetWrapMode(int mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

// In a player that does not render in linear space the push still happens, but hands the device 0
// whatever is stored.
void Texture::SetStoredColorSpace(int colorSpace)
{
    if (m_ColorSpace == colorSpace)
        return;
    m_ColorSpace = colorSpace;
    ApplySettings();
}

void Texture::SetUVScale(float x, float y)
{
    m_UVScaleX = x;
    m_UVScaleY = y;
    NotifyUVScaleChanged();
}

void Texture::NotifyMipBiasChanged()
{
    for (ShaderLang::TexEnv* texEnv : m_TexEnvUsers)
        texEnv->SetMipBias(m_TextureSettings.m_MipBias);
}

void Texture::NotifyUVScaleChanged()
{
    for (ShaderLang::TexEnv* texEnv : m_TexEnvUsers)
        texEnv->SetUVScale(m_UVScaleX, m_UVScaleY);
}

void Texture::SetTexelSizeYFlipped(bool flipped)
{
    if (IsGfxDevice() && GetGfxDevice().GetTextureCoordsBottomUp())
        return;
    // Starting from the absolute height makes repeated calls harmless: 1/256 flipped twice is
    // still -1/256, and unflipping gives 1/256 again.
    const float height = std::fabs(m_TexelSizeY);
    m_TexelSizeY = flipped ? -height : height;
}

void Texture::SetAnisoLimit(int mode)
{
    if (mode == s_AnisoLimit)
        return;
    s_AnisoLimit = mode;
    // Mode 0 gives the range 1 to 1, mode 1 gives 1 to 16 and mode 2 gives 9 to 16. The range is
    // set before the walk so that the re-applied settings meet the new one.
    TextureSettings::SetAnisoLimits(mode == 2 ? 9 : 1, mode != 0 ? 16 : 1);
    for (Texture* texture : LoadedTextures())
        texture->ApplySettings();
}

int Texture::GetAnisoLimit()
{
    return s_AnisoLimit;
}

// Without reloadNow the textures on the device stay as they are, and the new limit reaches a 2D
// texture at its next upload.
void Texture::SetMasterTextureLimit(int limit, bool reloadNow)
{
    if (limit == s_MasterTextureLimit)
        return;
    s_MasterTextureLimit = limit;
    if (reloadNow)
        ReloadAll();
}

int Texture::GetMasterTextureLimit()
{
    return s_MasterTextureLimit;
}

void Texture::ReloadAll()
{
    std::vector<int> instanceIDs;
    Object::FindAllDerivedObjects(GetClassIDStatic(), &instanceIDs, false);
    // By ID: a reload from disk may replace objects while the list is walked.
    for (int instanceID : instanceIDs)
        if (Texture* texture = PPtrToObject<Texture>(instanceID))
            texture->ReloadToDevice();
    ProceduralMaterial::ReloadAll();
}

TextureID Texture::GetDefaultTextureID(int dimension)
{
    // The bounds keep the index inside the six-entry table. A dimension outside 1 to 5 reads as no
    // texture here and is ignored by the setter.
    if (dimension < 1 || dimension > 5)
        return kNoTextureID;
    return s_DefaultTextures[dimension];
}

void Texture::SetDefaultTextureID(int dimension, TextureID texture)
{
    if (dimension < 1 || dimension > 5)
        return;
    s_DefaultTextures[dimension] = texture;
}

void RegisterTextureClass()
{
    RegisterClassAfterBase<Texture>(&RegisterNamedObjectClass, true);
    // The quality settings and the screen capture find the texture policies through the hooks.
    SetTextureHooks(&s_EngineTextureHooks);
}

void RegisterTextureCallbacks()
{
    RegisterClassCallbacks(Texture::GetClassIDStatic(), &RegisterTextureClass, nullptr, nullptr);
}
