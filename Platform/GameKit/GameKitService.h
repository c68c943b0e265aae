#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The in-process stand-in for the platform's game services kit: one local player, other players,
// achievement descriptions, achievements and leaderboards kept in memory, and the two view
// controllers. Tests fill it and choose per operation whether it succeeds, fails or never
// answers. Completion handlers run on the main run loop (the shared application's, else the
// service's own queue, which RunPendingHandlers drains); the worker-thread mode runs each on a
// thread of its own instead. Configuration and calls belong to the main thread.

constexpr const char* kGameKitErrorDomain = "GKErrorDomain";
// The kit's error code for a player without a profile photo.
constexpr int kGameKitErrorNoPhoto = 3;

struct GameKitError
{
    std::string domain = kGameKitErrorDomain;
    int code = 0;
    std::string localizedDescription;
};
using GameKitResult = std::optional<GameKitError>; // empty: no error

struct GameKitPlayer
{
    std::optional<std::string> alias;
    std::optional<std::string> playerID;
    bool isFriend = false;
    // PNG bytes of the small photo; empty with no photo error: the load reports neither.
    std::vector<std::uint8_t> photo;
    GameKitResult photoError;
};

struct GameKitAchievementDescription
{
    std::optional<std::string> identifier;
    std::optional<std::string> title;
    std::optional<std::string> achievedDescription;
    std::optional<std::string> unachievedDescription;
    bool hidden = false;
    int maximumPoints = 0;
    std::vector<std::uint8_t> image; // PNG bytes
    GameKitResult imageError;
};

struct GameKitAchievement
{
    std::optional<std::string> identifier;
    double percentComplete = 0.0;
    bool completed = false;
    bool hidden = false;
    double lastReportedDate = 0.0; // seconds since 1970
    bool showsCompletionBanner = false;
};

struct GameKitScore
{
    std::optional<std::string> category;
    std::int64_t value = 0;
    double date = 0.0; // seconds since 1970
    std::optional<std::string> formattedValue;
    std::optional<std::string> playerID;
    int rank = 0;
};

// A leaderboard object of the kit: the query set before a load, the details a load fills in.
struct GameKitLeaderboard
{
    std::string category;
    int timeScope = 2;
    int playerScope = 0;
    int rangeLocation = 1;
    int rangeLength = 25;
    std::optional<std::vector<std::string>> playerIDs; // made with player identifiers
    bool loading = false;
    std::optional<GameKitScore> localPlayerScore;
    unsigned maxRange = 0;
    std::optional<std::string> title;
};

// What the service holds for one category.
struct GameKitBoard
{
    std::optional<std::string> title;
    // Scores as stored; a load answers them in this order (reported ones are ranked by value).
    std::vector<GameKitScore> scores;
    std::optional<GameKitScore> localPlayerScore;
    std::optional<unsigned> maxRange;
};

enum class GameKitAnswer
{
    kSuccess,
    kError,
    kNever,
};

// The operations a test can make fail or hang.
enum class GameKitOperation
{
    kAuthenticate,
    kLoadPhoto,
    kLoadFriends,
    kLoadPlayers,
    kLoadAchievementDescriptions,
    kLoadDescriptionImage,
    kLoadAchievements,
    kReportAchievement,
    kResetAchievements,
    kReportScore,
    kLoadScores,
};

// A presented achievements or leaderboard screen; finishing it calls the delegate.
struct GameKitViewController
{
    std::string kind; // "GKAchievementViewController" or "GKLeaderboardViewController"
    std::function<void()> didFinish;
};

class GameKitService
{
public:
    struct LocalPlayer
    {
        std::optional<std::string> alias;
        std::optional<std::string> playerID;
        bool underage = false;
        bool authenticated = false;
        // Authentication fails with this error when set, else signs the player in.
        GameKitResult refusal;
        std::vector<std::uint8_t> photo;
        GameKitResult photoError;
        // Identifiers of the friends; nullopt: the load answers nil.
        std::optional<std::vector<std::string>> friendIDs = std::vector<std::string>();
    };

