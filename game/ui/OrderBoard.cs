using System.Collections;
using System.Globalization;
using TovakEngine;

// The town's order board: the current order, accept, decline, cancel and claim.
public class OrderBoard : MonoBehaviour
{
    // Marker materials: offered, under way, completed.
    public static string[] markerMaterialNames = GameLiterals.OrderMarkerMaterials;

    const int ClaimSound = 34;

    public SpriteView statusIcon;
    public AuiButton acceptButton;
    public SpriteView acceptLabel;
    public AuiButton closeButton;
    public AuiButton actionButton;
    public SpriteView actionLabel;
    public TextMesh stateText;
    public TextMesh descriptionText;
    public TextMesh captionA;
    public TextMesh captionB;
    public SpriteView bonusIcon;
    public TextMesh bonusText;
    public TextMesh rewardText;
    public TextMesh durationText;
    public GameObject detailsGroup;
    public GameObject buttonsGroup;
    public BattleUnit heroUnit;
    public GameObject marker;
    public Material[] markerMaterials = new Material[3];

    void Start()
    {
        Setup();
    }

    public void Setup()
    {
        if (acceptButton != null)
            acceptButton.onClick = OnAcceptButton;
        if (actionButton != null)
            actionButton.onClick = OnActionButton;
        SceneBase.RefreshTextFonts(transform);
    }

    // The board marker over a building, lifted by the building's collider height and `lift`; null,
    // with one line, without the prefab, and null without a building. The materials load either
    // way; one that is missing or of another type is none.
    public static GameObject CreateMarker(GameObject building, float lift, string[] materialNames, out Material[] materials)
    {
        materials = new Material[materialNames.Length];
        for (int i = 0; i < materialNames.Length; ++i)
            materials[i] = AssetLoader.Load(GameLiterals.MarkerMaterialFolder, materialNames[i], typeof(Material)) as Material;
        if (building == null)
            return null;
        var prefab = AssetLoader.Load(GameLiterals.BoardMarkerFolder, GameLiterals.BoardMarkerName, typeof(GameObject)) as GameObject;
        if (prefab == null)
        {
            Debug.Internal_LogFront(GameLiterals.BoardMarkerMissingLine + GameLiterals.BoardMarkerFolder +
                                    GameLiterals.Separator + GameLiterals.BoardMarkerName);
            return null;
        }
        var copy = Instantiate(prefab) as GameObject;
        if (copy == null)
            return null;
        Collider collider = building.collider;
        float height = collider != null ? collider.bounds.size.y : 0f;
        copy.transform.position = building.transform.position + new Vector3(0f, height + lift, 0f);
        return copy;
    }

    // Nothing without a marker or its renderer; an index past the materials leaves the material.
    public static void SetMarkerMaterial(GameObject marker, Material[] materials, int index)
    {
        if (marker == null || materials == null || index < 0 || index >= materials.Length)
            return;
        Renderer shown = marker.renderer;
        if (shown != null)
            shown.material = materials[index];
    }

    public void AttachMarker(GameObject building)
    {
        marker = CreateMarker(building, 1.1f, markerMaterialNames, out markerMaterials);
        SetMarkerMaterial(marker, markerMaterials, 0);
    }

    public void RefreshMarker()
    {
        if (marker == null)
            return;
        StageProgress order = GameData.Progress;
        bool exists = order.currentStage != null;
        marker.active = exists;
        if (exists && order.state >= StageProgress.Offered && order.state <= StageProgress.Completed)
            SetMarkerMaterial(marker, markerMaterials, order.state - StageProgress.Offered);
    }

    public void Open()
    {
        gameObject.SetActiveRecursively(true);
        GameData.Progress.Tick(false);
        Render();
    }

    public void Close()
    {
        gameObject.SetActiveRecursively(false);
    }

    static void SetText(TextMesh text, string value)
    {
        if (text != null)
            text.text = value;
    }

    static void Show(SpriteView view, int index)
    {
        if (view != null)
            view.Refresh(index);
    }

    static void ShowShown(SpriteView view, bool show)
    {
        if (view != null)
            view.SetState(show);
    }

    static void SetActive(GameObject group, bool active)
    {
        if (group != null)
            group.SetActiveRecursively(active);
    }

    static string Number(int value)
    {
        return value.ToString(CultureInfo.InvariantCulture);
    }

    static string TerritoryName(int index)
    {
        TroopInfo[] troops = GameData.Troops.troops;
        TroopInfo troop = index >= 0 && index < troops.Length ? troops[index] : null;
        return troop != null ? troop.troopName ?? "" : "";
    }

    static string StatName(int index)
    {
        return index >= 0 && index < 3 ? ((StageStatKind)index).ToString() : "";
    }

    static string PartName(int id)
    {
        PartRecord part = GameData.Parts.Find(0, id);
        return part != null ? part.name ?? "" : "";
    }

