/*
 * Drives the native Game Center layer from C# and checks what comes back as text. A case fills the
 * simulated kit with players, scores or errors, then calls a method of the C# probe, which goes
 * through the managed social API into the native layer. The kit's handlers run when the case
 * drains them, and queued results wait for a second drain before the managed callback writes a
 * note. The case then reads the notes and compares them with one exact string. The kit, device
 * version, key window and shared application are global, so the cases that use them run in a fresh
 * process and set them up before the call they affect.
 */
#include <gtest/gtest.h>

#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/GameKit/GameKitService.h"
#include "Platform/UIKit/PlatformClasses.h"
#include "Platform/UIKit/SimulatedApplication.h"
#include "Platform/UIKit/SimulatedDevice.h"
#include "Platform/UIKit/SimulatedViews.h"
#include "PlatformDependent/iPhonePlayer/GameCenter.h"
#include "Runtime/Scripting/ScriptingThreadAttach.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/ImageCodecFixtures.h"
#include "TestSupport/LogCapture.h"
#include "tests/Runtime/Mono/SocialTestSupport.h"
#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The native Game Center layer through the real managed GameCenterPlatform and GcLeaderboard, with
// the game services stand-in filled per case. Kit handlers run when a case drains the stand-in's
// queue, queued results when it drains the layer's (one per frame, as the player loop does).
namespace
{
// C# source of the probe class whose static methods the cases call by name. Callbacks add a line
// to s_Notes, and Notes() joins the lines and clears them, so a read returns just what arrived
// since the last one. A callback on a thread other than the one that initialised the class gets a
// suffix, which makes the exact comparison fail. Null prints as <null> and an empty string as '',
// so the two stay distinct. Private members such as m_GcBoards, s_AchievementDescriptions and
// Internal_UserImage are found by name through reflection, so renaming one breaks the probe at run
// time, not at build time.
constexpr char kGcProbeSource[] = R"cs(
using System;
using System.Collections.Generic;
using System.Globalization;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Threading;
using TovakEngine;
using TovakEngine.SocialPlatforms;
using TovakEngine.SocialPlatforms.GameCenter;
using TovakEngine.SocialPlatforms.Impl;
using Range = TovakEngine.SocialPlatforms.Range;

public static class GcProbe
{
    static List<string> s_Notes = new List<string>();
    static Leaderboard s_Board;
    static int s_MainThread = Thread.CurrentThread.ManagedThreadId;

    static void Note(string text)
    {
        lock (s_Notes)
            s_Notes.Add(text + (Thread.CurrentThread.ManagedThreadId == s_MainThread ? "" : " (off the main thread)"));
    }

    public static string Notes()
    {
        lock (s_Notes)
        {
            string all = string.Join("\n", s_Notes.ToArray());
            s_Notes.Clear();
            return all;
        }
    }

    static string Size(Texture2D texture) { return texture == null ? "<null>" : texture.width + "x" + texture.height; }
    static string Text(string text) { return text == null ? "<null>" : "'" + text + "'"; }

    static object Field(string name)
    {
        return typeof(GameCenterPlatform).GetField(name, BindingFlags.NonPublic | BindingFlags.Static).GetValue(null);
    }

    static string Profile(IUserProfile user)
    {
        return user == null ? "<null>" : Text(user.userName) + ":" + Text(user.id) + ":" + user.isFriend + ":" + Size(user.image);
    }

    static string ScoreText(IScore score)
    {
        return Text(score.leaderboardID) + ":" + score.value + "#" + score.rank + ":" + Text(score.userID) + ":" +
               Text(score.formattedValue) + ":" + score.date.ToString("yyyy-MM-dd HH:mm:ss", CultureInfo.InvariantCulture);
    }

    static string BoardText(Leaderboard board)
    {
        string text = Text(board.title) + " max " + board.maxRange + " local " + board.localUserScore.value + " scores";
        foreach (IScore score in board.scores)
            text += " " + score.value + "#" + score.rank;
        return text;
    }

    public static void Authenticate()
    {
        Social.localUser.Authenticate(delegate(bool ok) { Note("authenticate " + ok); });
    }

    public static string User()
    {
        ILocalUser user = Social.localUser;
        return Text(user.userName) + " " + Text(user.id) + " " + user.authenticated + " " + user.underage + " " + Size(user.image);
    }

    public static string UserImages()
    {
        MethodInfo image = typeof(GameCenterPlatform).GetMethod("Internal_UserImage", BindingFlags.NonPublic | BindingFlags.Static);
        Texture2D one = (Texture2D)image.Invoke(null, null);
        Texture2D two = (Texture2D)image.Invoke(null, null);
        return Size(one) + " " + Size(two) + " " + (one != two);
    }

    public static void Progress(string id, double progress)
    {
        Social.ReportProgress(id, progress, delegate(bool ok) { Note("progress " + id + " " + ok); });
    }

    public static void Banner(bool on)
    {
        GameCenterPlatform.ShowDefaultAchievementCompletionBanner(on);
    }

