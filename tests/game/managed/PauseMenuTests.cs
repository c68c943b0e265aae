using System.Collections;
using System.Globalization;
using System.IO;
using System.Threading;
using TovakEngine;
using TovakGameTests;

// The pause popup in its two modes and the name keyboard.
public static class PauseMenuTests
{
    class Fixture
    {
        public PauseMenu menu;
        public SettingsPanel combatSettings, campaignSettings;
        public InfoPage infoPage;
        public PictureGuide pictureGuide;
    }

    static T Panel<T>(string name) where T : Component
    {
        var go = new GameObject(name);
        var panel = (T)go.AddComponent(typeof(T));
        go.SetActiveRecursively(false);
        return panel;
    }

    // Resume at (0, 100), settings (0, 40), help (0, -20), quit (0, -80); the scenes never start.
    static Fixture Make()
    {
        var f = new Fixture();
        var root = new GameObject("Test Pause");
        f.menu = (PauseMenu)root.AddComponent(typeof(PauseMenu));
        Transform t = root.transform;
        f.menu.resumeButton = WidgetFixtures.Button("Resume", t, 0f, 100f);
        f.menu.settingsButton = WidgetFixtures.Button("Settings", t, 0f, 40f);
        f.menu.helpButton = WidgetFixtures.Button("Help", t, 0f, -20f);
        f.menu.quitButton = WidgetFixtures.Button("Quit", t, 0f, -80f);
        f.menu.quitLabel = WidgetFixtures.Sprite("Quit Label", t, 100f, -80f, 1);
        f.menu.modeSprite = WidgetFixtures.Sprite("Mode", t, 0f, 200f, 2);
        f.menu.combatScene = WidgetFixtures.Dormant<CombatScene>("Test Combat");
        f.menu.campaignScene = WidgetFixtures.Dormant<CampaignScene>("Test Campaign");
        f.combatSettings = Panel<SettingsPanel>("Combat Settings");
        f.campaignSettings = Panel<SettingsPanel>("Campaign Settings");
        f.infoPage = Panel<InfoPage>("Combat Info");
        f.pictureGuide = Panel<PictureGuide>("Campaign Pictures");
        f.menu.combatScene.settingsPanel = f.combatSettings;
        f.menu.combatScene.infoPage = f.infoPage;
        f.menu.campaignScene.settingsPanel = f.campaignSettings;
        f.menu.campaignScene.pictureGuide = f.pictureGuide;
        root.SetActiveRecursively(false);
        return f;
    }

    [GameTest]
    public static IEnumerator FreezeModeStopsTimeAndClockModeHoldsTheCalendar()
    {
        Fixture f = Make();
        GameData.Calendar.paused = false;
        f.menu.Open(true);
        yield return null;
        Check.That(f.menu.resumeButton.passPopupLock && f.menu.quitButton.passPopupLock, "the buttons pass the lock");
        Check.That(AuiButton.popupLock && f.menu.gameObject.active, "open under the popup lock");
        Check.Equal(0f, Time.timeScale, "frozen");
        Check.That(!GameData.Calendar.paused, "the clock untouched");
        Check.That(!f.menu.quitButton.IsShown() && !f.menu.quitLabel.IsShown(), "no quit in a battle");
        Check.Equal(1, f.menu.modeSprite.state, "the freeze mark");
        f.menu.OnSettingsButton(f.menu.settingsButton);
        Check.That(f.combatSettings.gameObject.active && !f.campaignSettings.gameObject.active, "the combat settings");
        Check.That(f.menu.gameObject.active, "the popup stays beneath");
        f.combatSettings.Close();
        DeviceProfile.infoPageOpen = false;
        f.menu.OnHelpButton(f.menu.helpButton);
        Check.That(DeviceProfile.infoPageOpen && PlayerPrefs.GetInt(GameLiterals.DeviceKeys[6], 0) == 1, "help saved open");
        Check.That(f.infoPage.gameObject.active && !f.pictureGuide.gameObject.active, "the info page");
        f.menu.Close();
        Check.That(Time.timeScale == 1f && !AuiButton.popupLock && !f.menu.gameObject.active, "closed, running");

        f.menu.Open(false);
        Check.That(GameData.Calendar.paused && Time.timeScale == 1f, "the clock held, time running");
        Check.That(f.menu.quitButton.IsShown() && f.menu.quitLabel.IsShown(), "quit in the campaign");
        Check.Equal(0, f.menu.modeSprite.state, "the clock mark");
        f.menu.OnSettingsButton(f.menu.settingsButton);
        Check.That(f.campaignSettings.gameObject.active, "the campaign settings");
        f.campaignSettings.Close();
        f.menu.OnHelpButton(f.menu.helpButton);
        Check.That(f.pictureGuide.gameObject.active, "the picture guide");
        f.pictureGuide.Hide();
        f.menu.OnResumeButton(f.menu.resumeButton);
        Check.That(!GameData.Calendar.paused && !f.menu.gameObject.active, "resumed");
    }

