/*
 * Keeps the playback state of one clip: an unwrapped time, the same time folded into the clip's
 * range, a speed, a weight that can fade, and a position in the clip's event list.
 * UpdateAnimationState drives it: it advances the time, walks the crossed events through
 * FireEvents, then lets UpdateFading move the weight and perhaps stop the state. Handlers run in
 * the middle of that and may change time or speed, so two bits of m_FlagsB tell the walk whether
 * m_EventIndex still holds. The clip lists its states as users, which is how DidModifyClip
 * refreshes their cached ranges.
 */
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Zero is a sign of its own, so stopping counts as a change of direction just as reversing does.
int FloatSign(float value)
{
    return value > 0.0f ? 1 : value < 0.0f ? -1 : 0;
}

// The index of the ping-pong pass a time lies in; negative times count down from -1.
int PingPongCycle(double time, float start, float length)
{
    if (!(length > 0.0f))
        return 0;
    double x = (time - start) / length;
    // The cast truncates toward zero, so negative values are shifted down by almost one first.
    // With start 0 and length 2, time -0.5 gives -0.25, then about -1.25, then pass -1; time -2
    // also stays in pass -1.
    if (x < 0.0)
        x -= 0.99999994;
    return static_cast<int>(x);
}
} // namespace

float WrapAnimationTime(float time, float rangeStart, float rangeEnd, int wrapMode)
{
    // The end is exclusive here, so a time equal to rangeEnd goes on to the wrap mode. For the
    // range 1 to 3, time 4.5 becomes 2.5 when looping, 1.5 in ping-pong and 3 when held; the
    // default mode returns it unchanged.
    if (time >= rangeStart && time < rangeEnd)
        return time;
    const float length = rangeEnd - rangeStart;
    switch (wrapMode)
    {
    case kWrapModeLoop:
        return length > 0.0f ? rangeStart + Repeat(time - rangeStart, length) : rangeStart;
    case kWrapModePingPong:
        return length > 0.0f ? rangeStart + PingPong(time - rangeStart, length) : rangeStart;
    case kWrapModeOnce:
    case kWrapModeHold:
        return time >= rangeEnd ? rangeEnd : rangeStart;
    default:
        return time;
    }
}

AnimationState::AnimationState() = default;

AnimationState::~AnimationState()
{
    m_MixingTransforms.clear();
    m_Name.clear();
    FreeCurves();
    // Leaves the clip's user list, so that a later change to the clip does not reach a destroyed
    // state.
    m_ClipUserNode.RemoveFromList();
    ReleaseScriptingWrapper();
}

void AnimationState::InitializeClass() { AnimationClip::SetDidModifyClipCallback(&AnimationState::DidModifyClip); }

// Called with the clip when its data changed, or with null when the states must let go of it. The
// list is emptied after the loop, since the loop walks it.
void AnimationState::DidModifyClip(AnimationClip* clip, AnimationClip::Users& users)
{
    for (AnimationState* state : users)
    {
        if (clip != nullptr)
        {
            const std::pair<float, float> range = clip->GetRange();
            state->m_RangeStart = range.first;
            state->m_RangeEnd = range.second;
            if (clip->GetEvents().empty())
                state->m_FlagsA &= ~kClipHasEvents;
            else
                state->m_FlagsA |= kClipHasEvents;
        }
        else
        {
            state->m_Clip = nullptr;
            state->m_FlagsA &= ~kClipHasEvents;
        }
        state->m_Dirty |= kRebindDirty;
    }
    if (clip == nullptr)
        users.Clear();
}

