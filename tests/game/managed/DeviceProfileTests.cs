using System.Reflection;
using TovakEngine;
using TovakGameTests;

// The device profile's tier, stored settings and ad number, and the screen fit. The tier and fit
// tests run in several hosts (processor count, device name and screen from outside); each
// checks its own row.
public static class DeviceProfileTests
{
    static readonly FieldInfo s_Initialised =
        typeof(DeviceProfile).GetField("s_Initialised", BindingFlags.NonPublic | BindingFlags.Static);

    static void FreshInit()
    {
        PlayerPrefs.DeleteAll();
        s_Initialised.SetValue(null, false);
        DeviceProfile.Init();
    }

    [GameTest]
    public static void TheTierFollowsProcessorsPlatformAndScreen()
    {
        int processors = SystemInfo.processorCount;
        int expected = processors > 1 ? 2 : Screen.width > 480 ? 1 : 0;
        QualityLevel[] levels = { QualityLevel.Fastest, QualityLevel.Fast, QualityLevel.Good };
        FreshInit();
        Check.Equal(expected, DeviceProfile.qualityTier, "tier with " + processors + " processors at width " + Screen.width);
        Check.Equal(levels[expected], QualitySettings.currentLevel, "the quality level of the tier");
        Check.Equal(Screen.width >= 1024, DeviceProfile.largeScreen, "large screen by width");

        PlayerPrefs.SetInt(GameLiterals.DeviceKeys[3], 1);
        s_Initialised.SetValue(null, false);
        DeviceProfile.Init();
        Check.Equal(1, DeviceProfile.qualityTier, "a saved tier overrides");
        Check.Equal(QualityLevel.Fast, QualitySettings.currentLevel, "and sets its level");

        Host.SetPlatform(2);
        try
        {
            FreshInit();
            Check.Equal(processors > 1 ? 2 : 1, DeviceProfile.qualityTier, "another platform");
            Check.That(DeviceProfile.largeScreen, "platform 2 has a large screen");
        }
        finally
        {
            Host.SetPlatform(8);
        }
    }

    [GameTest]
    public static void StoredValuesOutOfRangeAreIgnored()
    {
        FreshInit();
        int tier = DeviceProfile.qualityTier;
        int[] stored = { 1, 150, -5, 7, 99, 7, 0 };
        for (int i = 0; i < stored.Length; ++i)
            PlayerPrefs.SetInt(GameLiterals.DeviceKeys[i], stored[i]);
        DeviceProfile.lastSlot = 2;
        DeviceProfile.Load();
        Check.Equal(100, DeviceProfile.soundVolume, "sound volume clamped");
        Check.Equal(0, DeviceProfile.musicVolume, "music volume clamped");
        Check.Equal(tier, DeviceProfile.qualityTier, "an undefined tier is ignored");
        Check.Equal(GameLiterals.DefaultLanguage, DeviceProfile.language, "an undefined language is ignored");
        Check.Equal(2, DeviceProfile.lastSlot, "slot 7 is ignored");
        Check.That(DeviceProfile.largeScreen && !DeviceProfile.infoPageOpen, "bools are 1 or not");
        PlayerPrefs.SetInt(GameLiterals.DeviceKeys[4], 5);
        DeviceProfile.Load();
        Check.Equal(5, DeviceProfile.language, "a defined language is taken");
        DeviceProfile.language = GameLiterals.DefaultLanguage;
    }

    [GameTest]
    public static void TheAdNumberIsReadButNeverWritten()
    {
        FreshInit();
        DeviceProfile.adNumber = 0;
        DeviceProfile.Load();
        Check.Equal(0, DeviceProfile.adNumber, "no key");
        PlayerPrefs.SetInt(GameLiterals.DeviceAdNumberKey, 4);
        DeviceProfile.Load();
        Check.Equal(4, DeviceProfile.adNumber, "the stored value");
        DeviceProfile.adNumber = 9;
        DeviceProfile.Save();
        Check.Equal(4, PlayerPrefs.GetInt(GameLiterals.DeviceAdNumberKey), "Save leaves its key");
        Check.Equal(DeviceProfile.soundVolume, PlayerPrefs.GetInt(GameLiterals.DeviceKeys[1]), "Save writes the seven");
    }

    static Camera MakeCamera(string name, Rect rect)
    {
        var camera = (Camera)new GameObject(name).AddComponent(typeof(Camera));
        camera.rect = rect;
        return camera;
    }

    static void NearRect(Rect expected, Rect actual, string what)
    {
        Check.Near(new Vector3(expected.x, expected.y, expected.width), new Vector3(actual.x, actual.y, actual.width), what);
        Check.Near(new Vector3(expected.height, 0f, 0f), new Vector3(actual.height, 0f, 0f), what + " height");
    }

    [GameTest]
    public static void CamerasFitTheCentredThreeToTwoArea()
    {
        Camera full = MakeCamera("Fit Full", new Rect(0f, 0f, 1f, 1f));
        Camera left = MakeCamera("Fit Left", new Rect(0f, 0f, 0.5f, 1f));
        Camera whole = MakeCamera(GameLiterals.FullScreenCameraName, new Rect(0f, 0f, 1f, 1f));
        ScreenLayout.FitCamerasToScreen();
        GameObject backdrop = GameObject.Find(GameLiterals.BackdropCameraName);
        string size = Screen.width + "x" + Screen.height;
        if (Screen.width * 2 == Screen.height * 3)
        {
            NearRect(new Rect(0f, 0f, 1f, 1f), full.rect, size + " full");
            NearRect(new Rect(0f, 0f, 0.5f, 1f), left.rect, size + " left half");
            Check.That(backdrop == null, size + " has no backdrop");
            return;
        }
        if (Screen.width == 1024 && Screen.height == 768)
            NearRect(new Rect(0f, 0.0556f, 1f, 0.8889f), full.rect, size + " full");
        else if (Screen.width == 1136 && Screen.height == 640)
        {
            NearRect(new Rect(0.0775f, 0f, 0.8451f, 1f), full.rect, size + " full");
            NearRect(new Rect(0.0775f, 0f, 0.4225f, 1f), left.rect, size + " left half");
        }
        else
            Check.That(false, "no expectation for " + size);
        NearRect(new Rect(0f, 0f, 1f, 1f), whole.rect, "the full-screen camera is left");
        Check.That(backdrop != null, "a backdrop");
        Camera camera = backdrop.camera;
        Check.Equal(0, camera.cullingMask, "it draws nothing");
        Check.Equal(-200f, camera.depth, "before every camera");
        Check.Equal(CameraClearFlags.SolidColor, camera.clearFlags, "clearing");
        Check.Equal(new Color(0f, 0f, 0f, 1f), camera.backgroundColor, "to black");
    }
}
