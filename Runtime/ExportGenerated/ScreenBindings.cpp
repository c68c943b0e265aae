/*
 * Connects the managed Screen class to the native screen manager: a table pairs managed names with
 * the functions above it, and GetScreenInternalCalls hands that table out for registration. Each
 * body fetches the manager anew through ScreenOrReport, so no pointer is held from one call to the
 * next. Getters other than the one for resolutions read through ScreenForReading and need no null
 * test, while setters test the pointer and skip the write when it is null. Booleans cross the
 * boundary as MonoBoolean: 0 or 1 on the way out, compared with zero on the way in.
 */
#include "Runtime/ExportGenerated/ScreenBindings.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <type_traits>
#include <vector>

#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

// The managed Resolution is the native one word for word.
static_assert(sizeof(Resolution) == 16 && std::is_trivially_copyable_v<Resolution>);

namespace
{
// Scripts can run before start-up creates the screen manager or after shutdown released it: a
// call then logs one error, reads answer what a new manager would, and writes change nothing.
ScreenManager* ScreenOrReport(const char* member)
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        ErrorString(FormatString("Screen.%s was used while there is no screen manager.", member).c_str());
    return screen;
}

// Returns a reference so that getters can chain a call without a null branch. Use it within the
// call only: it may refer to the live manager, which shutdown releases.
const ScreenManager& ScreenForReading(const char* member)
{
    // Constructed on the first read, even if a manager exists by then, and shared by later reads.
    // It is const, so no getter can change the defaults that another one reports.
    static const ScreenManagerIPhone kNewScreen;
    const ScreenManager* screen = ScreenOrReport(member);
    return screen != nullptr ? *screen : kNewScreen;
}

// Without a manager the script gets an empty array, because the vector simply stays empty; null
// comes back only when the managed Resolution class is unavailable.
MonoArray* Screen_Get_Custom_PropResolutions()
{
    std::vector<Resolution> resolutions;
    if (ScreenManager* screen = ScreenOrReport("resolutions"))
        screen->GetResolutions(resolutions);
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    // The class is the element type of the array, so nothing can be allocated without it.
    MonoClass* klass = common != nullptr ? common->resolution : nullptr;
    if (klass == nullptr)
        return nullptr;
    MonoArray* array = mono_array_new(mono_domain_get(), klass, resolutions.size());
    // Each element is copied by value, 16 bytes at a time, which relies on the size check at the
    // top of the file.
    for (size_t i = 0; i < resolutions.size(); ++i)
        mono_array_set(array, Resolution, i, resolutions[i]);
    return array;
}

// The result goes through a pointer because a 16-byte structure falls in the 9 to 16 byte range
// that MakeScriptingInternalCall refuses as a return type.
void Screen_CUSTOM_INTERNAL_get_currentResolution(Resolution* value)
{
    *value = ScreenForReading("currentResolution").GetCurrentResolution();
}

void Screen_CUSTOM_SetResolution(int width, int height, MonoBoolean fullScreen, int preferredRefreshRate)
{
    if (ScreenManager* screen = ScreenOrReport("SetResolution"))
        screen->RequestResolution(width, height, fullScreen != 0, preferredRefreshRate);
}

MonoBoolean Screen_Get_Custom_PropShowCursor()
{
    return ScreenForReading("showCursor").GetShowCursor() ? 1 : 0;
}

void Screen_Set_Custom_PropShowCursor(MonoBoolean value)
{
    if (ScreenManager* screen = ScreenOrReport("showCursor"))
        screen->SetShowCursor(value != 0);
}

MonoBoolean Screen_Get_Custom_PropLockCursor()
{
    return ScreenForReading("lockCursor").GetLockCursor() ? 1 : 0;
}

void Screen_Set_Custom_PropLockCursor(MonoBoolean value)
{
    if (ScreenManager* screen = ScreenOrReport("lockCursor"))
        screen->SetLockCursor(value != 0);
}

int Screen_Get_Custom_PropWidth()
{
    return ScreenForReading("width").GetWidth();
}

int Screen_Get_Custom_PropHeight()
{
    return ScreenForReading("height").GetHeight();
}

float Screen_Get_Custom_PropDpi()
{
    return ScreenForReading("dpi").GetDPI();
}

MonoBoolean Screen_Get_Custom_PropFullScreen()
{
    return ScreenForReading("fullScreen").IsFullScreen() ? 1 : 0;
}

// The manager stores any request, so an unchanged mode is filtered here.
void Screen_Set_Custom_PropFullScreen(MonoBoolean value)
{
    // One lookup serves both the comparison and the request, so a missing manager is logged once
    // per assignment. The null test has to stay first in the condition below. Assigning true while
    // IsFullScreen is already true requests nothing.
    ScreenManager* screen = ScreenOrReport("fullScreen");
    const bool fullScreen = value != 0;
    if (screen != nullptr && fullScreen != screen->IsFullScreen())
        screen->RequestSetFullscreen(fullScreen);
}

