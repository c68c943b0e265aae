/*
 * Runs C# scenarios against the social API inside Mono and compares the text they return with an
 * expected transcript. A scenario plays both sides of a request: it calls the public API, then
 * invokes the platform's private result methods by reflection, and the callbacks write notes. On
 * the C++ side, recorders can replace the native calls and append to one string, which shows which
 * requests left managed code and in what order. They have to be registered before the engine
 * assembly loads, so they are handed to the world when it is constructed. A separate test compares
 * the native binding tables with the externs the managed classes declare.
 */
#include <gtest/gtest.h>

#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include <cstdint>
#include <set>
#include <string>

#include "Runtime/ExportGenerated/GameCenterBindings.h"
#include "Platform/UIKit/PlatformClasses.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"
#include "tests/Runtime/Mono/SocialTestSupport.h"
#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The social API, the managed Game Center platform over the native layer (the host's own, a
// device without Game Center, or recorders standing in for it) and the in-process platform,
// driven by the probe's scenarios; each returns the notes it took, one a line.
namespace
{
// The cs delimiter lets the C# contain quotes and brackets, because only the closing sequence with
// that delimiter ends the literal. Tests pick a public static method of SocialProbe by name. Each
// one returns Take(), which joins the notes with newlines and clears them, so the expected text
// has no final newline, and a callback that runs twice or not at all changes it. Native turns an
// exception from a result method into a note and carries on. Private members are found by string,
// so renaming one in the engine shows up only at run time. Invariant fixes the culture because
// numbers and dates go into the text.
constexpr char kSocialProbeSource[] = R"cs(
using System;
using System.Collections.Generic;
using System.Globalization;
using System.Reflection;
using System.Threading;
using TovakEngine;
using TovakEngine.SocialPlatforms;
using TovakEngine.SocialPlatforms.GameCenter;
using TovakEngine.SocialPlatforms.Impl;
using Range = TovakEngine.SocialPlatforms.Range;

// A platform that says every leaderboard is loading.
public class LoadingPlatform : ISocialPlatform
{
    public ILocalUser localUser { get { return null; } }
    public void LoadUsers(string[] userIDs, Action<IUserProfile[]> callback) {}
    public void ReportProgress(string achievementID, double progress, Action<bool> callback) {}
    public void LoadAchievementDescriptions(Action<IAchievementDescription[]> callback) {}
    public void LoadAchievements(Action<IAchievement[]> callback) {}
    public IAchievement CreateAchievement() { return null; }
    public void ReportScore(long score, string board, Action<bool> callback) {}
    public void LoadScores(string leaderboardID, Action<IScore[]> callback) {}
    public ILeaderboard CreateLeaderboard() { return null; }
    public void ShowAchievementsUI() {}
    public void ShowLeaderboardUI() {}
    public void Authenticate(ILocalUser user, Action<bool> callback) {}
    public void LoadFriends(ILocalUser user, Action<bool> callback) {}
    public void LoadScores(ILeaderboard board, Action<bool> callback) {}
    public bool GetLoading(ILeaderboard board) { return true; }
}

// A leaderboard and a local user of another class than the platforms make.
public class OtherBoard : ILeaderboard
{
    public void SetUserFilter(string[] userIDs) {}
    public void LoadScores(Action<bool> callback) {}
    public bool loading { get { return false; } }
    public string id { get; set; }
    public UserScope userScope { get; set; }
    public Range range { get; set; }
    public TimeScope timeScope { get; set; }
    public IScore localUserScore { get { return null; } }
    public uint maxRange { get { return 0; } }
    public IScore[] scores { get { return new IScore[0]; } }
    public string title { get { return ""; } }
}

public class OtherUser : ILocalUser
{
    public string userName { get { return ""; } }
    public string id { get { return ""; } }
    public bool isFriend { get { return false; } }
    public UserState state { get { return UserState.Offline; } }
    public Texture2D image { get { return null; } }
    public void Authenticate(Action<bool> callback) {}
    public void LoadFriends(Action<bool> callback) {}
    public IUserProfile[] friends { get { return null; } }
    public bool authenticated { get { return false; } }
    public bool underage { get { return false; } }
}

public static class SocialProbe
{
    static List<string> s_Notes = new List<string>();

    static void Note(string text) { s_Notes.Add(text); }

    static string Take()
    {
        string all = string.Join("\n", s_Notes.ToArray());
        s_Notes.Clear();
        return all;
    }

    static void Invariant() { Thread.CurrentThread.CurrentCulture = CultureInfo.InvariantCulture; }

    // A result method as the native layer reaches it: by name.
    static object Native(string method, params object[] arguments)
    {
        MethodInfo found = typeof(GameCenterPlatform).GetMethod(method, BindingFlags.NonPublic | BindingFlags.Static);
        if (found == null)
        {
            Note("no method " + method);
            return null;
        }
        try
        {
            return found.Invoke(null, arguments);
        }
        catch (TargetInvocationException e)
        {
            Note(method + " raised " + e.InnerException.GetType().Name);
            return null;
        }
    }

    static object Board(GcLeaderboard board, string method, params object[] arguments)
    {
        return typeof(GcLeaderboard).GetMethod(method, BindingFlags.NonPublic | BindingFlags.Instance).Invoke(board, arguments);
    }

    static object Field(string name)
    {
        return typeof(GameCenterPlatform).GetField(name, BindingFlags.NonPublic | BindingFlags.Static).GetValue(null);
    }

    static string Raises(Action action)
    {
        try
        {
            action();
            return "nothing";
        }
        catch (Exception e)
        {
            return e.GetType().Name;
        }
    }

