/*
 * Lets managed scripts read device facts and control screen orientation, dimming, location updates
 * and the no-backup flag. Mono calls these functions by name; each one converts its arguments,
 * forwards to the screen manager or the platform layer, and converts the answer back. Two tables
 * pair the managed names with the functions, and the two getters at the end hand those tables out
 * as spans, leaving registration to the caller. No state is kept here, so a property read asks the
 * platform again each time.
 */
#include "Runtime/ExportGenerated/DeviceSettingsBindings.h"

#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"
#include "PlatformDependent/iPhonePlayer/LocationService.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
int iPhoneSettings_Get_Custom_PropScreenOrientation()
{
    // The manager is fetched on each call and may be null, in which case scripts read the unknown
    // orientation instead of crashing.
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetScreenOrientation() : kScreenOrientationUnknown;
}

// The shell applies it on its next repaint.
void iPhoneSettings_Set_Custom_PropScreenOrientation(int orientation)
{
    // Without a screen manager the request is dropped, not remembered, so a script that sets it
    // too early has to set it again.
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetRequestedOrientation(orientation);
}

MonoBoolean iPhoneSettings_Get_Custom_PropVerticalOrientation()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    // The null test must stay on the left, since the short circuit protects the call. A missing
    // manager reads as false, which scripts cannot tell from a real false.
    return screen != nullptr && screen->GetVerticalOrientation();
}

void iPhoneSettings_Set_Custom_PropVerticalOrientation(MonoBoolean vertical)
{
    // MonoBoolean is an integer type, so the comparison turns any nonzero value into a proper C++
    // true.
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetVerticalOrientation(vertical != 0);
}

MonoBoolean iPhoneSettings_Get_Custom_PropScreenCanDarken()
{
    return GetScreenCanDarken();
}

void iPhoneSettings_Set_Custom_PropScreenCanDarken(MonoBoolean canDarken)
{
    // Unlike the orientation setters, this goes to a free function, so no manager pointer has to
    // be checked.
    SetScreenCanDarken(canDarken != 0);
}

MonoString* iPhoneSettings_Get_Custom_PropUniqueIdentifier()
{
    // The native string is copied into a managed one, because Mono can only hand the script a
    // MonoString.
    return CreateScriptingStringFromStd(GetDeviceUniqueIdentifier());
}

MonoString* iPhoneSettings_Get_Custom_PropName()
{
    return CreateScriptingStringFromStd(GetDeviceName());
}

MonoString* iPhoneSettings_Get_Custom_PropModel()
{
    return CreateScriptingStringFromStd(GetDeviceModel());
}

MonoString* iPhoneSettings_Get_Custom_PropSystemName()
{
    return CreateScriptingStringFromStd(GetSystemName());
}

MonoString* iPhoneSettings_Get_Custom_PropSystemVersion()
{
    return CreateScriptingStringFromStd(GetSystemVersion());
}

int iPhoneSettings_Get_Custom_PropInternetReachability()
{
    // The number goes to the script untranslated, so the managed enum must use the same values as
    // the platform function.
    return GetInternetReachability();
}

// Shared by both tables below: iPhoneSettings and iPhone each expose get_generation, and both
// names must give the same answer.
int Get_Custom_PropGeneration()
{
    return GetDeviceGeneration();
}

int iPhoneSettings_Get_Custom_PropLocationServiceStatus()
{
    return GetLocationServiceStatus();
}

MonoBoolean iPhoneSettings_Get_Custom_PropLocationServiceEnabledByUser()
{
    return IsLocationServiceEnabledByUser();
}

void iPhoneSettings_CUSTOM_StartLocationServiceUpdates(float desiredAccuracy, float distanceFilter)
{
    // Accuracy and filter are set before the start, so the service begins with the values of this
    // call. A call with (10, 5) sets accuracy 10, then filter 5, then starts.
    SetDesiredLocationAccuracy(desiredAccuracy);
    SetLocationDistanceFilter(distanceFilter);
    StartLocationService();
}

void iPhoneSettings_CUSTOM_StopLocationServiceUpdates()
{
    StopLocationService();
}

// What the platform call answers is of no use to scripts.
void iPhone_CUSTOM_SetNoBackupFlag(MonoString* path)
{
    SetNoBackupAttribute(ScriptingStringToUTF8(path));
}