    public static void ReportScore(long value, string category)
    {
        Social.ReportScore(value, category, delegate(bool ok) { Note("reported " + value + " " + ok); });
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern void EnqueueFromAnotherThread();

    // The callback has another thread queue a result while the queue delivers this one.
    public static void ReportScoreThenEnqueue(long value, string category)
    {
        Social.ReportScore(value, category, delegate(bool ok) {
            EnqueueFromAnotherThread();
            Note("reported and queued " + ok);
        });
    }

    public static void Reset()
    {
        GameCenterPlatform.ResetAllAchievements(delegate(bool ok) { Note("reset " + ok); });
    }

    public static void TopScore(string category)
    {
        Social.LoadScores(category, delegate(IScore[] scores) {
            string text = "top " + scores.Length;
            foreach (IScore score in scores)
                text += " " + ScoreText(score);
            Note(text);
        });
    }

    public static void LoadBoard(string id, int from, int count, int scope, string filter)
    {
        Leaderboard board = new Leaderboard();
        board.id = id;
        board.range = new Range(from, count);
        board.userScope = (UserScope)scope;
        board.timeScope = TimeScope.Week;
        if (filter != null)
            board.SetUserFilter(filter.Split(','));
        s_Board = board;
        board.LoadScores(delegate(bool ok) { Note("board " + ok + " " + BoardText(board)); });
    }

    public static bool BoardLoading()
    {
        return s_Board.loading;
    }

    static IntPtr Handle(GcLeaderboard board)
    {
        return (IntPtr)typeof(GcLeaderboard).GetField("m_InternalLeaderboard", BindingFlags.NonPublic | BindingFlags.Instance).GetValue(board);
    }

    public static string Dispose()
    {
        ConstructorInfo make = typeof(GcLeaderboard).GetConstructor(BindingFlags.NonPublic | BindingFlags.Instance, null,
                                                                    new Type[] { typeof(Leaderboard) }, null);
        GcLeaderboard never = (GcLeaderboard)make.Invoke(new object[] { null });
        never.Dispose();
        never.Dispose();
        List<GcLeaderboard> boards = (List<GcLeaderboard>)Field("m_GcBoards");
        GcLeaderboard loaded = boards[boards.Count - 1];
        bool had = Handle(loaded) != IntPtr.Zero;
        loaded.Dispose();
        loaded.Dispose();
        return Handle(never) + " " + had + " " + Handle(loaded) + " " + s_Board.loading;
    }

    public static void Descriptions()
    {
        Social.LoadAchievementDescriptions(delegate(IAchievementDescription[] descriptions) {
            string text = "descriptions " + descriptions.Length;
            foreach (IAchievementDescription d in descriptions)
                text += " " + (d == null ? "<null>" : Text(d.id) + ":" + Text(d.title) + ":" + Text(d.achievedDescription) + ":" +
                                                          d.points + ":" + d.hidden + ":" + Size(d.image));
            Note(text);
        });
    }

    public static int DeliveredDescriptions()
    {
        return ((Array)Field("s_AchievementDescriptions")).Length;
    }

    public static void Achievements()
    {
        Social.LoadAchievements(delegate(IAchievement[] achievements) {
            string text = "achievements " + achievements.Length;
            foreach (IAchievement a in achievements)
                text += " " + Text(a.id) + ":" + a.percentCompleted + ":" + a.completed + ":" + a.hidden + ":" +
                        a.lastReportedDate.ToString("yyyy-MM-dd HH:mm:ss", CultureInfo.InvariantCulture);
            Note(text);
        });
    }

    public static void Friends()
    {
        ILocalUser user = Social.localUser;
        user.LoadFriends(delegate(bool ok) {
            string text = "friends " + ok + " " + user.friends.Length;
            foreach (IUserProfile friend in user.friends)
                text += " " + Profile(friend);
            Note(text);
        });
    }

    public static void Users(string ids)
    {
        Social.LoadUsers(ids == null ? null : ids.Split(','), delegate(IUserProfile[] users) {
            string text = "users " + users.Length;
            foreach (IUserProfile user in users)
                text += " " + Profile(user);
            Note(text);
        });
    }

    public static void ShowAchievements() { Social.ShowAchievementsUI(); }
    public static void ShowLeaderboards() { Social.ShowLeaderboardUI(); }
}
)cs";

// Native side of the probe's extern method, called from inside a managed score callback while the
// queue is delivering that callback's result.
void EnqueueFromAnotherThread()
{
    std::thread worker([] { EnqueueGameCenterCallback("ScoreCallbackWrapper", 1); });
    // Joining here holds up the delivery until the worker has queued its entry. If the queue kept
    // a lock during delivery, the worker would wait for the lock and this thread for the worker,
    // and the case would hang.
    worker.join();
}

void InstallProbeCalls()
{
    // The name must match the C# class and method exactly, as Mono binds an internal call by this
    // string. Without the entry, the first call from the probe would throw.
    AddScriptingInternalCall("GcProbe::EnqueueFromAnotherThread", reinterpret_cast<const void*>(&EnqueueFromAnotherThread));
}

// Changes only the version in the simulated device record and writes the rest back as it was. The
// cases call it before they create their world, so the layer sees the chosen version from its
// first call.
void UseSystemVersion(const char* version)
{
    SimulatedDeviceRecord device = GetSimulatedDevice();
    device.systemVersion = version;
    SetSimulatedDevice(device);
}

// Builds a kit player without a photo or photo error; cases add those afterwards. An alias of
// nullopt means the kit gave no name, which the managed side shows as <null>. The identifier must
// not be null, since it is assigned to a std::string.
GameKitPlayer Player(const char* id, std::optional<std::string> alias, bool isFriend)
{
    GameKitPlayer player;
    player.playerID = id;
    player.alias = std::move(alias);
    player.isFriend = isFriend;
    return player;
}

// Builds a score with no rank, because the kit works ranks out from the values: 300, 500 and 100
// on one board come back as ranks 2, 1 and 3. The formatted value follows from the number, so 500
// gives "500 pts". The default date of 1.5e9 seconds is 2017-07-14 02:40:00 UTC, the text the
// cases expect. The category and player must not be null; a case that wants no player resets the
// field afterwards.
GameKitScore Score(const char* category, std::int64_t value, const char* player, double date = 1.5e9)
{
    GameKitScore score;
    score.category = category;
    score.value = value;
    score.playerID = player;
    score.formattedValue = std::to_string(value) + " pts";
    score.date = date;
    return score;
}

// Encodes a plain picture whose size is its only useful property, since the probe reports textures
// as width x height. Cases choose sizes unlike the 76x76 and 8x8 placeholders, so a real picture
// can't be mistaken for one.
std::vector<std::uint8_t> Png(int width, int height)
{
    PNGFixture fixture;
    fixture.width = width;
    fixture.height = height;
    // Three bytes for each pixel, so a 4x2 picture needs 24 bytes. The buffer has to match the
    // width and height set above.
    fixture.rows.assign(static_cast<size_t>(width * height * 3), 200);
    return EncodePNGFixture(fixture);
}

// Builds a kit error. The description ends up in the console lines the cases count, and the code
// matters where the layer tells errors apart, as with a missing profile photo.
GameKitError Error(const char* description, int code = 1)
{
    GameKitError error;
    error.code = code;
    error.localizedDescription = description;
    return error;
}

// The managed world with the Game Center probe loaded, plus short forms of the calls that the
// cases repeat. It holds no state of its own: the kit and the callback queue are global and are
// reached through functions.
class GcWorld : public SocialWorld
{
public:
    GcWorld() : SocialWorld("GcProbe", kGcProbeSource, &InstallProbeCalls) {}

