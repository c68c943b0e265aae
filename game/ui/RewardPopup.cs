using TovakEngine;

// The reward draw: a chest opens and one of four cards shows the reward.
public class RewardPopup : MonoBehaviour
{
    public AuiButton okButton;
    public SpriteView frameSprite;
    public SpriteView rewardPicture;
    public SpriteView[] cards = new SpriteView[4];
    public SpriteView resultSprite;
    public SpriteAnimator chestAnimator;
    public SpriteView chestSprite;
    public SpriteView glowSprite;
    public TextMesh promptText;
    public CampaignScene scene;
    public Material glowMaterial;
    public bool drawRunning;
    public float glowAlpha;
    public bool glowFading;

    // Shows and hides the panel; what it shows inside is not built yet.
    public void Open()
    {
        gameObject.SetActiveRecursively(true);
    }

    public void Close()
    {
        gameObject.SetActiveRecursively(false);
    }
}