    static string Profile(IUserProfile user)
    {
        if (user == null)
            return "<null>";
        return (user.userName ?? "<null>") + "/" + (user.id ?? "<null>") + "/" + user.isFriend + "/" + user.state;
    }

    static string Scores(IScore[] scores)
    {
        string text = "";
        foreach (IScore score in scores)
            text += (text.Length > 0 ? " " : "") + score.value + "#" + score.rank;
        return text;
    }

    static string Size(Texture2D texture)
    {
        return texture == null ? "<null>" : texture.width + "x" + texture.height;
    }

    public static string Types()
    {
        Invariant();
        Social.Active = null;
        ISocialPlatform first = Social.Active;
        Note(first.GetType().Name + " " + (Social.Active == first));
        Social.Active = null;
        Note((Social.Active is GameCenterPlatform) + " " + (Social.Active != first));

        Leaderboard board = new Leaderboard();
        Note(board.ToString());
        Note(board.localUserScore.leaderboardID + " " + board.localUserScore.value + " " + board.GetUserFilter().Length +
             " " + board.scores.Length);
        Social.Active = new LoadingPlatform();
        Note(board.loading + " " + board);
        Social.Active = null;

        Score score = new Score("board", 42);
        Note(score.rank + " '" + score.formattedValue + "' " + score.userID + " " + score.date.Kind);
        Score made = new Score();
        Note(made.leaderboardID + " " + made.value);
        Note(new Score("b", 7, "u", new DateTime(2020, 1, 2, 3, 4, 5), "7 pts", 3).ToString());

        Achievement achievement = new Achievement("a", 12.5);
        Note(achievement.completed + " " + achievement.hidden + " " + (achievement.lastReportedDate == DateTime.MinValue));
        Note(achievement.ToString());
        Note(new Achievement().id + " " + new Achievement().percentCompleted);
        Note(new AchievementDescription("d", "T", null, "got", "not yet", true, 5).ToString());

        UserProfile three = new UserProfile("n", "i", true);
        Note(three.state + " " + Size(three.image) + " " + three);
        UserProfile none = new UserProfile();
        Note(Profile(none) + " " + Size(none.image));
        LocalUser local = new LocalUser();
        Note(Profile(local) + " " + local.friends.Length + " " + local.authenticated + " " + local.underage);
        return Take();
    }

    // Through the native side as this host has it: a device without Game Center.
    public static string Unsupported()
    {
        Invariant();
        // Without a kept callback the result changes nothing, not even the local user.
        Native("AuthenticateCallbackWrapper", 1);
        Note("local user " + (Field("m_LocalUser") == null ? "none" : "made"));

        GameCenterPlatform platform = new GameCenterPlatform();
        Social.Active = platform;
        ILocalUser user = Social.localUser;
        Note(Profile(user) + " " + user.authenticated + " " + user.underage + " " + Size(user.image));
        string answer = "none";
        user.Authenticate(delegate(bool ok) { answer = ok.ToString(); });
        Note("authenticate " + answer + ", " + user.authenticated + " '" + user.userName + "' '" + user.id + "'");

        MethodInfo image = typeof(GameCenterPlatform).GetMethod("Internal_UserImage", BindingFlags.NonPublic | BindingFlags.Static);
        Texture2D one = (Texture2D)image.Invoke(null, null);
        Texture2D two = (Texture2D)image.Invoke(null, null);
        Note(Size(one) + " " + Size(two) + " " + (one != two));

        answer = "none";
        user.LoadFriends(delegate(bool ok) { answer = ok.ToString(); });
        Note("friends " + answer + " " + user.friends.Length);
        answer = "none";
        GameCenterPlatform.ResetAllAchievements(delegate(bool ok) { answer = ok.ToString(); });
        Note("reset " + answer);
        Social.LoadAchievements(delegate(IAchievement[] a) { Note("achievements " + a.GetType().Name + " " + a.Length); });
        return Take();
    }

    // Before a player signs in; the native calls are the test's recorders.
    public static string BeforeSignIn()
    {
        Invariant();
        Social.Active = new GameCenterPlatform();
        Leaderboard board = new Leaderboard();
        Social.LoadAchievements(delegate(IAchievement[] a) { Note("achievements " + a.GetType().Name + " " + a.Length); });
        Social.LoadAchievementDescriptions(delegate(IAchievementDescription[] a) { Note("descriptions " + a.GetType().Name + " " + a.Length); });
        Social.LoadUsers(new string[] { "p" }, delegate(IUserProfile[] a) { Note("users " + a.GetType().Name + " " + a.Length); });
        Social.LoadScores("c", delegate(IScore[] a) { Note("scores " + a.GetType().Name + " " + a.Length); });
        Social.ReportProgress("a", 10, delegate(bool ok) { Note("progress " + ok); });
        Social.ReportScore(5, "c", delegate(bool ok) { Note("score " + ok); });
        board.LoadScores(delegate(bool ok) { Note("board " + ok); });
        Note("loading " + board.loading);
        return Take();
    }

