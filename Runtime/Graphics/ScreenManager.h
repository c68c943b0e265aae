#pragma once

#include <vector>

enum ScreenOrientation
{
    kScreenOrientationUnknown = 0,
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 3,
    kLandscapeRight = 4,
    kAutoRotation = 5,
};

// Bits of the allowed-orientation mask: orientation n is 1 << (n - 1).
enum AllowedOrientationBits
{
    kAutorotateToPortrait = 1,
    kAutorotateToPortraitUpsideDown = 2,
    kAutorotateToLandscapeLeft = 4,
    kAutorotateToLandscapeRight = 8,
};

struct Resolution
{
    int width = 0;
    int height = 0;
    int refreshRate = 0;
    int reserved = 0;
};

// Size, full-screen state and orientation of the output surface, and the cursor state. Scripts
// change the screen through requests that ApplyRequestedResolution carries out once a frame,
// after present. The virtual operations are in their slot order.
class ScreenManager
{
public:
    ScreenManager() = default;
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;
    virtual ~ScreenManager() = default;

    virtual void ApplyRequestedResolution();
    // False: nothing changed.
    virtual bool SetResolutionImmediate(int width, int height, bool fullScreen, int preferredRefreshRate);
    virtual void GetResolutions(std::vector<Resolution>& resolutions);
    virtual Resolution GetCurrentResolution() const;
    virtual bool GetShowCursor() const;
    virtual void SetShowCursor(bool show);
    virtual bool GetLockCursor() const;
    virtual void SetLockCursor(bool lock);
    virtual bool UnusedQueryA() const;
    virtual void UnusedHookA();
    virtual int GetSleepTimeout() const;
    virtual void SetSleepTimeout(int timeout);
    virtual bool UnusedQueryB() const;
    virtual void UnusedHookB();
    virtual bool GetCursorInsideWindow() const;
    virtual void SetCursorInsideWindow(bool inside);
    virtual int GetWidth() const;
    virtual int GetHeight() const;
    virtual float GetDPI() const;
    virtual bool IsFullScreen() const;
    virtual int GetScreenOrientation() const;
    virtual void SetScreenOrientation(int orientation);
    virtual void SetSize(int width, int height);

    // A later request replaces an earlier one.
    void RequestResolution(int width, int height, bool fullScreen, int preferredRefreshRate);
    void RequestSetFullscreen(bool fullScreen);
    void SetIsFullScreenImmediate(bool fullScreen);
    // Raises the shell's allowed-orientations-changed flag, then sets (allowed) or clears every
    // bit of the mask.
    void SetOrientationAllowed(int mask, bool allowed);
    bool GetOrientationAllowed(int mask) const { return (m_AllowedOrientations & mask) != 0; }
    int GetAllowedOrientations() const { return m_AllowedOrientations; }
    void SetAllowCursorLock(bool allow);
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }

    // Written by scripts and start-up, read by the shell on every repaint; 0 is none.
    int GetRequestedOrientation() const { return m_RequestedOrientation; }
    void SetRequestedOrientation(int orientation) { m_RequestedOrientation = orientation; }
    // true selects portrait, false landscape left.
    void SetVerticalOrientation(bool vertical);
    bool GetVerticalOrientation() const { return GetScreenOrientation() == kPortrait; }

    // The pending requests, for the shell and tests.
    int GetRequestedWidth() const { return m_RequestedWidth; }
    int GetRequestedHeight() const { return m_RequestedHeight; }
    int GetRequestedFullScreen() const { return m_RequestedFullScreen; }

protected:
    int m_RequestedWidth = -1;
    int m_RequestedHeight = -1;
    int m_RequestedFullScreen = -1; // -1 none, 0 windowed, 1 full screen
    int m_RequestedRefreshRate = -1;
    bool m_RequestedResolutionFullScreen = false;
    bool m_AllowCursorLock = true;
    bool m_CursorInsideWindow = false;
    bool m_FullScreen = false;
    int m_Width = 0;
    int m_Height = 0;
    int m_AllowedOrientations = 0;
    int m_Orientation = kPortrait;
    int m_RequestedOrientation = 0;
};

// The platform's screen manager: the surface's size, refresh rate 60 and the device's density.
class ScreenManagerIPhone : public ScreenManager
{
public:
    bool SetResolutionImmediate(int width, int height, bool fullScreen, int preferredRefreshRate) override;
    Resolution GetCurrentResolution() const override;
    int GetSleepTimeout() const override;
    void SetSleepTimeout(int timeout) override;
    int GetWidth() const override;
    int GetHeight() const override;
    float GetDPI() const override;
    // A new orientation in 0..5 is stored and the current size re-applied, which swaps it to
    // match; the same orientation or any other value does nothing.
    void SetScreenOrientation(int orientation) override;
    // The size the surface runs at, kept in the preferences like a resolution request's.
    void SetSize(int width, int height) override;

private:
    void StoreResolutionPreferences();
};

ScreenManager* GetScreenManagerPtr();
ScreenManager& GetScreenManager();
void InitScreenManager();
void ReleaseScreenManager();
// Installs a manager the caller owns (tests); null clears the global. A manager installed so is
// not deleted by ReleaseScreenManager or InitScreenManager.
void SetScreenManager(ScreenManager* manager);

// The shell's flag that the allowed orientations changed; the shell lowers it once it asked the
// platform to re-evaluate the interface orientation.
void SetAllowedOrientationsChanged(bool changed);
bool GetAllowedOrientationsChanged();
