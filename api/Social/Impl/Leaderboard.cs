using System;

namespace TovakEngine.SocialPlatforms.Impl
{
    public class Leaderboard : ILeaderboard
    {
        // The default id and title.
        internal const string kDefaultLeaderboardText = "default";

        // Nothing sets it: the text form shows it, the platforms answer loading themselves.
        UserScope m_UserScope;
        Range m_Range;
        TimeScope m_TimeScope;
        internal bool m_Loading;
        IScore m_LocalUserScore;
        uint m_MaxRange;
        IScore[] m_Scores;
        string m_Title;
        string[] m_UserIDs;

        public Leaderboard()
        {
            id = kDefaultLeaderboardText;
            range = new Range(1, 10);
            userScope = UserScope.Global;
            timeScope = TimeScope.AllTime;
            m_Loading = false;
            m_LocalUserScore = new Score(kDefaultLeaderboardText, 0);
            m_MaxRange = 0;
            m_Scores = new Score[0];
            m_Title = kDefaultLeaderboardText;
            m_UserIDs = new string[0];
        }

        public void SetUserFilter(string[] userIDs) { m_UserIDs = userIDs; }
        public string[] GetUserFilter() { return m_UserIDs; }

        public override string ToString()
        {
            return "ID: " + id + " Title: " + m_Title + " Loading: " + m_Loading + " Range: " + range.from + ".." +
                   range.count + " MaxRange: " + m_MaxRange + " Scores: " + m_Scores.Length + " UserScope: " + userScope +
                   " TimeScope: " + timeScope + " Filter: " + m_UserIDs.Length;
        }

        public void LoadScores(Action<bool> callback)
        {
            ActivePlatform.Instance.LoadScores(this, callback);
        }

        public bool loading
        {
            get { return ActivePlatform.Instance.GetLoading(this); }
        }

        public void SetLocalUserScore(IScore score) { m_LocalUserScore = score; }
        public void SetMaxRange(uint maxRange) { m_MaxRange = maxRange; }
        public void SetScores(IScore[] scores) { m_Scores = scores; }
        public void SetTitle(string title) { m_Title = title; }

        public string id { get; set; }
        public UserScope userScope
        {
            get { return m_UserScope; }
            set { m_UserScope = value; }
        }
        public Range range
        {
            get { return m_Range; }
            set { m_Range = value; }
        }
        public TimeScope timeScope
        {
            get { return m_TimeScope; }
            set { m_TimeScope = value; }
        }
        public IScore localUserScore { get { return m_LocalUserScore; } }
        public uint maxRange { get { return m_MaxRange; } }
        public IScore[] scores { get { return m_Scores; } }
        public string title { get { return m_Title; } }
    }
}
