/*
 * Backs the managed Light class: accessors for a light's own settings, a pixel light count that
 * belongs to the quality settings, and a query over the lights held by the render settings.
 * Instance bindings resolve self through Receiver first and then call the native Light. Writing
 * the range or spot angle also invalidates the vertex light and then runs Precalc, in that order.
 * Cookies and flares cross as managed wrappers. The table at the end pairs the functions with
 * managed names and is handed out as a span.
 */
#include "Runtime/ExportGenerated/LightBindings.h"

#include <mono/metadata/object.h>

#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
// Resolves (and checks) before anything is owned: a raise skips native destructors.
[[gnu::always_inline]] inline Light& Receiver(MonoObject* self) { return ScriptingReceiver<Light>(self); }

// Shared by the cookie and flare getters, which both identify the native object by instance ID
// rather than by pointer.
MonoObject* WrapperOf(int instanceID)
{
    return GetScriptingWrapperForInstanceID(instanceID);
}

int Light_Get_Custom_PropType(MonoObject* self)
{
    return Receiver(self).GetType();
}

void Light_Set_Custom_PropType(MonoObject* self, int value)
{
    Receiver(self).SetType(value);
}

void Light_CUSTOM_INTERNAL_get_color(MonoObject* self, ColorRGBAf* value)
{
    *value = Receiver(self).GetColor();
}

void Light_CUSTOM_INTERNAL_set_color(MonoObject* self, const ColorRGBAf* value)
{
    Receiver(self).SetColor(*value);
}

float Light_Get_Custom_PropIntensity(MonoObject* self)
{
    return Receiver(self).GetIntensity();
}

void Light_Set_Custom_PropIntensity(MonoObject* self, float value)
{
    Receiver(self).SetIntensity(value);
}

int Light_Get_Custom_PropShadows(MonoObject* self)
{
    return Receiver(self).GetShadowType();
}

void Light_Set_Custom_PropShadows(MonoObject* self, int value)
{
    Receiver(self).SetShadowType(value);
}

// The shadow fields are written as given; the renderer reads them every frame.
#define LIGHT_SHADOW_FIELD(Name, Field)                                                                          \
    float Light_Get_Custom_Prop##Name(MonoObject* self)                                                          \
    {                                                                                                            \
        return Receiver(self).GetShadows().Field;                                                                \
    }                                                                                                            \
    void Light_Set_Custom_Prop##Name(MonoObject* self, float value)                                              \
    {                                                                                                            \
        Receiver(self).GetShadows().Field = value;                                                               \
    }
// GetShadows gives access to the light's own settings, so the assignment changes them in place,
// with no clamp and no invalidation.
LIGHT_SHADOW_FIELD(ShadowStrength, m_Strength)
LIGHT_SHADOW_FIELD(ShadowBias, m_Bias)
LIGHT_SHADOW_FIELD(ShadowSoftness, m_Softness)
LIGHT_SHADOW_FIELD(ShadowSoftnessFade, m_SoftnessFade)
#undef LIGHT_SHADOW_FIELD

float Light_Get_Custom_PropRange(MonoObject* self)
{
    return Receiver(self).GetRange();
}

void Light_Set_Custom_PropRange(MonoObject* self, float value)
{
    Light& light = Receiver(self);
    light.SetRange(value > 0.0f ? value : 0.0f); // NaN fails the test and lands on 0
    // The range is stored before these two calls so that Precalc, which runs last, works from the
    // new value. Writing -3 stores 0 and still goes through both steps.
    light.InvalidateVertexLight();
    light.Precalc();
}

float Light_Get_Custom_PropSpotAngle(MonoObject* self)
{
    return Receiver(self).GetSpotAngle();
}

void Light_Set_Custom_PropSpotAngle(MonoObject* self, float value)
{
    Light& light = Receiver(self);
    light.SetSpotAngle(value);
    // The check runs after the angle is stored and before Precalc, so the precalculation works
    // from the checked light and not from the raw script value.
    light.CheckConsistency();
    light.InvalidateVertexLight();
    light.Precalc();
}

MonoObject* Light_Get_Custom_PropCookie(MonoObject* self)
{
    return WrapperOf(Receiver(self).GetCookieInstanceID());
}

void Light_Set_Custom_PropCookie(MonoObject* self, MonoObject* value)
{
    Light& light = Receiver(self);
    light.SetCookie(ScriptingObjectToObject<Texture>(value));
}

// Until the flare class is registered every flare counts as none.
bool FlareClassRegistered()
{
    return Object::ClassIDToRTTI(Flare::GetClassIDStatic()) != nullptr;
}

MonoObject* Light_Get_Custom_PropFlare(MonoObject* self)
{
    Light& light = Receiver(self);
    // The light is resolved before this test, so a bad receiver is noticed even while flares count
    // as none.
    if (!FlareClassRegistered())
        return nullptr;
    Flare* flare = light.GetFlare();
    return flare != nullptr ? WrapperOf(flare->GetInstanceID()) : nullptr;
}