void AnimationState::Init(const std::string& name, AnimationClip* clip, double globalTime, int wrapMode, bool isClone)
{
    m_FlagsB = isClone ? kIsClone : 0;
    m_Clip = clip;
    if (clip != nullptr)
    {
        const std::pair<float, float> range = clip->GetRange();
        m_RangeStart = range.first;
        m_RangeEnd = range.second;
        clip->GetUsers().PushBack(m_ClipUserNode);
        m_Name = name;
        if (clip->GetEvents().empty())
            m_FlagsA &= ~kClipHasEvents;
        else
            m_FlagsA |= kClipHasEvents;
    }
    m_EventIndex = -1;
    m_Layer = 0;
    m_Time = 0.0;
    m_Weight = 0.0f;
    m_WrappedTime = 0.0f;
    m_LastGlobalTime = globalTime;
    m_FadeOutLength = 0.0f;
    m_Speed = 1.0f;
    m_SyncedSpeed = 1.0f;
    m_BlendMode = kWeightedBlend;
    // Ownership of the curve array must survive a second Init, or FreeCurves would no longer
    // delete it. Enabled and fading bits are dropped.
    m_FlagsA &= (kOwnsCurves | kClipHasEvents);
    m_FlagsB = (m_FlagsB | kRecomputeEventIndex) & ~kPausedOrNoEvent;
    // Both calls read the range set above, and SetWrapMode also needs the speed for the stop time.
    // The mode comes first because SetTime wraps with it.
    SetWrapMode(wrapMode);
    SetTime(0.0f);
    m_Dirty = kRebindDirty | kLayerDirty;
}

void AnimationState::ReleaseScriptingWrapper()
{
    // Scripts may still hold the reference: it must read as null from now on.
    ReleaseNativeBackedObject(m_WrapperHandle);
}

void AnimationState::SetEnabled(bool enabled)
{
    // Restarts the clock on the step from disabled to enabled, so the first update does not
    // advance by the whole time spent disabled.
    if (enabled && !IsEnabled())
    {
        if (TimeManager* time = GetTimeManagerPtr())
            m_LastGlobalTime = time->GetCurTime();
    }
    if (enabled)
        m_FlagsA |= kEnabled;
    else
        m_FlagsA &= ~kEnabled;
}

void AnimationState::SetTime(float time)
{
    m_Time = time;
    m_WrappedTime = WrapAnimationTime(time, m_RangeStart, m_RangeEnd, m_WrapMode);
    // A jump in time makes the event index stale. The next walk searches for it again from the
    // wrapped time.
    m_FlagsB = (m_FlagsB | kRecomputeEventIndex) & ~kPausedOrNoEvent;
}

void AnimationState::SetWrapMode(int mode)
{
    m_WrapMode = mode;
    m_WrappedTime = WrapAnimationTime(static_cast<float>(m_Time), m_RangeStart, m_RangeEnd, mode);
    UpdateStopTime();
}

// Depends on the wrap mode, the sign of the speed and the range. Played backwards, a clip that
// ends stops at its range start; the other modes get an infinity they cannot reach.
void AnimationState::UpdateStopTime()
{
    if (m_WrapMode == kWrapModeDefault || m_WrapMode == kWrapModeOnce)
        m_StopTime = m_Speed >= 0.0f ? m_RangeEnd : m_RangeStart;
    else
        m_StopTime = m_Speed >= 0.0f ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
}

void AnimationState::SetSpeed(float speed)
{
    // Both bits together mean that playback was stopped exactly on an event already delivered,
    // with m_EventIndex still on it.
    constexpr uint8_t kPaused = kRecomputeEventIndex | kPausedOrNoEvent;
    if ((m_FlagsB & kPaused) == kPaused)
    {
        int sign = FloatSign(speed);
        if (sign != 0)
        {
            // On an odd ping-pong pass the wrapped time runs against the speed, so the step
            // through the events is reversed too.
            if (m_WrapMode == kWrapModePingPong && (PingPongCycle(m_Time, m_RangeStart, m_RangeEnd - m_RangeStart) & 1) != 0)
                sign = -sign;
            m_FlagsB &= ~kPaused;
            // Steps off the delivered event so that resuming does not fire it again: stopped on
            // index 2, a positive speed in a loop resumes at 3 and a negative one at 1.
            m_EventIndex += sign > 0 ? 1 : -1;
        }
    }
    else if (FloatSign(m_Speed) != FloatSign(speed))
    {
        m_FlagsB = (m_FlagsB | kRecomputeEventIndex) & ~kPausedOrNoEvent;
    }
    m_Speed = speed;
    m_SyncedSpeed = speed;
    UpdateStopTime();
}

float AnimationState::GetNormalizedTime() const
{
    // Relative to the end of the range, not its length, and not wrapped: time 3 with an end of 2
    // gives 1.5.
    return m_RangeEnd != 0.0f ? static_cast<float>(m_Time) / m_RangeEnd : 0.0f;
}