    public static string SignedIn()
    {
        Invariant();
        ILocalUser user = Social.localUser;
        Note(Profile(user) + " " + user.authenticated);
        user.Authenticate(delegate(bool ok) { Note("authenticate " + ok); });
        Native("AuthenticateCallbackWrapper", 1);

        // Boards: the second request's callback gets the first result; a filter ignores range and user scope.
        Leaderboard first = new Leaderboard();
        first.id = "b1";
        first.range = new Range(3, 5);
        first.userScope = UserScope.FriendsOnly;
        first.timeScope = TimeScope.Week;
        Note("never loaded " + first.loading);
        first.LoadScores(delegate(bool ok) { Note("first callback " + ok); });
        Leaderboard filtered = new Leaderboard();
        filtered.id = "b2";
        filtered.range = new Range(7, 2);
        filtered.userScope = UserScope.FriendsOnly;
        filtered.timeScope = TimeScope.Today;
        filtered.SetUserFilter(new string[] { "p1", "p2" });
        filtered.LoadScores(delegate(bool ok) { Note("second callback " + ok); });
        Native("LeaderboardCallbackWrapper", true);
        List<GcLeaderboard> boards = (List<GcLeaderboard>)Field("m_GcBoards");
        Note("boards " + boards.Count);
        first.LoadScores(delegate(bool ok) {});
        Note("loading first " + first.loading + ", filtered " + filtered.loading);
        Note("cast " + Raises(delegate { Social.Active.LoadScores(new OtherBoard(), null); }) + " " +
             Raises(delegate { Social.Active.GetLoading(new OtherBoard()); }));

        // The score load's details reach its leaderboard through the GcLeaderboard.
        GcScoreData local = new GcScoreData();
        local.category = "b1";
        local.value = 12;
        local.playerID = "G:7";
        Board(boards[0], "SetScores", (object)new GcScoreData[] { local, local });
        Board(boards[0], "SetLocalScore", local);
        Board(boards[0], "SetMaxRange", (uint)40);
        Board(boards[0], "SetTitle", "Best");
        Note(first.scores.Length + " " + first.localUserScore.value + " " + first.maxRange + " " + first.title);
        boards[1].Dispose();
        boards[1].Dispose();

        // Descriptions: a delivery of the same size keeps the array, an empty one replaces it.
        IAchievementDescription[] delivered = null;
        Social.LoadAchievementDescriptions(delegate(IAchievementDescription[] d) { delivered = d; });
        Native("ClearAchievementDescriptions", 3);
        object three = Field("s_AchievementDescriptions");
        for (int i = 0; i < 3; ++i)
        {
            GcAchievementDescriptionData data = new GcAchievementDescriptionData();
            data.identifier = "d" + i;
            data.title = "T" + i;
            data.isHidden = i % 2;
            data.maximumPoints = 10 * i;
            Native("SetAchievementDescription", data, i);
        }
        Native("SetAchievementDescription", new GcAchievementDescriptionData(), 3);
        Native("SetAchievementDescriptionImage", null, 3);
        Native("ClearAchievementDescriptions", 3);
        Note("same array " + (Field("s_AchievementDescriptions") == three));
        Native("TriggerAchievementDescriptionCallback");
        Note("descriptions " + delivered.Length + " " + delivered[1].id + " " + delivered[1].title + " " + delivered[1].hidden + " " + delivered[2].points);
        Native("ClearAchievementDescriptions", 0);
        Native("TriggerAchievementDescriptionCallback");
        Note("descriptions " + delivered.Length + " " + (delivered == Field("s_AchievementDescriptions")) + " " + (delivered != three));

        // Friends: both names of the result reach one body.
        user.LoadFriends(delegate(bool ok) { Note("friends " + ok + " " + user.friends.Length + " " + Profile(user.friends[0]) + " " + Profile(user.friends[1])); });
        Native("ClearFriends", 2);
        GcUserProfileData friend = new GcUserProfileData();
        friend.alias = "F1";
        friend.playerID = "p1";
        friend.isFriend = 1;
        Native("SetFriends", friend, 0);
        Native("SetFriends", friend, 2);
        Native("SetFriendImage", null, -1);
        Native("TriggerFriendsCallbackWrapper", 1);
        Native("FriendsCallbackWrapper", 0);

        // Users, with a null alias.
        Social.LoadUsers(new string[] { "u" }, delegate(IUserProfile[] u) { Note("users " + u.Length + " " + Profile(u[0])); });
        Native("ClearUsers", 1);
        GcUserProfileData stranger = new GcUserProfileData();
        stranger.playerID = "u";
        stranger.isFriend = 2;
        Native("SetUser", stranger, 0);
        Native("TriggerUsersCallbackWrapper");

        // Records and the 1970 epoch.
        Social.LoadScores("cat", delegate(IScore[] scores) {
            foreach (IScore s in scores)
                Note("score " + s.leaderboardID + " " + s.value + " " + (s.userID ?? "<null>") + " " +
                     s.date.ToString("yyyy-MM-dd HH:mm:ss") + " " + s.date.Kind + " " + s.formattedValue + " " + s.rank);
        });
        GcScoreData big = new GcScoreData();
        big.category = "cat";
        big.value = 1L << 40;
        big.formattedValue = "big";
        big.rank = 1;
        GcScoreData later = big;
        later.date = 1500000000;
        later.value = -3;
        later.rank = 2;
        Native("ScoreLoaderCallbackWrapper", (object)new GcScoreData[] { big, later });
        Social.LoadAchievements(delegate(IAchievement[] a) {
            Note("achievements " + a.Length);
            foreach (IAchievement x in a)
                Note("achievement " + x.id + " " + x.percentCompleted + " " + x.completed + " " + x.hidden + " " +
                     x.lastReportedDate.ToString("yyyy-MM-dd HH:mm:ss"));
        });
        GcAchievementData done = new GcAchievementData();
        done.identifier = "a1";
        done.percentComplete = 100;
        done.isCompleted = 1;
        done.lastReportedDate = 1500000000;
        Native("AchievementCallbackWrapper", (object)new GcAchievementData[] { done });
        Native("AchievementCallbackWrapper", (object)new GcAchievementData[0]);
        Social.ReportProgress("a1", 20, delegate(bool ok) { Note("progress " + ok); });
        Native("ProgressCallbackWrapper", false);
        Social.ReportScore(9, "cat", delegate(bool ok) { Note("reported " + ok); });
        Native("ScoreCallbackWrapper", true);
        GameCenterPlatform.ResetAllAchievements(delegate(bool ok) { Note("reset " + ok); });
        Native("TriggerResetAchievementCallback", true);
        return Take();
    }

