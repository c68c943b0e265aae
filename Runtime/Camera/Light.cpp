/*
 * Keeps a light's settings, derives from them what rendering needs, and hands the results to the
 * light, halo and flare managers and to the graphics device. Precalc is the centre: it picks
 * texture, matrix mode and keyword by light type, computes the final color and spot constants,
 * then refreshes halo and flare. The render-time methods use those derived values, so a change to
 * a setting shows there after Precalc has run. Data for vertex lighting is cached apart, and code
 * that changes its inputs clears m_VertexLightValid. World matrix and position are copies too,
 * refreshed when the light is added, loaded or moved.
 */
#include "Runtime/Camera/Light.h"

#include "External/shaderlang/Library/ShaderLibrary.h"
#include "External/shaderlang/Library/properties.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Export/ColorSpaceConversion.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Shaders/BuiltinShaderParamWrites.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr float kAttenuationKnee = 0.64000005f;
// Equals 1 minus the knee, so the linear fade in LightAttenuateNormalized reaches 0 exactly at the
// end of the range.
constexpr float kAttenuationFadeSpan = 0.35999995f;

// Null maps to 0, which lets the setters compare a null argument with an empty reference by ID.
int InstanceIDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

Transform* LightTransform(Light& light)
{
    Tovak::GameObject* gameObject = light.GetGameObject();
    return gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
}

Vector3f ForwardOf(Light& light)
{
    Transform* transform = LightTransform(light);
    // Without a transform the light points along world +Z.
    return transform != nullptr ? transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)) : Vector3f(0.0f, 0.0f, 1.0f);
}

// Bits 1 and 2, the same layers a LensFlare ignores by default.
constexpr std::uint32_t kLightFlareIgnoreLayers = 6;

std::uint32_t LayerBitOf(Light& light)
{
    Tovak::GameObject* gameObject = light.GetGameObject();
    return gameObject != nullptr ? Tovak::GameObject::LayerBit(gameObject->GetLayer()) : 1u;
}

void OnTransformChangedMessage(Tovak::Component* receiver, int, MessageData&)
{
    static_cast<Light*>(receiver)->TransformChanged();
}
// std::clamp keeps NaN, which would turn every lit pixel NaN; it lands on the lower bound here.
float ClampOrLow(float value, float low, float high)
{
    // The negated test is what catches NaN, since every comparison with it is false.
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}
} // namespace

// Falls off as 1 / (1 + 25x), which alone would still be 1/26 at x = 1 and leave a visible edge.
// Past the knee a linear factor takes it to 0: at x = 0.82 the curve gives 1 / 21.5, the factor is
// 0.5, and the result is about 0.023.
float LightAttenuateNormalized(float x)
{
    if (x > 1.0f)
        return 0.0f;
    const float attenuation = 1.0f / (1.0f + 25.0f * x);
    if (x < kAttenuationKnee)
        return attenuation;
    return attenuation * (1.0f - (x - kAttenuationKnee) / kAttenuationFadeSpan);
}

Light::Light(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), LinkedListElement<Light>(this), m_Color(1.0f, 1.0f, 1.0f, 1.0f),
      m_FinalColor(1.0f, 1.0f, 1.0f, 1.0f)
{
    m_WorldToLocal.SetIdentity();
    // All bits set: a new light affects every layer.
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
}

Light::~Light()
{
    // A destroyed main light must not stay the manager's main light.
    if (LinkedListElement<Light>::IsInList())
        GetRenderSettings().GetLightManager().RemoveLight(*this);
}

// Resets settings but leaves the cookie and flare references alone. Derived values such as
// m_FinalColor stay as they were until Precalc runs.
void Light::Reset()
{
    m_Type = kLightPoint;
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_SpotAngle = 30.0f;
    m_CookieSize = 10.0f;
    m_Shadows.Reset();
    m_DrawHalo = false;
    m_RenderMode = kLightRenderModeAuto;
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    m_Lightmapping = 1;
}

