using System;
using System.Collections.Generic;
using TovakEngine.SocialPlatforms.Impl;

namespace TovakEngine.SocialPlatforms
{
    // A social platform without any service: a few fake friends, users, achievement descriptions
    // and one leaderboard in memory, every request answered at once on the calling thread.
    // Scripts install it with Social.Active.
    public class LocalPlatform : ISocialPlatform
    {
        const string kLocalUserID = "1000";
        const string kLocalUserName = "Local Player";
        const string kLeaderboardID = "Leaderboard01";
        const string kLeaderboardTitle = "High Scores";
        const string kPointsSuffix = " points";

        static LocalUser m_LocalUser;
        static Comparison<Score> s_ScoreComparison;

        List<UserProfile> m_Friends = new List<UserProfile>();
        List<UserProfile> m_Users = new List<UserProfile>();
        List<AchievementDescription> m_AchievementDescriptions = new List<AchievementDescription>();
        List<Achievement> m_Achievements = new List<Achievement>();
        List<Leaderboard> m_Leaderboards = new List<Leaderboard>();
        Texture2D m_DefaultTexture;

        public ILocalUser localUser
        {
            get
            {
                if (m_LocalUser == null)
                    m_LocalUser = new LocalUser();
                return m_LocalUser;
            }
        }

        public void Authenticate(ILocalUser user, Action<bool> callback)
        {
            LocalUser thisUser = (LocalUser)user;
            m_DefaultTexture = CreateDummyTexture(32, 32);
            PopulateStaticData();
            thisUser.SetAuthenticated(true);
            thisUser.SetUnderage(false);
            thisUser.SetUserID(kLocalUserID);
            thisUser.SetUserName(kLocalUserName);
            thisUser.SetImage(m_DefaultTexture);
            if (callback != null)
                callback(true);
        }

        public void LoadFriends(ILocalUser user, Action<bool> callback)
        {
            if (!VerifyUser())
                return;
            ((LocalUser)user).SetFriends(m_Friends.ToArray());
            if (callback != null)
                callback(true);
        }

        public void LoadUsers(string[] userIDs, Action<IUserProfile[]> callback)
        {
            if (!VerifyUser())
                return;
            List<UserProfile> found = new List<UserProfile>();
            foreach (string userID in userIDs)
            {
                foreach (UserProfile user in m_Users)
                    if (user.id == userID)
                        found.Add(user);
                foreach (UserProfile friend in m_Friends)
                    if (friend.id == userID)
                        found.Add(friend);
            }
            callback(found.ToArray());
        }

        public void ReportProgress(string id, double progress, Action<bool> callback)
        {
            if (!VerifyUser())
                return;
            foreach (Achievement achievement in m_Achievements)
            {
                // A stored progress above the report is passed over.
                if (achievement.id == id && achievement.percentCompleted <= progress)
                {
                    if (progress >= 100.0)
                        achievement.SetCompleted(true);
                    achievement.SetHidden(false);
                    achievement.SetLastReportedDate(DateTime.Now);
                    achievement.percentCompleted = progress;
                    if (callback != null)
                        callback(true);
                    return;
                }
            }
            foreach (AchievementDescription description in m_AchievementDescriptions)
            {
                if (description.id == id)
                {
                    m_Achievements.Add(new Achievement(id, progress, progress >= 100.0, false, DateTime.Now));
                    if (callback != null)
                        callback(true);
                    return;
                }
            }
            Debug.Internal_LogFront("LocalPlatform: no achievement with the id '" + id + "'");
            if (callback != null)
                callback(false);
        }

        public void LoadAchievementDescriptions(Action<IAchievementDescription[]> callback)
        {
            if (!VerifyUser() || callback == null)
                return;
            callback(m_AchievementDescriptions.ToArray());
        }

        public void LoadAchievements(Action<IAchievement[]> callback)
        {
            if (!VerifyUser() || callback == null)
                return;
            callback(m_Achievements.ToArray());
        }

        public void ReportScore(long score, string board, Action<bool> callback)
        {
            if (!VerifyUser())
                return;
            foreach (Leaderboard leaderboard in m_Leaderboards)
            {
                if (leaderboard.id == board)
                {
                    List<IScore> scores = new List<IScore>(leaderboard.scores);
                    scores.Add(new Score(board, score, localUser.id, DateTime.Now, score + kPointsSuffix, 0));
                    leaderboard.SetScores(scores.ToArray());
                    if (callback != null)
                        callback(true);
                    return;
                }
            }
            Debug.Internal_LogFront("LocalPlatform: no leaderboard with the id '" + board + "'");
            if (callback != null)
                callback(false);
        }

        public void LoadScores(string leaderboardID, Action<IScore[]> callback)
        {
            if (!VerifyUser())
                return;
            foreach (Leaderboard leaderboard in m_Leaderboards)
            {
                if (leaderboard.id == leaderboardID)
                {
                    SortScores(leaderboard);
                    if (callback != null)
                        callback(leaderboard.scores);
                    return;
                }
            }
            Debug.Internal_LogFront("LocalPlatform: no leaderboard with the id '" + leaderboardID + "'");
            if (callback != null)
                callback(new Score[0]);
        }

