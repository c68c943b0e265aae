/*
 * Tracks which keys, mouse buttons and joystick buttons are down, the joystick axis values and a
 * list of named axes, and answers queries by key code or axis name. Input arrives through the
 * setters. Update folds the joysticks into row 0 and then advances each axis, and EndFrame clears
 * the per-frame edges and movement. All buttons share one code range, so the same bitsets serve
 * every device. Axes store codes, which static tables translate from key names.
 */
#include "Runtime/Input/InputManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace
{
// Type-tree flag of the managers' settings fields.
constexpr int kManagerSettingMetaFlag = 0x800;

struct KeyNameTables
{
    std::map<int, std::string> codeToName;
    std::map<std::string, int> nameToCode;
};

KeyNameTables& GetKeyNameTables()
{
    static KeyNameTables tables;
    return tables;
}

std::once_flag s_KeyNameTablesBuilt;

// Codes left out get no entry, such as 65 to 90, the ASCII capitals. KeyNameToCode("a") therefore
// gives 97, while KeyNameToCode("A") gives 0.
void FillKeyNames(std::map<int, std::string>& names)
{
    names[8] = "backspace";
    names[9] = "tab";
    names[12] = "clear";
    names[13] = "return";
    names[19] = "pause";
    names[27] = "escape";
    names[32] = "space";
    // Printable characters name themselves; '%' (37) has no key.
    for (int code = 33; code <= 64; ++code)
        if (code != 37)
            names[code] = std::string(1, static_cast<char>(code));
    for (int code = 91; code <= 122; ++code)
        names[code] = std::string(1, static_cast<char>(code));
    names[127] = "delete";
    for (int n = 0; n <= 95; ++n)
        names[160 + n] = FormatString("world %d", n);
    for (int n = 0; n <= 9; ++n)
        names[256 + n] = FormatString("[%d]", n);
    names[266] = "[.]";
    names[267] = "[/]";
    names[268] = "[*]";
    names[269] = "[-]";
    names[270] = "[+]";
    names[271] = "enter";
    names[272] = "equals";
    const char* const navigation[] = {"up", "down", "right", "left", "insert", "home", "end", "page up", "page down"};
    // Nine names fill 273 ("up") to 281 ("page down"). The function keys below count from 281 with
    // n starting at 1, so "f1" is 282 and "f15" is 296.
    for (int i = 0; i < 9; ++i)
        names[273 + i] = navigation[i];
    for (int n = 1; n <= 15; ++n)
        names[281 + n] = FormatString("f%d", n);
    const char* const modifiers[] = {"numlock",     "caps lock",  "scroll lock", "right shift", "left shift",
                                     "right ctrl",  "left ctrl",  "right alt",   "left alt",    "right cmd",
                                     "left cmd",    "left super", "right super", "alt gr",      "compose",
                                     "help",        "print screen", "sys req",   "break",       "menu",
                                     "power",       "euro",       "undo"};
    for (int i = 0; i < 23; ++i)
        names[300 + i] = modifiers[i];
    for (int n = 0; n <= 6; ++n)
        names[323 + n] = FormatString("mouse %d", n);
    // Each joystick takes 20 codes: joystick 2 button 3 is 330 + 40 + 3 = 373, and the last code
    // is 330 + 220 + 19 = 569, just inside kKeyCount. Raising the joystick count means raising
    // kKeyCount too, or InRange rejects the new codes.
    for (int joystick = 0; joystick < InputManager::kJoystickCount; ++joystick)
        for (int button = 0; button < 20; ++button)
            names[330 + 20 * joystick + button] = joystick == 0
                                                      ? FormatString("joystick button %d", button)
                                                      : FormatString("joystick %d button %d", joystick, button);
}

// Key names become codes here, so later queries need no key-name lookup. A name the tables don't
// know becomes code 0 without an error.
InputAxis KeyAxis(const char* name, const char* positive, const char* negative, const char* altPositive,
                  const char* altNegative)
{
    InputAxis axis(name);
    axis.SetType(InputAxis::kKeyOrButton);
    axis.SetPositiveButton(InputManager::KeyNameToCode(positive));
    axis.SetNegativeButton(InputManager::KeyNameToCode(negative));
    axis.SetAltPositiveButton(InputManager::KeyNameToCode(altPositive));
    axis.SetAltNegativeButton(InputManager::KeyNameToCode(altNegative));
    axis.SetGravity(3.0f);
    axis.SetSensitivity(3.0f);
    axis.SetSnap(true);
    return axis;
}

InputAxis ButtonAxis(const char* name, const char* positive, const char* altPositive)
{
    InputAxis axis(name);
    axis.SetType(InputAxis::kKeyOrButton);
    axis.SetPositiveButton(InputManager::KeyNameToCode(positive));
    axis.SetAltPositiveButton(InputManager::KeyNameToCode(altPositive));
    axis.SetGravity(1000.0f);
    axis.SetSensitivity(1000.0f);
    return axis;
}

InputAxis MovementAxis(const char* name, int type, int axisIndex)
{
    InputAxis axis(name);
    axis.SetType(type);
    axis.SetAxis(axisIndex);
    axis.SetDeadZone(0.0f);
    axis.SetSensitivity(0.1f);
    return axis;
}

InputAxis JoystickAxis(const char* name, int axisIndex, bool invert)
{
    InputAxis axis(name);
    axis.SetType(InputAxis::kJoystickAxis);
    axis.SetAxis(axisIndex);
    axis.SetSensitivity(1.0f);
    axis.SetDeadZone(0.19f);
    axis.SetGravity(0.0f);
    axis.SetInvert(invert);
    return axis;
}

bool InRange(int code)
{
    return code >= 0 && code < InputManager::kKeyCount;
}
} // namespace

