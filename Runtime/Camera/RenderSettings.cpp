/*
 * Holds a level's fog, ambient light, halo and flare settings and passes them on to where
 * rendering reads them. Each fog setter stores its value and calls ApplyFog, which rewrites the
 * device's fog parameters and the shared scene fog mode. The halo and flare strength setters make
 * every light update itself instead. AfterLoad sends out loaded values in the same way, while
 * ambient light goes to the device through ApplyAmbient. Textures and the skybox material are held
 * as references that are resolved on each use.
 */
#include "Runtime/Camera/RenderSettings.h"

#include "External/shaderlang/Library/ShaderLibrary.h"
#include "External/shaderlang/Library/properties.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Export/ColorSpaceConversion.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/FieldRename.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Shaders/BuiltinShaderParamWrites.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Lives outside the settings object, so it can be read without one; 0 means no fog.
int s_SceneFogMode = 0;

void SetGlobalTexture(const char* name, Texture* texture)
{
    ShaderLang::PropertySheet* global = ShaderLang::GlobalShaderProperties;
    // A null texture leaves the global property as it was, so a caller that wants to replace an
    // old texture must supply a fallback.
    if (global == nullptr || texture == nullptr)
        return;
    FastPropertyName property;
    property.Init(name);
    global->SetTexture(property, texture);
}
} // namespace

int GetSceneFogMode()
{
    return s_SceneFogMode;
}

void SetSceneFogMode(int mode)
{
    s_SceneFogMode = mode;
}

RenderSettings::RenderSettings(MemoryLabel label, ObjectCreationMode mode)
    : LevelGameManager(label, mode), m_AmbientLight(0.2f, 0.2f, 0.2f, 1.0f), m_FogColor(0.5f, 0.5f, 0.5f, 1.0f)
{
}

// Only sets fields: the device and the lights keep their values until one of the apply methods
// runs. The skybox material, halo texture and spot cookie are left alone.
void RenderSettings::Reset()
{
    m_AmbientLight = ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f);
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_Fog = false;
    m_FogMode = 3;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_FogDensity = 0.01f;
}

// The order of these calls is the order of the fields in the data, so moving one changes the
// layout.
template <class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Fog, "m_Fog", kMetaFlagSetting);
    // Pads after the bool so that the colour behind it starts on an aligned position.
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor", kMetaFlagSetting);
    transfer.Transfer(m_FogMode, "m_FogMode", kMetaFlagSetting);
    transfer.Transfer(m_FogDensity, "m_FogDensity", kMetaFlagSetting);
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", kMetaFlagSetting);
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", kMetaFlagSetting);
    transfer.Transfer(m_AmbientLight, "m_AmbientLight", kMetaFlagSetting);
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", kMetaFlagSetting);
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
}

IMPLEMENT_OBJECT_SERIALIZE(RenderSettings)

void RenderSettings::CheckConsistency()
{
    // Brings loaded or edited values into range, so a density of 1.5 becomes 1. The setters store
    // what they are given without this clamp.
    m_FogDensity = std::clamp(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0f, 1.0f);
}

void RenderSettings::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    SetGlobalTexture("_LightTextureB0", GetAttenuationTexture());
    ApplyFog();
    ApplyHaloTexture();
    if (GfxDevice* device = GetGfxDevicePtr())
        device->DisableLights(0);
    // Bit 0 of the mode suppresses the refresh: modes 0 and 2 update the lights, 1 and 3 do not.
    if ((mode & 1) == 0)
        RefreshAllLights();
}

void RenderSettings::SetUseFog(bool fog)
{
    m_Fog = fog;
    // Shaders read the device's copy of the fog values, not these fields, so each fog setter has
    // to send them again.
    ApplyFog();
}

void RenderSettings::SetFogMode(int mode)
{
    m_FogMode = mode;
    ApplyFog();
}

void RenderSettings::SetFogDensity(float density)
{
    m_FogDensity = density;
    ApplyFog();
}

void RenderSettings::SetLinearFogStart(float start)
{
    m_LinearFogStart = start;
    ApplyFog();
}

void RenderSettings::SetLinearFogEnd(float end)
{
    m_LinearFogEnd = end;
    ApplyFog();
}

void RenderSettings::SetFogColor(const ColorRGBAf& color)
{
    m_FogColor = color;
    ApplyFog();
}

// Halos and flares are updated per light, so a new strength shows only after all lights are
// refreshed. Each call searches for every light, which makes it costly to use often.
void RenderSettings::SetHaloStrength(float strength)
{
    m_HaloStrength = strength;
    RefreshAllLights();
}

void RenderSettings::SetFlareStrength(float strength)
{
    m_FlareStrength = strength;
    RefreshAllLights();
}

Tovak::Material* RenderSettings::GetSkyboxMaterial() const
{
    return m_SkyboxMaterial.Resolve();
}

void RenderSettings::SetSkyboxMaterial(Tovak::Material* material)
{
    m_SkyboxMaterial = material;
}

Texture2D* RenderSettings::GetHaloTexture() const
{
    return m_HaloTexture.Resolve();
}