    public static string Local()
    {
        Invariant();
        LocalPlatform platform = new LocalPlatform();
        Social.Active = platform;
        Leaderboard board = new Leaderboard();
        board.id = "Leaderboard01";
        ILocalUser user = Social.localUser;
        // Before authentication nothing answers.
        Action<bool> noteBool = delegate(bool ok) { Note("called " + ok); };
        platform.LoadFriends(user, noteBool);
        platform.LoadUsers(new string[] { "1004" }, delegate(IUserProfile[] u) { Note("called"); });
        platform.ReportProgress("Achievement01", 10, noteBool);
        platform.LoadAchievementDescriptions(delegate(IAchievementDescription[] d) { Note("called"); });
        platform.LoadAchievements(delegate(IAchievement[] a) { Note("called"); });
        platform.ReportScore(1, "Leaderboard01", noteBool);
        platform.LoadScores("Leaderboard01", delegate(IScore[] s) { Note("called"); });
        platform.LoadScores(board, noteBool);
        Note("loading " + platform.GetLoading(board));
        platform.ShowAchievementsUI();
        platform.ShowLeaderboardUI();
        Note("cast " + Raises(delegate { platform.Authenticate(new OtherUser(), null); }));

        user.Authenticate(delegate(bool ok) { Note("authenticate " + ok); });
        Note(Profile(user) + " " + user.authenticated + " " + user.underage + " " + Size(user.image));
        Texture2D dummy = user.image;
        Note("pixels " + dummy.GetPixel(0, 0) + " " + dummy.GetPixel(31, 0) + " " + dummy.GetPixel(0, 17) + " " +
             dummy.GetPixel(1, 1) + " " + dummy.GetPixel(2, 5) + " " + dummy.GetPixel(3, 5));

        Action<IAchievement[]> noteAchievements = delegate(IAchievement[] a) {
            string text = "achievements " + a.Length;
            foreach (IAchievement x in a)
                text += " " + x.id + ":" + x.percentCompleted + ":" + x.completed;
            Note(text);
        };
        platform.LoadAchievements(noteAchievements);
        platform.ReportProgress("Achievement02", 50, noteBool);
        platform.LoadAchievements(noteAchievements);
        platform.ReportProgress("Achievement01", 100, noteBool);
        platform.ReportProgress("Achievement01", 40, noteBool);
        platform.ReportProgress("Achievement02", 60, noteBool);
        platform.LoadAchievements(noteAchievements);
        platform.ReportProgress("Unknown", 10, noteBool);

        platform.LoadScores("Leaderboard01", delegate(IScore[] s) { Note("scores " + Scores(s)); });
        platform.ReportScore(400, "Leaderboard01", noteBool);
        platform.LoadScores("Leaderboard01", delegate(IScore[] s) {
            IScore last = s[s.Length - 1];
            Note("scores " + Scores(s) + " " + last.userID + " '" + last.formattedValue + "' " + last.leaderboardID);
        });
        platform.ReportScore(1, "Unknown", noteBool);
        platform.LoadScores("Unknown", delegate(IScore[] s) { Note("unknown scores " + s.GetType().Name + " " + s.Length); });

        board.LoadScores(delegate(bool ok) {
            Note("board " + ok + " " + board.title + " " + board.maxRange + " " + Scores(board.scores) + " local " + board.localUserScore.value);
        });
        Leaderboard other = new Leaderboard();
        other.id = "Other";
        other.SetScores(new Score[] { new Score("Other", 5, "9", DateTime.MinValue, "", 0), new Score("Other", 9, "1000", DateTime.MinValue, "", 0) });
        platform.LoadScores(other, delegate(bool ok) {
            Note("other " + ok + " " + other.title + " " + other.maxRange + " " + Scores(other.scores) + " local " + other.localUserScore.value);
        });
        Note("loading " + platform.GetLoading(board) + " " + Raises(delegate { platform.GetLoading(new OtherBoard()); }));

        user.LoadFriends(delegate(bool ok) { Note("friends " + ok + " " + user.friends.Length + " " + Profile(user.friends[0])); });
        platform.LoadUsers(new string[] { "1005", "1002", "none" }, delegate(IUserProfile[] u) {
            string text = "users";
            foreach (IUserProfile x in u)
                text += " " + Profile(x);
            Note(text);
        });
        user.Authenticate(null);
        platform.LoadUsers(new string[] { "1005" }, delegate(IUserProfile[] u) { Note("users again " + u.Length); });
        return Take();
    }
}
)cs";

// Has to equal the managed namespace exactly: it is used both to look the classes up and to build
// the "Namespace.Class::Method" keys by which Mono binds internal calls.
constexpr const char* kGameCenterNamespace = "TovakEngine.SocialPlatforms.GameCenter";
// Both the Game Center platform and the in-process one log this same text, so the tests can count
// it to see how many requests were turned away.
constexpr const char* kNotAuthenticated = "Not authenticated: authenticate the local user first.";

