#pragma once

#include <mono/metadata/object.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The native half of the Game Center social platform over the game services kit
// (Platform/GameKit): requests of the managed GameCenterPlatform and GcLeaderboard, results
// handed back by calling their methods by name, at once ("direct") or through a queue that the
// player loop drains one record per frame on the main thread. Every kit completion handler's body
// runs on the main thread: a handler on another thread posts its body to the main run loop.

constexpr int kGameCenterNoArgument = -1000;

class GameCenterState
{
public:
    void Authenticate();
    bool IsAuthenticated() const;
    bool IsUnderage() const;
    std::string GetUserName() const;
    std::string GetUserID() const;
    // The player's photo or default texture; unauthenticated, a new default texture every call.
    MonoObject* GetUserImage();
    void LoadFriends();

    bool m_Supported = false;
    // Instance ID of the user image texture (0: none), so a destroyed texture is never handed out.
    int m_UserImage = 0;
};

// Made by the first call, which also decides support (and says once when there is none).
GameCenterState& GetGameCenterState();

// The simulated device's system version is not below the text (dotted numeric order).
bool IsSystemVersionAtLeast(const char* version);

void LoadGameCenterAchievementDescriptions();
void LoadGameCenterAchievements();
void ReportGameCenterProgress(const std::string& identifier, double progress);
void ReportGameCenterScore(std::int64_t score, const std::string& category);
void LoadGameCenterTopScore(const std::string& category);
// A null list stands for an empty one.
void LoadGameCenterUsers(const std::vector<std::string>& identifiers);
void ResetGameCenterAchievements();
void SetShowsAchievementCompletionBanner(bool value);
void ShowGameCenterAchievementsUI();
void ShowGameCenterLeaderboardUI();

// The managed GcLeaderboard's calls; its handle field holds a GcLeaderboardHandle.
void GcLeaderboardLoadScores(MonoObject* self, const std::string& category, int from, int count, int playerScope,
                             int timeScope);
void GcLeaderboardLoadScoresWithUsers(MonoObject* self, const std::string& category, int timeScope,
                                      const std::vector<std::string>& identifiers);
bool GcLeaderboardLoading(MonoObject* self);
void GcLeaderboardDispose(MonoObject* self);

void EnqueueGameCenterCallback(const char* method, int argument = kGameCenterNoArgument);
// Delivers at most one queued result (the player loop's last step of a frame).
void ProcessGameCenterCallbackQueue();
std::size_t GetGameCenterCallbackQueueLength();
void InstallGameCenterLoopHook();

// Whole seconds since 1970 as the records carry them: truncated toward zero, clamped into 32 bits
// (NaN gives 0).
std::int32_t GameCenterDateSeconds(double seconds);
