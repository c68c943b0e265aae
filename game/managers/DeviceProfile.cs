using TovakEngine;

// The device settings: screen class, volumes, quality tier, language, last save slot and the
// info-page flag; seven of them are kept in the preferences. Stored values outside their ranges
// are ignored (the volumes clamped), so a damaged preference cannot break the start-up.
public static class DeviceProfile
{
    const int kDevicePlatform = 8;
    const int kSmallScreenWidth = 480;

    public static AudioSource musicSource;
    static bool s_Initialised;
    public static bool largeScreen = true;
    public static int soundVolume = 100;
    public static int musicVolume = 100;
    public static int qualityTier = 2;
    public static int language = GameLiterals.DefaultLanguage;
    public static int lastSlot;
    public static bool infoPageOpen = true;
    // The cross-promotion's ad number; read from the preferences when present, never written.
    public static int adNumber;

    public static void Init()
    {
        if (s_Initialised)
            return;
        s_Initialised = true;
        largeScreen = ScreenLayout.IsLargeScreen();
        language = GameLiterals.DefaultLanguage;
        qualityTier = ChooseTier();
        Load();
        if (Application.isEditor)
            return;
        if (qualityTier == 0)
            QualitySettings.currentLevel = QualityLevel.Fastest;
        else if (qualityTier == 1)
            QualitySettings.currentLevel = QualityLevel.Fast;
        else if (qualityTier == 2)
            QualitySettings.currentLevel = QualityLevel.Good;
    }

    static int ChooseTier()
    {
        if (SystemInfo.processorCount > 1)
            return 2;
        if (Application.platform != kDevicePlatform)
            return 1;
        string name = SystemInfo.deviceName;
        if (name == GameLiterals.DeviceTexts[0] || name == GameLiterals.DeviceTexts[1])
            return 1;
        return Screen.width > kSmallScreenWidth ? 1 : 0;
    }

    static bool Read(int index, out int value)
    {
        value = 0;
        string key = GameLiterals.DeviceKeys[index];
        if (!PlayerPrefs.HasKey(key))
            return false;
        value = PlayerPrefs.GetInt(key);
        return true;
    }

    public static void Load()
    {
        int value;
        if (Read(0, out value))
            largeScreen = value == 1;
        if (Read(1, out value))
            soundVolume = Mathf.Clamp(value, 0, 100);
        if (Read(2, out value))
            musicVolume = Mathf.Clamp(value, 0, 100);
        if (Read(3, out value) && value >= 0 && value <= 2)
            qualityTier = value;
        if (Read(4, out value) && System.Enum.IsDefined(typeof(TextLanguage), value))
            language = value;
        if (Read(5, out value) && value >= 0 && value < GameLiterals.SaveSlotCount)
            lastSlot = value;
        if (Read(6, out value))
            infoPageOpen = value == 1;
        if (PlayerPrefs.HasKey(GameLiterals.DeviceAdNumberKey))
            adNumber = PlayerPrefs.GetInt(GameLiterals.DeviceAdNumberKey);
    }

    public static void Save()
    {
        int[] values = { largeScreen ? 1 : 0, soundVolume, musicVolume, qualityTier, language, lastSlot,
                         infoPageOpen ? 1 : 0 };
        for (int i = 0; i < values.Length; ++i)
            PlayerPrefs.SetInt(GameLiterals.DeviceKeys[i], values[i]);
    }
}