void RenderSettings::SetHaloTexture(Texture2D* texture)
{
    m_HaloTexture = texture;
}

void RenderSettings::SetSpotCookie(Texture2D* texture)
{
    m_SpotCookie = texture;
}

Texture2D* RenderSettings::GetSpotCookie()
{
    // An assigned cookie wins, and the builtin one serves when none is assigned or the assigned
    // one no longer resolves.
    if (Texture2D* cookie = m_SpotCookie.Resolve())
        return cookie;
    // An ID of 0 means the builtin texture was not found yet; a failed lookup leaves it at 0 and
    // is tried again on the next call.
    if (m_DefaultSpotCookie == 0)
    {
        Texture2D* builtin = GetBuiltinResource<Texture2D>("Soft.psd");
        m_DefaultSpotCookie = builtin != nullptr ? builtin->GetInstanceID() : 0;
        return builtin;
    }
    // The ID is kept rather than the pointer, so a destroyed texture gives null instead of a stale
    // address.
    return PPtrToObject<Texture2D>(m_DefaultSpotCookie);
}

void RenderSettings::ApplyFog()
{
    if (GfxDevice* device = GetGfxDevicePtr())
    {
        BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
        // Scalars are repeated in all four components, so a shader gets the same value whichever
        // component it reads.
        SetBuiltinVector(values, "tovak_FogStart",
                         Vector4f(m_LinearFogStart, m_LinearFogStart, m_LinearFogStart, m_LinearFogStart));
        SetBuiltinVector(values, "tovak_FogEnd", Vector4f(m_LinearFogEnd, m_LinearFogEnd, m_LinearFogEnd, m_LinearFogEnd));
        SetBuiltinVector(values, "tovak_FogDensity", Vector4f(m_FogDensity, m_FogDensity, m_FogDensity, m_FogDensity));
        const ColorRGBAf color = ConvertColorToActiveSpace(m_FogColor);
        SetBuiltinVector(values, "tovak_FogColor", Vector4f(color.r, color.g, color.b, color.a));
    }
    // Stands outside the device test, so the mode is right even without a device. Turning fog off
    // publishes 0 but leaves m_FogMode alone, and turning it on again brings the chosen mode back.
    SetSceneFogMode(m_Fog ? m_FogMode : 0);
}

void RenderSettings::ApplyAmbient()
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    const ColorRGBAf color = ConvertColorToActiveSpace(m_AmbientLight);
    // Half of each converted component is sent: a converted 0.2 goes out as 0.1.
    const float ambient[4] = {color.r * 0.5f, color.g * 0.5f, color.b * 0.5f, color.a * 0.5f};
    device->SetAmbient(ambient);
}

void RenderSettings::ApplyHaloTexture()
{
    Texture* texture = m_HaloTexture.Resolve();
    // The builtin falloff replaces a missing texture here because SetGlobalTexture ignores null,
    // which would leave the previous level's texture bound.
    SetGlobalTexture("_HaloFalloff", texture != nullptr ? texture : GetHaloFalloffTexture());
}

void RenderSettings::RefreshAllLights()
{
    std::vector<Object*> lights;
    Object::FindAllDerivedObjectPointers(Light::GetClassIDStatic(), &lights, false);
    for (Object* object : lights)
    {
        // The search is limited to Light and classes derived from it, which is what makes this
        // cast valid.
        Light& light = static_cast<Light&>(*object);
        light.UpdateHalo();
        light.UpdateFlare();
    }
}

float RenderSettings::CalculateFogStrength(float distance) const
{
    if (!m_Fog)
        return 0.0f;
    // Strength is 1 - exp(-(density * distance)^2), rising from 0 at the camera towards 1. With
    // density 0.01 and distance 100, x is 1 and the result is about 0.632.
    const float x = m_FogDensity * distance;
    return 1.0f - std::exp(-(x * x));
}

RenderSettings* GetRenderSettingsPtr()
{
    return static_cast<RenderSettings*>(GetManagerPtrFromContext(kRenderSettings));
}

RenderSettings& GetRenderSettings()
{
    if (RenderSettings* settings = GetRenderSettingsPtr())
        return *settings;
    // Used while no settings are loaded, so callers get an object in any case. It starts with the
    // constructor's values, and changes made to it do not pass to settings loaded later.
    static RenderSettings detached(kMemRenderer, kCreateObjectDefault);
    return detached;
}

namespace
{
void InitializeRenderSettingsClass()
{
    // Data saved with the field name m_Ambient is still read into m_AmbientLight.
    RegisterFieldRename("RenderSettings", "m_Ambient", "m_AmbientLight");
    // AfterLoad asks for the attenuation and halo falloff textures, so they are set up along with
    // the class.
    InitializeBuiltinTextures();
}
} // namespace

void RegisterRenderSettingsClass()
{
    RegisterClassAfterBase<RenderSettings>(&RegisterLevelGameManagerClass, false);
}

void RegisterRenderSettingsCallbacks()
{
    RegisterClassCallbacks(RenderSettings::GetClassIDStatic(), &RegisterRenderSettingsClass,
                           &InitializeRenderSettingsClass, nullptr);
}
