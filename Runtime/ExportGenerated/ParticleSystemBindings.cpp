/*
 * Exposes the particle system and its renderer to scripts through two tables of internal calls.
 * Each function resolves its wrapper afresh with System or Drawer, then reads or writes one
 * setting, or starts one action, on the native component. Macros generate the simple property
 * pairs, and further macros build the table rows from the same name pattern, so function names and
 * table entries have to stay in step. Particle arrays are shared with the native side as raw
 * records, after Records has checked their element size.
 */
#include "Runtime/ExportGenerated/ParticleSystemBindings.h"

#include <mono/metadata/object.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
// Later functions call this for each access and keep no reference between script calls. It raises
// when the wrapper has no usable native object.
ParticleSystem& System(MonoObject* self)
{
    return ScriptingReceiver<ParticleSystem>(self);
}

ParticleSystemRenderer& Drawer(MonoObject* self)
{
    return ScriptingReceiver<ParticleSystemRenderer>(self);
}

// The records cross as raw bytes: an array whose elements are not the native record's size
// would be read or written at the wrong stride. Nothing native is held at this point.
ParticleSystemParticle* Records(MonoArray* array)
{
    // The class is read from the array object itself, so callers must rule out a null array first.
    MonoClass* arrayClass = mono_object_get_class(reinterpret_cast<MonoObject*>(array));
    // If the native record had 64 bytes and the managed one 60, element 1 would already be read 4
    // bytes off. The test comes before the length test, so an empty array of the wrong type raises
    // as well.
    if (mono_array_element_size(arrayClass) != static_cast<int>(sizeof(ParticleSystemParticle)))
        RaiseTovakException("Particle array element size mismatch");
    // An empty array has no element 0 to point at. Both callers end up with a count of 0 in this
    // case, so the null pointer goes along with zero records.
    if (mono_array_length(array) == 0)
        return nullptr;
    // This points into the managed array itself, not at a copy: GetParticles fills the script's
    // array directly. The pointer must not be kept after the call.
    return reinterpret_cast<ParticleSystemParticle*>(
        mono_array_addr_with_size(array, static_cast<int>(sizeof(ParticleSystemParticle)), 0));
}

// Get is an expression and Set a statement; both are pasted into function bodies and rely on the
// parameter names self and value there.
#define PS_FLOAT_PROPERTY(Name, Get, Set)                                                         \
    float ParticleSystem_Get_Custom_Prop##Name(MonoObject* self) { return Get; }                  \
    void ParticleSystem_Set_Custom_Prop##Name(MonoObject* self, float value) { Set; }
// Field is both read and assigned, so it must be an expression that yields a reference. Any
// nonzero value from the script is stored as true, and reads give exactly 1 or 0.
#define PS_BOOL_PROPERTY(Name, Field)                                                             \
    MonoBoolean ParticleSystem_Get_Custom_Prop##Name(MonoObject* self) { return Field ? 1 : 0; } \
    void ParticleSystem_Set_Custom_Prop##Name(MonoObject* self, MonoBoolean value) { Field = value != 0; }

// The emission rate and the start values are read as the scalar of a curve in their module, but
// written through setters of the system itself. Writing goes a different way from reading, so a
// change to one side has to be checked against the other.
PS_FLOAT_PROPERTY(StartDelay, System(self).GetSettings().startDelay, System(self).GetSettings().startDelay = value)
PS_BOOL_PROPERTY(Loop, System(self).GetSettings().looping)
PS_BOOL_PROPERTY(PlayOnAwake, System(self).GetSettings().playOnAwake)
PS_FLOAT_PROPERTY(Time, System(self).GetState().time, System(self).GetState().time = value)
PS_FLOAT_PROPERTY(PlaybackSpeed, System(self).GetSettings().speed, System(self).GetSettings().speed = value)
PS_FLOAT_PROPERTY(EmissionRate, System(self).GetEmissionModule().GetEmissionData().rate.GetScalar(),
                  System(self).SetEmissionRate(value))
PS_FLOAT_PROPERTY(StartSpeed, System(self).GetInitialModule().GetSpeedCurve().GetScalar(),
                  System(self).SetStartSpeed(value))
