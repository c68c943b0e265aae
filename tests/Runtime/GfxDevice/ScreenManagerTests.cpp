/*
 * Exercises the screen manager at three levels: the plain base class, a recording subclass whose
 * resolution changes succeed, and the iPhone class behind the global pointer. Requests are stored
 * first and take effect when ApplyRequestedResolution runs, which calls the virtual
 * SetResolutionImmediate, so the recorded calls show both order and arguments. The device tests
 * then follow a size or orientation change out to stored preferences and the render manager's
 * window rectangle. Those tests depend on process-wide hooks and a preferences path that the
 * fixture installs before and withdraws after.
 */
#include <gtest/gtest.h>

#include "Runtime/Graphics/ScreenManager.h"

#include <string>
#include <vector>

namespace
{
// The base with a resolution change that takes effect, recording the calls it gets.
class AcceptingScreenManager : public ScreenManager
{
public:
    // Holds the calls in arrival order as text, for example "res 200x150 1 60" for width, height,
    // full-screen flag and refresh rate, or "cursor 1".
    std::vector<std::string> calls;
    bool SetResolutionImmediate(int width, int height, bool fullScreen, int refresh) override
    {
        calls.push_back("res " + std::to_string(width) + "x" + std::to_string(height) + " " +
                        std::to_string(fullScreen) + " " + std::to_string(refresh));
        // Size and full-screen flag must be stored here, because a full-screen request handled in
        // the same apply reuses the size and is compared with the flag.
        SetSize(width, height);
        m_FullScreen = fullScreen;
        return true;
    }
    void SetShowCursor(bool show) override { calls.push_back(std::string("cursor ") + (show ? "1" : "0")); }
};

TEST(ScreenManager, BaseDefaults)
{
    ScreenManager screen;
    // In the request fields -1 means nothing is pending. The full-screen request is therefore an
    // int with three states: -1, 0 and 1.
    EXPECT_EQ(screen.GetRequestedWidth(), -1);
    EXPECT_EQ(screen.GetRequestedHeight(), -1);
    EXPECT_EQ(screen.GetRequestedFullScreen(), -1);
    EXPECT_TRUE(screen.GetAllowCursorLock());
    EXPECT_FALSE(screen.GetCursorInsideWindow());
    EXPECT_FALSE(screen.IsFullScreen());
    EXPECT_EQ(screen.GetScreenOrientation(), kPortrait);
    EXPECT_EQ(screen.GetRequestedOrientation(), 0);
    EXPECT_TRUE(screen.GetShowCursor());
    EXPECT_FALSE(screen.GetLockCursor());
    EXPECT_EQ(screen.GetSleepTimeout(), -1);
    EXPECT_EQ(screen.GetDPI(), 0.0f);
    EXPECT_TRUE(screen.UnusedQueryA());
    EXPECT_TRUE(screen.UnusedQueryB());

    screen.SetSize(320, 480);
    const Resolution r = screen.GetCurrentResolution();
    EXPECT_EQ(r.width, 320);
    EXPECT_EQ(r.height, 480);
    EXPECT_EQ(r.refreshRate, 0);
    EXPECT_EQ(r.reserved, 0);
    // The list starts with two entries, so an empty result proves that GetResolutions clears what
    // the caller passed in.
    std::vector<Resolution> list(2);
    screen.GetResolutions(list);
    EXPECT_TRUE(list.empty());

    // The base refuses: a pending request only clears itself.
    screen.RequestResolution(100, 200, true, 30);
    screen.ApplyRequestedResolution();
    EXPECT_EQ(screen.GetWidth(), 320);
    EXPECT_EQ(screen.GetRequestedWidth(), -1);

    screen.SetCursorInsideWindow(true);
    EXPECT_TRUE(screen.GetCursorInsideWindow());
    EXPECT_TRUE(screen.GetShowCursor());
}

TEST(ScreenManager, RequestsApplyOncePerFrameResolutionFirst)
{
    AcceptingScreenManager screen;
    screen.SetSize(480, 320);

    // A width of -1 marks the resolution as not requested, so the 200 is ignored. The full-screen
    // request alone goes through, carrying the current 480x320 and a refresh rate of 0.
    screen.RequestResolution(-1, 200, false, 0);
    screen.RequestSetFullscreen(true);
    screen.ApplyRequestedResolution();
    EXPECT_EQ(screen.calls, std::vector<std::string>{"res 480x320 1 0"});
    EXPECT_EQ(screen.GetRequestedHeight(), 200); // never applied, still stored
    EXPECT_EQ(screen.GetRequestedFullScreen(), -1);

    screen.calls.clear();
    screen.RequestResolution(100, 100, false, 30);
    // This replaces the 100x100 request, which never reaches the device. After 200x150 has gone
    // full screen, the windowed request differs from the new state and causes a second call with
    // that size and refresh 0.
    screen.RequestResolution(200, 150, true, 60);
    screen.RequestSetFullscreen(false);
    screen.ApplyRequestedResolution();
    // The last request, then the full-screen change against the state it left.
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"res 200x150 1 60", "res 200x150 0 0"}));

    screen.calls.clear();
    screen.RequestSetFullscreen(false);
    screen.ApplyRequestedResolution();
    EXPECT_TRUE(screen.calls.empty()); // already windowed

    // Moving the cursor inside makes the base pass its current show flag, true by default, to
    // SetShowCursor again.
    screen.SetCursorInsideWindow(true);
    EXPECT_EQ(screen.calls, std::vector<std::string>{"cursor 1"});
}

