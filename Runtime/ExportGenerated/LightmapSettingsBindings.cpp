/*
 * Carries managed calls about light probes, lightmap settings and light probe groups to the native
 * side. Probe calls turn the managed object into its native LightProbes first, while the settings
 * calls take no object and ask for the current LightmapSettings each time, coping with there being
 * none. Arrays returned to managed code are newly made, and arrays coming in are read into native
 * form. A raise leaves a function without running native destructors, so the argument checks come
 * before a vector is built. The tables near the end pair managed names with these functions, and
 * the last three functions hand them out.
 */
#include "Runtime/ExportGenerated/LightmapSettingsBindings.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
// Floats in one probe's set, given as 9*3 by the messages below, so 27. It is also the stride of
// the flat managed array: the set of probe 2 begins at float 54.
constexpr int kCoefficients = LightProbeCoefficients::kCount;

MonoClass* Vector3Class()
{
    return GetCommonScriptingClass(&CommonScriptingClasses::vector3, "Vector3");
}

// Resolves (and checks) before anything is owned: a raise skips native destructors.
[[gnu::always_inline]] inline LightProbes& Receiver(MonoObject* self) { return ScriptingReceiver<LightProbes>(self); }

// Native vectors are handed over as raw elements of the managed class, so Vector3f and the managed
// Vector3 have to agree in layout.
MonoArray* LightProbes_Get_Custom_PropPositions(MonoObject* self)
{
    const std::vector<Vector3f>& positions = Receiver(self).GetPositions();
    return CreateScriptingArrayCopy(positions.data(), positions.size(), Vector3Class());
}

// Stored data that does not match the probe count (only an inconsistent asset has it) is copied
// as far as it reaches; the rest reads 0.
MonoArray* LightProbes_Get_Custom_PropCoefficients(MonoObject* self)
{
    const LightProbes& probes = Receiver(self);
    const std::vector<LightProbeCoefficients>& stored = probes.GetCoefficients();
    // No stored sets gives an empty array even if there are probes. Otherwise the probe count
    // alone decides the length: 4 probes make 4 * 27 = 108 floats.
    const size_t length = stored.empty() ? 0 : static_cast<size_t>(probes.GetProbeCount()) * kCoefficients;
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_single_class(), length);
    float* out = GetScriptingArrayStart<float>(array);
    // The smaller count bounds the copy on both sides. With 4 probes, 3 stored sets fill floats 0
    // to 80 and leave 81 to 107 at the zero Mono cleared them to; 5 stored sets still copy only 4.
    const size_t sets = std::min(stored.size(), length / kCoefficients);
    for (size_t i = 0; i < sets; ++i)
        std::copy(stored[i].sh, stored[i].sh + kCoefficients, out + i * kCoefficients);
    return array;
}

// Takes a flat array that must cover the probes exactly; a partial update is refused. An absent
// array counts as length 0, so it passes only for a set without probes.
void LightProbes_Set_Custom_PropCoefficients(MonoObject* self, MonoArray* value)
{
    const size_t length = GetScriptingArrayLengthOrZero(value);
    LightProbes& probes = Receiver(self);
    // Widened before the multiplication, so the product is formed in size_t and compares with
    // length without a sign change.
    const size_t expected = static_cast<size_t>(probes.GetProbeCount()) * kCoefficients;
    if (length != expected)
        RaiseArgumentException("Coefficients array must have probeCount*9*3 elements");
    // Nothing to copy into a set without probes; the native set would complain of no data.
    if (length == 0)
        return;
    probes.SetCoefficients(GetScriptingArrayStart<float>(value), static_cast<int>(length));
}

int LightProbes_Get_Custom_PropCount(MonoObject* self)
{
    return Receiver(self).GetProbeCount();
}

int LightProbes_Get_Custom_PropCellCount(MonoObject* self)
{
    return Receiver(self).GetTetrahedraCount();
}

// The result is written straight into the caller's array, which is why its length must be exact
// before the native call gets a bare float pointer.
void LightProbes_CUSTOM_INTERNAL_CALL_GetInterpolatedLightProbe(MonoObject* self, const Vector3f* position,
                                                                MonoObject* renderer, MonoArray* coefficients)
{
    // The length is tested before the receiver.
    if (GetScriptingArrayLengthOrZero(coefficients) != kCoefficients)
        RaiseArgumentException("Coefficients array must have 9*3 elements");
    const LightProbes& probes = Receiver(self);
    // The native call also fills a cell and weights. Here they are locals dropped on return, so
    // nothing carries over from one call to the next.
    int cell = -1;
    Vector4f weights;
    probes.GetInterpolatedLightProbe(*position, ScriptingObjectToObject<Renderer>(renderer),
                                     GetScriptingArrayStart<float>(coefficients), cell, weights);
}

