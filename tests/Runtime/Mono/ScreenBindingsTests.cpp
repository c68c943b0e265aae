/*
 * Checks the managed Screen class by calling its members through Mono and comparing the answers
 * with the native ScreenManagerIPhone behind them. Resolution changes take two steps: a managed
 * call stores a request, and ApplyRequestedResolution on the native side then carries it out and
 * writes the preferences. A fixture installs the manager for two of the tests, while the third
 * takes it away and checks the fallback answers and logged errors. The manager, device record and
 * preferences path are set through global functions, so each test runs in a fresh process.
 */
#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <cstring>
#include <string>

#include "Platform/UIKit/SimulatedDevice.h"
#include "Platform/UIKit/UserDefaults.h"
#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestTempFolder.h"
#include "tests/Runtime/Mono/ManagedObjectTestSupport.h"

namespace
{
using ManagedObjectTest::Outcome;
using ManagedObjectTest::World;

// The device screen manager behind the managed Screen, with the render manager and preferences
// it writes to.
struct ScreenWorld : ManagedObjectTest::StaticClassWorld
{
    // Members are destroyed in reverse order, so the folder that holds the preferences outlives
    // the screen manager that writes to them.
    TestTempFolder folder;
    ScreenManagerIPhone screen;

    ScreenWorld() : StaticClassWorld("Screen")
    {
        SetStandardUserDefaultsPath(folder.Join("prefs"));
        InstallRenderManagerHooks();
        // The global setter is given the address of a member, so the fixture keeps ownership and
        // must outlive each managed Screen call.
        SetScreenManager(&screen);
    }
    // The destructor body runs before the members go away, so the global pointer is cleared while
    // the screen manager still exists.
    ~ScreenWorld()
    {
        SetScreenManager(nullptr);
        SetStandardUserDefaultsPath("");
    }