TEST(ScreenManager, OrientationMaskRaisesTheShellFlag)
{
    ScreenManager screen;
    // The flag lives outside the screen object, so it is lowered before each mask change;
    // otherwise an earlier raise would satisfy the check.
    SetAllowedOrientationsChanged(false);
    screen.SetOrientationAllowed(kAutorotateToLandscapeLeft | kAutorotateToLandscapeRight, true);
    EXPECT_TRUE(GetAllowedOrientationsChanged());
    EXPECT_EQ(screen.GetAllowedOrientations(), 12);
    SetAllowedOrientationsChanged(false);
    // Clearing one bit leaves the other alone: the mask goes from 12 (4 for left plus 8 for right)
    // to 4.
    screen.SetOrientationAllowed(kAutorotateToLandscapeRight, false);
    EXPECT_TRUE(GetAllowedOrientationsChanged());
    EXPECT_EQ(screen.GetAllowedOrientations(), 4);

    screen.SetVerticalOrientation(false);
    EXPECT_EQ(screen.GetScreenOrientation(), kLandscapeLeft);
    EXPECT_FALSE(screen.GetVerticalOrientation());
    screen.SetVerticalOrientation(true);
    EXPECT_TRUE(screen.GetVerticalOrientation());
}

TEST(ScreenManager, GlobalInstanceIsThePlatformOne)
{
    InitScreenManager();
    ScreenManager& screen = GetScreenManager();
    // Stops the test if the instance has another type, since the values below, such as refresh
    // rate 60, belong to the iPhone class and differ from the base.
    ASSERT_NE(dynamic_cast<ScreenManagerIPhone*>(&screen), nullptr);
    screen.SetSize(480, 320);
    EXPECT_EQ(screen.GetCurrentResolution().refreshRate, 60);
    screen.SetSleepTimeout(-1);
    EXPECT_EQ(screen.GetSleepTimeout(), -1);
    // The value read back need not be the value set: 30 comes back as 15, while -1 above is kept
    // as it is.
    screen.SetSleepTimeout(30);
    EXPECT_EQ(screen.GetSleepTimeout(), 15);
    screen.SetScreenOrientation(7); // out of range: kept
    EXPECT_EQ(screen.GetScreenOrientation(), kPortrait);
    screen.SetScreenOrientation(kLandscapeRight);
    EXPECT_EQ(screen.GetScreenOrientation(), kLandscapeRight);
    std::vector<Resolution> list;
    screen.GetResolutions(list);
    EXPECT_TRUE(list.empty());
    ReleaseScreenManager();
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);
}
} // namespace

#include "Platform/UIKit/UserDefaults.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/Camera/RenderManagerHooks.h"
#include "TestSupport/TestTempFolder.h"

namespace
{
// Records the window rectangle the device screen manager sets; nothing else is used.
class WindowRectRecorder : public RenderManagerHooks
{
public:
    std::vector<Rectf> windowRects;
    Rectf GetWindowRect() override { return windowRects.empty() ? Rectf() : windowRects.back(); }
    void SetWindowRect(const Rectf& rect) override { windowRects.push_back(rect); }
    void GetCameras(std::vector<int>&) override {}
    void RenderCameras() override {}
    bool CameraExists(int) override { return false; }
    Rectf GetNormalizedViewportRect(int) override { return Rectf(); }
    void SetNormalizedViewportRect(int, const Rectf&) override {}
    bool IsOrthographic(int) override { return false; }
    Rectf GetPixelRect(int) override { return Rectf(); }
    Matrix4x4f GetProjectionMatrix(int) override { return Matrix4x4f(); }
    void SetProjectionMatrix(int, const Matrix4x4f&) override {}
    void ResetProjectionMatrix(int) override {}
};

// Redirects preferences to a temporary folder and routes window rectangles to the recorder, so the
// tests can observe both side effects of the device class.
class DeviceScreenManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetStandardUserDefaultsPath(m_Folder.Join("prefs"));
        SetRenderManagerHooks(&m_RenderManager);
    }
    void TearDown() override
    {
        // The recorder is a member of the fixture and dies with it, so the global hook must be
        // cleared first or it would dangle.
        SetRenderManagerHooks(nullptr);
        SetStandardUserDefaultsPath("");
    }
    // Falls back to -100, a value no test stores, so that result means the key was never written.
    static int Pref(const char* key) { return PlayerPrefsGetInt(key, -100); }

    TestTempFolder m_Folder;
    WindowRectRecorder m_RenderManager;
};
} // namespace

