/*
 * Answers script questions about the device and its graphics abilities. The functions take no
 * self, since the properties belong to the class and not to an instance. Values are read on each
 * call from the device queries or from GetGraphicsCaps(), and a few are constants for this
 * handheld platform. Small helpers convert strings and booleans for Mono, and one shared test
 * decides whether a render texture format can be used. A constant table ties the functions to
 * their script names.
 */
#include "Runtime/ExportGenerated/SystemInfoBindings.h"

#include <mono/metadata/object.h>

#include <string>

#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"
#include "PlatformDependent/iPhonePlayer/MotionService.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Scripting/ScriptingStrings.h"

// Every answer comes from the device queries, the capability record or this platform's fixed
// values; no call keeps state of its own or raises.
namespace
{
// The number handed to scripts as the device type, so it must stay equal to the matching value on
// the managed side.
constexpr int kHandheldDeviceType = 1;

// MonoBoolean is an integer type, so the result is written out as exactly 0 or 1.
MonoBoolean ToBool(bool value)
{
    return value ? 1 : 0;
}

// The text goes over as a C string, so it ends at the first zero byte even if the std::string is
// longer.
MonoString* NewString(const std::string& text)
{
    return NewScriptingStringOrEmpty(text.c_str());
}

// Shared by the script's format query and the shadow test, so both give the same answer for the
// same format.
bool SupportsRenderTextureFormatIfUsable(int format)
{
    // The range test must come before the table is indexed, because format arrives unchecked from
    // scripts: -1 and kRTFormatTableSize are refused, kRTFormatTableSize - 1 is the last one
    // looked up. With render textures turned off, the answer is false whatever the table says.
    if (!RenderTexture::IsEnabled() || format < 0 || format >= kRTFormatTableSize)
        return false;
    return GetGraphicsCaps().supportsRenderTextureFormat[format];
}

// The string properties all build a new managed string on each read, so a script that polls one
// produces garbage for the collector.
MonoString* SystemInfo_Get_Custom_PropOperatingSystem()
{
    return NewString(GetOperatingSystemString());
}

MonoString* SystemInfo_Get_Custom_PropProcessorType()
{
    return NewString(GetProcessorTypeString());
}

int SystemInfo_Get_Custom_PropProcessorCount()
{
    return GetProcessorCount();
}

int SystemInfo_Get_Custom_PropSystemMemorySize()
{
    return GetSystemMemorySizeMB();
}

// Narrowed to int because the script property is an int; the capability record stores the number
// in another type.
int SystemInfo_Get_Custom_PropGraphicsMemorySize()
{
    return static_cast<int>(GetGraphicsCaps().videoMemoryMB);
}

// Name, vendor and version text, like the two numeric IDs, are passed on from the capability
// record with no parsing or rewording.
MonoString* SystemInfo_Get_Custom_PropGraphicsDeviceName()
{
    return NewString(GetGraphicsCaps().rendererString);
}

MonoString* SystemInfo_Get_Custom_PropGraphicsDeviceVendor()
{
    return NewString(GetGraphicsCaps().vendorString);
}

int SystemInfo_Get_Custom_PropGraphicsDeviceID()
{
    return GetGraphicsCaps().deviceID;
}

int SystemInfo_Get_Custom_PropGraphicsDeviceVendorID()
{
    return GetGraphicsCaps().vendorID;
}

MonoString* SystemInfo_Get_Custom_PropGraphicsDeviceVersion()
{
    return NewString(GetGraphicsCaps().versionString);
}

// Passed through as the record holds it; no clamping or mapping to named levels happens here.
int SystemInfo_Get_Custom_PropGraphicsShaderLevel()
{
    return GetGraphicsCaps().shaderLevel;
}

int SystemInfo_Get_Custom_PropGraphicsPixelFillrate()
{
    return -1; // unknown on this device
}

// Shadows are drawn from a depth render texture by fragment programs.
MonoBoolean SystemInfo_Get_Custom_PropSupportsShadows()
{
    // The three conditions must hold together. The depth format goes through the same range and
    // table test as a script's own query, so shadows are not reported on a device that refuses
    // depth render textures.
    return ToBool(RenderTexture::IsEnabled() && GetGraphicsCaps().hasFragmentPrograms &&
                  SupportsRenderTextureFormatIfUsable(kRTFormatDepth));
}

MonoBoolean SystemInfo_Get_Custom_PropSupportsRenderTextures()
{
    return ToBool(RenderTexture::IsEnabled());
}

// Image effects sample screen-sized, hence non-power-of-two, render textures.
MonoBoolean SystemInfo_Get_Custom_PropSupportsImageEffects()
{
    // npot is a number and not a flag: any level above zero is enough here, even a partial one.
    return ToBool(RenderTexture::IsEnabled() && GetGraphicsCaps().npot > 0);
}

// Follows the render texture switch: 0 targets when they are off, so a script comparing against 1
// or more sees the feature as missing, whatever maxMRTs holds.
int SystemInfo_Get_Custom_PropSupportedRenderTargetCount()
{
    return RenderTexture::IsEnabled() ? GetGraphicsCaps().maxMRTs : 0;
}

// Unlike the shadow test, this does not depend on render textures being enabled.
MonoBoolean SystemInfo_Get_Custom_PropSupportsVertexPrograms()
{
    return ToBool(GetGraphicsCaps().hasVertexPrograms);
}

MonoBoolean SystemInfo_CUSTOM_SupportsRenderTextureFormat(int format)
{
    return ToBool(SupportsRenderTextureFormatIfUsable(format));
}

// Identifier, name and model come from the platform queries on each call; nothing is cached on
// this side.
MonoString* SystemInfo_Get_Custom_PropDeviceUniqueIdentifier()
{
    return NewString(GetDeviceUniqueIdentifier());
}

MonoString* SystemInfo_Get_Custom_PropDeviceName()
{
    return NewString(GetDeviceName());
}

MonoString* SystemInfo_Get_Custom_PropDeviceModel()
{
    return NewString(GetDeviceModel());
}

// Fixed at 1 for this platform, with no hardware query. Location service and vibration below are
// answered the same way.
MonoBoolean SystemInfo_Get_Custom_PropSupportsAccelerometer()
{
    return 1;
}

// The gyroscope is the one sensor here that is asked about at run time, since its presence differs
// between devices.
MonoBoolean SystemInfo_Get_Custom_PropSupportsGyroscope()
{
    return ToBool(IsGyroAvailable());
}

// Says that the platform has the feature, not that the user has granted permission or switched it
// on.
MonoBoolean SystemInfo_Get_Custom_PropSupportsLocationService()
{
    return 1;
}

MonoBoolean SystemInfo_Get_Custom_PropSupportsVibration()
{
    return 1;
}

int SystemInfo_Get_Custom_PropDeviceType()
{
    return kHandheldDeviceType;
}

// The get_ entries back properties, while SupportsRenderTextureFormat is called as a method and is
// the single entry with an argument. The text must match the managed name exactly and the
// function's signature must fit it, because Mono checks neither when a call is registered.
const ScriptingInternalCall kSystemInfoInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.SystemInfo::get_operatingSystem", &SystemInfo_Get_Custom_PropOperatingSystem),
    MakeScriptingInternalCall("TovakEngine.SystemInfo::get_processorType", &SystemInfo_Get_Custom_PropProcessorType),
    MakeScriptingInternalCall("TovakEngine.SystemInfo::get_processorCount", &SystemInfo_Get_Custom_PropProcessorCount),
    MakeScriptingInternalCall("TovakEngine.SystemInfo::get_systemMemorySize",
                              &SystemInfo_Get_Custom_PropSystemMemorySize),
    MakeScriptingInternalCall("TovakEngine.SystemInfo::get_graphicsMemorySize",
                              &SystemInfo_Get_Custom_PropGraphicsMemorySize),
    MakeScriptingInternalCall("TovakEngine.SystemInfo::get_graphicsDeviceName",
                              &SystemInfo_Get_Custom_PropGraphicsDeviceName),
    MakeScriptingInternalCall("TovakEngine.SystemInfo::get_graphicsDeviceVendor",
                              &SystemInfo_Get_Custom_PropGraphicsDeviceVendor),
    MakeScriptingInternalCall("TovakEngine.SystemInfo::get_graphicsDeviceID", &SystemInfo_Get_Custom_PropGraphicsDeviceID),
    MakeScriptingInternalCall("TovakEngine.SystemInfo::get_graphicsDeviceVendorID",
                              &SystemInfo_Get_Custom_PropGraphicsDeviceVendorID),
    MakeScriptingInternalCall("TovakEngine.SystemInfo::get_graphicsDeviceVersion",
                              &SystemInfo_Get_Custom_PropGraphicsDeviceVersion),
    MakeScriptingInternalCall("TovakEngine.SystemInfo::get_graphicsShaderLevel",
                              &SystemInfo_Get_Custom_PropGraphicsShaderLevel),
    MakeScriptingInternalCall("TovakEngine.SystemInfo::get_graphicsPixelFillrate",
                              &SystemInfo_Get_Custom_PropGraphicsPixelFillrate),
    MakeScriptingInternalCall("TovakEngine.SystemInfo::get_supportsShadows", &SystemInfo_Get_Custom_PropSupportsShadows),
    MakeScriptingInternalCall("TovakEngine.SystemInfo::get_supportsRenderTextures",
                              &SystemInfo_Get_Custom_PropSupportsRenderTextures),
    MakeScriptingInternalCall("TovakEngine.SystemInfo::get_supportsImageEffects",
                              &SystemInfo_Get_Custom_PropSupportsImageEffects),
    MakeScriptingInternalCall("TovakEngine.SystemInfo::get_supportedRenderTargetCount",
                              &SystemInfo_Get_Custom_PropSupportedRenderTargetCount),
    MakeScriptingInternalCall("TovakEngine.SystemInfo::get_supportsVertexPrograms",
                              &SystemInfo_Get_Custom_PropSupportsVertexPrograms),
    MakeScriptingInternalCall("TovakEngine.SystemInfo::SupportsRenderTextureFormat",
                              &SystemInfo_CUSTOM_SupportsRenderTextureFormat),
    MakeScriptingInternalCall("TovakEngine.SystemInfo::get_deviceUniqueIdentifier",
                              &SystemInfo_Get_Custom_PropDeviceUniqueIdentifier),
    MakeScriptingInternalCall("TovakEngine.SystemInfo::get_deviceName", &SystemInfo_Get_Custom_PropDeviceName),
    MakeScriptingInternalCall("TovakEngine.SystemInfo::get_deviceModel", &SystemInfo_Get_Custom_PropDeviceModel),
    MakeScriptingInternalCall("TovakEngine.SystemInfo::get_supportsAccelerometer",
                              &SystemInfo_Get_Custom_PropSupportsAccelerometer),
    MakeScriptingInternalCall("TovakEngine.SystemInfo::get_supportsGyroscope",
                              &SystemInfo_Get_Custom_PropSupportsGyroscope),
    MakeScriptingInternalCall("TovakEngine.SystemInfo::get_supportsLocationService",
                              &SystemInfo_Get_Custom_PropSupportsLocationService),
    MakeScriptingInternalCall("TovakEngine.SystemInfo::get_supportsVibration",
                              &SystemInfo_Get_Custom_PropSupportsVibration),
    MakeScriptingInternalCall("TovakEngine.SystemInfo::get_deviceType", &SystemInfo_Get_Custom_PropDeviceType),
};
} // namespace

// The view refers to static storage, so callers may keep it.
std::span<const ScriptingInternalCall> GetSystemInfoInternalCalls()
{
    return kSystemInfoInternalCalls;
}

void RegisterSystemInfoInternalCalls()
{
    AddScriptingInternalCalls(kSystemInfoInternalCalls);
}
