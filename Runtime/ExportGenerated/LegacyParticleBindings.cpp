/*
 * Connects script-side particle emitters, animators and renderers to their native components. A
 * binding resolves the managed self through Emitter, Animator or Drawer, then reads or writes a
 * field or calls a method; two setters check their array argument before that. Bulk data crosses
 * as managed arrays that are read or filled in place or copied from native records, which is why
 * record sizes are asserted here. Repetitive accessors come from short-lived macros, and three
 * tables at the end pair the functions with managed names and leave the file as spans.
 */
#include "Runtime/ExportGenerated/LegacyParticleBindings.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>

#include "Runtime/Filters/Particles/LegacyParticle.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
// Both colour animation accessors use this length: the getter as its buffer size, the setter as
// the only length it accepts. The setter's error text spells out the 5, so the two have to change
// together.
constexpr int kColorAnimationKeys = 5;

// The record Emit3 receives by reference; the managed struct has the same members in order.
struct EmitParticleArguments
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float energy;
    ColorRGBAf color;
    float rotation;        // degrees
    float angularVelocity; // degrees per second
};
// Two 12-byte vectors, two floats, the 16-byte colour and two more floats: 24 + 8 + 16 + 8 = 56.
// Emit3 reads the managed struct straight through this layout, so an added or reordered member has
// to be matched on the managed side.
static_assert(sizeof(EmitParticleArguments) == 56, "the emission record is 56 bytes");
// The uvTiles setter reads a managed array through this type and the getter copies frames out as
// Rects, so any other size would misplace each element after the first.
static_assert(sizeof(ParticleUVRect) == 16, "UV frames cross as managed Rects");

// The three resolvers differ only in the native type they ask for. The bindings call one afresh
// each time and keep no native pointer between calls.
ParticleEmitter& Emitter(MonoObject* self)
{
    return ScriptingReceiver<ParticleEmitter>(self);
}

ParticleAnimator& Animator(MonoObject* self)
{
    return ScriptingReceiver<ParticleAnimator>(self);
}

ParticleRenderer& Drawer(MonoObject* self)
{
    return ScriptingReceiver<ParticleRenderer>(self);
}

// NaN passes unchanged: it is not below 0.
float NegativeAsZero(float value)
{
    return value < 0.0f ? 0.0f : value;
}

// The particle records cross as raw bytes: an array whose elements are not the record's size
// would be read at the wrong stride. Nothing native is held at this point.
ScriptParticle* ParticleRecords(MonoArray* array)
{
    // The element size comes from the array's own class, so the test catches a managed particle
    // struct that has drifted from ScriptParticle. On a mismatch the raise comes before any
    // element pointer is formed.
    MonoClass* arrayClass = mono_object_get_class(reinterpret_cast<MonoObject*>(array));
    if (mono_array_element_size(arrayClass) != static_cast<int>(sizeof(ScriptParticle)))
        RaiseTovakException("Particle array element size mismatch");
    return GetScriptingArrayStart<ScriptParticle>(array);
}

// --- ParticleEmitter

MonoBoolean ParticleEmitter_Get_Custom_PropEnabled(MonoObject* self)
{
    return Emitter(self).GetEnabled() ? 1 : 0;
}

void ParticleEmitter_Set_Custom_PropEnabled(MonoObject* self, MonoBoolean value)
{
    ParticleEmitter& emitter = Emitter(self);
    // SetEnabled is called only on a real change, so writing the current value again does nothing.
    // Both sides are compared as bool because a MonoBoolean can hold any nonzero byte: writing 2
    // to an enabled emitter counts as no change.
    if (emitter.GetEnabled() != (value != 0))
        emitter.SetEnabled(value != 0);
}

MonoBoolean ParticleEmitter_Get_Custom_PropEmit(MonoObject* self)
{
    return Emitter(self).GetEmit() ? 1 : 0;
}

void ParticleEmitter_Set_Custom_PropEmit(MonoObject* self, MonoBoolean value)
{
    Emitter(self).SetEmit(value != 0);
}

#define EMITTER_LIMIT_PROPERTY(Name, Field)                                                                \
    float ParticleEmitter_Get_Custom_Prop##Name(MonoObject* self) { return Emitter(self).Field; }          \
    void ParticleEmitter_Set_Custom_Prop##Name(MonoObject* self, float value)                              \
    {                                                                                                      \
        Emitter(self).Field = NegativeAsZero(value);                                                       \
    }