    GameKitService();
    ~GameKitService();
    GameKitService(const GameKitService&) = delete;
    GameKitService& operator=(const GameKitService&) = delete;

    // Back to an empty service: no player signed in, no refusal, everything answers.
    void Reset();

    LocalPlayer localPlayer;
    std::vector<GameKitPlayer> players; // looked up by player identifier
    // nullopt: the description load answers nil.
    std::optional<std::vector<GameKitAchievementDescription>> descriptions =
        std::vector<GameKitAchievementDescription>();
    std::vector<GameKitAchievement> achievements;
    std::map<std::string, GameKitBoard> boards;
    // Whether the kit can make the view controllers.
    bool viewControllersAvailable = true;
    // What every score load asked, as it was asked (for tests).
    std::vector<GameKitLeaderboard> loadedLeaderboards;

    void SetAnswer(GameKitOperation operation, GameKitAnswer answer, GameKitError error = {});
    void SetWorkerThreads(bool enabled) { m_WorkerThreads = enabled; }
    // Counts the calls of each operation (for tests: "the service was not asked").
    int CallCount(GameKitOperation operation) const;

    // The kit's calls. Handlers run as the class comment says.
    void Authenticate(std::function<void(GameKitResult)> handler);
    void LoadPhoto(const std::optional<std::string>& playerID,
                   std::function<void(const std::vector<std::uint8_t>*, GameKitResult)> handler);
    void LoadFriends(std::function<void(std::optional<std::vector<std::string>>, GameKitResult)> handler);
    void LoadPlayers(const std::vector<std::string>& ids,
                     std::function<void(std::optional<std::vector<GameKitPlayer>>, GameKitResult)> handler);
    void LoadAchievementDescriptions(
        std::function<void(std::optional<std::vector<GameKitAchievementDescription>>, GameKitResult)> handler);
    void LoadDescriptionImage(const GameKitAchievementDescription& description,
                              std::function<void(const std::vector<std::uint8_t>*, GameKitResult)> handler);
    void LoadAchievements(std::function<void(std::optional<std::vector<GameKitAchievement>>, GameKitResult)> handler);
    void ReportAchievement(const GameKitAchievement& achievement, std::function<void(GameKitResult)> handler);
    void ResetAchievements(std::function<void(GameKitResult)> handler);
    void ReportScore(const std::string& category, std::int64_t value, std::function<void(GameKitResult)> handler);
    // Fills the leaderboard's details and answers its scores (nullopt: nil).
    void LoadScores(std::shared_ptr<GameKitLeaderboard> leaderboard,
                    std::function<void(std::optional<std::vector<GameKitScore>>, GameKitResult)> handler);

    // Null when the kit cannot make one; the service keeps it until it finishes.
    std::shared_ptr<GameKitViewController> MakeViewController(const std::string& kind);
    // Finishes the oldest live screen of that kind (the user closing it); false when none is live.
    bool FinishViewController(const std::string& kind);

    // Runs the handlers queued on the service's own queue; how many ran.
    int RunPendingHandlers();
    // Waits for every worker thread to end.
    void JoinWorkers();

private:
    bool Answer(GameKitOperation operation, GameKitResult& error);
    void Deliver(std::function<void()> handler);

    std::map<GameKitOperation, std::pair<GameKitAnswer, GameKitError>> m_Answers;
    std::map<GameKitOperation, int> m_Calls;
    std::vector<std::shared_ptr<GameKitViewController>> m_Screens;
    bool m_WorkerThreads = false;
    std::mutex m_Mutex;
    std::vector<std::function<void()>> m_Pending;
    std::vector<std::thread> m_Workers;
};

// The service the Game Center layer talks to.
GameKitService& GetGameKitService();

// How the player sets it up: Game Center with no account signed in on this host, or, with an
// alias, an offline local player of that alias (identifier "G:1000") whose reports are kept for
// the run.
void ConfigureGameKitForHost(const std::string& signedInAlias);
// The description of the host's sign-in failure.
constexpr const char* kGameKitNoAccountText = "No Game Center account is signed in on this host.";
