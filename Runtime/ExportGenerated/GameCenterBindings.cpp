/*
 * Forwards the managed Game Center classes to the native Game Center code. Sign-in, user facts and
 * friends go through the state object, while achievements, scores, users and the UI go through
 * free functions that are called after the state has been fetched. Leaderboard calls also pass the
 * managed object itself, which identifies the load that is started, queried or disposed. Two
 * tables, built by macros, tie the managed names to the functions.
 */
#include "Runtime/ExportGenerated/GameCenterBindings.h"

#include <cstdint>
#include <string>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "PlatformDependent/iPhonePlayer/GameCenter.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
// Copies a managed string array into native strings, keeping order and duplicates. A null array
// gives an empty list, so callers need no check of their own.
std::vector<std::string> StringList(MonoArray* array)
{
    std::vector<std::string> strings;
    // Must come before the length is read, because mono_array_length cannot take a null array.
    if (array == nullptr)
        return strings;
    const uintptr_t count = mono_array_length(array);
    strings.reserve(count);
    for (uintptr_t i = 0; i < count; ++i)
        strings.push_back(ScriptingStringToStdString(mono_array_get(array, MonoString*, i)));
    return strings;
}

// --- GameCenterPlatform

void GameCenterPlatform_CUSTOM_Internal_Authenticate()
{
    // Returns nothing to the script; the outcome has to be read separately, for example through
    // Internal_Authenticated.
    GetGameCenterState().Authenticate();
}

MonoBoolean GameCenterPlatform_CUSTOM_Internal_Authenticated()
{
    return GetGameCenterState().IsAuthenticated() ? 1 : 0;
}

MonoString* GameCenterPlatform_CUSTOM_Internal_UserName()
{
    return CreateScriptingStringFromStd(GetGameCenterState().GetUserName());
}

MonoString* GameCenterPlatform_CUSTOM_Internal_UserID()
{
    return CreateScriptingStringFromStd(GetGameCenterState().GetUserID());
}

MonoBoolean GameCenterPlatform_CUSTOM_Internal_Underage()
{
    return GetGameCenterState().IsUnderage() ? 1 : 0;
}

MonoObject* GameCenterPlatform_CUSTOM_Internal_UserImage()
{
    // Already a managed object, so it is returned without the wrapping or string conversion the
    // other getters need.
    return GetGameCenterState().GetUserImage();
}

void GameCenterPlatform_CUSTOM_Internal_LoadFriends()
{
    GetGameCenterState().LoadFriends();
}

void GameCenterPlatform_CUSTOM_Internal_LoadAchievementDescriptions()
{
    // The returned state is not used; the call matters only for running before the request. The
    // other requests that use free functions start the same way, so keep this order when adding
    // one.
    GetGameCenterState();
    LoadGameCenterAchievementDescriptions();
}

void GameCenterPlatform_CUSTOM_Internal_LoadAchievements()
{
    GetGameCenterState();
    LoadGameCenterAchievements();
}

void GameCenterPlatform_CUSTOM_Internal_ReportProgress(MonoString* identifier, double progress)
{
    GetGameCenterState();
    // The identifier is copied into a native string, so the native side does not depend on the
    // managed string staying in place.
    ReportGameCenterProgress(ScriptingStringToStdString(identifier), progress);
}

// The score is 64 bits wide on both sides; an int here would no longer match the managed
// declaration.
void GameCenterPlatform_CUSTOM_Internal_ReportScore(std::int64_t score, MonoString* category)
{
    GetGameCenterState();
    ReportGameCenterScore(score, ScriptingStringToStdString(category));
}

void GameCenterPlatform_CUSTOM_Internal_LoadScores(MonoString* category)
{
    GetGameCenterState();
    LoadGameCenterTopScore(ScriptingStringToStdString(category));
}

void GameCenterPlatform_CUSTOM_Internal_ShowAchievementsUI()
{
    GetGameCenterState();
    ShowGameCenterAchievementsUI();
}

void GameCenterPlatform_CUSTOM_Internal_ShowLeaderboardUI()
{
    GetGameCenterState();
    ShowGameCenterLeaderboardUI();
}

// A null array asks for nobody.
void GameCenterPlatform_CUSTOM_Internal_LoadUsers(MonoArray* identifiers)
{
    GetGameCenterState();
    // StringList turns a null array into an empty list, so the native call gets a valid list
    // either way.
    LoadGameCenterUsers(StringList(identifiers));
}

void GameCenterPlatform_CUSTOM_Internal_ResetAllAchievements()
{
    GetGameCenterState();
    ResetGameCenterAchievements();
}

