/*
 * Feeds key, mouse, joystick and window input into an InputManager and checks the axis values,
 * buttons, key names and stored form that result. Input setters change the current state, Update
 * turns it into axis values, and EndFrame drops what belongs to one frame, so the calls must come
 * in that order. Several axes can share a name, and lookups by name take them together.
 * Serialization is checked against bytes assembled field by field, and the type tree against the
 * same field order.
 */
#include "Runtime/Input/InputManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "TestSupport/TestObjects.h"
#include "TestSupport/VectorCacheWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// At this step an axis with speed 3 moves 3 / 30 = 0.1 per frame, which the expected values below
// rely on.
constexpr float kFrame = 1.0f / 30.0f;

class InputManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelInitialized();
        m_Input = NewTestObject<InputManager>();
        ASSERT_NE(m_Input, nullptr);
    }
    void TearDown() override { DestroySingleObject(m_Input); }

    // An unknown name gives 0, so a misspelt key in a test would quietly address code 0.
    int Code(const char* name) { return InputManager::KeyNameToCode(name); }
    void Press(const char* name) { m_Input->SetKeyState(Code(name), true); }
    void Release(const char* name) { m_Input->SetKeyState(Code(name), false); }
    // One frame: evaluate the axes, then clear the frame's edges.
    void Frames(int count, float dt = kFrame)
    {
        for (int i = 0; i < count; ++i)
        {
            // Update has to come first, because EndFrame clears the edges and movements that it
            // evaluates.
            m_Input->Update(dt);
            m_Input->EndFrame();
        }
    }
    // Goes by index because names repeat: "Horizontal" is both axis 0 (keys) and axis 11
    // (joystick).
    const InputAxis& Axis(size_t index) { return m_Input->GetAxes()[index]; }

    ByteVector Write(Object& object)
    {
        VectorCacheWriter writer(64);
        BinaryWriteTransfer transfer;
        transfer.Init(&writer);
        object.TransferBinaryWrite(transfer);
        // Completes the transfer before the bytes are taken out of the writer.
        EXPECT_TRUE(transfer.CompleteWriting());
        return writer.Bytes();
    }
    size_t Read(Object& object, const ByteVector& bytes)
    {
        BlockedBytes blocked(bytes, 64);
        MemoryCacherReadBlocks reader = blocked.Reader();
        BinaryReadTransfer transfer;
        transfer.Init(&reader, 0, bytes.size());
        object.TransferBinaryRead(transfer);
        // Callers compare the returned count with the input size to prove that the whole record
        // was consumed.
        return transfer.End();
    }

    InputManager* m_Input = nullptr;
};

// Bytes of one serialized axis, written field by field in the stored order.
ByteVector AxisBytes(const std::string& name, const std::string& descriptive, const std::string& negative,
                     const std::string& positive, const std::string& altNegative, const std::string& altPositive,
                     float gravity, float dead, float sensitivity, bool snap, bool invert, int type, int axis,
                     int joystick)
{
    VectorCacheWriter writer(64);
    BinaryWriteTransfer transfer;
    transfer.Init(&writer);
    // The third string, the descriptive name for the negative direction, is written empty here.
    // Negative buttons come before positive ones in both pairs.
    std::string strings[] = {name, descriptive, "", negative, positive, altNegative, altPositive};
    for (std::string& text : strings)
        transfer.Transfer(text, "s");
    transfer.Transfer(gravity, "f");
    transfer.Transfer(dead, "f");
    transfer.Transfer(sensitivity, "f");
    transfer.Transfer(snap, "b");
    transfer.Transfer(invert, "b");
    // Two bools take two bytes; padding brings the position back to a multiple of 4 before the
    // integers.
    transfer.Align();
    transfer.Transfer(type, "i");
    transfer.Transfer(axis, "i");
    transfer.Transfer(joystick, "i");
    transfer.CompleteWriting();
    return writer.Bytes();
}
} // namespace

