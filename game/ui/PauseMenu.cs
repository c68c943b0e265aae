using TovakEngine;

// The pause popup: resume, settings, help and quit; it freezes a battle or holds the clock.
public class PauseMenu : MonoBehaviour
{
    public AuiButton resumeButton;
    public AuiButton settingsButton;
    public AuiButton helpButton;
    public AuiButton quitButton;
    public SpriteView quitLabel;
    public SpriteView modeSprite;
    public CombatScene combatScene;
    public CampaignScene campaignScene;
    public bool freezeMode;

    void Start()
    {
        Init();
    }

    static void Wire(AuiButton button, AuiButtonCallback callback)
    {
        if (button == null)
            return;
        button.passPopupLock = true;
        button.onClick = callback;
    }

    public void Init()
    {
        Wire(resumeButton, OnResumeButton);
        Wire(settingsButton, OnSettingsButton);
        Wire(helpButton, OnHelpButton);
        Wire(quitButton, OnQuitButton);
        SceneBase.RefreshTextFonts(transform);
    }

    static void Show(SpriteView sprite, bool show)
    {
        if (sprite != null)
            sprite.SetState(show);
    }

    // Freeze mode stops the battle's time; clock mode holds the campaign's calendar and can quit.
    public void Open(bool freeze)
    {
        AuiButton.popupLock = true;
        gameObject.SetActiveRecursively(true);
        freezeMode = freeze;
        if (freeze)
            Time.timeScale = 0f;
        else
            GameData.Calendar.paused = true;
        Show(quitButton, !freeze);
        Show(quitLabel, !freeze);
        if (modeSprite != null)
        {
            modeSprite.SetState(true);
            modeSprite.Refresh(freeze ? 1 : 0);
        }
    }

    public void Close()
    {
        AuiButton.popupLock = false;
        gameObject.SetActiveRecursively(false);
        if (freezeMode)
            Time.timeScale = 1f;
        else
            GameData.Calendar.paused = false;
    }

    public void OnResumeButton(AuiButton button)
    {
        Close();
    }

    // The settings and help open above the popup, which stays open beneath them.
    public void OnSettingsButton(AuiButton button)
    {
        SettingsPanel panel = freezeMode ? (combatScene != null ? combatScene.settingsPanel : null)
                                         : (campaignScene != null ? campaignScene.settingsPanel : null);
        if (panel != null)
            panel.Open();
    }

    public void OnHelpButton(AuiButton button)
    {
        if (freezeMode)
        {
            DeviceProfile.infoPageOpen = true;
            DeviceProfile.Save();
            if (combatScene != null && combatScene.infoPage != null)
                combatScene.infoPage.Show();
        }
        else if (campaignScene != null && campaignScene.pictureGuide != null)
            campaignScene.pictureGuide.Show();
    }

    public void OnQuitButton(AuiButton button)
    {
        GameData.SaveAll();
        Close();
        if (!freezeMode)
            SceneBase.LoadLevelWithLoadingScreen(GameLiterals.TitleLevel, 0);
    }
}
