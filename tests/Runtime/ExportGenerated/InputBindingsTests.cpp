// The Input, Compass, LocationService and Gyroscope internal calls, driven through the managed
// classes of TovakEngine.dll against a fresh input manager, touch record and location service.
#include "tests/Runtime/Mono/ManagedMathTestSupport.h"

#include <climits>
#include <cstring>
#include <cmath>
#include <set>
#include <string>

#include "Platform/Device/SimulatedLocationManager.h"
#include "Platform/Device/SimulatedMotionManager.h"
#include "Platform/UIKit/PlatformClasses.h"
#include "Platform/UIKit/SimulatedApplication.h"
#include "Platform/UIKit/SimulatedViews.h"
#include "PlatformDependent/iPhonePlayer/LocationService.h"
#include "PlatformDependent/iPhonePlayer/MotionService.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/ExportGenerated/InputBindings.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TouchInput.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"
#include "tests/TestSupport/LogCapture.h"
#include "tests/TestSupport/TestObjects.h"

namespace
{
using namespace ManagedMath;

// Filled by copying raw bytes out of a managed Touch, so the order and width of the fields must
// match the managed struct. All eight fields are four bytes wide, which leaves no padding and lets
// the touch test compare two of these with memcmp.
struct TouchValue
{
    int fingerId;
    float px, py, dx, dy, timeDelta;
    int tapCount, phase;
};
// Read straight out of a managed array, where sizeof this struct serves as the element stride. A
// field added here without its managed twin would shift every read after the first element.
struct AccelerationValue
{
    float x, y, z, deltaTime;
};
// The double comes first and five floats follow, 8 + 5 * 4 = 28 bytes. Eight-byte alignment rounds
// the struct up to 32. The layout test holds this size against the one the managed runtime
// reports.
struct LocationValue
{
    double timestamp;
    float latitude, longitude, altitude, horizontalAccuracy, verticalAccuracy;
};

// Gives each test its own InputManager, installed as the context's input manager, and puts the
// process-wide touch, location and motion state back to defaults. Tests change native state
// through m_Input or the simulated hardware and then read it through managed calls, or the other
// way round.
class InputBindings : public ManagedMathTest
{
protected:
    // The object model is initialized before the first object is created. The axes are cleared so
    // that an axis name resolves only to what the test itself adds, which is also what makes
    // "Vertical" an unknown axis later on.
    void SetUp() override
    {
        ManagedMathTest::SetUp();
        EnsureObjectModelInitialized();
        m_Input = NewTestObject<InputManager>();
        ASSERT_NE(m_Input, nullptr);
        m_Input->GetAxes().clear();
        SetManagerInContext(kInputManager, m_Input);
        ResetDevices();
    }
    void TearDown() override
    {
        ResetDevices();
        // The context holds a plain pointer to the manager, so it is cleared before the object is
        // destroyed and never points at a dead one.
        SetManagerInContext(kInputManager, nullptr);
        DestroySingleObject(m_Input);
    }
    // This state lives outside the fixture and would carry over from one test to the next. It is
    // reset before each test so that a test does not depend on what ran earlier, and again
    // afterwards so that nothing leaks to other fixtures.
    static void ResetDevices()
    {
        InitInput();
        ResetTouchInputView();
        ResetLocationServiceForNewRun();
        // Assigning a whole default object also drops queued fixes, headings and pending failures,
        // not just the flags a test happened to change.
        GetSimulatedLocationHardware() = SimulatedLocationHardware();
        ResetMotionServiceForNewRun();
        GetSimulatedMotionHardware() = SimulatedMotionHardware();
        SetPlatformClassAvailable("CMMotionManager", true);
    }

