/*
 * Drives an AnimationState by hand, with clips built in memory and global times handed to
 * UpdateAnimationState, then checks the resulting time, weight, dirty bits and events. A test
 * typically makes a clip, calls Init, sets speed, weight or start time, and steps the state.
 * Events passed on the way reach a sink that stores their names and may change the state in
 * mid-walk. Times are absolute, so a step moves by the difference from the previous global time
 * multiplied by the speed. The fixture's clock matters when a state is enabled, because its start
 * is taken from there.
 */
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/AnimationTestSupport.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Records the events it receives and lets a test act inside a handler.
struct RecordingSink : AnimationEventSink
{
    std::vector<std::string> fired;
    // Optional; when empty, the sink just records.
    std::function<void(const AnimationEvent&, AnimationState&)> handler;
    void DeliverAnimationEvent(const AnimationEvent& event, AnimationState& state) override
    {
        // The name is stored before the handler runs, so an event whose handler ends the walk
        // still shows up in the list.
        fired.push_back(event.functionName);
        if (handler)
            handler(event, state);
    }
};

class AnimationStateTest : public AnimationHierarchyTest
{
protected:
    void SetUp() override
    {
        AnimationHierarchyTest::SetUp();
        AnimationState::InitializeClass();
        m_Time = Make<TimeManager>();
        SetManagerInContext(kTimeManager, m_Time);
    }
    // The context entry is cleared before the base teardown, so nothing run from there can reach
    // the clock through the context.
    void TearDown() override
    {
        SetManagerInContext(kTimeManager, nullptr);
        AnimationHierarchyTest::TearDown();
        // The callback is static and would outlast the fixture; resetting it keeps one test's
        // registration out of the next.
        AnimationClip::SetDidModifyClipCallback(nullptr);
    }


    // Shared with the manager context. A test that enables a state at a later global time must set
    // this clock first.
    TimeManager* m_Time = nullptr;

    // Range (0, 1) from one float curve; events named by their times.
    AnimationClip* MakeClip(std::vector<float> eventTimes = {}, float end = 1.0f)
    {
        AnimationClip* clip = Make<AnimationClip>();
        AnimationCurve curve;
        // The second key's time sets the clip length: an end of 2 gives a length of 2, and an end
        // of 0 puts both keys at time 0.
        const Keyframe keys[2] = {Keyframe(0.0f, 0.0f), Keyframe(end, 1.0f)};
        curve.Assign(keys, 2);
        clip->SetCurve("", 23, PPtr<MonoScript>(), "m_Intensity", &curve);
        for (float t : eventTimes)
        {
            AnimationEvent event;
            event.time = t;
            // The name is the time in tenths, so 0.5 becomes "5" and 1.0 becomes "10". Rounding
            // keeps a product just under a whole number from being cut to the one below.
            event.functionName = std::to_string(static_cast<int>(std::lround(t * 10)));
            clip->AddEvent(event);
        }
        return clip;
    }

    // Steps the state through the given global times.
    static void Run(AnimationState& state, RecordingSink& sink, std::initializer_list<double> times)
    {
        for (double t : times)
            state.UpdateAnimationState(t, sink);
    }
};

// Loop folds by the range length, so -0.25 in (0, 1) gives 0.75. Ping-pong repeats after twice the
// length and mirrors the second half: 1.25 gives 0.75 and 2.25 gives 0.25. Once and Hold clamp to
// the range, while Default returns the time untouched. A range of zero length yields its start,
// where folding would have to divide by 0.
TEST(AnimationStateWrap, WrapAnimationTimeTable)
{
    struct Case
    {
        float time, start, end;
        int mode;
        float expected;
    } cases[] = {
        {0.5f, 0, 1, kWrapModeLoop, 0.5f},      {1.0f, 0, 1, kWrapModeLoop, 0.0f},
        {1.25f, 0, 1, kWrapModeLoop, 0.25f},    {-0.25f, 0, 1, kWrapModeLoop, 0.75f},
        {1.5f, 0, 1, kWrapModeOnce, 1.0f},      {-1.0f, 0, 1, kWrapModeHold, 0.0f},
        {3.0f, 0, 1, kWrapModeDefault, 3.0f},   {1.25f, 0, 1, kWrapModePingPong, 0.75f},
        {2.25f, 0, 1, kWrapModePingPong, 0.25f}, {1.0f, 0.5f, 0.5f, kWrapModeLoop, 0.5f},
        {7.0f, 0.5f, 0.5f, kWrapModePingPong, 0.5f},
    };
    for (const Case& c : cases)
    {
        const float wrapped = WrapAnimationTime(c.time, c.start, c.end, c.mode);
        EXPECT_NEAR(wrapped, c.expected, 1e-5f) << c.time << " mode " << c.mode;
    }
}

