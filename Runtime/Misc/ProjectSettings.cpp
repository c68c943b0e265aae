/*
 * Holds the player configuration and describes its serialized layout. The constructor sets the
 * values that stand until data is read, Transfer visits the serialized fields in their layout
 * order, and CheckConsistency brings two of them into range. Other code reaches the one instance
 * through the manager context, not through a static object here. The functions at the end register
 * the class, along with two field renames that tie other names in the data to the names Transfer
 * uses.
 */
#include "Runtime/Misc/ProjectSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/Serialize/FieldRename.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kProjectSettingsSourceFile = "Runtime/Misc/ProjectSettings";

// Expects minimum not to exceed maximum. With the range 0 to 2, a value of 5 gives 2 and -1 gives
// 0.
int Clamp(int value, int minimum, int maximum)
{
    return value < minimum ? minimum : (value > maximum ? maximum : value);
}
} // namespace

// The initialisers follow the declaration order in the header, which is the order C++ runs them
// in. Members not listed, such as the strings and m_SupportedAspectRatios, start from their own
// defaults. The rendering path and colour space given here already lie within the ranges
// CheckConsistency enforces.
PlayerSettings::PlayerSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode),
      m_AndroidProfiler(false),
      m_DefaultScreenOrientation(0),
      m_TargetDevice(2),
      m_TargetPlatform(1),
      m_TargetResolution(0),
      m_AccelerometerFrequency(60),
      m_DefaultScreenWidth(1024),
      m_DefaultScreenHeight(768),
      m_DefaultScreenWidthWeb(960),
      m_DefaultScreenHeightWeb(600),
      m_RenderingPath(1),
      m_ActiveColorSpace(0),
      m_MTRendering(true),
      m_IOSShowActivityIndicatorOnLoading(-1),
      m_AndroidShowActivityIndicatorOnLoading(-1),
      m_DisplayResolutionDialog(1),
      m_AllowedAutorotateToPortrait(true),
      m_AllowedAutorotateToPortraitUpsideDown(true),
      m_AllowedAutorotateToLandscapeRight(true),
      m_AllowedAutorotateToLandscapeLeft(true),
      m_UseOSAutorotation(true),
      m_Use32BitDisplayBuffer(false),
      m_Use24BitDepthBuffer(false),
      m_DefaultIsFullScreen(false),
      m_RunInBackground(false),
      m_CaptureSingleScreen(false),
      m_OverrideIPodMusic(false),
      m_UsePlayerLog(true),
      m_ReservedBool(false),
      m_XboxSkinOnGPU(true),
      m_XboxEnableAvatar(false),
      m_XboxEnableKinect(false),
      m_XboxEnableKinectAutoTracking(false),
      m_XboxEnableSpeech(false),
      m_WiiHio2Usage(-1),
      m_WiiLoadingScreenRectPlacement(0),
      m_WiiLoadingScreenBackground(1.0f, 1.0f, 1.0f, 1.0f),
      m_WiiLoadingScreenPeriod(1000),
      m_DebugUnloadMode(0)
{
}

