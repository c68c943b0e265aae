#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Math/ColorRGBA.h"

namespace Tovak
{
class Material;
}
class Texture2D;

// The fog mode of the scene (0 off, 1 linear, 2 exp, 3 exp2): the render settings' mode while
// scene fog is enabled, else 0. Passes without a fog mode of their own follow it.
int GetSceneFogMode();
// Called when the render settings of a scene are applied.
void SetSceneFogMode(int mode);

// The look of one scene (class 104, manager-table slot 19): fog, ambient light, the default
// skybox, halo and flare strength and the light textures; it also holds the scene's lights.
class RenderSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager, 104)
    DECLARE_OBJECT_SERIALIZE()
public:
    RenderSettings(MemoryLabel label, ObjectCreationMode mode);

    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void ResetDefaults() override { Reset(); }
    void Reset();

    LightManager& GetLightManager() { return m_LightManager; }

    bool GetUseFog() const { return m_Fog; }
    void SetUseFog(bool fog);
    int GetFogMode() const { return m_FogMode; }
    void SetFogMode(int mode);
    float GetFogDensity() const { return m_FogDensity; }
    void SetFogDensity(float density);
    float GetLinearFogStart() const { return m_LinearFogStart; }
    void SetLinearFogStart(float start);
    float GetLinearFogEnd() const { return m_LinearFogEnd; }
    void SetLinearFogEnd(float end);
    const ColorRGBAf& GetFogColor() const { return m_FogColor; }
    void SetFogColor(const ColorRGBAf& color);
    const ColorRGBAf& GetAmbientLight() const { return m_AmbientLight; }
    void SetAmbientLight(const ColorRGBAf& color) { m_AmbientLight = color; }
    float GetHaloStrength() const { return m_HaloStrength; }
    void SetHaloStrength(float strength);
    float GetFlareStrength() const { return m_FlareStrength; }
    void SetFlareStrength(float strength);
    Tovak::Material* GetSkyboxMaterial() const;
    void SetSkyboxMaterial(Tovak::Material* material);
    Texture2D* GetHaloTexture() const;
    void SetHaloTexture(Texture2D* texture);
    void SetSpotCookie(Texture2D* texture);
    // The spot cookie, else the built-in soft cookie.
    Texture2D* GetSpotCookie();

    void ApplyFog();
    void ApplyAmbient();
    void ApplyHaloTexture();
    void RefreshAllLights();
    float CalculateFogStrength(float distance) const;

private:
    LightManager m_LightManager;
    ColorRGBAf m_AmbientLight;
    float m_HaloStrength = 0.5f;
    float m_FlareStrength = 1.0f;
    bool m_Fog = false;
    int m_FogMode = 3;
    ColorRGBAf m_FogColor;
    float m_LinearFogStart = 0.0f;
    float m_LinearFogEnd = 300.0f;
    float m_FogDensity = 0.01f;
    PPtr<Texture2D> m_SpotCookie;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Tovak::Material> m_SkyboxMaterial;
    int m_DefaultSpotCookie = 0; // instance ID of the built-in cookie once looked up
};

// Null when no scene is loaded.
RenderSettings* GetRenderSettingsPtr();
// The scene's settings, or a detached set of defaults without one.
RenderSettings& GetRenderSettings();

void RegisterRenderSettingsClass();
void RegisterRenderSettingsCallbacks();
