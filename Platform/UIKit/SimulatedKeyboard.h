#pragma once

#include "Platform/UIKit/SimulatedViews.h"

#include <string>

// The system's on-screen keyboard. It comes up when a text field or a text view becomes first
// responder and goes when that view resigns, and tells the default notification centre on the
// main run loop, as the system does between frames: did-show (the end centre and bounds, as the
// interface sees them), then did-change-frame (the end frame in screen coordinates), and
// will-hide. It is 216 points high in portrait and 162 in landscape, as wide as the interface,
// at the interface's bottom edge. Nothing is drawn. Main thread only.
class SimulatedKeyboard
{
public:
    static constexpr float kPortraitHeight = 216.0f;
    static constexpr float kLandscapeHeight = 162.0f;

    static SimulatedKeyboard& Get();

    // Up for a responder and on screen.
    bool IsShown() const { return m_Responder != nullptr && !m_OffScreen; }
    SimulatedView* GetResponder() const { return m_Responder; }
    // Where the keyboard stands in the interface's coordinates and on the screen, for the status
    // bar's orientation; off screen it lies just below the interface's bottom edge.
    SimulatedRect GetInterfaceFrame() const;
    SimulatedRect GetScreenFrame() const;

    // From the views.
    void ResponderBecame(SimulatedView& view);
    void ResponderResigned(SimulatedView& view);
    void ResponderDestroyed(SimulatedView& view);

    // The test driver and the input script. Each answers false, doing nothing, while no keyboard
    // is shown. TypeText replaces the responder's text as typing it would; PressDone presses the
    // return key of a text field (its delegate decides), or the done button of a shown toolbar
    // for a text view.
    bool TypeText(const std::string& text);
    bool PressDone();
    // The player swipes the keyboard away: a frame change that leaves it below the screen.
    bool MoveOffScreen();
    // The interface turns: the status bar takes the orientation, and a shown keyboard posts its
    // new frame.
    void Rotate(int interfaceOrientation);

private:
    void PostFrameChange();

    SimulatedView* m_Responder = nullptr;
    bool m_OffScreen = false;
};

extern const char* const kKeyboardDidShowNotification;        // "UIKeyboardDidShowNotification"
extern const char* const kKeyboardWillHideNotification;       // "UIKeyboardWillHideNotification"
extern const char* const kKeyboardDidChangeFrameNotification; // "UIKeyboardDidChangeFrameNotification"
extern const char* const kKeyboardCenterEndUserInfoKey;       // "UIKeyboardCenterEndUserInfoKey"
extern const char* const kKeyboardBoundsUserInfoKey;          // "UIKeyboardBoundsUserInfoKey"
extern const char* const kKeyboardFrameEndUserInfoKey;        // "UIKeyboardFrameEndUserInfoKey"