float AnimationState::GetNormalizedSpeed() const { return m_RangeEnd != 0.0f ? m_Speed / m_RangeEnd : 0.0f; }

void AnimationState::SetWeightTarget(float target, float length, bool stopWhenFaded)
{
    // Weight change per second: going from 1 to 0 over 0.5 seconds gives -2. Very short lengths
    // avoid the division.
    const float newSpeed = static_cast<double>(length) > 0.001 ? (target - m_Weight) / length
                                                                : (target - m_Weight) * kInstantFadeSpeed;
    // A faster fade already heading for the same target keeps its rate, so repeated requests
    // cannot slow it down.
    const bool keepRunning = (m_FlagsA & kFading) != 0 && std::fabs(m_FadeTarget - target) < kWeightEpsilon &&
                             std::fabs(m_FadeSpeed) > std::fabs(newSpeed);
    if (!keepRunning)
        m_FadeSpeed = newSpeed;
    m_FlagsA |= kFading;
    if (stopWhenFaded)
        m_FlagsA |= kStopWhenFaded;
    else
        m_FlagsA &= ~kStopWhenFaded;
    m_FlagsA &= ~kAutoFadeOutStarted;
    m_FadeTarget = target;
    // With a zero rate the weight would never pass the target and the fade would never end.
    if (std::fabs(m_FadeSpeed) < kWeightEpsilon)
        m_FadeSpeed = kInstantFadeSpeed;
}

void AnimationState::SetWeightImmediate(float weight, bool stopWhenFaded)
{
    m_Weight = weight;
    if (stopWhenFaded)
        m_FlagsA |= kStopWhenFaded;
    else
        m_FlagsA &= ~kStopWhenFaded;
    m_FlagsA &= ~(kFading | kAutoFadeOutStarted);
}

// Moves the weight by one step and ends the fade once it passes the target, or at once when
// forced. Returns true only if that also stopped the state.
bool AnimationState::UpdateFade(float dt, bool force)
{
    m_Weight += dt * m_FadeSpeed;
    const bool done = force || (m_FadeSpeed > 0.0f && m_Weight > m_FadeTarget) ||
                      (m_FadeSpeed <= 0.0f && m_Weight < m_FadeTarget);
    if (!done)
        return false;
    m_Weight = m_FadeTarget;
    m_FlagsA &= ~(kFading | kAutoFadeOutStarted);
    if ((m_FlagsA & kStopWhenFaded) == 0)
        return false;
    // Must be saved before Stop, which resets the time. BeginStoppedPoseSample swaps it back in to
    // show the pose at which the clip ended.
    m_StoppedWrappedTime = m_WrappedTime;
    Stop();
    return true;
}

bool AnimationState::UpdateFading(float dt)
{
    bool result = false;
    if ((m_FlagsA & kAutoFadeOutStarted) == 0 && (m_WrapMode == kWrapModeDefault || m_WrapMode == kWrapModeOnce))
    {
        // How far playback is past the point where the fade-out should begin. With stop time 2 and
        // fade length 0.5, time 1.6 is 0.1 past it, and the fade is moved on by that amount.
        const double overshoot = m_Speed >= 0.0f
                                     ? m_Time - (static_cast<double>(m_StopTime) - static_cast<double>(m_FadeOutLength))
                                     : (static_cast<double>(m_StopTime) + static_cast<double>(m_FadeOutLength)) - m_Time;
        const float over = static_cast<float>(overshoot);
        if (over > 0.0f)
        {
            SetWeightTarget(0.0f, m_FadeOutLength, true);
            // Set after SetWeightTarget because that call clears it. It keeps later updates from
            // starting the fade-out again.
            m_FlagsA |= kAutoFadeOutStarted;
            result = UpdateFade(over, m_FadeOutLength == 0.0f);
        }
    }
    // If the fade-out above already finished, kFading is clear and its result is kept.
    if ((m_FlagsA & kFading) != 0)
        result = UpdateFade(dt, false);
    return result;
}