template <class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Field order and version describe the stored layout, so a change to either affects how
    // existing data is read.
    transfer.SetVersion(3);
    transfer.Transfer(m_Type, "m_Type", kMetaFlagSetting);
    transfer.Transfer(m_Color, "m_Color", kMetaFlagSetting);
    transfer.Transfer(m_Intensity, "m_Intensity");
    transfer.Transfer(m_Range, "m_Range", kMetaFlagSetting);
    transfer.Transfer(m_SpotAngle, "m_SpotAngle", kMetaFlagSetting);
    transfer.Transfer(m_CookieSize, "m_CookieSize");
    transfer.Transfer(m_Shadows, "m_Shadows");
    transfer.Transfer(m_Cookie, "m_Cookie");
    transfer.Transfer(m_DrawHalo, "m_DrawHalo", kMetaFlagSetting);
    transfer.Transfer(m_ActuallyLightmapped, "m_ActuallyLightmapped");
    // Realigns the stream after the flags, before the next reference; dropping it would shift
    // every field that follows.
    transfer.Align();
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_Lightmapping, "m_Lightmapping");
}

IMPLEMENT_OBJECT_SERIALIZE(Light)

Texture* Light::GetCookie() const
{
    return m_Cookie.Resolve();
}

Flare* Light::GetFlare() const
{
    return m_Flare.Resolve();
}

void Light::SetType(int type)
{
    m_Type = type;
    // The cache has to be cleared by hand, because Precalc does not touch it. SetColor and
    // SetIntensity do the same.
    m_VertexLightValid = false;
    Precalc();
    NotifyChanged();
}

void Light::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    m_VertexLightValid = false;
    Precalc();
    NotifyChanged();
}

void Light::SetIntensity(float intensity)
{
    // Held to 0 to 8; NaN becomes 0, so it cannot spread into m_FinalColor.
    m_Intensity = ClampOrLow(intensity, 0.0f, 8.0f);
    m_VertexLightValid = false;
    Precalc();
    NotifyChanged();
}

void Light::SetCookie(Texture* cookie)
{
    // Setting the same cookie again costs nothing; comparing IDs avoids resolving the reference.
    if (m_Cookie.GetInstanceID() == InstanceIDOf(cookie))
        return;
    m_Cookie = cookie;
    // Must come before Precalc: it may drop a cookie that does not fit the light type, and Precalc
    // would otherwise select that texture and its keyword.
    CheckConsistency();
    Precalc();
}

void Light::SetFlare(Flare* flare)
{
    if (m_Flare.GetInstanceID() == InstanceIDOf(flare))
        return;
    m_Flare = flare;
    // An inactive light just stores the reference; AddToManager pushes it later.
    if (GetEnabled() && IsActive())
        UpdateFlare();
}

void Light::SetShadowType(int type)
{
    m_Shadows.m_Type = type;
    NotifyChanged();
}

// Lets the light manager reconsider its main light after a change that could affect the choice. A
// light outside the manager has no part in that choice.
void Light::NotifyChanged()
{
    if (IsAddedToManager())
        GetRenderSettings().GetLightManager().UpdateMainLight(*this);
}

// A baked area light reports 2 whatever its settings. For the others the chosen mode counts once
// m_ActuallyLightmapped is set; until then they report 0.
int Light::GetLightmappingForRender() const
{
    if (m_Type == kLightBakedArea)
        return 2;
    return m_ActuallyLightmapped ? m_Lightmapping : 0;
}

// Range and angle serve as divisors in ComputeLightMatrix and UpdateSpotConstants, so values near
// 0 are refused, and NaN fails the comparisons too. Other types do not depend on range here and
// always pass.
bool Light::IsValidToRender() const
{
    if (m_Type == kLightSpot)
        return m_Range >= 0.001f && m_SpotAngle >= 0.001f;
    if (m_Type == kLightPoint)
        return m_Range >= 1e-8f;
    return true;
}

void Light::UpdateSpotConstants()
{
    // Half the cone angle in radians. For 30 degrees that is about 0.262, giving a cotangent of
    // 3.73 and an inverse cosine of 1.035.
    const float half = m_SpotAngle * 0.5f / 360.0f * 2.0f * std::numbers::pi_v<float>;
    m_CotanHalfSpotAngle = std::cos(half) / std::sin(half);
    m_InvCosHalfSpotAngle = 1.0f / std::cos(half);
}

