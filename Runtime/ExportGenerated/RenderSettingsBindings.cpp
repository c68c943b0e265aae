/*
 * Lets scripts read and change the scene's fog, ambient light, halo, flare and skybox settings.
 * Reads go through a reference that is always available, while writes fetch a pointer and are
 * skipped when it is null. The macro below generates the plain int and float properties; booleans,
 * colours and the skybox need conversion and are written by hand. Applying the change is mostly
 * left to the native setters, with ambient light as the exception that applies the fog state
 * itself.
 */
#include "Runtime/ExportGenerated/RenderSettingsBindings.h"

#include <mono/metadata/object.h>

#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// A scene without render settings (or a call before the first level) reads the defaults of a
// detached set and writes nowhere.
const RenderSettings& Current()
{
    // Returns a const reference, so a getter cannot accidentally write to the fallback set.
    // Setters must use GetRenderSettingsPtr() instead.
    return GetRenderSettings();
}

// Every fog setter stores the value and pushes the fog state to the device and the scene.
#define RENDER_SETTINGS_FOG_PROPERTY(Name, Type, Getter, Setter)                                                 \
    Type RenderSettings_Get_Custom_Prop##Name()                                                                  \
    {                                                                                                            \
        return Current().Getter();                                                                               \
    }                                                                                                            \
    void RenderSettings_Set_Custom_Prop##Name(Type value)                                                        \
    {                                                                                                            \
        if (RenderSettings* settings = GetRenderSettingsPtr())                                                   \
            settings->Setter(value);                                                                             \
    }
// The first argument names the functions and is pasted again in the call table, so the two must
// agree. It may differ from the native accessor: FogStartDistance maps to GetLinearFogStart.
// Values are passed on unchecked, including the fog mode, which scripts send as a plain int.
RENDER_SETTINGS_FOG_PROPERTY(FogMode, int, GetFogMode, SetFogMode)
RENDER_SETTINGS_FOG_PROPERTY(FogDensity, float, GetFogDensity, SetFogDensity)
RENDER_SETTINGS_FOG_PROPERTY(FogStartDistance, float, GetLinearFogStart, SetLinearFogStart)
RENDER_SETTINGS_FOG_PROPERTY(FogEndDistance, float, GetLinearFogEnd, SetLinearFogEnd)
// Halo and flare strengths refresh every loaded light's halo and flare.
RENDER_SETTINGS_FOG_PROPERTY(HaloStrength, float, GetHaloStrength, SetHaloStrength)
RENDER_SETTINGS_FOG_PROPERTY(FlareStrength, float, GetFlareStrength, SetFlareStrength)
#undef RENDER_SETTINGS_FOG_PROPERTY

MonoBoolean RenderSettings_Get_Custom_PropFog()
{
    return Current().GetUseFog() ? 1 : 0;
}

// Without settings the assignment is lost without an error, and a later read still returns the
// default.
void RenderSettings_Set_Custom_PropFog(MonoBoolean value)
{
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetUseFog(value != 0);
}

// Colours are copied through the caller's pointer, both here and in the setters, so the managed
// side must supply valid storage.
void RenderSettings_CUSTOM_INTERNAL_get_fogColor(ColorRGBAf* value)
{
    *value = Current().GetFogColor();
}

void RenderSettings_CUSTOM_INTERNAL_set_fogColor(const ColorRGBAf* value)
{
    // The pointer is dereferenced only once settings are known to exist.
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetFogColor(*value);
}

void RenderSettings_CUSTOM_INTERNAL_get_ambientLight(ColorRGBAf* value)
{
    *value = Current().GetAmbientLight();
}

// The render loops read the ambient colour when they draw; the fog state is applied with it.
void RenderSettings_CUSTOM_INTERNAL_set_ambientLight(const ColorRGBAf* value)
{
    if (RenderSettings* settings = GetRenderSettingsPtr())
    {
        // Stored before the fog state is applied, so that what gets applied already goes with the
        // new colour. Swapping the two lines would apply the state while the old ambient colour is
        // still in place.
        settings->SetAmbientLight(*value);
        settings->ApplyFog();
    }
}

MonoObject* RenderSettings_Get_Custom_PropSkybox()
{
    // Can be null when no skybox is set, so it is checked before its instance ID is taken. The
    // script then sees null.
    Tovak::Material* material = Current().GetSkyboxMaterial();
    return material != nullptr ? GetScriptingWrapperForInstanceID(material->GetInstanceID()) : nullptr;
}

void RenderSettings_Set_Custom_PropSkybox(MonoObject* value)
{
    // The managed value is converted inside the check, so without settings the argument is not
    // looked at.
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetSkyboxMaterial(ScriptingObjectToObject<Tovak::Material>(value));
}

// Name is the managed spelling and is turned into text; Prop is pasted onto the native function
// name. For example, (fogMode, FogMode) gives "get_fogMode" and "set_fogMode" bound to the two
// functions the macro above generated.
#define RENDER_SETTINGS_PROPERTY_CALLS(Name, Prop)                                                                \
    MakeScriptingInternalCall("TovakEngine.RenderSettings::get_" #Name, &RenderSettings_Get_Custom_Prop##Prop),   \
        MakeScriptingInternalCall("TovakEngine.RenderSettings::set_" #Name, &RenderSettings_Set_Custom_Prop##Prop)

// The two colours are listed by hand because their managed names start with INTERNAL_get_ and
// INTERNAL_set_, which the macro does not produce. A property generated above is unreachable from
// scripts until it is listed here.
const ScriptingInternalCall kRenderSettingsInternalCalls[] = {
    RENDER_SETTINGS_PROPERTY_CALLS(fog, Fog),
    RENDER_SETTINGS_PROPERTY_CALLS(fogMode, FogMode),
    MakeScriptingInternalCall("TovakEngine.RenderSettings::INTERNAL_get_fogColor",
                              &RenderSettings_CUSTOM_INTERNAL_get_fogColor),
    MakeScriptingInternalCall("TovakEngine.RenderSettings::INTERNAL_set_fogColor",
                              &RenderSettings_CUSTOM_INTERNAL_set_fogColor),
    RENDER_SETTINGS_PROPERTY_CALLS(fogDensity, FogDensity),
    RENDER_SETTINGS_PROPERTY_CALLS(fogStartDistance, FogStartDistance),
    RENDER_SETTINGS_PROPERTY_CALLS(fogEndDistance, FogEndDistance),
    MakeScriptingInternalCall("TovakEngine.RenderSettings::INTERNAL_get_ambientLight",
                              &RenderSettings_CUSTOM_INTERNAL_get_ambientLight),
    MakeScriptingInternalCall("TovakEngine.RenderSettings::INTERNAL_set_ambientLight",
                              &RenderSettings_CUSTOM_INTERNAL_set_ambientLight),
    RENDER_SETTINGS_PROPERTY_CALLS(haloStrength, HaloStrength),
    RENDER_SETTINGS_PROPERTY_CALLS(flareStrength, FlareStrength),
    RENDER_SETTINGS_PROPERTY_CALLS(skybox, Skybox),
};

#undef RENDER_SETTINGS_PROPERTY_CALLS
} // namespace

std::span<const ScriptingInternalCall> GetRenderSettingsInternalCalls()
{
    // Views the static table without copying it, so the span may be kept.
    return kRenderSettingsInternalCalls;
}