TEST_F(AnimationStateTest, InitAndAccessors)
{
    AnimationClip* clip = MakeClip({0.5f}, 2.0f);
    AnimationState state;
    state.Init("walk", clip, 3.0, kWrapModeLoop, false);
    EXPECT_EQ(state.GetName(), "walk");
    EXPECT_EQ(state.GetEventIndex(), -1);
    // A fresh state starts with both low dirty bits set, which is why the next test clears 3
    // before it looks for new ones.
    EXPECT_EQ(state.GetDirty(), 3);
    EXPECT_NE(state.GetFlagsA() & AnimationState::kClipHasEvents, 0);
    EXPECT_FLOAT_EQ(state.GetLength(), 2.0f);
    EXPECT_EQ(state.GetStopTime(), std::numeric_limits<float>::infinity());
    state.SetTime(1.0f);
    state.SetSpeed(4.0f);
    // Both normalized values divide by the clip length of 2: time 1 gives 0.5 and speed 4 gives 2.
    EXPECT_FLOAT_EQ(state.GetNormalizedTime(), 0.5f);
    EXPECT_FLOAT_EQ(state.GetNormalizedSpeed(), 2.0f);
    // Init enters the state among the clip's users.
    EXPECT_EQ(clip->GetUsers().Count(), 1);

    // A clip keyed only at time 0 has a range end of 0.
    AnimationClip* still = MakeClip({}, 0.0f);
    AnimationState zero;
    zero.Init("still", still, 0.0, kWrapModeLoop, false);
    // Dividing 3 by a length of 0 would give infinity, so the normalized getters must answer 0
    // here, and stepping the loop must keep the wrapped time at 0.
    zero.SetTime(3.0f);
    EXPECT_EQ(zero.GetNormalizedTime(), 0.0f);
    EXPECT_EQ(zero.GetNormalizedSpeed(), 0.0f);
    EXPECT_EQ(zero.GetWrappedTime(), 0.0f);
    RecordingSink sink;
    Run(zero, sink, {0.5, 1.0});
    EXPECT_EQ(zero.GetWrappedTime(), 0.0f);
}

TEST_F(AnimationStateTest, DestroyedClipLeavesTheStateRunning)
{
    AnimationClip* clip = MakeClip({0.5f});
    AnimationState state;
    state.Init("walk", clip, 0.0, kWrapModeLoop, false);
    // With the initial bits cleared, a rebind bit seen below must come from the clip's
    // destruction.
    state.ClearDirty(3);
    Forget(clip);
    DestroySingleObject(clip);
    EXPECT_EQ(state.GetClip(), nullptr);
    EXPECT_EQ(state.GetFlagsA() & AnimationState::kClipHasEvents, 0);
    EXPECT_EQ(state.GetDirty() & AnimationState::kRebindDirty, AnimationState::kRebindDirty);
    RecordingSink sink;
    // The step passes 0.5, where the destroyed clip had its event. Nothing fires, yet the time
    // still advances to 0.6.
    Run(state, sink, {0.6});
    EXPECT_TRUE(sink.fired.empty());
    EXPECT_NEAR(state.GetWrappedTime(), 0.6f, 1e-6f);
}

