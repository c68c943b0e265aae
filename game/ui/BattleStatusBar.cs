using System.Collections;
using System.Globalization;
using TovakEngine;

// The battle's status: troops left on both sides, time left, target and fortress gauge.
public class BattleStatusBar : MonoBehaviour
{
    public TextMesh ownTotalText;
    public TextMesh otherTotalText;
    public TextMesh timeText;
    public TextMesh targetNameText;
    public SpriteView fortressGauge;
    public BattleField battlefield;

    public const float PassSeconds = 0.5f;

    void Start()
    {
        Init();
    }

    public void Init()
    {
        if (fortressGauge != null)
            fortressGauge.ownMaterials = true;
        StartCoroutine("StatusRoutine");
        SceneBase.RefreshTextFonts(transform);
    }

    // A prefab cannot hold the scene's battlefield: without one the bootstrap's is used.
    public BattleField Field()
    {
        return battlefield != null ? battlefield : GameBootstrap.battleField;
    }

    IEnumerator StatusRoutine()
    {
        BattleUnit fortress = null;
        while (true)
        {
            BattleField field = Field();
            // The battle may not be set up yet: the pass is tried again next time.
            if (fortress == null && field != null)
                fortress = field.fortress;
            if (field != null && fortress != null)
                ShowStatus(field, fortress);
            yield return new WaitForSeconds(PassSeconds);
        }
    }

    static int Total(int[,] alive, int side)
    {
        int total = 0;
        for (int s = 0; s < alive.GetLength(1); ++s)
            total += alive[side, s];
        return total;
    }

    public void ShowStatus(BattleField field, BattleUnit fortress)
    {
        DataRowA setup = GameData.Current;
        int own = setup != null && setup.playerAttacks ? 0 : 1;
        int[,] alive = field.record.alive;
        if (ownTotalText != null)
            ownTotalText.text = Total(alive, own).ToString(CultureInfo.InvariantCulture);
        if (otherTotalText != null)
            otherTotalText.text = Total(alive, 1 - own).ToString(CultureInfo.InvariantCulture);
        if (targetNameText != null && setup != null && setup.defender != null)
            targetNameText.text = setup.defender.troopName;
        if (fortressGauge != null)
        {
            UnitStats stats = fortress.stats;
            fortressGauge.uvRect = new Rect(0f, 0f, HeroGaugePanel.Fraction(stats.life, stats.GetMaxLife()), 1f);
            fortressGauge.Refresh(0);
        }
        int left = (int)(GameData.Balance.missionValue - field.elapsed);
        if (left < 0)
            left = 0;
        if (timeText != null)
            timeText.text = string.Format(CultureInfo.InvariantCulture, GameLiterals.BattleTimeFormat, left / 60, left % 60);
    }
}
