/*
 * Steps an input axis by one frame and serializes its settings. Update picks one source by m_Type:
 * keys build on the value left by the last frame, while mouse, joystick and window input compute
 * it afresh from the current reading. Inversion is undone before that switch and put back after
 * it, so the branches work on plain signs. Transfer uses one field list for all four transfer
 * types and converts button codes to and from key names.
 */
#include "Runtime/Input/InputAxis.h"

#include "Runtime/Input/InputManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include <algorithm>
#include <cmath>

namespace
{
// Type-tree flag of the managers' settings fields.
constexpr int kManagerSettingMetaFlag = 0x800;

// A button stored by its key name: a code without a name writes "", a name that is not in the
// table reads as 0.
template <class TransferFunction>
void TransferKeyName(TransferFunction& transfer, int& code, const char* name, int metaFlags = 0)
{
    std::string keyName;
    if (transfer.IsWriting())
        keyName = InputManager::KeyCodeToName(code);
    // Runs on every pass, so a transfer that neither reads nor writes still meets the field as a
    // string.
    transfer.Transfer(keyName, name, metaFlags);
    if (transfer.IsReading())
        code = InputManager::KeyNameToCode(keyName);
}
} // namespace

template <class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_DescriptiveName, "descriptiveName");
    transfer.Transfer(m_DescriptiveNegativeName, "descriptiveNegativeName");
    TransferKeyName(transfer, m_NegativeButton, "negativeButton", kManagerSettingMetaFlag);
    TransferKeyName(transfer, m_PositiveButton, "positiveButton", kManagerSettingMetaFlag);
    TransferKeyName(transfer, m_AltNegativeButton, "altNegativeButton");
    TransferKeyName(transfer, m_AltPositiveButton, "altPositiveButton");
    transfer.Transfer(m_Gravity, "gravity");
    transfer.Transfer(m_DeadZone, "dead");
    transfer.Transfer(m_Sensitivity, "sensitivity", kManagerSettingMetaFlag);
    transfer.Transfer(m_Snap, "snap");
    transfer.Transfer(m_Invert, "invert");
    transfer.Align();
    transfer.Transfer(m_Type, "type", kManagerSettingMetaFlag);
    transfer.Transfer(m_Axis, "axis");
    transfer.Transfer(m_JoystickNumber, "joyNum");
}

// The template body is visible only in this source file, so a transfer type used elsewhere needs
// its instantiation here to link.
template void InputAxis::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void InputAxis::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void InputAxis::Transfer<RemapTransfer>(RemapTransfer&);
template void InputAxis::Transfer<TypeTreeTransfer>(TypeTreeTransfer&);

void InputAxis::ApplyGravity(float deltaTime)
{
    // With zero gravity a released key axis holds its last value.
    if (m_Gravity == 0.0f)
        return;
    const float step = m_Gravity * deltaTime;
    if (m_Value > 0.0f)
    {
        m_Value -= step;
        // With gravity 3 and a 0.02 s frame the step is 0.06, so 0.05 would become -0.01; without
        // the clamp the value would swing around 0.
        if (m_Value < 0.0f)
            m_Value = 0.0f;
    }
    else if (m_Value < 0.0f)
    {
        m_Value += step;
        if (m_Value > 0.0f)
            m_Value = 0.0f;
    }
}

void InputAxis::Update(const InputManager& input, float deltaTime)
{
    // Between frames the stored value is the inverted one; accumulate on the plain one.
    if (m_Invert)
        m_Value = -m_Value;

    switch (m_Type)
    {
    case kKeyOrButton:
    {
        const bool positive = input.GetKey(m_PositiveButton) || input.GetKey(m_AltPositiveButton);
        const bool negative = input.GetKey(m_NegativeButton) || input.GetKey(m_AltNegativeButton);
        if (positive && !negative)
        {
            m_RawValue = 1.0f;
            // The snapping frame only sets 0; growth towards 1 starts on the next one.
            if (m_Snap && m_Value < 0.0f)
                m_Value = 0.0f;
            else
            {
                m_Value += deltaTime * m_Sensitivity;
                // Gravity helps while the value is still on the opposite side. With sensitivity
                // and gravity 3 and a 0.1 s frame, -0.5 goes to -0.2, then to 0.1.
                if (m_Value < 0.0f)
                    m_Value += deltaTime * m_Gravity;
                m_Value = std::min(m_Value, 1.0f);
            }
        }
        else if (negative && !positive)
        {
            m_RawValue = -1.0f;
            if (m_Snap && m_Value > 0.0f)
                m_Value = 0.0f;
            else
            {
                m_Value -= deltaTime * m_Sensitivity;
                if (m_Value > 0.0f)
                    m_Value -= deltaTime * m_Gravity;
                m_Value = std::max(m_Value, -1.0f);
            }
        }
        else if (positive && negative)
        {
            // Opposite keys cancel in the raw value only; m_Value stays where it is, without
            // gravity.
            m_RawValue = 0.0f;
        }
        else
        {
            m_RawValue = 0.0f;
            ApplyGravity(deltaTime);
        }
        break;
    }
    case kMouseMovement:
    {
        const Vector2f delta = input.GetMouseDelta();
        // Any axis other than 0 or 1 reads the scroll wheel. The result is not clamped or scaled
        // by deltaTime.
        m_RawValue = m_Axis == 0 ? delta.x : (m_Axis == 1 ? delta.y : input.GetScrollWheel());
        m_Value = m_RawValue * m_Sensitivity;
        break;
    }
    case kJoystickAxis:
    {
        m_RawValue = input.GetJoystickAxis(m_JoystickNumber, m_Axis);
        // Sensitivity applies before the clamp and the dead zone. What lies outside the dead zone
        // is stretched back to the full range: with a dead zone of 0.2, 0.6 becomes 0.4 / 0.8 =
        // 0.5.
        float value = m_RawValue * m_Sensitivity;
        value = std::max(-1.0f, std::min(value, 1.0f));
        // A dead zone of 1 covers the whole range; the formula would divide by zero at its edge.
        if ((-m_DeadZone < value && value < m_DeadZone) || m_DeadZone >= 1.0f)
            m_Value = 0.0f;
        else
            m_Value = (value < 0.0f ? -1.0f : 1.0f) * (std::fabs(value) - m_DeadZone) / (1.0f - m_DeadZone);
        break;
    }
    case kWindowMovement:
    {
        const Vector2f movement = input.GetWindowMovement();
        m_RawValue = m_Axis == 0 ? movement.x : movement.y;
        m_Value = m_RawValue * m_Sensitivity;
        break;
    }
    default:
        break;
    }

    if (m_Invert)
    {
        // A plain 0.5 is stored as -0.5, which the negation at the top turns back next frame.
        m_Value = -m_Value;
        m_RawValue = -m_RawValue;
    }
}