TEST(KeyNames, TableEntriesAndHoles)
{
    struct Entry
    {
        int code;
        const char* name;
    };
    // Mostly the first and last code of each named range. Joystick codes come in blocks of 20 from
    // 330, so joystick 11 button 19 is 330 + 11 * 20 + 19 = 569.
    const Entry named[] = {
        {8, "backspace"},         {9, "tab"},           {12, "clear"},         {13, "return"},
        {19, "pause"},            {27, "escape"},       {32, "space"},         {33, "!"},
        {34, "\""},               {36, "$"},            {38, "&"},             {48, "0"},
        {64, "@"},                {91, "["},            {92, "\\"},            {96, "`"},
        {97, "a"},                {122, "z"},           {127, "delete"},       {160, "world 0"},
        {255, "world 95"},        {256, "[0]"},         {265, "[9]"},          {266, "[.]"},
        {270, "[+]"},             {271, "enter"},       {272, "equals"},       {273, "up"},
        {281, "page down"},       {282, "f1"},          {296, "f15"},          {300, "numlock"},
        {313, "alt gr"},          {322, "undo"},        {323, "mouse 0"},      {329, "mouse 6"},
        {330, "joystick button 0"}, {349, "joystick button 19"}, {350, "joystick 1 button 0"},
        {569, "joystick 11 button 19"},
    };
    for (const Entry& e : named)
    {
        EXPECT_EQ(InputManager::KeyCodeToName(e.code), e.name) << e.code;
        EXPECT_EQ(InputManager::KeyNameToCode(e.name), e.code) << e.name;
    }
    // Codes outside the table on either side answer like gaps inside it, with an empty name. 65
    // and 90 are the capital letters A and Z, which have no entries.
    const int holes[] = {-1, 0, 1, 7, 10, 37, 65, 90, 128, 140, 159, 297, 299, 570};
    for (int code : holes)
        EXPECT_EQ(InputManager::KeyCodeToName(code), "") << code;
    // Lookup is case-sensitive, so "Space" fails. The numbered names lie one past the end of their
    // ranges.
    const char* unknown[] = {"", "%", "Space", "world 96", "joystick 12 button 0", "mouse 7"};
    for (const char* name : unknown)
        EXPECT_EQ(InputManager::KeyNameToCode(name), 0) << name;

    // Every name leads back to its own code.
    int namedCount = 0;
    for (int code = 0; code < InputManager::kKeyCount; ++code)
    {
        const std::string& name = InputManager::KeyCodeToName(code);
        // Gaps are skipped, since their shared empty name maps to code 0 and could not lead back
        // to them.
        if (name.empty())
            continue;
        ++namedCount;
        EXPECT_EQ(InputManager::KeyNameToCode(name), code) << name;
    }
    // 7 + 31 + 32 + 1 + 96 + 17 + 9 + 15 + 23 + 7 + 240
    EXPECT_EQ(namedCount, 478);
}

