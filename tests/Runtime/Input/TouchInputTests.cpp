/*
 * Drives simulated fingers and accelerometer samples through the input code and checks what a
 * frame then reports: touches with phases and deltas, and the mouse state and GUI events derived
 * from them. Most tests raise events on a simulated screen, whose responder passes them to
 * ProcessTouches; the results are read after Frame has run UpdateTouchFrame. The input state is
 * global and not owned by the fixture, so SetUp and TearDown both reset it and register or remove
 * the managers and the view it reads. Positions go in as view points with y down and come out as
 * pixels with y up.
 */
#include "Runtime/Input/TouchInput.h"

#include "Platform/Device/SimulatedTouch.h"
#include "Platform/UIKit/SimulatedApplication.h"
#include "Platform/UIKit/SimulatedViews.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/MouseFromTouches.h"
#include "Runtime/Misc/GUIManager.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestObjects.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A 320 x 480 point view shown at scale 2 on a 640 x 960 pixel screen.
constexpr float kScale = 2.0f;
// In pixels. A touch at y = 20 points is expected at 960 - 20 * 2 = 920.
constexpr float kScreenHeight = 960.0f;

// The glView callback reads this on each call, so a test can take the view away midway by setting
// it to null.
SimulatedView* s_View = nullptr;

// All four callbacks make the same call, so what happened to a finger has to be read from the
// touch objects themselves, not from which callback ran.
class ForwardingView : public TouchResponder
{
public:
    void TouchesBegan(const SimulatedTouchSet& t, const SimulatedTouchSet& all) override { ProcessTouches(t, all); }
    void TouchesMoved(const SimulatedTouchSet& t, const SimulatedTouchSet& all) override { ProcessTouches(t, all); }
    void TouchesEnded(const SimulatedTouchSet& t, const SimulatedTouchSet& all) override { ProcessTouches(t, all); }
    void TouchesCancelled(const SimulatedTouchSet& t, const SimulatedTouchSet& all) override
    {
        ProcessTouches(t, all);
    }
};

// The managers and the view live in the fixture but are reached through global pointers, so their
// registration must end before the fixture does.
class TouchInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelInitialized();
        m_Input = NewTestObject<InputManager>();
        // A fatal failure here makes the framework skip the test body, so the tests can use
        // m_Input without checking it.
        ASSERT_NE(m_Input, nullptr);
        SetManagerInContext(kInputManager, m_Input);
        m_ScreenManager.SetSize(640, static_cast<int>(kScreenHeight));
        SetScreenManager(&m_ScreenManager);
        s_View = &m_View;
        TouchInputView view;
        view.glView = [] { return s_View; };
        view.screenScale = [] { return kScale; };
        SetTouchInputView(view);
        InitInput();
        ResetMouseFromTouchesForNewRun();
        InitGUIManager();
        m_Screen.SetResponder(&m_Forwarder);
    }
    // Takes the global pointers away before the input manager is destroyed and before the screen
    // manager and view die with the fixture, so the next test does not start with pointers to dead
    // objects.
    void TearDown() override
    {
        CleanupGUIManager();
        InitInput();
        ResetMouseFromTouchesForNewRun();
        ResetTouchInputView();
        s_View = nullptr;
        SetScreenManager(nullptr);
        SetManagerInContext(kInputManager, nullptr);
        DestroySingleObject(m_Input);
    }

    // The end of the previous player loop, then the touch frame of the next one.
    void Frame()
    {
        // EndFrame has to come first: it ends one-frame state such as GetKeyDown. In the other
        // order, a press produced by the new touches would be over before a test could read it.
        m_Input->EndFrame();
        UpdateTouchFrame();
    }
    // Reads by list position until GetTouch refuses an index. The position is not the finger
    // index, which is in fingerId.
    std::vector<Touch> Shown()
    {
        std::vector<Touch> touches;
        Touch touch;
        for (int i = 0; GetTouch(i, touch); ++i)
            touches.push_back(touch);
        // The loop does not use the count, so this is an independent check that both ways of
        // finding the end agree.
        EXPECT_EQ(static_cast<int>(touches.size()), GetTouchCount());
        return touches;
    }
    // Gives -1 unless exactly one touch is shown, so comparing the result with a phase also checks
    // the number of touches.
    int ShownPhase()
    {
        const std::vector<Touch> touches = Shown();
        return touches.size() == 1 ? touches[0].phase : -1;
    }
    std::vector<InputEvent> TakeGUIEvents()
    {
        // Copied before the dispatch below empties the queue. Each call therefore returns just the
        // events queued since the previous one, and a call with an unused result serves to discard
        // them.
        std::vector<InputEvent> events(GetGUIManager().GetQueuedEvents().begin(),
                                       GetGUIManager().GetQueuedEvents().end());
        // Nobody listens, so dispatching only empties the queue.
        GetGUIManager().DispatchQueuedEvents();
        return events;
    }

    // Created in SetUp and destroyed by hand in TearDown, unlike the other members, which the
    // fixture holds by value.
    InputManager* m_Input = nullptr;
    ScreenManager m_ScreenManager;
    SimulatedView m_View{SimulatedRect{0.0f, 0.0f, 320.0f, 480.0f}};
    SimulatedTouchScreen m_Screen;
    ForwardingView m_Forwarder;
};

