using System;

namespace TovakEngine.SocialPlatforms.Impl
{
    public class Achievement : IAchievement
    {
        internal const string kDefaultAchievementID = "default";

        double m_PercentCompleted;
        bool m_Completed;
        bool m_Hidden;
        DateTime m_LastReportedDate;

        public Achievement(string id, double percentCompleted, bool completed, bool hidden, DateTime lastReportedDate)
        {
            this.id = id;
            m_PercentCompleted = percentCompleted;
            m_Completed = completed;
            m_Hidden = hidden;
            m_LastReportedDate = lastReportedDate;
        }

        public Achievement(string id, double percent)
            : this(id, percent, false, false, DateTime.MinValue)
        {
        }

        public Achievement()
            : this(kDefaultAchievementID, 0.0)
        {
        }

        public override string ToString()
        {
            return id + UserProfile.kSeparator + percentCompleted + UserProfile.kSeparator + completed +
                   UserProfile.kSeparator + hidden + UserProfile.kSeparator + lastReportedDate;
        }

        public void ReportProgress(Action<bool> callback)
        {
            ActivePlatform.Instance.ReportProgress(id, percentCompleted, callback);
        }

        public void SetCompleted(bool value) { m_Completed = value; }
        public void SetHidden(bool value) { m_Hidden = value; }
        public void SetLastReportedDate(DateTime date) { m_LastReportedDate = date; }

        public string id { get; set; }
        public double percentCompleted
        {
            get { return m_PercentCompleted; }
            set { m_PercentCompleted = value; }
        }
        public bool completed { get { return m_Completed; } }
        public bool hidden { get { return m_Hidden; } }
        public DateTime lastReportedDate { get { return m_LastReportedDate; } }
    }
}
