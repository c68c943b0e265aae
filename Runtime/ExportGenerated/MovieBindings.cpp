/*
 * Serves two script classes, Handheld and iPhoneUtils, with full-screen movies, vibration and the
 * 32-bit display buffer setting. These calls take no managed self; they go straight to the
 * platform player or to the player settings. Both classes share the same PlayMovie and Vibrate
 * functions, so a change to either one reaches both tables.
 */
#include "Runtime/ExportGenerated/MovieBindings.h"

#include <mono/metadata/object.h>

#include "PlatformDependent/iPhonePlayer/MoviePlayer.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
void PlayMovie(MonoString* path, const ColorRGBAf* color, int controlMode, int scalingMode)
{
    // A null color falls back to opaque black (0, 0, 0, 1).
    StartFullScreenMovie(ScriptingStringToUTF8(path), color != nullptr ? *color : ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f),
                         controlMode, scalingMode);
}

MonoBoolean Handheld_CUSTOM_INTERNAL_CALL_PlayFullScreenMovie(MonoString* path, const ColorRGBAf* color, int controlMode,
                                                              int scalingMode)
{
    PlayMovie(path, color, controlMode, scalingMode);
    // Starting the movie yields no result to pass on, so scripts get 1 whatever happens.
    return 1;
}

void Vibrate()
{
    PlayVibration();
}

// The surface reads it when it is made; a later change waits for the next surface.
MonoBoolean Handheld_Get_Custom_PropUse32BitDisplayBuffer()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    // Without player settings the answer is false.
    return settings != nullptr && settings->GetUse32BitDisplayBuffer();
}

void Handheld_Set_Custom_PropUse32BitDisplayBuffer(MonoBoolean use)
{
    // Without player settings the new value is dropped silently.
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        settings->SetUse32BitDisplayBuffer(use != 0);
}

const ScriptingInternalCall kHandheldCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Handheld::INTERNAL_CALL_PlayFullScreenMovie",
                              &Handheld_CUSTOM_INTERNAL_CALL_PlayFullScreenMovie),
    MakeScriptingInternalCall("TovakEngine.Handheld::Vibrate", &Vibrate),
    MakeScriptingInternalCall("TovakEngine.Handheld::get_use32BitDisplayBuffer",
                              &Handheld_Get_Custom_PropUse32BitDisplayBuffer),
    MakeScriptingInternalCall("TovakEngine.Handheld::set_use32BitDisplayBuffer",
                              &Handheld_Set_Custom_PropUse32BitDisplayBuffer),
};

// PlayMovie and PlayMovieURL run the same code, so a path and a URL are handed on alike. These
// entries return nothing, unlike the Handheld one.
const ScriptingInternalCall kiPhoneUtilsCalls[] = {
    MakeScriptingInternalCall("TovakEngine.iPhoneUtils::INTERNAL_CALL_PlayMovie", &PlayMovie),
    MakeScriptingInternalCall("TovakEngine.iPhoneUtils::INTERNAL_CALL_PlayMovieURL", &PlayMovie),
    MakeScriptingInternalCall("TovakEngine.iPhoneUtils::Vibrate", &Vibrate),
};
} // namespace

std::span<const ScriptingInternalCall> GetHandheldInternalCalls()
{
    return kHandheldCalls;
}

std::span<const ScriptingInternalCall> GetiPhoneUtilsInternalCalls()
{
    return kiPhoneUtilsCalls;
}
