/*
 * Sends simulated finger events through a GL view and checks what touch input reports afterwards.
 * The simulated screen passes events to its responder, the view, which hands them to touch input,
 * and the checks read them after the next UpdateTouchFrame. The second test uses a screen without
 * a responder and looks only at the addresses it gives out.
 */
#include "Classes/AppController.h"

#include "Platform/Device/SimulatedTouch.h"
#include "Runtime/Input/TouchInput.h"

#include <gtest/gtest.h>

namespace
{
TEST(TouchForwarding, TheGLViewHandsEachTouchEventToTouchInput)
{
    // Touch input state lives outside the view, so it is initialized before the test and again at
    // its end.
    InitInput();
    EAGLView view(SimulatedRect{0.0f, 0.0f, 320.0f, 480.0f});
    EXPECT_TRUE(view.multipleTouchEnabled);
    SimulatedTouchScreen screen;
    screen.SetResponder(&view);

    const SimulatedTouch* finger = screen.Begin(10.0f, 10.0f, 1.0);
    const SimulatedTouch* other = screen.Begin(20.0f, 10.0f, 1.0);
    UpdateTouchFrame();
    EXPECT_EQ(2, GetTouchCount());
    screen.Move(finger, 12.0f, 10.0f, 1.1);
    screen.Cancel(other, 1.1);
    UpdateTouchFrame();
    Touch touch;
    ASSERT_TRUE(GetTouch(0, touch));
    EXPECT_EQ(kTouchMoved, touch.phase);
    ASSERT_TRUE(GetTouch(1, touch));
    EXPECT_EQ(kTouchCanceled, touch.phase);
    screen.End(finger, 1.2);
    UpdateTouchFrame();
    ASSERT_TRUE(GetTouch(0, touch));
    EXPECT_EQ(kTouchEnded, touch.phase);
    // The ended touch can still be read this frame, yet no longer counts as active.
    EXPECT_EQ(0, GetActiveTouchCount());
    InitInput();
}

// Touch input still holds a lifted touch's address until its slot frees; the next finger must
// not come back at that address.
TEST(TouchForwarding, ANewFingerNeverReusesALiftedTouchsAddress)
{
    SimulatedTouchScreen screen;
    const SimulatedTouch* lifted = screen.Begin(1.0f, 1.0f, 1.0);
    screen.End(lifted, 1.1);
    for (int i = 0; i < 20; ++i)
    {
        const SimulatedTouch* next = screen.Begin(2.0f, 2.0f, 1.2);
        EXPECT_NE(lifted, next);
        screen.End(next, 1.3);
    }
    EXPECT_EQ(0u, screen.GetTouchDownCount());
    EXPECT_FALSE(screen.Move(lifted, 3.0f, 3.0f, 1.4)) << "a lifted touch is not down";
}
} // namespace