// --- Recorders for the native calls, installed in place of the host's layer.
std::string g_NativeCalls;
// Read by FakeAuthenticated whenever managed code asks, so a test can flip it after the world is
// ready. While it is false, requests are expected to stop in managed code and leave g_NativeCalls
// empty.
bool g_SignedIn = false;
// Incremented before use, so the first leaderboard load gets 1 and 0 is left to mean that a board
// has no handle.
std::intptr_t g_LastHandle = 0;

// Appends a semicolon after each call, the last one included, so an expected string ends in ";"
// and two neighbouring calls can't run together.
void Record(const std::string& call)
{
    g_NativeCalls += call + ";";
}

void FakeAuthenticate()
{
    Record("authenticate");
}
// Does not record itself. Managed code may ask for this state at any moment, and a note per
// question would break the test that expects no native calls at all. The other getters stay silent
// in the same way.
MonoBoolean FakeAuthenticated()
{
    return g_SignedIn ? 1 : 0;
}
// Together with FakeUserID this gives the local user of the signed-in scenario, whose first note
// is "Alias/G:7/False/Offline True".
MonoString* FakeUserName()
{
    return CreateScriptingString("Alias");
}
MonoString* FakeUserID()
{
    return CreateScriptingString("G:7");
}
MonoBoolean FakeUnderage()
{
    return 1;
}
// Managed code receives this as a null texture reference, so no engine texture has to exist for
// the recorders to work.
MonoObject* FakeUserImage()
{
    return nullptr;
}
// Like the other load recorders, it only notes the request and delivers nothing. The scenario
// supplies the answer afterwards, here through ClearFriends, SetFriends and the callback wrappers,
// which lets it choose the data and also send indexes that are out of range.
void FakeLoadFriends()
{
    Record("friends");
}
void FakeLoadDescriptions()
{
    Record("descriptions");
}
void FakeLoadAchievements()
{
    Record("achievements");
}
void FakeReportProgress(MonoString* id, double progress)
{
    // The cast drops the fraction to keep the text short: a report of 20.0 becomes "progress a1
    // 20", where std::to_string on the double would give "20.000000". Reports used with this
    // recorder should therefore be whole numbers.
    Record("progress " + ScriptingStringToStdString(id) + " " + std::to_string(static_cast<int>(progress)));
}
// The score is 64 bits wide to match the C# long; a narrower parameter would not fit the extern's
// signature.
void FakeReportScore(std::int64_t score, MonoString* category)
{
    Record("score " + std::to_string(score) + " " + ScriptingStringToStdString(category));
}
// Recorded as "top" to keep a load by category apart from "score", which is a report, and from
// "board" and "filtered", which are loads made for a leaderboard object.
void FakeLoadTopScore(MonoString* category)
{
    Record("top " + ScriptingStringToStdString(category));
}
void FakeLoadUsers(MonoArray* ids)
{
    // mono_array_length dereferences the array, so a null list is counted as 0 instead of being
    // passed on.
    Record("users " + std::to_string(ids != nullptr ? mono_array_length(ids) : 0));
}
void FakeReset()
{
    Record("reset");
}
// Each load gets the next handle; the first one made says it is still loading.
void SetHandle(MonoObject* self)
{
    // The field is looked up on the object's own class, by the name the managed class gives it.
    // FakeLoading and FakeDispose use the same name, and all three have to change together if the
    // field is renamed.
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(self), "m_InternalLeaderboard");
    std::intptr_t handle = ++g_LastHandle;
    // For a value-type field Mono copies from the address it is given, so this passes a pointer to
    // the handle. The local is an intptr_t because the copy takes the full width of the managed
    // field.
    mono_field_set_value(self, field, &handle);
}
// Extern of an instance method, so the managed object comes first. The handle is stored before the
// call is noted. For range (3, 5), friends only and this week, the note reads "board b1 3 5 1 1":
// start, count, user scope, time scope.
void FakeBoardLoad(MonoObject* self, MonoString* category, int from, int count, int playerScope, int timeScope)
{
    SetHandle(self);
    Record("board " + ScriptingStringToStdString(category) + " " + std::to_string(from) + " " + std::to_string(count) +
           " " + std::to_string(playerScope) + " " + std::to_string(timeScope));
}
// The variant for a board with a user filter. It has no parameters for range or user scope, so
// those settings can't reach the native side; the scenario's board for today with two ids gives
// "filtered b2 0 2", time scope first and then the number of ids.
void FakeFilteredBoardLoad(MonoObject* self, MonoString* category, int timeScope, MonoArray* ids)
{
    SetHandle(self);
    Record("filtered " + ScriptingStringToStdString(category) + " " + std::to_string(timeScope) + " " +
           std::to_string(mono_array_length(ids)));
}
// Answers from the stored handle alone, which makes the result predictable. In the signed-in
// scenario the loads get handles 1, 2 and 3: the first board owns 1 and 3 and the filtered one
// owns 2, so only the first reports that it is loading.
MonoBoolean FakeLoading(MonoObject* self)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(self), "m_InternalLeaderboard");
    // Mono writes the field's value through this pointer, so the local needs the same width as the
    // managed field.
    std::intptr_t handle = 0;
    mono_field_get_value(self, field, &handle);
    return handle == 1 ? 1 : 0;
}

// The handles above are only numbers: nothing to free.
void FakeDispose(MonoObject* self)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(self), "m_InternalLeaderboard");
    std::intptr_t none = 0;
    // Writing zero makes a repeated Dispose harmless, which the scenario relies on when it
    // disposes the same board twice. It also means a disposed board no longer counts as loading,
    // even if it held handle 1.
    mono_field_set_value(self, field, &none);
}