// Stores the value without the clamp, so a negative scale or spin keeps its sign.
#define EMITTER_FLOAT_PROPERTY(Name, Field)                                                                \
    float ParticleEmitter_Get_Custom_Prop##Name(MonoObject* self) { return Emitter(self).Field; }          \
    void ParticleEmitter_Set_Custom_Prop##Name(MonoObject* self, float value) { Emitter(self).Field = value; }
// Vectors travel by pointer in both directions. Name goes into the function name as written, so it
// is lower case here to match the managed member, unlike the capitalised names of the float
// properties.
#define EMITTER_VECTOR_PROPERTY(Name, Field)                                                               \
    void ParticleEmitter_CUSTOM_INTERNAL_get_##Name(MonoObject* self, Vector3f* value)                     \
    {                                                                                                      \
        *value = Emitter(self).Field;                                                                      \
    }                                                                                                      \
    void ParticleEmitter_CUSTOM_INTERNAL_set_##Name(MonoObject* self, const Vector3f* value)               \
    {                                                                                                      \
        Emitter(self).Field = *value;                                                                      \
    }

// RndAngularVelocity takes the clamping form but AngularVelocity does not: after -90 is written to
// both, they read back as 0 and -90.
EMITTER_LIMIT_PROPERTY(MinSize, m_MinSize)
EMITTER_LIMIT_PROPERTY(MaxSize, m_MaxSize)
EMITTER_LIMIT_PROPERTY(MinEnergy, m_MinEnergy)
EMITTER_LIMIT_PROPERTY(MaxEnergy, m_MaxEnergy)
EMITTER_LIMIT_PROPERTY(MinEmission, m_MinEmission)
EMITTER_LIMIT_PROPERTY(MaxEmission, m_MaxEmission)
EMITTER_LIMIT_PROPERTY(RndAngularVelocity, m_RndAngularVelocity)
EMITTER_FLOAT_PROPERTY(EmitterVelocityScale, m_EmitterVelocityScale)
EMITTER_FLOAT_PROPERTY(AngularVelocity, m_AngularVelocity)
EMITTER_VECTOR_PROPERTY(worldVelocity, m_WorldVelocity)
EMITTER_VECTOR_PROPERTY(localVelocity, m_LocalVelocity)
EMITTER_VECTOR_PROPERTY(rndVelocity, m_RndVelocity)

#undef EMITTER_LIMIT_PROPERTY
#undef EMITTER_FLOAT_PROPERTY
#undef EMITTER_VECTOR_PROPERTY

MonoBoolean ParticleEmitter_Get_Custom_PropUseWorldSpace(MonoObject* self)
{
    return Emitter(self).GetUseWorldSpace() ? 1 : 0;
}

void ParticleEmitter_Set_Custom_PropUseWorldSpace(MonoObject* self, MonoBoolean value)
{
    Emitter(self).SetUseWorldSpace(value != 0);
}

MonoBoolean ParticleEmitter_Get_Custom_PropRndRotation(MonoObject* self)
{
    return Emitter(self).GetRndRotation() ? 1 : 0;
}

void ParticleEmitter_Set_Custom_PropRndRotation(MonoObject* self, MonoBoolean value)
{
    Emitter(self).SetRndRotation(value != 0);
}

int ParticleEmitter_Get_Custom_PropParticleCount(MonoObject* self)
{
    return Emitter(self).GetParticleCount();
}

MonoArray* ParticleEmitter_Get_Custom_PropParticles(MonoObject* self)
{
    ParticleEmitter& emitter = Emitter(self);
    // The class lookup comes before the allocation, and a missing Particle class gives the script
    // null instead of an array.
    MonoClass* particleClass = GetCommonScriptingClass(&CommonScriptingClasses::particle, "Particle");
    if (particleClass == nullptr)
        return nullptr;
    const int count = emitter.GetParticleCount();
    // The count is read once and used for both the allocation and the copy, so the array has
    // exactly the room that ReadParticles is asked to fill.
    MonoArray* array = mono_array_new(mono_domain_get(), particleClass, static_cast<uintptr_t>(count));
    // An emitter without particles gives an empty array, not null, and skips both the record size
    // check and the copy.
    if (array == nullptr || count == 0)
        return array;
    // ReadParticles writes directly into the new managed array's storage. ParticleRecords checks
    // the stride first, so a mismatch raises before anything is written.
    emitter.ReadParticles(ParticleRecords(array), 0, count);
    return array;
}

