/*
 * Answers the script-side QualitySettings calls by forwarding them to the engine's quality
 * manager, texture limits, graphics device and player settings. Level reads go through one helper
 * that falls back to a default level, while level writes look up the manager and do nothing when
 * there is none. Every way of choosing a level ends in the same selection helper. Two macros keep
 * the work short: one generates getter and setter pairs for plain level fields, the other
 * generates their table entries. The finished table is handed out as a span for registration.
 */
#include "Runtime/ExportGenerated/QualitySettingsBindings.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
// The level in force; the settings of a default level before the manager exists.
const QualitySetting& Level()
{
    // Static because Level() returns a reference: the fallback has to outlive the call, and all
    // callers share this one unmodified object.
    static const QualitySetting kNoLevel;
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent() : kNoLevel;
}

// Builds a new managed array on each call, so a script that edits the result does not change the
// level names. Without a manager the script gets an empty array, not null.
MonoArray* QualitySettings_Get_Custom_PropNames()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    const std::vector<std::string> names = quality != nullptr ? quality->GetNames() : std::vector<std::string>();
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_string_class(), names.size());
    // Each string is a fresh managed object, stored through mono_array_setref so that the garbage
    // collector is told about the reference. A plain element write would skip that.
    for (size_t i = 0; i < names.size(); ++i)
        mono_array_setref(array, i, CreateScriptingStringFromStd(names[i]));
    return array;
}

int QualitySettings_CUSTOM_GetQualityLevel()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Without a manager the answer is 0, the same number as the first level, so a caller cannot
    // tell the two cases apart.
    return quality != nullptr ? quality->GetCurrentIndex() : 0;
}

// The index is clamped to the levels; the preference is written and the level applied every
// time, also when it does not change.
void SelectLevel(int index, bool applyExpensiveChanges)
{
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->SetCurrentIndex(index, applyExpensiveChanges);
}

void QualitySettings_CUSTOM_SetQualityLevel(int index, MonoBoolean applyExpensiveChanges)
{
    SelectLevel(index, applyExpensiveChanges != 0);
}

// Shares the body of GetQualityLevel, so the property and the method cannot disagree.
int QualitySettings_Get_Custom_PropCurrentLevel()
{
    return QualitySettings_CUSTOM_GetQualityLevel();
}

void QualitySettings_Set_Custom_PropCurrentLevel(int value)
{
    // The property has no argument for expensive changes, so assigning it always asks for them.
    // Scripts that want to avoid them have to use SetQualityLevel.
    SelectLevel(value, true);
}

void QualitySettings_CUSTOM_IncreaseLevel(MonoBoolean applyExpensiveChanges)
{
    // No upper check is needed here because the selection clamps. With six levels and index 5 in
    // force, 6 is requested and 5 is applied again.
    SelectLevel(QualitySettings_CUSTOM_GetQualityLevel() + 1, applyExpensiveChanges != 0);
}

void QualitySettings_CUSTOM_DecreaseLevel(MonoBoolean applyExpensiveChanges)
{
    // At index 0 this requests -1, which the clamp turns back into 0. The level is still applied
    // again.
    SelectLevel(QualitySettings_CUSTOM_GetQualityLevel() - 1, applyExpensiveChanges != 0);
}

// A field of the current level over the manager's own setter, which clamps or applies as it
// must; without a manager the setter does nothing.
#define QUALITY_LEVEL_PROPERTY(Name, Type, Field, Setter)                                                        \
    Type QualitySettings_Get_Custom_Prop##Name()                                                                 \
    {                                                                                                            \
        return Level().Field;                                                                                    \
    }                                                                                                            \
    void QualitySettings_Set_Custom_Prop##Name(Type value)                                                       \
    {                                                                                                            \
        if (QualitySettings* quality = GetQualitySettingsPtr())                                                  \
            quality->Setter(value);                                                                              \
    }
// The first argument becomes part of both function names, and the call table below pastes the same
// token to find them. Renaming one here without the table entry breaks the build. Type must match
// the managed signature, since the value crosses the boundary unconverted.
QUALITY_LEVEL_PROPERTY(PixelLightCount, int, m_PixelLightCount, SetPixelLightCount)
QUALITY_LEVEL_PROPERTY(ShadowProjection, int, m_ShadowProjection, SetShadowProjection)
QUALITY_LEVEL_PROPERTY(ShadowCascades, int, m_ShadowCascades, SetShadowCascades)
QUALITY_LEVEL_PROPERTY(ShadowDistance, float, m_ShadowDistance, SetShadowDistance)
QUALITY_LEVEL_PROPERTY(LodBias, float, m_LODBias, SetLODBias)
QUALITY_LEVEL_PROPERTY(MaximumLODLevel, int, m_MaximumLODLevel, SetMaximumLODLevel)
QUALITY_LEVEL_PROPERTY(VSyncCount, int, m_VSyncCount, SetVSyncCount)
QUALITY_LEVEL_PROPERTY(AntiAliasing, int, m_AntiAliasing, SetAntiAliasing)
QUALITY_LEVEL_PROPERTY(BlendWeights, int, m_BlendWeights, SetBlendWeights)
#undef QUALITY_LEVEL_PROPERTY

MonoBoolean QualitySettings_Get_Custom_PropSoftVegetation()
{
    return Level().m_SoftVegetation ? 1 : 0;
}