// Passed to SocialWorld as a function pointer instead of being called by the test, because the
// timing matters: registered too early, the engine's tables would take over, and too late, the
// externs could already be bound. It replaces fourteen platform calls and all four of
// GcLeaderboard's; a platform extern missing from the list keeps the host's body.
void InstallRecorders()
{
    const std::string platform = std::string(kGameCenterNamespace) + ".GameCenterPlatform::";
    const std::string board = std::string(kGameCenterNamespace) + ".GcLeaderboard::";
    // The casts discard the function types, so the compiler cannot check a recorder against its
    // extern. Parameters have to match the C# declaration in order and width, with a leading
    // MonoObject* for instance methods. A wrong name is not noticed here either; it simply
    // replaces nothing, and the scenario then runs into the host's layer.
    const std::pair<std::string, const void*> calls[] = {
        {platform + "Internal_Authenticate", reinterpret_cast<const void*>(&FakeAuthenticate)},
        {platform + "Internal_Authenticated", reinterpret_cast<const void*>(&FakeAuthenticated)},
        {platform + "Internal_UserName", reinterpret_cast<const void*>(&FakeUserName)},
        {platform + "Internal_UserID", reinterpret_cast<const void*>(&FakeUserID)},
        {platform + "Internal_Underage", reinterpret_cast<const void*>(&FakeUnderage)},
        {platform + "Internal_UserImage", reinterpret_cast<const void*>(&FakeUserImage)},
        {platform + "Internal_LoadFriends", reinterpret_cast<const void*>(&FakeLoadFriends)},
        {platform + "Internal_LoadAchievementDescriptions", reinterpret_cast<const void*>(&FakeLoadDescriptions)},
        {platform + "Internal_LoadAchievements", reinterpret_cast<const void*>(&FakeLoadAchievements)},
        {platform + "Internal_ReportProgress", reinterpret_cast<const void*>(&FakeReportProgress)},
        {platform + "Internal_ReportScore", reinterpret_cast<const void*>(&FakeReportScore)},
        {platform + "Internal_LoadScores", reinterpret_cast<const void*>(&FakeLoadTopScore)},
        {platform + "Internal_LoadUsers", reinterpret_cast<const void*>(&FakeLoadUsers)},
        {platform + "Internal_ResetAllAchievements", reinterpret_cast<const void*>(&FakeReset)},
        {board + "Internal_LoadScores", reinterpret_cast<const void*>(&FakeBoardLoad)},
        {board + "Internal_LoadScoresWithUsers", reinterpret_cast<const void*>(&FakeFilteredBoardLoad)},
        {board + "Loading", reinterpret_cast<const void*>(&FakeLoading)},
        {board + "Dispose", reinterpret_cast<const void*>(&FakeDispose)},
    };
    // Registered after the engine's tables, before the engine assembly loads: these bodies win.
    for (const auto& [name, function] : calls)
        AddScriptingInternalCall(name.c_str(), function);
}

// Lists what the managed class declares as internal calls, in the same "Namespace.Class::Method"
// form as the registered names, so the two sets can be compared directly. Overloads share one
// entry, because the key holds no signature.
std::set<std::string> GameCenterExterns(const char* className)
{
    std::set<std::string> names;
    MonoClass* klass = mono_class_from_name(MonoTestRuntime::Get().Engine(), kGameCenterNamespace, className);
    // An ASSERT macro returns without a value and so can't be used in a function that returns a
    // set. The check reports the missing class, and the early return keeps the null pointer away
    // from the method walk.
    EXPECT_NE(klass, nullptr) << className;
    if (klass == nullptr)
        return names;
    // Mono keeps its position in this pointer. It has to start as null and be passed back
    // unchanged; the walk ends when the call returns null.
    void* iter = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iter))
    {
        uint32_t implFlags = 0;
        // The internal-call bit is in the implementation flags, which Mono hands back through the
        // out parameter; the return value holds the ordinary method attributes and is not needed.
        mono_method_get_flags(method, &implFlags);
        if (implFlags & MONO_METHOD_IMPL_ATTR_INTERNAL_CALL)
            names.insert(std::string(kGameCenterNamespace) + "." + className + "::" + mono_method_get_name(method));
    }
    return names;
}
} // namespace

// Guards both directions of the binding. An extern without a table entry would fail only when
// managed code first calls it, and an entry without an extern would never be reached; comparing
// whole sets shows either one by name.
TEST(GameCenterBindingTable, RegistersEveryExternOfBothClasses)
{
    // Stops here if the runtime did not start, since the extern lookups below need the loaded
    // engine image.
    ASSERT_EQ(MonoTestRuntime::Get().Error(), "");
    const std::set<std::string> platform = RegisteredInternalCallNames(GetGameCenterPlatformInternalCalls());
    const std::set<std::string> board = RegisteredInternalCallNames(GetGcLeaderboardInternalCalls());
    // The counts keep the set comparison from passing when both sides come back empty. Adding or
    // removing an extern means changing the table and these numbers together.
    EXPECT_EQ(platform.size(), 17u);
    EXPECT_EQ(board.size(), 4u);
    EXPECT_EQ(platform, GameCenterExterns("GameCenterPlatform"));
    EXPECT_EQ(board, GameCenterExterns("GcLeaderboard"));
}