void ParticleEmitter_Set_Custom_PropParticles(MonoObject* self, MonoArray* particles)
{
    ParticleEmitter& emitter = Emitter(self);
    // Assigning null is accepted and written as zero records, unlike colorAnimation and uvTiles,
    // whose setters raise on null. The emitter is resolved before this test, so a bad receiver is
    // noticed even when the array is null.
    if (particles == nullptr)
    {
        emitter.WriteParticles(nullptr, 0);
        return;
    }
    const ScriptParticle* records = ParticleRecords(particles);
    // Longer arrays are reported and cut by the emitter; the count only has to stay past its cap.
    const uintptr_t length = mono_array_length(particles);
    // The length is limited before it is narrowed: 3000000000 elements would not fit an int, and
    // are passed as 2147483647 instead.
    emitter.WriteParticles(records, static_cast<int>(std::min<uintptr_t>(length, INT_MAX)));
}

void ParticleEmitter_CUSTOM_INTERNAL_CALL_ClearParticles(MonoObject* self)
{
    Emitter(self).ClearParticles();
}

// The emitter's own emission does not expect a count of 0 or less: a negative one would
// shrink the list and drop live particles, so it stops here after the reset.
void ParticleEmitter_CUSTOM_Emit2(MonoObject* self, int count)
{
    ParticleEmitter& emitter = Emitter(self);
    // The reset happens on each call, even when the count emits nothing, and it comes before Emit
    // so that emission starts from the reset positions.
    emitter.ResetEmitterPositions();
    if (count <= 0)
        return;
    // The count is above 0 here, so the cast keeps its value; a -1 let through would have become
    // 4294967295.
    emitter.Emit(static_cast<unsigned>(count), 1.0f);
}

void ParticleEmitter_CUSTOM_Emit3(MonoObject* self, const EmitParticleArguments* arguments)
{
    ParticleEmitter& emitter = Emitter(self);
    // The record's values go to the emitter as the script gave them, without the clamp that the
    // size and energy limit properties apply. Only the colour changes form, from four floats to
    // ColorRGBA32.
    emitter.EmitParticle(arguments->position, arguments->velocity, arguments->size, arguments->energy,
                         ColorRGBA32(arguments->color), arguments->rotation, arguments->angularVelocity);
}

void ParticleEmitter_CUSTOM_Simulate(MonoObject* self, float t)
{
    // Runs the emitter's update directly inside the script call, with t passed on as given.
    Emitter(self).UpdateParticleSystem(t);
}

// --- ParticleAnimator

MonoBoolean ParticleAnimator_Get_Custom_PropDoesAnimateColor(MonoObject* self)
{
    return Animator(self).m_DoesAnimateColor ? 1 : 0;
}

void ParticleAnimator_Set_Custom_PropDoesAnimateColor(MonoObject* self, MonoBoolean value)
{
    Animator(self).m_DoesAnimateColor = value != 0;
}

// Plain access to the animator's fields: no clamp and no follow-up call, so the stored value is
// exactly what the script wrote.
#define ANIMATOR_FLOAT_PROPERTY(Name, Field)                                                               \
    float ParticleAnimator_Get_Custom_Prop##Name(MonoObject* self) { return Animator(self).Field; }        \
    void ParticleAnimator_Set_Custom_Prop##Name(MonoObject* self, float value) { Animator(self).Field = value; }
#define ANIMATOR_VECTOR_PROPERTY(Name, Field)                                                              \
    void ParticleAnimator_CUSTOM_INTERNAL_get_##Name(MonoObject* self, Vector3f* value)                    \
    {                                                                                                      \
        *value = Animator(self).Field;                                                                     \
    }                                                                                                      \
    void ParticleAnimator_CUSTOM_INTERNAL_set_##Name(MonoObject* self, const Vector3f* value)              \
    {                                                                                                      \
        Animator(self).Field = *value;                                                                     \
    }

ANIMATOR_FLOAT_PROPERTY(SizeGrow, m_SizeGrow)
ANIMATOR_FLOAT_PROPERTY(Damping, m_Damping)
ANIMATOR_VECTOR_PROPERTY(worldRotationAxis, m_WorldRotationAxis)
ANIMATOR_VECTOR_PROPERTY(localRotationAxis, m_LocalRotationAxis)
ANIMATOR_VECTOR_PROPERTY(rndForce, m_RndForce)
ANIMATOR_VECTOR_PROPERTY(force, m_Force)

#undef ANIMATOR_FLOAT_PROPERTY
#undef ANIMATOR_VECTOR_PROPERTY