    bool Key(const char* method, int code) { return Call<bool>(std::string("TovakEngine.Input:") + method + "(int)", code); }
    // Returns the exception's type name and message. Both the raising and the quiet cases can go
    // through it, because a call that raises nothing gives an empty type.
    std::pair<std::string, std::string> KeyRaise(const char* method, int code)
    {
        return ExceptionWithMessage(std::string("TovakEngine.Input:") + method + "(int)", nullptr, code);
    }
    MonoString* Str(const char* text) { return mono_string_new(MonoTestRuntime::Get().Domain(), text); }
    bool Named(const char* method, const char* name)
    {
        MonoString* s = Str(name);
        return Call<bool>(std::string("TovakEngine.Input:") + method + "(string)", s);
    }
    float Axis(const char* method, const char* name)
    {
        MonoString* s = Str(name);
        return Call<float>(std::string("TovakEngine.Input:") + method + "(string)", s);
    }
    // An instance of a managed class whose calls ignore the instance.
    MonoObject* Instance(const char* className)
    {
        // mono_object_new allocates the object without running a managed constructor. That is
        // enough here because the calls under test do not read the instance. A missing class gives
        // null, so callers assert on the result before using it.
        MonoClass* klass = MonoTestRuntime::Get().FindClass(className);
        EXPECT_NE(klass, nullptr) << className;
        return klass ? mono_object_new(MonoTestRuntime::Get().Domain(), klass) : nullptr;
    }
    // Runs a managed instance method and returns its unboxed result. A missing method or a raised
    // exception is recorded as a test failure. A missing method or a null result gives a default
    // value, so the test goes on and reports its later checks too.
    template <typename R, typename... A>
    R CallInstance(MonoObject* self, const std::string& desc, A... args)
    {
        m_Exception = nullptr;
        MonoMethod* method = MonoTestRuntime::Get().FindMethod(desc);
        if (!method)
        {
            ADD_FAILURE() << "no managed method " << desc;
            return R{};
        }
        // The trailing null keeps the array from having zero length when there are no arguments.
        // The runtime reads only as many entries as the method has parameters.
        void* params[] = {ArgPtr(args)..., nullptr};
        MonoObject* result = mono_runtime_invoke(method, self, params, &m_Exception);
        EXPECT_EQ(m_Exception, nullptr) << desc;
        // The branch is dropped at compile time for void calls, where there is no value to unbox.
        // Otherwise the value is copied out of the boxed object before returning, so the caller
        // keeps no pointer into managed memory.
        if constexpr (!std::is_void_v<R>)
            return result ? *static_cast<R*>(mono_object_unbox(result)) : R{};
    }
    // The only element of the array a managed property builds from the internal call.
    template <typename T>
    T ManagedArrayElement(const std::string& desc, size_t expectedLength)
    {
        MonoArray* array = reinterpret_cast<MonoArray*>(InvokeRaw(desc, nullptr));
        EXPECT_EQ(m_Exception, nullptr) << desc;
        // The length is checked first because mono_array_addr_with_size does no bounds check of
        // its own.
        if (!array || mono_array_length(array) != expectedLength)
        {
            ADD_FAILURE() << desc << " gave no array of length " << expectedLength;
            return T{};
        }
        // The element is returned by value, so the caller does not depend on the array staying
        // alive.
        return *reinterpret_cast<T*>(mono_array_addr_with_size(array, sizeof(T), 0));
    }
    // The getters' bodies straight from the table (they hand their value back through an out
    // slot); the Gyroscope's managed properties prove the shape through real managed calls.
    Vector3f NativeVector3(const char* name)
    {
        // A linear search by full name. Table names join class and method with "::", while the
        // method descriptions used elsewhere in these tests use a single ":".
        for (const ScriptingInternalCall& call : GetInputInternalCalls())
            if (std::string(call.name) == name)
            {
                Vector3f value;
                // The table stores untyped function pointers, so this cast must match the real
                // signature. Only pass names whose function takes a single Vector3f out slot.
                reinterpret_cast<void (*)(Vector3f*)>(call.function)(&value);
                return value;
            }
        ADD_FAILURE() << "no internal call " << name;
        return Vector3f();
    }
    // Puts the axes' values in place as a frame would: mouse-movement axes read delta x times
    // their sensitivity.
    void AddMouseAxis(const char* name, float sensitivity, int type = InputAxis::kMouseMovement)
    {
        InputAxis axis(name);
        axis.SetType(type);
        // Axis 0 is the horizontal part of the mouse delta. With a delta of (1, 0) and a
        // sensitivity of 0.5 the axis reads 0.5.
        axis.SetAxis(0);
        axis.SetSensitivity(sensitivity);
        m_Input->GetAxes().push_back(axis);
    }
    void UpdateAxes(Vector2f mouseDelta)
    {
        // The delta must be in place before the axes are updated, since each axis reads its input
        // from the manager it is handed. Axes added after this call keep their initial value until
        // the next one.
        m_Input->SetMouseDelta(mouseDelta);
        for (InputAxis& axis : m_Input->GetAxes())
            axis.Update(*m_Input, 0.02f);
    }