// Pins defaults that are easy to change by accident. A parameterless Score has the value -1, while
// the local score of a new Leaderboard has 0. A Score made from a board and a value gets rank -1,
// user "0" and a local-time date. A profile built with name, id and friend flag has an empty 0x0
// image, while the parameterless one has a 32x32 image.
TEST(SocialTypes, DefaultsTextFormsAndTheActivePlatform)
{
    // Social.Active and the platform's static fields last as long as the process, so a scenario
    // could otherwise see what an earlier one left. The first two notes depend on this order:
    // reading Social.Active twice gives one instance, and setting it to null makes the next read
    // create another. LoadingPlatform then answers true for every board, which separates the
    // loading property, read from the platform, from the stored flag in the text form.
    EXPECT_IN_FRESH_PROCESS({
        SocialWorld world("SocialProbe", kSocialProbeSource);
        ASSERT_TRUE(world.Ready());
        // The platform chosen by default and again after null; a leaderboard's text shows the stored
        // loading flag while its platform says it loads.
        EXPECT_EQ(world.Run("Types"),
            "GameCenterPlatform True\n"
            "True True\n"
            "ID: default Title: default Loading: False Range: 1..10 MaxRange: 0 Scores: 0 UserScope: Global TimeScope: AllTime Filter: 0\n"
            "default 0 0 0\n"
            "True ID: default Title: default Loading: False Range: 1..10 MaxRange: 0 Scores: 0 UserScope: Global TimeScope: AllTime Filter: 0\n"
            "-1 '' 0 Local\n"
            "default -1\n"
            "Rank: 3 Value: 7 Leaderboard: b User: u Date: 01/02/2020 03:04:05\n"
            "False False True\n"
            "a - 12.5 - False - False - 01/01/0001 00:00:00\n"
            "default 0\n"
            "d - T - got - not yet - 5 - True\n"
            "Offline 0x0 i - n - True - Offline\n"
            "Player/0/False/Offline 32x32\n"
            "Player/0/False/Offline 0 False False");
    });
}

// Uses the host's own native layer with GKLocalPlayer reported as missing. The local user starts
// as "Player" with id "0", and the failed authentication replaces both with empty strings, which
// shows that the result is copied over even when it is negative. Friends answer False at once,
// whereas the reset callback is not called, so its note keeps the initial "none".
TEST(GameCenterPlatformManaged, AnswersAtOnceOnADeviceWithoutGameCenter)
{
    // The class is made unavailable before the world exists, so no part of the scenario sees it as
    // present. The log capture also starts before the world here, so messages written while it is
    // being set up are counted too.
    EXPECT_IN_FRESH_PROCESS({
        SetPlatformClassAvailable("GKLocalPlayer", false);
        LogCapture log;
        SocialWorld world("SocialProbe", kSocialProbeSource);
        ASSERT_TRUE(world.Ready());
        // Authentication answers at once, and the result fills the local user from what the layer
        // answers; every unsigned image request makes a new default texture.
        EXPECT_EQ(world.Run("Unsupported"),
            "local user none\n"
            "Player/0/False/Offline False False 32x32\n"
            "authenticate False, False '' ''\n"
            "76x76 76x76 True\n"
            "friends False 0\n"
            "reset none\n"
            "achievements Achievement[] 0");
        EXPECT_EQ(log.CountInConsole("Warning, GameCenter is not supported on this device\n"), 1);
        EXPECT_EQ(log.CountInConsole("Must authenticate first\n"), 1);
        EXPECT_EQ(log.CountInConsole(kNotAuthenticated), 1);
    });
}

// Recorders stand in for the native side and g_SignedIn keeps its initial false. An empty
// g_NativeCalls then proves that the managed platform turned the requests away itself. The array
// type names matter as well: callers get empty arrays of the concrete classes, not null.
TEST(GameCenterPlatformManaged, RequestsBeforeSignInAnswerAtOnceWithoutTheNativeLayer)
{
    // Eight messages are expected from seven requests, because reading board.loading at the end
    // also asks the platform and logs once. The capture starts after the world is ready, so only
    // the scenario's own output is counted.
    EXPECT_IN_FRESH_PROCESS({
        SocialWorld world("SocialProbe", kSocialProbeSource, &InstallRecorders);
        ASSERT_TRUE(world.Ready());
        LogCapture log;
        EXPECT_EQ(world.Run("BeforeSignIn"),
            "achievements Achievement[] 0\n"
            "descriptions AchievementDescription[] 0\n"
            "users UserProfile[] 0\n"
            "scores Score[] 0\n"
            "progress False\n"
            "score False\n"
            "board False\n"
            "loading False");
        EXPECT_EQ(g_NativeCalls, "");
        EXPECT_EQ(log.CountInConsole(kNotAuthenticated), 8);
    });
}