MonoBoolean ParticleAnimator_Get_Custom_PropAutodestruct(MonoObject* self)
{
    return Animator(self).GetAutodestruct() ? 1 : 0;
}

// A script's write starts over: the state the animator's update advanced is replaced.
void ParticleAnimator_Set_Custom_PropAutodestruct(MonoObject* self, MonoBoolean value)
{
    // Any nonzero byte becomes state 1 and zero becomes state 0, so those are the only two states
    // a script can set through this property.
    Animator(self).SetAutodestructState(value != 0 ? 1 : 0);
}

MonoArray* ParticleAnimator_Get_Custom_PropColorAnimation(MonoObject* self)
{
    ParticleAnimator& animator = Animator(self);
    // The keys go through a stack buffer: GetColorAnimation fills it and CreateScriptingArrayCopy
    // builds the managed array from it. Scripts therefore hold a copy, and changing one of its
    // elements does not reach the animator until the array is assigned back.
    ColorRGBAf colors[kColorAnimationKeys];
    animator.GetColorAnimation(colors);
    MonoClass* colorClass = GetCommonScriptingClass(&CommonScriptingClasses::color, "Color");
    // A missing Color class gives null; otherwise the array has exactly kColorAnimationKeys
    // elements, which is the length the setter wants back.
    return colorClass != nullptr ? CreateScriptingArrayCopy(colors, kColorAnimationKeys, colorClass) : nullptr;
}

// Both array checks come before the receiver, so they raise on a destroyed animator too; the
// old colours stay whenever anything raises.
void ParticleAnimator_Set_Custom_PropColorAnimation(MonoObject* self, MonoArray* colors)
{
    if (colors == nullptr)
        RaiseNullReferenceExceptionFormat("(null)");
    // The length has to match exactly: 4 and 6 both raise. SetColorAnimation receives a bare
    // pointer with no count, so this test is what guarantees five readable colours behind it.
    if (mono_array_length(colors) != static_cast<uintptr_t>(kColorAnimationKeys))
        RaiseTovakException(" Array needs to contain exactly 5 Colors for colorAnimation.");
    ParticleAnimator& animator = Animator(self);
    animator.SetColorAnimation(GetScriptingArrayStart<ColorRGBAf>(colors));
}

// --- ParticleRenderer

int ParticleRenderer_Get_Custom_PropParticleRenderMode(MonoObject* self)
{
    return Drawer(self).m_StretchParticles;
}

void ParticleRenderer_Set_Custom_PropParticleRenderMode(MonoObject* self, int value)
{
    // The mode is stored as the plain int the script passed, with no range check, and the getter
    // returns the same int.
    Drawer(self).m_StretchParticles = value;
}

// Direct access to the renderer's fields, again without a clamp or a follow-up call.
#define RENDERER_FLOAT_PROPERTY(Name, Field)                                                               \
    float ParticleRenderer_Get_Custom_Prop##Name(MonoObject* self) { return Drawer(self).Field; }          \
    void ParticleRenderer_Set_Custom_Prop##Name(MonoObject* self, float value) { Drawer(self).Field = value; }

RENDERER_FLOAT_PROPERTY(LengthScale, m_LengthScale)
RENDERER_FLOAT_PROPERTY(VelocityScale, m_VelocityScale)
RENDERER_FLOAT_PROPERTY(CameraVelocityScale, m_CameraVelocityScale)
RENDERER_FLOAT_PROPERTY(MaxParticleSize, m_MaxParticleSize)

#undef RENDERER_FLOAT_PROPERTY

int ParticleRenderer_Get_Custom_PropUvAnimationXTile(MonoObject* self)
{
    // The three UV animation getters each pick one member out of what GetUVAnimation returns,
    // while the setters call a separate renderer method for each part, so tile counts and cycles
    // can be changed independently.
    return Drawer(self).GetUVAnimation().xTile;
}

void ParticleRenderer_Set_Custom_PropUvAnimationXTile(MonoObject* self, int value)
{
    Drawer(self).SetUVAnimationXTile(value);
}

int ParticleRenderer_Get_Custom_PropUvAnimationYTile(MonoObject* self)
{
    return Drawer(self).GetUVAnimation().yTile;
}

void ParticleRenderer_Set_Custom_PropUvAnimationYTile(MonoObject* self, int value)
{
    Drawer(self).SetUVAnimationYTile(value);
}