void iPhone_CUSTOM_ResetNoBackupFlag(MonoString* path)
{
    // Undoes SetNoBackupFlag for the same path. The function returns void, so the script gets no
    // success or failure value.
    RemoveNoBackupAttribute(ScriptingStringToUTF8(path));
}

// Mono finds an internal call by its full managed name, so each string must match the managed
// class and method exactly, and each function's parameters must match the managed declaration.
// Properties with only a get_ entry are read-only for scripts.
const ScriptingInternalCall kiPhoneSettingsCalls[] = {
    MakeScriptingInternalCall("TovakEngine.iPhoneSettings::get_screenOrientation",
                              &iPhoneSettings_Get_Custom_PropScreenOrientation),
    MakeScriptingInternalCall("TovakEngine.iPhoneSettings::set_screenOrientation",
                              &iPhoneSettings_Set_Custom_PropScreenOrientation),
    MakeScriptingInternalCall("TovakEngine.iPhoneSettings::get_verticalOrientation",
                              &iPhoneSettings_Get_Custom_PropVerticalOrientation),
    MakeScriptingInternalCall("TovakEngine.iPhoneSettings::set_verticalOrientation",
                              &iPhoneSettings_Set_Custom_PropVerticalOrientation),
    MakeScriptingInternalCall("TovakEngine.iPhoneSettings::get_screenCanDarken",
                              &iPhoneSettings_Get_Custom_PropScreenCanDarken),
    MakeScriptingInternalCall("TovakEngine.iPhoneSettings::set_screenCanDarken",
                              &iPhoneSettings_Set_Custom_PropScreenCanDarken),
    MakeScriptingInternalCall("TovakEngine.iPhoneSettings::get_uniqueIdentifier",
                              &iPhoneSettings_Get_Custom_PropUniqueIdentifier),
    MakeScriptingInternalCall("TovakEngine.iPhoneSettings::get_name", &iPhoneSettings_Get_Custom_PropName),
    MakeScriptingInternalCall("TovakEngine.iPhoneSettings::get_model", &iPhoneSettings_Get_Custom_PropModel),
    MakeScriptingInternalCall("TovakEngine.iPhoneSettings::get_systemName", &iPhoneSettings_Get_Custom_PropSystemName),
    MakeScriptingInternalCall("TovakEngine.iPhoneSettings::get_systemVersion",
                              &iPhoneSettings_Get_Custom_PropSystemVersion),
    MakeScriptingInternalCall("TovakEngine.iPhoneSettings::get_internetReachability",
                              &iPhoneSettings_Get_Custom_PropInternetReachability),
    MakeScriptingInternalCall("TovakEngine.iPhoneSettings::get_generation", &Get_Custom_PropGeneration),
    MakeScriptingInternalCall("TovakEngine.iPhoneSettings::get_locationServiceStatus",
                              &iPhoneSettings_Get_Custom_PropLocationServiceStatus),
    MakeScriptingInternalCall("TovakEngine.iPhoneSettings::get_locationServiceEnabledByUser",
                              &iPhoneSettings_Get_Custom_PropLocationServiceEnabledByUser),
    MakeScriptingInternalCall("TovakEngine.iPhoneSettings::StartLocationServiceUpdates",
                              &iPhoneSettings_CUSTOM_StartLocationServiceUpdates),
    MakeScriptingInternalCall("TovakEngine.iPhoneSettings::StopLocationServiceUpdates",
                              &iPhoneSettings_CUSTOM_StopLocationServiceUpdates),
};

// A separate table, because these names belong to another managed class; get_generation points at
// the same function as in the table above.
const ScriptingInternalCall kiPhoneCalls[] = {
    MakeScriptingInternalCall("TovakEngine.iPhone::get_generation", &Get_Custom_PropGeneration),
    MakeScriptingInternalCall("TovakEngine.iPhone::SetNoBackupFlag", &iPhone_CUSTOM_SetNoBackupFlag),
    MakeScriptingInternalCall("TovakEngine.iPhone::ResetNoBackupFlag", &iPhone_CUSTOM_ResetNoBackupFlag),
};
} // namespace

// The span views an array of static storage duration, so callers may keep it without copying the
// entries.
std::span<const ScriptingInternalCall> GetiPhoneSettingsInternalCalls()
{
    return kiPhoneSettingsCalls;
}

std::span<const ScriptingInternalCall> GetiPhoneInternalCalls()
{
    return kiPhoneCalls;
}
