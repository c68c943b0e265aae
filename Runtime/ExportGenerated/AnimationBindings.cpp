/*
 * Bridges managed animation classes to the native Animation, AnimationState, AnimationCurve,
 * AnimationClip and AnimationEvent types through a table of named internal calls. A call first
 * turns its managed object into a native reference, raising a managed exception when there is
 * none, and then forwards to the native method, with flags, strings, bounds and key arrays
 * converted on the way. Engine objects are found through their scripting wrappers, states through
 * a native pointer held by the managed object, and curves and events through an m_Ptr field read
 * by name. Curves and event records created here are allocated by the creating call and freed by a
 * matching destroy call. The table has to be registered before managed code makes any of these
 * calls.
 */
#include "Runtime/ExportGenerated/AnimationBindings.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/RuntimeCreatedObjects.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingClassUtility.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// SetCurve compares class IDs with this value to decide whether a curve targets a script class,
// which needs a script lookup as well as the ID.
constexpr int kMonoBehaviourClassID = 114;
// Raised by EventForRead when the managed event holds no native record, which is the state Destroy
// leaves it in.
const char* const kEventOutOfScope = "Animation Event is out of scope";
// Raised by EventForWrite when m_Source is anything but the 1 that AnimationEvent_CUSTOM_Create
// stores.
const char* const kEventReadOnly =
    "AnimationEvents sent by an Animation Event callback may not modify the AnimationEvent data";

// Bounds cross as six floats: centre, then extent.
void WriteBounds(const AABB& bounds, float* out)
{
    // The caller must supply room for six floats. Centre (1, 2, 3) with extent (4, 5, 6) is
    // written as 1, 2, 3, 4, 5, 6, and ReadBounds relies on exactly this order.
    out[0] = bounds.m_Center.x;
    out[1] = bounds.m_Center.y;
    out[2] = bounds.m_Center.z;
    out[3] = bounds.m_Extent.x;
    out[4] = bounds.m_Extent.y;
    out[5] = bounds.m_Extent.z;
}

// Inverse of WriteBounds: elements 0 to 2 become the centre and 3 to 5 the extent. The two
// functions have to change together, or bounds would no longer survive a get followed by a set.
AABB ReadBounds(const float* in)
{
    return AABB(Vector3f(in[0], in[1], in[2]), Vector3f(in[3], in[4], in[5]));
}

// Maps a null native object to a managed null, so getters for optional references such as the clip
// return null to scripts instead of raising.
MonoObject* Wrap(Object* object)
{
    return object != nullptr ? ToMonoObject(GetOrCreateScriptingWrapper(object)) : nullptr;
}

// Every call resolves first; nothing with a destructor is alive yet when it raises.
Animation& AnimationSelf(MonoObject* self)
{
    // The lookup yields null when the managed object has no native counterpart. The raise does not
    // return, which is why the dereference below needs no else branch. Callers bind the result to
    // a reference before they build strings or other temporaries, because a managed exception
    // leaves the native frame without running C++ destructors.
    Animation* animation = ScriptingObjectToObject<Animation>(self);
    if (animation == nullptr)
        RaiseNullReferenceException();
    return *animation;
}

// Resolves both a clip passed as an argument and the self object of the AnimationClip calls below.
// Either way a clip without a native object ends in a null reference exception, so callers can use
// the reference unchecked.
AnimationClip& ClipArgument(MonoObject* clip)
{
    AnimationClip* native = ScriptingObjectToObject<AnimationClip>(clip);
    if (native == nullptr)
        RaiseNullReferenceException();
    return *native;
}

AnimationState& StateSelf(MonoObject* self)
{
    // States are not looked up as engine objects: the managed object carries the raw native
    // pointer, and the static_cast trusts that it was created for an AnimationState, as
    // ManagedState does.
    AnimationState* state = static_cast<AnimationState*>(GetNativeReferencePointer(self));
    if (state == nullptr)
        RaiseNullReferenceExceptionFormat("%s", "");
    return *state;
}

// The state's one managed reference while it lives (a new one once scripts dropped theirs).
MonoObject* ManagedState(AnimationState* state)
{
    // A lookup that finds no state reaches scripts as a managed null, not as an exception.
    if (state == nullptr)
        return nullptr;
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    ScriptingGCHandle handle = state->GetWrapperHandle();
    // The handle goes in as the state's current wrapper handle and may come back changed when a
    // new managed object had to be made. When the common class table is not available, a null
    // class is passed along.
    MonoObject* object = GetOrCreateNativeBackedObject(state, handle, common != nullptr ? common->animationState : nullptr);
    // Storing the handle back is what lets the next call find the same managed object. Without it
    // the state would keep a stale handle after its wrapper was recreated, and identity would be
    // lost between calls.
    state->SetWrapperHandle(handle);
    return object;
}

// The managed records' fields, by name.
MonoClassField* Field(MonoObject* object, const char* name)
{
    // The object must not be null, since its class is read at once; ReadField and WriteField test
    // that first. A name the class does not have gives a null field, which both of them tolerate.
    return mono_class_get_field_from_name(mono_object_get_class(object), name);
}

// Copies a managed field into a native value. T must have the same size as the managed field,
// because Mono copies the field's bytes into the address given, with no conversion or size check.
template <class T>
T ReadField(MonoObject* object, const char* name)
{
    // Value initialisation supplies the fallback: a null object or an unknown field name reads as
    // a null pointer or 0. EventForRead, EventForWrite and CurveSelf depend on this to turn a null
    // self into an exception instead of a crash.
    T value{};
    if (MonoClassField* field = object != nullptr ? Field(object, name) : nullptr)
        mono_field_get_value(object, field, &value);
    return value;
}

// Counterpart of ReadField, which silently does nothing for a null object or an unknown name. It
// passes the address of the value, as Mono expects for value type fields such as pointers and
// integers; a field of reference type would need the object pointer itself, so do not use this for
// one.
template <class T>
void WriteField(MonoObject* object, const char* name, T value)
{
    if (MonoClassField* field = object != nullptr ? Field(object, name) : nullptr)
        mono_field_set_value(object, field, &value);
}

AnimationEvent& EventForRead(MonoObject* self)
{
    // A null managed event, a missing field and a destroyed record all read as null here and share
    // the out of scope message.
    AnimationEvent* record = ReadField<AnimationEvent*>(self, "m_Ptr");
    if (record == nullptr)
        RaiseNullReferenceExceptionFormat("%s", kEventOutOfScope);
    return *record;
}

// Setters check that the script owns the record before that it exists.
AnimationEvent& EventForWrite(MonoObject* self)
{
    // Only a record made by AnimationEvent_CUSTOM_Create has m_Source equal to 1. A null self
    // reads as 0, so a setter called on it reports the read-only error, while a getter reports
    // that the event is out of scope.
    if (ReadField<int>(self, "m_Source") != 1)
        RaiseTovakException("%s", kEventReadOnly);
    return EventForRead(self);
}