// The managed LightmapData and its two texture fields, found by name once per class.
struct LightmapDataLayout
{
    MonoClass* klass = nullptr;
    MonoClassField* lightmap = nullptr;
    MonoClassField* indirectLightmap = nullptr;

    // The class alone is not enough: the code that reads and writes lightmaps passes both fields
    // to Mono without testing them again.
    bool Ready() const { return klass != nullptr && lightmap != nullptr && indirectLightmap != nullptr; }
};

// Shared by the lightmaps getter and setter. The layout is static, so the reference returned stays
// valid, but its contents can change at a later call.
const LightmapDataLayout& LightmapDataClass()
{
    static LightmapDataLayout layout;
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager != nullptr ? manager->FindEngineClassByName("LightmapData") : nullptr;
    // The field lookups run only when the class differs from the one kept, so a reloaded class is
    // picked up and repeated calls cost just the class lookup. A lookup that finds nothing leaves
    // the layout as it was.
    if (klass != layout.klass && klass != nullptr)
    {
        layout.klass = klass;
        layout.lightmap = mono_class_get_field_from_name(klass, "m_Lightmap");
        layout.indirectLightmap = mono_class_get_field_from_name(klass, "m_IndirectLightmap");
    }
    return layout;
}

// A scene without lightmap settings reads the defaults (no lightmaps, mode 1, gamma, no probes)
// and its setters write nowhere.
MonoArray* LightmapSettings_Get_Custom_PropLightmaps()
{
    const LightmapDataLayout& layout = LightmapDataClass();
    // Without the managed class no array can be made, so the result is null here; a scene without
    // settings gives an empty array instead.
    if (!layout.Ready())
        return nullptr;
    const LightmapSettings* settings = GetLightmapSettings();
    const size_t count = settings != nullptr ? settings->GetLightmaps().size() : 0;
    MonoArray* array = mono_array_new(mono_domain_get(), layout.klass, count);
    // With no settings count is 0, so the body, which uses the settings pointer untested, does not
    // run.
    for (size_t i = 0; i < count; ++i)
    {
        const LightmapData& record = settings->GetLightmaps()[i];
        MonoObject* element = mono_object_new(mono_domain_get(), layout.klass);
        // mono_object_new only allocates. The constructor has to run before the fields are set, or
        // its own initialisation could overwrite them.
        mono_runtime_object_init(element);
        // For a reference field Mono takes the object pointer itself as the value, not the address
        // of a variable holding it.
        mono_field_set_value(element, layout.lightmap,
                             GetScriptingWrapperForInstanceID(record.m_Lightmap.GetInstanceID()));
        mono_field_set_value(element, layout.indirectLightmap,
                             GetScriptingWrapperForInstanceID(record.m_IndirectLightmap.GetInstanceID()));
        // Stored through the Mono macro rather than by plain assignment, so that the garbage
        // collector's write barrier sees the new reference.
        mono_array_setref(array, i, element);
    }
    return array;
}

// Reads a texture reference out of one managed LightmapData and reduces it to an instance ID, with
// 0 for a field that leads to no native texture. The setter stores this ID, not a pointer.
int TextureField(MonoObject* element, MonoClassField* field)
{
    MonoObject* texture = nullptr;
    mono_field_get_value(element, field, &texture);
    const Texture2D* native = ScriptingObjectToObject<Texture2D>(texture);
    return native != nullptr ? native->GetInstanceID() : 0;
}

void LightmapSettings_Set_Custom_PropLightmaps(MonoArray* value)
{
    // Every element is checked before the list is built: a raise must find nothing owned.
    if (value == nullptr)
        RaiseNullReferenceExceptionFormat("(null)");
    const size_t count = GetScriptingArrayLength(value);
    for (size_t i = 0; i < count; ++i)
        if (mono_array_get(value, MonoObject*, i) == nullptr)
            RaiseNullReferenceExceptionFormat("(null)");
    // Looked up after the argument checks, so a null array or element raises even in a scene that
    // has no settings to write to.
    LightmapSettings* settings = GetLightmapSettings();
    const LightmapDataLayout& layout = LightmapDataClass();
    if (settings == nullptr || !layout.Ready())
        return;
    // From here on a vector owns native memory, so a step added below must not raise. Each element
    // was already found to be non-null above.
    std::vector<LightmapData> lightmaps(count);
    for (size_t i = 0; i < count; ++i)
    {
        MonoObject* element = mono_array_get(value, MonoObject*, i);
        lightmaps[i].m_Lightmap.SetInstanceID(TextureField(element, layout.lightmap));
        lightmaps[i].m_IndirectLightmap.SetInstanceID(TextureField(element, layout.indirectLightmap));
    }
    // The list is handed over as a whole, so an empty managed array passes an empty list.
    settings->SetLightmaps(lightmaps);
}

int LightmapSettings_Get_Custom_PropLightmapsMode()
{
    const LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? settings->GetLightmapsMode() : 1;
}