void AnimationState::Stop()
{
    // Tested before kEnabled is cleared: only a state that was running is marked, so stopping an
    // idle one does not remove it.
    if ((m_FlagsA & kDestroyWhenStopped) != 0 && (m_FlagsA & kEnabled) != 0)
        m_FlagsA |= kMarkedForRemoval;
    m_FlagsA &= ~kEnabled;
    SetTime(0.0f);
    m_FlagsA &= ~(kFading | kStopWhenFaded);
}

void AnimationState::AddMixingTransform(Transform* transform, bool recursive)
{
    const int id = transform != nullptr ? transform->GetInstanceID() : 0;
    m_MixingTransforms.emplace(id, recursive);
    m_Dirty |= kRebindDirty;
}

void AnimationState::RemoveMixingTransform(Transform* transform)
{
    const int id = transform != nullptr ? transform->GetInstanceID() : 0;
    if (m_MixingTransforms.erase(id) == 0)
    {
        ErrorString(FormatString("RemoveMixingTransform couldn't find transform '%s' in a list of mixing transforms. "
                                 "You can only remove transforms that have been added through AddMixingTransform",
                                 transform != nullptr ? transform->GetName() : "")
                        .c_str());
    }
    m_Dirty |= kRebindDirty;
}

bool AnimationState::ShouldMixTransform(Transform* transform) const
{
    // An empty list means no restriction, so the first AddMixingTransform narrows the state from
    // all transforms to the listed ones.
    if (m_MixingTransforms.empty())
        return true;
    const int id = transform != nullptr ? transform->GetInstanceID() : 0;
    for (const auto& [entryID, recursive] : m_MixingTransforms)
    {
        if (!recursive)
        {
            if (entryID == id)
                return true;
            continue;
        }
        // Recursive entries need the live object to test the hierarchy. Entries whose object is
        // gone match nothing.
        Transform* entry = dynamic_cast<Transform*>(FindObjectByInstanceId(entryID));
        if (entry == nullptr || transform == nullptr)
            continue;
        if (entry == transform || transform->IsChildOf(entry))
            return true;
    }
    return false;
}

void AnimationState::AllocateCurves(int count)
{
    FreeCurves();
    // The trailing parentheses set every slot to null, and a negative count gives an empty array.
    m_Curves = new void*[static_cast<size_t>(std::max(count, 0))]();
    m_FlagsA |= kOwnsCurves;
}

void AnimationState::FreeCurves()
{
    if ((m_FlagsA & kOwnsCurves) != 0)
        delete[] m_Curves;
    m_Curves = nullptr;
    m_FlagsA &= ~kOwnsCurves;
}

// Borrows the array without taking ownership: kOwnsCurves stays clear, so this state never deletes
// it. The pointer holds only until the other state frees or reallocates its curves.
void AnimationState::ShareCurvesFrom(AnimationState& other)
{
    FreeCurves();
    m_Curves = other.m_Curves;
}

// Makes a stopped state look enabled at its final pose for one sample. It must be paired with
// EndStoppedPoseSample, which repeats the swap to undo it and restores the weight.
void AnimationState::BeginStoppedPoseSample()
{
    std::swap(m_WrappedTime, m_StoppedWrappedTime);
    m_SavedWeight = m_Weight;
    m_Weight = kStoppedPoseWeight;
    m_FlagsA |= kEnabled;
}

void AnimationState::EndStoppedPoseSample()
{
    std::swap(m_WrappedTime, m_StoppedWrappedTime);
    m_Weight = m_SavedWeight;
    m_FlagsA &= ~kEnabled;
}

