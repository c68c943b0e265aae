using System.Collections.Generic;
using System.Globalization;
using TovakEngine;

// The learned skills of a tab with their levels and a mark on those in the tab's loadout; the
// equip button takes the selected skill in or out. Modal: while shown only its buttons press.
public class SkillLoadoutPanel : MonoBehaviour
{
    public AuiButton closeButton;
    public AuiButton equipButton;
    public SpriteView equipState;
    public List<AuiButton> slotButtons = new List<AuiButton>();
    public List<AuiButton> tabButtons = new List<AuiButton>();
    public SpriteView template;
    public SpriteView selectionFrame;
    public List<SpriteView> equippedMarks = new List<SpriteView>();
    public List<TextMesh> levelTexts = new List<TextMesh>();
    public TextMesh nameText;
    public TextMesh levelText;
    public TextMesh requirementText;
    public List<TextMesh> statNameTexts = new List<TextMesh>();
    public List<TextMesh> statValueTexts = new List<TextMesh>();
    public TextMesh priceText;
    public SpriteView currencyIcon;
    public List<SpriteView> items = new List<SpriteView>();
    public int tab;
    public int selected;

    const int kToggleSound = 41;
    bool m_BadIdLogged;

    void Start()
    {
        Init();
    }

    // At the behaviour's start; also at every showing, before its buttons have started, so the
    // lock set there never holds back the panel's own buttons.
    public void Init()
    {
        AuiButton.SetPassPanelLockRecursive(transform);
        if (closeButton != null)
            closeButton.onClick = OnCloseButton;
        ShowTabStates();
    }

    void ShowTabStates()
    {
        SkillLoadoutRule.ShowTabStates(tabButtons, tab);
    }

    public void Show()
    {
        Init();
        gameObject.SetActiveRecursively(true);
        AuiButton.panelLock = true;
        OpenTab(0);
    }

    public void Hide()
    {
        gameObject.SetActiveRecursively(false);
        AuiButton.panelLock = false;
    }

    public void OnCloseButton(AuiButton button)
    {
        Hide();
    }

    public void OpenTab(int shownTab)
    {
        tab = shownTab;
        if (items.Count == 0 && template != null)
        {
            items.Add(template);
            for (int i = 1; i < SkillLoadoutRule.SlotsPerTab; ++i)
            {
                var copy = (GameObject)Instantiate(template.gameObject);
                copy.transform.parent = template.transform.parent;
                items.Add((SpriteView)copy.GetComponent(typeof(SpriteView)));
            }
        }
        ShowList();
        HideDetail();
        if (equipButton != null)
            equipButton.onClick = OnEquipButton;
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

    int SkillAt(int slot)
    {
        int s = SkillLoadoutRule.SkillId(tab, slot);
        if (s < 0 && !m_BadIdLogged)
        {
            m_BadIdLogged = true;
            Debug.Internal_LogFront(SkillLoadoutRule.BadIdLine(tab, slot));
        }
        return s;
    }

    public void ShowList()
    {
        ShowTabStates();
        float z = template != null ? template.transform.localPosition.z : 0f;
        for (int i = 0; i < SkillLoadoutRule.SlotsPerTab; ++i)
        {
            int s = SkillAt(i);
            int l = SkillLoadoutRule.Level(s);
            SpriteView item = At(items, i);
            TextMesh levelTextOf = At(levelTexts, i);
            AuiButton slot = At(slotButtons, i);
            SpriteView mark = At(equippedMarks, i);
            if (l < 1)
            {
                Show(item, false);
                if (levelTextOf != null)
                    levelTextOf.text = "";
                Show(slot, false);
                Show(mark, false);
                continue;
            }
            if (item != null && slot != null)
            {
                Vector3 at = slot.transform.localPosition;
                item.transform.localPosition = new Vector3(at.x, at.y, z);
            }
            if (item != null)
            {
                item.shown = true;
                item.Refresh(s);
            }
            if (levelTextOf != null)
                levelTextOf.text = l.ToString(CultureInfo.InvariantCulture);
            if (slot != null)
            {
                slot.tag = i;
                slot.SetState(true);
                slot.onClick = OnSlotButton;
            }
            Show(mark, SkillLoadoutRule.InLoadout(tab, s));
        }
    }

    public void HideDetail()
    {
        SkillLoadoutRule.HideRecord(nameText, levelText, requirementText, priceText, currencyIcon, statNameTexts, statValueTexts,
                                    selectionFrame, equipButton, equipState);
    }

    public void OnSlotButton(AuiButton button)
    {
        selected = button.tag;
        HideDetail();
        if (selectionFrame != null)
            selectionFrame.ShowOver(button.transform);
        int s = SkillLoadoutRule.SkillId(tab, selected);
        SkillEntry record = SkillLoadoutRule.Record(s, SkillLoadoutRule.Level(s));
        if (record == null)
            return;
        SkillLoadoutRule.ShowRecord(record, nameText, levelText, requirementText, priceText, currencyIcon, statNameTexts,
                                    statValueTexts);
        Show(equipButton, true);
        if (equipState != null)
        {
            equipState.shown = true;
            equipState.Refresh(SkillLoadoutRule.InLoadout(tab, s) ? 1 : 0);
        }
    }

    public void OnEquipButton(AuiButton button)
    {
        int s = SkillLoadoutRule.SkillId(tab, selected);
        if (s < 0)
            return;
        int shownState;
        if (SkillLoadoutRule.Remove(tab, s))
            shownState = 0;
        else if (SkillLoadoutRule.Add(tab, s))
            shownState = 1;
        else
            return;
        if (equipState != null)
            equipState.Refresh(shownState);
        ShowList();
        GameData.Sounds.PlayByIndex(kToggleSound, Vector3.zero);
    }

    public void OnTabButton(AuiButton button)
    {
        OpenTab(button.tag);
    }
}