void Light::Precalc()
{
    Texture* cookie = m_Cookie.Resolve();
    switch (m_Type)
    {
    case kLightDirectional:
        // The texture is kept as an instance ID and looked up at draw time. A directional light
        // without a cookie gets 0 and needs no light matrix.
        m_LightTexture = InstanceIDOf(cookie);
        m_LightMatrixMode = cookie != nullptr ? kLightMatrixDirectionalCookie : kLightMatrixNone;
        m_KeywordIndex = cookie != nullptr ? kKeywordDirectionalCookie : kKeywordDirectional;
        break;
    case kLightPoint:
        m_LightMatrixMode = kLightMatrixPoint;
        // A point light always needs a texture: without a cookie the built-in attenuation texture
        // takes its place, and the keyword tells the shader which one is bound.
        m_LightTexture = cookie != nullptr ? cookie->GetInstanceID() : InstanceIDOf(GetAttenuationTexture());
        m_KeywordIndex = cookie != nullptr ? kKeywordPointCookie : kKeywordPoint;
        break;
    case kLightSpot:
        // The default spot cookie fills in when none is set, so one keyword covers both cases.
        m_LightTexture = cookie != nullptr ? cookie->GetInstanceID() : InstanceIDOf(GetRenderSettings().GetSpotCookie());
        m_LightMatrixMode = kLightMatrixSpot;
        m_KeywordIndex = kKeywordSpot;
        break;
    default:
        // Baked-only lights, and types no build knows, keep what they had.
        break;
    }
    // Conversion comes before the multiplication, so intensity scales the color in the active
    // color space. Alpha is scaled as well.
    const ColorRGBAf color = ConvertColorToActiveSpace(m_Color);
    m_FinalColor = ColorRGBAf(color.r * m_Intensity, color.g * m_Intensity, color.b * m_Intensity,
                              color.a * m_Intensity);
    UpdateSpotConstants();
    UpdateHalo();
    // Has to follow the color step, because the flare is sent with m_FinalColor.
    UpdateFlare();
}

void Light::CheckConsistency()
{
    Super::CheckConsistency();
    if (Texture* cookie = m_Cookie.Resolve())
    {
        const bool cube = cookie->IsDerivedFrom(Cubemap::GetClassIDStatic());
        // Point lights need a cubemap and other types must not have one. A 2D cookie on a point
        // light or a cubemap on a spot light is dropped without a message.
        if ((m_Type == kLightPoint) != cube)
            m_Cookie = nullptr;
        else if (m_Type == kLightSpot && cookie->GetDataWidth() != cookie->GetDataHeight())
        {
            ErrorStringObject("Spotlight cookies must be square (width and height must be equal)", GetInstanceID());
            m_Cookie = nullptr;
        }
    }
    m_Range = std::max(m_Range, 0.0f);
    // Keeps the half angle between 0.5 and 89.5 degrees, where neither sine nor cosine is 0, so
    // the divisions in UpdateSpotConstants stay finite.
    m_SpotAngle = ClampOrLow(m_SpotAngle, 1.0f, 179.0f);
    m_CookieSize = std::max(m_CookieSize, 0.0f);
    m_Shadows.m_Bias = ClampOrLow(m_Shadows.m_Bias, 0.0f, 10.0f);
    m_Shadows.m_Softness = ClampOrLow(m_Shadows.m_Softness, 1.0f, 8.0f);
    m_Shadows.m_SoftnessFade = ClampOrLow(m_Shadows.m_SoftnessFade, 0.1f, 5.0f);
}

void Light::UpdateWorldMatrixAndPosition()
{
    // Without a transform the last matrix and position remain in use.
    if (Transform* transform = LightTransform(*this))
    {
        transform->GetWorldToLocalMatrixNoScale(m_WorldToLocal);
        m_WorldPosition = transform->GetPosition();
    }
}

void Light::AddToManager()
{
    // Comes first because the halo and flare updates below read m_WorldPosition.
    UpdateWorldMatrixAndPosition();
    GetRenderSettings().GetLightManager().AddLight(*this);
    UpdateHalo();
    UpdateFlare();
}

// Can be called on a light that is not in the list or holds no handles: each part checks first.
// The empty value differs, 0 for halos and -1 for flares.
void Light::RemoveFromManager()
{
    if (LinkedListElement<Light>::IsInList())
        GetRenderSettings().GetLightManager().RemoveLight(*this);
    if (m_HaloHandle != 0)
        if (HaloManager* manager = GetHaloManager())
            manager->RemoveHalo(m_HaloHandle);
    // Cleared even when the halo manager is gone, so a stale handle is not used with a later one.
    m_HaloHandle = 0;
    if (m_FlareHandle != -1)
        GetFlareManager().RemoveFlare(m_FlareHandle);
    m_FlareHandle = -1;
}