TEST_F(TouchInputTest, WithoutTouchesNothingIsShown)
{
    Frame();
    Touch touch;
    EXPECT_EQ(0, GetTouchCount());
    // With no touches even index 0 is past the end; a negative index is refused as well.
    EXPECT_FALSE(GetTouch(0, touch));
    EXPECT_FALSE(GetTouch(-1, touch));
    EXPECT_EQ(0, GetActiveTouchCount());
}

TEST_F(TouchInputTest, ATapWithinOneIntervalShowsBeganThenEndedNeverBoth)
{
    const SimulatedTouch* finger = m_Screen.Begin(10.0f, 20.0f, 1.0);
    // Both events arrive before the first Frame. The end is held back for one frame, so code that
    // polls once per frame cannot miss the press.
    m_Screen.End(finger, 1.01);
    Frame();
    ASSERT_EQ(kTouchBegan, ShownPhase());
    EXPECT_EQ(1, GetActiveTouchCount()) << "the end waits for the next frame";
    const Touch began = Shown()[0];
    EXPECT_EQ(0, began.fingerId);
    EXPECT_FLOAT_EQ(20.0f, began.position.x);
    EXPECT_FLOAT_EQ(kScreenHeight - 40.0f, began.position.y);
    Frame();
    EXPECT_EQ(kTouchEnded, ShownPhase());
    // An ended touch is still shown for this frame but is no longer active, which is where the two
    // counts differ.
    EXPECT_EQ(0, GetActiveTouchCount());
    Frame();
    EXPECT_EQ(0, GetTouchCount());
}

TEST_F(TouchInputTest, PhasesFollowTheEventsOfEachInterval)
{
    const SimulatedTouch* finger = m_Screen.Begin(100.0f, 100.0f, 1.0);
    Frame();
    EXPECT_EQ(kTouchBegan, ShownPhase());

    // Two moves in one interval add their deltas (pixels, y up).
    m_Screen.Move(finger, 103.0f, 100.0f, 1.02);
    m_Screen.Move(finger, 104.0f, 98.0f, 1.03);
    Frame();
    Touch moved = Shown()[0];
    EXPECT_EQ(kTouchMoved, moved.phase);
    // Measured from 100, 100 to 104, 98: x is 4 points * 2 = 8 pixels, and going up by 2 points
    // gives +4 because y is flipped.
    EXPECT_FLOAT_EQ(8.0f, moved.deltaPosition.x);
    EXPECT_FLOAT_EQ(4.0f, moved.deltaPosition.y);
    // The time of both moves adds up too: 1.03 - 1.0, counted from the Began event.
    EXPECT_NEAR(0.03f, moved.deltaTime, 1e-4f);
    EXPECT_FLOAT_EQ(208.0f, moved.position.x);
    EXPECT_FLOAT_EQ(kScreenHeight - 196.0f, moved.position.y);

    // No event: stationary, delta gone.
    Frame();
    Touch still = Shown()[0];
    EXPECT_EQ(kTouchStationary, still.phase);
    EXPECT_FLOAT_EQ(0.0f, still.deltaPosition.x);
    EXPECT_FLOAT_EQ(0.0f, still.deltaPosition.y);

    // A move after a stationary report in the same interval wins.
    m_Screen.Stay(finger, 1.1);
    m_Screen.Move(finger, 105.0f, 98.0f, 1.12);
    Frame();
    EXPECT_EQ(kTouchMoved, ShownPhase());

    m_Screen.End(finger, 1.2);
    Frame();
    EXPECT_EQ(kTouchEnded, ShownPhase());
    Frame();
    EXPECT_EQ(0, GetTouchCount());
}

