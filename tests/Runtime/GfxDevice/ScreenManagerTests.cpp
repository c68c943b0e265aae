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
    std::vector<std::string> calls;
    bool SetResolutionImmediate(int width, int height, bool fullScreen, int refresh) override
    {
        calls.push_back("res " + std::to_string(width) + "x" + std::to_string(height) + " " +
                        std::to_string(fullScreen) + " " + std::to_string(refresh));
        SetSize(width, height);
        m_FullScreen = fullScreen;
        return true;
    }
    void SetShowCursor(bool show) override { calls.push_back(std::string("cursor ") + (show ? "1" : "0")); }
};

TEST(ScreenManager, BaseDefaults)
{
    ScreenManager screen;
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

    screen.RequestResolution(-1, 200, false, 0);
    screen.RequestSetFullscreen(true);
    screen.ApplyRequestedResolution();
    EXPECT_EQ(screen.calls, std::vector<std::string>{"res 480x320 1 0"});
    EXPECT_EQ(screen.GetRequestedHeight(), 200); // never applied, still stored
    EXPECT_EQ(screen.GetRequestedFullScreen(), -1);

    screen.calls.clear();
    screen.RequestResolution(100, 100, false, 30);
    screen.RequestResolution(200, 150, true, 60);
    screen.RequestSetFullscreen(false);
    screen.ApplyRequestedResolution();
    // The last request, then the full-screen change against the state it left.
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"res 200x150 1 60", "res 200x150 0 0"}));

    screen.calls.clear();
    screen.RequestSetFullscreen(false);
    screen.ApplyRequestedResolution();
    EXPECT_TRUE(screen.calls.empty()); // already windowed

    screen.SetCursorInsideWindow(true);
    EXPECT_EQ(screen.calls, std::vector<std::string>{"cursor 1"});
}

TEST(ScreenManager, OrientationMaskRaisesTheShellFlag)
{
    ScreenManager screen;
    SetAllowedOrientationsChanged(false);
    screen.SetOrientationAllowed(kAutorotateToLandscapeLeft | kAutorotateToLandscapeRight, true);
    EXPECT_TRUE(GetAllowedOrientationsChanged());
    EXPECT_EQ(screen.GetAllowedOrientations(), 12);
    SetAllowedOrientationsChanged(false);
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
    ASSERT_NE(dynamic_cast<ScreenManagerIPhone*>(&screen), nullptr);
    screen.SetSize(480, 320);
    EXPECT_EQ(screen.GetCurrentResolution().refreshRate, 60);
    screen.SetSleepTimeout(-2);
    EXPECT_EQ(screen.GetSleepTimeout(), -2);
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
