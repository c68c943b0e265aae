using TovakEngine;

// The title scene: splash fade, start, settings and picture-guide buttons, music and banner.
public class TitleScene : SceneBase
{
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
}