// Written out by hand because MonoBoolean and bool need converting in both directions, which the
// macro does not do.
void QualitySettings_Set_Custom_PropSoftVegetation(MonoBoolean value)
{
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->SetSoftVegetation(value != 0);
}

// Engine-wide, not the level's: the next level apply sets it back to the level's.
int QualitySettings_Get_Custom_PropMasterTextureLimit()
{
    return Texture::GetMasterTextureLimit();
}

void QualitySettings_Set_Custom_PropMasterTextureLimit(int value)
{
    // Goes straight to the texture class, so unlike the level properties it takes effect even when
    // no quality manager exists.
    Texture::SetMasterTextureLimit(value, true);
}

int QualitySettings_Get_Custom_PropAnisotropicFiltering()
{
    // Like the master texture limit, this reads the value Texture holds now, not a field of the
    // current level.
    return Texture::GetAnisoLimit();
}

void QualitySettings_Set_Custom_PropAnisotropicFiltering(int value)
{
    Texture::SetAnisoLimit(value);
}

int QualitySettings_Get_Custom_PropMaxQueuedFrames()
{
    const GfxDevice* device = GetGfxDevicePtr();
    // -1 stands in when there is no device. It is also the lowest value the setter lets through.
    return device != nullptr ? device->GetMaxBufferedFrames() : -1;
}

void QualitySettings_Set_Custom_PropMaxQueuedFrames(int value)
{
    // Bounds the request before the device sees it: 25 becomes 10 and -5 becomes -1. Without a
    // device the value is dropped, not remembered for later.
    if (GfxDevice* device = GetGfxDevicePtr())
        device->SetMaxBufferedFrames(std::clamp(value, -1, 10));
}

int QualitySettings_Get_Custom_PropDesiredColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    // The colour space the project asks for, which can differ from the active one below. Without
    // player settings both answer 0.
    return settings != nullptr ? settings->GetDesiredColorSpace() : 0;
}

// Gamma where the device cannot light in linear space.
int QualitySettings_Get_Custom_PropActiveColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->GetValidatedColorSpace() : 0;
}

// The name is joined to the class prefix by literal concatenation, so it has to be a string
// literal and not a variable.
#define QUALITY_CALL(name, function) MakeScriptingInternalCall("TovakEngine.QualitySettings::" name, &function)
// Takes the managed and the native spelling separately because they differ in case. For example,
// (currentLevel, CurrentLevel) yields "get_currentLevel" bound to
// QualitySettings_Get_Custom_PropCurrentLevel, and the matching setter.
#define QUALITY_PROPERTY_CALLS(Name, Prop)                                                                        \
    QUALITY_CALL("get_" #Name, QualitySettings_Get_Custom_Prop##Prop),                                            \
        QUALITY_CALL("set_" #Name, QualitySettings_Set_Custom_Prop##Prop)

// Each name has to equal the managed class and method exactly, as it is the key that ties a
// function to its managed declaration. The two colour spaces have getters only.
const ScriptingInternalCall kQualitySettingsInternalCalls[] = {
    QUALITY_CALL("get_names", QualitySettings_Get_Custom_PropNames),
    QUALITY_CALL("GetQualityLevel", QualitySettings_CUSTOM_GetQualityLevel),
    QUALITY_CALL("SetQualityLevel", QualitySettings_CUSTOM_SetQualityLevel),
    QUALITY_PROPERTY_CALLS(currentLevel, CurrentLevel),
    QUALITY_CALL("IncreaseLevel", QualitySettings_CUSTOM_IncreaseLevel),
    QUALITY_CALL("DecreaseLevel", QualitySettings_CUSTOM_DecreaseLevel),
    QUALITY_PROPERTY_CALLS(pixelLightCount, PixelLightCount),
    QUALITY_PROPERTY_CALLS(shadowProjection, ShadowProjection),
    QUALITY_PROPERTY_CALLS(shadowCascades, ShadowCascades),
    QUALITY_PROPERTY_CALLS(shadowDistance, ShadowDistance),
    QUALITY_PROPERTY_CALLS(masterTextureLimit, MasterTextureLimit),
    QUALITY_PROPERTY_CALLS(anisotropicFiltering, AnisotropicFiltering),
    QUALITY_PROPERTY_CALLS(lodBias, LodBias),
    QUALITY_PROPERTY_CALLS(maximumLODLevel, MaximumLODLevel),
    QUALITY_PROPERTY_CALLS(softVegetation, SoftVegetation),
    QUALITY_PROPERTY_CALLS(maxQueuedFrames, MaxQueuedFrames),
    QUALITY_PROPERTY_CALLS(vSyncCount, VSyncCount),
    QUALITY_PROPERTY_CALLS(antiAliasing, AntiAliasing),
    QUALITY_CALL("get_desiredColorSpace", QualitySettings_Get_Custom_PropDesiredColorSpace),
    QUALITY_CALL("get_activeColorSpace", QualitySettings_Get_Custom_PropActiveColorSpace),
    QUALITY_PROPERTY_CALLS(blendWeights, BlendWeights),
};

#undef QUALITY_PROPERTY_CALLS
#undef QUALITY_CALL
} // namespace

std::span<const ScriptingInternalCall> GetQualitySettingsInternalCalls()
{
    // The span views a namespace-level array, so it stays valid for the whole run and callers need
    // not copy it.
    return kQualitySettingsInternalCalls;
}