void Light_Set_Custom_PropFlare(MonoObject* self, MonoObject* value)
{
    Light& light = Receiver(self);
    // While the flare class is unregistered the argument is not looked at and SetFlare receives
    // null, so an assignment then clears the flare instead of leaving the old one.
    Flare* flare = FlareClassRegistered() ? ScriptingObjectToObject<Flare>(value) : nullptr;
    light.SetFlare(flare);
}

int Light_Get_Custom_PropRenderMode(MonoObject* self)
{
    return Receiver(self).GetRenderMode();
}

void Light_Set_Custom_PropRenderMode(MonoObject* self, int value)
{
    Light& light = Receiver(self);
    light.SetRenderMode(value);
    // Unlike the range and spot angle setters, this one invalidates the vertex light without
    // running Precalc.
    light.InvalidateVertexLight();
}

int Light_Get_Custom_PropCullingMask(MonoObject* self)
{
    // The cast keeps all 32 bits: a mask with every layer set reads as -1, and writing -1 sets
    // every layer again.
    return static_cast<int>(Receiver(self).GetCullingMask());
}

void Light_Set_Custom_PropCullingMask(MonoObject* self, int value)
{
    Receiver(self).SetCullingMask(static_cast<uint32_t>(value));
}

int Light_Get_Custom_PropPixelLightCount()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    // A static property, so there is no receiver: the value comes from the current quality
    // settings, and is 0 when there are none.
    return quality != nullptr ? quality->GetCurrent().m_PixelLightCount : 0;
}

void Light_Set_Custom_PropPixelLightCount(int value)
{
    // Without quality settings the write is dropped silently.
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->SetPixelLightCount(value);
}

MonoArray* Light_CUSTOM_GetLights(int type, int layer)
{
    std::vector<Object*> lights;
    RenderSettings* settings = GetRenderSettingsPtr();
    // A layer outside the mask matches nothing; tested before any shift.
    if (settings != nullptr && layer >= 0 && layer < 32)
    {
        // Layer 8 gives 256. The range test above matters because shifting a 32-bit value by 32 or
        // more is undefined.
        const uint32_t bit = 1u << static_cast<uint32_t>(layer);
        for (Light* light : settings->GetLightManager().GetAllLights())
        {
            // The type has to be equal, and the layer is tested against the light's culling mask,
            // so the result is the lights that affect the layer, not those placed on it.
            if (light->GetType() == type && (light->GetCullingMask() & bit) != 0)
                lights.push_back(light);
        }
    }
    // Missing settings or a layer such as 40 also end up here, with an empty list to convert.
    return CreateScriptingArrayOfWrappers(lights, GetScriptingClassForClassID(Light::GetClassIDStatic()));
}

// Name is turned into text for the managed member and Prop completes the function names, so each
// use yields a getter and a setter entry.
#define LIGHT_PROPERTY_CALLS(Name, Prop)                                                                          \
    MakeScriptingInternalCall("TovakEngine.Light::get_" #Name, &Light_Get_Custom_Prop##Prop),                     \
        MakeScriptingInternalCall("TovakEngine.Light::set_" #Name, &Light_Set_Custom_Prop##Prop)

const ScriptingInternalCall kLightInternalCalls[] = {
    LIGHT_PROPERTY_CALLS(type, Type),
    MakeScriptingInternalCall("TovakEngine.Light::INTERNAL_get_color", &Light_CUSTOM_INTERNAL_get_color),
    MakeScriptingInternalCall("TovakEngine.Light::INTERNAL_set_color", &Light_CUSTOM_INTERNAL_set_color),
    LIGHT_PROPERTY_CALLS(intensity, Intensity),
    LIGHT_PROPERTY_CALLS(shadows, Shadows),
    LIGHT_PROPERTY_CALLS(shadowStrength, ShadowStrength),
    LIGHT_PROPERTY_CALLS(shadowBias, ShadowBias),
    LIGHT_PROPERTY_CALLS(shadowSoftness, ShadowSoftness),
    LIGHT_PROPERTY_CALLS(shadowSoftnessFade, ShadowSoftnessFade),
    LIGHT_PROPERTY_CALLS(range, Range),
    LIGHT_PROPERTY_CALLS(spotAngle, SpotAngle),
    LIGHT_PROPERTY_CALLS(cookie, Cookie),
    LIGHT_PROPERTY_CALLS(flare, Flare),
    LIGHT_PROPERTY_CALLS(renderMode, RenderMode),
    LIGHT_PROPERTY_CALLS(cullingMask, CullingMask),
    LIGHT_PROPERTY_CALLS(pixelLightCount, PixelLightCount),
    MakeScriptingInternalCall("TovakEngine.Light::GetLights", &Light_CUSTOM_GetLights),
};

#undef LIGHT_PROPERTY_CALLS
} // namespace

std::span<const ScriptingInternalCall> GetLightInternalCalls()
{
    return kLightInternalCalls;
}