    // Returns the one global kit by reference, so answers and records set through it stay in force
    // for later calls until a case changes them.
    GameKitService& Kit() { return GetGameKitService(); }
    // The kit's handlers, then one queued result, as one frame sees them.
    void Frame()
    {
        // Handlers go first because they are what fill the queue, so an operation with one kit
        // step can finish within one frame. In the other order its result would wait for the next
        // frame. Only one queued result is delivered here, so a case with two results waiting
        // calls Frame twice.
        Kit().RunPendingHandlers();
        ProcessGameCenterCallbackQueue();
    }
    // Reading also empties the notes, so a second read without new callbacks gives an empty
    // string.
    std::string Notes() { return Run("Notes"); }
    void Do(const char* scenario) { Run(scenario); }
    // Arguments follow Mono's invoke convention: a value type is passed by its address and a
    // string as the object pointer itself. The addresses have to stay valid until the call
    // returns, which locals, parameters and temporaries in the call expression do.
    void Do(const std::string& member, std::vector<void*> arguments) { Call(member, std::move(arguments)); }
    // A null pointer becomes a null C# string and not an empty one. Cases use this to ask for a
    // board without a filter and to load users with no list. It needs a current Mono domain, so
    // the world must exist first.
    MonoString* Text(const char* text) { return text != nullptr ? mono_string_new(mono_domain_get(), text) : nullptr; }
    void Progress(const char* id, double progress) { Do("Progress(string,double)", {Text(id), &progress}); }
    void ReportScore(std::int64_t value, const char* category)
    {
        Do("ReportScore(long,string)", {&value, Text(category)});
    }
    // Starts a board load with a range of ranks, a user scope and an optional comma-separated list
    // of players. The time scope isn't a parameter: the probe sets Week on each board, which
    // reaches the kit as 1.
    void LoadBoard(const char* id, int from, int count, int scope, const char* filter)
    {
        Do("LoadBoard(string,int,int,int,string)", {Text(id), &from, &count, &scope, Text(filter)});
    }
    // Signs a player in through the whole path, leaving both queues and the notes empty for the
    // case that follows. The name and identifier are overwritten, so a case that needs another
    // player must pass its own or skip this helper.
    void SignIn(const char* alias = "Ann", const char* id = "G:1")
    {
        Kit().localPlayer.alias = alias;
        Kit().localPlayer.playerID = id;
        Do("Authenticate");
        // Handlers may start further kit requests, so one pass might not be enough. The loop goes
        // on until no handler ran and no result is waiting, and delivers at most one result in
        // each round. It would not end properly with worker threads turned on, so a case does that
        // after signing in.
        while (Kit().RunPendingHandlers() > 0 || GetGameCenterCallbackQueueLength() > 0)
            ProcessGameCenterCallbackQueue();
        // This read also removes the sign-in note, which would otherwise appear at the front of
        // the case's first comparison.
        EXPECT_EQ(Notes(), "authenticate True");
    }
};
} // namespace

