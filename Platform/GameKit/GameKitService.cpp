/*
 * Simulates the game service in memory: calls read or change the public data at once, and only the
 * completion handler is deferred. A call first asks Answer, which counts it and picks success,
 * error or silence, then works out its result and passes a closure to Deliver. Deliver chooses the
 * thread or queue that runs it. The closures carry copies of the results, so later changes to the
 * service's data do not alter an answer already on its way. LoadScores also writes into the
 * leaderboard object it shares with the caller.
 */
#include "Platform/GameKit/GameKitService.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "Platform/UIKit/SimulatedApplication.h"

namespace
{
double SecondsSince1970()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

bool IsFriendOrSelf(const GameKitService& service, const std::optional<std::string>& playerID)
{
    // Needed before the comparison below: two empty optionals compare equal, so a score without a
    // player would otherwise match a local player without an identifier.
    if (!playerID)
        return false;
    if (service.localPlayer.playerID == playerID)
        return true;
    const auto& friends = service.localPlayer.friendIDs;
    return friends && std::find(friends->begin(), friends->end(), *playerID) != friends->end();
}
} // namespace

GameKitService::GameKitService() = default;

GameKitService::~GameKitService()
{
    // Destroying a std::thread that is still joinable terminates the process.
    JoinWorkers();
}

void GameKitService::Reset()
{
    // Joined before anything is cleared, so that handlers on worker threads finish against the old
    // state.
    JoinWorkers();
    localPlayer = LocalPlayer();
    players.clear();
    descriptions = std::vector<GameKitAchievementDescription>();
    achievements.clear();
    boards.clear();
    viewControllersAvailable = true;
    loadedLeaderboards.clear();
    m_Answers.clear();
    m_Calls.clear();
    m_Screens.clear();
    m_WorkerThreads = false;
    // Handlers still in the service's own queue are dropped without being run. The lock comes
    // after the join, so no worker is waited for while the mutex is held.
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Pending.clear();
}

// The setting stays until it is replaced or Reset clears it. The error matters only with kError;
// an operation that was never set succeeds.
void GameKitService::SetAnswer(GameKitOperation operation, GameKitAnswer answer, GameKitError error)
{
    m_Answers[operation] = {answer, std::move(error)};
}

int GameKitService::CallCount(GameKitOperation operation) const
{
    auto found = m_Calls.find(operation);
    return found != m_Calls.end() ? found->second : 0;
}

// The result says whether the handler is to be called at all, not whether the operation succeeded;
// success leaves error empty. A call that is never answered is still counted.
bool GameKitService::Answer(GameKitOperation operation, GameKitResult& error)
{
    ++m_Calls[operation];
    auto found = m_Answers.find(operation);
    if (found == m_Answers.end())
        return true;
    if (found->second.first == GameKitAnswer::kNever)
        return false;
    // Even a default GameKitError with code 0 fills the optional, so callers treat it as a
    // failure.
    if (found->second.first == GameKitAnswer::kError)
        error = found->second.second;
    return true;
}