TEST_F(AnimationStateTest, Fades)
{
    AnimationClip* clip = MakeClip();
    RecordingSink sink;
    {
        // A short fade completes at the next update.
        AnimationState state;
        state.Init("a", clip, 0.0, kWrapModeLoop, false);
        state.SetWeightTarget(1.0f, 0.0005f, false);
        // The step of 0.01 is twenty times the fade length, so the weight must land exactly on the
        // target and not overshoot.
        Run(state, sink, {0.01});
        EXPECT_EQ(state.GetWeight(), 1.0f);
        EXPECT_FALSE(state.IsFading());
    }
    {
        // Re-issuing the same target with a longer length keeps the faster fade.
        AnimationState state;
        state.Init("a", clip, 0.0, kWrapModeLoop, false);
        state.SetWeightTarget(1.0f, 0.5f, false);
        state.SetWeightTarget(1.0f, 2.0f, false);
        // Fade speed is the weight distance over the length: 1 / 0.5 is 2, while the second
        // request would give 1 / 2, or 0.5, and is ignored.
        EXPECT_FLOAT_EQ(state.GetFadeSpeed(), 2.0f);
        // Fading to the current weight completes next update.
        state.SetWeightImmediate(0.4f, false);
        state.SetWeightTarget(0.4f, 1.0f, false);
        // A distance of 0 would give a speed of 0 and a fade that cannot finish, so a special
        // speed stands in for it.
        EXPECT_EQ(state.GetFadeSpeed(), AnimationState::kInstantFadeSpeed);
        Run(state, sink, {0.01});
        EXPECT_EQ(state.GetWeight(), 0.4f);
        EXPECT_FALSE(state.IsFading());
    }
    {
        // Once with no fade-out stops at the first update past the end; the pose is kept.
        AnimationState state;
        state.Init("a", clip, 0.0, kWrapModeOnce, false);
        state.SetEnabled(true);
        state.SetWeightImmediate(1.0f, false);
        Run(state, sink, {0.5});
        EXPECT_TRUE(state.IsEnabled());
        // Called directly because Run drops the return value, which is true for the update that
        // stops the state.
        EXPECT_TRUE(state.UpdateAnimationState(1.1, sink));
        EXPECT_FALSE(state.IsEnabled());
        // Stopping rewinds the time to 0, so the end position is kept apart in the stopped wrapped
        // time.
        EXPECT_EQ(state.GetTime(), 0.0);
        EXPECT_EQ(state.GetStoppedWrappedTime(), 1.0f);
        // Between Begin and End the state poses as enabled at its stopped time with a small
        // substitute weight. The calls must be paired, since End is what puts back the rewound
        // time and the disabled flag.
        state.BeginStoppedPoseSample();
        EXPECT_EQ(state.GetWrappedTime(), 1.0f);
        EXPECT_FLOAT_EQ(state.GetWeight(), AnimationState::kStoppedPoseWeight);
        EXPECT_TRUE(state.IsEnabled());
        state.EndStoppedPoseSample();
        EXPECT_EQ(state.GetWrappedTime(), 0.0f);
        EXPECT_FALSE(state.IsEnabled());
    }
    {
        // A fade-out of f starts f before the end and reaches 0 there.
        AnimationState state;
        state.Init("a", clip, 0.0, kWrapModeOnce, false);
        state.SetEnabled(true);
        state.SetWeightImmediate(1.0f, false);
        state.SetFadeOutLength(0.5f);
        // With a length of 1 and a fade-out of 0.5 the fade begins at 0.5, so the weight is still
        // full after this step.
        Run(state, sink, {0.25, 0.5});
        EXPECT_EQ(state.GetWeight(), 1.0f);
        // Twenty-five steps of 0.01 at a fade speed of 2 take the weight from 1 to about 0.5. The
        // tolerance of 0.03 leaves room for one step of 0.02 either way.
        for (int i = 51; i <= 75; ++i)
            state.UpdateAnimationState(i * 0.01, sink);
        EXPECT_TRUE(state.IsFading());
        EXPECT_NEAR(state.GetWeight(), 0.5f, 0.03f);
        // The last step lies at 1.01, just past the end, where the weight has run out and the
        // state disables itself.
        for (int i = 76; i <= 101; ++i)
            state.UpdateAnimationState(i * 0.01, sink);
        EXPECT_EQ(state.GetWeight(), 0.0f);
        EXPECT_FALSE(state.IsEnabled());
    }
}

