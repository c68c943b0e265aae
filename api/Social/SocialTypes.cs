namespace TovakEngine.SocialPlatforms
{
    // Only these two are ever set by the platforms.
    public enum UserState
    {
        Online = 0,
        Offline = 3,
    }

    // Passed unchanged to the platform's leaderboard player scope.
    public enum UserScope
    {
        Global = 0,
        FriendsOnly = 1,
    }

    // Passed unchanged to the platform's leaderboard time scope.
    public enum TimeScope
    {
        Today = 0,
        Week = 1,
        AllTime = 2,
    }

    // A run of leaderboard ranks; ranks count from 1.
    public struct Range
    {
        public int from;
        public int count;

        public Range(int fromValue, int valueCount)
        {
            from = fromValue;
            count = valueCount;
        }
    }
}
