using System.Collections;
using TovakEngine;

// The title scene: a splash that fades out on the first visit of a run, the title music, the ad
// banner, and four buttons: start (the home scene behind the loading screen), settings, pictures
// and a fourth that only holds the menu for half a second.
public class TitleScene : SceneBase
{
    const int kDevicePlatform = 8;
    const int kBannerPosition = 2;

    public GameObject splash;
    public AuiButton button1;
    public AuiButton button2;
    public AuiButton button3;
    public AuiButton button4;
    public GameObject menuRoot;
    public SettingsPanel settingsPanel;
    public PictureGuide picturePanel;
    public GameObject featureObject;

    public static bool firstStart = true;

    // Looping on a new source of the owner at the music volume, kept as the device's music source;
    // a missing clip leaves the source without one.
    public static AudioSource PlayTitleMusic(GameObject owner)
    {
        var source = (AudioSource)owner.AddComponent(typeof(AudioSource));
        source.clip = AssetLoader.Load(GameLiterals.MusicFolder, GameLiterals.TitleMusicName, typeof(AudioClip)) as AudioClip;
        source.loop = true;
        source.volume = DeviceProfile.musicVolume / 100f;
        source.Play();
        DeviceProfile.musicSource = source;
        return source;
    }

    static bool HidesFourthButton()
    {
        return Application.platform == kDevicePlatform || Application.isWebPlayer;
    }

    public override void SetupScene()
    {
        RenderSettings.fog = false;
        GameBootstrap.EnsureStarted();
        ItemText.Load();
        button1.onClick = OnStartButton;
        button2.onClick = OnSettingsButton;
        button3.onClick = OnHelpButton;
        button4.onClick = OnFourthButton;
        if (HidesFourthButton())
            button4.SetState(false);
        PlayTitleMusic(gameObject);
        AuiButton.SetCameraRecursive(settingsPanel.transform, button1.camera);
        settingsPanel.Close();
        AuiButton.SetCameraRecursive(picturePanel.transform, button1.camera);
        picturePanel.Hide();
        if (firstStart)
        {
            firstStart = false;
            StartCoroutine("SplashFade");
            StoreLib.InitBanner(GameLiterals.AdUnitIdentifier);
        }
        else
        {
            splash.active = false;
            featureObject.active = FeatureSwitch.enabled;
        }
        StartCoroutine("BannerAfterDelay");
    }

    IEnumerator SplashFade()
    {
        menuRoot.SetActiveRecursively(false);
        var colour = new Color(1f, 1f, 1f, 1f);
        Material material = splash.renderer.material;
        splash.active = true;
        material.SetColor(GameLiterals.SplashColourProperty, colour);
        yield return new WaitForSeconds(0.5f);
        while (true)
        {
            colour.a = Mathf.Max(0f, colour.a - Time.deltaTime);
            material.SetColor(GameLiterals.SplashColourProperty, colour);
            if (!(colour.a > 0f))
                break;
            yield return null;
        }
        splash.active = false;
        menuRoot.SetActiveRecursively(true);
        if (HidesFourthButton())
            button4.SetState(false);
        featureObject.active = FeatureSwitch.enabled;
        RefreshAllTextFonts();
    }

    IEnumerator BannerAfterDelay()
    {
        yield return new WaitForSeconds(0.5f);
        StoreLib.PlaceBanner(kBannerPosition);
    }

    IEnumerator BannerAfterPanels()
    {
        while (picturePanel.gameObject.active || settingsPanel.gameObject.active)
            yield return new WaitForSeconds(0.1f);
        StoreLib.PlaceBanner(kBannerPosition);
    }

    void HoldMenu()
    {
        button1.enabled = false;
        button2.enabled = false;
        button4.enabled = false;
    }

    public void OnStartButton(AuiButton button)
    {
        HoldMenu();
        LoadLevelWithLoadingScreen(GameLiterals.HomeLevel, 0);
    }

    public void OnSettingsButton(AuiButton button)
    {
        StoreLib.HideBanner();
        settingsPanel.Open();
        StartCoroutine("BannerAfterPanels");
    }

    public void OnHelpButton(AuiButton button)
    {
        StoreLib.HideBanner();
        picturePanel.Show();
        StartCoroutine("BannerAfterPanels");
    }

    public void OnFourthButton(AuiButton button)
    {
        HoldMenu();
        StartCoroutine("ShortWait");
    }

    // The fourth button's hold: the menu takes presses again after half a second.
    IEnumerator ShortWait()
    {
        yield return new WaitForSeconds(0.5f);
        button1.enabled = true;
        button2.enabled = true;
        button4.enabled = true;
    }
}
