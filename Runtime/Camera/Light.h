/*
 * Holds a light's settings next to the values rendering reads, such as the world-to-light matrix,
 * the spot constants, the keyword index and the vertex record. Many inline setters store one value
 * and nothing else, so the values kept beside it stay as they were until they are recomputed.
 * LightManager ranks directional lights by colour, intensity, shadow type, render mode and
 * lightmapping, and a change to one of these counts once the light is ranked again. The light is
 * its own list node, so joining the manager's list makes no separate entry for it.
 */
#pragma once

#include "Runtime/BaseClasses/BitField.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Utilities/LinkedList.h"

class Flare;
class Texture;

enum LightType
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightBakedArea = 3, // only used when lightmaps are baked
};

enum LightRenderMode
{
    kLightRenderModeAuto = 0,
    kLightRenderModeImportant = 1,
    kLightRenderModeNotImportant = 2,
};

// How "_LightMatrix0" is built for the light.
enum LightMatrixMode
{
    kLightMatrixSpot = 0,
    kLightMatrixPoint = 1,
    kLightMatrixDirectionalCookie = 2,
    kLightMatrixNone = 3,
};

struct ShadowSettings
{
    int m_Type = 0; // 0: no shadows
    int m_Resolution = -1;
    float m_Strength = 1.0f;
    float m_Bias = 0.05f;
    float m_Softness = 4.0f;
    float m_SoftnessFade = 1.0f;

    // Assigning a fresh object keeps the member initialisers above as the one source of the
    // defaults.
    void Reset() { *this = ShadowSettings(); }

    static const char* GetTypeString() { return "ShadowSettings"; }
    // One template serves each kind of transfer, so the order and names here must stay in step
    // with data already stored.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Resolution, "m_Resolution");
        transfer.Transfer(m_Strength, "m_Strength");
        transfer.Transfer(m_Bias, "m_Bias");
        transfer.Transfer(m_Softness, "m_Softness");
        transfer.Transfer(m_SoftnessFade, "m_SoftnessFade");
    }
};

// 1 / (1 + 25x) with a linear fade to 0 over the last part of the range; 0 beyond 1.
float LightAttenuateNormalized(float x);

// A light component (class 108): spot, directional or point, listed with the scene's light
// manager while enabled on an active game object.
class Light : public Behaviour, public LinkedListElement<Light>
{
    DECLARE_OBJECT_CLASS(Light, Behaviour, 108)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Keyword indices of the light kinds.
    enum
    {
        // These do not follow LightType: a point light is type 2 but keyword 3, since directional
        // and point each have a second entry for a cookie. A type must therefore not be used as a
        // keyword index.
        kKeywordSpot = 0,
        kKeywordDirectional = 1,
        kKeywordDirectionalCookie = 2,
        kKeywordPoint = 3,
        kKeywordPointCookie = 4,
    };

    Light(MemoryLabel label, ObjectCreationMode mode);
    ~Light() override;

    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void ResetDefaults() override { Reset(); }
    void Reset();
    void AddToUpdateLists() override { AddToManager(); }
    void RemoveFromUpdateLists() override { RemoveFromManager(); }

