#include "Runtime/ExportGenerated/GameCenterBindings.h"

#include <cstdint>
#include <string>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Allocator/MemoryLabel.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingClassUtility.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/LogAssert.h"

// This host's Game Center answers as a device without Game Center: nobody can sign in, and the
// managed side asks for nothing more without a signed-in player.
namespace
{
constexpr const char* kGameCenterNamespace = "TovakEngine.SocialPlatforms.GameCenter";
constexpr int kAfterLoadMadeByCode = 4;
constexpr int kDefaultProfileTextureSize = 76;

struct GameCenterState
{
    bool m_Supported = false;
    bool m_ShowsCompletionBanner = false;
};

// Made by the first call that needs it; support is decided once, and a device without it says so once.
GameCenterState& GetGameCenterState()
{
    static GameCenterState state = [] {
        GameCenterState made;
        made.m_Supported = false;
        ConsolePrintf("Warning, GameCenter is not supported on this device\n");
        return made;
    }();
    return state;
}

MonoClass* GameCenterPlatformClass()
{
    if (CommonScriptingClasses* common = GetCommonScriptingClassesPtr())
        if (common->gameCenterPlatform != nullptr)
            return common->gameCenterPlatform;
    return FindClassInAnyAssembly(kGameCenterNamespace, "GameCenterPlatform");
}

void CallPlatformMethod(const char* method, int argument)
{
    void* arguments[] = {&argument};
    CallScriptingMethodInClass(GameCenterPlatformClass(), method, arguments, nullptr);
}

MonoObject* CreateDefaultProfileTexture()
{
    Texture2D* texture = CreateTexture2DFromCode(kAfterLoadMadeByCode, kMemBaseObject);
    if (texture == nullptr)
        return nullptr;
    texture->InitTexture(kDefaultProfileTextureSize, kDefaultProfileTextureSize, kTexFormatARGB32, 0, 1);
    return ToMonoObject(GetOrCreateScriptingWrapper(texture));
}

// --- GameCenterPlatform

void GameCenterPlatform_CUSTOM_Internal_Authenticate()
{
    GetGameCenterState();
    CallPlatformMethod("AuthenticateCallbackWrapper", 0);
}

MonoBoolean GameCenterPlatform_CUSTOM_Internal_Authenticated()
{
    GetGameCenterState();
    return 0;
}

MonoString* GameCenterPlatform_CUSTOM_Internal_UserName()
{
    GetGameCenterState();
    return CreateScriptingStringFromStd(std::string());
}

MonoString* GameCenterPlatform_CUSTOM_Internal_UserID()
{
    GetGameCenterState();
    return CreateScriptingStringFromStd(std::string());
}

MonoBoolean GameCenterPlatform_CUSTOM_Internal_Underage()
{
    GetGameCenterState();
    return 0;
}

// Without a signed-in player every call makes a new default texture.
MonoObject* GameCenterPlatform_CUSTOM_Internal_UserImage()
{
    GetGameCenterState();
    return CreateDefaultProfileTexture();
}

void GameCenterPlatform_CUSTOM_Internal_LoadFriends()
{
    GetGameCenterState();
    ConsolePrintf("Must authenticate first\n");
    CallPlatformMethod("FriendsCallbackWrapper", 0);
}

// The managed side makes these only with a signed-in player, which this device never has.
void GameCenterPlatform_CUSTOM_Internal_LoadAchievementDescriptions()
{
    GetGameCenterState();
}

void GameCenterPlatform_CUSTOM_Internal_LoadAchievements()
{
    GetGameCenterState();
}

void GameCenterPlatform_CUSTOM_Internal_ReportProgress(MonoString*, double)
{
    GetGameCenterState();
}

void GameCenterPlatform_CUSTOM_Internal_ReportScore(std::int64_t, MonoString*)
{
    GetGameCenterState();
}

void GameCenterPlatform_CUSTOM_Internal_LoadScores(MonoString*)
{
    GetGameCenterState();
}

void GameCenterPlatform_CUSTOM_Internal_ShowAchievementsUI()
{
    GetGameCenterState();
}

void GameCenterPlatform_CUSTOM_Internal_ShowLeaderboardUI()
{
    GetGameCenterState();
}

void GameCenterPlatform_CUSTOM_Internal_LoadUsers(MonoArray*)
{
    GetGameCenterState();
}

// Nothing to reset: the answer comes at once.
void GameCenterPlatform_CUSTOM_Internal_ResetAllAchievements()
{
    GetGameCenterState();
    CallPlatformMethod("TriggerResetAchievementCallback", 0);
}

void GameCenterPlatform_CUSTOM_Internal_ShowDefaultAchievementBanner(MonoBoolean value)
{
    GetGameCenterState().m_ShowsCompletionBanner = value != 0;
}

// --- GcLeaderboard

void GcLeaderboard_CUSTOM_Internal_LoadScores(MonoObject*, MonoString*, int, int, int, int)
{
    GetGameCenterState();
}

void GcLeaderboard_CUSTOM_Internal_LoadScoresWithUsers(MonoObject*, MonoString*, int, MonoArray*)
{
    GetGameCenterState();
}

MonoBoolean GcLeaderboard_CUSTOM_Loading(MonoObject*)
{
    GetGameCenterState();
    return 0;
}

// No load ever made a handle here; the field is cleared all the same.
void GcLeaderboard_CUSTOM_Dispose(MonoObject* self)
{
    if (self == nullptr)
        return;
    if (MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(self), "m_InternalLeaderboard"))
    {
        void* none = nullptr;
        mono_field_set_value(self, field, &none);
    }
}

#define GAME_CENTER_CALL(member)                                                                          \
    MakeScriptingInternalCall("TovakEngine.SocialPlatforms.GameCenter.GameCenterPlatform::" #member,      \
                              &GameCenterPlatform_CUSTOM_##member)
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

std::span<const ScriptingInternalCall> GetGcLeaderboardInternalCalls()
{
    return kGcLeaderboardInternalCalls;
}