// Checks the conversion of kit dates to 32-bit seconds, a plain function that needs no managed
// world or separate process. The fraction is cut towards zero, so -1.9 gives -1 where rounding
// down would give -2. Values beyond either limit stop at it: 4102444800 is above 2147483647 and
// gives the latter. NaN compares false with both limits, so clamping alone wouldn't catch it, and
// it has to become 0 before the cast, which C++ leaves undefined for NaN.
TEST(GameCenterDates, WholeSecondsTruncatedAndClampedInto32Bits)
{
    const struct
    {
        double seconds;
        std::int32_t expected;
    } cases[] = {
        {0.0, 0},
        {1.5e9 + 0.9, 1500000000},
        {-1.9, -1},
        {4102444800.0, std::numeric_limits<std::int32_t>::max()}, // 2100-01-01
        {-1e12, std::numeric_limits<std::int32_t>::min()},
        {std::nan(""), 0},
    };
    // The input is printed on failure, as the expected value alone doesn't say which row failed.
    for (const auto& c : cases)
        EXPECT_EQ(GameCenterDateSeconds(c.seconds), c.expected) << c.seconds;
}

// Support is missing either when the local player class is absent or when the system version is
// 4.0. The answer is read without a Frame call, which shows that it doesn't pass through the
// queues, and the kit must not have been asked. The user then has empty strings and a 76x76
// placeholder, and two requests for the image return two different textures. The warning is
// counted as exactly 1 although several calls are made.
TEST(GameCenterLayer, WithoutSupportEveryAnswerComesAtOnce)
{
    for (int variant = 0; variant < 2; ++variant)
    {
        // One process for each variant, so the class removed in the first is back for the second
        // and the version alone decides.
        EXPECT_IN_FRESH_PROCESS({
            if (variant == 0)
                SetPlatformClassAvailable("GKLocalPlayer", false);
            else
                UseSystemVersion("4.0");
            LogCapture log;
            GcWorld world;
            ASSERT_TRUE(world.Ready());
            world.Do("Authenticate");
            EXPECT_EQ(world.Notes(), "authenticate False");
            EXPECT_EQ(world.Run("User"), "'' '' False False 76x76");
            EXPECT_EQ(world.Run("UserImages"), "76x76 76x76 True");
            EXPECT_EQ(world.Kit().CallCount(GameKitOperation::kAuthenticate), 0);
            EXPECT_EQ(log.CountInConsole("Warning, GameCenter is not supported on this device\n"), 1);
        });
    }
}

// The kit's player is already signed in before the first call. The note is there without draining
// anything, and a call count of 0 shows that no second sign-in was started. The two True values in
// the user text are signed in and underage, in that order.
TEST(GameCenterLayer, AnAuthenticatedPlayerIsAnsweredAtOnceWithoutAskingTheKit)
{
    EXPECT_IN_FRESH_PROCESS({
        GcWorld world;
        ASSERT_TRUE(world.Ready());
        world.Kit().localPlayer.authenticated = true;
        world.Kit().localPlayer.alias = "Ann";
        world.Kit().localPlayer.playerID = "G:1";
        world.Kit().localPlayer.underage = true;
        world.Do("Authenticate");
        EXPECT_EQ(world.Notes(), "authenticate True");
        EXPECT_EQ(world.Kit().CallCount(GameKitOperation::kAuthenticate), 0);
        EXPECT_EQ(world.Run("User"), "'Ann' 'G:1' True True 76x76");
    });
}

// Follows one sign-in through both queues and checks the user it leaves. The same 4x2 photo is set
// in all three rows, but on 4.3 the user keeps the 76x76 placeholder, while on 5.1 the photo is
// there once the handlers have been drained a single time. A refused sign-in still delivers one
// result, with False, and leaves the user without a name, identifier or photo.
TEST(GameCenterLayer, AuthenticationBeforeAndFromFiveAndItsFailure)
{
    const struct
    {
        const char* version;
        // True makes the kit refuse the sign-in with an error whose text must then appear in the
        // console line.
        bool refuse;
        // This line must appear exactly once, which also tells the two successful paths apart,
        // since their wording differs.
        const char* console;
        const char* user;
    } cases[] = {
        {"4.3", false, "User authenticated\n", "'Ann' 'G:1' True False 76x76"},
        {"5.1", false, "User authenticated (>iOS5)\n", "'Ann' 'G:1' True False 4x2"},
        {"5.1", true, "Failed to authenticate local user Nobody here\n", "'' '' False False 76x76"},
    };
    for (const auto& c : cases)
    {
        EXPECT_IN_FRESH_PROCESS({
            UseSystemVersion(c.version);
            LogCapture log;
            GcWorld world;
            ASSERT_TRUE(world.Ready());
            GameKitService& kit = world.Kit();
            // A refused player has no alias or identifier.
            if (c.refuse)
            {
                kit.localPlayer.refusal = Error("Nobody here");
            }
            else
            {
                kit.localPlayer.alias = "Ann";
                kit.localPlayer.playerID = "G:1";
            }
            kit.localPlayer.photo = Png(4, 2);
            world.Do("Authenticate");
            kit.RunPendingHandlers();
            // The result waits in the queue for the end of a frame.
            EXPECT_EQ(world.Notes(), "");
            EXPECT_EQ(GetGameCenterCallbackQueueLength(), 1u);
            ProcessGameCenterCallbackQueue();
            EXPECT_EQ(world.Notes(), c.refuse ? "authenticate False" : "authenticate True");
            EXPECT_EQ(log.CountInConsole(c.console), 1) << log.Console();
            EXPECT_EQ(world.Run("User"), c.user);
        });
    }
}