TEST_F(AnimationStateTest, EnablingAndSpeedZero)
{
    AnimationClip* clip = MakeClip({0.1f});
    AnimationState state;
    state.Init("a", clip, 0.0, kWrapModeLoop, false);
    // Enabling takes the current clock as the starting point. Without this line the first update
    // at 50 would count as a jump from an earlier time.
    m_Time->SetTime(50.0);
    state.SetEnabled(true);
    RecordingSink sink;
    Run(state, sink, {50.0});
    EXPECT_EQ(state.GetTime(), 0.0);

    state.SetSpeed(0.0f);
    state.SetWeightTarget(1.0f, 1.0f, false);
    // Speed 0 holds the animation time, but the fade follows global time: half a second of a
    // one-second fade gives 0.5.
    Run(state, sink, {50.5});
    EXPECT_EQ(state.GetTime(), 0.0);
    EXPECT_TRUE(sink.fired.empty());
    EXPECT_FLOAT_EQ(state.GetWeight(), 0.5f);
}

// Each case starts at startTime and lists the names in firing order. In "loop end", 0.8 moves to
// 1.0 and fires "9", then to 1.2, which wraps and fires "1". In "loop start", 0.2 moves back to 0
// and fires "1", then to -0.2, which wraps to 0.8 and fires "9". In "once", the step to 2.0 is
// held at the end, so the later events fire a single time.
TEST_F(AnimationStateTest, EventWalks)
{
    struct Case
    {
        const char* name;
        int mode;
        float speed;
        float startTime;
        // Global update times, not animation times: at speed -1 from 0.95, the update at 0.5
        // leaves the state at 0.45.
        std::vector<double> times;
        std::vector<float> events;
        std::vector<std::string> expected;
    } cases[] = {
        {"forward", kWrapModeLoop, 1, 0, {0.3, 0.6, 0.95}, {0.1f, 0.5f, 0.9f}, {"1", "5", "9"}},
        {"loop end", kWrapModeLoop, 1, 0.8f, {0.2, 0.4}, {0.1f, 0.5f, 0.9f}, {"9", "1"}},
        {"backward", kWrapModeLoop, -1, 0.95f, {0.5, 0.7}, {0.1f, 0.5f, 0.9f}, {"9", "5"}},
        {"loop start", kWrapModeLoop, -1, 0.2f, {0.2, 0.4}, {0.1f, 0.5f, 0.9f}, {"1", "9"}},
        // 0.9 is passed on the way up and again on the way back down.
        {"ping-pong", kWrapModePingPong, 1, 0.7f, {0.4, 0.9}, {0.1f, 0.5f, 0.9f}, {"9", "9", "5"}},
        // An event exactly at the turn fires once.
        {"turn at end", kWrapModePingPong, 1, 0.7f, {0.9}, {0.1f, 0.5f, 1.0f}, {"10", "5"}},
        {"once", kWrapModeOnce, 1, 0, {0.3, 2.0}, {0.1f, 0.5f, 0.9f}, {"1", "5", "9"}},
    };
    for (const Case& c : cases)
    {
        AnimationClip* clip = MakeClip(c.events);
        AnimationState state;
        state.Init("a", clip, 0.0, c.mode, false);
        state.SetSpeed(c.speed);
        // Setting the start must also move the place in the event list, or a case starting at 0.8
        // would fire the events before it.
        state.SetTime(c.startTime);
        RecordingSink sink;
        for (double t : c.times)
            state.UpdateAnimationState(t, sink);
        EXPECT_EQ(sink.fired, c.expected) << c.name;
    }
}