    [GameTest]
    public static IEnumerator ResumeWorksOnRealTimeWhileFrozen()
    {
        Fixture f = Make();
        new GameObject("Touch Input").AddComponent(typeof(TouchInput));
        f.menu.Open(true);
        yield return null;
        yield return null;
        SpriteFixtures.Touch(0, 0, 0f, 100f);
        yield return null;
        float pressed = Time.realtimeSinceStartup;
        Check.That(f.menu.resumeButton.pressed && f.menu.gameObject.active, "pressed, still open");
        // Game time stands still: the press counts the frames' real time.
        for (int frames = 0; f.menu.gameObject.active && frames < 30; ++frames)
            yield return null;
        float took = Time.realtimeSinceStartup - pressed;
        Check.That(!f.menu.gameObject.active && Time.timeScale == 1f, "resumed");
        Check.That(took > 0.1f - 1f / 30f, "after more than 0.1 s of real time: " + took);
        SpriteFixtures.Touch(0, 3, 0f, 100f);
        yield return null;
    }

    static string PrefsText()
    {
        string[] arguments = Host.Arguments();
        for (int i = 0; i + 1 < arguments.Length; ++i)
            if (arguments[i] == "--prefs")
                return File.Exists(arguments[i + 1]) ? File.ReadAllText(arguments[i + 1]) : "";
        throw new CheckFailed("no --prefs argument");
    }

    static NameInput Keyboard()
    {
        var root = new GameObject("Test Keyboard");
        var keyboard = (NameInput)root.AddComponent(typeof(NameInput));
        Transform t = root.transform;
        keyboard.letterKeys = new AuiButton[26];
        for (int i = 0; i < 26; ++i)
        {
            keyboard.letterKeys[i] = WidgetFixtures.Button("Key " + (char)('A' + i), t, -400f + 30f * i, 0f);
            WidgetFixtures.Text("Caption " + i, t, -400f + 30f * i, 0f).text = ((char)('a' + i)).ToString();
        }
        keyboard.digitKeys = new AuiButton[10];
        for (int i = 0; i < 10; ++i)
            keyboard.digitKeys[i] = WidgetFixtures.Button("Digit " + i, t, -400f + 30f * i, -60f);
        keyboard.spaceKey = WidgetFixtures.Button("Space", t, 0f, -120f);
        keyboard.shiftKey = WidgetFixtures.Button("Shift", t, -200f, -120f);
        keyboard.backspaceKey = WidgetFixtures.Button("Back", t, 200f, -120f);
        WidgetFixtures.Text("Back Caption", t, 200f, -120f).text = "del";
        keyboard.shiftIndicator = WidgetFixtures.Sprite("Shift Light", t, -200f, -90f, 2);
        return keyboard;
    }

    static string Caption(NameInput keyboard, string name)
    {
        return ((TextMesh)keyboard.transform.Find(name).GetComponent(typeof(TextMesh))).text;
    }

