#pragma once

#include "Runtime/Animation/AnimationClipCurves.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Utilities/LinkedList.h"

#include <string>
#include <utility>
#include <vector>

class AnimationState;

// One animation: rotation, position and scale curves of transforms by path, float curves of
// other properties, events sorted by time, sample rate, wrap mode and bounds.
class AnimationClip : public NamedObject
{
    DECLARE_OBJECT_CLASS(AnimationClip, NamedObject, 74)
    DECLARE_OBJECT_SERIALIZE()
public:
    using Users = LinkedList<AnimationState>;
    using QuaternionCurves = std::vector<QuaternionCurve>;
    using Vector3Curves = std::vector<Vector3Curve>;
    using FloatCurves = std::vector<FloatCurve>;
    using Events = std::vector<AnimationEvent>;
    // Called with (clip, users) when a clip's curves or events change and with (null, users)
    // when a clip is destroyed.
    using DidModifyClipCallback = void (*)(AnimationClip* clip, Users& users);

    AnimationClip(MemoryLabel label, ObjectCreationMode mode);
    ~AnimationClip() override;

    static void SetDidModifyClipCallback(DidModifyClipCallback callback);

    void AfterLoad(int mode) override;
    int GetRuntimeMemorySize() const override;

    // Marks the range stale and tells the users.
    void NotifyModified();
    // (first, last) time over every curve and event; (0, 1) when there is none.
    std::pair<float, float> GetRange();
    // A copy goes before the first event whose time is not less.
    void AddEvent(const AnimationEvent& event);
    void ClearCurves();
    void EnsureQuaternionContinuity();
    // Sets (or with a null curve removes) the curve of a property; Transform position, rotation
    // and scale components go to the vector curves.
    void SetCurve(const std::string& path, int classID, PPtr<MonoScript> script, const std::string& attribute,
                  const AnimationCurve* curve);
    void CropToFrameRange(int firstFrame, int lastFrame, bool addLoopFrame);

    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    bool GetCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int wrapMode) { m_WrapMode = wrapMode; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }

    QuaternionCurves& GetRotationCurves() { return m_RotationCurves; }
    Vector3Curves& GetPositionCurves() { return m_PositionCurves; }
    Vector3Curves& GetScaleCurves() { return m_ScaleCurves; }
    FloatCurves& GetFloatCurves() { return m_FloatCurves; }
    const Events& GetEvents() const { return m_Events; }
    Users& GetUsers() { return m_Users; }
    // Bumped whenever the event list changes, so a walk over it can tell it was edited.
    int GetEventsVersion() const { return m_EventsVersion; }

private:
    Users m_Users;
    float m_SampleRate = 60.0f;
    bool m_Compressed = false;
    int m_WrapMode = 0;
    QuaternionCurves m_RotationCurves;
    Vector3Curves m_PositionCurves;
    Vector3Curves m_ScaleCurves;
    FloatCurves m_FloatCurves;
    Events m_Events;
    int m_EventsVersion = 0;
    std::pair<float, float> m_CachedRange{0.0f, 0.0f};
    AABB m_Bounds;
};

void RegisterAnimationClipCallbacks();