// Delivers events from m_EventIndex up to and including toTime, in the direction of wrapped time.
// Returns true if the walk ran to its end, and false if there is no clip or a handler disturbed
// it; callers then skip the second part of a wrapped step. passStart and passOffset are the same
// moment in wrapped and unwrapped time.
bool AnimationState::FireEvents(float toTime, bool forward, AnimationEventSink& owner, float passStart,
                                double passOffset, bool negate)
{
    AnimationClip* clip = m_Clip;
    if (clip == nullptr)
        return false;
    const int count = static_cast<int>(clip->GetEvents().size());
    if ((m_FlagsB & (kRecomputeEventIndex | kPausedOrNoEvent)) == kRecomputeEventIndex)
    {
        const AnimationClip::Events& events = clip->GetEvents();
        int found = -1;
        if (forward)
        {
            // The comparison includes the current time, so an event exactly there is found in both
            // directions. The search relies on events being sorted by time.
            for (int i = 0; i < count && found < 0; ++i)
                if (events[i].time >= m_WrappedTime)
                    found = i;
        }
        else
        {
            for (int i = count - 1; i >= 0 && found < 0; --i)
                if (events[i].time <= m_WrappedTime)
                    found = i;
        }
        if (found >= 0)
        {
            m_EventIndex = found;
            m_FlagsB &= ~(kRecomputeEventIndex | kPausedOrNoEvent);
        }
        else
        {
            m_FlagsB = (m_FlagsB & ~kRecomputeEventIndex) | kPausedOrNoEvent;
        }
    }

    const float entrySpeed = m_SyncedSpeed;
    const float entryWrappedTime = m_WrappedTime;
    const int entryVersion = clip->GetEventsVersion();
    while (m_EventIndex >= 0 && m_EventIndex < static_cast<int>(clip->GetEvents().size()))
    {
        // A copy, because the handler may edit the clip's list while the event is in use.
        const AnimationEvent event = clip->GetEvents()[static_cast<size_t>(m_EventIndex)];
        if (forward ? event.time > toTime : event.time < toTime)
            break;
        owner.DeliverAnimationEvent(event, *this);
        // The handler may have destroyed the clip or edited its events: stop, and let the next
        // walk find its place again from the wrapped time.
        if (m_Clip != clip)
            return false;
        if (clip->GetEventsVersion() != entryVersion)
        {
            m_FlagsB = (m_FlagsB | kRecomputeEventIndex) & ~kPausedOrNoEvent;
            return false;
        }
        if ((m_FlagsB & (kRecomputeEventIndex | kPausedOrNoEvent)) == kRecomputeEventIndex)
        {
            // The handler set a new time, or left the direction as it was: its values stand and
            // the next walk searches again.
            if (FloatSign(m_SyncedSpeed) == FloatSign(entrySpeed) || m_WrappedTime != entryWrappedTime)
                return false;
            // Reversed or stopped right at this event.
            m_WrappedTime = event.time;
            // Maps the event back to unwrapped time. In a loop over 0 to 2, a second part with
            // passStart 0 and passOffset 6 puts an event at 0.25 at time 6.25. When wrapped time
            // runs against m_Time, the distance is negated.
            const double delta = static_cast<double>(event.time) - passStart;
            m_Time = passOffset + (negate ? -delta : delta);
            if (m_SyncedSpeed == 0.0f)
            {
                m_FlagsB |= kRecomputeEventIndex | kPausedOrNoEvent;
            }
            else
            {
                // Steps back against the old direction, so the reversed walk does not begin with
                // the event just delivered.
                m_EventIndex += forward ? -1 : 1;
                m_FlagsB &= ~(kRecomputeEventIndex | kPausedOrNoEvent);
            }
            return false;
        }
        m_EventIndex += forward ? 1 : -1;
    }
    return true;
}