void Light::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    // The managers are told just for a live light, and not when bit 0 of mode is set.
    if ((mode & 1) == 0 && GetEnabled() && IsActive())
    {
        UpdateWorldMatrixAndPosition();
        GetRenderSettings().GetLightManager().UpdateMainLight(*this);
        UpdateHalo();
        UpdateFlare();
    }
    m_VertexLightValid = false;
    // Runs for every load, since the derived values depend on the loaded fields. It repeats the
    // halo and flare updates, this time with the new m_FinalColor.
    Precalc();
}

void Light::TransformChanged()
{
    if (IsAddedToManager())
    {
        UpdateWorldMatrixAndPosition();
        // Precalc also moves the halo and flare, which is why they are not updated separately
        // here.
        Precalc();
    }
    // Cleared even outside the manager, because the cached data holds the old position and
    // direction.
    m_VertexLightValid = false;
}

// Brings the halo in line with the current state: takes a handle when one is first needed,
// refreshes it, or gives it back once the light is off, inactive or has halos disabled. Callers
// need not know which case applies.
void Light::UpdateHalo()
{
    // Without a halo manager (a level written without one) the light gets no handle.
    HaloManager* manager = GetHaloManager();
    if (m_DrawHalo && GetEnabled() && IsActive())
    {
        if (m_HaloHandle == 0 && manager != nullptr)
            m_HaloHandle = manager->AddHalo();
        if (m_HaloHandle == 0)
            return;
        const float strength = GetRenderSettings().GetHaloStrength();
        // With halo strength 0.5, intensity 2 and alpha 0.5 the color is scaled by 0.5; a range of
        // 10 gives a halo size of 5.
        const float scale = strength * m_Intensity * m_Color.a;
        manager->UpdateHalo(m_HaloHandle, m_WorldPosition, ColorRGBA32(m_Color * scale), strength * m_Range,
                            LayerBitOf(*this));
        return;
    }
    if (m_HaloHandle != 0 && manager != nullptr)
        manager->RemoveHalo(m_HaloHandle);
    m_HaloHandle = 0;
}

// Works like UpdateHalo but also needs a flare that resolves, so clearing the reference frees the
// slot.
void Light::UpdateFlare()
{
    Flare* flare = m_Flare.Resolve();
    FlareManager& manager = GetFlareManager();
    if (flare != nullptr && IsActive() && GetEnabled())
    {
        if (m_FlareHandle == -1)
            m_FlareHandle = manager.AddFlare();
        const bool directional = m_Type == kLightDirectional;
        // Directional lights have no useful position, so the forward axis is sent instead, as
        // LensFlare does.
        const Vector3f position = directional ? ForwardOf(*this) : m_WorldPosition;
        manager.UpdateFlare(m_FlareHandle, flare->GetInstanceID(), position, directional,
                            GetRenderSettings().GetFlareStrength(), m_FinalColor, LayerBitOf(*this),
                            kLightFlareIgnoreLayers);
        return;
    }
    if (m_FlareHandle != -1)
        manager.RemoveFlare(m_FlareHandle);
    m_FlareHandle = -1;
}

void Light::ComputeVertexLightData(GfxVertexLight& data)
{
    switch (m_Type)
    {
    case kLightSpot:
    {
        const Vector3f forward = ForwardOf(*this);
        // The fourth component tells the kinds apart: 1 marks a position, 0 in the directional
        // case marks a direction.
        data.position = Vector4f(m_WorldPosition.x, m_WorldPosition.y, m_WorldPosition.z, 1.0f);
        data.spotDirection = Vector4f(forward.x, forward.y, forward.z, 0.0f);
        data.quadAtten = GetQuadAttenuation();
        data.spotAngle = m_SpotAngle;
        data.type = m_Type;
        break;
    }
    case kLightDirectional:
    {
        const Vector3f forward = ForwardOf(*this);
        data.position = Vector4f(forward.x, forward.y, forward.z, 0.0f);
        data.spotDirection = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
        data.quadAtten = 0.0f;
        // A negative angle marks a light without a cone; point lights use the same value.
        data.spotAngle = -1.0f;
        data.type = m_Type;
        break;
    }
    case kLightPoint:
        data.position = Vector4f(m_WorldPosition.x, m_WorldPosition.y, m_WorldPosition.z, 1.0f);
        data.spotDirection = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
        data.quadAtten = GetQuadAttenuation();
        data.spotAngle = -1.0f;
        data.type = m_Type;
        break;
    case kLightBakedArea:
        // Writes no position or type, so those fields keep their earlier contents; color and range
        // are still set below.
        break;
    default:
        ErrorStringObject("Unsupported light type", GetInstanceID());
        break;
    }
    data.color = m_FinalColor;
    data.range = m_Range;
}