// A request without an answer counts as made but must not turn into a result, however many frames
// pass: after three, both the notes and the queue are still empty. The second half covers a screen
// the kit can't create, where nothing may be presented on the root view controller. The key window
// is cleared at the end because the window is a local and the global pointer would outlive it.
TEST(GameCenterLayer, AnOperationTheKitNeverAnswersDeliversNothing)
{
    EXPECT_IN_FRESH_PROCESS({
        GcWorld world;
        ASSERT_TRUE(world.Ready());
        world.Kit().SetAnswer(GameKitOperation::kAuthenticate, GameKitAnswer::kNever);
        world.Do("Authenticate");
        for (int frame = 0; frame < 3; ++frame)
            world.Frame();
        EXPECT_EQ(world.Notes(), "");
        EXPECT_EQ(GetGameCenterCallbackQueueLength(), 0u);
        EXPECT_EQ(world.Kit().CallCount(GameKitOperation::kAuthenticate), 1);
        // Without controllers the kit can make, no screen shows.
        SimulatedWindow window(SimulatedRect{0, 0, 320, 480});
        window.SetRootViewController(std::make_unique<SimulatedViewController>());
        SetKeyWindow(&window);
        world.Kit().viewControllersAvailable = false;
        world.Do("ShowAchievements");
        EXPECT_TRUE(window.GetRootViewController()->modalRecords.empty());
        SetKeyWindow(nullptr);
    });
}

// The layer compares each report with a cache of the kit's achievements and sends on only real
// progress. A failed cache load leaves the cache unfilled, so the next report tries again. With
// "a" stored at 60, reports of 50 and 60 are answered False without reaching the kit, and 70 goes
// through. "b" isn't cached, so 100 is sent and remembered, and 120 is then refused as already
// reported. That makes two kit reports out of six attempts. The banner flag is switched on before
// "b" is reported, so it is checked on that record.
TEST(GameCenterLayer, ProgressReportsFollowTheAchievementCache)
{
    EXPECT_IN_FRESH_PROCESS({
        LogCapture log;
        GcWorld world;
        ASSERT_TRUE(world.Ready());
        world.SignIn();
        GameKitService& kit = world.Kit();
        GameKitAchievement stored;
        stored.identifier = "a";
        stored.percentComplete = 60.0;
        kit.achievements.push_back(stored);

        // The first report loads the cache; when that load fails nothing is delivered.
        kit.SetAnswer(GameKitOperation::kLoadAchievements, GameKitAnswer::kError, Error("offline"));
        world.Progress("a", 70);
        world.Frame();
        world.Frame();
        EXPECT_EQ(world.Notes(), "");
        EXPECT_EQ(log.CountInConsole("Failed to populate achievement cache\n"), 1);

        kit.SetAnswer(GameKitOperation::kLoadAchievements, GameKitAnswer::kSuccess);
        world.Progress("a", 50); // loads the cache, then finds 50 below 60
        world.Frame();
        world.Progress("a", 60); // the same progress again
        world.Frame();
        world.Progress("a", 70);
        world.Frame();
        world.Do("Banner(bool)", {std::make_unique<MonoBoolean>(1).get()});
        world.Progress("b", 100);
        world.Frame();
        world.Progress("b", 120); // cached at 100
        world.Frame();
        EXPECT_EQ(world.Notes(), "progress a False\nprogress a False\nprogress a True\nprogress b True\nprogress b False");
        EXPECT_EQ(kit.CallCount(GameKitOperation::kReportAchievement), 2);
        EXPECT_EQ(log.CountInConsole("Adding to cache a - 60.000000\n"), 1);
        EXPECT_EQ(log.CountInConsole("Already reported a\n"), 2);
        EXPECT_EQ(log.CountInConsole("Already reported b\n"), 1);
        EXPECT_EQ(log.CountInConsole("Reporting achievement b, with 100.000000\n"), 1);
        EXPECT_EQ(log.CountInConsole("Looking for b, cache count is 1\n"), 1);
        ASSERT_EQ(kit.achievements.size(), 2u);
        EXPECT_TRUE(kit.achievements[1].showsCompletionBanner);
        EXPECT_TRUE(kit.achievements[1].completed);
        EXPECT_DOUBLE_EQ(kit.achievements[0].percentComplete, 70.0);
    });
}

// Three operations finish in one drain of the handlers, yet each needs a frame of its own to be
// delivered. The managed side keeps one callback for score reports, so the result of the first
// report arrives under the name of the second. The reset has its own callback and is unaffected.
TEST(GameCenterLayer, ResultsFinishingTogetherArriveOnePerFrameInOrder)
{
    EXPECT_IN_FRESH_PROCESS({
        GcWorld world;
        ASSERT_TRUE(world.Ready());
        world.SignIn();
        world.ReportScore(1, "c");
        world.ReportScore(2, "c");
        world.Do("Reset");
        world.Kit().RunPendingHandlers();
        EXPECT_EQ(GetGameCenterCallbackQueueLength(), 3u);
        std::vector<std::string> frames;
        for (int frame = 0; frame < 4; ++frame)
        {
            // Notes are read after each delivery, so the index in the list is the frame number.
            // The fourth round must stay empty, which shows that the three results weren't
            // followed by another.
            ProcessGameCenterCallbackQueue();
            frames.push_back(world.Notes());
        }
        // The second report's callback replaced the first: both results reach it.
        EXPECT_EQ(frames, (std::vector<std::string>{"reported 2 True", "reported 2 True", "reset True", ""}));

        // A thread that queues while a result is being delivered does not wait for the delivery.
        std::int64_t value = 3;
        world.Do("ReportScoreThenEnqueue(long,string)", {&value, world.Text("c")});
        world.Kit().RunPendingHandlers();
        ProcessGameCenterCallbackQueue();
        EXPECT_EQ(world.Notes(), "reported and queued True");
        EXPECT_EQ(GetGameCenterCallbackQueueLength(), 1u);
    });
}

