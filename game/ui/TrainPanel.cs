using System.Collections;
using TovakEngine;

// Training of a territory to its next level.
public class TrainPanel : MonoBehaviour
{
    public TextMesh nameText;
    public SpriteView levelSprite;
    public TextMesh levelText;
    public SpriteView nextLevelSprite;
    public TextMesh nextLevelText;
    public TextMesh[] currentValueTexts = new TextMesh[4];
    public TextMesh[] nextValueTexts = new TextMesh[4];
    public TextMesh[] captionTexts = new TextMesh[4];
    public TextMesh energyCostText;
    public TextMesh gemCostText;
    public TextMesh goldCostText;
    public TextMesh durationText;
    public AuiButton startButton;
    public AuiButton finishButton;
    public AuiButton closeButton;
    public GameObject startGroup;
    public GameObject finishGroup;
    public GameObject buttonMarker;
    public TextMesh timerText;
    public SpriteAnimator spinner;
    public TroopInfo territory;
    public int territoryIndex;

    const string RoutineName = GameLiterals.TrainRoutineName;

    bool m_SetUp;

    void Start()
    {
        Initialise();
    }

    // The prefab stores the panel inactive, so its first opening may come before its start.
    public void Initialise()
    {
        if (m_SetUp)
            return;
        m_SetUp = true;
        PanelSupport.Connect(new[] { startButton, finishButton, closeButton },
                             new AuiButtonCallback[] { OnStartButton, OnFinishButton, OnCloseButton });
        if (buttonMarker != null && startButton != null)
        {
            Vector3 at = startButton.transform.position;
            Vector3 own = buttonMarker.transform.position;
            buttonMarker.transform.position = new Vector3(at.x, at.y, own.z);
        }
        string[] captions = { UIText.TrainCaption0, UIText.TrainCaption1, UIText.TrainCaption2, UIText.TrainCaption3 };
        for (int i = 0; i < captions.Length; ++i)
            PanelSupport.SetText(PanelSupport.At(captionTexts, i), captions[i]);
        SceneBase.RefreshTextFonts(transform);
    }

    public void Open(int index)
    {
        Initialise();
        territoryIndex = index;
        PanelSupport.Open(this, null);
        Render();
        if (gameObject.active)
        {
            StopCoroutine(RoutineName);
            StartCoroutine(RoutineName);
        }
    }

    public void Close()
    {
        PanelSupport.Close(this, RoutineName);
    }

    // The row of the next level, or none (with the log line and the panel closed) outside the table.
    TroopStat NextRow()
    {
        TroopStat row = territory != null ? PanelSupport.LevelRow(territory.level) : null;
        if (row == null)
        {
            PanelSupport.LogRefused("training of territory " + PanelSupport.Number(territoryIndex));
            Close();
        }
        return row;
    }

    public void Render()
    {
        territory = GameData.Troops.At(territoryIndex);
        if (territory == null)
        {
            NextRow();
            return;
        }
        PanelSupport.SetText(nameText, territory.troopName);
        int level = territory.level;
        if (level >= TroopInfo.LevelCount)
        {
            Close();
            return;
        }
        TroopStat next = NextRow();
        if (next == null)
            return;
        TroopStat current = PanelSupport.LevelRow(level - 1);
        if (current == null)
        {
            PanelSupport.LogRefused("training of territory " + PanelSupport.Number(territoryIndex));
            Close();
            return;
        }
        PanelSupport.SetText(levelText, GameLiterals.TrainLevelPrefix + PanelSupport.Number(level));
        PanelSupport.SetText(nextLevelText, GameLiterals.TrainLevelPrefix + PanelSupport.Number(level + 1));
        if (levelSprite != null)
            levelSprite.Refresh(level - 1);
        if (nextLevelSprite != null)
        {
            nextLevelSprite.SetState(true);
            nextLevelSprite.Refresh(level);
        }
        int[] shownNow = { current.statValue4, current.statValue5, current.statValue6, current.statValue7 };
        int[] shownNext = { next.statValue4, next.statValue5, next.statValue6, next.statValue7 };
        for (int i = 0; i < 4; ++i)
        {
            PanelSupport.SetText(PanelSupport.At(currentValueTexts, i), PanelSupport.Number(shownNow[i]));
            PanelSupport.SetText(PanelSupport.At(nextValueTexts, i), PanelSupport.Number(shownNext[i]));
        }
        PanelSupport.SetText(energyCostText, PanelSupport.Number(GameData.Balance.tableValue8));
        PanelSupport.SetText(gemCostText, PanelSupport.Number(next.statValue2));
        PanelSupport.SetText(goldCostText, PanelSupport.Number(next.statValue1));
        PanelSupport.SetText(durationText, PanelSupport.DaysText(next.statValue3));
        if (territory.levelUpActive)
        {
            PanelSupport.SetText(timerText, PanelSupport.TimeLeft(UIText.TrainingTimer, territory.levelUpHours));
            PanelSupport.SetActive(startGroup, false);
            PanelSupport.SetActive(finishGroup, true);
            if (spinner != null)
            {
                spinner.SetState(true);
                spinner.PlayFrom(0, true, false);
            }
        }
        else
        {
            PanelSupport.SetActive(startGroup, true);
            PanelSupport.SetActive(finishGroup, false);
            if (spinner != null)
                spinner.Stop(true);
        }
    }