TEST_F(AnimationStateTest, HandlersThatChangeTheState)
{
    AnimationClip* clip = MakeClip({0.1f, 0.5f, 0.9f});
    {
        // Setting the time ends the walk and keeps the time.
        AnimationState state;
        state.Init("a", clip, 0.0, kWrapModeLoop, false);
        RecordingSink sink;
        // The step to 0.6 would also pass "5", but the handler's jump to 0.05 cancels the rest of
        // it.
        sink.handler = [](const AnimationEvent&, AnimationState& s) { s.SetTime(0.05f); };
        Run(state, sink, {0.6});
        EXPECT_EQ(sink.fired, std::vector<std::string>{"1"});
        EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.05f);
    }
    {
        // Reversing stays at the event and continues from its neighbour.
        AnimationState state;
        state.Init("a", clip, 0.0, kWrapModeLoop, false);
        RecordingSink sink;
        sink.handler = [](const AnimationEvent& e, AnimationState& s) {
            if (e.functionName == "5")
                s.SetSpeed(-1.0f);
        };
        // The part of the step beyond the event, from 0.5 to 0.7, is dropped when the handler
        // reverses the speed.
        Run(state, sink, {0.7});
        EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.5f);
        EXPECT_NEAR(state.GetTime(), 0.5, 1e-6);
        sink.handler = nullptr;
        // Half a second back from 0.5 reaches 0 and passes "1"; "5" is not fired again.
        Run(state, sink, {1.2});
        EXPECT_EQ(sink.fired, (std::vector<std::string>{"1", "5", "1"}));
    }
    {
        // Speed 0 pauses at the event; a later speed continues past it.
        AnimationState state;
        state.Init("a", clip, 0.0, kWrapModeLoop, false);
        RecordingSink sink;
        sink.handler = [](const AnimationEvent& e, AnimationState& s) {
            if (e.functionName == "5")
                s.SetSpeed(0.0f);
        };
        Run(state, sink, {0.7, 1.0});
        EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.5f);
        sink.handler = nullptr;
        state.SetSpeed(1.0f);
        // The global time spent paused does not count: 1.45 minus 1.0 moves the state from 0.5 to
        // 0.95, past "9".
        Run(state, sink, {1.45});
        EXPECT_EQ(sink.fired, (std::vector<std::string>{"1", "5", "9"}));
    }
    {
        // Adding an event from a handler ends the walk; the next walk finds its place again
        // from the wrapped time, so nothing fires twice.
        AnimationClip* edited = MakeClip({0.1f, 0.5f, 0.9f});
        AnimationState state;
        state.Init("a", edited, 0.0, kWrapModeLoop, false);
        RecordingSink sink;
        sink.handler = [edited](const AnimationEvent& e, AnimationState&) {
            // Acting on "1" alone means the new event is added once.
            if (e.functionName != "1")
                return;
            AnimationEvent added;
            added.time = 0.05f;
            added.functionName = "added";
            edited->AddEvent(added);
        };
        // The new event at 0.05 sorts before the others and shifts their positions, so an index
        // kept from before the edit would point at the wrong event. "5" is in neither walk: the
        // first ended before it, and the second starts from a wrapped time beyond it.
        Run(state, sink, {0.6});
        sink.handler = nullptr;
        Run(state, sink, {0.95});
        EXPECT_EQ(sink.fired, (std::vector<std::string>{"1", "9"}));
    }
}

TEST_F(AnimationStateTest, MixingTransforms)
{
    Transform* root = MakeTransform("root");
    Transform* child = MakeTransform("child", root);
    Transform* other = MakeTransform("other");
    AnimationState state;
    // With no mixing transforms listed, any transform takes part.
    EXPECT_TRUE(state.ShouldMixTransform(other));
    state.AddMixingTransform(root, true);
    state.AddMixingTransform(root, false);
    // The stored flag is whether children are included. Adding the same transform again with false
    // leaves the first value, which is why the child is still mixed.
    EXPECT_TRUE(state.GetMixingTransforms().at(root->GetInstanceID()));
    EXPECT_TRUE(state.ShouldMixTransform(child));
    EXPECT_FALSE(state.ShouldMixTransform(other));
    // Cleared so that the last check shows a removal marks a rebind even when it finds nothing.
    state.SetDirty(0);
    LogCapture log;
    state.RemoveMixingTransform(other);
    EXPECT_NE(log.Console().find("RemoveMixingTransform couldn't find transform 'other' in a list of mixing transforms"), std::string::npos);
    EXPECT_EQ(state.GetDirty(), AnimationState::kRebindDirty);
}
TEST_F(AnimationStateTest, UnknownWrapModeFreezesTheWrappedTime)
{
    AnimationClip* clip = MakeClip({0.1f});
    AnimationState state;
    // Mode 3 matches none of the handled wrap modes. The updates log that and leave the wrapped
    // time at 0, so the event at 0.1 is not reached.
    state.Init("a", clip, 0.0, 3, false);
    RecordingSink sink;
    LogCapture log;
    Run(state, sink, {0.5, 0.6});
    EXPECT_NE(log.Console().find("Unknown wrapMode"), std::string::npos);
    EXPECT_EQ(state.GetWrappedTime(), 0.0f);
    EXPECT_TRUE(sink.fired.empty());
}
} // namespace
