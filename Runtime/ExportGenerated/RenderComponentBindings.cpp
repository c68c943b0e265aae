/*
 * Exposes projector, skybox and lens flare components to scripts. Each instance call first turns
 * the managed receiver into its native component, then reads or writes one value. Projector values
 * are public fields accessed directly, partly through templates over a member pointer, while the
 * skybox and lens flare go through their accessor methods. Object results return as managed
 * wrappers, and each component has its own call table with a compile-time count.
 */
#include "Runtime/ExportGenerated/RenderComponentBindings.h"

#include <mono/metadata/object.h>

#include <iterator>

#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"

using Tovak::Material;

namespace
{
// Shared by the getters that return an engine object. An existing wrapper is reused or a new one
// made, so the getters do not deal with wrapper lifetime themselves.
MonoObject* Wrap(Object* object)
{
    return ToMonoObject(GetOrCreateScriptingWrapper(object));
}

// The projector's values are its public fields, stored as given: it reads them as it renders.
template <auto Field>
float Projector_GetFloat(MonoObject* self)
{
    return ScriptingReceiver<Projector>(self).*Field;
}

// The member pointer is a template argument, so each field gets its own plain function whose
// address can be put in the table. No range check is made: whatever the script assigns is what the
// projector uses.
template <auto Field>
void Projector_SetFloat(MonoObject* self, float value)
{
    ScriptingReceiver<Projector>(self).*Field = value;
}

MonoBoolean Projector_Get_Custom_PropOrthographic(MonoObject* self)
{
    return ScriptingReceiver<Projector>(self).m_Orthographic ? 1 : 0;
}

void Projector_Set_Custom_PropOrthographic(MonoObject* self, MonoBoolean value)
{
    // Compares with 0 instead of casting, so any nonzero byte from managed code counts as true.
    ScriptingReceiver<Projector>(self).m_Orthographic = value != 0;
}

int Projector_Get_Custom_PropIgnoreLayers(MonoObject* self)
{
    // The mask is unsigned natively and a signed int in managed code. Both casts keep all 32 bits:
    // a mask with every layer set reads as -1, and assigning -1 sets every bit again.
    return static_cast<int>(ScriptingReceiver<Projector>(self).m_IgnoreLayers.m_Bits);
}

void Projector_Set_Custom_PropIgnoreLayers(MonoObject* self, int value)
{
    ScriptingReceiver<Projector>(self).m_IgnoreLayers.m_Bits = static_cast<std::uint32_t>(value);
}

// Resolving loads a stored material that is not in memory.
MonoObject* Projector_Get_Custom_PropMaterial(MonoObject* self)
{
    return Wrap(ScriptingReceiver<Projector>(self).m_Material.Resolve());
}

// The argument's instance ID, unresolved: a destroyed material keeps its ID.
void Projector_Set_Custom_PropMaterial(MonoObject* self, MonoObject* material)
{
    Projector& projector = ScriptingReceiver<Projector>(self);
    // A null argument stores ID 0, which clears the reference. Because only the ID is stored, the
    // material is not looked up until the getter resolves it.
    projector.m_Material.SetInstanceID(material != nullptr ? GetScriptingWrapperInstanceID(material) : 0);
}

MonoObject* Skybox_Get_Custom_PropMaterial(MonoObject* self)
{
    return Wrap(ScriptingReceiver<Skybox>(self).GetMaterial());
}

void Skybox_Set_Custom_PropMaterial(MonoObject* self, MonoObject* material)
{
    Skybox& skybox = ScriptingReceiver<Skybox>(self);
    // Unlike the projector's setter, this converts the argument to a live Material pointer right
    // away. The receiver comes first, so the argument is not looked at if finding the receiver
    // fails.
    skybox.SetMaterial(ScriptingObjectToObject<Material>(material));
}

MonoObject* LensFlare_Get_Custom_PropFlare(MonoObject* self)
{
    return Wrap(ScriptingReceiver<LensFlare>(self).GetFlare());
}

void LensFlare_Set_Custom_PropFlare(MonoObject* self, MonoObject* flare)
{
    LensFlare& lensFlare = ScriptingReceiver<LensFlare>(self);
    // The same pattern as the skybox material: the native object itself is passed on, not its ID.
    lensFlare.SetFlare(ScriptingObjectToObject<Flare>(flare));
}

float LensFlare_Get_Custom_PropBrightness(MonoObject* self)
{
    return ScriptingReceiver<LensFlare>(self).GetBrightness();
}

void LensFlare_Set_Custom_PropBrightness(MonoObject* self, float value)
{
    ScriptingReceiver<LensFlare>(self).SetBrightness(value);
}

// The colour crosses by pointer in both directions, which is why these two carry INTERNAL_ names
// instead of being the property accessors themselves. The pointer must be valid.
void LensFlare_CUSTOM_INTERNAL_get_color(MonoObject* self, ColorRGBAf* value)
{
    *value = ScriptingReceiver<LensFlare>(self).GetColor();
}

void LensFlare_CUSTOM_INTERNAL_set_color(MonoObject* self, const ColorRGBAf* value)
{
    ScriptingReceiver<LensFlare>(self).SetColor(*value);
}

// Expands to two table entries separated by a comma, so one use counts as two towards the size
// check below. The name must be a string literal, since it is joined to the prefix at compile
// time.
#define PROJECTOR_FLOAT_PROPERTY(name, Field)                                                                  \
    MakeScriptingInternalCall("TovakEngine.Projector::get_" name, &Projector_GetFloat<&Projector::Field>),     \
        MakeScriptingInternalCall("TovakEngine.Projector::set_" name, &Projector_SetFloat<&Projector::Field>)

const ScriptingInternalCall kProjectorInternalCalls[] = {
    PROJECTOR_FLOAT_PROPERTY("nearClipPlane", m_NearClipPlane),
    PROJECTOR_FLOAT_PROPERTY("farClipPlane", m_FarClipPlane),
    PROJECTOR_FLOAT_PROPERTY("fieldOfView", m_FieldOfView),
    PROJECTOR_FLOAT_PROPERTY("aspectRatio", m_AspectRatio),
    MakeScriptingInternalCall("TovakEngine.Projector::get_orthographic", &Projector_Get_Custom_PropOrthographic),
    MakeScriptingInternalCall("TovakEngine.Projector::set_orthographic", &Projector_Set_Custom_PropOrthographic),
    PROJECTOR_FLOAT_PROPERTY("orthographicSize", m_OrthographicSize),
    MakeScriptingInternalCall("TovakEngine.Projector::get_ignoreLayers", &Projector_Get_Custom_PropIgnoreLayers),
    MakeScriptingInternalCall("TovakEngine.Projector::set_ignoreLayers", &Projector_Set_Custom_PropIgnoreLayers),
    MakeScriptingInternalCall("TovakEngine.Projector::get_material", &Projector_Get_Custom_PropMaterial),
    MakeScriptingInternalCall("TovakEngine.Projector::set_material", &Projector_Set_Custom_PropMaterial),
};
// Five float properties give 10 entries, and orthographic, ignoreLayers and material add two each,
// making 16. An entry added or lost without updating this number fails the build.
static_assert(std::size(kProjectorInternalCalls) == 16);

#undef PROJECTOR_FLOAT_PROPERTY

const ScriptingInternalCall kSkyboxInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Skybox::get_material", &Skybox_Get_Custom_PropMaterial),
    MakeScriptingInternalCall("TovakEngine.Skybox::set_material", &Skybox_Set_Custom_PropMaterial),
};
static_assert(std::size(kSkyboxInternalCalls) == 2);

