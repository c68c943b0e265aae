using System.Collections;
using TovakEngine;
using TovakGameTests;

// The title scene built in code as its level holds it: splash, menu root with the four buttons,
// settings panel, picture guide and feature object on the host's device platform, with the ad
// banner through its stand-in. The class's last test presses start and lands in the home level.
public static class TitleSceneTests
{
    public class Scene
    {
        public TitleScene title;
        public GameObject splash;
        public GameObject menu;
        public AuiButton settingsButton;
    }

    static AuiButton MenuButton(GameObject menu, string name, float x, float y)
    {
        AuiButton button = SpriteFixtures.Button(name, x, y, 200f, 60f);
        button.transform.parent = menu.transform;
        return button;
    }

    public static Scene Build()
    {
        var scene = new Scene();
        scene.menu = new GameObject("Menu");
        var root = new GameObject("Title Scene");
        root.AddComponent(typeof(TouchInput));
        var title = (TitleScene)root.AddComponent(typeof(TitleScene));
        scene.title = title;
        title.menuRoot = scene.menu;
        title.button1 = MenuButton(scene.menu, "Start", 0f, -100f);
        title.button2 = MenuButton(scene.menu, "Settings", 0f, -180f);
        title.button3 = MenuButton(scene.menu, "Pictures", -300f, -250f);
        title.button4 = MenuButton(scene.menu, "Fourth", 300f, -250f);
        scene.splash = new GameObject("Splash");
        scene.splash.AddComponent(typeof(MeshFilter));
        scene.splash.AddComponent(typeof(MeshRenderer));
        scene.splash.renderer.material = SpriteFixtures.Sprite(Color.white, 0f, 0f, 960f, 640f);
        title.splash = scene.splash;
        var settings = new GameObject("Settings Panel");
        title.settingsPanel = (SettingsPanel)settings.AddComponent(typeof(SettingsPanel));
        scene.settingsButton = SpriteFixtures.Button("Apply", 0f, 0f, 100f, 40f);
        scene.settingsButton.camera = null;
        scene.settingsButton.transform.parent = settings.transform;
        title.picturePanel = (PictureGuide)new GameObject("Picture Guide").AddComponent(typeof(PictureGuide));
        title.featureObject = new GameObject("Feature");
        return scene;
    }

    static bool BannerShown()
    {
        float[] state = Host.BannerState();
        return state != null && state[2] == 0f;
    }

    [GameTest]
    public static IEnumerator TheFirstVisitFadesTheSplashAndLaterVisitsShowTheMenuAtOnce()
    {
        Check.That(TitleScene.firstStart, "a new run starts with the splash");
        Scene first = Build();
        yield return null;
        Check.That(!TitleScene.firstStart && StoreLib.bannerReady, "the first visit starts the banner");
        Check.That(first.splash.active && !first.menu.active && !first.title.button1.gameObject.active,
                   "the splash over a hidden menu");
        Check.That(!RenderSettings.fog, "fog off");
        AudioSource music = DeviceProfile.musicSource;
        Check.That(music != null && music.gameObject == first.title.gameObject && music.loop,
                   "the title music loops on the controller");
        Check.Equal(DeviceProfile.musicVolume / 100f, music.volume, "at the music volume");
        Check.That(music.clip == null, "a bundle without the clip leaves the source without one");
        Check.That(!first.title.settingsPanel.gameObject.active && !first.title.picturePanel.gameObject.active &&
                   !AuiButton.messageLock, "both panels closed");
        Check.That(first.settingsButton.camera == first.title.button1.camera, "the panel's buttons map through button 1's camera");
        yield return new WaitForSeconds(0.4f);
        Check.Equal(1f, first.splash.renderer.material.GetColor(GameLiterals.SplashColourProperty).a, "opaque for 0.5 s");
        Check.That(StoreLib.bannerPosition != 2, "not placed before 0.5 s");
        yield return new WaitForSeconds(0.2f);
        Check.That(BannerShown() && StoreLib.bannerPosition == 2, "the banner at position 2 after 0.5 s");
        float alpha = first.splash.renderer.material.GetColor(GameLiterals.SplashColourProperty).a;
        Check.That(alpha < 1f && alpha > 0.8f, "fading: " + alpha);
        yield return new WaitForSeconds(1.0f);
        Check.That(!first.splash.active && first.menu.active, "the menu after about a second of fading");
        Check.That(first.title.button1.gameObject.active && !first.title.button4.IsShown(),
                   "the fourth button stays hidden on the device");

        foreach (GameObject made in new[] { first.menu, first.title.gameObject, first.splash,
                                            first.title.settingsPanel.gameObject, first.title.picturePanel.gameObject,
                                            first.title.featureObject })
            Object.Destroy(made);
        yield return null;
        StoreLib.HideBanner();
        FeatureSwitch.enabled = true;
        try
        {
            Scene second = Build();
            yield return null;
            Check.That(!second.splash.active && second.menu.active, "no splash on a later visit");
            Check.That(second.title.featureObject.active, "the feature object follows the switch");
            yield return new WaitForSeconds(0.4f);
            Check.That(!BannerShown(), "hidden until 0.5 s after the start");
            yield return new WaitForSeconds(0.2f);
            Check.That(BannerShown(), "shown again 0.5 s after the start");
        }
        finally
        {
            FeatureSwitch.enabled = false;
        }
    }