// Returns the raw pointer, possibly null, for callers that accept a missing curve: Cleanup, which
// then has nothing to free, and SetCurve on a clip, which passes the null on. Everything else goes
// through CurveSelf, which raises.
AnimationCurve* CurvePointer(MonoObject* self)
{
    return ReadField<AnimationCurve*>(self, "m_Ptr");
}

// Raises for a null managed object as well as for a curve already cleaned up, since both read as a
// null m_Ptr.
AnimationCurve& CurveSelf(MonoObject* self)
{
    AnimationCurve* curve = CurvePointer(self);
    if (curve == nullptr)
        RaiseNullReferenceException();
    return *curve;
}

// Accepts 0 up to the key count minus one. With three keys, 0 to 2 pass while -1 and 3 raise; on
// an empty curve every index raises. Callers run it before touching the key, so the native curve
// only sees indices in range from these calls.
void CheckKeyIndex(const AnimationCurve& curve, int index)
{
    if (index < 0 || index >= curve.GetKeyCount())
        RaiseIndexOutOfRangeException("%s", "");
}

// Script keys may hold any float: NaN times sort after every number, so the order is total.
bool KeyTimeLess(const AnimationCurve::Key& a, const AnimationCurve::Key& b)
{
    // This test has to come before the one on b. Two NaN times then compare as false both ways and
    // count as equal; with the tests swapped, a NaN key would be less than itself, which std::sort
    // does not allow.
    if (std::isnan(a.time))
        return false;
    if (std::isnan(b.time))
        return true;
    // Reached only when both times are numbers. Times 2, NaN, 1 therefore sort to 1, 2, NaN. A
    // bare comparison would make NaN equivalent to every number while those numbers differ from
    // each other, and sorting with such an order is undefined behaviour.
    return a.time < b.time;
}

// Replaces the curve's keys with the contents of a managed array and leaves them ordered by time,
// whatever order the script used. Shared by Init and SetKeys; a null array is handed over as zero
// keys.
void SetCurveKeys(AnimationCurve& curve, MonoArray* keys)
{
    if (keys == nullptr)
    {
        curve.Assign(nullptr, 0);
    }
    else
    {
        const size_t count = mono_array_length(keys);
        // The managed elements are read in place as native keys, so the managed key struct must
        // match AnimationCurve::Key in size and field order. A field added on one side only would
        // shift every key after the first.
        const auto* first =
            reinterpret_cast<const AnimationCurve::Key*>(mono_array_addr_with_size(keys, sizeof(AnimationCurve::Key), 0));
        curve.Assign(first, count);
    }
    AnimationCurve::Keys& stored = curve.GetKeys();
    // Keys with equal times are all kept, but std::sort is not stable, so their order among
    // themselves is not guaranteed.
    std::sort(stored.begin(), stored.end(), &KeyTimeLess);
    // The sort moves keys through the reference from GetKeys, behind the curve's back, so cached
    // evaluation data has to be dropped explicitly and only after the final order is in place.
    curve.InvalidateCache();
}

// Animation

MonoObject* Animation_Get_Custom_PropClip(MonoObject* self)
{
    // The animation stores its clip as a reference by instance ID. Resolve turns it into an object
    // here, and a reference that resolves to nothing gives scripts null.
    return Wrap(AnimationSelf(self).GetClip().Resolve());
}

void Animation_Set_Custom_PropClip(MonoObject* self, MonoObject* clip)
{
    Animation& animation = AnimationSelf(self);
    PPtr<AnimationClip> reference;
    // Only the instance ID is taken from the wrapper, so assigning a clip does not resolve it. A
    // null clip becomes ID 0, which clears the reference.
    reference.SetInstanceID(clip != nullptr ? GetScriptingWrapperInstanceID(clip) : 0);
    animation.SetClip(reference);
}

MonoBoolean Animation_Get_Custom_PropPlayAutomatically(MonoObject* self)
{
    return AnimationSelf(self).GetPlayAutomatically() ? 1 : 0;
}

void Animation_Set_Custom_PropPlayAutomatically(MonoObject* self, MonoBoolean value)
{
    AnimationSelf(self).SetPlayAutomatically(value != 0);
}

int Animation_Get_Custom_PropWrapMode(MonoObject* self)
{
    // Wrap modes cross as plain integers in both directions, and the setter forwards whatever
    // number the script passes without a range check of its own.
    return AnimationSelf(self).GetWrapMode();
}

void Animation_Set_Custom_PropWrapMode(MonoObject* self, int mode)
{
    AnimationSelf(self).SetWrapMode(mode);
}

void Animation_CUSTOM_INTERNAL_CALL_Stop(MonoObject* self)
{
    AnimationSelf(self).StopAll();
}

void Animation_CUSTOM_Internal_StopByName(MonoObject* self, MonoString* name)
{
    // Resolving self before the name is converted matters: the temporary std::string is created
    // only once nothing in this function can raise any more. The other calls that take a name
    // follow the same order.
    Animation& animation = AnimationSelf(self);
    animation.StopByName(ScriptingStringToStdString(name));
}

void Animation_CUSTOM_Internal_RewindByName(MonoObject* self, MonoString* name)
{
    Animation& animation = AnimationSelf(self);
    animation.RewindByName(ScriptingStringToStdString(name));
}

void Animation_CUSTOM_INTERNAL_CALL_Rewind(MonoObject* self)
{
    AnimationSelf(self).RewindAll();
}

void Animation_CUSTOM_INTERNAL_CALL_Sample(MonoObject* self)
{
    AnimationSelf(self).Sample();
}

MonoBoolean Animation_Get_Custom_PropIsPlaying(MonoObject* self)
{
    // Backs the isPlaying property and asks about the component as a whole; the IsPlaying call
    // below asks about one name.
    return AnimationSelf(self).IsPlaying() ? 1 : 0;
}

MonoBoolean Animation_CUSTOM_IsPlaying(MonoObject* self, MonoString* name)
{
    Animation& animation = AnimationSelf(self);
    return animation.IsPlayingByName(ScriptingStringToStdString(name)) ? 1 : 0;
}

MonoBoolean Animation_CUSTOM_Play(MonoObject* self, MonoString* name, int mode)
{
    Animation& animation = AnimationSelf(self);
    // The native bool is turned into exactly 1 or 0 for the managed side. The mode integer is
    // forwarded unchecked.
    return animation.PlayByName(ScriptingStringToStdString(name), mode) ? 1 : 0;
}

MonoBoolean Animation_CUSTOM_PlayDefaultAnimation(MonoObject* self, int mode)
{
    return AnimationSelf(self).PlayDefaultClip(mode) ? 1 : 0;
}

void Animation_CUSTOM_CrossFade(MonoObject* self, MonoString* name, float fadeLength, int mode)
{
    Animation& animation = AnimationSelf(self);
    animation.CrossFadeByName(ScriptingStringToStdString(name), fadeLength, mode);
}