float ParticleRenderer_Get_Custom_PropUvAnimationCycles(MonoObject* self)
{
    return Drawer(self).GetUVAnimation().cycles;
}

void ParticleRenderer_Set_Custom_PropUvAnimationCycles(MonoObject* self, float value)
{
    Drawer(self).SetUVAnimationCycles(value);
}

MonoArray* ParticleRenderer_Get_Custom_PropUvTiles(MonoObject* self)
{
    // This is a reference to the vector that GetUVTiles exposes, not a copy. The duplication
    // happens in CreateScriptingArrayCopy below, so later edits to the script's array leave the
    // renderer's frames alone.
    const std::vector<ParticleUVRect>& frames = Drawer(self).GetUVTiles();
    MonoClass* rectClass = GetCommonScriptingClass(&CommonScriptingClasses::rect, "Rect");
    if (rectClass == nullptr)
        return nullptr;
    // An empty table still gives an array, never null.
    return CreateScriptingArrayCopy(frames.empty() ? nullptr : frames.data(), frames.size(), rectClass);
}

// The null check comes before the receiver.
void ParticleRenderer_Set_Custom_PropUvTiles(MonoObject* self, MonoArray* tiles)
{
    if (tiles == nullptr)
        RaiseNullReferenceExceptionFormat("(null)");
    ParticleRenderer& renderer = Drawer(self);
    const uintptr_t length = mono_array_length(tiles);
    // The renderer gets a pointer to the managed elements and a length capped at INT_MAX, as in
    // the particles setter. An empty array is passed on with length 0, whereas null has already
    // raised above.
    renderer.SetUVTiles(GetScriptingArrayStart<ParticleUVRect>(tiles),
                        static_cast<int>(std::min<uintptr_t>(length, INT_MAX)));
}