void InputManager::BuildKeyNameTables()
{
    // The callable must not reach KeyNameToCode or KeyCodeToName: both enter call_once on this
    // same flag, and a nested call could deadlock. Other threads wait until both tables are
    // complete, and later lookups only read them, so they take no lock.
    std::call_once(s_KeyNameTablesBuilt, []() {
        KeyNameTables& tables = GetKeyNameTables();
        FillKeyNames(tables.codeToName);
        // A name entered twice keeps the later code.
        tables.nameToCode.clear();
        for (const auto& [code, name] : tables.codeToName)
            tables.nameToCode[name] = code;
    });
}

int InputManager::KeyNameToCode(const std::string& name)
{
    BuildKeyNameTables();
    const KeyNameTables& tables = GetKeyNameTables();
    const auto found = tables.nameToCode.find(name);
    return found != tables.nameToCode.end() ? found->second : 0;
}

const std::string& InputManager::KeyCodeToName(int code)
{
    // The result is a reference, so a miss needs a string that outlives the call. A hit refers
    // into the map, which stays unchanged once built.
    static const std::string kNoName;
    BuildKeyNameTables();
    const KeyNameTables& tables = GetKeyNameTables();
    const auto found = tables.codeToName.find(code);
    return found != tables.codeToName.end() ? found->second : kNoName;
}

// Appends without clearing, so ResetDefaults empties the list first; otherwise each reset would
// add another 17 axes. Horizontal, Vertical, Fire1 to Fire3 and Jump occur twice, once for keys or
// mouse and once for a joystick. The queries look at every axis with the name, so either device
// works.
void InputManager::MakeDefaultAxes(std::vector<InputAxis>& axes)
{
    axes.push_back(KeyAxis("Horizontal", "right", "left", "d", "a"));
    axes.push_back(KeyAxis("Vertical", "up", "down", "w", "s"));
    axes.push_back(ButtonAxis("Fire1", "left ctrl", "mouse 0"));
    axes.push_back(ButtonAxis("Fire2", "left alt", "mouse 1"));
    axes.push_back(ButtonAxis("Fire3", "left cmd", "mouse 2"));
    axes.push_back(ButtonAxis("Jump", "space", ""));
    axes.push_back(MovementAxis("Mouse X", InputAxis::kMouseMovement, 0));
    axes.push_back(MovementAxis("Mouse Y", InputAxis::kMouseMovement, 1));
    axes.push_back(MovementAxis("Mouse ScrollWheel", InputAxis::kMouseMovement, 2));
    axes.push_back(MovementAxis("Window Shake X", InputAxis::kWindowMovement, 0));
    axes.push_back(MovementAxis("Window Shake Y", InputAxis::kWindowMovement, 1));
    axes.push_back(JoystickAxis("Horizontal", 0, false));
    axes.push_back(JoystickAxis("Vertical", 1, true));
    axes.push_back(ButtonAxis("Fire1", "joystick button 0", ""));
    axes.push_back(ButtonAxis("Fire2", "joystick button 1", ""));
    axes.push_back(ButtonAxis("Fire3", "joystick button 2", ""));
    axes.push_back(ButtonAxis("Jump", "joystick button 3", ""));
}