// Supplies the property name for the error message. The last name is also the fallback for any
// other mask, so a further orientation needs its own branch here.
constexpr const char* AutorotateName(int mask)
{
    return mask == kAutorotateToPortrait             ? "autorotateToPortrait"
           : mask == kAutorotateToPortraitUpsideDown ? "autorotateToPortraitUpsideDown"
           : mask == kAutorotateToLandscapeLeft      ? "autorotateToLandscapeLeft"
                                                     : "autorotateToLandscapeRight";
}

// An internal call receives only the managed arguments, so the mask is fixed at compile time and
// each orientation gets its own function to register.
template <int kMask>
MonoBoolean Screen_GetAutorotate()
{
    return ScreenForReading(AutorotateName(kMask)).GetOrientationAllowed(kMask) ? 1 : 0;
}

template <int kMask>
void Screen_SetAutorotate(MonoBoolean value)
{
    if (ScreenManager* screen = ScreenOrReport(AutorotateName(kMask)))
        screen->SetOrientationAllowed(kMask, value != 0);
}

int Screen_Get_Custom_PropOrientation()
{
    return ScreenForReading("orientation").GetScreenOrientation();
}

// The managed value is passed on as a plain int, with no range check here.
void Screen_Set_Custom_PropOrientation(int value)
{
    if (ScreenManager* screen = ScreenOrReport("orientation"))
        screen->SetRequestedOrientation(value);
}

int Screen_Get_Custom_PropSleepTimeout()
{
    return ScreenForReading("sleepTimeout").GetSleepTimeout();
}

void Screen_Set_Custom_PropSleepTimeout(int value)
{
    if (ScreenManager* screen = ScreenOrReport("sleepTimeout"))
        screen->SetSleepTimeout(value);
}

// Yields two table entries, getter then setter, so it fits only properties that have both. The
// string is joined to the prefix and the second argument to the function name: ("showCursor",
// ShowCursor) binds get_showCursor to Screen_Get_Custom_PropShowCursor and set_showCursor to
// Screen_Set_Custom_PropShowCursor.
#define SCREEN_PROPERTY_CALLS(name, Name)                                                                        \
    MakeScriptingInternalCall("TovakEngine.Screen::get_" name, &Screen_Get_Custom_Prop##Name),                  \
        MakeScriptingInternalCall("TovakEngine.Screen::set_" name, &Screen_Set_Custom_Prop##Name)
#define SCREEN_AUTOROTATE_CALLS(name, mask)                                                                      \
    MakeScriptingInternalCall("TovakEngine.Screen::get_" name, &Screen_GetAutorotate<mask>),                    \
        MakeScriptingInternalCall("TovakEngine.Screen::set_" name, &Screen_SetAutorotate<mask>)

const ScriptingInternalCall kScreenInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Screen::get_resolutions", &Screen_Get_Custom_PropResolutions),
    MakeScriptingInternalCall("TovakEngine.Screen::INTERNAL_get_currentResolution",
                              &Screen_CUSTOM_INTERNAL_get_currentResolution),
    MakeScriptingInternalCall("TovakEngine.Screen::SetResolution", &Screen_CUSTOM_SetResolution),
    SCREEN_PROPERTY_CALLS("showCursor", ShowCursor),
    SCREEN_PROPERTY_CALLS("lockCursor", LockCursor),
    MakeScriptingInternalCall("TovakEngine.Screen::get_width", &Screen_Get_Custom_PropWidth),
    MakeScriptingInternalCall("TovakEngine.Screen::get_height", &Screen_Get_Custom_PropHeight),
    MakeScriptingInternalCall("TovakEngine.Screen::get_dpi", &Screen_Get_Custom_PropDpi),
    SCREEN_PROPERTY_CALLS("fullScreen", FullScreen),
    SCREEN_AUTOROTATE_CALLS("autorotateToPortrait", kAutorotateToPortrait),
    SCREEN_AUTOROTATE_CALLS("autorotateToPortraitUpsideDown", kAutorotateToPortraitUpsideDown),
    SCREEN_AUTOROTATE_CALLS("autorotateToLandscapeLeft", kAutorotateToLandscapeLeft),
    SCREEN_AUTOROTATE_CALLS("autorotateToLandscapeRight", kAutorotateToLandscapeRight),
    SCREEN_PROPERTY_CALLS("orientation", Orientation),
    SCREEN_PROPERTY_CALLS("sleepTimeout", SleepTimeout),
};

#undef SCREEN_PROPERTY_CALLS
#undef SCREEN_AUTOROTATE_CALLS
} // namespace

// The span views a static table, so the caller owns nothing and may keep it. The entries come from
// function calls, so static initialisers in other files must not rely on them being filled yet.
std::span<const ScriptingInternalCall> GetScreenInternalCalls()
{
    return kScreenInternalCalls;
}