TEST_F(DeviceScreenManagerTest, SizeFollowsTheOrientationWithPreferenceWrites)
{
    ScreenManagerIPhone screen; // portrait at construction
    // The sides are reordered to suit the orientation: 960x640 asked for in portrait becomes
    // 640x960, and the reordered pair is what gets stored.
    ASSERT_TRUE(screen.SetResolutionImmediate(960, 640, false, 30));
    EXPECT_EQ(screen.GetWidth(), 640);
    EXPECT_EQ(screen.GetHeight(), 960);
    EXPECT_EQ(Pref("Screenmanager Resolution Width"), 640);
    EXPECT_EQ(Pref("Screenmanager Resolution Height"), 960);
    EXPECT_EQ(Pref("Screenmanager Is Fullscreen mode"), screen.IsFullScreen() ? 1 : 0);

    screen.SetScreenOrientation(kLandscapeLeft);
    EXPECT_EQ(screen.GetWidth(), 960);
    EXPECT_EQ(screen.GetHeight(), 640);
    EXPECT_EQ(Pref("Screenmanager Resolution Width"), 960);
    EXPECT_EQ(Pref("Screenmanager Resolution Height"), 640);
    ASSERT_FALSE(m_RenderManager.windowRects.empty());
    const Rectf window = m_RenderManager.windowRects.back();
    EXPECT_EQ(window.x, 0.0f);
    EXPECT_EQ(window.y, 0.0f);
    EXPECT_EQ(window.width, 960.0f);
    EXPECT_EQ(window.height, 640.0f);

    // The same orientation again writes nothing.
    PlayerPrefsDeleteAll();
    // With the preferences wiped and the rectangle count noted, a repeated write of equal values
    // would still show up.
    const size_t rects = m_RenderManager.windowRects.size();
    screen.SetScreenOrientation(kLandscapeLeft);
    EXPECT_EQ(Pref("Screenmanager Resolution Width"), -100);
    EXPECT_EQ(m_RenderManager.windowRects.size(), rects);
}

TEST_F(DeviceScreenManagerTest, UnknownAndAutoRotationKeepTheSizeOutOfRangeIsIgnored)
{
    ScreenManagerIPhone screen;
    screen.SetResolutionImmediate(640, 960, true, 60);
    // The order matters: kScreenOrientationUnknown comes last, and the next loop expects it to
    // survive the rejected values 6 and -1.
    for (int orientation : {kAutoRotation, kScreenOrientationUnknown})
    {
        screen.SetScreenOrientation(orientation);
        EXPECT_EQ(screen.GetScreenOrientation(), orientation);
        EXPECT_EQ(screen.GetWidth(), 640);
        EXPECT_EQ(screen.GetHeight(), 960);
    }
    for (int orientation : {6, -1})
    {
        screen.SetScreenOrientation(orientation);
        EXPECT_EQ(screen.GetScreenOrientation(), kScreenOrientationUnknown);
    }
    EXPECT_EQ(screen.GetCurrentResolution().refreshRate, 60);
}

TEST_F(DeviceScreenManagerTest, TheSizeTheSurfacePublishesIsStoredAfterALandscapeLaunch)
{
    // The launch turns the screen before any surface exists, then the surface publishes its size.
    ScreenManagerIPhone screen;
    screen.SetScreenOrientation(kLandscapeLeft);
    // A result of 0 rather than -100 shows that the turn did write the key, using the size of zero
    // it had at that point.
    EXPECT_EQ(Pref("Screenmanager Resolution Width"), 0);
    // On the device class SetSize itself updates the preferences. 480x320 already suits landscape,
    // so it is stored without a swap.
    screen.SetSize(480, 320);
    EXPECT_EQ(Pref("Screenmanager Resolution Width"), 480);
    EXPECT_EQ(Pref("Screenmanager Resolution Height"), 320);
    EXPECT_EQ(Pref("Screenmanager Is Fullscreen mode"), screen.IsFullScreen() ? 1 : 0);
}
