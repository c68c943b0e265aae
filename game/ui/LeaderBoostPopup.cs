using TovakEngine;

// Boosts one leader of the leader list for gold and energy.
public class LeaderBoostPopup : MonoBehaviour
{
    public AuiButton confirmButton;
    public AuiButton cancelButton;
    public TextMesh costText;
    public TextMesh amountText;
    public TextMesh energyCostText;
    public TextMesh titleText;
    public LeaderList leaderList;
    public Rival leader;
    public int boostAmount = 10;
    public int boostCost;
}
