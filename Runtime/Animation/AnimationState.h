/*
 * Declares the playback record that ties one animation clip to a running time, a blend weight and
 * a set of curves, plus the sink its events are delivered to. The update takes an absolute global
 * time rather than a step, which is why the last global time is stored beside the state's own
 * time. Inline setters such as SetWeight store a value and do nothing else, while SetLayer also
 * raises a dirty bit that stays set until it is cleared. The normalized setters scale by the range
 * end and then go through SetTime and SetSpeed, so they share whatever those two do.
 */
#pragma once

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Scripting/ScriptingHost.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <map>
#include <string>

class Transform;

// Receives the events a state passes while it advances (the owning animation component).
class AnimationEventSink
{
public:
    // Virtual so that deleting an implementation through a sink pointer runs the implementation's
    // own destructor.
    virtual ~AnimationEventSink() = default;
    virtual void DeliverAnimationEvent(const AnimationEvent& event, AnimationState& state) = 0;
};

// The playback of one clip on an animation component: time, weight, fades, layer and the
// curves bound to the component's targets.
class AnimationState
{
public:
    static constexpr float kWeightEpsilon = 1e-4f;
    static constexpr float kFadeThreshold = 0.001f;
    static constexpr float kInstantFadeSpeed = 100000.0f;
    // Sits just above kWeightEpsilon (0.0001001 against 0.0001), so a state given this weight
    // still passes a "greater than epsilon" test while adding almost nothing to a blend.
    static constexpr float kStoppedPoseWeight = 0.0001001f;

    // These flags use all eight bits of their byte, so a further flag has to go into FlagsB or the
    // type must be widened.
    enum FlagsA : uint8_t
    {
        kFading = 1 << 0,
        kEnabled = 1 << 1,
        kStopWhenFaded = 1 << 2,
        kDestroyWhenStopped = 1 << 3,
        kOwnsCurves = 1 << 4,
        kAutoFadeOutStarted = 1 << 5,
        kMarkedForRemoval = 1 << 6,
        kClipHasEvents = 1 << 7,
    };
    // The bit values start again at 1, so kIsClone equals kFading as a number. Test each mask only
    // against the byte it belongs to.
    enum FlagsB : uint8_t
    {
        kIsClone = 1 << 0,
        kRecomputeEventIndex = 1 << 1,
        kPausedOrNoEvent = 1 << 2,
    };
    enum Dirty
    {
        kRebindDirty = 1 << 0,
        kLayerDirty = 1 << 1,
    };
    enum BlendMode
    {
        kWeightedBlend = 0,
        kAdditiveBlend = 1,
    };

    using Curves = void**;

    AnimationState();
    ~AnimationState();
    // A state holds a list node built with its own address and a raw curve pointer; a member-wise
    // copy would duplicate both. Deleting the copy operations also leaves the class without
    // implicit moves, so a state stays where it was created.
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    // Installs the clip-modified callback; once at start-up.
    static void InitializeClass();
    static void DidModifyClip(AnimationClip* clip, AnimationClip::Users& users);

    void Init(const std::string& name, AnimationClip* clip, double globalTime, int wrapMode, bool isClone);

    bool IsEnabled() const { return (m_FlagsA & kEnabled) != 0; }
    void SetEnabled(bool enabled);
    void SetTime(float time);
    double GetTime() const { return m_Time; }
    float GetWrappedTime() const { return m_WrappedTime; }
    void SetWrapMode(int mode);
    int GetWrapMode() const { return m_WrapMode; }
    void SetSpeed(float speed);
    float GetSpeed() const { return m_Speed; }
    float GetSyncedSpeed() const { return m_SyncedSpeed; }
    void SetSyncedSpeed(float speed) { m_SyncedSpeed = speed; }
    float GetWeight() const { return m_Weight; }
    // Leaves the fade target, fade speed and kFading bit as they are, so a fade in progress is not
    // cancelled here.
    void SetWeight(float weight) { m_Weight = weight; }
    int GetLayer() const { return m_Layer; }
    void SetLayer(int layer)
    {
        m_Layer = layer;
        // Or-ed in so that a pending rebind survives: a mask of 1 becomes 3, not 2.
        m_Dirty |= kLayerDirty;
    }
    int GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(int mode) { m_BlendMode = mode; }
    float GetStopTime() const { return m_StopTime; }
    float GetFadeOutLength() const { return m_FadeOutLength; }
    void SetFadeOutLength(float length) { m_FadeOutLength = length; }
    float GetFadeTarget() const { return m_FadeTarget; }
    float GetFadeSpeed() const { return m_FadeSpeed; }
    bool IsFading() const { return (m_FlagsA & kFading) != 0; }

