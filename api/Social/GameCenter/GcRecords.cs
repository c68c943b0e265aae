using System;
using System.Runtime.InteropServices;
using TovakEngine.SocialPlatforms.Impl;

// The records the native Game Center layer fills, field by field through the runtime's field
// offsets, and hands to the result methods of GameCenterPlatform. Field order is the layer's.
namespace TovakEngine.SocialPlatforms.GameCenter
{
    [StructLayout(LayoutKind.Sequential)]
    public struct GcUserProfileData
    {
        public string alias;
        public string playerID;
        public int isFriend;
        public Texture2D image;

        public UserProfile ToUserProfile()
        {
            return new UserProfile(alias, playerID, isFriend == 1, UserState.Offline, image);
        }

        public void AddToArray(ref UserProfile[] array, int number)
        {
            if (array == null || number < 0 || number >= array.Length)
            {
                Debug.LogObjectToString("GameCenter: user profile index " + number + " is outside the delivered list");
                return;
            }
            array[number] = ToUserProfile();
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct GcAchievementDescriptionData
    {
        public string identifier;
        public string title;
        public Texture2D image;
        public string achievedDescription;
        public string unachievedDescription;
        public int isHidden;
        public int maximumPoints;

        public AchievementDescription ToAchievementDescription()
        {
            return new AchievementDescription(identifier, title, image, achievedDescription, unachievedDescription,
                                              isHidden != 0, maximumPoints);
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct GcAchievementData
    {
        public string identifier;
        public double percentComplete;
        public int isCompleted;
        public int isHidden;
        public int lastReportedDate;

        public Achievement ToAchievement()
        {
            return new Achievement(identifier, percentComplete, isCompleted != 0, isHidden != 0,
                                   GcEpoch.PlusSeconds(lastReportedDate));
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct GcScoreData
    {
        public string category;
        public long value;
        public int date;
        public string formattedValue;
        public string playerID;
        public int rank;

        public Score ToScore()
        {
            return new Score(category, value, playerID, GcEpoch.PlusSeconds(date), formattedValue, rank);
        }
    }

    // The layer's dates are whole seconds since 1970; the result keeps an unspecified kind.
    internal static class GcEpoch
    {
        internal static DateTime PlusSeconds(int seconds)
        {
            return new DateTime(1970, 1, 1, 0, 0, 0, 0).AddSeconds((double)seconds);
        }
    }
}
