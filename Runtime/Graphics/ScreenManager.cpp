/*
 * Holds the screen's size, orientation and cursor state, and defers resolution changes until they
 * are applied. Requests are only stored; ApplyRequestedResolution later passes them to
 * SetResolutionImmediate. The base class refuses that call and gives neutral answers, while
 * ScreenManagerIPhone derives the size from the orientation, updates the window rectangle and
 * saves the preferences. One process-wide manager is reached through GetScreenManager, either made
 * by InitScreenManager or supplied by a caller.
 */
#include "Runtime/Graphics/ScreenManager.h"

#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/Camera/RenderManagerHooks.h"

#include <algorithm>

namespace
{
ScreenManager* s_ScreenManager = nullptr;
// True only for a manager made by InitScreenManager; one supplied through SetScreenManager is not
// deleted here.
bool s_OwnsScreenManager = false;
bool s_AllowedOrientationsChanged = false;
constexpr int kIPhoneRefreshRate = 60;
} // namespace

// The resolution goes first, so a full-screen request made alongside it works with the new size.
void ScreenManager::ApplyRequestedResolution()
{
    // -1 in either side means no request is waiting.
    if (m_RequestedWidth != -1 && m_RequestedHeight != -1)
    {
        SetResolutionImmediate(m_RequestedWidth, m_RequestedHeight, m_RequestedResolutionFullScreen,
                               m_RequestedRefreshRate);
        m_RequestedWidth = -1;
        m_RequestedHeight = -1;
    }
    // Three states: -1 for no request, 0 for windowed, 1 for full screen.
    if (m_RequestedFullScreen != -1)
    {
        SetIsFullScreenImmediate(m_RequestedFullScreen != 0);
        m_RequestedFullScreen = -1;
    }
}

// The base class cannot change the resolution and says so with false.
bool ScreenManager::SetResolutionImmediate(int, int, bool, int)
{
    return false;
}

void ScreenManager::GetResolutions(std::vector<Resolution>& resolutions)
{
    resolutions.clear();
}

Resolution ScreenManager::GetCurrentResolution() const
{
    Resolution r;
    r.width = GetWidth();
    r.height = GetHeight();
    return r;
}

bool ScreenManager::GetShowCursor() const
{
    return true;
}

void ScreenManager::SetShowCursor(bool)
{
}

bool ScreenManager::GetLockCursor() const
{
    return false;
}

void ScreenManager::SetLockCursor(bool)
{
}

bool ScreenManager::UnusedQueryA() const
{
    return true;
}

void ScreenManager::UnusedHookA()
{
}

int ScreenManager::GetSleepTimeout() const
{
    return -1;
}

void ScreenManager::SetSleepTimeout(int)
{
}

bool ScreenManager::UnusedQueryB() const
{
    return true;
}

void ScreenManager::UnusedHookB()
{
}

bool ScreenManager::GetCursorInsideWindow() const
{
    return m_CursorInsideWindow;
}

// Sets the cursor's visibility to its current value again, giving a subclass the chance to react
// to the cursor entering or leaving.
void ScreenManager::SetCursorInsideWindow(bool inside)
{
    m_CursorInsideWindow = inside;
    SetShowCursor(GetShowCursor());
}

int ScreenManager::GetWidth() const
{
    return m_Width;
}

int ScreenManager::GetHeight() const
{
    return m_Height;
}

float ScreenManager::GetDPI() const
{
    return 0.0f;
}

bool ScreenManager::IsFullScreen() const
{
    return m_FullScreen;
}

int ScreenManager::GetScreenOrientation() const
{
    return m_Orientation;
}

void ScreenManager::SetScreenOrientation(int orientation)
{
    m_Orientation = orientation;
}

void ScreenManager::SetSize(int width, int height)
{
    m_Width = width;
    m_Height = height;
}

// There is one slot, so a second request before the next apply replaces the first.
void ScreenManager::RequestResolution(int width, int height, bool fullScreen, int preferredRefreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedResolutionFullScreen = fullScreen;
    m_RequestedRefreshRate = preferredRefreshRate;
}

void ScreenManager::RequestSetFullscreen(bool fullScreen)
{
    m_RequestedFullScreen = fullScreen ? 1 : 0;
}

// A mode change runs as a resolution change at the current size, with 0 as the refresh rate.
void ScreenManager::SetIsFullScreenImmediate(bool fullScreen)
{
    if (IsFullScreen() == fullScreen)
        return;
    SetResolutionImmediate(GetWidth(), GetHeight(), fullScreen, 0);
}

// The mask may hold several bits. With 5 allowed, disallowing 1 leaves 4. The changed flag is
// raised even if the mask ends up the same.
void ScreenManager::SetOrientationAllowed(int mask, bool allowed)
{
    SetAllowedOrientationsChanged(true);
    if (allowed)
        m_AllowedOrientations |= mask;
    else
        m_AllowedOrientations &= ~mask;
}