    // The buildings of slots whose required level is the territory's and that do not stand, in slot order.
    public string MissingBuildings()
    {
        var names = new System.Collections.Generic.List<string>();
        for (int i = 0; i < TroopInfo.SkillCount; ++i)
        {
            TroopText d = PanelSupport.SkillRow(i);
            if (d != null && d.skillValue2 == territory.level && territory.skillStates[i] != TroopSkillState.Learned)
                names.Add(PanelSupport.At(UIText.BuildingNames, i));
        }
        return string.Join(GameLiterals.BuildingNameSeparator, names.ToArray());
    }

    public bool CanStart()
    {
        territory = GameData.Troops.At(territoryIndex);
        if (territory == null)
        {
            NextRow();
            return false;
        }
        if (territory.levelUpActive)
        {
            SceneBase.ShowMessage(UIText.AlreadyTraining, 0);
            return false;
        }
        if (territory.level >= TroopInfo.LevelCount)
        {
            SceneBase.ShowMessage(UIText.MaxLevel, 0);
            return false;
        }
        string missing = MissingBuildings();
        if (missing.Length > 0)
        {
            SceneBase.ShowMessage(UIText.BuildingsMissing.Replace(UIText.Placeholder, missing), 0);
            return false;
        }
        if (GameData.Home.energy < GameData.Balance.tableValue8)
        {
            PanelSupport.AskEnergyStore(OnEnergyStoreAnswer);
            return false;
        }
        return true;
    }

    public void OnStartButton(AuiButton button)
    {
        if (!CanStart())
            return;
        TroopStat next = NextRow();
        if (next == null)
            return;
        if (GameData.Home.currencyB < next.statValue1)
        {
            AskGoldStore();
            return;
        }
        // The start refuses silently while a training runs: nothing is paid for it then.
        if (territory.levelUpActive)
        {
            Render();
            return;
        }
        PanelSupport.PayEnergy(GameData.Balance.tableValue8);
        GameData.Home.currencyB -= next.statValue1;
        territory.StartLevelUp();
        Render();
    }

    public void OnFinishButton(AuiButton button)
    {
        territory = GameData.Troops.At(territoryIndex);
        if (territory == null || !territory.levelUpActive)
        {
            SceneBase.ShowMessage(UIText.NoTraining, 0);
            Close();
            return;
        }
        TroopStat next = NextRow();
        if (next == null)
            return;
        if (GameData.Home.currencyA < next.statValue2)
        {
            AskGemStore();
            return;
        }
        GameData.Home.currencyA -= next.statValue2;
        territory.FinishLevelUp();
        Render();
    }

    public void OnCloseButton(AuiButton button)
    {
        Close();
    }

    public void AskGoldStore()
    {
        PanelSupport.AskGoldStore(OnStoreAnswer);
    }

    public void AskGemStore()
    {
        PanelSupport.AskGemStore(OnStoreAnswer);
    }

    public void OnStoreAnswer(MessageView.MsgButton answer)
    {
        PanelSupport.StoreAnswer(answer, Close, PanelSupport.SceneOf(PanelSupport.ParentMap(this)));
    }

    public void OnEnergyStoreAnswer(MessageView.MsgButton answer)
    {
        PanelSupport.EnergyAnswer(answer, PanelSupport.ParentMap(this));
    }

    // Also renders once after the clock ended a training it showed, so the panel does not keep
    // the finished training's timer and old level.
    public IEnumerator RefreshRoutine()
    {
        bool shown = false;
        while (true)
        {
            territory = GameData.Troops.At(territoryIndex);
            bool running = territory != null && territory.levelUpActive;
            if (running || shown)
                Render();
            shown = running;
            yield return new WaitForSeconds(0.5f);
        }
    }
}