// Covers the top score, a range of ranks, a player filter, a failed load and disposal. Both top
// scores arrive within one Frame, so they aren't held to one per frame as queued results are. The
// date past 2038 stops at the 32-bit limit, 2038-01-19 03:14:07, while 2 to the power 40 survives
// as a 64-bit value. Ranks 2 and 3 give 300 and 100; with the filter, ranks are counted among the
// chosen players, so 100 moves from 3 to 2. After a failure the board keeps its defaults.
// Disposing twice leaves a zero handle, whether or not a board was loaded.
TEST(GameCenterLayer, TopScoresBoardsAndTheirDetails)
{
    EXPECT_IN_FRESH_PROCESS({
        LogCapture log;
        GcWorld world;
        ASSERT_TRUE(world.Ready());
        world.SignIn();
        GameKitService& kit = world.Kit();
        GameKitBoard& high = kit.boards["hi"];
        high.title = "High";
        high.maxRange = 40;
        high.scores = {Score("hi", 300, "G:1"), Score("hi", 500, "G:2"), Score("hi", 100, "G:3")};
        // A 64-bit value, no formatted value or player, a date past 2038.
        GameKitScore big = Score("big", std::int64_t(1) << 40, "G:2", 4102444800.0);
        big.formattedValue.reset();
        big.playerID.reset();
        kit.boards["big"].scores = {big};

        world.Do("TopScore(string)", {world.Text("hi")});
        world.Do("TopScore(string)", {world.Text("big")});
        world.Frame();
        EXPECT_EQ(world.Notes(), "top 1 'hi':500#1:'G:2':'500 pts':2017-07-14 02:40:00\n"
                                 "top 1 'big':1099511627776#1:<null>:<null>:2038-01-19 03:14:07");
        ASSERT_EQ(kit.loadedLeaderboards.size(), 2u);
        EXPECT_EQ(kit.loadedLeaderboards[0].timeScope, 2);
        EXPECT_EQ(kit.loadedLeaderboards[0].rangeLocation, 1);
        EXPECT_EQ(kit.loadedLeaderboards[0].rangeLength, 1);

        world.LoadBoard("hi", 2, 2, 0, nullptr);
        EXPECT_TRUE(world.Call("BoardLoading()").Bool());
        world.Frame();
        EXPECT_FALSE(world.Call("BoardLoading()").Bool());
        EXPECT_EQ(world.Notes(), "board True 'High' max 40 local 300 scores 300#2 100#3");
        EXPECT_EQ(kit.loadedLeaderboards.back().rangeLocation, 2);
        EXPECT_EQ(kit.loadedLeaderboards.back().timeScope, 1);

        // A player filter asks ranks 1 to 10 of everyone, whatever the board holds; without the
        // local player's score there is no local score to set.
        world.LoadBoard("hi", 5, 3, 1, "G:2,G:3");
        world.Frame();
        EXPECT_EQ(world.Notes(), "board True 'High' max 40 local 0 scores 500#1 100#2");
        const GameKitLeaderboard& filtered = kit.loadedLeaderboards.back();
        EXPECT_EQ(filtered.rangeLocation, 1);
        EXPECT_EQ(filtered.rangeLength, 10);
        EXPECT_EQ(filtered.playerScope, 0);
        EXPECT_EQ(filtered.timeScope, 1);
        ASSERT_TRUE(filtered.playerIDs.has_value());
        EXPECT_EQ(*filtered.playerIDs, (std::vector<std::string>{"G:2", "G:3"}));
        EXPECT_EQ(log.CountInConsole("No local player score found\n"), 1);

        kit.SetAnswer(GameKitOperation::kLoadScores, GameKitAnswer::kError, Error("down"));
        world.LoadBoard("hi", 1, 10, 0, nullptr);
        world.Frame();
        EXPECT_EQ(world.Notes(), "board False 'default' max 0 local 0 scores");
        EXPECT_EQ(log.CountInConsole("Failed to load scores down\n"), 1);
        EXPECT_EQ(world.Run("Dispose"), "0 True 0 False");
    });
}