    [GameTest]
    public static IEnumerator TheKeyboardTypesInEitherCaseUpToItsLength()
    {
        NameInput keyboard = Keyboard();
        yield return null;
        Check.Equal(65, keyboard.letterKeys[0].tag, "A");
        Check.Equal(57, keyboard.digitKeys[9].tag, "9");
        Check.Equal(32, keyboard.spaceKey.tag, "space");
        keyboard.OnKey(keyboard.letterKeys[0]);
        Check.Equal("a", keyboard.text, "lower case first");
        keyboard.OnShift(keyboard.shiftKey);
        keyboard.OnKey(keyboard.letterKeys[0]);
        keyboard.OnKey(keyboard.digitKeys[3]);
        keyboard.OnKey(keyboard.spaceKey);
        Check.Equal("aA3 ", keyboard.text, "after shift");
        Check.Equal("Q", Caption(keyboard, "Caption 16"), "one-letter captions in upper case");
        Check.Equal("del", Caption(keyboard, "Back Caption"), "a longer caption stays");
        Check.Equal(1, keyboard.shiftIndicator.state, "the shift light");
        keyboard.OnShift(keyboard.shiftKey);
        Check.That(Caption(keyboard, "Caption 16") == "q" && keyboard.shiftIndicator.state == 0, "back to lower case");
        keyboard.OnKey(keyboard.digitKeys[0]);
        keyboard.OnKey(keyboard.spaceKey);
        Check.Equal("aA3 0 ", keyboard.text, "digits and space whatever the case");

        for (int i = 0; i < 6; ++i)
            keyboard.OnKey(keyboard.letterKeys[25]);
        Check.Equal("aA3 0 zzzz", keyboard.text, "ten characters at most");
        keyboard.OnBackspace(keyboard.backspaceKey);
        keyboard.OnKey(keyboard.letterKeys[1]);
        Check.Equal("aA3 0 zzzb", keyboard.text, "one backspace, one more key");
        keyboard.typingEnabled = false;
        keyboard.OnKey(keyboard.letterKeys[1]);
        Check.Equal("aA3 0 zzzb", keyboard.text, "typing off");
        keyboard.text = "";
        keyboard.OnBackspace(keyboard.backspaceKey);
        Check.Equal("", keyboard.text, "backspace on nothing");

        // Under Turkish casing rules I lowers to a dotless i and i raises to a dotted I.
        CultureInfo culture = Thread.CurrentThread.CurrentCulture;
        try
        {
            Thread.CurrentThread.CurrentCulture = new CultureInfo("tr-TR");
            keyboard.typingEnabled = true;
            keyboard.OnKey(keyboard.letterKeys[8]);
            Check.Equal("i", keyboard.text, "key 8 types i");
            keyboard.OnShift(keyboard.shiftKey);
            Check.Equal("I", Caption(keyboard, "Caption 8"), "its caption in upper case is I");
        }
        finally
        {
            Thread.CurrentThread.CurrentCulture = culture;
        }
    }

    // Last: it leaves for the title level.
    [GameTest]
    public static IEnumerator QuitSavesTheGameAndLoadsTheTitleFromTheCampaign()
    {
        Fixture f = Make();
        f.menu.Open(false);
        yield return null;
        string before = PrefsText();
        GameData.Home.currencyA = 4321;
        var loads = new System.Collections.Generic.List<string>();
        System.Action<string, int> previous = SceneBase.levelLoadHook;
        SceneBase.levelLoadHook = (level, kind) => {
            loads.Add(level + " kind " + kind);
            if (previous != null)
                previous(level, kind);
        };
        try
        {
            f.menu.OnQuitButton(f.menu.quitButton);
        }
        finally
        {
            SceneBase.levelLoadHook = previous;
        }
        Check.That(!GameData.Calendar.paused && !f.menu.gameObject.active, "closed first");
        Check.That(PrefsText() != before, "the game saved");
        Check.Equal(GameLiterals.TitleLevel + " kind 0", string.Join(", ", loads.ToArray()), "the title behind screen 0");
        yield return WidgetFixtures.Until(() => Application.loadedLevelName == GameLiterals.TitleLevel, 5f, "the title");
    }
}