// Worker mode takes precedence over the application's run loop; the service's own queue is used
// only when neither applies.
void GameKitService::Deliver(std::function<void()> handler)
{
    if (m_WorkerThreads)
    {
        m_Workers.emplace_back(std::move(handler));
        return;
    }
    if (SimulatedApplication* application = GetSharedApplication())
    {
        application->GetRunLoop().PerformOnMain(std::move(handler));
        return;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Pending.push_back(std::move(handler));
}

// Drains in batches until a batch comes up empty, so handlers queued by other handlers run in the
// same call. If two are queued and the first queues one more, the result is 3. A handler that
// always queues another would keep this from returning.
int GameKitService::RunPendingHandlers()
{
    int ran = 0;
    for (;;)
    {
        std::vector<std::function<void()>> batch;
        {
            // The lock covers only the swap. A handler that starts a load can reach Deliver, which
            // takes this non-recursive mutex again.
            std::lock_guard<std::mutex> lock(m_Mutex);
            batch.swap(m_Pending);
        }
        if (batch.empty())
            return ran;
        for (std::function<void()>& handler : batch)
        {
            handler();
            ++ran;
        }
    }
}

void GameKitService::JoinWorkers()
{
    // Handlers may start further loads; those join too.
    while (!m_Workers.empty())
    {
        // The list is swapped out because a handler that starts a load appends to m_Workers, which
        // would invalidate an iteration over it.
        std::vector<std::thread> workers;
        workers.swap(m_Workers);
        for (std::thread& worker : workers)
            worker.join();
    }
}

void GameKitService::Authenticate(std::function<void(GameKitResult)> handler)
{
    GameKitResult error;
    if (!Answer(GameKitOperation::kAuthenticate, error))
        return;
    // An error set through SetAnswer wins over the player's refusal. The authenticated flag is set
    // before the handler is delivered, and a failure leaves it as it was.
    if (!error && localPlayer.refusal)
        error = localPlayer.refusal;
    if (!error)
        localPlayer.authenticated = true;
    Deliver([handler = std::move(handler), error] { handler(error); });
}

// No identifier means the local player. An unknown identifier gives a null photo and, unless an
// error was configured, no error. Photo and error are independent, so a handler can receive both.
void GameKitService::LoadPhoto(const std::optional<std::string>& playerID,
                               std::function<void(const std::vector<std::uint8_t>*, GameKitResult)> handler)
{
    GameKitResult error;
    if (!Answer(GameKitOperation::kLoadPhoto, error))
        return;
    std::vector<std::uint8_t> photo;
    if (!playerID || playerID == localPlayer.playerID)
    {
        photo = localPlayer.photo;
        if (!error)
            error = localPlayer.photoError;
    }
    else
    {
        for (const GameKitPlayer& player : players)
            if (player.playerID == playerID)
            {
                photo = player.photo;
                if (!error)
                    error = player.photoError;
                break;
            }
    }
    // The pointer refers to the closure's own copy, so a handler must copy the bytes it wants to
    // keep.
    Deliver([handler = std::move(handler), photo = std::move(photo), error] {
        handler(photo.empty() ? nullptr : &photo, error);
    });
}

void GameKitService::LoadFriends(
    std::function<void(std::optional<std::vector<std::string>>, GameKitResult)> handler)
{
    GameKitResult error;
    if (!Answer(GameKitOperation::kLoadFriends, error))
        return;
    // Empty ids have two causes: an error, or friendIDs being nullopt, in which case no error is
    // reported.
    std::optional<std::vector<std::string>> ids;
    if (!error)
        ids = localPlayer.friendIDs;
    Deliver([handler = std::move(handler), ids = std::move(ids), error] { handler(ids, error); });
}

void GameKitService::LoadPlayers(
    const std::vector<std::string>& ids,
    std::function<void(std::optional<std::vector<GameKitPlayer>>, GameKitResult)> handler)
{
    GameKitResult error;
    if (!Answer(GameKitOperation::kLoadPlayers, error))
        return;
    std::optional<std::vector<GameKitPlayer>> found;
    if (!error)
    {
        // Success yields a list even if nothing matches. It follows the order of ids and skips
        // unknown ones: asking for b, x, a with players a and b gives b, a. An id asked for twice
        // appears twice.
        found.emplace();
        for (const std::string& id : ids)
            for (const GameKitPlayer& player : players)
                if (player.playerID == id)
                {
                    found->push_back(player);
                    break;
                }
    }
    Deliver([handler = std::move(handler), found = std::move(found), error] { handler(found, error); });
}

void GameKitService::LoadAchievementDescriptions(
    std::function<void(std::optional<std::vector<GameKitAchievementDescription>>, GameKitResult)> handler)
{
    GameKitResult error;
    if (!Answer(GameKitOperation::kLoadAchievementDescriptions, error))
        return;
    // Stays nullopt without an error when descriptions itself is nullopt.
    std::optional<std::vector<GameKitAchievementDescription>> found;
    if (!error)
        found = descriptions;
    Deliver([handler = std::move(handler), found = std::move(found), error] { handler(found, error); });
}

// Image and error come from the description passed in, not from the service's list. The closure
// copies the image, so the caller's object need not outlive the call.
void GameKitService::LoadDescriptionImage(const GameKitAchievementDescription& description,
                                          std::function<void(const std::vector<std::uint8_t>*, GameKitResult)> handler)
{
    GameKitResult error;
    if (!Answer(GameKitOperation::kLoadDescriptionImage, error))
        return;
    if (!error)
        error = description.imageError;
    Deliver([handler = std::move(handler), image = description.image, error] {
        handler(image.empty() ? nullptr : &image, error);
    });
}

void GameKitService::LoadAchievements(
    std::function<void(std::optional<std::vector<GameKitAchievement>>, GameKitResult)> handler)
{
    GameKitResult error;
    if (!Answer(GameKitOperation::kLoadAchievements, error))
        return;
    std::optional<std::vector<GameKitAchievement>> found;
    // A snapshot taken at the call: a report made before the handler runs does not show up in it.
    if (!error)
        found = achievements;
    Deliver([handler = std::move(handler), found = std::move(found), error] { handler(found, error); });
}

void GameKitService::ReportAchievement(const GameKitAchievement& achievement, std::function<void(GameKitResult)> handler)
{
    GameKitResult error;
    if (!Answer(GameKitOperation::kReportAchievement, error))
        return;
    if (!error)
    {
        GameKitAchievement stored = achievement;
        // The caller's completed flag is overwritten: 99.9 percent gives false, 100 gives true.
        stored.completed = stored.percentComplete >= 100.0;
        stored.lastReportedDate = SecondsSince1970();
        // One entry is kept per identifier. A repeated report replaces the whole entry, so the
        // percentage can also go down.
        auto same = std::find_if(achievements.begin(), achievements.end(),
                                 [&](const GameKitAchievement& a) { return a.identifier == stored.identifier; });
        if (same != achievements.end())
            *same = stored;
        else
            achievements.push_back(stored);
    }
    Deliver([handler = std::move(handler), error] { handler(error); });
}

void GameKitService::ResetAchievements(std::function<void(GameKitResult)> handler)
{
    GameKitResult error;
    if (!Answer(GameKitOperation::kResetAchievements, error))
        return;
    // Only progress is cleared; the descriptions stay.
    if (!error)
        achievements.clear();
    Deliver([handler = std::move(handler), error] { handler(error); });
}

void GameKitService::ReportScore(const std::string& category, std::int64_t value,
                                 std::function<void(GameKitResult)> handler)
{
    GameKitResult error;
    if (!Answer(GameKitOperation::kReportScore, error))
        return;
    if (!error)
    {
        GameKitScore score;
        score.category = category;
        score.value = value;
        score.date = SecondsSince1970();
        score.formattedValue = std::to_string(value);
        score.playerID = localPlayer.playerID;
        // The first report for a category creates its board. Scores are appended, so a player's
        // earlier ones remain and are ranked too.
        boards[category].scores.push_back(score);
    }
    Deliver([handler = std::move(handler), error] { handler(error); });
}

void GameKitService::LoadScores(
    std::shared_ptr<GameKitLeaderboard> leaderboard,
    std::function<void(std::optional<std::vector<GameKitScore>>, GameKitResult)> handler)
{
    GameKitResult error;
    // Recorded before Answer, so failed and unanswered loads are listed too, and copied before the
    // details below are filled in.
    loadedLeaderboards.push_back(*leaderboard);
    if (!Answer(GameKitOperation::kLoadScores, error))
        return;
    std::optional<std::vector<GameKitScore>> answer;
    if (!error)
    {
        const GameKitBoard& board = boards[leaderboard->category];
        // Every score that passes the player filter, ranked by value (the stored order breaks ties).
        std::vector<GameKitScore> ranked;
        for (const GameKitScore& score : board.scores)
        {
            // An explicit player list replaces the scope filter and drops scores that have no
            // player. Without a list, scope 1 keeps the local player and friends, and other scopes
            // keep everyone.
            if (leaderboard->playerIDs)
            {
                const auto& ids = *leaderboard->playerIDs;
                if (!score.playerID || std::find(ids.begin(), ids.end(), *score.playerID) == ids.end())
                    continue;
            }
            else if (leaderboard->playerScope == 1 && !IsFriendOrSelf(*this, score.playerID))
                continue;
            ranked.push_back(score);
        }
        // Stability keeps tied scores in stored order, and they still get separate ranks: 50, 90,
        // 50 becomes 90, 50, 50 with ranks 1, 2 and 3.
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const GameKitScore& a, const GameKitScore& b) { return a.value > b.value; });
        answer.emplace();
        for (size_t i = 0; i < ranked.size(); ++i)
        {
            ranked[i].rank = static_cast<int>(i) + 1;
            const int rank = ranked[i].rank;
            // Ranks start at 1 and are given before the range is cut, so location 2 with length 2
            // returns the scores ranked 2 and 3.
            if (rank >= leaderboard->rangeLocation && rank < leaderboard->rangeLocation + leaderboard->rangeLength)
                answer->push_back(ranked[i]);
        }
        leaderboard->title = board.title ? board.title : std::optional<std::string>(leaderboard->category);
        // The fallback counts every score that passed the filter, not just those within the range.
        leaderboard->maxRange = board.maxRange ? *board.maxRange : static_cast<unsigned>(ranked.size());
        leaderboard->localPlayerScore = board.localPlayerScore;
        // Without a preset score, the local player's best one is taken from the full ranking, so
        // it is found even outside the requested range. The identifier check keeps scores without
        // a player from matching.
        if (!leaderboard->localPlayerScore && localPlayer.playerID)
            for (const GameKitScore& score : ranked)
                if (score.playerID == localPlayer.playerID)
                {
                    leaderboard->localPlayerScore = score;
                    break;
                }
    }
    // Set before Deliver, because a worker may run the closure at once and its false must come
    // last. The closure clears the flag before calling the handler, which therefore sees a
    // finished load, and its shared pointer keeps the leaderboard alive until then.
    leaderboard->loading = true;
    Deliver([handler = std::move(handler), leaderboard, answer = std::move(answer), error] {
        leaderboard->loading = false;
        handler(answer, error);
    });
}