InputManager::InputManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode),
      m_CurrentKeyState(kKeyCount),
      m_ThisFrameKeyDown(kKeyCount),
      m_ThisFrameKeyUp(kKeyCount),
      m_ScrollWheel(0.0f),
      m_JoystickPos(kJoystickCount, std::vector<float>(kJoystickAxisCount, 0.0f)),
      m_TextFieldInput(false),
      m_EatKeyPressOnTextFieldFocus(true),
      m_IMECompositionMode(0),
      m_IMEIsSelected(false),
      m_ShouldQuit(false)
{
    BuildKeyNameTables();
    MakeDefaultAxes(m_Axes);
}

template <class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Only the axis definitions are transferred here. Held keys, joystick values and movement are
    // run-time state, which CheckConsistency clears.
    transfer.Transfer(m_Axes, "m_Axes", kManagerSettingMetaFlag);
}

IMPLEMENT_OBJECT_SERIALIZE(InputManager)

void InputManager::ResetDefaults()
{
    Super::ResetDefaults();
    m_Axes.clear();
    m_CompositionString.clear();
    MakeDefaultAxes(m_Axes);
}

void InputManager::CheckConsistency()
{
    Super::CheckConsistency();
    ResetInputState();
}

bool InputManager::GetKey(int code) const
{
    return InRange(code) && (m_CurrentKeyState.Test(code) || m_ThisFrameKeyDown.Test(code));
}

bool InputManager::GetKeyDown(int code) const
{
    return InRange(code) && m_ThisFrameKeyDown.Test(code);
}

bool InputManager::GetKeyUp(int code) const
{
    return InRange(code) && m_ThisFrameKeyUp.Test(code);
}

void InputManager::SetKeyState(int code, bool down)
{
    if (!InRange(code))
        return;
    // The old state decides whether this is an edge, so it is read before the last line overwrites
    // it. A repeated press of a held key sets no second down edge. Pressing and releasing code 32
    // within one frame leaves both edge bits set and the held bit clear, so GetKey(32) and
    // GetKeyUp(32) are both true until EndFrame.
    const bool held = m_CurrentKeyState.Test(code);
    if (down && !held)
        m_ThisFrameKeyDown.Set(code);
    if (!down && held)
        m_ThisFrameKeyUp.Set(code);
    m_CurrentKeyState.Set(code, down);
}

bool InputManager::GetAnyKey() const
{
    return m_CurrentKeyState.Any() || m_ThisFrameKeyDown.Any();
}

bool InputManager::GetAnyKeyDown() const
{
    return m_ThisFrameKeyDown.Any();
}

float InputManager::GetAxis(const std::string& name) const
{
    float value = 0.0f;
    // The value furthest from zero wins and keeps its sign; values are not added. With 0.4 from
    // the keys and -0.7 from the joystick the result is -0.7. The comparison is strict, so between
    // 0.5 and -0.5 the earlier axis in the list wins, and a NaN value is never chosen.
    for (const InputAxis& axis : m_Axes)
        if (axis.GetName() == name && std::fabs(axis.GetValue()) > std::fabs(value))
            value = axis.GetValue();
    return value;
}

float InputManager::GetAxisRaw(const std::string& name) const
{
    float value = 0.0f;
    for (const InputAxis& axis : m_Axes)
        if (axis.GetName() == name && std::fabs(axis.GetRawValue()) > std::fabs(value))
            value = axis.GetRawValue();
    return value;
}

bool InputManager::GetButton(const std::string& name) const
{
    for (const InputAxis& axis : m_Axes)
        if (axis.GetName() == name &&
            (GetKey(axis.GetPositiveButton()) || GetKey(axis.GetNegativeButton()) ||
             GetKey(axis.GetAltPositiveButton()) || GetKey(axis.GetAltNegativeButton())))
            return true;
    return false;
}

bool InputManager::GetButtonDown(const std::string& name) const
{
    for (const InputAxis& axis : m_Axes)
        if (axis.GetName() == name && axis.GetType() == InputAxis::kKeyOrButton &&
            (GetKeyDown(axis.GetPositiveButton()) || GetKeyDown(axis.GetNegativeButton()) ||
             GetKeyDown(axis.GetAltPositiveButton()) || GetKeyDown(axis.GetAltNegativeButton())))
            return true;
    return false;
}