    // Created in SetUp and destroyed in TearDown. The manager context only borrows it.
    InputManager* m_Input = nullptr;
};

// Comparing whole sets catches both an extern member without a registered function and a
// registered name without an extern member. The separate counts also fail if the lookup of extern
// members itself comes back short. A new extern member therefore needs a table entry and a new
// count here.
TEST_F(InputBindings, TableCoversEveryExternMemberOfTheInputClasses)
{
    const std::set<std::string> registered = RegisteredInternalCallNames(GetInputInternalCalls());
    EXPECT_EQ(registered, ExternMembersOf({"Input", "Compass", "LocationService", "Gyroscope"}));
    EXPECT_EQ(38u, ExternMembersOf({"Input"}).size());
    EXPECT_EQ(6u, ExternMembersOf({"Compass"}).size());
    EXPECT_EQ(5u, ExternMembersOf({"LocationService"}).size());
    EXPECT_EQ(9u, ExternMembersOf({"Gyroscope"}).size());
}

TEST_F(InputBindings, KeyCodesAreCheckedBeforeTheirBitIsRead)
{
    // 1 and 569 are held so that the cases can show the bit at the top end is really read, not
    // merely accepted.
    m_Input->SetKeyState(1, true);
    m_Input->SetKeyState(569, true);
    struct Case
    {
        int code;
        bool raises;
        bool held;
    };
    // The accepted range is 0 to 569. 570 is the first code past the end, and the negative codes
    // must raise rather than index backwards. 0 and 100 are valid codes that are simply not held.
    const Case cases[] = {{0, false, false}, {1, false, true}, {569, false, true}, {570, true, false},
                          {-1, true, false}, {INT_MIN, true, false}, {100, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        for (const char* method : {"GetKeyInt", "GetKeyDownInt", "GetKeyUpInt"})
        {
            auto [type, message] = KeyRaise(method, c.code);
            if (c.raises)
            {
                EXPECT_EQ("TovakException", type) << method;
                EXPECT_EQ("Invalid KeyCode enum.", message) << method;
            }
            else
            {
                EXPECT_EQ("", type) << method;
            }
        }
        // Only valid codes are read for a value, since Key expects a call that does not raise. No
        // frame has ended since the press, so a held key also still reads as down.
        if (!c.raises)
        {
            EXPECT_EQ(c.held, Key("GetKeyInt", c.code));
            EXPECT_EQ(c.held, Key("GetKeyDownInt", c.code));
            EXPECT_FALSE(Key("GetKeyUpInt", c.code));
        }
    }
}

TEST_F(InputBindings, APressAndReleaseInOneFrameReadsDownUpAndHeld)
{
    // The release arrives before any EndFrame. A tap shorter than a frame must still be seen by
    // code that polls once per frame, so the key reads as held until the frame ends.
    m_Input->SetKeyState(32, true);
    m_Input->SetKeyState(32, false);
    EXPECT_TRUE(Key("GetKeyInt", 32));
    EXPECT_TRUE(Key("GetKeyDownInt", 32));
    EXPECT_TRUE(Key("GetKeyUpInt", 32));
    EXPECT_TRUE(Call<bool>("TovakEngine.Input:get_anyKey()"));
    EXPECT_TRUE(Call<bool>("TovakEngine.Input:get_anyKeyDown()"));
    // Ending the frame clears both edges and also drops the held state, because the release has
    // already been received.
    m_Input->EndFrame();
    EXPECT_FALSE(Key("GetKeyInt", 32));
    EXPECT_FALSE(Key("GetKeyUpInt", 32));
    EXPECT_FALSE(Call<bool>("TovakEngine.Input:get_anyKey()"));

    // Held from an earlier frame: any key, but no key down.
    m_Input->SetKeyState(40, true);
    // The key is not released this time, so EndFrame removes the down edge and leaves the key
    // held.
    m_Input->EndFrame();
    EXPECT_TRUE(Call<bool>("TovakEngine.Input:get_anyKey()"));
    EXPECT_FALSE(Call<bool>("TovakEngine.Input:get_anyKeyDown()"));
}

TEST_F(InputBindings, KeyNamesAreCaseSensitiveAndAnUnknownOneRaisesWithItsName)
{
    m_Input->SetKeyState(32, true);
    EXPECT_TRUE(Named("GetKeyString", "space"));
    EXPECT_TRUE(Named("GetKeyDownString", "space"));
    EXPECT_FALSE(Named("GetKeyUpString", "space"));
    // "a" is a known name whose key is not pressed, so it reads false without raising. Only names
    // that match no key raise.
    EXPECT_FALSE(Named("GetKeyString", "a"));
    for (const char* method : {"GetKeyString", "GetKeyDownString", "GetKeyUpString"})
    {
        MonoString* name = Str("Space");
        auto [type, message] = ExceptionWithMessage(std::string("TovakEngine.Input:") + method + "(string)", nullptr,
                                                     name);
        EXPECT_EQ("TovakException", type) << method;
        EXPECT_EQ("Input Key named: Space is unknown", message) << method;
    }
    // A null name reads as the empty one, which names no key.
    MonoString* none = nullptr;
    auto [type, message] = ExceptionWithMessage("TovakEngine.Input:GetKeyString(string)", nullptr, none);
    EXPECT_EQ("TovakException", type);
    // The two spaces are intended: the name between them is empty.
    EXPECT_EQ("Input Key named:  is unknown", message);
}

TEST_F(InputBindings, MouseButtonsAreKeyCodesFrom323AndReadFalseOutsideTheTable)
{
    // Seen as mouse buttons these keys are 323 - 323 = 0, 569 - 323 = 246 and 23 - 323 = -300.
    m_Input->SetKeyState(323, true);
    m_Input->SetKeyState(569, true);
    m_Input->SetKeyState(23, true);
    struct Case
    {
        int button;
        bool held;
    };
    // The button is added to 323 and the sum is range checked, so these calls return false where
    // the key code calls raise. 246 reaches code 569, the last one, and 247 gives 570, which is
    // outside. -300 lands on the held key 23, -323 on key 0, which is valid but not held, and -324
    // on -1. INT_MAX covers a sum that does not fit in an int and must not wrap round to a valid
    // code.
    const Case cases[] = {{0, true},     {1, false},       {246, true},     {247, false},
                          {INT_MAX, false}, {-300, true}, {-323, false}, {-324, false}, {INT_MIN, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.button);
        EXPECT_EQ(c.held, Call<bool>("TovakEngine.Input:GetMouseButton(int)", c.button));
        EXPECT_EQ(c.held, Call<bool>("TovakEngine.Input:GetMouseButtonDown(int)", c.button));
        EXPECT_FALSE(Call<bool>("TovakEngine.Input:GetMouseButtonUp(int)", c.button));
    }
    EXPECT_EQ(Key("GetKeyInt", 323), Call<bool>("TovakEngine.Input:GetMouseButton(int)", 0));
    // The frame ends before the release, so the release is the only edge left and the button reads
    // up but no longer held.
    m_Input->EndFrame();
    m_Input->SetKeyState(323, false);
    EXPECT_TRUE(Call<bool>("TovakEngine.Input:GetMouseButtonUp(int)", 0));
    EXPECT_FALSE(Call<bool>("TovakEngine.Input:GetMouseButton(int)", 0));
}

TEST_F(InputBindings, AxesKeepTheFirstOfEqualMagnitudesAndButtonEdgesNeedKeyAxes)
{
    // Two axes share one name. With a delta of 1 they read 0.5 and -0.5, equal in magnitude, so
    // the result shows which one the lookup keeps.
    AddMouseAxis("Horizontal", 0.5f);
    AddMouseAxis("Horizontal", -0.5f);
    UpdateAxes(Vector2f(1.0f, 0.0f));
    EXPECT_EQ(0.5f, Axis("GetAxis", "Horizontal"));
    // The third axis reads -0.7. Its magnitude is larger than 0.5, so it wins although it was
    // added last, and its sign is kept.
    AddMouseAxis("Horizontal", -0.7f);
    UpdateAxes(Vector2f(1.0f, 0.0f));
    EXPECT_FLOAT_EQ(-0.7f, Axis("GetAxis", "Horizontal"));
    // Only key axes have a raw value of their own; the others read their value.
    EXPECT_FLOAT_EQ(-0.7f, Axis("GetAxisRaw", "Horizontal"));
    // An unknown axis name reads as zero and does not raise, unlike an unknown key name.
    EXPECT_EQ(0.0f, Axis("GetAxis", "Vertical"));
    EXPECT_EQ(0.0f, Axis("GetAxisRaw", "Vertical"));

    // A joystick-type axis driven by a key: GetButton sees the key, the edges do not.
    InputAxis joystick("Fire");
    joystick.SetType(InputAxis::kJoystickAxis);
    joystick.SetPositiveButton(32);
    m_Input->GetAxes().push_back(joystick);
    m_Input->SetKeyState(32, true);
    EXPECT_TRUE(Named("GetButton", "Fire"));
    EXPECT_FALSE(Named("GetButtonDown", "Fire"));
    // The frame ends before the key is released, so key 32 has a genuine up edge at this point.
    // GetButtonUp reads false because of the axis type, not because the edge is missing.
    m_Input->EndFrame();
    m_Input->SetKeyState(32, false);
    EXPECT_FALSE(Named("GetButtonUp", "Fire"));

    InputAxis key("Jump");
    // Only the alternate negative button is bound, which shows that a button counts as pressed
    // through any binding tried here, not just the positive one. The type is left at its default,
    // and the down edge read below relies on that.
    key.SetAltNegativeButton(33);
    m_Input->GetAxes().push_back(key);
    m_Input->SetKeyState(33, true);
    EXPECT_TRUE(Named("GetButton", "Jump"));
    EXPECT_TRUE(Named("GetButtonDown", "Jump"));
    // Button names are case-sensitive like key names, but one that matches no axis reads false
    // instead of raising.
    EXPECT_FALSE(Named("GetButton", "jump"));
    EXPECT_FALSE(Named("GetButtonDown", "Nothing"));

    // ResetInputAxes leaves everything as it was.
    Call<void>("TovakEngine.Input:ResetInputAxes()");
    EXPECT_TRUE(Named("GetButtonDown", "Jump"));
    EXPECT_FLOAT_EQ(-0.7f, Axis("GetAxis", "Horizontal"));
}

TEST_F(InputBindings, TouchesAndAccelerationEventsAreBoundsChecked)
{
    // Without a shell the view scale is 1 and there is no screen height: y is the negated point.
    SimulatedTouch touch;
    touch.location = SimulatedPoint{10.5f, -20.25f};
    touch.previousLocation = touch.location;
    touch.timestamp = 1.0;
    touch.tapCount = 2;
    // A separate object with the same values, so the two touches can only be told apart by
    // identity.
    SimulatedTouch other = touch;
    ProcessTouches({&touch, &other}, {&touch, &other});
    AddAccelerationSample(0.5f, 0.5f, 0.5f, 100.0);
    UpdateTouchFrame();
    // The next interval: a move, and one sample that replaces the batch.
    touch.phase = kSimulatedTouchMoved;
    // The old position has to be saved before the new one is written, otherwise the delta below
    // would be zero.
    touch.previousLocation = touch.location;
    touch.location = SimulatedPoint{9.5f, -22.25f};
    touch.timestamp = 1.016;
    // Only the first touch is passed as changed, yet both are still listed, so the touch count
    // stays at 2.
    ProcessTouches({&touch}, {&touch, &other});
    AddAccelerationSample(0.1f, -0.2f, -0.9f, 100.05);
    UpdateTouchFrame();

    EXPECT_EQ(2, Call<int>("TovakEngine.Input:get_touchCount()"));
    TouchValue t = Call<TouchValue>("TovakEngine.Input:GetTouch(int)", 0);
    MonoArray* touches = reinterpret_cast<MonoArray*>(InvokeRaw("TovakEngine.Input:get_touches()", nullptr));
    ASSERT_NE(touches, nullptr);
    ASSERT_EQ(2u, mono_array_length(touches));
    TouchValue managed = *reinterpret_cast<TouchValue*>(mono_array_addr_with_size(touches, sizeof(TouchValue), 0));
    EXPECT_EQ(0, std::memcmp(&t, &managed, sizeof(t))) << "the same through a managed caller";
    EXPECT_EQ(0, t.fingerId);
    EXPECT_EQ(9.5f, t.px);
    // The point's y goes from -20.25 to -22.25. Negated, that is 20.25 to 22.25, so the position
    // reads 22.25 and dy is +2 although the point's own change is -2. x is not flipped: 9.5 - 10.5
    // = -1.
    EXPECT_EQ(22.25f, t.py);
    EXPECT_EQ(-1.0f, t.dx);
    EXPECT_EQ(2.0f, t.dy);
    // 1.016 - 1.0, the time between the two timestamps of this touch. The subtraction is not exact
    // in floating point, hence the tolerance.
    EXPECT_NEAR(0.016f, t.timeDelta, 1e-6f);
    EXPECT_EQ(2, t.tapCount);
    EXPECT_EQ(1, t.phase);
    struct Case
    {
        int index;
        const char* message;
    };
    // After the count check the copy cannot fail, so "Internal error." is never raised here.
    for (const Case& c : {Case{-1, "Index out of bounds."}, Case{2, "Index out of bounds."}})
    {
        auto [type, message] = ExceptionWithMessage("TovakEngine.Input:GetTouch(int)", nullptr, c.index);
        EXPECT_EQ("TovakException", type) << c.index;
        EXPECT_EQ(c.message, message) << c.index;
    }

    EXPECT_EQ(1, Call<int>("TovakEngine.Input:get_accelerationEventCount()"));
    AccelerationValue a = ManagedArrayElement<AccelerationValue>("TovakEngine.Input:get_accelerationEvents()", 1);
    EXPECT_EQ(0.1f, a.x);
    EXPECT_EQ(-0.2f, a.y);
    EXPECT_EQ(-0.9f, a.z);
    // Measured from the sample of the previous interval, 100.05 - 100.0, even though that sample
    // is no longer in the batch.
    EXPECT_NEAR(0.05f, a.deltaTime, 1e-6f);
    for (int index : {-1, 1})
    {
        auto [type, message] = ExceptionWithMessage("TovakEngine.Input:GetAccelerationEvent(int)", nullptr, index);
        EXPECT_EQ("TovakException", type) << index;
        EXPECT_EQ("Index out of bounds.", message) << index;
    }
    // The plain acceleration property reports the newest sample, the same values as the single
    // event above.
    EXPECT_V3_BITS(0.1f, -0.2f, -0.9f, NativeVector3("TovakEngine.Input::get_acceleration"));
}

TEST_F(InputBindings, TextMouseAndViewStatePassThrough)
{
    // The mouse position has two components in the manager and three on the managed side, where z
    // is filled with zero.
    m_Input->SetMousePosition(Vector2f(12.0f, 34.0f));
    EXPECT_V3_BITS(12.0f, 34.0f, 0.0f, NativeVector3("TovakEngine.Input::get_mousePosition"));

    // The last two bytes are one character in UTF-8, so this also checks the conversion to a
    // managed string and back.
    m_Input->SetInputString("ab\xC3\xA9");
    m_Input->SetCompositionString("k");
    EXPECT_EQ("ab\xC3\xA9", Text(InvokeRaw("TovakEngine.Input:get_inputString()", nullptr)));
    EXPECT_EQ("k", Text(InvokeRaw("TovakEngine.Input:get_compositionString()", nullptr)));

    // The managed signature takes the vector by reference, so a pointer is passed both ways, and
    // the getter writes its result into back.
    V2 cursor{5.0f, -6.0f};
    V2* in = &cursor;
    Call<void>("TovakEngine.Input:INTERNAL_set_compositionCursorPos(TovakEngine.Vector2&)", in);
    EXPECT_EQ(5.0f, m_Input->GetCompositionCursorPos().x);
    EXPECT_EQ(-6.0f, m_Input->GetCompositionCursorPos().y);
    V2 back{};
    V2* out = &back;
    Call<void>("TovakEngine.Input:INTERNAL_get_compositionCursorPos(TovakEngine.Vector2&)", out);
    EXPECT_EQ(5.0f, back.x);
    EXPECT_EQ(-6.0f, back.y);

    // 77 is stored and read back unchanged, which shows that the mode is not checked against a
    // range.
    Call<void>("TovakEngine.Input:set_imeCompositionMode(TovakEngine.IMECompositionMode)", 77);
    EXPECT_EQ(77, m_Input->GetIMECompositionMode());
    EXPECT_EQ(77, Call<int>("TovakEngine.Input:get_imeCompositionMode()"));
    EXPECT_FALSE(Call<bool>("TovakEngine.Input:get_imeIsSelected()"));
    EXPECT_TRUE(Call<bool>("TovakEngine.Input:get_eatKeyPressOnTextFieldFocus()"));
    Call<void>("TovakEngine.Input:set_eatKeyPressOnTextFieldFocus(bool)", false);
    EXPECT_FALSE(m_Input->GetEatKeyPressOnTextFieldFocus());

    SimulatedApplication application;
    // The application lives on this test's stack, so the shared pointer is cleared again as soon
    // as the orientation has been read.
    SetSharedApplication(&application);
    application.SetDeviceOrientation(4);
    EXPECT_EQ(4, Call<int>("TovakEngine.Input:get_deviceOrientation()"));
    EXPECT_TRUE(application.IsGeneratingDeviceOrientationNotifications());
    SetSharedApplication(nullptr);
    Call<void>("TovakEngine.Input:set_multiTouchEnabled(bool)", true);
    EXPECT_FALSE(Call<bool>("TovakEngine.Input:get_multiTouchEnabled()")) << "no view";
    // Static, so that the lambda below can return its address without capturing anything and the
    // registered view callback never refers to a dead local.
    static SimulatedView s_View(SimulatedRect{0.0f, 0.0f, 320.0f, 480.0f});
    // Starts switched off, so that the true read below can only come from the setter.
    s_View.multipleTouchEnabled = false;
    TouchInputView view;
    view.glView = [] { return &s_View; };
    view.screenScale = [] { return 1.0f; };
    SetTouchInputView(view);
    Call<void>("TovakEngine.Input:set_multiTouchEnabled(bool)", true);
    EXPECT_TRUE(Call<bool>("TovakEngine.Input:get_multiTouchEnabled()"));

    MonoArray* names = reinterpret_cast<MonoArray*>(InvokeRaw("TovakEngine.Input:GetJoystickNames()", nullptr));
    // No joysticks means an empty string array, not null, so managed code can loop over it without
    // a check.
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(0u, mono_array_length(names));
    EXPECT_STREQ("String[]", mono_class_get_name(mono_object_get_class(reinterpret_cast<MonoObject*>(names))));
}

TEST_F(InputBindings, GyroscopeIntervalIsClampedAndReadsZeroWhileDisabled)
{
    EXPECT_FALSE(Call<bool>("TovakEngine.Input:get_isGyroAvailable()"));
    EXPECT_EQ(0, Call<int>("TovakEngine.Input:mainGyroIndex_Internal()"));
    // Setting the interval before the gyroscope is enabled leaves the reading at zero.
    Call<void>("TovakEngine.Gyroscope:setUpdateInterval_Internal(int,single)", 0, 0.5f);
    EXPECT_EQ(0.0f, Call<float>("TovakEngine.Gyroscope:getUpdateInterval_Internal(int)", 0));
    EXPECT_FALSE(Call<bool>("TovakEngine.Gyroscope:getEnabled_Internal(int)", 0));

    // The index does not select a gyroscope: enabling 7 is visible through index 0, and the
    // interval is set and read through 3 below.
    Call<void>("TovakEngine.Gyroscope:setEnabled_Internal(int,bool)", 7, true);
    ASSERT_TRUE(Call<bool>("TovakEngine.Gyroscope:getEnabled_Internal(int)", 0));
    EXPECT_TRUE(Call<bool>("TovakEngine.Input:get_isGyroAvailable()"));
    struct Case
    {
        float given, stored;
    };
    // The interval is clamped to between 1/60 and 1. 0.001 is raised to 0.016666668, 5 is lowered
    // to 1, and 0.25 passes unchanged.
    for (const Case& c : {Case{0.001f, 0.016666668f}, Case{5.0f, 1.0f}, Case{0.25f, 0.25f}})
    {
        Call<void>("TovakEngine.Gyroscope:setUpdateInterval_Internal(int,single)", 3, c.given);
        EXPECT_EQ(c.stored, Call<float>("TovakEngine.Gyroscope:getUpdateInterval_Internal(int)", 3)) << c.given;
    }
    // Through the managed properties, which call the static internal calls.
    GetSimulatedMotionHardware().hasDeviceMotion = true;
    GetSimulatedMotionHardware().deviceMotion.gravity = SimulatedMotionVector{0.25, -1.0, 0.5};
    GetSimulatedMotionHardware().deviceMotion.attitude[0] = 0.5;
    // The managed getters see the sampled values, so the simulated readings must be set before
    // this call.
    SampleMotionSensors();
    MonoObject* gyro = Instance("Gyroscope");
    ASSERT_NE(gyro, nullptr);
    Quat attitude = CallInstance<Quat>(gyro, "TovakEngine.Gyroscope:get_attitude()");
    // Only the first attitude component was set by the test, and it arrives as x.
    EXPECT_EQ(0.5f, attitude.x);
    EXPECT_EQ(1.0f, attitude.w);
    V3 gravity = CallInstance<V3>(gyro, "TovakEngine.Gyroscope:get_gravity()");
    EXPECT_V3_BITS(0.25f, -1.0f, 0.5f, gravity);

    Call<void>("TovakEngine.Gyroscope:setEnabled_Internal(int,bool)", 0, false);
    // The last interval stored was 0.25, but a disabled gyroscope reports zero.
    EXPECT_EQ(0.0f, Call<float>("TovakEngine.Gyroscope:getUpdateInterval_Internal(int)", 0));
}

TEST_F(InputBindings, LocationInfoCrossesWithTheRuntimesLayout)
{
    MonoClass* klass = MonoTestRuntime::Get().FindClass("LocationInfo");
    ASSERT_NE(klass, nullptr);
    uint32_t alignment = 0;
    // mono_class_value_size gives the unboxed size including tail padding, which is what an
    // unboxing copy relies on.
    EXPECT_EQ(sizeof(LocationValue), static_cast<size_t>(mono_class_value_size(klass, &alignment)));
    MonoClassField* last = mono_class_get_field_from_name(klass, "m_VerticalAccuracy");
    ASSERT_NE(last, nullptr);
    // Field offsets count the object header; a value type's fields start after it.
    EXPECT_EQ(24u, mono_field_get_offset(last) - sizeof(MonoObject)) << "28 bytes of fields";
}

TEST_F(InputBindings, LocationServiceStartsStopsAndFails)
{
    MonoObject* location = Instance("LocationService");
    ASSERT_NE(location, nullptr);
    const std::string start = "TovakEngine.LocationService:Start(single,single)";
    const std::string stop = "TovakEngine.LocationService:Stop()";
    const std::string status = "TovakEngine.LocationService:get_status()";

    EXPECT_TRUE(CallInstance<bool>(location, "TovakEngine.LocationService:get_isEnabledByUser()"));
    CallInstance<void>(location, start, 5.0f, 20.0f);
    // The status reads 1 while starting, 2 once a fix has arrived, 0 when stopped and 3 after a
    // failure.
    EXPECT_EQ(1, CallInstance<int>(location, status));
    CallInstance<void>(location, stop);
    EXPECT_EQ(1, CallInstance<int>(location, status)) << "a starting service keeps starting";

    // Values are stored again while it runs; it is not restarted.
    CallInstance<void>(location, start, 100.0f, 3.0f);
    // This start came while the service was still starting, and its values replace the earlier 5
    // and 20.
    EXPECT_EQ(100.0f, GetDesiredLocationAccuracy());
    EXPECT_EQ(3.0f, GetLocationDistanceFilter());

    {
        // Each capture has its own scope, so it counts only the messages of the one call it
        // surrounds.
        LogCapture log;
        LocationValue before = CallInstance<LocationValue>(location, "TovakEngine.LocationService:get_lastData()");
        EXPECT_EQ(1, log.CountInConsole("Location service updates are not enabled. Check "
                                        "Handheld.locationServiceStatus before querying last location.\n"));
        EXPECT_EQ(0.0, before.timestamp);
    }

    SimulatedLocationFix fix;
    fix.timestamp = 1.5e9;
    fix.latitude = 48.1234567891;
    fix.longitude = -11.5;
    fix.altitude = 520.25;
    fix.horizontalAccuracy = 5.0;
    fix.verticalAccuracy = 7.5;
    GetSimulatedLocationHardware().fixes.push_back(fix);
    // Queued fixes are delivered only here. The first one moves the service from starting to
    // running.
    UpdateLocationService();
    EXPECT_EQ(2, CallInstance<int>(location, status));
    {
        LogCapture log;
        LocationValue data = CallInstance<LocationValue>(location, "TovakEngine.LocationService:get_lastData()");
        EXPECT_EQ(0, log.CountInConsole("Location service updates are not enabled"));
        EXPECT_EQ(1.5e9, data.timestamp);
        // Latitude is a double on the device and a float in the record, so the expected value is
        // narrowed the same way. The other coordinates and accuracies fit a float exactly.
        EXPECT_EQ(static_cast<float>(48.1234567891), data.latitude);
        EXPECT_EQ(-11.5f, data.longitude);
        EXPECT_EQ(520.25f, data.altitude);
        EXPECT_EQ(5.0f, data.horizontalAccuracy);
        EXPECT_EQ(7.5f, data.verticalAccuracy);
    }
    CallInstance<void>(location, stop);
    // Stop takes effect now that the service is running, whereas the same call while starting left
    // the status at 1.
    EXPECT_EQ(0, CallInstance<int>(location, status));

    // A platform failure marks the location service and the compass failed.
    CallInstance<void>(location, start, 5.0f, 20.0f);
    SetCompassEnabled(true);
    GetSimulatedLocationHardware().pendingFailures = 1;
    UpdateLocationService();
    EXPECT_EQ(3, CallInstance<int>(location, status));
    EXPECT_EQ(3, GetCompassStatus());
    {
        LogCapture log;
        LocationValue kept = CallInstance<LocationValue>(location, "TovakEngine.LocationService:get_lastData()");
        EXPECT_EQ(1, log.CountInConsole("Location service updates are not enabled"));
        EXPECT_EQ(1.5e9, kept.timestamp) << "the stored record in every case";
    }

    // Without the user's permission the start fails on the next delivery.
    ResetLocationServiceForNewRun();
    GetSimulatedLocationHardware().authorizedByUser = false;
    EXPECT_FALSE(CallInstance<bool>(location, "TovakEngine.LocationService:get_isEnabledByUser()"));
    CallInstance<void>(location, start, 5.0f, 20.0f);
    UpdateLocationService();
    EXPECT_EQ(3, CallInstance<int>(location, status));
}

TEST_F(InputBindings, CompassHeadingsFollowTheScreenOrientationAndStayInOneTurn)
{
    ScreenManager screen;
    SetScreenManager(&screen);
    // Declared after the screen manager and therefore destroyed before it, so the global pointer
    // is cleared while the object still exists. This also covers the early return of a failed
    // ASSERT.
    struct Restore
    {
        ~Restore() { SetScreenManager(nullptr); }
    } restore;
    MonoObject* compass = Instance("Compass");
    ASSERT_NE(compass, nullptr);
    const std::string enabled = "TovakEngine.Compass:get_enabled()";

    CallInstance<void>(compass, "TovakEngine.Compass:set_enabled(bool)", true);
    EXPECT_EQ(1, GetCompassStatus());
    EXPECT_FALSE(CallInstance<bool>(compass, enabled)) << "enabled only once running";

    struct Case
    {
        int orientation;
        double heading;
        float expected;
    };
    // Orientation 2 adds 180 degrees, 3 adds 90, 4 adds 270, and the others add nothing. The sum
    // is brought into 0 up to but not including 360: 200 + 180 = 380 gives 20, 90 + 270 = 360
    // gives 0, and -200 + 90 = -110 gives 250. 359.99999999 is below 360 as a double but rounds to
    // 360 as a float, so it must read 0.
    const Case cases[] = {
        {1, 10.0, 10.0f},   {0, 10.0, 10.0f},  {5, 359.0, 359.0f}, {2, 10.0, 190.0f},  {2, 200.0, 20.0f},
        {3, 10.0, 100.0f},  {3, 300.0, 30.0f}, {4, 10.0, 280.0f},  {4, 90.0, 0.0f},    {3, -1.0, 89.0f},
        {3, -200.0, 250.0f}, {1, 359.99999999, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.orientation) + " " + std::to_string(c.heading));
        screen.SetScreenOrientation(c.orientation);
        SimulatedHeadingSample sample;
        sample.magneticHeading = c.heading;
        sample.trueHeading = c.heading;
        sample.x = 1.0;
        sample.y = 2.0;
        sample.z = 3.0;
        sample.timestamp = 12.5;
        GetSimulatedLocationHardware().headings.push_back(sample);
        // The orientation is set and the sample queued before this delivery, so both are in place
        // when the headings are read.
        UpdateLocationService();
        float magnetic = CallInstance<float>(compass, "TovakEngine.Compass:get_magneticHeading()");
        float trueHeading = CallInstance<float>(compass, "TovakEngine.Compass:get_trueHeading()");
        EXPECT_NEAR(c.expected, magnetic, 1e-4f);
        // Both headings were given the same input and go through the same correction, so they must
        // agree exactly.
        EXPECT_EQ(magnetic, trueHeading);
        EXPECT_GE(magnetic, 0.0f);
        EXPECT_LT(magnetic, 360.0f);
    }
    EXPECT_TRUE(CallInstance<bool>(compass, enabled));
    EXPECT_V3_BITS(1.0f, 2.0f, 3.0f, CallInstance<V3>(compass, "TovakEngine.Compass:get_rawVector()"));
    EXPECT_EQ(12.5, CallInstance<double>(compass, "TovakEngine.Compass:get_timestamp()"));

    CallInstance<void>(compass, "TovakEngine.Compass:set_enabled(bool)", false);
    EXPECT_EQ(0, GetCompassStatus());
    EXPECT_FALSE(CallInstance<bool>(compass, enabled));

    // Without a heading sensor nothing starts.
    GetSimulatedLocationHardware().headingAvailable = false;
    CallInstance<void>(compass, "TovakEngine.Compass:set_enabled(bool)", true);
    // The status stays at 0: a missing sensor leaves the compass stopped instead of starting or
    // failed.
    EXPECT_EQ(0, GetCompassStatus());
}
} // namespace