        public void LoadScores(ILeaderboard board, Action<bool> callback)
        {
            if (!VerifyUser())
                return;
            Leaderboard thisBoard = (Leaderboard)board;
            foreach (Leaderboard leaderboard in m_Leaderboards)
            {
                if (leaderboard.id == thisBoard.id)
                {
                    thisBoard.SetTitle(leaderboard.title);
                    thisBoard.SetScores(leaderboard.scores);
                    thisBoard.SetMaxRange((uint)leaderboard.scores.Length);
                }
            }
            SortScores(thisBoard);
            SetLocalPlayerScore(thisBoard);
            if (callback != null)
                callback(true);
        }

        // Loads finish before they return, so the stored flag is the answer.
        public bool GetLoading(ILeaderboard board)
        {
            if (!VerifyUser())
                return false;
            return ((Leaderboard)board).m_Loading;
        }

        public ILeaderboard CreateLeaderboard()
        {
            return new Leaderboard();
        }

        public IAchievement CreateAchievement()
        {
            return new Achievement();
        }

        public void ShowAchievementsUI()
        {
            Debug.LogObjectToString("LocalPlatform: no achievements screen");
        }

        public void ShowLeaderboardUI()
        {
            Debug.LogObjectToString("LocalPlatform: no leaderboard screen");
        }

        bool VerifyUser()
        {
            if (!localUser.authenticated)
            {
                Debug.Internal_LogFront(ActivePlatform.kNotAuthenticatedText);
                return false;
            }
            return true;
        }

        // Grey wherever x AND y is 0, white elsewhere.
        Texture2D CreateDummyTexture(int width, int height)
        {
            Texture2D texture = new Texture2D(width, height);
            Color grey = new Color(0.5f, 0.5f, 0.5f, 1f);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    texture.SetPixel(x, y, (x & y) == 0 ? grey : Color.white);
            texture.Apply();
            return texture;
        }

        // Ranks by descending value; the leaderboard's own array keeps its order.
        void SortScores(Leaderboard board)
        {
            List<Score> sorted = new List<Score>();
            foreach (IScore score in board.scores)
                sorted.Add((Score)score);
            if (s_ScoreComparison == null)
                s_ScoreComparison = SortByScore;
            sorted.Sort(s_ScoreComparison);
            for (int i = 0; i < sorted.Count; ++i)
                sorted[i].SetRank(i + 1);
        }

        static int SortByScore(Score a, Score b)
        {
            return b.value.CompareTo(a.value);
        }

        void SetLocalPlayerScore(Leaderboard board)
        {
            foreach (IScore score in board.scores)
            {
                if (score.userID == localUser.id)
                {
                    board.SetLocalUserScore(score);
                    return;
                }
            }
        }

        void PopulateStaticData()
        {
            m_Friends.Add(new UserProfile("Friend One", "1001", true, UserState.Online, m_DefaultTexture));
            m_Friends.Add(new UserProfile("Friend Two", "1002", true, UserState.Online, m_DefaultTexture));
            m_Friends.Add(new UserProfile("Friend Three", "1003", true, UserState.Online, m_DefaultTexture));
            m_Users.Add(new UserProfile("User One", "1004", false, UserState.Offline, m_DefaultTexture));
            m_Users.Add(new UserProfile("User Two", "1005", false, UserState.Offline, m_DefaultTexture));
            m_AchievementDescriptions.Add(new AchievementDescription(
                "Achievement01", "First Steps", m_DefaultTexture, "You took your first steps.",
                "Take your first steps.", false, 10));
            m_AchievementDescriptions.Add(new AchievementDescription(
                "Achievement02", "Castle Breaker", m_DefaultTexture, "You broke a castle wall.",
                "Break a castle wall.", false, 20));
            m_AchievementDescriptions.Add(new AchievementDescription(
                "Achievement03", "Sharp Shooter", m_DefaultTexture, "You hit ten targets in a row.",
                "Hit ten targets in a row.", false, 15));
            Leaderboard board = new Leaderboard();
            board.id = kLeaderboardID;
            board.SetTitle(kLeaderboardTitle);
            DateTime yesterday = DateTime.Now.AddDays(-1);
            board.SetScores(new Score[] {
                new Score(kLeaderboardID, 300, "1001", yesterday, "300" + kPointsSuffix, 1),
                new Score(kLeaderboardID, 255, "1002", yesterday, "255" + kPointsSuffix, 2),
                new Score(kLeaderboardID, 55, "1003", yesterday, "55" + kPointsSuffix, 3),
                new Score(kLeaderboardID, 10, "1004", yesterday, "10" + kPointsSuffix, 4),
            });
            m_Leaderboards.Add(board);
        }
    }
}