    [GameTest]
    public static IEnumerator TheBannerStaysHiddenWhileAPanelIsOpen()
    {
        Scene scene = Build();
        yield return new WaitForSeconds(0.6f);
        Check.That(BannerShown(), "shown after start");
        scene.title.OnSettingsButton(scene.title.button2);
        Check.That(!BannerShown() && scene.title.settingsPanel.gameObject.active && AuiButton.messageLock,
                   "settings open over a hidden banner");
        scene.title.OnHelpButton(scene.title.button3);
        yield return new WaitForSeconds(0.5f);
        scene.title.settingsPanel.Close();
        yield return new WaitForSeconds(0.3f);
        Check.That(!BannerShown(), "hidden while the picture guide is still open");
        scene.title.picturePanel.Hide();
        yield return new WaitForSeconds(0.1f);
        yield return null;
        Check.That(BannerShown(), "shown within 0.1 s of both panels closing");
    }

    [GameTest]
    public static IEnumerator TheFourthButtonHoldsTheMenuForHalfASecond()
    {
        Scene scene = Build();
        yield return null;
        scene.title.OnFourthButton(scene.title.button4);
        TitleScene t = scene.title;
        Check.That(!t.button1.enabled && !t.button2.enabled && !t.button4.enabled && t.button3.enabled,
                   "buttons 1, 2 and 4 held, 3 free");
        yield return new WaitForSeconds(0.4f);
        Check.That(!t.button1.enabled, "held at 0.4 s");
        yield return new WaitForSeconds(0.2f);
        Check.That(t.button1.enabled && t.button2.enabled && t.button4.enabled, "free again after 0.5 s");
    }

    [GameTest]
    public static IEnumerator StartDisablesTheMenuAndLoadsTheHomeLevel()
    {
        new GameObject("Probe").AddComponent(typeof(GameProbe));
        Scene scene = Build();
        yield return SpriteFixtures.Frames(2);
        SpriteFixtures.Touch(0, 0, 0f, -100f);
        yield return null;
        SpriteFixtures.Touch(0, 3, 0f, -100f);
        TitleScene t = scene.title;
        int frames = 0;
        while (t != null && t.button3.enabled && t.button1.enabled && frames < 10)
        {
            ++frames;
            yield return null;
        }
        Check.That(t != null && !t.button1.enabled && !t.button2.enabled && !t.button4.enabled && t.button3.enabled,
                   "start holds buttons 1, 2 and 4");
        frames = 0;
        while (Application.loadedLevelName != GameLiterals.HomeLevel && frames < 100)
        {
            ++frames;
            yield return null;
        }
        Check.Equal(GameLiterals.HomeLevel, Application.loadedLevelName, "the home level is loaded");
    }
}