// The order of the calls and the places of Align are part of the data layout, so a field that is
// moved, added or dropped shifts what follows it wherever data is read by position. The name
// strings belong to the data too and need not match the member names.
template <class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_AndroidProfiler, "AndroidProfiler");
    // Restores alignment after the bool, before the integers that follow.
    transfer.Align();
    transfer.Transfer(m_DefaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(m_TargetDevice, "targetDevice");
    transfer.Transfer(m_TargetPlatform, "targetPlatform");
    transfer.Transfer(m_TargetResolution, "targetResolution");
    transfer.Transfer(m_AccelerometerFrequency, "accelerometerFrequency");
    transfer.Align();
    transfer.Transfer(m_CompanyName, "companyName");
    transfer.Transfer(m_ProductName, "productName");
    // Has no getter, but keeps its place in the layout.
    transfer.Transfer(m_ReservedString, "m_ReservedString");
    transfer.Transfer(m_DefaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(m_DefaultScreenHeight, "defaultScreenHeight");
    // This name and the next one are the targets of the renames in InitializePlayerSettingsClass,
    // so both places have to change together.
    transfer.Transfer(m_DefaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(m_DefaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    transfer.Align();
    transfer.Transfer(m_IOSShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(m_AndroidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(m_DisplayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(m_AllowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(m_AllowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(m_AllowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(m_AllowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(m_UseOSAutorotation, "useOSAutorotation");
    transfer.Transfer(m_Use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(m_Use24BitDepthBuffer, "use24BitDepthBuffer");
    // Closes the run of seven bools above; the eleven that follow form a run of their own with its
    // own Align.
    transfer.Align();
    transfer.Transfer(m_DefaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(m_RunInBackground, "runInBackground");
    transfer.Transfer(m_CaptureSingleScreen, "captureSingleScreen");
    // The spaces are part of the serialized name, unlike in the neighbouring fields, and have to
    // stay for named data to match.
    transfer.Transfer(m_OverrideIPodMusic, "Override IPod Music");
    transfer.Transfer(m_UsePlayerLog, "usePlayerLog");
    transfer.Transfer(m_ReservedBool, "m_ReservedBool");
    transfer.Transfer(m_XboxSkinOnGPU, "xboxSkinOnGPU");
    transfer.Transfer(m_XboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(m_XboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(m_XboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(m_XboxEnableSpeech, "xboxEnableSpeech");
    transfer.Align();
    transfer.Transfer(m_WiiHio2Usage, "wiiHio2Usage");
    transfer.Transfer(m_WiiLoadingScreenRectPlacement, "wiiLoadingScreenRectPlacement");
    transfer.Transfer(m_WiiLoadingScreenBackground, "wiiLoadingScreenBackground");
    transfer.Transfer(m_WiiLoadingScreenPeriod, "wiiLoadingScreenPeriod");
    transfer.Transfer(m_WiiLoadingScreenFileName, "wiiLoadingScreenFileName");
    transfer.Transfer(m_WiiLoadingScreenRect, "wiiLoadingScreenRect");
    // AspectRatios::Transfer ends its five bools with its own Align, so none is needed before the
    // integer below.
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    transfer.Transfer(m_DebugUnloadMode, "debugUnloadMode");
}

IMPLEMENT_OBJECT_SERIALIZE(PlayerSettings)

void PlayerSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // A stored rendering path of 7 becomes 2, and a colour space of -1 becomes 0.
    // SetDesiredColorSpace does not clamp, so a value set through it stays as given until this
    // runs again.
    m_RenderingPath = Clamp(m_RenderingPath, 0, 2);
    m_ActiveColorSpace = Clamp(m_ActiveColorSpace, 0, 1);
}

// Looks at the four orientation flags alone; m_UseOSAutorotation plays no part in the answer.
bool PlayerSettings::GetAutorotationAllowed(int orientation) const
{
    switch (orientation)
    {
    case 0:
        return m_AllowedAutorotateToPortrait;
    case 1:
        return m_AllowedAutorotateToPortraitUpsideDown;
    case 2:
        return m_AllowedAutorotateToLandscapeRight;
    case 3:
        return m_AllowedAutorotateToLandscapeLeft;
    default:
        LogMessage("orientation out of range", 0, kProjectSettingsSourceFile, __LINE__, kLogModeError);
        return false;
    }
}

int PlayerSettings::GetValidatedColorSpace() const
{
    // The stored request is left alone: with 1 stored and no linear support this gives 0, while
    // GetDesiredColorSpace still gives 1.
    return GetGraphicsCaps().hasLinearColorSpace ? m_ActiveColorSpace : 0;
}

PlayerSettings& GetPlayerSettings()
{
    // Dereferenced without a check, so the manager must already be in the context. Code that may
    // run earlier should test GetPlayerSettingsPtr instead.
    return *GetPlayerSettingsPtr();
}

PlayerSettings* GetPlayerSettingsPtr()
{
    // The cast is unchecked and relies on this slot holding a PlayerSettings.
    return static_cast<PlayerSettings*>(GetManagerFromContext(kPlayerSettings));
}

void RegisterPlayerSettingsClass()
{
    // The base class's registration function is passed along so that GlobalGameManager can be
    // registered first.
    RegisterClassAfterBase<PlayerSettings>(&RegisterGlobalGameManagerClass, false);
}

void InitializePlayerSettingsClass()
{
    // Data that carries defaultWebScreenWidth is matched to the field Transfer calls
    // defaultScreenWidthWeb; the height works the same way.
    RegisterFieldRename("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    RegisterFieldRename("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
}

void RegisterPlayerSettingsCallbacks()
{
    // The null leaves the last callback out, so nothing is set here to undo the renames.
    RegisterClassCallbacks(PlayerSettings::GetClassIDStatic(), &RegisterPlayerSettingsClass,
                           &InitializePlayerSettingsClass, nullptr);
}