void Animation_CUSTOM_Blend(MonoObject* self, MonoString* name, float targetWeight, float fadeLength)
{
    Animation& animation = AnimationSelf(self);
    animation.BlendByName(ScriptingStringToStdString(name), targetWeight, fadeLength);
}

MonoObject* Animation_CUSTOM_CrossFadeQueued(MonoObject* self, MonoString* name, float fadeLength, int queue, int mode)
{
    Animation& animation = AnimationSelf(self);
    // Returns the managed object for the state that was queued, or null when the native call gives
    // no state.
    return ManagedState(animation.QueueCrossFadeByName(ScriptingStringToStdString(name), fadeLength, queue, mode));
}

MonoObject* Animation_CUSTOM_PlayQueued(MonoObject* self, MonoString* name, int queue, int mode)
{
    Animation& animation = AnimationSelf(self);
    // Queued play is a queued cross-fade with a fade length of 0, so both calls share one native
    // path and a change to that path affects both.
    return ManagedState(animation.QueueCrossFadeByName(ScriptingStringToStdString(name), 0.0f, queue, mode));
}

void Animation_CUSTOM_AddClip(MonoObject* self, MonoObject* clip, MonoString* name, int firstFrame, int lastFrame,
                              MonoBoolean addLoopFrame)
{
    Animation& animation = AnimationSelf(self);
    // Both native objects are resolved before the name is converted, so a missing clip raises
    // while no string is alive.
    AnimationClip& native = ClipArgument(clip);
    animation.AddClip(native, ScriptingStringToStdString(name), firstFrame, lastFrame, addLoopFrame != 0);
}

void Animation_CUSTOM_RemoveClip(MonoObject* self, MonoObject* clip)
{
    // Self is resolved on its own line so that it is checked first: with both objects missing, the
    // exception comes from the animation and not from the clip.
    Animation& animation = AnimationSelf(self);
    animation.RemoveClip(ClipArgument(clip));
}

// Removal by name. It is registered under its own name because the table identifies calls by class
// and method name alone, and RemoveClip already stands for the version that takes a clip.
void Animation_CUSTOM_RemoveClip2(MonoObject* self, MonoString* name)
{
    Animation& animation = AnimationSelf(self);
    animation.RemoveClipByName(ScriptingStringToStdString(name));
}

int Animation_CUSTOM_GetClipCount(MonoObject* self)
{
    return AnimationSelf(self).GetClipCount();
}

void Animation_CUSTOM_INTERNAL_CALL_SyncLayer(MonoObject* self, int layer)
{
    AnimationSelf(self).SyncLayer(layer);
}

MonoObject* Animation_CUSTOM_GetState(MonoObject* self, MonoString* name)
{
    Animation& animation = AnimationSelf(self);
    return ManagedState(animation.GetState(ScriptingStringToStdString(name)));
}

MonoObject* Animation_CUSTOM_GetStateAtIndex(MonoObject* self, int index)
{
    Animation& animation = AnimationSelf(self);
    // The index is checked here so that a bad one becomes a managed exception. With two states, 0
    // and 1 are accepted, and 2 or -1 raise. The bound is the state count, not the clip count.
    if (index < 0 || index >= animation.GetStateCount())
        RaiseTovakException("%s", "Animation State out of bounds!");
    return ManagedState(animation.GetStateAtIndex(index));
}

int Animation_CUSTOM_GetStateCount(MonoObject* self)
{
    return AnimationSelf(self).GetStateCount();
}

MonoBoolean Animation_Get_Custom_PropAnimatePhysics(MonoObject* self)
{
    return AnimationSelf(self).GetAnimatePhysics() ? 1 : 0;
}

void Animation_Set_Custom_PropAnimatePhysics(MonoObject* self, MonoBoolean value)
{
    AnimationSelf(self).SetAnimatePhysics(value != 0);
}

// A yes or no view of the culling type. It answers 1 for renderer visibility alone, so an
// animation culled by user bounds reads as 0 just like one without culling.
MonoBoolean Animation_Get_Custom_PropAnimateOnlyIfVisible(MonoObject* self)
{
    return AnimationSelf(self).GetCullingType() == kCullingRendererVisibility ? 1 : 0;
}

void Animation_Set_Custom_PropAnimateOnlyIfVisible(MonoObject* self, MonoBoolean value)
{
    // Writing 0 always selects no culling. Reading this property on an animation that uses user
    // bounds gives 0, and writing that 0 back replaces the user bounds mode, so a get followed by
    // a set does not preserve every type.
    AnimationSelf(self).SetCullingType(value != 0 ? kCullingRendererVisibility : kCullingNone);
}

int Animation_Get_Custom_PropCullingType(MonoObject* self)
{
    return AnimationSelf(self).GetCullingType();
}

void Animation_Set_Custom_PropCullingType(MonoObject* self, int type)
{
    AnimationSelf(self).SetCullingType(type);
}

void Animation_CUSTOM_INTERNAL_get_localBounds(MonoObject* self, float* bounds)
{
    WriteBounds(AnimationSelf(self).GetLocalCullingBounds(), bounds);
}

void Animation_CUSTOM_INTERNAL_set_localBounds(MonoObject* self, const float* bounds)
{
    Animation& animation = AnimationSelf(self);
    animation.SetUserAABB(ReadBounds(bounds));
    // Setting bounds also switches the culling type to user bounds, overriding whatever type was
    // chosen before. Scripts that want another type have to set it after the bounds.
    animation.SetCullingType(kCullingUserBounds);
}

// AnimationState

MonoBoolean AnimationState_Get_Custom_PropEnabled(MonoObject* self)
{
    return StateSelf(self).IsEnabled() ? 1 : 0;
}

void AnimationState_Set_Custom_PropEnabled(MonoObject* self, MonoBoolean value)
{
    StateSelf(self).SetEnabled(value != 0);
}

float AnimationState_Get_Custom_PropWeight(MonoObject* self)
{
    return StateSelf(self).GetWeight();
}

void AnimationState_Set_Custom_PropWeight(MonoObject* self, float value)
{
    StateSelf(self).SetWeight(value);
}

int AnimationState_Get_Custom_PropWrapMode(MonoObject* self)
{
    return StateSelf(self).GetWrapMode();
}

void AnimationState_Set_Custom_PropWrapMode(MonoObject* self, int value)
{
    StateSelf(self).SetWrapMode(value);
}

float AnimationState_Get_Custom_PropTime(MonoObject* self)
{
    // The native time is cast to the float that the managed property returns, so any finer
    // precision the state keeps is lost to scripts.
    return static_cast<float>(StateSelf(self).GetTime());
}

void AnimationState_Set_Custom_PropTime(MonoObject* self, float value)
{
    StateSelf(self).SetTime(value);
}

float AnimationState_Get_Custom_PropNormalizedTime(MonoObject* self)
{
    return StateSelf(self).GetNormalizedTime();
}