bool AnimationState::UpdateAnimationState(double globalTime, AnimationEventSink& owner)
{
    const float delta = static_cast<float>(globalTime - m_LastGlobalTime);
    m_LastGlobalTime = globalTime;
    // Speed scales the playback time only. Fading below uses the plain delta, so it goes on at
    // speed zero.
    const float advance = delta * m_SyncedSpeed;
    if (advance != 0.0f)
    {
        const double oldTime = m_Time;
        const float before = m_WrappedTime;
        m_Time += advance;
        const bool forward = m_SyncedSpeed >= 0.0f;
        const float start = m_RangeStart;
        const float end = m_RangeEnd;
        const float length = end - start;
        float w = m_WrappedTime + advance;
        const bool events = (m_FlagsA & kClipHasEvents) != 0 && m_Clip != nullptr;
        const int count = m_Clip != nullptr ? static_cast<int>(m_Clip->GetEvents().size()) : 0;
        bool known = true;
        switch (m_WrapMode)
        {
        case kWrapModeLoop:
        {
            const bool pastEnd = w >= end;
            const bool beforeStart = w < start;
            if (pastEnd || beforeStart)
            {
                if (length > 0.0f)
                {
                    const double rel = m_Time - start;
                    // The floor folds from either side: over 0 to 2, time 6.5 gives 0.5 and time
                    // -0.5 gives 1.5.
                    w = static_cast<float>(start + rel - std::floor(rel / length) * length);
                }
                else
                {
                    w = start;
                }
            }
            if (!events)
                break;
            if (pastEnd && forward)
            {
                // A step over the end is walked in two parts, up to the end and then on from the
                // start, with the index set by hand in between.
                if (FireEvents(end, true, owner, before, oldTime, false))
                {
                    m_EventIndex = 0;
                    m_FlagsB &= ~(kRecomputeEventIndex | kPausedOrNoEvent);
                    FireEvents(w, true, owner, start, oldTime + (end - before), false);
                }
            }
            else if (beforeStart && !forward)
            {
                if (FireEvents(start, false, owner, before, oldTime, false))
                {
                    // The count taken earlier still holds, since FireEvents returns true only if
                    // the event list's version did not change.
                    m_EventIndex = count - 1;
                    m_FlagsB &= ~(kRecomputeEventIndex | kPausedOrNoEvent);
                    FireEvents(w, false, owner, end, oldTime - (before - start), false);
                }
            }
            else
            {
                FireEvents(w, forward, owner, before, oldTime, false);
            }
            break;
        }
        case kWrapModeOnce:
        case kWrapModeHold:
            // std::clamp needs an upper bound not below the lower one, hence the max.
            w = std::clamp(static_cast<float>(m_Time), start, std::max(start, end));
            if (events)
                FireEvents(static_cast<float>(m_Time), forward, owner, before, oldTime, false);
            break;
        case kWrapModeDefault:
            if (events)
                FireEvents(w, forward, owner, before, oldTime, false);
            break;
        case kWrapModePingPong:
        {
            w = length > 0.0f ? start + PingPong(static_cast<float>(m_Time) - start, length) : start;
            if (!events)
                break;
            const int oldCycle = PingPongCycle(oldTime, start, length);
            const int newCycle = PingPongCycle(m_Time, start, length);
            // True when wrapped time rises during the pass: forward on an even pass or backward on
            // an odd one. Comparing it with forward gives the negate argument.
            const bool oldPass = forward != ((oldCycle & 1) != 0);
            const bool newPass = forward != ((newCycle & 1) != 0);
            if (oldCycle == newCycle)
            {
                FireEvents(w, newPass, owner, before, oldTime, oldPass != forward);
            }
            else if (newPass)
            {
                const AnimationClip::Events& list = m_Clip->GetEvents();
                // Read before the walk, because handlers may change the list.
                const bool firstAtStart = !list.empty() && list.front().time == start;
                if (FireEvents(start, false, owner, before, oldTime, oldPass != forward))
                {
                    // The first walk already delivered an event lying on the turning point, so the
                    // way back begins one further.
                    m_EventIndex = firstAtStart ? 1 : 0;
                    m_FlagsB &= ~(kRecomputeEventIndex | kPausedOrNoEvent);
                    const double sign = oldPass == forward ? 1.0 : -1.0;
                    FireEvents(w, true, owner, start, oldTime + sign * (start - before), newPass != forward);
                }
            }
            else
            {
                const AnimationClip::Events& list = m_Clip->GetEvents();
                const bool lastAtEnd = !list.empty() && list.back().time == end;
                if (FireEvents(end, true, owner, before, oldTime, oldPass != forward))
                {
                    m_EventIndex = lastAtEnd ? count - 2 : count - 1;
                    m_FlagsB &= ~(kRecomputeEventIndex | kPausedOrNoEvent);
                    // Finds the unwrapped time of the turn. Over 0 to 2, going from 1.5 to 2.5
                    // turns at 1.5 + (2 - 1.5) = 2, and an event at 1.75 on the way back maps to
                    // 2.25.
                    const double sign = oldPass == forward ? 1.0 : -1.0;
                    FireEvents(w, false, owner, end, oldTime + sign * (end - before), newPass != forward);
                }
            }
            break;
        }
        default:
            ErrorString("Unknown wrapMode");
            known = false;
            break;
        }
        // A wrapped time that no longer equals the old one was set during delivery and must not be
        // overwritten.
        if (known && m_WrappedTime == before)
            m_WrappedTime = w;
    }
    return UpdateFading(delta);
}
