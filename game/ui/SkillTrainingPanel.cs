using System.Collections.Generic;
using System.Globalization;
using TovakEngine;

// Training the skills of a tab one level at a time up to level 5, for gold or gems: each slot
// shows the level its skill would reach next, or a max-level mark; a trained skill not yet in
// its tab's loadout takes the loadout's first free place.
public class SkillTrainingPanel : MonoBehaviour
{
    public AuiButton trainButton;
    public SpriteView trainLabel;
    public List<AuiButton> slotButtons = new List<AuiButton>();
    public List<AuiButton> tabButtons = new List<AuiButton>();
    public SpriteView template;
    public SpriteView maxTemplate;
    public SpriteView selectionFrame;
    public List<TextMesh> levelTexts = new List<TextMesh>();
    public TextMesh nameText;
    public TextMesh levelText;
    public TextMesh requirementText;
    public List<TextMesh> statNameTexts = new List<TextMesh>();
    public List<TextMesh> statValueTexts = new List<TextMesh>();
    public TextMesh priceText;
    public SpriteView currencyIcon;
    public CampaignScene scene;
    public List<SpriteView> items = new List<SpriteView>();
    public List<SpriteView> maxMarks = new List<SpriteView>();
    public int tab;
    public int selected;
    // Set in the prefab for the scene controller to wire; the panel never assigns it.
    public AuiButton closeButton;

    const int kTrainSound = 35;
    bool m_BadIdLogged;

    void Start()
    {
        Init();
    }

    public void Init()
    {
        ShowTabStates();
        SceneBase.RefreshTextFonts(transform);
    }

    void ShowTabStates()
    {
        SkillLoadoutRule.ShowTabStates(tabButtons, tab);
    }

    public void Show()
    {
        gameObject.SetActiveRecursively(true);
        OpenTab(0);
    }

    public void Hide()
    {
        gameObject.SetActiveRecursively(false);
    }

    static SpriteView Copy(SpriteView original, Transform parent)
    {
        var copy = (GameObject)Instantiate(original.gameObject);
        copy.transform.parent = parent;
        return (SpriteView)copy.GetComponent(typeof(SpriteView));
    }

    public void OpenTab(int shownTab)
    {
        tab = shownTab;
        ShowTabStates();
        if (items.Count == 0 && template != null && maxTemplate != null)
        {
            Transform parent = template.transform.parent;
            items.Add(template);
            maxMarks.Add(maxTemplate);
            maxTemplate.transform.parent = parent;
            for (int i = 1; i < SkillLoadoutRule.SlotsPerTab; ++i)
            {
                items.Add(Copy(template, parent));
                maxMarks.Add(Copy(maxTemplate, parent));
            }
        }
        ShowList();
        HideDetail();
        if (trainButton != null)
            trainButton.onClick = OnTrainButton;
        SkillLoadoutRule.WireTabs(tabButtons, OnTabButton);
        SceneBase.RefreshTextFonts(transform);
    }

    static T At<T>(List<T> list, int i) where T : class
    {
        return list != null && i >= 0 && i < list.Count ? list[i] : null;
    }

    static void Show(SpriteView view, bool on)
    {
        if (view != null)
            view.SetState(on);
    }

    public void ShowList()
    {
        float z = template != null ? template.transform.localPosition.z : 0f;
        for (int i = 0; i < SkillLoadoutRule.SlotsPerTab; ++i)
        {
            int s = SkillLoadoutRule.SkillId(tab, i);
            SpriteView item = At(items, i);
            SpriteView mark = At(maxMarks, i);
            TextMesh levelTextOf = At(levelTexts, i);
            AuiButton slot = At(slotButtons, i);
            if (s < 0)
            {
                if (!m_BadIdLogged)
                {
                    m_BadIdLogged = true;
                    Debug.Internal_LogFront(SkillLoadoutRule.BadIdLine(tab, i));
                }
                Show(item, false);
                Show(mark, false);
                Show(slot, false);
                if (levelTextOf != null)
                    levelTextOf.text = "";
                continue;
            }
            int l = SkillLoadoutRule.Level(s);
            Vector3 at = slot != null ? slot.transform.localPosition : Vector3.zero;
            if (item != null)
            {
                item.transform.localPosition = new Vector3(at.x, at.y, z);
                item.shown = true;
                item.Refresh(s);
            }
            if (l < SkillLoadoutRule.MaxLevel)
            {
                if (levelTextOf != null)
                    levelTextOf.text = (l + 1).ToString(CultureInfo.InvariantCulture);
                if (slot != null)
                {
                    slot.tag = i;
                    slot.SetState(true);
                    slot.onClick = OnSlotButton;
                }
                Show(mark, false);
                continue;
            }
            if (mark != null)
            {
                mark.transform.localPosition = new Vector3(at.x, at.y, z - 1f);
                mark.SetState(true);
            }
            if (levelTextOf != null)
                levelTextOf.text = "";
            Show(slot, false);
        }
    }

    public void HideDetail()
    {
        SkillLoadoutRule.HideRecord(nameText, levelText, requirementText, priceText, currencyIcon, statNameTexts, statValueTexts,
                                    selectionFrame, trainButton, trainLabel);
    }

    // The record of the selected skill's next level; none at level 5.
    SkillEntry NextRecord(out int s, out int level)
    {
        s = SkillLoadoutRule.SkillId(tab, selected);
        level = SkillLoadoutRule.Level(s);
        return SkillLoadoutRule.Record(s, level + 1);
    }

    public void OnSlotButton(AuiButton button)
    {
        selected = button.tag;
        ShowDetail();
        ShowFrame(button);
    }

    void ShowFrame(AuiButton button)
    {
        if (selectionFrame != null && button != null)
            selectionFrame.ShowOver(button.transform);
    }

    public void ShowDetail()
    {
        HideDetail();
        int s, level;
        SkillEntry record = NextRecord(out s, out level);
        if (record == null)
            return;
        SkillLoadoutRule.ShowRecord(record, nameText, levelText, requirementText, priceText, currencyIcon, statNameTexts,
                                    statValueTexts);
        Show(trainButton, true);
        Show(trainLabel, true);
    }

    public void OnTrainButton(AuiButton button)
    {
        int s, level;
        SkillEntry r = NextRecord(out s, out level);
        if (s < 0 || level >= SkillLoadoutRule.MaxLevel || r == null)
            return;
        if (GameData.Profile.level < r.Col3)
        {
            SceneBase.ShowMessage(UIText.RequiredLevel.Replace(UIText.Placeholder, r.Col3.ToString(CultureInfo.InvariantCulture)), 0);
            return;
        }
        HomeState home = GameData.Home;
        if (r.Col16 == 0)
        {
            if (home.currencyB < r.Col17)
            {
                AskGoldStore();
                return;
            }
            home.currencyB -= r.Col17;
        }
        else
        {
            if (home.currencyA < r.Col17)
            {
                AskGemStore();
                return;
            }
            home.currencyA -= r.Col17;
        }
        SkillLoadoutRule.SetLevel(s, r.Col2);
        GameData.Sounds.PlayByIndex(kTrainSound, Vector3.zero);
        SkillLoadoutRule.Add(tab, s);
        ShowList();
        if (SkillLoadoutRule.Level(s) < SkillLoadoutRule.MaxLevel)
        {
            ShowDetail();
            ShowFrame(At(slotButtons, selected));
        }
        else
            HideDetail();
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
        if (answer != MessageView.MsgButton.Button0)
            return;
        Hide();
        if (scene != null)
            scene.OpenCurrencyStore();
    }

    public void OnTabButton(AuiButton button)
    {
        OpenTab(button.tag);
    }
}