void AnimationState_Set_Custom_PropNormalizedTime(MonoObject* self, float value)
{
    StateSelf(self).SetNormalizedTime(value);
}

float AnimationState_Get_Custom_PropSpeed(MonoObject* self)
{
    return StateSelf(self).GetSpeed();
}

void AnimationState_Set_Custom_PropSpeed(MonoObject* self, float value)
{
    StateSelf(self).SetSpeed(value);
}

float AnimationState_Get_Custom_PropNormalizedSpeed(MonoObject* self)
{
    return StateSelf(self).GetNormalizedSpeed();
}

void AnimationState_Set_Custom_PropNormalizedSpeed(MonoObject* self, float value)
{
    AnimationState& state = StateSelf(self);
    // Normalized speed is measured in clip lengths, so it is multiplied by the length to get the
    // plain speed. For a length of 2, a value of 0.5 stores a speed of 1. The product goes through
    // SetSpeedDirect, unlike the speed property, which uses SetSpeed. A state of length 0 ends up
    // with speed 0 for any finite value.
    state.SetSpeedDirect(value * state.GetLength());
}

float AnimationState_Get_Custom_PropLength(MonoObject* self)
{
    return StateSelf(self).GetLength();
}

int AnimationState_Get_Custom_PropLayer(MonoObject* self)
{
    return StateSelf(self).GetLayer();
}

void AnimationState_Set_Custom_PropLayer(MonoObject* self, int value)
{
    StateSelf(self).SetLayer(value);
}

MonoObject* AnimationState_Get_Custom_PropClip(MonoObject* self)
{
    // A state without a clip gives scripts null, through Wrap.
    return Wrap(StateSelf(self).GetClip());
}

void AnimationState_CUSTOM_AddMixingTransform(MonoObject* self, MonoObject* mix, MonoBoolean recursive)
{
    // The state is checked before the transform, so with both missing the exception comes from the
    // state. A null mix raises instead of being ignored, here and in RemoveMixingTransform.
    AnimationState& state = StateSelf(self);
    Transform* transform = ScriptingObjectToObject<Transform>(mix);
    if (transform == nullptr)
        RaiseNullReferenceException();
    state.AddMixingTransform(transform, recursive != 0);
}

void AnimationState_CUSTOM_RemoveMixingTransform(MonoObject* self, MonoObject* mix)
{
    AnimationState& state = StateSelf(self);
    Transform* transform = ScriptingObjectToObject<Transform>(mix);
    if (transform == nullptr)
        RaiseNullReferenceException();
    state.RemoveMixingTransform(transform);
}

MonoString* AnimationState_Get_Custom_PropName(MonoObject* self)
{
    return CreateScriptingStringFromStd(StateSelf(self).GetName());
}

void AnimationState_Set_Custom_PropName(MonoObject* self, MonoString* value)
{
    // The state is resolved first so that no string is alive if the lookup raises.
    AnimationState& state = StateSelf(self);
    state.SetName(ScriptingStringToStdString(value));
}

int AnimationState_Get_Custom_PropBlendMode(MonoObject* self)
{
    return StateSelf(self).GetBlendMode();
}

void AnimationState_Set_Custom_PropBlendMode(MonoObject* self, int value)
{
    StateSelf(self).SetBlendMode(value);
}

// AnimationCurve. The finaliser's Cleanup runs on the runtime's own thread: it frees only the
// curve this object owns.

void AnimationCurve_CUSTOM_Init(MonoObject* self, MonoArray* keys)
{
    // Construction is split into a labelled allocation and placement new, so Cleanup has to mirror
    // it with an explicit destructor call and a free under the same label. Plain delete would not
    // match this allocation.
    void* memory = MallocWithLabel(sizeof(AnimationCurve), kMemAnimation);
    AnimationCurve* curve = new (memory) AnimationCurve();
    // The pointer is stored before the keys are read, so from this point the managed object owns
    // the curve and Cleanup can free it even if filling in the keys does not finish.
    WriteField(self, "m_Ptr", curve);
    // Null keys leave the curve as its constructor made it, and sorting and cache invalidation are
    // skipped as well.
    if (keys != nullptr)
        SetCurveKeys(*curve, keys);
}

void AnimationCurve_CUSTOM_Cleanup(MonoObject* self)
{
    // Reads the raw pointer instead of calling CurveSelf, because an object that was never
    // initialised or is already cleaned up must pass quietly here and not raise from a finaliser.
    AnimationCurve* curve = CurvePointer(self);
    if (curve == nullptr)
        return;
    // Clearing the field before the memory is released means a repeated Cleanup finds null and
    // returns, and a later call on the object raises through CurveSelf instead of using freed
    // memory.
    WriteField<AnimationCurve*>(self, "m_Ptr", nullptr);
    curve->~AnimationCurve();
    FreeWithLabel(curve, kMemAnimation);
}

float AnimationCurve_CUSTOM_Evaluate(MonoObject* self, float time)
{
    return CurveSelf(self).Evaluate(time);
}

void AnimationCurve_CUSTOM_SetKeys(MonoObject* self, MonoArray* keys)
{
    // A null array is not an error: it assigns zero keys to the curve.
    SetCurveKeys(CurveSelf(self), keys);
}

MonoArray* AnimationCurve_CUSTOM_GetKeys(MonoObject* self)
{
    AnimationCurve& curve = CurveSelf(self);
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    // The array cannot be created without the managed key class, so scripts get null, which is
    // different from the empty array returned for a curve without keys.
    if (common == nullptr || common->keyframe == nullptr)
        return nullptr;
    const int count = curve.GetKeyCount();
    MonoArray* array = mono_array_new(mono_domain_get(), common->keyframe, static_cast<uintptr_t>(count));
    // The guard keeps GetKey(0) from being called on an empty curve. The copy takes all keys in
    // one run from the address of the first, so it relies on the curve storing them contiguously
    // and on the managed struct having the native layout.
    if (count > 0)
        std::copy_n(&curve.GetKey(0), count,
                    reinterpret_cast<AnimationCurve::Key*>(mono_array_addr_with_size(array, sizeof(AnimationCurve::Key), 0)));
    return array;
}

// Returns the key struct by value, unlike the other calls here, and is therefore registered
// through MakeOutSlotInternalCall. Changing the return type means revisiting that table entry.
AnimationCurve::Key AnimationCurve_CUSTOM_GetKey_Internal(MonoObject* self, int index)
{
    AnimationCurve& curve = CurveSelf(self);
    CheckKeyIndex(curve, index);
    return curve.GetKey(index);
}

int AnimationCurve_Get_Custom_PropLength(MonoObject* self)
{
    return CurveSelf(self).GetKeyCount();
}

int AnimationCurve_CUSTOM_AddKey(MonoObject* self, float time, float value)
{
    // Takes only a time and a value and goes through AddKeySmoothed. The entry point below
    // receives a complete key and stores it through AddKey, so the two are not interchangeable.
    return CurveSelf(self).AddKeySmoothed(time, value);
}

