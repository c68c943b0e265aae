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

    // Shows and hides the panel; what it shows inside is not built yet.
    public void Open(bool freeze)
    {
        freezeMode = freeze;
        gameObject.SetActiveRecursively(true);
    }
}