bool InputManager::GetButtonUp(const std::string& name) const
{
    // One code going up is enough, even while another still holds the button. With the default
    // axes and both left ctrl and mouse 0 held, releasing mouse 0 makes GetButtonUp("Fire1") true
    // while GetButton("Fire1") is true as well.
    for (const InputAxis& axis : m_Axes)
        if (axis.GetName() == name && axis.GetType() == InputAxis::kKeyOrButton &&
            (GetKeyUp(axis.GetPositiveButton()) || GetKeyUp(axis.GetNegativeButton()) ||
             GetKeyUp(axis.GetAltPositiveButton()) || GetKeyUp(axis.GetAltNegativeButton())))
            return true;
    return false;
}

float InputManager::GetJoystickAxis(int joystick, int axis) const
{
    if (joystick < 0 || joystick >= static_cast<int>(m_JoystickPos.size()))
        return 0.0f;
    const std::vector<float>& row = m_JoystickPos[joystick];
    if (axis < 0 || axis >= static_cast<int>(row.size()))
        return 0.0f;
    return row[axis];
}

void InputManager::SetJoystickAxis(int joystick, int axis, float value)
{
    if (joystick < 0 || joystick >= static_cast<int>(m_JoystickPos.size()))
        return;
    std::vector<float>& row = m_JoystickPos[joystick];
    // A value written to row 0 lasts only until the next Update in a playing world, which rebuilds
    // that row from the others.
    if (axis >= 0 && axis < static_cast<int>(row.size()))
        row[axis] = value;
}

void InputManager::Update()
{
    const TimeManager* time = GetTimeManagerPtr();
    Update(time ? time->GetDeltaTime() : 0.0f);
}

void InputManager::Update(float deltaTime)
{
    if (!IsWorldPlaying())
        return;
    if (!m_JoystickPos.empty())
    {
        std::vector<float>& all = m_JoystickPos[0];
        // Row 0 has to start from zero because the loop below compares against it. Otherwise an
        // earlier peak would remain after the stick is let go.
        for (float& value : all)
            value = 0.0f;
        for (size_t joystick = 1; joystick < m_JoystickPos.size(); ++joystick)
        {
            const std::vector<float>& row = m_JoystickPos[joystick];
            const size_t count = std::min(row.size(), all.size());
            // With 0.3 on joystick 1 and -0.8 on joystick 2, row 0 gets -0.8. Equal magnitudes
            // keep the lower-numbered joystick.
            for (size_t axis = 0; axis < count; ++axis)
                if (std::fabs(row[axis]) > std::fabs(all[axis]))
                    all[axis] = row[axis];
        }
    }
    // Runs after the aggregate, so an axis that reads joystick 0 sees this frame's values. An axis
    // must not add or remove axes through the manager it is handed, since that would invalidate
    // this loop's iterators.
    for (InputAxis& axis : m_Axes)
        axis.Update(*this, deltaTime);
}

void InputManager::EndFrame()
{
    // Call this after everything that reads the frame's input and before the next frame's input is
    // set, or new edges are lost. Held keys, joystick values and the mouse position stay, because
    // they describe a lasting state.
    m_ThisFrameKeyDown.Reset();
    m_ThisFrameKeyUp.Reset();
    m_MouseDelta = Vector2f::zero;
    m_ScrollWheel = 0.0f;
    m_WindowMovement = Vector2f::zero;
    m_InputString.clear();
}

void InputManager::ResetInputState()
{
    for (InputAxis& axis : m_Axes)
        axis.ResetValue();
    // Held bits are dropped without raising key-up edges. A key that is still physically down
    // counts as a new press the next time SetKeyState reports it down.
    m_CurrentKeyState.Reset();
    m_ThisFrameKeyDown.Reset();
    m_ThisFrameKeyUp.Reset();
    for (std::vector<float>& row : m_JoystickPos)
        for (float& value : row)
            value = 0.0f;
    m_MouseDelta = Vector2f::zero;
    m_ScrollWheel = 0.0f;
    m_WindowMovement = Vector2f::zero;
}

InputManager& GetInputManager()
{
    // Dereferences without a check, so the manager must exist. Code that may run without one uses
    // the pointer form, as UpdateMouseFromTouches does.
    return *GetInputManagerPtr();
}

InputManager* GetInputManagerPtr()
{
    return static_cast<InputManager*>(GetManagerFromContext(kInputManager));
}

void RegisterInputManagerClass()
{
    RegisterClassAfterBase<InputManager>(&RegisterGlobalGameManagerClass, false);
}

void RegisterInputManagerCallbacks()
{
    RegisterClassCallbacks(InputManager::GetClassIDStatic(), &RegisterInputManagerClass, nullptr, nullptr);
}