// The key arrives as a pointer to the caller's struct, which must have the native key layout. The
// native result is passed back to the script unchanged.
int AnimationCurve_CUSTOM_INTERNAL_CALL_AddKey_Internal(MonoObject* self, const AnimationCurve::Key* key)
{
    return CurveSelf(self).AddKey(*key);
}

int AnimationCurve_CUSTOM_INTERNAL_CALL_MoveKey(MonoObject* self, int index, const AnimationCurve::Key* key)
{
    AnimationCurve& curve = CurveSelf(self);
    // The index has to be valid before the move. The integer returned is the native result, so
    // callers should use it and not assume that the key kept its index.
    CheckKeyIndex(curve, index);
    return curve.MoveKey(index, *key);
}

void AnimationCurve_CUSTOM_RemoveKey(MonoObject* self, int index)
{
    AnimationCurve& curve = CurveSelf(self);
    CheckKeyIndex(curve, index);
    curve.RemoveKey(index);
}

void AnimationCurve_CUSTOM_SmoothTangents(MonoObject* self, int index, float weight)
{
    AnimationCurve& curve = CurveSelf(self);
    // Checked first because RecalculateSplineSlope works on the key at this index. The weight is
    // forwarded as given.
    CheckKeyIndex(curve, index);
    curve.RecalculateSplineSlope(index, weight);
}

int AnimationCurve_Get_Custom_PropPreWrapMode(MonoObject* self)
{
    return CurveSelf(self).GetPreWrapMode();
}

void AnimationCurve_Set_Custom_PropPreWrapMode(MonoObject* self, int mode)
{
    CurveSelf(self).SetPreWrapMode(mode);
}

int AnimationCurve_Get_Custom_PropPostWrapMode(MonoObject* self)
{
    return CurveSelf(self).GetPostWrapMode();
}

void AnimationCurve_Set_Custom_PropPostWrapMode(MonoObject* self, int mode)
{
    CurveSelf(self).SetPostWrapMode(mode);
}

// AnimationClip

void AnimationClip_CUSTOM_Init_AnimationClip(MonoObject* self)
{
    // Runs as the managed constructor: self already exists, and a native clip is created to stand
    // behind it.
    auto* clip = static_cast<AnimationClip*>(
        CreateObjectOfClass(AnimationClip::GetClassIDStatic(), 0, kMemAnimation, kCreateObjectDefault));
    // If creation fails, the constructor returns without an exception and self stays unbound.
    if (clip == nullptr)
        return;
    // Defaults are applied before the clip is registered and bound to its wrapper, so the managed
    // object never refers to a clip that lacks them. AfterLoad comes last, when the clip is fully
    // set up.
    clip->ResetDefaults();
    RegisterRuntimeCreatedObject(clip);
    BindScriptingWrapper(self, *clip);
    clip->AfterLoad(4);
}

float AnimationClip_Get_Custom_PropLength(MonoObject* self)
{
    // The length is the second value of the clip's range, with the first not subtracted. A range
    // of 0 to 2.5 reports 2.5, and so does a range of 1 to 2.5.
    return ClipArgument(self).GetRange().second;
}

float AnimationClip_Get_Custom_PropFrameRate(MonoObject* self)
{
    return ClipArgument(self).GetSampleRate();
}

int AnimationClip_Get_Custom_PropWrapMode(MonoObject* self)
{
    return ClipArgument(self).GetWrapMode();
}

void AnimationClip_Set_Custom_PropWrapMode(MonoObject* self, int mode)
{
    ClipArgument(self).SetWrapMode(mode);
}

void AnimationClip_CUSTOM_INTERNAL_get_localBounds(MonoObject* self, float* bounds)
{
    WriteBounds(ClipArgument(self).GetBounds(), bounds);
}

void AnimationClip_CUSTOM_INTERNAL_set_localBounds(MonoObject* self, const float* bounds)
{
    // Stores the bounds on the clip and nothing else, whereas the Animation call of the same name
    // also changes the culling type.
    ClipArgument(self).SetBounds(ReadBounds(bounds));
}

// Binds a curve to one property, identified by path, type and property name. The checks run in
// order: a null type raises, an unknown script class logs an error and returns, and a missing clip
// raises. The clip is therefore not touched unless all of them pass.
void AnimationClip_CUSTOM_SetCurve(MonoObject* self, MonoString* relativePath, MonoReflectionType* type,
                                   MonoString* propertyName, MonoObject* curve)
{
    if (type == nullptr)
        RaiseNullReferenceExceptionFormat("%s", "(null)");
    MonoClass* klass = ScriptingTypeToClass(type);
    const int classID = ScriptingClassToClassID(klass);
    MonoScript* script = nullptr;
    // All script classes share this one class ID, so the ID alone cannot tell them apart and the
    // script object has to be found too. For any other class the script reference stays null.
    if (classID == kMonoBehaviourClassID)
    {
        script = MonoScriptCache::FindByClass(klass);
        if (script == nullptr)
        {
            ErrorString("The script class couldn't be found");
            return;
        }
    }
    AnimationClip& clip = ClipArgument(self);
    // A null curve, or a curve object whose native side is gone, reaches the clip as a null
    // pointer; neither raises here.
    const AnimationCurve* native = curve != nullptr ? CurvePointer(curve) : nullptr;
    // The two strings are built only in this final call, after the last point where this function
    // itself can raise.
    clip.SetCurve(ScriptingStringToStdString(relativePath), classID, PPtr<MonoScript>(script),
                  ScriptingStringToStdString(propertyName), native);
}

void AnimationClip_CUSTOM_INTERNAL_CALL_EnsureQuaternionContinuity(MonoObject* self)
{
    ClipArgument(self).EnsureQuaternionContinuity();
}

void AnimationClip_CUSTOM_INTERNAL_CALL_ClearCurves(MonoObject* self)
{
    ClipArgument(self).ClearCurves();
}

void AnimationClip_CUSTOM_AddEvent(MonoObject* self, MonoObject* event)
{
    AnimationClip& clip = ClipArgument(self);
    // Reading rights are enough, since the event is only copied from or inspected through a const
    // reference. An event received in a callback can thus be added while its record exists, and a
    // null event raises the out of scope error.
    const AnimationEvent& record = EventForRead(event);
    clip.AddEvent(record);
}

// AnimationEvent. Destroy runs from the finaliser thread: it frees only the record this object
// owns.

void AnimationEvent_CUSTOM_Create(MonoObject* self)
{
    // Allocated and constructed by hand as for curves; AnimationEvent_CUSTOM_Destroy undoes both
    // steps with the same label.
    void* memory = MallocWithLabel(sizeof(AnimationEvent), kMemAnimation);
    AnimationEvent* record = new (memory) AnimationEvent();
    WriteField(self, "m_Ptr", record);
    // Marks the record as belonging to the script. Without this 1, EventForWrite would refuse
    // every setter on the new event.
    WriteField(self, "m_Source", 1);
}

