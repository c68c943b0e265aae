#pragma once

#include "Platform/UIKit/SimulatedViews.h"
#include "Runtime/Math/Rectf.h"

#include <cstdint>
#include <memory>
#include <string>

struct PlatformNotification;

// The on-screen keyboard of scripts: one controller for the process owns a single-line text
// field and a multi-line text view, each with a toolbar carrying a done button, places them above
// the system keyboard and records the keyboard's rectangle. Only one keyboard is up at a time;
// opening another dismisses the first and reuses the views. Main thread only.

class KeyboardDelegate;

// One per managed keyboard: how it was opened. The controller's state is shared by every
// keyboard, so each also keeps the opening it belongs to; once another keyboard has opened it is
// stale: done, not active, and reading the text it last had without touching the views.
class OnScreenKeyboard
{
public:
    OnScreenKeyboard(const std::string& text, int keyboardType, bool autocorrection, bool multiline, bool secure,
                     bool alert, const std::string& textPlaceholder);
    ~OnScreenKeyboard();
    OnScreenKeyboard(const OnScreenKeyboard&) = delete;
    OnScreenKeyboard& operator=(const OnScreenKeyboard&) = delete;

    std::string GetText();
    void SetText(const std::string& text);
    // True shows the keyboard again with the stored kind, flags and placeholder; false hides it.
    void SetActive(bool active);
    bool IsActive() const;
    bool IsDone() const;
    // Still the keyboard of the controller's latest opening.
    bool IsCurrent() const;

    int keyboardType;
    std::string textPlaceholder;
    bool autocorrection;
    bool multiline;
    bool secure;
    bool alert;

private:
    friend class KeyboardDelegate;
    // Makes this the controller's current keyboard, retiring the one before.
    void Open(const std::string& text);
    // The text as GetText reads it, from the view of this keyboard's own kind.
    std::string ReadText(KeyboardDelegate& controller);

    uint64_t m_Generation = 0;
    std::string m_LastText;
};

class KeyboardDelegate : public SimulatedTextInputDelegate
{
public:
    // Null until CreateKeyboardDelegate made it.
    static KeyboardDelegate* Get();

    void ShowKeyboard(int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                      const std::string& textPlaceholder);
    void HideKeyboard();

    // The platform's keyboard notifications; null for the direct call of HideKeyboard.
    void KeyboardDidShow(const PlatformNotification& notification);
    void KeyboardDidChangeFrame(const PlatformNotification& notification);
    void KeyboardWillHide(const PlatformNotification* notification);
    // The done buttons and the text field's return key.
    void TextFieldDone();
    void TextViewDone();
    bool TextFieldShouldReturn(SimulatedTextField& field) override;

    std::string text;
    SimulatedTextView* textView = nullptr;
    SimulatedTextField* textField = nullptr;
    SimulatedView* inputView = nullptr;
    SimulatedToolbar* viewToolbar = nullptr;
    SimulatedToolbar* fieldToolbar = nullptr;
    SimulatedToolbar* toolbar = nullptr;
    bool multiline = false;
    bool active = false;
    bool done = false;
    bool visible = false;

    // Bumped by every opening; the keyboard of the latest one, null when it was destroyed.
    uint64_t generation = 0;
    OnScreenKeyboard* current = nullptr;

private:
    friend void CreateKeyboardDelegate();
    friend void DestroyKeyboardDelegate();
    KeyboardDelegate();
    ~KeyboardDelegate() override;
    void LayoutKeyboardInput(const Rectf& keyboard);

    // The views while they are out of the view tree (retained).
    std::unique_ptr<SimulatedView> m_HeldTextView;
    std::unique_ptr<SimulatedView> m_HeldViewToolbar;
    std::unique_ptr<SimulatedView> m_HeldFieldToolbar;
    unsigned m_Observers[3] = {};
};

// Keyboard kinds 0-7: the platform keyboard type of each is the same number.
constexpr int kKeyboardKindCount = 8;
// Whether a kind's toolbar is hidden under hide-input (kinds 4, 5 and 6 keep theirs).
bool IsToolbarHiddenUnderHideInput(int keyboardKind);

// Process-wide keyboard state.
Rectf GetKeyboardArea();
bool GetKeyboardHideInput();
void SetKeyboardHideInput(bool hide);
// Decided when a keyboard is shown.
bool IsKeyboardToolbarHidden();
// Autorotation flags 1 portrait, 2 upside down, 3 landscape left, 4 landscape right; stored and
// read back only.
bool GetKeyboardAutorotation(int orientation);
void SetKeyboardAutorotation(int orientation, bool allowed);
// False while the controller does not exist.
bool IsKeyboardVisible();

// The shell's operations.
void CreateKeyboardDelegate();
void HideKeyboardBeforeRotation();
void RestoreKeyboardAfterRotation();
void HideKeyboardIfCreated();

// The view the keyboard's views go into: the shell's GL view, unless another is installed (null
// restores the shell's).
void SetKeyboardHostView(SimulatedView* (*hostView)());
// Ends the controller and resets the process-wide state (tests; the player keeps it for good).
void DestroyKeyboardDelegate();