PS_FLOAT_PROPERTY(StartSize, System(self).GetInitialModule().GetSizeCurve().GetScalar(),
                  System(self).SetStartSize(value))
PS_FLOAT_PROPERTY(StartRotation, System(self).GetInitialModule().GetRotationCurve().GetScalar(),
                  System(self).SetStartRotation(value))
PS_FLOAT_PROPERTY(StartLifetime, System(self).GetInitialModule().GetLifeTimeCurve().GetScalar(),
                  System(self).SetStartLifetime(value))
PS_FLOAT_PROPERTY(GravityModifier, System(self).GetInitialModule().GetGravityModifier(),
                  System(self).GetInitialModule().SetGravityModifier(value))

#undef PS_FLOAT_PROPERTY
#undef PS_BOOL_PROPERTY

MonoBoolean ParticleSystem_Get_Custom_PropEnableEmission(MonoObject* self)
{
    // Written out by hand because the flag sits behind GetEnabled and SetEnabled, while
    // PS_BOOL_PROPERTY needs something it can assign to. The names keep the macro's pattern so
    // that PS_PROPERTY can build their rows.
    return System(self).GetEmissionModule().GetEnabled() ? 1 : 0;
}

void ParticleSystem_Set_Custom_PropEnableEmission(MonoObject* self, MonoBoolean value)
{
    System(self).GetEmissionModule().SetEnabled(value != 0);
}

MonoBoolean ParticleSystem_Get_Custom_PropIsPlaying(MonoObject* self)
{
    // Playing, duration and particle count have a getter row but no setter row, so scripts can
    // only read them.
    return System(self).GetState().playing ? 1 : 0;
}

float ParticleSystem_Get_Custom_PropDuration(MonoObject* self)
{
    return System(self).GetSettings().lengthInSec;
}

int ParticleSystem_Get_Custom_PropParticleCount(MonoObject* self)
{
    return System(self).GetParticleCount();
}

// The colour struct crosses by address in both directions: the getter fills memory supplied by the
// caller, and the setter reads from it.
void ParticleSystem_CUSTOM_INTERNAL_get_startColor(MonoObject* self, ColorRGBAf* value)
{
    *value = System(self).GetStartColor();
}

void ParticleSystem_CUSTOM_INTERNAL_set_startColor(MonoObject* self, const ColorRGBAf* value)
{
    System(self).SetStartColor(*value);
}

void ParticleSystem_CUSTOM_Internal_Play(MonoObject* self)
{
    // The argument is fixed here; a script cannot choose it through this call.
    System(self).Play(true);
}

void ParticleSystem_CUSTOM_Internal_Stop(MonoObject* self)
{
    System(self).Stop();
}

void ParticleSystem_CUSTOM_Internal_Pause(MonoObject* self)
{
    System(self).Pause();
}

void ParticleSystem_CUSTOM_Internal_Clear(MonoObject* self)
{
    System(self).Clear();
}

void ParticleSystem_CUSTOM_Internal_Simulate(MonoObject* self, float t)
{
    // The time is passed on as given, with no range check on this side.
    System(self).Simulate(t);
}

MonoBoolean ParticleSystem_CUSTOM_Internal_IsAlive(MonoObject* self)
{
    return System(self).IsAlive() ? 1 : 0;
}

// A negative count adds nothing; a stopped system still starts as for 0.
void ParticleSystem_CUSTOM_INTERNAL_CALL_Emit(MonoObject* self, int count)
{
    // Returning early for a negative count would lose that start, so -3 is turned into 0 and the
    // call still goes through.
    System(self).Emit(std::max(count, 0));
}

int ParticleSystem_CUSTOM_GetParticles(MonoObject* self, MonoArray* particles)
{
    // Resolved before the array is looked at, so a missing system raises even when the array is
    // null.
    ParticleSystem& system = System(self);
    if (particles == nullptr)
        return 0;
    ParticleSystemParticle* records = Records(particles);
    // The smaller of array length and live particles wins: 30 particles and 100 slots give 30, 30
    // particles and 20 slots give 20. Comparing as unsigned pointer-sized values keeps a long
    // array's length from being cut to int first.
    const int count = static_cast<int>(std::min<std::uintptr_t>(mono_array_length(particles),
                                                                static_cast<std::uintptr_t>(system.GetParticleCount())));
    system.GetParticles(records, count);
    // The script needs this number to know how many leading elements were asked for; the array may
    // be longer.
    return count;
}