    int GetType() const { return m_Type; }
    void SetType(int type);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color);
    float GetIntensity() const { return m_Intensity; }
    void SetIntensity(float intensity);
    float GetRange() const { return m_Range; }
    // The scripting layer invalidates the vertex record and calls Precalc after it.
    void SetRange(float range) { m_Range = range; }
    float GetSpotAngle() const { return m_SpotAngle; }
    // Leaves m_CotanHalfSpotAngle and m_InvCosHalfSpotAngle alone; they describe the earlier angle
    // until recomputed, and culling sizes a spot's sphere with the second.
    void SetSpotAngle(float angle) { m_SpotAngle = angle; }
    float GetCookieSize() const { return m_CookieSize; }
    void SetCookieSize(float size) { m_CookieSize = size; }
    Texture* GetCookie() const;
    int GetCookieInstanceID() const { return m_Cookie.GetInstanceID(); }
    void SetCookie(Texture* cookie);
    Flare* GetFlare() const;
    void SetFlare(Flare* flare);
    int GetShadowType() const { return m_Shadows.m_Type; }
    void SetShadowType(int type);
    // The reference is writable, so a shadow type changed through it bypasses SetShadowType. The
    // main light ranking multiplies brightness by 16 for a shadowed light, so it needs a re-rank
    // after such a change.
    ShadowSettings& GetShadows() { return m_Shadows; }
    bool GetDrawHalo() const { return m_DrawHalo; }
    void SetDrawHalo(bool draw) { m_DrawHalo = draw; }
    bool GetActuallyLightmapped() const { return m_ActuallyLightmapped; }
    void SetActuallyLightmapped(bool lightmapped) { m_ActuallyLightmapped = lightmapped; }
    int GetRenderMode() const { return m_RenderMode; }
    // Only stores the mode. A directional light marked not important cannot be main light, so
    // NotifyChanged has to follow for the choice to take the new mode into account.
    void SetRenderMode(int mode) { m_RenderMode = mode; }
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    // A mask of 0 keeps the light out of the active list altogether, whatever its type.
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    int GetLightmapping() const { return m_Lightmapping; }
    void SetLightmapping(int mode) { m_Lightmapping = mode; }

    const ColorRGBAf& GetFinalColor() const { return m_FinalColor; }
    const Matrix4x4f& GetWorldToLightMatrix() const { return m_WorldToLocal; }
    const Vector3f& GetWorldPosition() const { return m_WorldPosition; }
    int GetLightTextureInstanceID() const { return m_LightTexture; }
    int GetLightMatrixMode() const { return m_LightMatrixMode; }
    int GetKeywordIndex() const { return m_KeywordIndex; }
    float GetCotanHalfSpotAngle() const { return m_CotanHalfSpotAngle; }
    float GetInvCosHalfSpotAngle() const { return m_InvCosHalfSpotAngle; }
    int GetHaloHandle() const { return m_HaloHandle; }
    int GetFlareHandle() const { return m_FlareHandle; }
    // Returned whether or not it is current; check IsVertexLightValid first, as invalidating
    // clears the flag and leaves the old data in place.
    const GfxVertexLight& GetVertexLightData() const { return m_VertexLight; }
    bool IsVertexLightValid() const { return m_VertexLightValid; }
    void InvalidateVertexLight() { m_VertexLightValid = false; }

    // When listed: the light manager re-ranks it as main light.
    void NotifyChanged();
    // A result of 2 excludes the light both from the active lights and from the choice of main
    // light.
    int GetLightmappingForRender() const;
    bool IsValidToRender() const;
    // The factor for a squared distance: range 10 gives 25 / 100 = 0.25. The range must not be 0,
    // as it is the divisor.
    float GetQuadAttenuation() const { return 25.0f / (m_Range * m_Range); }
    // Takes the squared distance, which spares callers a square root. With range 10, distance 5
    // gives 1 / (1 + 6.25), about 0.14, and distance 10 gives 1 / 26, about 0.04: the curve does
    // not reach 0 at the range, so a cutoff is up to the caller.
    float AttenuationAt(float squaredDistance) const
    {
        return 1.0f / (1.0f + squaredDistance * 25.0f / (m_Range * m_Range));
    }

    void Precalc();
    void UpdateSpotConstants();
    void UpdateHalo();
    void UpdateFlare();
    void ComputeVertexLightData(GfxVertexLight& data);
    void SetupVertexLight(int index);
    void SetLightKeyword();
    void SetLightColorAndTexture(float fade);
    void ComputeLightMatrix(const Matrix4x4f& worldToLight, Matrix4x4f& out);

    void AddToManager();
    void RemoveFromManager();
    void TransformChanged();

private:
    void UpdateWorldMatrixAndPosition();

    Matrix4x4f m_WorldToLocal;
    Vector3f m_WorldPosition;
    ShadowSettings m_Shadows;
    ColorRGBAf m_Color;
    ColorRGBAf m_FinalColor;
    PPtr<Flare> m_Flare;
    PPtr<Texture> m_Cookie;
    BitField m_CullingMask;
    float m_Intensity = 1.0f;
    float m_Range = 10.0f;
    float m_SpotAngle = 30.0f;
    float m_CookieSize = 10.0f;
    float m_CotanHalfSpotAngle = 0.0f;
    float m_InvCosHalfSpotAngle = 0.0f;
    int m_RenderMode = 0;
    int m_Lightmapping = 1;
    int m_Type = kLightPoint;
    bool m_DrawHalo = false;
    bool m_ActuallyLightmapped = false;
    int m_LightTexture = 0;
    // This and the keyword index start as none and directional although the default type is point,
    // so they do not describe the light until they are set for its type.
    int m_LightMatrixMode = kLightMatrixNone;
    int m_KeywordIndex = kKeywordDirectional;
    // The two handles start from different values, 0 here and -1 for the flare, so a test written
    // for one does not suit the other.
    int m_HaloHandle = 0;
    int m_FlareHandle = -1;
    GfxVertexLight m_VertexLight;
    bool m_VertexLightValid = false;
};

void RegisterLightClass();
void RegisterLightCallbacks();
