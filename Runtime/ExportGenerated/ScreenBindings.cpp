#include "Runtime/ExportGenerated/ScreenBindings.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <type_traits>
#include <vector>

#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"

// The managed Resolution is the native one word for word.
static_assert(sizeof(Resolution) == 16 && std::is_trivially_copyable_v<Resolution>);

namespace
{
MonoArray* Screen_Get_Custom_PropResolutions()
{
    std::vector<Resolution> resolutions;
    GetScreenManager().GetResolutions(resolutions);
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    MonoClass* klass = common != nullptr ? common->resolution : nullptr;
    if (klass == nullptr)
        return nullptr;
    MonoArray* array = mono_array_new(mono_domain_get(), klass, resolutions.size());
    for (size_t i = 0; i < resolutions.size(); ++i)
        mono_array_set(array, Resolution, i, resolutions[i]);
    return array;
}

void Screen_CUSTOM_INTERNAL_get_currentResolution(Resolution* value)
{
    *value = GetScreenManager().GetCurrentResolution();
}

void Screen_CUSTOM_SetResolution(int width, int height, MonoBoolean fullScreen, int preferredRefreshRate)
{
    GetScreenManager().RequestResolution(width, height, fullScreen != 0, preferredRefreshRate);
}

MonoBoolean Screen_Get_Custom_PropShowCursor()
{
    return GetScreenManager().GetShowCursor() ? 1 : 0;
}

void Screen_Set_Custom_PropShowCursor(MonoBoolean value)
{
    GetScreenManager().SetShowCursor(value != 0);
}

MonoBoolean Screen_Get_Custom_PropLockCursor()
{
    return GetScreenManager().GetLockCursor() ? 1 : 0;
}

void Screen_Set_Custom_PropLockCursor(MonoBoolean value)
{
    GetScreenManager().SetLockCursor(value != 0);
}

int Screen_Get_Custom_PropWidth()
{
    return GetScreenManager().GetWidth();
}

int Screen_Get_Custom_PropHeight()
{
    return GetScreenManager().GetHeight();
}

float Screen_Get_Custom_PropDpi()
{
    return GetScreenManager().GetDPI();
}

MonoBoolean Screen_Get_Custom_PropFullScreen()
{
    return GetScreenManager().IsFullScreen() ? 1 : 0;
}

// The manager stores any request, so an unchanged mode is filtered here.
void Screen_Set_Custom_PropFullScreen(MonoBoolean value)
{
    ScreenManager& screen = GetScreenManager();
    const bool fullScreen = value != 0;
    if (fullScreen != screen.IsFullScreen())
        screen.RequestSetFullscreen(fullScreen);
}

template <int kMask>
MonoBoolean Screen_GetAutorotate()
{
    return GetScreenManager().GetOrientationAllowed(kMask) ? 1 : 0;
}

template <int kMask>
void Screen_SetAutorotate(MonoBoolean value)
{
    GetScreenManager().SetOrientationAllowed(kMask, value != 0);
}

int Screen_Get_Custom_PropOrientation()
{
    return GetScreenManager().GetScreenOrientation();
}

void Screen_Set_Custom_PropOrientation(int value)
{
    GetScreenManager().SetRequestedOrientation(value);
}

int Screen_Get_Custom_PropSleepTimeout()
{
    return GetScreenManager().GetSleepTimeout();
}

void Screen_Set_Custom_PropSleepTimeout(int value)
{
    GetScreenManager().SetSleepTimeout(value);
}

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

std::span<const ScriptingInternalCall> GetScreenInternalCalls()
{
    return kScreenInternalCalls;
}