// Nothing in the system's state corresponds to the flag the copy-in is described as clearing,
// so nothing else changes.
void ParticleSystem_CUSTOM_SetParticles(MonoObject* self, MonoArray* particles, int size)
{
    ParticleSystem& system = System(self);
    // A null array counts as length 0, so the test below brings any size down to 0 for it.
    const std::uintptr_t length = particles != nullptr ? mono_array_length(particles) : 0;
    // A negative size means the whole array, and one beyond the end is cut back to it. With 10
    // elements, -1 and 15 both become 10, while 4 stays 4. The sign is tested first because a
    // negative value would turn into a huge one in the unsigned comparison.
    if (size < 0 || static_cast<std::uintptr_t>(size) > length)
        size = static_cast<int>(std::min<std::uintptr_t>(length, ParticleSystemParticles::kMaxCount));
    // Records cannot take null, hence the test. A null or empty array reaches the system as a null
    // pointer with size 0.
    const ParticleSystemParticle* records = particles != nullptr ? Records(particles) : nullptr;
    system.SetParticles(records, size);
}

int ParticleSystemRenderer_Get_Custom_PropRenderMode(MonoObject* self)
{
    // The mode crosses as a plain int; the setter does not check its range here.
    return Drawer(self).GetRenderMode();
}

void ParticleSystemRenderer_Set_Custom_PropRenderMode(MonoObject* self, int value)
{
    Drawer(self).SetRenderMode(value);
}

// Name is pasted into the binding names and into the renderer's own accessors, so LengthScale
// needs GetLengthScale and SetLengthScale on the renderer.
#define PSR_FLOAT_PROPERTY(Name)                                                                     \
    float ParticleSystemRenderer_Get_Custom_Prop##Name(MonoObject* self) { return Drawer(self).Get##Name(); } \
    void ParticleSystemRenderer_Set_Custom_Prop##Name(MonoObject* self, float value) { Drawer(self).Set##Name(value); }

PSR_FLOAT_PROPERTY(LengthScale)
PSR_FLOAT_PROPERTY(VelocityScale)
PSR_FLOAT_PROPERTY(CameraVelocityScale)
PSR_FLOAT_PROPERTY(MaxParticleSize)

#undef PSR_FLOAT_PROPERTY

MonoObject* ParticleSystemRenderer_Get_Custom_PropMesh(MonoObject* self)
{
    // The renderer holds a PPtr, so the mesh is looked up again on each read before it is wrapped.
    Mesh* mesh = PPtrToMesh(Drawer(self).GetMesh());
    return ToMonoObject(GetOrCreateScriptingWrapper(mesh));
}

void ParticleSystemRenderer_Set_Custom_PropMesh(MonoObject* self, MonoObject* value)
{
    ParticleSystemRenderer& renderer = Drawer(self);
    PPtr<Mesh> mesh;
    // Just the ID is taken from the wrapper; the mesh itself is not looked up here. A null from
    // the script stores ID 0.
    mesh.SetInstanceID(value != nullptr ? GetScriptingWrapperInstanceID(value) : 0);
    renderer.SetMesh(mesh);
    // Must follow SetMesh, so that the cached mesh is refreshed from the new reference and not
    // from the old one.
    renderer.UpdateCachedMesh();
}