    // Only stores a request. The managed width and height keep their old values until the test
    // calls ApplyRequestedResolution on the native manager.
    void SetResolution(int width, int height, bool fullScreen)
    {
        // Value-type arguments are passed as pointers to locals of the managed type's size, so the
        // C++ bool is first turned into a MonoBoolean of 0 or 1.
        MonoBoolean full = fullScreen ? 1 : 0;
        Call("SetResolution(int,int,bool)", {&width, &height, &full});
    }
};

// With the starting orientation, a request for 480 by 320 is applied as 320 by 480; in landscape
// left, 320 by 480 becomes 480 by 320. A sleep timeout of 30 reads back as 15, while -1 is kept.
// The cursor properties accept a write but do not change. The autorotate properties share one
// mask: landscape left alone gives 4, and portrait alone gives 1.
TEST(ScreenBindings, ResolutionsRequestsOrientationAndSleep)
{
    EXPECT_IN_FRESH_PROCESS({
        ScreenWorld s;
        ASSERT_TRUE(s.world.Ready());
        const Outcome list = s.Call("GetResolutionList()");
        ASSERT_NE(list.Array(), nullptr);
        EXPECT_EQ(mono_array_length(list.Array()), 0u);

        // Applied at the next update, swapped to the orientation.
        s.SetResolution(480, 320, true);
        EXPECT_EQ(s.Get<int>("width"), 0);
        s.screen.ApplyRequestedResolution();
        EXPECT_EQ(s.Get<int>("width"), 320);
        EXPECT_EQ(s.Get<int>("height"), 480);
        EXPECT_EQ(GetRenderManager().GetWindowRect().height, 480.0f);
        const Resolution current = s.Get<Resolution>("currentResolution");
        EXPECT_EQ(current.width, 320);
        EXPECT_EQ(current.height, 480);
        EXPECT_EQ(current.refreshRate, 60);
        EXPECT_EQ(current.reserved, 0);
        s.screen.SetScreenOrientation(kLandscapeLeft);
        s.SetResolution(320, 480, false);
        s.screen.ApplyRequestedResolution();
        EXPECT_EQ(s.Get<int>("width"), 480);
        EXPECT_EQ(s.Get<int>("height"), 320);

        // The request waits for the shell's repaint.
        s.Set("orientation", "TovakEngine.ScreenOrientation", int{kLandscapeRight});
        EXPECT_EQ(s.Get<int>("orientation"), kLandscapeLeft);
        EXPECT_EQ(s.screen.GetRequestedOrientation(), kLandscapeRight);

        s.Set("sleepTimeout", "int", 30);
        EXPECT_EQ(s.Get<int>("sleepTimeout"), 15);
        s.Set("sleepTimeout", "int", -1);
        EXPECT_EQ(s.Get<int>("sleepTimeout"), -1);

        EXPECT_TRUE(s.Get<MonoBoolean>("showCursor"));
        s.Set("showCursor", "bool", MonoBoolean{0});
        EXPECT_TRUE(s.Get<MonoBoolean>("showCursor"));
        s.Set("lockCursor", "bool", MonoBoolean{1});
        EXPECT_FALSE(s.Get<MonoBoolean>("lockCursor"));

        const char* autorotate[] = {"autorotateToPortrait", "autorotateToPortraitUpsideDown",
                                    "autorotateToLandscapeLeft", "autorotateToLandscapeRight"};
        s.Set("autorotateToLandscapeLeft", "bool", MonoBoolean{1});
        EXPECT_EQ(s.screen.GetAllowedOrientations(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(s.Get<MonoBoolean>(autorotate[i]) != 0, i == 2) << autorotate[i];
        s.Set("autorotateToPortrait", "bool", MonoBoolean{1});
        s.Set("autorotateToLandscapeLeft", "bool", MonoBoolean{0});
        EXPECT_EQ(s.screen.GetAllowedOrientations(), 1);
    });
}

// A requested mode of -1 means nothing is pending. The preferences are emptied before each checked
// apply, so a stored width shows that this very apply wrote it: the first gives 320, and the
// second finds no request and leaves the default of -100, which no real width could equal.
TEST(ScreenBindings, FullScreenAndDensity)
{
    EXPECT_IN_FRESH_PROCESS({
        ScreenWorld s;
        ASSERT_TRUE(s.world.Ready());
        s.SetResolution(320, 480, false);
        s.screen.ApplyRequestedResolution();

        // An unchanged mode stores no request; true re-applies the size once and still reads false.
        s.Set("fullScreen", "bool", MonoBoolean{0});
        EXPECT_EQ(s.screen.GetRequestedFullScreen(), -1);
        s.Set("fullScreen", "bool", MonoBoolean{1});
        EXPECT_EQ(s.screen.GetRequestedFullScreen(), 1);
        PlayerPrefsDeleteAll();
        s.screen.ApplyRequestedResolution();
        EXPECT_EQ(PlayerPrefsGetInt("Screenmanager Resolution Width", -100), 320);
        EXPECT_EQ(s.screen.GetRequestedFullScreen(), -1);
        EXPECT_FALSE(s.Get<MonoBoolean>("fullScreen"));
        PlayerPrefsDeleteAll();
        s.screen.ApplyRequestedResolution();
        EXPECT_EQ(PlayerPrefsGetInt("Screenmanager Resolution Width", -100), -100);

        struct Case
        {
            const char* machine;
            float scale;
            float dpi;
        };
        for (const Case& c : {Case{"iPhone4,1", 1.0f, 160.0f}, Case{"iPhone4,1", 2.0f, 320.0f},
                              Case{"iPad3,1", 2.0f, 260.0f}})
        {
            // Starts from the current record so that only the model and scale differ between
            // cases. The iPhone answers follow 160 times the scale, giving 160 and 320, while the
            // iPad case at scale 2 gives 260, so the model matters too.
            SimulatedDeviceRecord device = GetSimulatedDevice();
            device.hardwareModel = c.machine;
            device.screenScale = c.scale;
            SetSimulatedDevice(device);
            EXPECT_EQ(s.Get<float>("dpi"), c.dpi) << c.machine << " " << c.scale;
        }
    });
}

// Before the player makes its screen manager, or after shutdown released it: every member answers
// what a new manager would, logs one error and leaves nothing behind.
TEST(ScreenBindings, NoScreenManagerGivesTheDefaultsAndOneErrorEach)
{
    // Uses the plain static class world, because ScreenWorld would install a manager. The darken
    // flag is set to true first, so that finding it still true after writing a sleepTimeout of -1
    // shows the write never reached it. The last check shows that no call created a manager on the
    // way.
    EXPECT_IN_FRESH_PROCESS({
        ManagedObjectTest::StaticClassWorld s("Screen");
        ASSERT_TRUE(s.world.Ready());
        SetScreenManager(nullptr);
        SetScreenCanDarken(true);
        LogCapture log;
        const auto expectOneError = [&](const char* member) {
            // A failed assertion returns from this lambda only, before Entries()[0] is indexed.
            // The log is then not cleared, so surplus entries also count against the next member.
            ASSERT_EQ(log.Entries().size(), 1u) << member;
            EXPECT_EQ(log.Entries()[0].mode & kLogModeError, kLogModeError) << member;
            // The name must be the one used in the message, which for GetResolutionList is
            // resolutions.
            EXPECT_NE(log.Entries()[0].message.find(member), std::string::npos) << log.Entries()[0].message;
            log.Clear();
        };

        const Outcome list = s.Call("GetResolutionList()");
        ASSERT_NE(list.Array(), nullptr);
        EXPECT_EQ(mono_array_length(list.Array()), 0u);
        expectOneError("resolutions");
        const Resolution current = s.Get<Resolution>("currentResolution");
        EXPECT_EQ(current.width, 0);
        EXPECT_EQ(current.height, 0);
        EXPECT_EQ(current.refreshRate, 60);
        expectOneError("currentResolution");

        struct IntCase
        {
            // Serves both as the property to read and as the text looked for in the logged error.
            const char* property;
            int expected;
        };
        for (const IntCase& c : {IntCase{"width", 0}, IntCase{"height", 0}, IntCase{"orientation", kPortrait},
                                 IntCase{"sleepTimeout", 15}})
        {
            EXPECT_EQ(s.Get<int>(c.property), c.expected) << c.property;
            expectOneError(c.property);
        }
        struct BoolCase
        {
            const char* property;
            bool expected;
        };
        for (const BoolCase& c : {BoolCase{"showCursor", true}, BoolCase{"lockCursor", false},
                                  BoolCase{"fullScreen", false}, BoolCase{"autorotateToPortrait", false},
                                  BoolCase{"autorotateToPortraitUpsideDown", false},
                                  BoolCase{"autorotateToLandscapeLeft", false},
                                  BoolCase{"autorotateToLandscapeRight", false}})
        {
            EXPECT_EQ(s.Get<MonoBoolean>(c.property) != 0, c.expected) << c.property;
            // The error from the read is checked and cleared before the write, so each of the two
            // accesses has to log exactly one of its own.
            expectOneError(c.property);
            // Writes the opposite of the default, so the call asks for a real change.
            s.Set(c.property, "bool", static_cast<MonoBoolean>(c.expected ? 0 : 1));
            expectOneError(c.property);
        }
        EXPECT_EQ(s.Get<float>("dpi"), 160.0f);
        expectOneError("dpi");

        s.Set("orientation", "TovakEngine.ScreenOrientation", int{kLandscapeRight});
        expectOneError("orientation");
        s.Set("sleepTimeout", "int", -1);
        expectOneError("sleepTimeout");
        EXPECT_TRUE(GetScreenCanDarken());
        int width = 480, height = 320;
        MonoBoolean full = 1;
        s.Call("SetResolution(int,int,bool)", {&width, &height, &full});
        expectOneError("SetResolution");
        EXPECT_EQ(GetScreenManagerPtr(), nullptr);
    });
}
} // namespace
