// The phone's input, settings and device classes (iPhoneInput, iPhoneSettings, iPhone and the
// display-buffer flag of Handheld) through TovakEngine.dll, over fresh touch input, screen
// manager and location service.
#include "tests/Runtime/Mono/ManagedMathTestSupport.h"

#include <cstring>
#include <set>
#include <string>

#include "Platform/Device/SimulatedLocationManager.h"
#include "Platform/UIKit/SimulatedDevice.h"
#include "PlatformDependent/iPhonePlayer/LocationService.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/ExportGenerated/DeviceSettingsBindings.h"
#include "Runtime/ExportGenerated/InputBindings.h"
#include "Runtime/ExportGenerated/MovieBindings.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"
#include "tests/TestSupport/LogCapture.h"
#include "tests/TestSupport/TestObjects.h"

namespace
{
using namespace ManagedMath;

// Drives the phone's managed accessors over simulated touches, acceleration samples and location
// hardware, and compares the results with native state. That state is process-wide, so the fixture
// resets it before and after each test, and it registers its own screen manager for the test's
// duration. A test feeds input, runs the touch-frame or location update, and then reads through
// Call, or through Raised where an exception is expected. The two plain structs receive managed
// records by value, so their field order and sizes must follow the managed layout.
struct PhoneTouchValue
{
    int fingerId;
    float px, py, dx, dy, timeDelta;
    int tapCount, phase;
};
// The double comes first, followed by five floats; reordering them here would put values into the
// wrong fields.
struct PhoneLocationValue
{
    double timestamp;
    float latitude, longitude, altitude, horizontalAccuracy, verticalAccuracy;
};

// Includes the closing line break, so a match covers the whole warning up to the end of its line.
constexpr char kLocationNotEnabledLine[] =
    "Location service updates are not enabled. Check Handheld.locationServiceStatus before querying last location.\n";

class DeviceSettingsBindings : public ManagedMathTest
{
protected:
    // Reset runs here as well as in TearDown, so state left behind by other tests in the process
    // does not reach this one.
    void SetUp() override
    {
        ManagedMathTest::SetUp();
        Reset();
        SetScreenManager(&m_Screen);
    }
    // The global pointer is dropped first, because m_Screen is a member and dies with the fixture.
    void TearDown() override
    {
        SetScreenManager(nullptr);
        Reset();
    }
    static void Reset()
    {
        InitInput();
        ResetTouchInputView();
        // Removes the failing copy function that a test may have installed; left in place, it
        // would make later touch reads raise.
        SetTouchCopyStandIn(nullptr);
        ResetLocationServiceForNewRun();
        // Assigning a fresh value clears the recorded starts, the queued fixes and the pending
        // failures together.
        GetSimulatedLocationHardware() = SimulatedLocationHardware();
    }
    // Queues one fix and runs the service update at once, so a starting service is running when
    // this returns. Only the latitude varies between callers.
    static void PushFix(double latitude)
    {
        SimulatedLocationFix fix;
        fix.timestamp = 1.6e9;
        fix.latitude = latitude;
        fix.longitude = 13.4;
        GetSimulatedLocationHardware().fixes.push_back(fix);
        UpdateLocationService();
    }
    // As the tests below show, 0 is stopped, 1 starting, 2 running and 3 failed.
    int Status() { return Call<int>("TovakEngine.iPhoneSettings:get_locationServiceStatus()"); }
    // For static methods with a single int argument, hence the null self. The pair is the
    // exception's class name and its message.
    std::pair<std::string, std::string> Raised(const char* desc, int index)
    {
        return ExceptionWithMessage(desc, nullptr, index);
    }
    // A null array counts as 0, so a getter that raised is reported by the expectation instead of
    // crashing on the length.
    size_t ArrayLength(const char* desc)
    {
        MonoArray* array = reinterpret_cast<MonoArray*>(InvokeRaw(desc, nullptr));
        EXPECT_EQ(m_Exception, nullptr) << desc;
        return array != nullptr ? mono_array_length(array) : 0;
    }