void LightmapSettings_Set_Custom_PropLightmapsMode(int value)
{
    if (LightmapSettings* settings = GetLightmapSettings())
        settings->SetLightmapsMode(value);
}

int LightmapSettings_Get_Custom_PropBakedColorSpace()
{
    const LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? settings->GetBakedColorSpace() : 0;
}

// The colour space the lightmaps were baked in is the data's; a script cannot change it.
void LightmapSettings_Set_Custom_PropBakedColorSpace(int)
{
}

// The native object is turned into its managed wrapper through its instance ID, as the lightmap
// textures are.
MonoObject* LightmapSettings_Get_Custom_PropLightProbes()
{
    const LightmapSettings* settings = GetLightmapSettings();
    LightProbes* probes = settings != nullptr ? settings->GetLightProbes() : nullptr;
    return probes != nullptr ? GetScriptingWrapperForInstanceID(probes->GetInstanceID()) : nullptr;
}

void LightmapSettings_Set_Custom_PropLightProbes(MonoObject* value)
{
    if (LightmapSettings* settings = GetLightmapSettings())
        settings->SetLightProbes(ScriptingObjectToObject<LightProbes>(value));
}

// Probe groups only mark where probes were placed for baking: nothing to read at run time.
MonoArray* LightProbeGroup_Get_Custom_PropProbePositions(MonoObject*)
{
    return mono_array_new(mono_domain_get(), Vector3Class(), 0);
}

// Accepts an assignment and drops it, in step with the getter, which gives an empty array whatever
// was set.
void LightProbeGroup_Set_Custom_PropProbePositions(MonoObject*, MonoArray*)
{
}

// Mono finds an internal call by its text, so class and method here must match the managed
// declaration exactly.
const ScriptingInternalCall kLightProbesInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.LightProbes::get_positions", &LightProbes_Get_Custom_PropPositions),
    MakeScriptingInternalCall("TovakEngine.LightProbes::get_coefficients", &LightProbes_Get_Custom_PropCoefficients),
    MakeScriptingInternalCall("TovakEngine.LightProbes::set_coefficients", &LightProbes_Set_Custom_PropCoefficients),
    MakeScriptingInternalCall("TovakEngine.LightProbes::get_count", &LightProbes_Get_Custom_PropCount),
    MakeScriptingInternalCall("TovakEngine.LightProbes::get_cellCount", &LightProbes_Get_Custom_PropCellCount),
    MakeScriptingInternalCall("TovakEngine.LightProbes::INTERNAL_CALL_GetInterpolatedLightProbe",
                              &LightProbes_CUSTOM_INTERNAL_CALL_GetInterpolatedLightProbe),
};

// One use makes two table entries, a getter and a setter. Name is the managed property and Prop
// the suffix of the native functions: lightmaps with Lightmaps ties get_lightmaps to
// LightmapSettings_Get_Custom_PropLightmaps.
#define LIGHTMAP_SETTINGS_PROPERTY_CALLS(Name, Prop)                                                              \
    MakeScriptingInternalCall("TovakEngine.LightmapSettings::get_" #Name,                                         \
                              &LightmapSettings_Get_Custom_Prop##Prop),                                           \
        MakeScriptingInternalCall("TovakEngine.LightmapSettings::set_" #Name, &LightmapSettings_Set_Custom_Prop##Prop)

const ScriptingInternalCall kLightmapSettingsInternalCalls[] = {
    LIGHTMAP_SETTINGS_PROPERTY_CALLS(lightmaps, Lightmaps),
    LIGHTMAP_SETTINGS_PROPERTY_CALLS(lightmapsMode, LightmapsMode),
    LIGHTMAP_SETTINGS_PROPERTY_CALLS(bakedColorSpace, BakedColorSpace),
    LIGHTMAP_SETTINGS_PROPERTY_CALLS(lightProbes, LightProbes),
};

#undef LIGHTMAP_SETTINGS_PROPERTY_CALLS

const ScriptingInternalCall kLightProbeGroupInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.LightProbeGroup::get_probePositions",
                              &LightProbeGroup_Get_Custom_PropProbePositions),
    MakeScriptingInternalCall("TovakEngine.LightProbeGroup::set_probePositions",
                              &LightProbeGroup_Set_Custom_PropProbePositions),
};
} // namespace

// The span points at a constant with static storage, so a caller may keep it without copying; the
// same holds for the two functions below.
std::span<const ScriptingInternalCall> GetLightProbesInternalCalls()
{
    return kLightProbesInternalCalls;
}

std::span<const ScriptingInternalCall> GetLightmapSettingsInternalCalls()
{
    return kLightmapSettingsInternalCalls;
}

std::span<const ScriptingInternalCall> GetLightProbeGroupInternalCalls()
{
    return kLightProbeGroupInternalCalls;
}
