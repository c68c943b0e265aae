using System.Globalization;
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

    static readonly MessageView.MsgButton[] s_Question = { MessageView.MsgButton.Button0, MessageView.MsgButton.Button1 };

    static void SetNumber(TextMesh text, int value)
    {
        if (text != null)
            text.text = value.ToString(CultureInfo.InvariantCulture);
    }

    public static int AmountFor(int progress)
    {
        return progress + 10 >= 100 ? Mathf.Max(100 - progress, 0) : 10;
    }

    public static int CostFor(Rival l)
    {
        return 5 * l.level + 10 * l.statA;
    }

    public void Open(Rival l)
    {
        AuiButton[] buttons = { confirmButton, cancelButton };
        foreach (AuiButton button in buttons)
            if (button != null)
            {
                button.passPanelLock = true;
                button.enabled = true;
            }
        gameObject.SetActiveRecursively(true);
        leader = l;
        if (titleText != null)
            titleText.text = UIText.BoostTitle;
        boostAmount = AmountFor(l.endurance);
        boostCost = CostFor(l);
        SetNumber(costText, boostCost);
        SetNumber(amountText, boostAmount);
        SetNumber(energyCostText, GameData.Balance.tableValue2);
        if (confirmButton != null)
            confirmButton.onClick = OnConfirmButton;
        if (cancelButton != null)
            cancelButton.onClick = OnCancelButton;
    }

    public void Close()
    {
        gameObject.SetActiveRecursively(false);
        if (leaderList != null)
            leaderList.SetButtonsEnabled(true);
    }

    CampaignScene Scene()
    {
        return leaderList != null ? leaderList.scene : null;
    }

    void RebuildRows()
    {
        if (leaderList != null)
            leaderList.RefreshRows();
    }

    public void OnConfirmButton(AuiButton button)
    {
        if (leader == null || !GameData.Rivals.rivals.Contains(leader))
        {
            SceneBase.ShowMessage(UIText.LeaderGone, 0);
            RebuildRows();
            Close();
            return;
        }
        HomeState home = GameData.Home;
        if (home.currencyB < boostCost)
        {
            AskGoldStore();
            return;
        }
        int energyCost = GameData.Balance.tableValue2;
        if (home.energy < energyCost)
        {
            SceneBase.ShowMessageButtonsFlagged(UIText.NotEnoughEnergy, 1, false, s_Question, OnEnergyStoreAnswer);
            return;
        }
        home.currencyB -= boostCost;
        home.energy = Mathf.Max(home.energy - energyCost, 0);
        leader.endurance += boostAmount;
        RebuildRows();
        Close();
    }

    public void OnCancelButton(AuiButton button)
    {
        Close();
    }

    public void AskGoldStore()
    {
        SceneBase.ShowMessageButtons(UIText.NotEnoughGold, 0, s_Question, OnGoldStoreAnswer);
    }

    public void OnGoldStoreAnswer(MessageView.MsgButton pressed)
    {
        if (pressed != MessageView.MsgButton.Button0)
            return;
        Close();
        CampaignScene scene = Scene();
        if (scene != null && scene.currencyStore != null)
            scene.currencyStore.Open();
    }

    // The popup stays open behind the energy store.
    public void OnEnergyStoreAnswer(MessageView.MsgButton pressed)
    {
        if (pressed != MessageView.MsgButton.Button0)
            return;
        CampaignScene scene = Scene();
        if (scene != null && scene.energyStore != null)
            scene.energyStore.Open();
    }
}