#define EMITTER_CALL(member, function) MakeScriptingInternalCall("TovakEngine.ParticleEmitter::" member, &function)
// Adjacent string literals join at compile time, so "emit" registers as
// TovakEngine.ParticleEmitter::get_emit and set_emit. The managed name and the function suffix are
// separate arguments because their capitalisation differs.
#define EMITTER_PROPERTY(member, Name)                                                                     \
    EMITTER_CALL("get_" member, ParticleEmitter_Get_Custom_Prop##Name),                                    \
        EMITTER_CALL("set_" member, ParticleEmitter_Set_Custom_Prop##Name)
// One argument serves as both the managed name and the function suffix, so it has to be spelled
// exactly as in EMITTER_VECTOR_PROPERTY.
#define EMITTER_VECTOR(member)                                                                             \
    EMITTER_CALL("INTERNAL_get_" #member, ParticleEmitter_CUSTOM_INTERNAL_get_##member),                   \
        EMITTER_CALL("INTERNAL_set_" #member, ParticleEmitter_CUSTOM_INTERNAL_set_##member)

// A name has to match the managed declaration exactly, and a function's signature has to match it
// too, because the pairing is made by string. The particle count has only a getter, so it is
// listed as a single call.
const ScriptingInternalCall kParticleEmitterInternalCalls[] = {
    EMITTER_PROPERTY("emit", Emit),
    EMITTER_PROPERTY("minSize", MinSize),
    EMITTER_PROPERTY("maxSize", MaxSize),
    EMITTER_PROPERTY("minEnergy", MinEnergy),
    EMITTER_PROPERTY("maxEnergy", MaxEnergy),
    EMITTER_PROPERTY("minEmission", MinEmission),
    EMITTER_PROPERTY("maxEmission", MaxEmission),
    EMITTER_PROPERTY("emitterVelocityScale", EmitterVelocityScale),
    EMITTER_VECTOR(worldVelocity),
    EMITTER_VECTOR(localVelocity),
    EMITTER_VECTOR(rndVelocity),
    EMITTER_PROPERTY("useWorldSpace", UseWorldSpace),
    EMITTER_PROPERTY("rndRotation", RndRotation),
    EMITTER_PROPERTY("angularVelocity", AngularVelocity),
    EMITTER_PROPERTY("rndAngularVelocity", RndAngularVelocity),
    EMITTER_PROPERTY("particles", Particles),
    EMITTER_CALL("get_particleCount", ParticleEmitter_Get_Custom_PropParticleCount),
    EMITTER_CALL("INTERNAL_CALL_ClearParticles", ParticleEmitter_CUSTOM_INTERNAL_CALL_ClearParticles),
    EMITTER_CALL("Emit2", ParticleEmitter_CUSTOM_Emit2),
    EMITTER_CALL("Emit3", ParticleEmitter_CUSTOM_Emit3),
    EMITTER_CALL("Simulate", ParticleEmitter_CUSTOM_Simulate),
    EMITTER_PROPERTY("enabled", Enabled),
};
// Fourteen property pairs, three vector pairs and five single calls: 28 + 6 + 5 = 39. An entry
// added or dropped by mistake stops the build here.
static_assert(std::size(kParticleEmitterInternalCalls) == 39);

#define ANIMATOR_CALL(member, function) MakeScriptingInternalCall("TovakEngine.ParticleAnimator::" member, &function)
#define ANIMATOR_PROPERTY(member, Name)                                                                    \
    ANIMATOR_CALL("get_" member, ParticleAnimator_Get_Custom_Prop##Name),                                  \
        ANIMATOR_CALL("set_" member, ParticleAnimator_Set_Custom_Prop##Name)
// Works like the emitter's vector macro, with the one name spelled as in ANIMATOR_VECTOR_PROPERTY.
#define ANIMATOR_VECTOR(member)                                                                            \
    ANIMATOR_CALL("INTERNAL_get_" #member, ParticleAnimator_CUSTOM_INTERNAL_get_##member),                 \
        ANIMATOR_CALL("INTERNAL_set_" #member, ParticleAnimator_CUSTOM_INTERNAL_set_##member)

const ScriptingInternalCall kParticleAnimatorInternalCalls[] = {
    ANIMATOR_PROPERTY("doesAnimateColor", DoesAnimateColor),
    ANIMATOR_VECTOR(worldRotationAxis),
    ANIMATOR_VECTOR(localRotationAxis),
    ANIMATOR_PROPERTY("sizeGrow", SizeGrow),
    ANIMATOR_VECTOR(rndForce),
    ANIMATOR_VECTOR(force),
    ANIMATOR_PROPERTY("damping", Damping),
    ANIMATOR_PROPERTY("autodestruct", Autodestruct),
    ANIMATOR_PROPERTY("colorAnimation", ColorAnimation),
};
// Five property pairs and four vector pairs: 10 + 8 = 18.
static_assert(std::size(kParticleAnimatorInternalCalls) == 18);

// Expands to two table entries separated by a comma, the getter first, so one line in the table
// below registers both directions.
#define RENDERER_PROPERTY(member, Name)                                                                    \
    MakeScriptingInternalCall("TovakEngine.ParticleRenderer::get_" member,                                 \
                              &ParticleRenderer_Get_Custom_Prop##Name),                                    \
        MakeScriptingInternalCall("TovakEngine.ParticleRenderer::set_" member,                             \
                                  &ParticleRenderer_Set_Custom_Prop##Name)

const ScriptingInternalCall kParticleRendererInternalCalls[] = {
    RENDERER_PROPERTY("particleRenderMode", ParticleRenderMode),
    RENDERER_PROPERTY("lengthScale", LengthScale),
    RENDERER_PROPERTY("velocityScale", VelocityScale),
    RENDERER_PROPERTY("cameraVelocityScale", CameraVelocityScale),
    RENDERER_PROPERTY("maxParticleSize", MaxParticleSize),
    RENDERER_PROPERTY("uvAnimationXTile", UvAnimationXTile),
    RENDERER_PROPERTY("uvAnimationYTile", UvAnimationYTile),
    RENDERER_PROPERTY("uvAnimationCycles", UvAnimationCycles),
    RENDERER_PROPERTY("uvTiles", UvTiles),
};
// Nine properties, each with a getter and a setter.
static_assert(std::size(kParticleRendererInternalCalls) == 18);

#undef EMITTER_CALL
#undef EMITTER_PROPERTY
#undef EMITTER_VECTOR
#undef ANIMATOR_CALL
#undef ANIMATOR_PROPERTY
#undef ANIMATOR_VECTOR
#undef RENDERER_PROPERTY
} // namespace

// The span views a table with static storage, so it stays valid while the program runs and the
// caller has nothing to free. The same holds for the two functions below.
std::span<const ScriptingInternalCall> GetParticleEmitterInternalCalls()
{
    return kParticleEmitterInternalCalls;
}

std::span<const ScriptingInternalCall> GetParticleAnimatorInternalCalls()
{
    return kParticleAnimatorInternalCalls;
}

std::span<const ScriptingInternalCall> GetParticleRendererInternalCalls()
{
    return kParticleRendererInternalCalls;
}