// Flare and brightness are bound as ordinary property accessors; only the colour needs the
// pointer-based pair.
const ScriptingInternalCall kLensFlareInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.LensFlare::get_flare", &LensFlare_Get_Custom_PropFlare),
    MakeScriptingInternalCall("TovakEngine.LensFlare::set_flare", &LensFlare_Set_Custom_PropFlare),
    MakeScriptingInternalCall("TovakEngine.LensFlare::get_brightness", &LensFlare_Get_Custom_PropBrightness),
    MakeScriptingInternalCall("TovakEngine.LensFlare::set_brightness", &LensFlare_Set_Custom_PropBrightness),
    MakeScriptingInternalCall("TovakEngine.LensFlare::INTERNAL_get_color", &LensFlare_CUSTOM_INTERNAL_get_color),
    MakeScriptingInternalCall("TovakEngine.LensFlare::INTERNAL_set_color", &LensFlare_CUSTOM_INTERNAL_set_color),
};
// Three properties, each with a getter and a setter.
static_assert(std::size(kLensFlareInternalCalls) == 6);
} // namespace

std::span<const ScriptingInternalCall> GetProjectorInternalCalls()
{
    return kProjectorInternalCalls;
}

std::span<const ScriptingInternalCall> GetSkyboxInternalCalls()
{
    return kSkyboxInternalCalls;
}

// The tables are separate, so whoever registers the calls has to ask for all three. Each span
// refers to static storage and stays valid for the whole run.
std::span<const ScriptingInternalCall> GetLensFlareInternalCalls()
{
    return kLensFlareInternalCalls;
}