std::shared_ptr<GameKitViewController> GameKitService::MakeViewController(const std::string& kind)
{
    if (!viewControllersAvailable)
        return nullptr;
    auto controller = std::make_shared<GameKitViewController>();
    controller->kind = kind;
    m_Screens.push_back(controller);
    return controller;
}

bool GameKitService::FinishViewController(const std::string& kind)
{
    // New screens are appended, so the first match is the oldest.
    auto found = std::find_if(m_Screens.begin(), m_Screens.end(),
                              [&](const std::shared_ptr<GameKitViewController>& c) { return c->kind == kind; });
    if (found == m_Screens.end())
        return false;
    // The local pointer keeps the controller alive after the erase. Erasing before the callback
    // lets didFinish open or finish screens without disturbing this iterator.
    std::shared_ptr<GameKitViewController> controller = *found;
    m_Screens.erase(found);
    if (controller->didFinish)
        controller->didFinish();
    return true;
}

GameKitService& GetGameKitService()
{
    static GameKitService service;
    return service;
}

void ConfigureGameKitForHost(const std::string& signedInAlias)
{
    GameKitService& service = GetGameKitService();
    // Discards all earlier setup, including data, configured answers and call counts.
    service.Reset();
    if (signedInAlias.empty())
    {
        GameKitError refusal;
        refusal.code = 6;
        refusal.localizedDescription = kGameKitNoAccountText;
        service.localPlayer.refusal = refusal;
        return;
    }
    // This only prepares the player; authenticated stays false until Authenticate succeeds.
    service.localPlayer.alias = signedInAlias;
    service.localPlayer.playerID = "G:1000";
}