TEST_F(TouchInputTest, FingerIndicesAreSlotsAndAreReused)
{
    const SimulatedTouch* a = m_Screen.Begin(10.0f, 10.0f, 1.0);
    const SimulatedTouch* b = m_Screen.Begin(50.0f, 50.0f, 1.0);
    Frame();
    std::vector<Touch> both = Shown();
    ASSERT_EQ(2u, both.size());
    EXPECT_EQ(0, both[0].fingerId);
    EXPECT_EQ(1, both[1].fingerId);

    m_Screen.End(a, 1.1);
    Frame();
    // The first frame shows the touch as ended, and this one lets that report pass, so the new
    // finger can take slot 0.
    Frame();
    const SimulatedTouch* c = m_Screen.Begin(200.0f, 10.0f, 1.3);
    Frame();
    std::vector<Touch> later = Shown();
    ASSERT_EQ(2u, later.size());
    // The list is in slot order, not in order of arrival: the newer finger comes first because it
    // took slot 0.
    EXPECT_EQ(0, later[0].fingerId) << "the new touch takes the freed slot";
    EXPECT_FLOAT_EQ(400.0f, later[0].position.x);
    EXPECT_EQ(kTouchBegan, later[0].phase);
    EXPECT_EQ(1, later[1].fingerId);
    EXPECT_EQ(kTouchStationary, later[1].phase);
    m_Screen.End(b, 1.4);
    m_Screen.End(c, 1.4);
}

TEST_F(TouchInputTest, TouchYGrowsUpwardFromTheBottomOfTheScreen)
{
    m_Screen.Begin(0.0f, 0.0f, 1.0);
    m_Screen.Begin(0.0f, 480.0f, 1.0);
    Frame();
    std::vector<Touch> touches = Shown();
    ASSERT_EQ(2u, touches.size());
    // The top edge gives the full height, 960, not 959, and the bottom edge gives 960 - 480 * 2 =
    // 0.
    EXPECT_FLOAT_EQ(kScreenHeight, touches[0].position.y);
    EXPECT_FLOAT_EQ(0.0f, touches[1].position.y);
}