    ScreenManager m_Screen;
};

TEST(DeviceSettingsBindingTable, RegistersEveryExternOfThePhoneClasses)
{
    ASSERT_EQ(MonoTestRuntime::Get().Error(), "");
    std::set<std::string> registered = RegisteredInternalCallNames(GetiPhoneInputInternalCalls());
    // The set already holds the iPhoneInput names, so a name shared between any two of the three
    // tables fails to insert.
    for (auto calls : {GetiPhoneSettingsInternalCalls(), GetiPhoneInternalCalls()})
        for (const std::string& name : RegisteredInternalCallNames(calls))
            EXPECT_TRUE(registered.insert(name).second) << name;
    EXPECT_EQ(registered, ExternMembersOf({"iPhoneInput", "iPhoneSettings", "iPhone"}));
}

TEST_F(DeviceSettingsBindings, TouchesAndAccelerationAreBoundsCheckedAndSizedByTheirCounts)
{
    SimulatedTouch touch;
    touch.location = SimulatedPoint{10.5f, -20.25f};
    touch.previousLocation = touch.location;
    touch.timestamp = 1.0;
    touch.tapCount = 2;
    // An identical copy at a different address: the touches are told apart as objects, not by
    // position, and the second becomes finger 1. Equal current and previous locations mean no
    // movement.
    SimulatedTouch other = touch;
    ProcessTouches({&touch, &other}, {&touch, &other});
    AddAccelerationSample(0.5f, 0.25f, -1.0f, 100.0);
    AddAccelerationSample(0.0f, 0.0f, -1.0f, 100.5);
    // Comes after the touches and samples are fed and before the first managed read.
    UpdateTouchFrame();

    ASSERT_EQ(2, Call<int>("TovakEngine.iPhoneInput:get_touchCount()"));
    EXPECT_EQ(2u, ArrayLength("TovakEngine.iPhoneInput:get_touches()"));
    EXPECT_EQ(2, Call<int>("TovakEngine.iPhoneInput:get_accelerationEventCount()"));
    EXPECT_EQ(2u, ArrayLength("TovakEngine.iPhoneInput:get_accelerationEvents()"));
    // The phone's touch is the Touch record, field for field.
    const PhoneTouchValue phone = Call<PhoneTouchValue>("TovakEngine.iPhoneInput:GetTouch(int)", 1);
    const PhoneTouchValue core = Call<PhoneTouchValue>("TovakEngine.Input:GetTouch(int)", 1);
    // Eight four-byte fields leave no padding, so comparing raw bytes is the same as comparing
    // field by field.
    EXPECT_EQ(0, std::memcmp(&phone, &core, sizeof(phone)));
    EXPECT_EQ(1, phone.fingerId);
    EXPECT_EQ(2, phone.tapCount);

    struct Case
    {
        const char* call;
        int index;
        const char* message;
    };
    // With two touches and two samples the valid indices are 0 and 1, so -1 and 2 sit just outside
    // either end.
    const Case cases[] = {
        {"TovakEngine.iPhoneInput:GetTouch(int)", -1, "Index out of bounds."},
        {"TovakEngine.iPhoneInput:GetTouch(int)", 2, "Index out of bounds."},
        {"TovakEngine.iPhoneInput:GetAccelerationEvent(int)", -1, "Index out of bounds."},
        {"TovakEngine.iPhoneInput:GetAccelerationEvent(int)", 2, "Index out of bounds."},
    };
    for (const Case& c : cases)
    {
        auto [type, message] = Raised(c.call, c.index);
        EXPECT_EQ("TovakException", type) << c.call << " " << c.index;
        EXPECT_EQ(c.message, message) << c.call << " " << c.index;
    }

    // The count says the touch is there but the shell cannot copy it.
    SetTouchCopyStandIn([](int, Touch&) { return false; });
    // Index 0 is within bounds, so the different message shows that the failure comes from the
    // copy and not from the range check.
    for (const char* call : {"TovakEngine.iPhoneInput:GetTouch(int)", "TovakEngine.Input:GetTouch(int)"})
    {
        auto [type, message] = Raised(call, 0);
        EXPECT_EQ("TovakException", type) << call;
        EXPECT_EQ("Internal error.", message) << call;
    }
    // The array property raises the same way instead of handing out a made-up touch.
    InvokeRaw("TovakEngine.iPhoneInput:get_touches()", nullptr);
    EXPECT_NE(m_Exception, nullptr);
}

TEST_F(DeviceSettingsBindings, LastLocationWarnsUnlessRunningAndReturnsTheRecordAnyway)
{
    {
        LogCapture log;
        // Reading twice shows that the warning is repeated for each read and not given only the
        // first time.
        for (int read = 0; read < 2; ++read)
        {
            const PhoneLocationValue value = Call<PhoneLocationValue>("TovakEngine.iPhoneInput:get_lastLocation()");
            EXPECT_EQ(0.0, value.timestamp);
            for (float field : {value.latitude, value.longitude, value.altitude, value.horizontalAccuracy,
                                value.verticalAccuracy})
                EXPECT_EQ(0.0f, field);
        }
        EXPECT_EQ(2, log.CountInConsole(kLocationNotEnabledLine)) << "once per read";
    }
    Call<void>("TovakEngine.iPhoneSettings:StartLocationServiceUpdates()");
    // The fix has to arrive before the read: starting the service alone leaves it in the starting
    // state, which is not yet running.
    PushFix(52.52);
    {
        LogCapture log;
        const PhoneLocationValue fix = Call<PhoneLocationValue>("TovakEngine.iPhoneInput:get_lastLocation()");
        // Searches for the opening words only, so the warning would be found even if the rest of
        // its text differed.
        EXPECT_EQ(0, log.CountInConsole("Location service updates are not enabled"));
        EXPECT_EQ(1.6e9, fix.timestamp);
        // The record narrows latitude to a float, so the expected value gets the same cast; 52.52
        // as a double would not compare equal. The timestamp stays a double.
        EXPECT_EQ(static_cast<float>(52.52), fix.latitude);
    }
}

TEST_F(DeviceSettingsBindings, LocationUpdatesFollowTheServiceStates)
{
    EXPECT_TRUE(Call<bool>("TovakEngine.iPhoneSettings:get_locationServiceEnabledByUser()"));
    EXPECT_EQ(0, Status());
    // The shorter forms fill in ten metres.
    Call<void>("TovakEngine.iPhoneSettings:StartLocationServiceUpdates()");
    EXPECT_EQ(1, Status());
    float accuracy = 25.0f;
    Call<void>("TovakEngine.iPhoneSettings:StartLocationServiceUpdates(single)", accuracy);
    // A reference to the live list, so the later size check also sees starts made after this line.
    const auto& starts = GetSimulatedLocationHardware().locationStarts;
    ASSERT_EQ(2u, starts.size()) << "a starting service is started again";
    // The first start had no arguments and gets 10 for both values. The second gave only the
    // accuracy, so it records 25 and a filter of 10.
    EXPECT_EQ(10.0, starts[0].desiredAccuracy);
    EXPECT_EQ(10.0, starts[0].distanceFilter);
    EXPECT_EQ(25.0, starts[1].desiredAccuracy);
    EXPECT_EQ(10.0, starts[1].distanceFilter);

    Call<void>("TovakEngine.iPhoneSettings:StopLocationServiceUpdates()");
    EXPECT_EQ(1, Status()) << "a stop while starting leaves the updates running";
    // The fix still takes the service from 1 to 2, which shows that the earlier stop was not
    // merely postponed.
    PushFix(1.0);
    EXPECT_EQ(2, Status());
    float a = 5.0f, f = 6.0f;
    // The values 5 and 6 would appear as a third recorded start if the running service were
    // restarted; the list stays at two.
    Call<void>("TovakEngine.iPhoneSettings:StartLocationServiceUpdates(single,single)", a, f);
    EXPECT_EQ(2u, starts.size()) << "a running service is not restarted";
    Call<void>("TovakEngine.iPhoneSettings:StopLocationServiceUpdates()");
    EXPECT_EQ(0, Status());

    Call<void>("TovakEngine.iPhoneSettings:StartLocationServiceUpdates(single,single)", a, f);
    // The service is starting again at this point; the update consumes the single failure and
    // moves it from 1 to 3.
    GetSimulatedLocationHardware().pendingFailures = 1;
    UpdateLocationService();
    EXPECT_EQ(3, Status());
    Call<void>("TovakEngine.iPhoneSettings:StartLocationServiceUpdates()");
    EXPECT_EQ(1, Status()) << "a failed service starts again";
}

TEST_F(DeviceSettingsBindings, OrientationAndDimmingSettings)
{
    // Set on the native manager directly, so the getters are checked against a known state before
    // the setters are used.
    m_Screen.SetScreenOrientation(kPortrait);
    EXPECT_EQ(1, Call<int>("TovakEngine.iPhoneSettings:get_screenOrientation()"));
    EXPECT_TRUE(Call<bool>("TovakEngine.iPhoneSettings:get_verticalOrientation()"));
    // Landscape left, not right, and at once.
    Call<void>("TovakEngine.iPhoneSettings:set_verticalOrientation(bool)", false);
    EXPECT_EQ(kLandscapeLeft, m_Screen.GetScreenOrientation());
    EXPECT_FALSE(Call<bool>("TovakEngine.iPhoneSettings:get_verticalOrientation()"));
    Call<void>("TovakEngine.iPhoneSettings:set_verticalOrientation(bool)", true);
    EXPECT_EQ(kPortrait, m_Screen.GetScreenOrientation());

    // The requested orientation waits for the shell; the current one stays.
    Call<void>("TovakEngine.iPhoneSettings:set_screenOrientation(TovakEngine.iPhoneScreenOrientation)", 5);
    // The managed value 5 arrives unchanged as the request, while the current orientation is still
    // the portrait set above.
    EXPECT_EQ(5, m_Screen.GetRequestedOrientation());
    EXPECT_EQ(1, Call<int>("TovakEngine.iPhoneSettings:get_screenOrientation()"));

    // Allowing the screen to darken is the inverse of disabling the idle timer. Reset does not
    // touch this flag; ending with true leaves the timer enabled.
    for (bool canDarken : {false, true})
    {
        Call<void>("TovakEngine.iPhoneSettings:set_screenCanDarken(bool)", canDarken);
        EXPECT_EQ(!canDarken, IsIdleTimerDisabled());
        EXPECT_EQ(canDarken, Call<bool>("TovakEngine.iPhoneSettings:get_screenCanDarken()"));
    }
}

TEST_F(DeviceSettingsBindings, Use32BitDisplayBufferIsThePlayerSettingsFlag)
{
    // The shared runtime binds only some areas; nothing has compiled these methods yet, so binding
    // them now still takes.
    for (const ScriptingInternalCall& call : GetHandheldInternalCalls())
        MonoTestRuntime::InternalCall(call.name, call.function);
    EnsureObjectModelInitialized();
    PlayerSettings* settings = NewTestObject<PlayerSettings>();
    ASSERT_NE(settings, nullptr);
    // The managed property works on the settings object registered in the manager context, so the
    // new one must be registered before the first call.
    SetManagerInContext(kPlayerSettings, settings);
    Call<void>("TovakEngine.Handheld:set_use32BitDisplayBuffer(bool)", true);
    EXPECT_TRUE(settings->GetUse32BitDisplayBuffer());
    EXPECT_TRUE(Call<bool>("TovakEngine.Handheld:get_use32BitDisplayBuffer()"));
    // Changes the flag from the native side, so the getter has to read the object again and cannot
    // return what the managed setter stored.
    settings->SetUse32BitDisplayBuffer(false);
    EXPECT_FALSE(Call<bool>("TovakEngine.Handheld:get_use32BitDisplayBuffer()"));
    // Unregistered before destruction, so the context is not left pointing at a deleted object.
    SetManagerInContext(kPlayerSettings, nullptr);
    DestroySingleObject(settings);
}
} // namespace