// Shows that callbacks are kept after they have run: one friends request is answered twice, first
// True and then False, with the same list both times, and the achievements callback likewise gets
// one entry and then none. Leaderboard loads share a single callback slot, so after two requests
// the one result reaches the second callback, and "first callback" must not appear. An index past
// the end raises an exception in SetAchievementDescription, but for friends and for images it is
// only logged.
TEST(GameCenterPlatformManaged, SignedInRequestsAndTheResultMethods)
{
    // Worked values: description 1 has isHidden 1 % 2 = 1, hence True, and description 2 has 10 *
    // 2 = 20 points. The score 1L << 40 is 1099511627776 and would not survive a 32-bit step. Date
    // 0 gives 1970-01-01, and 1500000000 seconds later is 2017-07-14 02:40:00. The second score is
    // a struct copy of the first, so it keeps the text "big" though its value is -3. An isFriend
    // of 1 reads as True, but 2 reads as False. The third board load is there only for the loading
    // check.
    EXPECT_IN_FRESH_PROCESS({
        SocialWorld world("SocialProbe", kSocialProbeSource, &InstallRecorders);
        ASSERT_TRUE(world.Ready());
        g_SignedIn = true;
        LogCapture log;
        // The first board load's result reaches the second request's callback; the first load made
        // for a board answers its loading; a filter loads by users whatever the range and scope.
        EXPECT_EQ(world.Run("SignedIn"),
            "Alias/G:7/False/Offline True\n"
            "authenticate True\n"
            "never loaded False\n"
            "second callback True\n"
            "boards 2\n"
            "loading first True, filtered False\n"
            "cast InvalidCastException InvalidCastException\n"
            "2 12 40 Best\n"
            "SetAchievementDescription raised IndexOutOfRangeException\n"
            "same array True\n"
            "descriptions 3 d1 T1 True 20\n"
            "descriptions 0 True True\n"
            "friends True 2 F1/p1/True/Offline <null>\n"
            "friends False 2 F1/p1/True/Offline <null>\n"
            "users 1 <null>/u/False/Offline\n"
            "score cat 1099511627776 <null> 1970-01-01 00:00:00 Unspecified big 1\n"
            "score cat -3 <null> 2017-07-14 02:40:00 Unspecified big 2\n"
            "achievements 1\n"
            "achievement a1 100 True False 2017-07-14 02:40:00\n"
            "achievements 0\n"
            "progress False\n"
            "reported True\n"
            "reset True");
        EXPECT_EQ(g_NativeCalls, "authenticate;board b1 3 5 1 1;filtered b2 0 2;board b1 3 5 1 1;descriptions;friends;"
                                 "users 1;top cat;achievements;progress a1 20;score 9 cat;reset;");
        // Out-of-range friend, friend image and description image indexes; the empty deliveries.
        EXPECT_EQ(log.CountInConsole("is outside the delivered list"), 3);
        EXPECT_EQ(log.CountInConsole("GameCenter: no achievement descriptions returned"), 1);
        EXPECT_EQ(log.CountInConsole("GameCenter: no achievements returned"), 1);
    });
}

// Follows the in-process platform's stored data. Achievement01 is reported at 100 and then at 40;
// the stored 100 is higher, so 40 becomes a new entry, while Achievement02 goes from 50 to 60 in
// place. A score of 400 is added at the end of 300, 255, 55, 10 and takes rank 1, moving the
// others down by one without reordering them. For the board the platform doesn't know, the local
// score is found by user id "1000", which gives 9.
TEST(LocalPlatform, FakeDataReportsAndLoads)
{
    // The nine refusals are the eight requests made before authentication plus GetLoading; the two
    // Show calls log their own messages. The id "Unknown" is logged twice for leaderboards, once
    // for the report and once for the load. An id without a user is dropped from the result, so
    // three ids give two profiles, in the order asked. The sampled pixels agree with white where x
    // & y is not zero: 3 & 5 is 1, white; 2 & 5 is 0, grey. After the second authentication, id
    // 1005 matches twice.
    EXPECT_IN_FRESH_PROCESS({
        SocialWorld world("SocialProbe", kSocialProbeSource);
        ASSERT_TRUE(world.Ready());
        LogCapture log;
        // Nothing answers before authentication; a stored progress above a report is passed over and
        // a second entry appended; ranks follow the values while the array keeps its order; every
        // authentication appends the fake data again.
        EXPECT_EQ(world.Run("Local"),
            "loading False\n"
            "cast InvalidCastException\n"
            "authenticate True\n"
            "Local Player/1000/False/Offline True False 32x32\n"
            "pixels RGBA(0.502, 0.502, 0.502, 1.000) RGBA(0.502, 0.502, 0.502, 1.000) RGBA(0.502, 0.502, 0.502, 1.000) RGBA(1.000, 1.000, 1.000, 1.000) RGBA(0.502, 0.502, 0.502, 1.000) RGBA(1.000, 1.000, 1.000, 1.000)\n"
            "achievements 0\n"
            "called True\n"
            "achievements 1 Achievement02:50:False\n"
            "called True\n"
            "called True\n"
            "called True\n"
            "achievements 3 Achievement02:60:False Achievement01:100:True Achievement01:40:False\n"
            "called False\n"
            "scores 300#1 255#2 55#3 10#4\n"
            "called True\n"
            "scores 300#2 255#3 55#4 10#5 400#1 1000 '400 points' Leaderboard01\n"
            "called False\n"
            "unknown scores Score[] 0\n"
            "board True High Scores 5 300#2 255#3 55#4 10#5 400#1 local 400\n"
            "other True default 0 5#2 9#1 local 9\n"
            "loading False InvalidCastException\n"
            "friends True 3 Friend One/1001/True/Online\n"
            "users User Two/1005/False/Offline Friend Two/1002/True/Online\n"
            "users again 2");
        EXPECT_EQ(log.CountInConsole(kNotAuthenticated), 9);
        EXPECT_EQ(log.CountInConsole("LocalPlatform: no achievements screen"), 1);
        EXPECT_EQ(log.CountInConsole("LocalPlatform: no leaderboard screen"), 1);
        EXPECT_EQ(log.CountInConsole("LocalPlatform: no achievement with the id 'Unknown'"), 1);
        EXPECT_EQ(log.CountInConsole("LocalPlatform: no leaderboard with the id 'Unknown'"), 2);
    });
}