void Light::SetupVertexLight(int index)
{
    // The data is rebuilt at most once per change, however often the light is set up, and this
    // happens even when there is no device.
    if (!m_VertexLightValid)
    {
        ComputeVertexLightData(m_VertexLight);
        m_VertexLightValid = true;
    }
    if (GfxDevice* device = GetGfxDevicePtr())
        device->SetLight(index, m_VertexLight);
}

void Light::SetLightKeyword()
{
    // Disabling the whole range first leaves one light keyword active at a time. This relies on
    // the light keywords being numbered without gaps between these two.
    for (int keyword = kKeywordSpot; keyword <= kKeywordPointCookie; ++keyword)
        GlobalShaderKeywords.Disable(keyword);
    GlobalShaderKeywords.Enable(m_KeywordIndex);
}

void Light::SetLightColorAndTexture(float fade)
{
    if (GfxDevice* device = GetGfxDevicePtr())
        SetBuiltinVector(device->GetBuiltinParamValues(), "_LightColor0",
                         Vector4f(m_FinalColor.r * fade, m_FinalColor.g * fade, m_FinalColor.b * fade,
                                  m_FinalColor.a * fade));
    // If the ID no longer resolves, the global texture set earlier stays bound.
    Texture* texture = PPtrToObject<Texture>(m_LightTexture);
    ShaderLang::PropertySheet* global = ShaderLang::GlobalShaderProperties;
    if (texture != nullptr && global != nullptr)
    {
        FastPropertyName name;
        name.Init("_LightTexture0");
        global->SetTexture(name, texture);
    }
}

void Light::ComputeLightMatrix(const Matrix4x4f& worldToLight, Matrix4x4f& out)
{
    Matrix4x4f scale;
    switch (m_LightMatrixMode)
    {
    case kLightMatrixPoint:
        // Scales by the inverse range, so distance 1 in the result is the edge of the light: with
        // range 10, a point 5 units away lands at 0.5.
        scale.SetScale(Vector3f(1.0f / m_Range, 1.0f / m_Range, 1.0f / m_Range));
        out = scale * worldToLight;
        break;
    case kLightMatrixDirectionalCookie:
    {
        Matrix4x4f translate;
        // Moves the centered cookie into 0 to 1 texture space. With size 10, a local x of -5
        // becomes -0.5 and then 0, and 5 becomes 1. Depth is scaled to 0 because the cookie does
        // not vary along the light.
        translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        scale.SetScale(Vector3f(1.0f / m_CookieSize, 1.0f / m_CookieSize, 0.0f));
        out = translate * scale * worldToLight;
        break;
    }
    case kLightMatrixSpot:
    {
        Matrix4x4f projection;
        projection.SetIdentity();
        // Makes w equal 2 * tan(half angle) * z, so dividing by w projects the cone. At 90 degrees
        // the cotangent is 1, and an edge point with x = z gives x / w = 0.5. The range scale
        // cancels in that division.
        projection.Get(3, 2) = 2.0f / m_CotanHalfSpotAngle;
        projection.Get(3, 3) = 0.0f;
        scale.SetScale(Vector3f(1.0f / m_Range, 1.0f / m_Range, 1.0f / m_Range));
        out = projection * scale * worldToLight;
        break;
    }
    default:
        // Nothing is written to out or to the device in this mode, so a caller must not count on
        // out being filled.
        return;
    }
    if (GfxDevice* device = GetGfxDevicePtr())
        SetBuiltinMatrix(device->GetBuiltinParamValues(), "_LightMatrix0", out);
}

namespace
{
void InitializeLightClass()
{
    // Moves reach the light through this message; without it, position, halo and flare would stay
    // behind.
    RegisterMessageCallback(Light::GetClassIDStatic(), kOnTransformChanged, &OnTransformChangedMessage);
}
} // namespace

void RegisterLightClass()
{
    RegisterClassAfterBase<Light>(&RegisterBehaviourClass, false);
}

void RegisterLightCallbacks()
{
    RegisterClassCallbacks(Light::GetClassIDStatic(), &RegisterLightClass, &InitializeLightClass, nullptr);
}
