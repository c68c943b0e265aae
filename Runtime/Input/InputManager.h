#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/DynamicBitset.h"
#include "Runtime/Input/InputAxis.h"
#include "Runtime/Math/Vector2f.h"

#include <string>
#include <vector>

// The project's named input axes and the frame's key, mouse, joystick, window and text-input
// state that scripts read. Key codes run from 0 (no key) to 569; the mouse buttons are 323 to
// 329. Main thread only.
class InputManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(InputManager, GlobalGameManager, 13)
    DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr int kKeyCount = 570;
    static constexpr int kMouseButton0 = 323;
    static constexpr int kJoystickCount = 12;
    static constexpr int kJoystickAxisCount = 20;

    InputManager(MemoryLabel label, ObjectCreationMode mode);

    // Drops every axis and puts back the default ones.
    void ResetDefaults() override;
    // Forgets all input state.
    void CheckConsistency() override;

    // Keys. GetKey: held, or pressed this frame (so a press and release within one frame still
    // reads as held in it). Codes outside the table read as not pressed.
    bool GetKey(int code) const;
    bool GetKeyDown(int code) const;
    bool GetKeyUp(int code) const;
    void SetKeyState(int code, bool down);
    bool GetAnyKey() const;
    bool GetAnyKeyDown() const;
    const DynamicBitset& GetHeldKeys() const { return m_CurrentKeyState; }
    const DynamicBitset& GetKeysDown() const { return m_ThisFrameKeyDown; }
    const DynamicBitset& GetKeysUp() const { return m_ThisFrameKeyUp; }

    // Axes and buttons by exact name; an unknown name gives 0 or false.
    float GetAxis(const std::string& name) const;
    float GetAxisRaw(const std::string& name) const;
    bool GetButton(const std::string& name) const;
    bool GetButtonDown(const std::string& name) const;
    bool GetButtonUp(const std::string& name) const;

    std::vector<InputAxis>& GetAxes() { return m_Axes; }
    const std::vector<InputAxis>& GetAxes() const { return m_Axes; }
    static void MakeDefaultAxes(std::vector<InputAxis>& axes);

    // The key-name tables: 0 for an unknown name, the empty string for a code without a name.
    static int KeyNameToCode(const std::string& name);
    static const std::string& KeyCodeToName(int code);
    // Fills both tables; only the first call does anything.
    static void BuildKeyNameTables();

    // 0 when either index is out of range.
    float GetJoystickAxis(int joystick, int axis) const;
    void SetJoystickAxis(int joystick, int axis, float value);

    // Per frame while the world is playing: the joystick aggregate, then every axis in order.
    void Update();
    void Update(float deltaTime);
    // End of every frame: this frame's key edges, mouse and window movement and typed text go.
    void EndFrame();
    void ResetInputState();

    Vector2f GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(const Vector2f& delta) { m_MouseDelta = delta; }
    float GetScrollWheel() const { return m_ScrollWheel; }
    void SetScrollWheel(float scroll) { m_ScrollWheel = scroll; }
    Vector2f GetMousePosition() const { return m_MousePosition; }
    void SetMousePosition(const Vector2f& position) { m_MousePosition = position; }
    Vector2f GetWindowMovement() const { return m_WindowMovement; }
    void SetWindowMovement(const Vector2f& movement) { m_WindowMovement = movement; }

    const std::string& GetInputString() const { return m_InputString; }
    void SetInputString(const std::string& text) { m_InputString = text; }
    const std::string& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionString(const std::string& text) { m_CompositionString = text; }
    Vector2f GetCompositionCursorPos() const { return m_CompositionCursorPos; }
    void SetCompositionCursorPos(const Vector2f& position) { m_CompositionCursorPos = position; }
    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool input) { m_TextFieldInput = input; }
    bool GetEatKeyPressOnTextFieldFocus() const { return m_EatKeyPressOnTextFieldFocus; }
    void SetEatKeyPressOnTextFieldFocus(bool eat) { m_EatKeyPressOnTextFieldFocus = eat; }
    int GetIMECompositionMode() const { return m_IMECompositionMode; }
    void SetIMECompositionMode(int mode) { m_IMECompositionMode = mode; }
    bool GetIMEIsSelected() const { return m_IMEIsSelected; }
    void SetIMEIsSelected(bool selected) { m_IMEIsSelected = selected; }

    bool ShouldQuit() const { return m_ShouldQuit; }
    void QuitApplication() { m_ShouldQuit = true; }
    void CancelQuitApplication() { m_ShouldQuit = false; }

private:
    std::vector<InputAxis> m_Axes;
    DynamicBitset m_CurrentKeyState;
    DynamicBitset m_ThisFrameKeyDown;
    DynamicBitset m_ThisFrameKeyUp;
    Vector2f m_MouseDelta;
    float m_ScrollWheel;
    Vector2f m_MousePosition;
    Vector2f m_WindowMovement;
    // Row 0 holds, per axis, the value of largest magnitude over rows 1 to 11.
    std::vector<std::vector<float>> m_JoystickPos;
    std::string m_InputString;
    std::string m_CompositionString;
    Vector2f m_CompositionCursorPos;
    bool m_TextFieldInput;
    bool m_EatKeyPressOnTextFieldFocus;
    int m_IMECompositionMode;
    bool m_IMEIsSelected;
    bool m_ShouldQuit;
};

InputManager& GetInputManager();
// Null while no input manager is in the manager table.
InputManager* GetInputManagerPtr();

void RegisterInputManagerClass();
void RegisterInputManagerCallbacks();