TEST_F(InputManagerTest, DefaultAxes)
{
    struct Expected
    {
        const char* name;
        int type;
        const char* positive;
        const char* negative;
        const char* altPositive;
        const char* altNegative;
        int axis;
        float gravity, sensitivity, dead;
        bool snap, invert;
    };
    // Types are 0 for keys, 1 for mouse movement, 2 for joystick axes and 3 for window movement.
    // The order counts, since other tests address axes 12 and 13 by index.
    const Expected table[] = {
        {"Horizontal", 0, "right", "", "d", "", 0, 3, 3, 0.001f, true, false},
        {"Vertical", 0, "up", "", "w", "", 0, 3, 3, 0.001f, true, false},
        {"Fire1", 0, "left ctrl", "", "mouse 0", "", 0, 1000, 1000, 0.001f, false, false},
        {"Fire2", 0, "left alt", "", "mouse 1", "", 0, 1000, 1000, 0.001f, false, false},
        {"Fire3", 0, "left cmd", "", "mouse 2", "", 0, 1000, 1000, 0.001f, false, false},
        {"Jump", 0, "space", "", "", "", 0, 1000, 1000, 0.001f, false, false},
        {"Mouse X", 1, "", "", "", "", 0, 0, 0.1f, 0, false, false},
        {"Mouse Y", 1, "", "", "", "", 1, 0, 0.1f, 0, false, false},
        {"Mouse ScrollWheel", 1, "", "", "", "", 2, 0, 0.1f, 0, false, false},
        {"Window Shake X", 3, "", "", "", "", 0, 0, 0.1f, 0, false, false},
        {"Window Shake Y", 3, "", "", "", "", 1, 0, 0.1f, 0, false, false},
        {"Horizontal", 2, "", "", "", "", 0, 0, 1, 0.19f, false, false},
        {"Vertical", 2, "", "", "", "", 1, 0, 1, 0.19f, false, true},
        {"Fire1", 0, "joystick button 0", "", "", "", 0, 1000, 1000, 0.001f, false, false},
        {"Fire2", 0, "joystick button 1", "", "", "", 0, 1000, 1000, 0.001f, false, false},
        {"Fire3", 0, "joystick button 2", "", "", "", 0, 1000, 1000, 0.001f, false, false},
        {"Jump", 0, "joystick button 3", "", "", "", 0, 1000, 1000, 0.001f, false, false},
    };
    // The key axes' negative buttons.
    const char* negatives[][2] = {{"left", "a"}, {"down", "s"}};

    ASSERT_EQ(m_Input->GetAxes().size(), 17u);
    for (size_t i = 0; i < 17; ++i)
    {
        const Expected& e = table[i];
        const InputAxis& axis = Axis(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(axis.GetName(), e.name);
        EXPECT_EQ(axis.GetType(), e.type);
        // An unassigned button is stored as code 0, which is also what the lookup gives for an
        // empty name.
        EXPECT_EQ(axis.GetPositiveButton(), InputManager::KeyNameToCode(e.positive));
        EXPECT_EQ(axis.GetAltPositiveButton(), InputManager::KeyNameToCode(e.altPositive));
        // Among the defaults, only the first two axes have negative buttons.
        EXPECT_EQ(axis.GetNegativeButton(), i < 2 ? InputManager::KeyNameToCode(negatives[i][0]) : 0);
        EXPECT_EQ(axis.GetAltNegativeButton(), i < 2 ? InputManager::KeyNameToCode(negatives[i][1]) : 0);
        EXPECT_EQ(axis.GetAxis(), e.axis);
        EXPECT_EQ(axis.GetGravity(), e.gravity);
        EXPECT_EQ(axis.GetSensitivity(), e.sensitivity);
        EXPECT_EQ(axis.GetDeadZone(), e.dead);
        EXPECT_EQ(axis.GetSnap(), e.snap);
        EXPECT_EQ(axis.GetInvert(), e.invert);
        EXPECT_EQ(axis.GetJoystickNumber(), 0);
        EXPECT_EQ(axis.GetDescriptiveName(), "");
    }
    EXPECT_TRUE(m_Input->GetEatKeyPressOnTextFieldFocus());
    EXPECT_FALSE(m_Input->ShouldQuit());

    // ResetDefaults puts the same list back and drops the composition text.
    m_Input->GetAxes().clear();
    m_Input->GetAxes().emplace_back("Custom");
    m_Input->SetCompositionString("ka");
    m_Input->ResetDefaults();
    EXPECT_EQ(m_Input->GetAxes().size(), 17u);
    EXPECT_EQ(Axis(0).GetName(), "Horizontal");
    EXPECT_EQ(m_Input->GetCompositionString(), "");
}

TEST_F(InputManagerTest, KeyAxisFollowsHeldKeys)
{
    // Held positive from 0, the default key axis (sensitivity 3) reaches 1 after 1/3 s.
    Press("right");
    // 9 frames * 0.1 = 0.9, still short of the limit.
    Frames(9);
    EXPECT_LT(m_Input->GetAxis("Horizontal"), 1.0f);
    EXPECT_NEAR(m_Input->GetAxis("Horizontal"), 0.9f, 1e-5f);
    Frames(1);
    // Compared exactly, because the value is limited to 1 and rounding in the ten additions must
    // not show.
    EXPECT_EQ(m_Input->GetAxis("Horizontal"), 1.0f);
    Frames(5);
    EXPECT_EQ(m_Input->GetAxis("Horizontal"), 1.0f);
    // Raw is the direction of the held keys without any ramp.
    EXPECT_EQ(m_Input->GetAxisRaw("Horizontal"), 1.0f);

    // Released, it falls at gravity speed and stops exactly at 0.
    Release("right");
    // Gravity is 3 as well, so five frames take off 0.5. Raw drops to 0 at once.
    Frames(5);
    EXPECT_NEAR(m_Input->GetAxis("Horizontal"), 0.5f, 1e-5f);
    EXPECT_EQ(m_Input->GetAxisRaw("Horizontal"), 0.0f);
    // Five frames would reach 0; the sixth shows that the value stops there and does not run on to
    // -0.1.
    Frames(6);
    EXPECT_EQ(m_Input->GetAxis("Horizontal"), 0.0f);
    Frames(3);
    EXPECT_EQ(m_Input->GetAxis("Horizontal"), 0.0f);

    // With snap, the opposite direction first sets the value to 0, raw to the new direction.
    Press("d"); // the alternative positive button
    Frames(3);
    EXPECT_NEAR(m_Input->GetAxis("Horizontal"), 0.3f, 1e-5f);
    Release("d");
    Press("left");
    // Snap uses up this frame: 0.3 becomes 0 rather than 0.2, and movement towards -1 starts with
    // the next one.
    Frames(1);
    EXPECT_EQ(m_Input->GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(m_Input->GetAxisRaw("Horizontal"), -1.0f);
    Frames(1);
    EXPECT_NEAR(m_Input->GetAxis("Horizontal"), -0.1f, 1e-5f);

    // Both directions held: raw 0 and the value frozen.
    Press("right");
    // Neither sensitivity nor gravity acts while the keys cancel out, so the value holds at -0.1
    // for all four frames.
    Frames(4);
    EXPECT_NEAR(m_Input->GetAxis("Horizontal"), -0.1f, 1e-5f);
    EXPECT_EQ(m_Input->GetAxisRaw("Horizontal"), 0.0f);
}

TEST_F(InputManagerTest, NonKeyAxes)
{
    // Mouse and window movement scale this frame's movement by the sensitivity.
    m_Input->SetMouseDelta(Vector2f(4.0f, -2.0f));
    m_Input->SetScrollWheel(1.0f);
    m_Input->SetWindowMovement(Vector2f(-3.0f, 5.0f));
    m_Input->Update(kFrame);
    // 4 * 0.1 = 0.4. Mouse movement does not depend on the frame time and is not limited to 1 by
    // these checks.
    EXPECT_FLOAT_EQ(m_Input->GetAxis("Mouse X"), 0.4f);
    EXPECT_FLOAT_EQ(m_Input->GetAxis("Mouse Y"), -0.2f);
    EXPECT_FLOAT_EQ(m_Input->GetAxis("Mouse ScrollWheel"), 0.1f);
    EXPECT_FLOAT_EQ(m_Input->GetAxisRaw("Mouse X"), 0.4f); // the value, for non-key axes
    EXPECT_FLOAT_EQ(m_Input->GetAxis("Window Shake X"), -0.3f);
    EXPECT_FLOAT_EQ(m_Input->GetAxis("Window Shake Y"), 0.5f);
    m_Input->EndFrame();
    // EndFrame has cleared the movements, so without new input the axes return to 0 at once, with
    // no gravity phase.
    m_Input->Update(kFrame);
    EXPECT_EQ(m_Input->GetAxis("Mouse X"), 0.0f);
    EXPECT_EQ(m_Input->GetAxis("Window Shake Y"), 0.0f);

    // Joysticks: row 0 takes, per axis, the value of largest magnitude over the joysticks, then
    // the dead zone 0.19 maps [0.19, 1] onto [0, 1].
    struct Case
    {
        float joystick1, joystick5;
        float horizontal;
    };
    // 0.1 lies inside the dead zone. For -0.595 against 0.2 the larger magnitude wins, and (0.595
    // - 0.19) / 0.81 = 0.5 keeps its negative sign. An input of 5 is limited to 1.
    const Case cases[] = {
        {0.1f, 0.0f, 0.0f}, {1.0f, 0.0f, 1.0f}, {-0.595f, 0.2f, -0.5f}, {0.3f, -0.7f, -(0.7f - 0.19f) / 0.81f},
        {5.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        // Both joysticks are set in each case, so no value from the previous case remains in the
        // comparison.
        m_Input->SetJoystickAxis(1, 0, c.joystick1);
        m_Input->SetJoystickAxis(5, 0, c.joystick5);
        m_Input->Update(kFrame);
        EXPECT_NEAR(m_Input->GetAxis("Horizontal"), c.horizontal, 1e-6f) << c.joystick1;
    }
    // Row 0 shows the combined value left by the last case, before the dead zone and the limit.
    EXPECT_EQ(m_Input->GetJoystickAxis(0, 0), 5.0f); // raw values are not limited
    // Rows past the last joystick, axes past the last one and negative indices read as 0.
    EXPECT_EQ(m_Input->GetJoystickAxis(12, 0), 0.0f);
    EXPECT_EQ(m_Input->GetJoystickAxis(0, 20), 0.0f);
    EXPECT_EQ(m_Input->GetJoystickAxis(-1, 0), 0.0f);

    // The default joystick "Vertical" is inverted: value and raw are both negated.
    m_Input->SetJoystickAxis(1, 1, 0.5f);
    m_Input->Update(kFrame);
    // Read from the axis itself, so the key axis of the same name plays no part.
    const InputAxis& vertical = Axis(12);
    EXPECT_NEAR(vertical.GetValue(), -(0.5f - 0.19f) / 0.81f, 1e-6f);
    // The raw value is negated but keeps its full 0.5; the dead zone affects the value only.
    EXPECT_EQ(vertical.GetStoredRawValue(), -0.5f);
}

TEST_F(InputManagerTest, InvertedKeyAxisAccumulatesUndisturbed)
{
    // A standalone axis, not part of the manager's list. It is updated directly and uses the
    // manager just as its source of input.
    InputAxis inverted("Inverted");
    inverted.SetPositiveButton(Code("up"));
    inverted.SetNegativeButton(Code("down"));
    inverted.SetGravity(3.0f);
    inverted.SetSensitivity(3.0f);
    inverted.SetInvert(true);
    Press("up");
    for (int frame = 1; frame <= 3; ++frame)
    {
        inverted.Update(*m_Input, kFrame);
        m_Input->EndFrame();
        // The ramp has to run on the value before inversion. Feeding the negated result back in
        // would give -0.1, then -0.1 + 0.1 = 0, instead of -0.1, -0.2, -0.3.
        EXPECT_NEAR(inverted.GetValue(), -0.1f * frame, 1e-5f) << frame;
        EXPECT_EQ(inverted.GetRawValue(), -1.0f);
    }
    Release("up");
    inverted.Update(*m_Input, kFrame);
    // Gravity brings the value from -0.3 back towards 0 by 0.1.
    EXPECT_NEAR(inverted.GetValue(), -0.2f, 1e-5f);

    // A dead zone of 1 covers everything instead of dividing by zero.
    InputAxis joystick("Stick");
    joystick.SetType(InputAxis::kJoystickAxis);
    joystick.SetSensitivity(1.0f);
    joystick.SetDeadZone(1.0f);
    // Full deflection, the one input that would otherwise end up as 0 divided by 0.
    m_Input->SetJoystickAxis(0, 0, 1.0f);
    joystick.Update(*m_Input, kFrame);
    EXPECT_EQ(joystick.GetValue(), 0.0f);
}

TEST_F(InputManagerTest, KeysAndButtons)
{
    const int mouse0 = InputManager::kMouseButton0;
    EXPECT_FALSE(m_Input->GetAnyKey());

    // Pressed and released within one frame: held for that frame, with both edges.
    m_Input->SetKeyState(mouse0, true);
    m_Input->SetKeyState(mouse0, false);
    // The key is already up again, but a short click must not be lost to code that asks once per
    // frame.
    EXPECT_TRUE(m_Input->GetKey(mouse0));
    EXPECT_TRUE(m_Input->GetKeyDown(mouse0));
    EXPECT_TRUE(m_Input->GetKeyUp(mouse0));
    EXPECT_TRUE(m_Input->GetAnyKey());
    EXPECT_TRUE(m_Input->GetButton("Fire1"));
    EXPECT_TRUE(m_Input->GetButtonDown("Fire1"));
    EXPECT_TRUE(m_Input->GetButtonUp("Fire1"));
    m_Input->EndFrame();
    // With the frame over, the click is forgotten, as no key is physically held.
    EXPECT_FALSE(m_Input->GetKey(mouse0));
    EXPECT_FALSE(m_Input->GetAnyKey());

    // Repeated downs mark the edge once; held keys survive the end of the frame.
    m_Input->SetKeyState(mouse0, true);
    m_Input->EndFrame();
    // A second down without a release in between, as key repeat produces. The key was held
    // already, so no new edge arises.
    m_Input->SetKeyState(mouse0, true);
    EXPECT_TRUE(m_Input->GetKey(mouse0));
    EXPECT_FALSE(m_Input->GetKeyDown(mouse0));
    EXPECT_TRUE(m_Input->GetAnyKey());
    // Any-key tells held keys apart from keys newly pressed in this frame.
    EXPECT_FALSE(m_Input->GetAnyKeyDown());
    m_Input->SetKeyState(mouse0, false);
    m_Input->EndFrame();

    // The second "Fire1" (joystick button 0) counts as well; only key axes give edges.
    m_Input->SetKeyState(Code("joystick button 0"), true);
    EXPECT_TRUE(m_Input->GetButton("Fire1"));
    EXPECT_TRUE(m_Input->GetButtonDown("Fire1"));
    EXPECT_FALSE(m_Input->GetButton("Fire2"));
    // Axis 13 is the joystick "Fire1". Once it is no longer a key axis, its held button still
    // answers GetButton but no longer gives an edge.
    m_Input->GetAxes()[13].SetType(InputAxis::kMouseMovement);
    EXPECT_TRUE(m_Input->GetButton("Fire1"));
    EXPECT_FALSE(m_Input->GetButtonDown("Fire1"));

    // Unknown names and codes outside the table answer 0 or false.
    EXPECT_FALSE(m_Input->GetButton("fire1"));
    EXPECT_FALSE(m_Input->GetButtonDown("Nothing"));
    EXPECT_EQ(m_Input->GetAxis("Nothing"), 0.0f);
    EXPECT_EQ(m_Input->GetAxisRaw(""), 0.0f);
    // 570 is one past the last code. Setting it or -1 is ignored, and reading either gives false.
    m_Input->SetKeyState(570, true);
    m_Input->SetKeyState(-1, true);
    EXPECT_FALSE(m_Input->GetKey(570));
    EXPECT_FALSE(m_Input->GetKey(-1));
}

TEST_F(InputManagerTest, EndFrameAndResetInputState)
{
    Press("right");
    // Brings the axis to a value other than 0 and saves a raw direction, so the later reset can be
    // told from an untouched axis.
    Frames(3);
    m_Input->SetKeyState(Code("space"), true);
    m_Input->SetMouseDelta(Vector2f(1.0f, 2.0f));
    m_Input->SetMousePosition(Vector2f(10.0f, 20.0f));
    m_Input->SetScrollWheel(3.0f);
    m_Input->SetWindowMovement(Vector2f(4.0f, 5.0f));
    m_Input->SetInputString("ab");
    m_Input->SetJoystickAxis(2, 3, 0.5f);

    // Ends what belongs to a single frame: edges, movements, scrolling and typed text. Held keys
    // and the mouse position carry over.
    m_Input->EndFrame();
    EXPECT_FALSE(m_Input->GetKeyDown(Code("space")));
    EXPECT_TRUE(m_Input->GetKey(Code("space")));
    EXPECT_EQ(m_Input->GetMouseDelta(), Vector2f::zero);
    EXPECT_EQ(m_Input->GetScrollWheel(), 0.0f);
    EXPECT_EQ(m_Input->GetWindowMovement(), Vector2f::zero);
    EXPECT_EQ(m_Input->GetInputString(), "");
    EXPECT_EQ(m_Input->GetMousePosition(), Vector2f(10.0f, 20.0f));

    // The consistency check forgets every input state but the mouse position.
    m_Input->SetMouseDelta(Vector2f(1.0f, 2.0f));
    m_Input->CheckConsistency();
    EXPECT_FALSE(m_Input->GetAnyKey());
    // The key is forgotten and the axis starts again from 0; it does not fall there by gravity.
    EXPECT_EQ(m_Input->GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(Axis(0).GetStoredRawValue(), 0.0f);
    EXPECT_EQ(m_Input->GetJoystickAxis(2, 3), 0.0f);
    EXPECT_EQ(m_Input->GetMouseDelta(), Vector2f::zero);
    EXPECT_EQ(m_Input->GetMousePosition(), Vector2f(10.0f, 20.0f));

    m_Input->QuitApplication();
    // The request only sets a flag, which can be withdrawn as long as nothing has acted on it.
    EXPECT_TRUE(m_Input->ShouldQuit());
    m_Input->CancelQuitApplication();
    EXPECT_FALSE(m_Input->ShouldQuit());
}

TEST_F(InputManagerTest, SerializedAxes)
{
    std::vector<InputAxis>& axes = m_Input->GetAxes();
    axes.clear();
    InputAxis axis("Throttle");
    axis.SetDescriptiveName("more");
    axis.SetPositiveButton(Code("w"));
    // Buttons are stored by name, so a code without one cannot survive: it is written as an empty
    // string and comes back as 0.
    axis.SetNegativeButton(37); // a code without a name
    axis.SetAltPositiveButton(Code("joystick 3 button 7"));
    axis.SetGravity(2.5f);
    axis.SetDeadZone(0.25f);
    axis.SetSensitivity(4.0f);
    axis.SetSnap(true);
    axis.SetType(InputAxis::kJoystickAxis);
    axis.SetAxis(4);
    axis.SetJoystickNumber(3);
    axes.push_back(axis);

    const ByteVector bytes = Write(*m_Input);
    // One record, buttons by name (the unnamed code as ""), the two bools aligned to 4.
    const ByteVector expected =
        Concat({BytesOf<int32_t>({1}), AxisBytes("Throttle", "more", "", "w", "", "joystick 3 button 7", 2.5f, 0.25f,
                                                 4.0f, true, false, 2, 4, 3)});
    // Compares the whole record, including the leading count of 1 and the padding after the bools.
    EXPECT_EQ(bytes, expected);

    InputManager* loaded = NewTestObject<InputManager>();
    ASSERT_NE(loaded, nullptr);
    // Reading everything that was written shows that both directions agree on field order and
    // alignment.
    EXPECT_EQ(Read(*loaded, bytes), bytes.size());
    ASSERT_EQ(loaded->GetAxes().size(), 1u);
    const InputAxis& read = loaded->GetAxes()[0];
    EXPECT_EQ(read.GetName(), "Throttle");
    EXPECT_EQ(read.GetDescriptiveName(), "more");
    EXPECT_EQ(read.GetPositiveButton(), Code("w"));
    EXPECT_EQ(read.GetNegativeButton(), 0);
    // Joystick 3 starts 3 * 20 = 60 codes after the block for any joystick, and button 7 is added
    // to that: 397.
    EXPECT_EQ(read.GetAltPositiveButton(), 330 + 60 + 7);
    EXPECT_EQ(read.GetGravity(), 2.5f);
    EXPECT_EQ(read.GetDeadZone(), 0.25f);
    EXPECT_EQ(read.GetSensitivity(), 4.0f);
    EXPECT_TRUE(read.GetSnap());
    EXPECT_FALSE(read.GetInvert());
    EXPECT_EQ(read.GetType(), InputAxis::kJoystickAxis);
    EXPECT_EQ(read.GetAxis(), 4);
    EXPECT_EQ(read.GetJoystickNumber(), 3);

    // A name that is not in the table reads as code 0.
    const ByteVector unknown = Concat({BytesOf<int32_t>({1}), AxisBytes("Jump", "", "", "no such key", "", "space",
                                                                        1000, 0.001f, 1000, false, true, 0, 0, 0)});
    EXPECT_EQ(Read(*loaded, unknown), unknown.size());
    // Still one axis: reading replaces the list instead of appending to it.
    ASSERT_EQ(loaded->GetAxes().size(), 1u);
    EXPECT_EQ(loaded->GetAxes()[0].GetPositiveButton(), 0);
    // A name that fails to resolve affects its own button only; the fields after it are read as
    // usual.
    EXPECT_EQ(loaded->GetAxes()[0].GetAltPositiveButton(), Code("space"));
    EXPECT_TRUE(loaded->GetAxes()[0].GetInvert());
    DestroySingleObject(loaded);
}

TEST_F(InputManagerTest, TypeTree)
{
    TypeTree tree;
    GenerateTypeTree(*m_Input, tree);
    EXPECT_EQ(tree.m_Type, "InputManager");
    const TypeTree* axes = TypeTree::FindChildByPath(tree, "m_Axes");
    ASSERT_NE(axes, nullptr);
    EXPECT_EQ(axes->m_Type, "vector");
    // Tested with a mask, so other flags on the node do not disturb the check.
    EXPECT_EQ(axes->m_MetaFlag & 0x800, 0x800);
    // The path goes through the array node of the vector to its element, which describes one axis
    // record.
    const TypeTree* record = TypeTree::FindChildByPath(tree, "m_Axes.Array.data");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_Type, "InputAxis");
    // The version is part of the stored format's description, so a change to the fields of the
    // record has to be considered together with it.
    EXPECT_EQ(record->m_Version, 3);

    std::vector<std::string> names;
    for (const TypeTree& field : record->m_Children)
    {
        names.push_back(field.m_Name + ":" + field.m_Type);
        // Every field inherits the flag of "m_Axes".
        EXPECT_EQ(field.m_MetaFlag & 0x800, 0x800) << field.m_Name;
        if (field.m_Type != "string")
        {
            // Of the fields that are not strings, just the second bool asks for alignment. Both
            // bools therefore sit next to each other, with the padding after them.
            EXPECT_EQ((field.m_MetaFlag & kAlignBytesFlag) != 0, field.m_Name == "invert") << field.m_Name;
        }
    }
    // This order is the binary layout, the same one that AxisBytes writes by hand; the two must
    // change together.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "m_Name:string", "descriptiveName:string", "descriptiveNegativeName:string",
                         "negativeButton:string", "positiveButton:string", "altNegativeButton:string",
                         "altPositiveButton:string", "gravity:float", "dead:float", "sensitivity:float",
                         "snap:bool", "invert:bool", "type:int", "axis:int", "joyNum:int"}));
}

TEST(InputManagerClass, RegisteredAsGlobalManager)
{
    EnsureObjectModelInitialized();
    const RTTI* record = Object::ClassIDToRTTI(13);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->className, "InputManager");
    // Class 13 derives directly from class 6.
    EXPECT_EQ(Object::BaseClassIDOf(13), 6);
    EXPECT_FALSE(record->isAbstract);

    InputManager* input = NewTestObject<InputManager>();
    ASSERT_NE(input, nullptr);
    SetManagerInContext(kInputManager, input);
    EXPECT_EQ(GetInputManagerPtr(), input);
    DestroySingleObject(input);
    // Destroying the object also empties its slot in the manager context, so the global getter
    // does not return a dangling pointer.
    EXPECT_EQ(GetInputManagerPtr(), nullptr);
}
