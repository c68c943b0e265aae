#pragma once

#include "Runtime/Serialize/SerializeTraits.h"

#include <string>

class InputManager;

// One named input axis: which keys, mouse movement, joystick axis or window movement drive it,
// and how its value follows them over time. Several axes may share a name.
class InputAxis
{
public:
    enum Type
    {
        kKeyOrButton = 0,
        kMouseMovement = 1,
        kJoystickAxis = 2,
        kWindowMovement = 3,
    };

    InputAxis() = default;
    explicit InputAxis(const std::string& name) : m_Name(name) {}
    virtual ~InputAxis() = default;
    InputAxis(const InputAxis&) = default;
    InputAxis& operator=(const InputAxis&) = default;

    // Advances the value by one frame of deltaTime seconds from the manager's key, mouse,
    // joystick and window state.
    virtual void Update(const InputManager& input, float deltaTime);

    static const char* GetTypeString() { return "InputAxis"; }
    // Buttons are stored by key name; value and raw value are not stored.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    const std::string& GetDescriptiveName() const { return m_DescriptiveName; }
    void SetDescriptiveName(const std::string& name) { m_DescriptiveName = name; }
    const std::string& GetDescriptiveNegativeName() const { return m_DescriptiveNegativeName; }
    void SetDescriptiveNegativeName(const std::string& name) { m_DescriptiveNegativeName = name; }

    int GetPositiveButton() const { return m_PositiveButton; }
    int GetNegativeButton() const { return m_NegativeButton; }
    int GetAltPositiveButton() const { return m_AltPositiveButton; }
    int GetAltNegativeButton() const { return m_AltNegativeButton; }
    void SetPositiveButton(int code) { m_PositiveButton = code; }
    void SetNegativeButton(int code) { m_NegativeButton = code; }
    void SetAltPositiveButton(int code) { m_AltPositiveButton = code; }
    void SetAltNegativeButton(int code) { m_AltNegativeButton = code; }

    int GetJoystickNumber() const { return m_JoystickNumber; }
    void SetJoystickNumber(int joystick) { m_JoystickNumber = joystick; }
    int GetType() const { return m_Type; }
    void SetType(int type) { m_Type = type; }
    int GetAxis() const { return m_Axis; }
    void SetAxis(int axis) { m_Axis = axis; }

    float GetValue() const { return m_Value; }
    // The raw value for key axes, the value for the other types.
    float GetRawValue() const { return m_Type == kKeyOrButton ? m_RawValue : m_Value; }
    float GetStoredRawValue() const { return m_RawValue; }
    void ResetValue()
    {
        m_Value = 0.0f;
        m_RawValue = 0.0f;
    }

    float GetGravity() const { return m_Gravity; }
    void SetGravity(float gravity) { m_Gravity = gravity; }
    float GetDeadZone() const { return m_DeadZone; }
    void SetDeadZone(float deadZone) { m_DeadZone = deadZone; }
    float GetSensitivity() const { return m_Sensitivity; }
    void SetSensitivity(float sensitivity) { m_Sensitivity = sensitivity; }
    bool GetSnap() const { return m_Snap; }
    void SetSnap(bool snap) { m_Snap = snap; }
    bool GetInvert() const { return m_Invert; }
    void SetInvert(bool invert) { m_Invert = invert; }

private:
    // Moves a resting key axis towards 0 at gravity speed, never past it.
    void ApplyGravity(float deltaTime);

    std::string m_Name;
    std::string m_DescriptiveName;
    std::string m_DescriptiveNegativeName;
    int m_PositiveButton = 0;
    int m_NegativeButton = 0;
    int m_AltPositiveButton = 0;
    int m_AltNegativeButton = 0;
    int m_JoystickNumber = 0;
    int m_Type = kKeyOrButton;
    float m_Value = 0.0f;
    float m_RawValue = 0.0f;
    int m_Axis = 0;
    float m_Gravity = 0.0f;
    float m_DeadZone = 0.001f;
    float m_Sensitivity = 0.1f;
    bool m_Snap = false;
    bool m_Invert = false;
};

// Axes hold no references to objects.
template <>
struct SerializeTraits<InputAxis>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMayContainPPtr = false;
    static const char* GetTypeString() { return InputAxis::GetTypeString(); }
    template <class TransferFunction>
    static void Transfer(InputAxis& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};
