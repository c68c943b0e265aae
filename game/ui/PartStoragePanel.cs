using System.Collections.Generic;
using System.Globalization;
using TovakEngine;

// The owned parts of one kind that neither stack nor are equipped: pages of them, a part's
// detail, and selling it for gold. Its shop button leads to the parts shop of the same kind,
// whose close button leads back here.
public class PartStoragePanel : MonoBehaviour
{
    public SpriteView tabHeader;
    public AuiButton sellButton;
    public SpriteView sellLabel;
    public AuiButton shopButton;
    public SpriteView[] templates = new SpriteView[3];
    public List<AuiButton> slotButtons = new List<AuiButton>();
    public SpriteView selectionFrame;
    public List<AuiButton> pageButtons = new List<AuiButton>();
    public List<GameObject> countBadges = new List<GameObject>();
    public TextMesh nameText;
    public TextMesh levelText;
    public List<TextMesh> statNameTexts = new List<TextMesh>();
    public List<TextMesh> statValueTexts = new List<TextMesh>();
    public TextMesh priceText;
    public SpriteView currencyIcon;
    public PartShopPanel shopPanel;
    public List<SpriteView> items = new List<SpriteView>();
    public List<int> itemIds = new List<int>();
    public int kind;
    public int pageSize = 8;
    public int firstIndex;
    public int selected;
    public bool materialsLoaded;
    // Set in the prefab for the scene controller to wire; the panel never assigns it.
    public AuiButton closeButton;

    void Start()
    {
        Init();
    }

    public void Init()
    {
        LoadIconMaterials();
        if (shopButton != null)
            shopButton.onClick = OnShopButton;
        for (int i = 0; i < pageButtons.Count; ++i)
            if (pageButtons[i] != null)
                pageButtons[i].Refresh(i == 0 ? 1 : 0);
        SceneBase.RefreshTextFonts(transform);
    }

    void LoadIconMaterials()
    {
        if (materialsLoaded)
            return;
        materialsLoaded = true;
        PartShopPanel.LoadIconLists(templates);
    }

    static bool Holds(PartRecord entry, int id)
    {
        return entry != null && entry.id == id;
    }

    // The part's id is held in a weapon slot, a look slot or the extra item slot.
    public static bool IsEquipped(PartRecord part)
    {
        if (part == null)
            return false;
        HomeState home = GameData.Home;
        foreach (PartRecord entry in home.mainSlots)
            if (Holds(entry, part.id))
                return true;
        foreach (PartRecord entry in home.sideSlots)
            if (Holds(entry, part.id))
                return true;
        return Holds(home.specialPart3, part.id);
    }

    public void OpenTab(int tabKind)
    {
        LoadIconMaterials();
        kind = tabKind;
        if (tabHeader != null)
            tabHeader.Refresh(kind);
        foreach (SpriteView item in items)
            if (item != null)
                Destroy(item.gameObject);
        items.Clear();
        itemIds.Clear();
        SpriteView template = kind >= 0 && kind < templates.Length ? templates[kind] : null;
        PartRecord[] owned = GameData.Equipment.GetKind(kind);
        if (owned != null && template != null)
            foreach (PartRecord part in owned)
            {
                if (part == null || part.classC == 1 || IsEquipped(part))
                    continue;
                var copy = (GameObject)Instantiate(template.gameObject);
                copy.transform.parent = template.transform.parent;
                var sprite = (SpriteView)copy.GetComponent(typeof(SpriteView));
                sprite.Refresh(GameData.Parts.IndexOf(kind, part.id));
                items.Add(sprite);
                itemIds.Add(part.id);
            }
        pageSize = slotButtons.Count;
        firstIndex = 0;
        ShowPage();
        HideDetail();
        PartShopPanel.ShowPageButtons(pageButtons, pageSize, items.Count, OnPageButton);
        if (sellButton != null)
            sellButton.onClick = OnSellButton;
    }

    public void ShowPage()
    {
        float z = templates[0] != null ? templates[0].transform.localPosition.z : 0f;
        PartShopPanel.ShowItemsPage(items, null, slotButtons, pageButtons, countBadges, null, firstIndex, pageSize, z,
                                    OnSlotButton);
    }

    public void OnPageButton(AuiButton button)
    {
        HideDetail();
        firstIndex = pageSize * button.tag;
        ShowPage();
    }

    static void Show(SpriteView view, bool on)
    {
        if (view != null)
            view.SetState(on);
    }

    static void Activate(Component text, bool on)
    {
        if (text != null)
            text.gameObject.active = on;
    }

    public void HideDetail()
    {
        Activate(nameText, false);
        Activate(levelText, false);
        PartStatRows.Clear(statNameTexts, statValueTexts);
        Activate(priceText, false);
        Show(selectionFrame, false);
        Show(currencyIcon, false);
        Show(sellButton, false);
        Show(sellLabel, false);
    }

    PartRecord SelectedPart()
    {
        return selected >= 0 && selected < itemIds.Count ? GameData.Parts.Find(kind, itemIds[selected]) : null;
    }

    public void OnSlotButton(AuiButton button)
    {
        selected = button.tag;
        HideDetail();
        if (selectionFrame != null)
            selectionFrame.ShowOver(button.transform);
        PartRecord part = SelectedPart();
        if (part == null)
            return;
        PartShopPanel.ShowPartHead(part, nameText, levelText, priceText, currencyIcon);
        // A part sold for nothing shows 0 in gold rather than the last selection's price.
        if (priceText != null)
            priceText.text = System.Math.Max(part.value4, 0).ToString(CultureInfo.InvariantCulture);
        if (currencyIcon != null)
            currencyIcon.Refresh(0);
        PartStatRows.Fill(part, statNameTexts, statValueTexts);
        Show(sellButton, true);
        Show(sellLabel, true);
    }

    public void OnSellButton(AuiButton button)
    {
        PartRecord part = SelectedPart();
        if (part == null)
            return;
        if (IsEquipped(part))
        {
            OpenTab(kind);
            SceneBase.ShowMessage(UIText.PartInUse, 0);
            return;
        }
        SceneBase.ShowMessageButtonsFlagged(UIText.SellConfirm.Replace(UIText.Placeholder, part.name), 1, false, PanelSupport.Question,
                                            OnSellAnswer);
    }

    public void OnSellAnswer(MessageView.MsgButton answer)
    {
        if (answer != MessageView.MsgButton.Button0)
            return;
        PartRecord part = SelectedPart();
        if (part == null)
            return;
        // A part no longer owned (discarded meanwhile) sells for nothing and leaves the list.
        if (GameData.Equipment.FindById(part.id) == null)
        {
            OpenTab(kind);
            return;
        }
        if (IsEquipped(part))
        {
            OpenTab(kind);
            SceneBase.ShowMessage(UIText.PartInUse, 0);
            return;
        }
        // A negative sell price would take gold for a sale: it sells for nothing.
        GameData.Home.currencyB = HomeState.AddCurrency(GameData.Home.currencyB, System.Math.Max(part.value4, 0));
        GameData.Equipment.Remove(part);
        OpenTab(kind);
    }

    public void OnShopButton(AuiButton button)
    {
        Hide();
        if (shopPanel == null)
            return;
        shopPanel.OpenTab(kind);
        shopPanel.Show();
    }

    public void Show()
    {
        LoadIconMaterials();
        gameObject.SetActiveRecursively(true);
        foreach (SpriteView template in templates)
            Show(template, false);
        ShowPage();
        HideDetail();
    }

    public void Hide()
    {
        gameObject.SetActiveRecursively(false);
    }
}