// Adjacent string literals are joined at compile time, so member has to be a literal and not a
// variable.
#define PS_CALL(member, function) MakeScriptingInternalCall("TovakEngine.ParticleSystem::" member, &function)
// Expands to two rows separated by a comma, the getter first, and is used inside the table like a
// single entry.
#define PS_PROPERTY(member, Name)                                                                 \
    PS_CALL("get_" member, ParticleSystem_Get_Custom_Prop##Name),                                 \
        PS_CALL("set_" member, ParticleSystem_Set_Custom_Prop##Name)

const ScriptingInternalCall kParticleSystemInternalCalls[] = {
    PS_PROPERTY("startDelay", StartDelay),
    PS_CALL("get_isPlaying", ParticleSystem_Get_Custom_PropIsPlaying),
    PS_PROPERTY("loop", Loop),
    PS_PROPERTY("playOnAwake", PlayOnAwake),
    PS_PROPERTY("time", Time),
    PS_CALL("get_duration", ParticleSystem_Get_Custom_PropDuration),
    PS_PROPERTY("playbackSpeed", PlaybackSpeed),
    PS_CALL("get_particleCount", ParticleSystem_Get_Custom_PropParticleCount),
    PS_PROPERTY("enableEmission", EnableEmission),
    PS_PROPERTY("emissionRate", EmissionRate),
    PS_PROPERTY("startSpeed", StartSpeed),
    PS_PROPERTY("startSize", StartSize),
    PS_CALL("INTERNAL_get_startColor", ParticleSystem_CUSTOM_INTERNAL_get_startColor),
    PS_CALL("INTERNAL_set_startColor", ParticleSystem_CUSTOM_INTERNAL_set_startColor),
    PS_PROPERTY("startRotation", StartRotation),
    PS_PROPERTY("startLifetime", StartLifetime),
    PS_PROPERTY("gravityModifier", GravityModifier),
    PS_CALL("Internal_Play", ParticleSystem_CUSTOM_Internal_Play),
    PS_CALL("Internal_Stop", ParticleSystem_CUSTOM_Internal_Stop),
    PS_CALL("Internal_Pause", ParticleSystem_CUSTOM_Internal_Pause),
    PS_CALL("Internal_Clear", ParticleSystem_CUSTOM_Internal_Clear),
    PS_CALL("Internal_Simulate", ParticleSystem_CUSTOM_Internal_Simulate),
    PS_CALL("Internal_IsAlive", ParticleSystem_CUSTOM_Internal_IsAlive),
    PS_CALL("INTERNAL_CALL_Emit", ParticleSystem_CUSTOM_INTERNAL_CALL_Emit),
    PS_CALL("GetParticles", ParticleSystem_CUSTOM_GetParticles),
    PS_CALL("SetParticles", ParticleSystem_CUSTOM_SetParticles),
};
// Twelve property pairs give 24 rows and the 14 single calls make 38. A new PS_PROPERTY line
// raises the count by 2, a PS_CALL line by 1.
static_assert(std::size(kParticleSystemInternalCalls) == 38);

// The renderer's counterpart of PS_PROPERTY, with the other class name in both the managed and the
// native part.
#define PSR_PROPERTY(member, Name)                                                                         \
    MakeScriptingInternalCall("TovakEngine.ParticleSystemRenderer::get_" member,                           \
                              &ParticleSystemRenderer_Get_Custom_Prop##Name),                              \
        MakeScriptingInternalCall("TovakEngine.ParticleSystemRenderer::set_" member,                       \
                                  &ParticleSystemRenderer_Set_Custom_Prop##Name)

const ScriptingInternalCall kParticleSystemRendererInternalCalls[] = {
    PSR_PROPERTY("renderMode", RenderMode),
    PSR_PROPERTY("lengthScale", LengthScale),
    PSR_PROPERTY("velocityScale", VelocityScale),
    PSR_PROPERTY("cameraVelocityScale", CameraVelocityScale),
    PSR_PROPERTY("maxParticleSize", MaxParticleSize),
    PSR_PROPERTY("mesh", Mesh),
};
// Six pairs, so 12 rows.
static_assert(std::size(kParticleSystemRendererInternalCalls) == 12);

#undef PS_CALL
#undef PS_PROPERTY
#undef PSR_PROPERTY
} // namespace

// Returns a view of static storage; nothing is registered here, that is left to the caller.
std::span<const ScriptingInternalCall> GetParticleSystemInternalCalls()
{
    return kParticleSystemInternalCalls;
}

std::span<const ScriptingInternalCall> GetParticleSystemRendererInternalCalls()
{
    return kParticleSystemRendererInternalCalls;
}