    static string UnitName(int index)
    {
        string[] names = UIText.UnitNames;
        return names != null && index >= 0 && index < names.Length ? names[index] ?? "" : "";
    }

    static string SkillName(int index)
    {
        if (index < 0 || index >= GameData.Home.skills.counters.Length)
            return "";
        int entry = index * SkillTable.Steps;
        SkillEntry skill = entry < SkillTable.Entries.Length ? SkillTable.Entries[entry] : null;
        return skill != null ? skill.Col1 ?? "" : "";
    }

    static string Fill(string template, string first, string second)
    {
        string text = (template ?? "").Replace(UIText.Placeholder, first);
        return second != null ? text.Replace(UIText.Placeholder2, second) : text;
    }

    // Null for a kind outside the table: the description stays.
    public static string Describe(StageInfoRow row)
    {
        string amount = Number(row.amount);
        switch ((int)row.kind)
        {
        case 0: return Fill(UIText.OrderText0, TerritoryName(row.target), null);
        case 1: return Fill(UIText.OrderText1, TerritoryName(row.target), amount);
        case 2: return Fill(UIText.OrderText2, TerritoryName(row.target), amount);
        case 3: return Fill(UIText.OrderText3, StatName(row.target), amount);
        case 4: return Fill(UIText.OrderText4, PartName(row.target), null);
        case 5: return Fill(UIText.OrderText5, UnitName(row.target - 101), amount);
        case 6: return Fill(UIText.OrderText6, TerritoryName(row.target), null);
        case 7: return Fill(UIText.OrderText7, SkillName(row.target), amount);
        case 8: return Fill(UIText.OrderText8, Number(row.target), null);
        case 9: return Fill(UIText.OrderText9, Number(row.target), null);
        case 10: return Fill(UIText.OrderText10, Number(row.target), null);
        default: return null;
        }
    }

    public void Render()
    {
        SetText(captionA, UIText.OrderCaptionA);
        SetText(captionB, UIText.OrderCaptionB);
        SetText(stateText, "");
        Show(statusIcon, 0);
        StageProgress order = GameData.Progress;
        StageInfoRow row = order.currentStage;
        if (row == null)
        {
            SetActive(detailsGroup, false);
            SetText(descriptionText, UIText.NoOrder);
            SetActive(buttonsGroup, false);
            return;
        }
        SetActive(detailsGroup, true);
        SetActive(buttonsGroup, true);
        int s = order.state;
        if (s == StageProgress.Running || s == StageProgress.Completed)
        {
            bool running = s == StageProgress.Running;
            Show(statusIcon, running ? 1 : 2);
            SetText(stateText, running ? UIText.OrderUnderWay : UIText.OrderCompleted);
            Show(actionLabel, running ? 1 : 2);
            ShowShown(acceptButton, false);
            ShowShown(acceptLabel, false);
        }
        else
        {
            Show(statusIcon, 0);
            Show(actionLabel, 0);
            ShowShown(acceptButton, true);
            ShowShown(acceptLabel, true);
        }
        string description = Describe(row);
        if (description != null)
            SetText(descriptionText, description);
        SetText(rewardText, Number(row.experienceReward));
        if (row.currencyAReward > 0)
        {
            SetText(bonusText, Number(row.currencyAReward));
            Show(bonusIcon, 0);
        }
        else if (row.currencyBReward > 0)
        {
            SetText(bonusText, Number(row.currencyBReward));
            Show(bonusIcon, 1);
        }
        int days = s == StageProgress.Running ? order.daysLeft : row.days;
        if (s == StageProgress.Completed || days < 1)
            SetText(durationText, "");
        else
            SetText(durationText, Number(days) + GameLiterals.OrderDaySeparator + (days <= 1 ? UIText.Day : UIText.Days));
        RefreshMarker();
    }

    public void OnAcceptButton(AuiButton button)
    {
        GameData.Progress.Begin();
        Render();
    }

    public void OnActionButton(AuiButton button)
    {
        StageProgress order = GameData.Progress;
        int s = order.state;
        if (s == StageProgress.Offered || s == StageProgress.Running)
            order.Cancel();
        else if (s == StageProgress.Completed)
        {
            bool levelled;
            if (order.Claim(out levelled))
            {
                // Without a hero the effect is skipped; the sound still plays.
                if (heroUnit != null)
                {
                    heroUnit.effects = (EffectAnimator)heroUnit.gameObject.GetComponent(typeof(EffectAnimator));
                    if (heroUnit.effects != null)
                        heroUnit.effects.PlayB(1);
                }
                GameData.Sounds.PlayByIndex(ClaimSound, Vector3.zero);
            }
        }
        else
            return;
        Render();
        StartCoroutine("UpdateRoutine");
    }

    // The next order one second after a claim or a cancel.
    IEnumerator UpdateRoutine()
    {
        yield return new WaitForSeconds(1f);
        GameData.Progress.Tick(false);
        Render();
    }
}
