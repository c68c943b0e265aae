// The managed members of TovakEngine.Input, LocationService and the lazily made device objects,
// over the real touch input and a fresh input manager.
#include "tests/Runtime/Mono/ManagedMathTestSupport.h"

#include "Platform/Device/SimulatedLocationManager.h"
#include "PlatformDependent/iPhonePlayer/LocationService.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TouchInput.h"
#include "tests/TestSupport/TestObjects.h"

#include <string>

namespace
{
using namespace ManagedMath;

// Gives each test a new input manager, installed as the current one, on top of the managed runtime
// from the base fixture. Touch input and the location service are state outside the fixture, so
// they are reset both before and after a test to keep one test from affecting the next.
class ManagedInput : public ManagedMathTest
{
protected:
    void SetUp() override
    {
        ManagedMathTest::SetUp();
        EnsureObjectModelInitialized();
        m_Input = NewTestObject<InputManager>();
        ASSERT_NE(m_Input, nullptr);
        SetManagerInContext(kInputManager, m_Input);
        InitInput();
        ResetLocationServiceForNewRun();
        // Assigns through the returned reference, so the shared simulated hardware starts from its
        // default state whatever an earlier test set.
        GetSimulatedLocationHardware() = SimulatedLocationHardware();
    }
    void TearDown() override
    {
        ResetLocationServiceForNewRun();
        InitInput();
        // The context slot is emptied before the manager is destroyed, so it never points at a
        // dead object.
        SetManagerInContext(kInputManager, nullptr);
        DestroySingleObject(m_Input);
    }
    MonoString* Str(const char* text) { return mono_string_new(MonoTestRuntime::Get().Domain(), text); }
    // Calls a managed method without a target object. An exception is recorded as a non-fatal
    // failure and the result is still returned, so callers that go on to use it check for null
    // themselves.
    MonoObject* Static(const char* desc)
    {
        MonoObject* result = InvokeRaw(desc, nullptr);
        EXPECT_EQ(m_Exception, nullptr) << desc;
        return result;
    }

    InputManager* m_Input = nullptr;
};

TEST_F(ManagedInput, KeyQueriesByCodeCheckTheCode)
{
    // One press and no frame change afterwards, so the key reads both as held and as having just
    // gone down, but not as released.
    m_Input->SetKeyState(97, true);
    for (const char* method : {"GetKeyIntFront", "GetKeyDownIntFront"})
        EXPECT_TRUE(Call<bool>(std::string("TovakEngine.Input:") + method + "(int)", 97)) << method;
    EXPECT_FALSE(Call<bool>("TovakEngine.Input:GetKeyUpIntFront(int)", 97));
    EXPECT_FALSE(Call<bool>("TovakEngine.Input:GetKeyIntFront(int)", 0)) << "no key, no error";
    // One code too large and one negative. Both must raise a managed exception in all three
    // queries, unlike code 0 above, which is accepted and simply reads as not pressed.
    for (int code : {570, -1})
    {
        for (const char* method : {"GetKeyIntFront", "GetKeyDownIntFront", "GetKeyUpIntFront"})
        {
            auto [type, message] =
                ExceptionWithMessage(std::string("TovakEngine.Input:") + method + "(int)", nullptr, code);
            EXPECT_EQ("TovakException", type) << method << " " << code;
            EXPECT_EQ("Invalid KeyCode enum.", message) << method << " " << code;
        }
    }
}

TEST_F(ManagedInput, KeyQueriesByNameMatchTheMouseButtons)
{
    // Mouse buttons share the key state table, so setting this one key must show up both under the
    // name "mouse 0" and through GetMouseButton(0).
    m_Input->SetKeyState(InputManager::kMouseButton0, true);
    MonoString* mouse = Str("mouse 0");
    EXPECT_TRUE(Call<bool>("TovakEngine.Input:GetKeyStringFront(string)", mouse));
    EXPECT_EQ(Call<bool>("TovakEngine.Input:GetMouseButton(int)", 0),
              Call<bool>("TovakEngine.Input:GetKeyStringFront(string)", mouse));
    EXPECT_TRUE(Call<bool>("TovakEngine.Input:GetKeyDownStringFront(string)", mouse));
    EXPECT_FALSE(Call<bool>("TovakEngine.Input:GetKeyUpStringFront(string)", mouse));
    for (const char* method : {"GetKeyStringFront", "GetKeyDownStringFront", "GetKeyUpStringFront"})
    {
        MonoString* unknown = Str("no such key");
        auto [type, message] =
            ExceptionWithMessage(std::string("TovakEngine.Input:") + method + "(string)", nullptr, unknown);
        EXPECT_EQ("TovakException", type) << method;
        // The message repeats the name that was asked for, so a script error shows which key was
        // misspelled.
        EXPECT_EQ("Input Key named: no such key is unknown", message) << method;
    }
}

TEST_F(ManagedInput, ArraysAreEmptyNotNullWithoutInput)
{
    for (const char* desc : {"TovakEngine.Input:get_touches()", "TovakEngine.Input:get_accelerationEvents()"})
    {
        MonoArray* array = reinterpret_cast<MonoArray*>(Static(desc));
        // Fatal on null, because the length is read from the array on the next line.
        ASSERT_NE(array, nullptr) << desc;
        EXPECT_EQ(0u, mono_array_length(array)) << desc;
    }
}

TEST_F(ManagedInput, DeviceObjectsAreMadeOnceAndTrackedDevicesAreFixed)
{
    for (const char* desc :
         {"TovakEngine.Input:get_mainGyro()", "TovakEngine.Input:get_location()", "TovakEngine.Input:get_compass()"})
    {
        MonoObject* first = Static(desc);
        ASSERT_NE(first, nullptr) << desc;
        // Compares pointers: the second call must return the very object the first one made, not
        // an equal copy.
        EXPECT_EQ(first, Static(desc)) << desc;
    }
    // Neither index 3 here nor -1 below raises an error in the expected behaviour; the answers are
    // the identity rotation (0, 0, 0, 1) and the zero position.
    V4 rotation = Call<V4>("TovakEngine.Input:GetDeviceRotation(int)", 3);
    EXPECT_EQ(0.0f, rotation.x);
    EXPECT_EQ(0.0f, rotation.y);
    EXPECT_EQ(0.0f, rotation.z);
    EXPECT_EQ(1.0f, rotation.w);
    V3 position = Call<V3>("TovakEngine.Input:GetDevicePosition(int)", -1);
    EXPECT_EQ(0.0f, position.x);
    EXPECT_EQ(0.0f, position.y);
    EXPECT_EQ(0.0f, position.z);
}

TEST_F(ManagedInput, LocationStartOverloadsFillInTenMetres)
{
    MonoObject* location = Static("TovakEngine.Input:get_location()");
    ASSERT_NE(location, nullptr);
    // With no arguments both settings become 10. The overload below replaces just the accuracy,
    // giving 25 with the distance filter still at 10.
    InvokeRaw("TovakEngine.LocationService:Start()", location);
    EXPECT_EQ(nullptr, m_Exception);
    EXPECT_EQ(10.0f, GetDesiredLocationAccuracy());
    EXPECT_EQ(10.0f, GetLocationDistanceFilter());
    float accuracy = 25.0f;
    InvokeRaw("TovakEngine.LocationService:Start(single)", location, accuracy);
    EXPECT_EQ(nullptr, m_Exception);
    EXPECT_EQ(25.0f, GetDesiredLocationAccuracy());
    EXPECT_EQ(10.0f, GetLocationDistanceFilter());
}
} // namespace