void GameCenterPlatform_CUSTOM_Internal_ShowDefaultAchievementBanner(MonoBoolean value)
{
    GetGameCenterState();
    SetShowsAchievementCompletionBanner(value != 0);
}

// --- GcLeaderboard

void GcLeaderboard_CUSTOM_Internal_LoadScores(MonoObject* self, MonoString* category, int from, int count,
                                              int playerScope, int timeScope)
{
    GetGameCenterState();
    // The object is passed on as it is, without resolving a native receiver. The range and both
    // scopes are plain ints, so their order must match the managed declaration; swapping two would
    // still compile.
    GcLeaderboardLoadScores(self, ScriptingStringToStdString(category), from, count, playerScope, timeScope);
}

void GcLeaderboard_CUSTOM_Internal_LoadScoresWithUsers(MonoObject* self, MonoString* category, int timeScope,
                                                       MonoArray* identifiers)
{
    GetGameCenterState();
    // Takes explicit user identifiers in place of a range and a player scope; a null array becomes
    // an empty list.
    GcLeaderboardLoadScoresWithUsers(self, ScriptingStringToStdString(category), timeScope, StringList(identifiers));
}

// False for an object whose load never started.
MonoBoolean GcLeaderboard_CUSTOM_Loading(MonoObject* self)
{
    // Asks about this one object only and, unlike the loads, does not fetch the Game Center state
    // first.
    return GcLeaderboardLoading(self) ? 1 : 0;
}

// Also from the finalizer thread: it only frees the object's own handle.
void GcLeaderboard_CUSTOM_Dispose(MonoObject* self)
{
    // Keep GetGameCenterState out of this function, since the finalizer thread may run it
    // alongside the main thread.
    GcLeaderboardDispose(self);
}

// One argument makes both halves of an entry: GAME_CENTER_CALL(Internal_UserName) gives a managed
// name ending in "::Internal_UserName" and the address of
// GameCenterPlatform_CUSTOM_Internal_UserName. A misspelled member fails to compile, because no
// such function exists.
#define GAME_CENTER_CALL(member)                                                                          \
    MakeScriptingInternalCall("TovakEngine.SocialPlatforms.GameCenter.GameCenterPlatform::" #member,      \
                              &GameCenterPlatform_CUSTOM_##member)
// Same scheme for the leaderboard class, with its own managed name and function prefix.
#define GC_LEADERBOARD_CALL(member)                                                                       \
    MakeScriptingInternalCall("TovakEngine.SocialPlatforms.GameCenter.GcLeaderboard::" #member,           \
                              &GcLeaderboard_CUSTOM_##member)

const ScriptingInternalCall kGameCenterPlatformInternalCalls[] = {
    GAME_CENTER_CALL(Internal_Authenticate),
    GAME_CENTER_CALL(Internal_Authenticated),
    GAME_CENTER_CALL(Internal_UserName),
    GAME_CENTER_CALL(Internal_UserID),
    GAME_CENTER_CALL(Internal_Underage),
    GAME_CENTER_CALL(Internal_UserImage),
    GAME_CENTER_CALL(Internal_LoadFriends),
    GAME_CENTER_CALL(Internal_LoadAchievementDescriptions),
    GAME_CENTER_CALL(Internal_LoadAchievements),
    GAME_CENTER_CALL(Internal_ReportProgress),
    GAME_CENTER_CALL(Internal_ReportScore),
    GAME_CENTER_CALL(Internal_LoadScores),
    GAME_CENTER_CALL(Internal_ShowAchievementsUI),
    GAME_CENTER_CALL(Internal_ShowLeaderboardUI),
    GAME_CENTER_CALL(Internal_LoadUsers),
    GAME_CENTER_CALL(Internal_ResetAllAchievements),
    GAME_CENTER_CALL(Internal_ShowDefaultAchievementBanner),
};

// Loading and Dispose have no Internal_ prefix because the managed methods have none, and the
// macro copies the name exactly.
const ScriptingInternalCall kGcLeaderboardInternalCalls[] = {
    GC_LEADERBOARD_CALL(Internal_LoadScores),
    GC_LEADERBOARD_CALL(Internal_LoadScoresWithUsers),
    GC_LEADERBOARD_CALL(Loading),
    GC_LEADERBOARD_CALL(Dispose),
};

#undef GAME_CENTER_CALL
#undef GC_LEADERBOARD_CALL
} // namespace

std::span<const ScriptingInternalCall> GetGameCenterPlatformInternalCalls()
{
    return kGameCenterPlatformInternalCalls;
}

// Separate from the platform table, so a caller that wants every Game Center call has to take both
// spans.
std::span<const ScriptingInternalCall> GetGcLeaderboardInternalCalls()
{
    return kGcLeaderboardInternalCalls;
}