// Each of the three descriptions takes another image path: a picture that decodes, an error that
// leaves the image null, and bytes that give an 8x8 placeholder. The single trigger must come
// after all three, or the managed callback would see an unfinished array. A missing title arrives
// as an empty string, unlike a player's missing name, which stays null. A failed load puts two
// entries in the queue, so it needs two frames but leaves one note. Plain achievements are checked
// last, where a failure delivers an empty array so that the callback still runs.
TEST(GameCenterLayer, DescriptionsWithTheirImages)
{
    EXPECT_IN_FRESH_PROCESS({
        LogCapture log;
        GcWorld world;
        ASSERT_TRUE(world.Ready());
        world.SignIn();
        GameKitService& kit = world.Kit();
        GameKitAchievementDescription first;
        first.identifier = "d0";
        first.title = "T0";
        first.maximumPoints = 10;
        first.image = Png(2, 2);
        GameKitAchievementDescription second;
        second.identifier = "d1";
        second.maximumPoints = 20;
        second.hidden = true;
        second.imageError = Error("no image");
        // Bytes the decoder refuses give its placeholder picture.
        GameKitAchievementDescription third;
        third.identifier = "d2";
        third.image = {0x89, 'P', 'N', 'G', 1, 2, 3};
        kit.descriptions = std::vector<GameKitAchievementDescription>{first, second, third};
        world.Do("Descriptions");
        kit.RunPendingHandlers();
        // Every image in: one trigger, queued after the last.
        EXPECT_EQ(GetGameCenterCallbackQueueLength(), 1u);
        ProcessGameCenterCallbackQueue();
        EXPECT_EQ(world.Notes(),
                  "descriptions 3 'd0':'T0':'':10:False:2x2 'd1':'':'':20:True:<null> 'd2':'':'':0:False:8x8");
        EXPECT_EQ(log.CountInConsole("Failed to load achievement image nr 1\n"), 1);

        // None returned: the array is cleared at once, the trigger queued.
        kit.descriptions = std::vector<GameKitAchievementDescription>();
        world.Do("Descriptions");
        kit.RunPendingHandlers();
        EXPECT_EQ(world.Call("DeliveredDescriptions()").Int(), 0);
        EXPECT_EQ(GetGameCenterCallbackQueueLength(), 1u);
        ProcessGameCenterCallbackQueue();
        EXPECT_EQ(world.Notes(), "descriptions 0");
        EXPECT_EQ(log.CountInConsole("Achievement description loading was successful but none were returned\n"), 1);

        // A failed load queues the clearing and the trigger.
        kit.descriptions = std::vector<GameKitAchievementDescription>{first};
        kit.SetAnswer(GameKitOperation::kLoadAchievementDescriptions, GameKitAnswer::kError, Error("boom"));
        world.Do("Descriptions");
        kit.RunPendingHandlers();
        EXPECT_EQ(GetGameCenterCallbackQueueLength(), 2u);
        world.Frame();
        world.Frame();
        EXPECT_EQ(world.Notes(), "descriptions 0");
        EXPECT_EQ(log.CountInConsole("Failed to load achievement descriptions boom\n"), 1);

        // Achievements: the records field by field, and an empty array on failure.
        GameKitAchievement done;
        done.identifier = "a1";
        done.percentComplete = 100.0;
        done.completed = true;
        done.hidden = true;
        done.lastReportedDate = 1.5e9;
        kit.achievements = {done};
        world.Do("Achievements");
        world.Frame();
        kit.SetAnswer(GameKitOperation::kLoadAchievements, GameKitAnswer::kError, Error("gone"));
        world.Do("Achievements");
        world.Frame();
        EXPECT_EQ(world.Notes(), "achievements 1 'a1':100:True:True:2017-07-14 02:40:00\nachievements 0");
        EXPECT_EQ(log.CountInConsole("Achievements loaded 1\n"), 1);
        EXPECT_EQ(log.CountInConsole("Nr 0: a1 - 1 - 2017-07-14 02:40:00 +0000\n"), 1);
        EXPECT_EQ(log.CountInConsole("Failed to load achievements gone\n"), 1);
    });
}

// A user without a photo gets the 76x76 placeholder, where an achievement without one gets null.
// Two friend loads overlap, and each must count its own photos: a shared count could trigger
// early, twice or not at all. The failed user load repeats the list of the load before it, so "Cy"
// appears twice, while a null list of identifiers gives an empty result. After sign-out the answer
// is False, but the friends loaded earlier are still there.
TEST(GameCenterLayer, FriendsAndUsersWithTheirPhotos)
{
    EXPECT_IN_FRESH_PROCESS({
        LogCapture log;
        GcWorld world;
        ASSERT_TRUE(world.Ready());
        world.SignIn();
        GameKitService& kit = world.Kit();
        GameKitPlayer bo = Player("G:2", "Bo", true);
        bo.photo = Png(3, 3);
        GameKitPlayer nameless = Player("G:3", std::nullopt, true);
        nameless.photoError = Error("no photo", kGameKitErrorNoPhoto);
        kit.players = {bo, nameless, Player("G:4", "Cy", false)};
        kit.localPlayer.friendIDs = std::vector<std::string>{"G:2", "G:3"};

        // Two overlapping loads: each triggers once, after its own photos.
        world.Do("Friends");
        world.Do("Friends");
        kit.RunPendingHandlers();
        EXPECT_EQ(GetGameCenterCallbackQueueLength(), 2u);
        world.Frame();
        world.Frame();
        const std::string friends = "friends True 2 'Bo':'G:2':True:3x3 <null>:'G:3':True:76x76";
        EXPECT_EQ(world.Notes(), friends + "\n" + friends);
        EXPECT_EQ(log.CountInConsole("The user probably does not have a profile photo set up\n"), 2);

        auto users = [&](const char* ids) { world.Do("Users(string)", {world.Text(ids)}); };
        users("G:4");
        world.Frame();
        // A failed load ends with the trigger and leaves the delivered list alone.
        kit.SetAnswer(GameKitOperation::kLoadPlayers, GameKitAnswer::kError, Error("busy"));
        users("G:2");
        world.Frame();
        kit.SetAnswer(GameKitOperation::kLoadPlayers, GameKitAnswer::kSuccess);
        users(nullptr);
        world.Frame();
        EXPECT_EQ(world.Notes(), "users 1 'Cy':'G:4':False:76x76\nusers 1 'Cy':'G:4':False:76x76\nusers 0");
        EXPECT_EQ(log.CountInConsole("Error while loading user list\n"), 1);

        // Without a player signed in the friends answer comes at once.
        kit.localPlayer.authenticated = false;
        world.Do("Friends");
        EXPECT_EQ(world.Notes(), "friends False 2 'Bo':'G:2':True:3x3 <null>:'G:3':True:76x76");
        EXPECT_EQ(log.CountInConsole("Must authenticate first\n"), 1);
    });
}