void AnimationEvent_CUSTOM_Destroy(MonoObject* self)
{
    // Reads the field directly because EventForRead would raise on null, and an event without a
    // record must simply be skipped here.
    AnimationEvent* record = ReadField<AnimationEvent*>(self, "m_Ptr");
    if (record == nullptr)
        return;
    // The field is cleared before the record is freed, so a second Destroy returns early and later
    // getters raise instead of reading freed memory.
    WriteField<AnimationEvent*>(self, "m_Ptr", nullptr);
    record->~AnimationEvent();
    FreeWithLabel(record, kMemAnimation);
}

// Serves both the data and the stringParameter property: the table binds two managed names to this
// getter, and two to the setter below, so both properties read and write the same string.
MonoString* AnimationEvent_Get_Custom_PropData(MonoObject* self)
{
    return CreateScriptingStringFromStd(EventForRead(self).data);
}

void AnimationEvent_Set_Custom_PropData(MonoObject* self, MonoString* value)
{
    // The ownership check comes before the string conversion, so a read-only event raises while no
    // string is alive. The function name setter does the same.
    AnimationEvent& record = EventForWrite(self);
    record.data = ScriptingStringToStdString(value);
}

MonoString* AnimationEvent_Get_Custom_PropFunctionName(MonoObject* self)
{
    return CreateScriptingStringFromStd(EventForRead(self).functionName);
}

void AnimationEvent_Set_Custom_PropFunctionName(MonoObject* self, MonoString* value)
{
    AnimationEvent& record = EventForWrite(self);
    record.functionName = ScriptingStringToStdString(value);
}

float AnimationEvent_Get_Custom_PropTime(MonoObject* self)
{
    return EventForRead(self).time;
}

void AnimationEvent_Set_Custom_PropTime(MonoObject* self, float value)
{
    EventForWrite(self).time = value;
}

float AnimationEvent_Get_Custom_PropFloatParameter(MonoObject* self)
{
    return EventForRead(self).floatParameter;
}

void AnimationEvent_Set_Custom_PropFloatParameter(MonoObject* self, float value)
{
    EventForWrite(self).floatParameter = value;
}

int AnimationEvent_Get_Custom_PropIntParameter(MonoObject* self)
{
    return EventForRead(self).intParameter;
}

void AnimationEvent_Set_Custom_PropIntParameter(MonoObject* self, int value)
{
    EventForWrite(self).intParameter = value;
}

int AnimationEvent_Get_Custom_PropMessageOptions(MonoObject* self)
{
    return EventForRead(self).messageOptions;
}

void AnimationEvent_Set_Custom_PropMessageOptions(MonoObject* self, int value)
{
    EventForWrite(self).messageOptions = value;
}

MonoObject* AnimationEvent_Get_Custom_PropObjectReferenceParameter(MonoObject* self)
{
    // Looks up the wrapper by instance ID and does not resolve the reference to a native object in
    // this function, unlike the clip getters, which go through Wrap.
    return GetScriptingWrapperForInstanceID(EventForRead(self).objectReferenceParameter.GetInstanceID());
}

void AnimationEvent_Set_Custom_PropObjectReferenceParameter(MonoObject* self, MonoObject* value)
{
    AnimationEvent& record = EventForWrite(self);
    // The value is resolved to its native object before being stored, so a managed object with no
    // native side is recorded just like null.
    record.objectReferenceParameter = PPtr<Object>(value != nullptr ? ScriptingObjectToObject(value) : nullptr);
}

MonoObject* AnimationEvent_Get_Custom_PropAnimationState(MonoObject* self)
{
    // An event without a sending state returns null. Otherwise scripts get the same managed object
    // that GetState would return for that state, as long as that object is still alive.
    return ManagedState(EventForRead(self).stateSender);
}