TEST_F(TouchInputTest, ASeventeenthTouchIsIgnoredUntilASlotFrees)
{
    std::vector<const SimulatedTouch*> fingers;
    // One finger more than the 16 slots. Slots are filled in order, so finger 3 sits in slot 3.
    for (int i = 0; i < 17; ++i)
        fingers.push_back(m_Screen.Begin(static_cast<float>(i), 1.0f, 1.0));
    Frame();
    EXPECT_EQ(16, GetTouchCount());
    EXPECT_EQ(16, GetActiveTouchCount());

    m_Screen.End(fingers[3], 1.1);
    Frame();
    Frame();
    // The next event frees slot 3; the seventeenth finger's move then takes it.
    m_Screen.Move(fingers[16], 30.0f, 1.0f, 1.2);
    Frame();
    Touch touch;
    bool found = false;
    for (int i = 0; GetTouch(i, touch); ++i)
    {
        if (touch.fingerId == 3)
        {
            found = true;
            // Shown as moved and not as began, since its Began event found no slot; x is 30 * 2 =
            // 60.
            EXPECT_EQ(kTouchMoved, touch.phase);
            EXPECT_FLOAT_EQ(60.0f, touch.position.x);
        }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(16, GetActiveTouchCount());
}

TEST_F(TouchInputTest, ATouchMissingFromTheEventIsCancelledAsStale)
{
    LogCapture log;
    SimulatedTouch lost;
    lost.location = SimulatedPoint{5.0f, 5.0f};
    lost.previousLocation = lost.location;
    // Called directly, without the simulated screen, so that the next event can leave out a touch
    // that never ended. The second argument lists all current touches, and absence from it marks a
    // touch as stale.
    ProcessTouches({&lost}, {&lost});
    SimulatedTouch other;
    other.timestamp = 0.5;
    ProcessTouches({&other}, {&other});
    Frame();
    std::vector<Touch> touches = Shown();
    ASSERT_EQ(2u, touches.size());
    // The lost touch still holds its slot while it is reported as cancelled, so the new one comes
    // second. Only the new one counts as active.
    EXPECT_EQ(kTouchCanceled, touches[0].phase);
    EXPECT_EQ(kTouchBegan, touches[1].phase);
    EXPECT_EQ(1u, log.Count("Stale touch detected!"));
    std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(kLogModeError, entries[0].mode);
    EXPECT_EQ(1, GetActiveTouchCount());
}

TEST_F(TouchInputTest, TimeRunningBackwardsCountsAsNoTime)
{
    SimulatedTouch touch;
    touch.timestamp = 5.0;
    ProcessTouches({&touch}, {&touch});
    Frame();
    touch.phase = kSimulatedTouchMoved;
    touch.timestamp = 4.0;
    ProcessTouches({&touch}, {&touch});
    // The step from 5.0 to 4.0 adds nothing, but 4.0 becomes the new base, so this step adds 0.5.
    // Had 5.0 stayed the base, the total would be zero.
    touch.timestamp = 4.5;
    ProcessTouches({&touch}, {&touch});
    Frame();
    Touch shown;
    ASSERT_TRUE(GetTouch(0, shown));
    EXPECT_EQ(kTouchMoved, shown.phase);
    EXPECT_NEAR(0.5f, shown.deltaTime, 1e-6f) << "only the forward step counts";
}

TEST_F(TouchInputTest, AccelerationBatchesHoldOneIntervalsSamples)
{
    AddAccelerationSample(0.1f, 0.2f, -1.0f, 10.0);
    AddAccelerationSample(0.3f, 0.2f, -1.0f, 10.05);
    Frame();
    Acceleration event;
    ASSERT_EQ(2, GetAccelerationEventCount());
    ASSERT_TRUE(GetAccelerationEvent(0, event));
    EXPECT_EQ(0.0f, event.deltaTime) << "the first sample after start";
    ASSERT_TRUE(GetAccelerationEvent(1, event));
    EXPECT_NEAR(0.05f, event.deltaTime, 1e-6f);
    // The current acceleration is the newest sample, not an average of the batch.
    EXPECT_EQ(0.3f, GetCurrentAcceleration().x);
    EXPECT_FALSE(GetAccelerationEvent(2, event));
    EXPECT_FALSE(GetAccelerationEvent(-1, event));

    // An interval without samples shows the previous batch again.
    Frame();
    EXPECT_EQ(2, GetAccelerationEventCount());

    AddAccelerationSample(0.5f, 0.0f, 0.0f, 10.2);
    Frame();
    // The new batch replaces the old one instead of growing it to three; the time is 10.2 - 10.05
    // = 0.15.
    ASSERT_EQ(1, GetAccelerationEventCount());
    ASSERT_TRUE(GetAccelerationEvent(0, event));
    EXPECT_EQ(0.5f, event.acc.x);
    EXPECT_NEAR(0.15f, event.deltaTime, 1e-6f) << "measured from the last sample of an earlier interval";
}

TEST_F(TouchInputTest, MultiTouchSwitchAndOrientationUseTheViewAndDevice)
{
    m_View.multipleTouchEnabled = false;
    SetMultiTouchEnabled(true);
    EXPECT_TRUE(m_View.multipleTouchEnabled);
    EXPECT_TRUE(IsMultiTouchEnabled());
    // The switch keeps its own value: without a view it still turns off, while the view's flag
    // stays as it was.
    s_View = nullptr;
    SetMultiTouchEnabled(false);
    EXPECT_FALSE(IsMultiTouchEnabled());
    EXPECT_TRUE(m_View.multipleTouchEnabled) << "no view, nothing set";

    EXPECT_EQ(0, GetDeviceOrientation()) << "no application";
    SimulatedApplication application;
    SetSharedApplication(&application);
    application.SetDeviceOrientation(4);
    EXPECT_FALSE(application.IsGeneratingDeviceOrientationNotifications());
    // Asking for the orientation is what turns the device notifications on; ShutdownInput turns
    // them off again.
    EXPECT_EQ(4, GetDeviceOrientation());
    EXPECT_TRUE(application.IsGeneratingDeviceOrientationNotifications());
    ShutdownInput();
    EXPECT_FALSE(application.IsGeneratingDeviceOrientationNotifications());
    // The application is a local object, so the global pointer to it must be cleared before the
    // test returns.
    SetSharedApplication(nullptr);
}

// Mouse emulation.

TEST_F(TouchInputTest, AHeldTouchPressesDragsAndReleasesButtonZero)
{
    const SimulatedTouch* finger = m_Screen.Begin(10.0f, 10.0f, 1.0);
    Frame();
    // Key codes 323, 324 and 325 are mouse buttons 0, 1 and 2, held by one, two and three fingers.
    EXPECT_TRUE(m_Input->GetKeyDown(323));
    EXPECT_FLOAT_EQ(20.0f, m_Input->GetMousePosition().x);
    EXPECT_FLOAT_EQ(kScreenHeight - 20.0f, m_Input->GetMousePosition().y);
    std::vector<InputEvent> events = TakeGUIEvents();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(InputEvent::kMouseDrag, events[0].type) << "the jump from the origin, queued before the button";
    EXPECT_EQ(InputEvent::kMouseDown, events[1].type);
    EXPECT_EQ(0, events[1].button);
    EXPECT_FLOAT_EQ(20.0f, events[1].mousePosition.y) << "GUI y from the top";
    EXPECT_EQ(1.0f, events[1].pressure);
    EXPECT_EQ(1, events[1].clickCount);

    m_Screen.Move(finger, 15.0f, 10.0f, 1.05);
    Frame();
    EXPECT_TRUE(m_Input->GetKey(323));
    EXPECT_FALSE(m_Input->GetKeyDown(323));
    // From 10 to 15 points at scale 2 is 10 pixels.
    EXPECT_FLOAT_EQ(10.0f, m_Input->GetMouseDelta().x);
    events = TakeGUIEvents();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(InputEvent::kMouseDrag, events[0].type);
    EXPECT_EQ(0, events[0].button);

    Frame();
    EXPECT_TRUE(TakeGUIEvents().empty()) << "a still finger moves nothing";

    m_Screen.End(finger, 1.2);
    Frame();
    EXPECT_TRUE(m_Input->GetKeyUp(323));
    EXPECT_FALSE(m_Input->GetKey(323));
    events = TakeGUIEvents();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(InputEvent::kMouseUp, events[0].type);
    Frame();
    EXPECT_FLOAT_EQ(30.0f, m_Input->GetMousePosition().x) << "the mouse stays where the touch was";
    EXPECT_EQ(0.0f, m_Input->GetMouseDelta().x);
}

TEST_F(TouchInputTest, ASecondFingerHoldsButtonOneAndDragsCarryIt)
{
    const SimulatedTouch* first = m_Screen.Begin(100.0f, 100.0f, 1.0);
    Frame();
    // Discards the first finger's events, so the next call holds only what the second finger
    // causes.
    TakeGUIEvents();
    const SimulatedTouch* second = m_Screen.Begin(200.0f, 100.0f, 1.1);
    Frame();
    EXPECT_TRUE(m_Input->GetKeyDown(324));
    EXPECT_TRUE(m_Input->GetKey(323));
    EXPECT_FALSE(m_Input->GetKey(325));
    std::vector<InputEvent> events = TakeGUIEvents();
    ASSERT_EQ(2u, events.size());
    // The mouse sits at the average of the fingers, so the second one moves it from 100 to (100 +
    // 200) / 2 = 150 points. That jump is queued as a drag ahead of the button press.
    EXPECT_EQ(InputEvent::kMouseDrag, events[0].type);
    EXPECT_EQ(1, events[0].button & 1);
    EXPECT_EQ(InputEvent::kMouseDown, events[1].type);
    EXPECT_EQ(1, events[1].button);

    // Moving apart symmetrically keeps the average: no mouse movement.
    m_Screen.Move(first, 90.0f, 100.0f, 1.2);
    // (90 + 210) / 2 is still 150.
    m_Screen.Move(second, 210.0f, 100.0f, 1.2);
    Frame();
    EXPECT_EQ(0.0f, m_Input->GetMouseDelta().x);
    EXPECT_EQ(0.0f, m_Input->GetMouseDelta().y);
    EXPECT_TRUE(TakeGUIEvents().empty());

    const SimulatedTouch* third = m_Screen.Begin(150.0f, 300.0f, 1.3);
    Frame();
    EXPECT_TRUE(m_Input->GetKeyDown(325));
    // The third finger shifts the average y from 100 to about 167 points, so drags may be queued
    // here; the loop checks the button and not the number of events.
    for (const InputEvent& event : TakeGUIEvents())
        EXPECT_NE(2, event.button) << "button 2 gives no GUI events";
    m_Screen.End(third, 1.4);
    m_Screen.End(second, 1.4);
    Frame();
    EXPECT_TRUE(m_Input->GetKeyUp(325));
    EXPECT_TRUE(m_Input->GetKeyUp(324));
    // Lifting two fingers in one interval releases both of their buttons, while the remaining
    // finger keeps button 0 down.
    EXPECT_TRUE(m_Input->GetKey(323));
    m_Screen.End(first, 1.5);
}

TEST_F(TouchInputTest, ADoubleTapReportsClickCountTwo)
{
    const SimulatedTouch* tap = m_Screen.Begin(50.0f, 50.0f, 1.0, 1);
    m_Screen.End(tap, 1.05);
    Frame();
    // The tap needs two frames, one for its start and one for its held-back end, before its events
    // can be discarded.
    Frame();
    TakeGUIEvents();
    // The last argument is the tap count, which comes out as the click count of the press.
    m_Screen.Begin(50.0f, 50.0f, 1.2, 2);
    Frame();
    std::vector<InputEvent> events = TakeGUIEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(InputEvent::kMouseDown, events.back().type);
    EXPECT_EQ(2, events.back().clickCount);
}
} // namespace