// Showing and finishing a screen each add one record on the root view controller, so two screens
// give four: records 0 and 2 present, 1 and 3 dismiss. Finishing a screen that isn't showing
// returns False and adds no record, which the final count confirms. No player is signed in here,
// so the screens don't depend on it. The window is a local, hence the key window is cleared before
// it goes away.
TEST(GameCenterLayer, ScreensShowOnTheRootViewControllerUntilTheyFinish)
{
    EXPECT_IN_FRESH_PROCESS({
        GcWorld world;
        ASSERT_TRUE(world.Ready());
        SimulatedWindow window(SimulatedRect{0, 0, 320, 480});
        window.SetRootViewController(std::make_unique<SimulatedViewController>());
        SetKeyWindow(&window);
        SimulatedViewController& root = *window.GetRootViewController();
        world.Do("ShowAchievements");
        EXPECT_EQ(root.presentedModal, "GKAchievementViewController");
        EXPECT_TRUE(world.Kit().FinishViewController("GKAchievementViewController"));
        EXPECT_EQ(root.presentedModal, "");
        world.Do("ShowLeaderboards");
        EXPECT_EQ(root.presentedModal, "GKLeaderboardViewController");
        EXPECT_FALSE(world.Kit().FinishViewController("GKAchievementViewController"));
        EXPECT_TRUE(world.Kit().FinishViewController("GKLeaderboardViewController"));
        ASSERT_EQ(root.modalRecords.size(), 4u);
        EXPECT_FALSE(root.modalRecords[1].present);
        EXPECT_EQ(root.modalRecords[1].name, "GKAchievementViewController");
        EXPECT_TRUE(root.modalRecords[3].animated);
        SetKeyWindow(nullptr);
    });
}

// Kit handlers run on worker threads here, but managed callbacks must still run on the main one;
// the probe's thread suffix would show up in the notes otherwise. Signing in comes before workers
// are turned on, because that helper neither joins workers nor runs the run loop. The score report
// is requested second but expected first, as loading friends takes further kit requests after the
// first answer.
TEST(GameCenterLayer, WorkerThreadHandlersDeliverOnTheMainThread)
{
    EXPECT_IN_FRESH_PROCESS({
        GcWorld world;
        ASSERT_TRUE(world.Ready());
        world.SignIn();
        SimulatedApplication application;
        SetSharedApplication(&application);
        GameKitService& kit = world.Kit();
        kit.players = {Player("G:2", "Bo", true)};
        kit.localPlayer.friendIDs = std::vector<std::string>{"G:2"};
        kit.SetWorkerThreads(true);
        world.Do("Friends");
        world.ReportScore(7, "c");
        for (int pass = 0; pass < 8; ++pass)
        {
            // The order within a pass matters: wait for the workers, run what they posted to the
            // main run loop, then deliver one queued result. Work started in one pass is picked up
            // by the next, so the friends load needs several. Eight is a fixed bound, so a lost
            // result fails the comparison and doesn't hang the case.
            kit.JoinWorkers();
            // With the workers finished, none may still be attached to the scripting runtime, so a
            // handler that attaches its thread has to detach it before it ends.
            EXPECT_EQ(GetAttachedScriptingThreadCount(), 0);
            application.GetRunLoop().RunSlice();
            ProcessGameCenterCallbackQueue();
        }
        EXPECT_EQ(world.Notes(), "reported 7 True\nfriends True 1 'Bo':'G:2':True:76x76");
        kit.JoinWorkers();
        SetSharedApplication(nullptr);
    });
}

// Uses the kit as the host sets it up, with a player named "Demo", so the SignIn helper is
// avoided: it would replace the name and identifier. The reported 400 must be stored by the kit
// and come back from the later board load, both as rank 1 and as the local player's score. The
// board's title equals its identifier, and its maximum range of 1 matches the one score it holds.
// Notes are read once at the end, so the string also fixes the order of the three results.
TEST(GameCenterLayer, TheHostsSignedInPlayerKeepsItsScores)
{
    EXPECT_IN_FRESH_PROCESS({
        GcWorld world;
        ASSERT_TRUE(world.Ready());
        ConfigureGameKitForHost("Demo");
        world.Do("Authenticate");
        world.Frame();
        world.ReportScore(400, "Leaderboard01");
        world.Frame();
        world.LoadBoard("Leaderboard01", 1, 10, 0, nullptr);
        world.Frame();
        EXPECT_EQ(world.Notes(), "authenticate True\nreported 400 True\n"
                                 "board True 'Leaderboard01' max 1 local 400 scores 400#1");
        EXPECT_EQ(world.Run("User"), "'Demo' 'G:1000' True False 76x76");
    });
}