// Maps managed method names to native functions. Mono finds an internal call by its namespace,
// class and method name, so each string must match the managed declaration exactly, and the
// function's parameters must match it too, because arguments are passed on without conversion.
// INTERNAL_CALL entries that take a struct receive a pointer to it.
const ScriptingInternalCall kAnimationInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Animation::get_clip", &Animation_Get_Custom_PropClip),
    MakeScriptingInternalCall("TovakEngine.Animation::set_clip", &Animation_Set_Custom_PropClip),
    MakeScriptingInternalCall("TovakEngine.Animation::get_playAutomatically",
                              &Animation_Get_Custom_PropPlayAutomatically),
    MakeScriptingInternalCall("TovakEngine.Animation::set_playAutomatically",
                              &Animation_Set_Custom_PropPlayAutomatically),
    MakeScriptingInternalCall("TovakEngine.Animation::get_wrapMode", &Animation_Get_Custom_PropWrapMode),
    MakeScriptingInternalCall("TovakEngine.Animation::set_wrapMode", &Animation_Set_Custom_PropWrapMode),
    MakeScriptingInternalCall("TovakEngine.Animation::INTERNAL_CALL_Stop", &Animation_CUSTOM_INTERNAL_CALL_Stop),
    MakeScriptingInternalCall("TovakEngine.Animation::Internal_StopByName", &Animation_CUSTOM_Internal_StopByName),
    MakeScriptingInternalCall("TovakEngine.Animation::Internal_RewindByName", &Animation_CUSTOM_Internal_RewindByName),
    MakeScriptingInternalCall("TovakEngine.Animation::INTERNAL_CALL_Rewind", &Animation_CUSTOM_INTERNAL_CALL_Rewind),
    MakeScriptingInternalCall("TovakEngine.Animation::INTERNAL_CALL_Sample", &Animation_CUSTOM_INTERNAL_CALL_Sample),
    MakeScriptingInternalCall("TovakEngine.Animation::get_isPlaying", &Animation_Get_Custom_PropIsPlaying),
    MakeScriptingInternalCall("TovakEngine.Animation::IsPlaying", &Animation_CUSTOM_IsPlaying),
    MakeScriptingInternalCall("TovakEngine.Animation::Play", &Animation_CUSTOM_Play),
    MakeScriptingInternalCall("TovakEngine.Animation::PlayDefaultAnimation", &Animation_CUSTOM_PlayDefaultAnimation),
    MakeScriptingInternalCall("TovakEngine.Animation::CrossFade", &Animation_CUSTOM_CrossFade),
    MakeScriptingInternalCall("TovakEngine.Animation::Blend", &Animation_CUSTOM_Blend),
    MakeScriptingInternalCall("TovakEngine.Animation::CrossFadeQueued", &Animation_CUSTOM_CrossFadeQueued),
    MakeScriptingInternalCall("TovakEngine.Animation::PlayQueued", &Animation_CUSTOM_PlayQueued),
    MakeScriptingInternalCall("TovakEngine.Animation::AddClip", &Animation_CUSTOM_AddClip),
    MakeScriptingInternalCall("TovakEngine.Animation::RemoveClip", &Animation_CUSTOM_RemoveClip),
    MakeScriptingInternalCall("TovakEngine.Animation::RemoveClip2", &Animation_CUSTOM_RemoveClip2),
    MakeScriptingInternalCall("TovakEngine.Animation::GetClipCount", &Animation_CUSTOM_GetClipCount),
    MakeScriptingInternalCall("TovakEngine.Animation::INTERNAL_CALL_SyncLayer",
                              &Animation_CUSTOM_INTERNAL_CALL_SyncLayer),
    MakeScriptingInternalCall("TovakEngine.Animation::GetState", &Animation_CUSTOM_GetState),
    MakeScriptingInternalCall("TovakEngine.Animation::GetStateAtIndex", &Animation_CUSTOM_GetStateAtIndex),
    MakeScriptingInternalCall("TovakEngine.Animation::GetStateCount", &Animation_CUSTOM_GetStateCount),
    MakeScriptingInternalCall("TovakEngine.Animation::get_animatePhysics", &Animation_Get_Custom_PropAnimatePhysics),
    MakeScriptingInternalCall("TovakEngine.Animation::set_animatePhysics", &Animation_Set_Custom_PropAnimatePhysics),
    MakeScriptingInternalCall("TovakEngine.Animation::get_animateOnlyIfVisible",
                              &Animation_Get_Custom_PropAnimateOnlyIfVisible),
    MakeScriptingInternalCall("TovakEngine.Animation::set_animateOnlyIfVisible",
                              &Animation_Set_Custom_PropAnimateOnlyIfVisible),
    MakeScriptingInternalCall("TovakEngine.Animation::get_cullingType", &Animation_Get_Custom_PropCullingType),
    MakeScriptingInternalCall("TovakEngine.Animation::set_cullingType", &Animation_Set_Custom_PropCullingType),
    MakeScriptingInternalCall("TovakEngine.Animation::INTERNAL_get_localBounds",
                              &Animation_CUSTOM_INTERNAL_get_localBounds),
    MakeScriptingInternalCall("TovakEngine.Animation::INTERNAL_set_localBounds",
                              &Animation_CUSTOM_INTERNAL_set_localBounds),

    MakeScriptingInternalCall("TovakEngine.AnimationState::get_enabled", &AnimationState_Get_Custom_PropEnabled),
    MakeScriptingInternalCall("TovakEngine.AnimationState::set_enabled", &AnimationState_Set_Custom_PropEnabled),
    MakeScriptingInternalCall("TovakEngine.AnimationState::get_weight", &AnimationState_Get_Custom_PropWeight),
    MakeScriptingInternalCall("TovakEngine.AnimationState::set_weight", &AnimationState_Set_Custom_PropWeight),
    MakeScriptingInternalCall("TovakEngine.AnimationState::get_wrapMode", &AnimationState_Get_Custom_PropWrapMode),
    MakeScriptingInternalCall("TovakEngine.AnimationState::set_wrapMode", &AnimationState_Set_Custom_PropWrapMode),
    MakeScriptingInternalCall("TovakEngine.AnimationState::get_time", &AnimationState_Get_Custom_PropTime),
    MakeScriptingInternalCall("TovakEngine.AnimationState::set_time", &AnimationState_Set_Custom_PropTime),
    MakeScriptingInternalCall("TovakEngine.AnimationState::get_normalizedTime",
                              &AnimationState_Get_Custom_PropNormalizedTime),
    MakeScriptingInternalCall("TovakEngine.AnimationState::set_normalizedTime",
                              &AnimationState_Set_Custom_PropNormalizedTime),
    MakeScriptingInternalCall("TovakEngine.AnimationState::get_speed", &AnimationState_Get_Custom_PropSpeed),
    MakeScriptingInternalCall("TovakEngine.AnimationState::set_speed", &AnimationState_Set_Custom_PropSpeed),
    MakeScriptingInternalCall("TovakEngine.AnimationState::get_normalizedSpeed",
                              &AnimationState_Get_Custom_PropNormalizedSpeed),
    MakeScriptingInternalCall("TovakEngine.AnimationState::set_normalizedSpeed",
                              &AnimationState_Set_Custom_PropNormalizedSpeed),
    MakeScriptingInternalCall("TovakEngine.AnimationState::get_length", &AnimationState_Get_Custom_PropLength),
    MakeScriptingInternalCall("TovakEngine.AnimationState::get_layer", &AnimationState_Get_Custom_PropLayer),
    MakeScriptingInternalCall("TovakEngine.AnimationState::set_layer", &AnimationState_Set_Custom_PropLayer),
    MakeScriptingInternalCall("TovakEngine.AnimationState::get_clip", &AnimationState_Get_Custom_PropClip),
    MakeScriptingInternalCall("TovakEngine.AnimationState::AddMixingTransform",
                              &AnimationState_CUSTOM_AddMixingTransform),
    MakeScriptingInternalCall("TovakEngine.AnimationState::RemoveMixingTransform",
                              &AnimationState_CUSTOM_RemoveMixingTransform),
    MakeScriptingInternalCall("TovakEngine.AnimationState::get_name", &AnimationState_Get_Custom_PropName),
    MakeScriptingInternalCall("TovakEngine.AnimationState::set_name", &AnimationState_Set_Custom_PropName),
    MakeScriptingInternalCall("TovakEngine.AnimationState::get_blendMode", &AnimationState_Get_Custom_PropBlendMode),
    MakeScriptingInternalCall("TovakEngine.AnimationState::set_blendMode", &AnimationState_Set_Custom_PropBlendMode),

    MakeScriptingInternalCall("TovakEngine.AnimationCurve::Init", &AnimationCurve_CUSTOM_Init),
    MakeScriptingInternalCall("TovakEngine.AnimationCurve::Cleanup", &AnimationCurve_CUSTOM_Cleanup),
    MakeScriptingInternalCall("TovakEngine.AnimationCurve::Evaluate", &AnimationCurve_CUSTOM_Evaluate),
    MakeScriptingInternalCall("TovakEngine.AnimationCurve::SetKeys", &AnimationCurve_CUSTOM_SetKeys),
    MakeScriptingInternalCall("TovakEngine.AnimationCurve::GetKeys", &AnimationCurve_CUSTOM_GetKeys),
    MakeOutSlotInternalCall<&AnimationCurve_CUSTOM_GetKey_Internal>("TovakEngine.AnimationCurve::GetKey_Internal"),
    MakeScriptingInternalCall("TovakEngine.AnimationCurve::get_length", &AnimationCurve_Get_Custom_PropLength),
    MakeScriptingInternalCall("TovakEngine.AnimationCurve::AddKey", &AnimationCurve_CUSTOM_AddKey),
    MakeScriptingInternalCall("TovakEngine.AnimationCurve::INTERNAL_CALL_AddKey_Internal",
                              &AnimationCurve_CUSTOM_INTERNAL_CALL_AddKey_Internal),
    MakeScriptingInternalCall("TovakEngine.AnimationCurve::INTERNAL_CALL_MoveKey",
                              &AnimationCurve_CUSTOM_INTERNAL_CALL_MoveKey),
    MakeScriptingInternalCall("TovakEngine.AnimationCurve::RemoveKey", &AnimationCurve_CUSTOM_RemoveKey),
    MakeScriptingInternalCall("TovakEngine.AnimationCurve::SmoothTangents", &AnimationCurve_CUSTOM_SmoothTangents),
    MakeScriptingInternalCall("TovakEngine.AnimationCurve::get_preWrapMode",
                              &AnimationCurve_Get_Custom_PropPreWrapMode),
    MakeScriptingInternalCall("TovakEngine.AnimationCurve::set_preWrapMode",
                              &AnimationCurve_Set_Custom_PropPreWrapMode),
    MakeScriptingInternalCall("TovakEngine.AnimationCurve::get_postWrapMode",
                              &AnimationCurve_Get_Custom_PropPostWrapMode),
    MakeScriptingInternalCall("TovakEngine.AnimationCurve::set_postWrapMode",
                              &AnimationCurve_Set_Custom_PropPostWrapMode),

    MakeScriptingInternalCall("TovakEngine.AnimationClip::.ctor", &AnimationClip_CUSTOM_Init_AnimationClip),
    MakeScriptingInternalCall("TovakEngine.AnimationClip::get_length", &AnimationClip_Get_Custom_PropLength),
    MakeScriptingInternalCall("TovakEngine.AnimationClip::get_frameRate", &AnimationClip_Get_Custom_PropFrameRate),
    MakeScriptingInternalCall("TovakEngine.AnimationClip::SetCurve", &AnimationClip_CUSTOM_SetCurve),
    MakeScriptingInternalCall("TovakEngine.AnimationClip::INTERNAL_CALL_EnsureQuaternionContinuity",
                              &AnimationClip_CUSTOM_INTERNAL_CALL_EnsureQuaternionContinuity),
    MakeScriptingInternalCall("TovakEngine.AnimationClip::INTERNAL_CALL_ClearCurves",
                              &AnimationClip_CUSTOM_INTERNAL_CALL_ClearCurves),
    MakeScriptingInternalCall("TovakEngine.AnimationClip::get_wrapMode", &AnimationClip_Get_Custom_PropWrapMode),
    MakeScriptingInternalCall("TovakEngine.AnimationClip::set_wrapMode", &AnimationClip_Set_Custom_PropWrapMode),
    MakeScriptingInternalCall("TovakEngine.AnimationClip::AddEvent", &AnimationClip_CUSTOM_AddEvent),
    MakeScriptingInternalCall("TovakEngine.AnimationClip::INTERNAL_get_localBounds",
                              &AnimationClip_CUSTOM_INTERNAL_get_localBounds),
    MakeScriptingInternalCall("TovakEngine.AnimationClip::INTERNAL_set_localBounds",
                              &AnimationClip_CUSTOM_INTERNAL_set_localBounds),

    MakeScriptingInternalCall("TovakEngine.AnimationEvent::.ctor", &AnimationEvent_CUSTOM_Create),
    MakeScriptingInternalCall("TovakEngine.AnimationEvent::Destroy", &AnimationEvent_CUSTOM_Destroy),
    MakeScriptingInternalCall("TovakEngine.AnimationEvent::get_data", &AnimationEvent_Get_Custom_PropData),
    MakeScriptingInternalCall("TovakEngine.AnimationEvent::set_data", &AnimationEvent_Set_Custom_PropData),
    MakeScriptingInternalCall("TovakEngine.AnimationEvent::get_stringParameter", &AnimationEvent_Get_Custom_PropData),
    MakeScriptingInternalCall("TovakEngine.AnimationEvent::set_stringParameter", &AnimationEvent_Set_Custom_PropData),
    MakeScriptingInternalCall("TovakEngine.AnimationEvent::get_floatParameter",
                              &AnimationEvent_Get_Custom_PropFloatParameter),
    MakeScriptingInternalCall("TovakEngine.AnimationEvent::set_floatParameter",
                              &AnimationEvent_Set_Custom_PropFloatParameter),
    MakeScriptingInternalCall("TovakEngine.AnimationEvent::get_intParameter",
                              &AnimationEvent_Get_Custom_PropIntParameter),
    MakeScriptingInternalCall("TovakEngine.AnimationEvent::set_intParameter",
                              &AnimationEvent_Set_Custom_PropIntParameter),
    MakeScriptingInternalCall("TovakEngine.AnimationEvent::get_objectReferenceParameter",
                              &AnimationEvent_Get_Custom_PropObjectReferenceParameter),
    MakeScriptingInternalCall("TovakEngine.AnimationEvent::set_objectReferenceParameter",
                              &AnimationEvent_Set_Custom_PropObjectReferenceParameter),
    MakeScriptingInternalCall("TovakEngine.AnimationEvent::get_functionName",
                              &AnimationEvent_Get_Custom_PropFunctionName),
    MakeScriptingInternalCall("TovakEngine.AnimationEvent::set_functionName",
                              &AnimationEvent_Set_Custom_PropFunctionName),
    MakeScriptingInternalCall("TovakEngine.AnimationEvent::get_time", &AnimationEvent_Get_Custom_PropTime),
    MakeScriptingInternalCall("TovakEngine.AnimationEvent::set_time", &AnimationEvent_Set_Custom_PropTime),
    MakeScriptingInternalCall("TovakEngine.AnimationEvent::get_messageOptions",
                              &AnimationEvent_Get_Custom_PropMessageOptions),
    MakeScriptingInternalCall("TovakEngine.AnimationEvent::set_messageOptions",
                              &AnimationEvent_Set_Custom_PropMessageOptions),
    MakeScriptingInternalCall("TovakEngine.AnimationEvent::get_animationState",
                              &AnimationEvent_Get_Custom_PropAnimationState),
};
// Catches an entry lost or added by accident. The sum is 35 for Animation, 24 for AnimationState,
// 16 for AnimationCurve, 11 for AnimationClip and 19 for AnimationEvent, which makes 105; change
// the number together with the table.
static_assert(std::size(kAnimationInternalCalls) == 105);
} // namespace

// The span points at the static table, so it stays valid for the life of the program and the
// caller frees nothing. It only exposes the entries and does not register them.
std::span<const ScriptingInternalCall> GetAnimationInternalCalls()
{
    return kAnimationInternalCalls;
}

// Hands the whole table to the scripting layer in one step. It has to run before managed code
// first calls one of these methods, as the runtime could not find the native function otherwise.
void RegisterAnimationInternalCalls()
{
    AddScriptingInternalCalls(kAnimationInternalCalls);
}