// Withdrawing permission also releases a lock already held.
void ScreenManager::SetAllowCursorLock(bool allow)
{
    m_AllowCursorLock = allow;
    if (!allow)
        SetLockCursor(false);
}

void ScreenManager::SetVerticalOrientation(bool vertical)
{
    SetScreenOrientation(vertical ? kPortrait : kLandscapeLeft);
}

// The two sides are sorted first, so callers may pass them in either order: 960 and 640 give 640
// by 960 in portrait and 960 by 640 in landscape. Other orientations keep the present size.
bool ScreenManagerIPhone::SetResolutionImmediate(int width, int height, bool, int)
{
    // The size follows the orientation; full screen and refresh rate are the device's own.
    const int smaller = std::min(width, height);
    const int larger = std::max(width, height);
    switch (GetScreenOrientation())
    {
    case kPortrait:
    case kPortraitUpsideDown:
        ScreenManager::SetSize(smaller, larger);
        break;
    case kLandscapeLeft:
    case kLandscapeRight:
        ScreenManager::SetSize(larger, smaller);
        break;
    default:
        break;
    }
    // Must follow the size change, because the rectangle is read back from it. There may be no
    // render manager yet.
    if (RenderManagerHooks* renderManager = GetRenderManagerHooks())
        renderManager->SetWindowRect(Rectf(0.0f, 0.0f, static_cast<float>(GetWidth()), static_cast<float>(GetHeight())));
    StoreResolutionPreferences();
    return true;
}

// Takes the size as given, without sorting it by orientation or touching the window rectangle.
void ScreenManagerIPhone::SetSize(int width, int height)
{
    // A landscape launch turns the screen before the surface exists, so the size the surface
    // publishes afterwards is the first real one.
    ScreenManager::SetSize(width, height);
    StoreResolutionPreferences();
}

void ScreenManagerIPhone::StoreResolutionPreferences()
{
    PlayerPrefsSetInt("Screenmanager Resolution Width", GetWidth());
    PlayerPrefsSetInt("Screenmanager Resolution Height", GetHeight());
    PlayerPrefsSetInt("Screenmanager Is Fullscreen mode", IsFullScreen() ? 1 : 0);
}

Resolution ScreenManagerIPhone::GetCurrentResolution() const
{
    Resolution r = ScreenManager::GetCurrentResolution();
    r.refreshRate = kIPhoneRefreshRate;
    return r;
}

// Reports whether the screen may darken, not a measured time: 15 if it may, -1 if not.
int ScreenManagerIPhone::GetSleepTimeout() const
{
    return GetScreenCanDarken() ? 15 : -1;
}

// Only -1 is told apart; the length of any other timeout is not stored.
void ScreenManagerIPhone::SetSleepTimeout(int timeout)
{
    SetScreenCanDarken(timeout != -1);
}

int ScreenManagerIPhone::GetWidth() const
{
    return m_Width;
}

int ScreenManagerIPhone::GetHeight() const
{
    return m_Height;
}

float ScreenManagerIPhone::GetDPI() const
{
    return GetScreenDPI();
}

// Values out of range and the current orientation are ignored.
void ScreenManagerIPhone::SetScreenOrientation(int orientation)
{
    if (orientation == GetScreenOrientation() || orientation < kScreenOrientationUnknown ||
        orientation > kAutoRotation)
        return;
    // Stored before the resolution call, which chooses the size by it. Turning 640 by 960 from
    // portrait to landscape thus gives 960 by 640.
    m_Orientation = orientation;
    SetResolutionImmediate(GetWidth(), GetHeight(), true, 60);
}

ScreenManager* GetScreenManagerPtr()
{
    return s_ScreenManager;
}

// Needs a manager to be in place; GetScreenManagerPtr is the form to test for null.
ScreenManager& GetScreenManager()
{
    return *s_ScreenManager;
}

// Releasing first lets this be called again without leaking the earlier manager.
void InitScreenManager()
{
    ReleaseScreenManager();
    s_ScreenManager = new ScreenManagerIPhone();
    s_OwnsScreenManager = true;
}

void ReleaseScreenManager()
{
    if (s_OwnsScreenManager)
        delete s_ScreenManager;
    s_ScreenManager = nullptr;
    s_OwnsScreenManager = false;
}

// The caller keeps ownership and must keep the manager alive while it is set. Null leaves no
// manager.
void SetScreenManager(ScreenManager* manager)
{
    ReleaseScreenManager();
    s_ScreenManager = manager;
}

// Stays raised until a caller passes false; reading it does not clear it.
void SetAllowedOrientationsChanged(bool changed)
{
    s_AllowedOrientationsChanged = changed;
}

bool GetAllowedOrientationsChanged()
{
    return s_AllowedOrientationsChanged;
}
