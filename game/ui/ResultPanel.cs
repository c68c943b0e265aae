using System.Collections.Generic;
using System.Globalization;
using TovakEngine;

// The battle result: won or lost, the rank and the gains.
public class ResultPanel : MonoBehaviour
{
    public SpriteView resultTitle;
    public AuiButton okButton;
    public SpriteView resultPicture;
    public List<SpriteView> rankStars = new List<SpriteView>();
    public TextMesh percentText;
    public TextMesh[] gainTexts = new TextMesh[4];
    public Material winMaterial;
    public Material loseMaterial;

    void Start()
    {
        Initialise();
    }

    public void Initialise()
    {
        if (okButton != null)
        {
            okButton.passPanelLock = true;
            okButton.onClick = OnOkButton;
        }
        SceneBase.RefreshTextFonts(transform);
    }

    static void ShowState(SpriteView sprite, int state)
    {
        if (sprite != null)
            sprite.Refresh(state);
    }

    public static string GainText(int gain)
    {
        string digits = gain.ToString(CultureInfo.InvariantCulture);
        return gain > 0 ? GameLiterals.PlusSign + digits : digits;
    }

    // The battlefield's call when a battle has finished; the attack flag is not shown.
    public void ShowResult(bool attacking, bool won, int rating, float experience, int money, int gems, int rank,
                           int percent)
    {
        int state = won ? 0 : 1;
        ShowState(resultTitle, state);
        ShowState(resultPicture, state);
        if (percentText != null)
            percentText.text = won ? GameLiterals.ResultAmountPrefix + percent.ToString(CultureInfo.InvariantCulture) +
                                         GameLiterals.ResultPercentSuffix
                                   : "";
        for (int k = 0; k < rankStars.Count; ++k)
            ShowState(rankStars[k], k < rank ? 0 : 1);
        int[] gains = { rating, (int)experience, money, gems };
        for (int i = 0; i < gainTexts.Length && i < gains.Length; ++i)
        {
            TextMesh text = gainTexts[i];
            if (text == null)
                continue;
            text.text = GainText(gains[i]);
            if (text.renderer != null)
                text.renderer.sharedMaterial = won ? winMaterial : loseMaterial;
        }
        gameObject.SetActiveRecursively(true);
        AuiButton.panelLock = true;
        GameData.Sounds.PlayByIndex(won ? 2 : 3, Vector3.zero);
    }

    public void Close()
    {
        gameObject.SetActiveRecursively(false);
        AuiButton.panelLock = false;
    }

    public void OnOkButton(AuiButton button)
    {
        Close();
        Route();
    }

    // Where a finished battle leads: the short story when the player holds no territory, the
    // full story when no enemy territory is left, else the town view.
    public static void Route()
    {
        if (GameData.Troops.CountByKind(0) == 0)
        {
            StoryScene.fullStory = false;
            SceneBase.LoadLevelWithLoadingScreen(GameLiterals.StoryLevel, 1);
        }
        else if (GameData.Troops.CountByKind(1) == 0)
        {
            StoryScene.fullStory = true;
            SceneBase.LoadLevelWithLoadingScreen(GameLiterals.StoryLevel, 1);
        }
        else
        {
            GameBootstrap.battleMode = 0;
            SceneBase.LoadLevelWithLoadingScreen(GameLiterals.MainLevel, 1);
        }
    }
}