    uint8_t GetFlagsA() const { return m_FlagsA; }
    // Replaces the whole byte. To change one flag, read GetFlagsA first and combine, or the other
    // seven are lost.
    void SetFlagsA(uint8_t flags) { m_FlagsA = flags; }
    uint8_t GetFlagsB() const { return m_FlagsB; }
    int GetEventIndex() const { return m_EventIndex; }
    int GetDirty() const { return m_Dirty; }
    void SetDirty(int dirty) { m_Dirty = dirty; }
    // Clears just the given bits: with a mask of 3, ClearDirty(kRebindDirty) leaves 2, the layer
    // bit.
    void ClearDirty(int bits) { m_Dirty &= ~bits; }

    void SetWeightTarget(float target, float length, bool stopWhenFaded);
    void SetWeightImmediate(float weight, bool stopWhenFaded);
    bool UpdateFade(float dt, bool force);
    bool UpdateFading(float dt);
    void Stop();
    void UpdateStopTime();
    // Advances by the global time; true when a fade stopped the state in this call.
    bool UpdateAnimationState(double globalTime, AnimationEventSink& owner);

    void AddMixingTransform(Transform* transform, bool recursive);
    void RemoveMixingTransform(Transform* transform);
    bool ShouldMixTransform(Transform* transform) const;
    const std::map<int, bool>& GetMixingTransforms() const { return m_MixingTransforms; }

    void AllocateCurves(int count);
    void FreeCurves();
    void ShareCurvesFrom(AnimationState& other);
    Curves GetCurves() const { return m_Curves; }

    void BeginStoppedPoseSample();
    void EndStoppedPoseSample();
    float GetStoppedWrappedTime() const { return m_StoppedWrappedTime; }

    AnimationClip* GetClip() const { return m_Clip; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    const std::string& GetSourceName() const { return m_SourceName; }
    void SetSourceName(const std::string& name) { m_SourceName = name; }
    float GetRangeStart() const { return m_RangeStart; }
    float GetRangeEnd() const { return m_RangeEnd; }

    // The end of the range, not end minus start: a range of 2 to 5 reports a length of 5. The
    // normalized setters below use the same scale.
    float GetLength() const { return m_RangeEnd; }
    // 0 for a clip that ends at time 0.
    float GetNormalizedTime() const;
    // With a range end of 4, a normalized time of 0.5 becomes SetTime(2).
    void SetNormalizedTime(float time) { SetTime(time * m_RangeEnd); }
    float GetNormalizedSpeed() const;
    void SetNormalizedSpeed(float speed) { SetSpeed(speed * m_RangeEnd); }
    // Both speeds written as they are: no event-direction or stop-time bookkeeping.
    void SetSpeedDirect(float speed)
    {
        m_Speed = speed;
        m_SyncedSpeed = speed;
    }

    ScriptingGCHandle GetWrapperHandle() const { return m_WrapperHandle; }
    void SetWrapperHandle(ScriptingGCHandle handle) { m_WrapperHandle = handle; }
    void ReleaseScriptingWrapper();

private:
    bool FireEvents(float toTime, bool forward, AnimationEventSink& owner, float passStart, double passOffset,
                    bool negate);

    ScriptingGCHandle m_WrapperHandle = 0;
    // A plain pointer with no destructor of its own, so the block's lifetime has to be managed by
    // hand through AllocateCurves, FreeCurves and ShareCurvesFrom.
    Curves m_Curves = nullptr;
    float m_Weight = 0.0f;
    float m_WrappedTime = 0.0f;
    // Kept in double because the unwrapped time can grow large: near 100000 seconds a float moves
    // in steps of about 0.008, coarser than a frame at high rates.
    double m_Time = 0.0;
    double m_LastGlobalTime = 0.0;
    int32_t m_Layer = 0;
    float m_Speed = 1.0f;
    float m_SyncedSpeed = 1.0f;
    float m_StopTime = 0.0f;
    float m_FadeOutLength = 0.0f;
    float m_FadeTarget = 0.0f;
    uint8_t m_FlagsA = 0;
    uint8_t m_FlagsB = 0;
    int32_t m_EventIndex = -1;
    int32_t m_Dirty = 0;
    int32_t m_WrapMode = 0;
    // Holds a BlendMode value as a plain integer. The default 0 is kWeightedBlend, and
    // SetBlendMode stores any number without checking it.
    int32_t m_BlendMode = 0;
    float m_FadeSpeed = 0.0f;
    float m_StoppedWrappedTime = 0.0f;
    float m_SavedWeight = 0.0f;
    float m_RangeStart = 0.0f;
    float m_RangeEnd = 0.0f;
    AnimationClip* m_Clip = nullptr;
    LinkedListElement<AnimationState> m_ClipUserNode{this};
    std::string m_Name;
    std::string m_SourceName;
    std::map<int, bool> m_MixingTransforms;
};

// Wraps a time into [start, end) by the wrap mode; a zero-length range maps Loop and PingPong
// to its start.
float WrapAnimationTime(float time, float rangeStart, float rangeEnd, int wrapMode);
