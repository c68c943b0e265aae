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
}
