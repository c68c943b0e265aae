#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Rectf.h"

#include <string>

// The window aspect ratios a standalone build may offer; kept in the data, not read here.
struct AspectRatios
{
    // Held ahead of the named ratios, serialized after them.
    bool others = true;
    bool ratio4x3 = true;
    bool ratio5x4 = true;
    bool ratio16x10 = true;
    bool ratio16x9 = true;

    static const char* GetTypeString() { return "AspectRatios"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(ratio4x3, "4:3");
        transfer.Transfer(ratio5x4, "5:4");
        transfer.Transfer(ratio16x10, "16:10");
        transfer.Transfer(ratio16x9, "16:9");
        transfer.Transfer(others, "Others");
        transfer.Align();
    }
};

// The project-wide player configuration. Reading stores the data as it is; other subsystems read
// the fields they need through the getters. Fields of other platforms are kept so the layout
// reads and writes whole. Nothing writes it back to a file.
class PlayerSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(PlayerSettings, GlobalGameManager, 129)
    DECLARE_OBJECT_SERIALIZE()
public:
    PlayerSettings(MemoryLabel label, ObjectCreationMode mode);

    // Clamps the rendering path to 0..2 and the colour space to 0..1, silently.
    void CheckConsistency() override;

    // Whether automatic rotation may reach orientation 0 (portrait), 1 (upside down),
    // 2 (landscape right) or 3 (landscape left); other values are an error and answer false.
    bool GetAutorotationAllowed(int orientation) const;
    // The requested colour space when the device can render in linear space, else 0 (gamma).
    int GetValidatedColorSpace() const;
    // The colour space as requested, whatever the device supports.
    int GetDesiredColorSpace() const { return m_ActiveColorSpace; }
    void SetDesiredColorSpace(int colorSpace) { m_ActiveColorSpace = colorSpace; }

    int GetDefaultScreenOrientation() const { return m_DefaultScreenOrientation; }
    void SetDefaultScreenOrientation(int orientation) { m_DefaultScreenOrientation = orientation; }
    int GetTargetResolution() const { return m_TargetResolution; }
    int GetAccelerometerFrequency() const { return m_AccelerometerFrequency; }
    int GetRenderingPath() const { return m_RenderingPath; }
    int GetIOSShowActivityIndicatorOnLoading() const { return m_IOSShowActivityIndicatorOnLoading; }
    bool GetUseOSAutorotation() const { return m_UseOSAutorotation; }
    bool GetUse32BitDisplayBuffer() const { return m_Use32BitDisplayBuffer; }
    void SetUse32BitDisplayBuffer(bool use) { m_Use32BitDisplayBuffer = use; }
    bool GetRunInBackground() const { return m_RunInBackground; }
    void SetRunInBackground(bool run) { m_RunInBackground = run; }
    bool GetOverrideIPodMusic() const { return m_OverrideIPodMusic; }
    void SetOverrideIPodMusic(bool override) { m_OverrideIPodMusic = override; }
    int GetDebugUnloadMode() const { return m_DebugUnloadMode; }
    // Empty in this player.
    const std::string& GetAbsoluteURL() const { return m_AbsoluteURL; }
    const std::string& GetSrcValue() const { return m_SrcValue; }

private:
    bool m_AndroidProfiler;
    int m_DefaultScreenOrientation;
    int m_TargetDevice;
    int m_TargetPlatform;
    int m_TargetResolution;
    int m_AccelerometerFrequency;
    std::string m_CompanyName;
    std::string m_ProductName;
    std::string m_ReservedString;
    int m_DefaultScreenWidth;
    int m_DefaultScreenHeight;
    int m_DefaultScreenWidthWeb;
    int m_DefaultScreenHeightWeb;
    int m_RenderingPath;
    int m_ActiveColorSpace;
    bool m_MTRendering;
    int m_IOSShowActivityIndicatorOnLoading;
    int m_AndroidShowActivityIndicatorOnLoading;
    int m_DisplayResolutionDialog;
    bool m_AllowedAutorotateToPortrait;
    bool m_AllowedAutorotateToPortraitUpsideDown;
    bool m_AllowedAutorotateToLandscapeRight;
    bool m_AllowedAutorotateToLandscapeLeft;
    bool m_UseOSAutorotation;
    bool m_Use32BitDisplayBuffer;
    bool m_Use24BitDepthBuffer;
    bool m_DefaultIsFullScreen;
    bool m_RunInBackground;
    bool m_CaptureSingleScreen;
    bool m_OverrideIPodMusic;
    bool m_UsePlayerLog;
    bool m_ReservedBool;
    bool m_XboxSkinOnGPU;
    bool m_XboxEnableAvatar;
    bool m_XboxEnableKinect;
    bool m_XboxEnableKinectAutoTracking;
    bool m_XboxEnableSpeech;
    int m_WiiHio2Usage;
    int m_WiiLoadingScreenRectPlacement;
    ColorRGBAf m_WiiLoadingScreenBackground;
    int m_WiiLoadingScreenPeriod;
    std::string m_WiiLoadingScreenFileName;
    Rectf m_WiiLoadingScreenRect;
    AspectRatios m_SupportedAspectRatios;
    int m_DebugUnloadMode;

    // Not serialized.
    std::string m_AbsoluteURL;
    std::string m_SrcValue;
};

// Manager-table slot 0, loaded first of the global managers.
PlayerSettings& GetPlayerSettings();
PlayerSettings* GetPlayerSettingsPtr();

void RegisterPlayerSettingsClass();
// Registers the renames of the web screen size fields.
void InitializePlayerSettingsClass();
void RegisterPlayerSettingsCallbacks();
