using System.Collections.Generic;
using System.Globalization;
using TovakEngine;

// The hero's equipment, status, training and preview. This file: the panel's fields, opening and
// closing, start-up and the equipment side (the grid of owned parts of one kind, the selected
// part's detail, equipping, discarding, the equipped-slot icons and the weapon-slot buttons);
// HeroPanelStatus.cs holds the status side.
public partial class HeroPanel : MonoBehaviour
{
    // The part ids that have icons; an id's icon index is its place here.
    public static List<int> PartIconIds = new List<int>(GameLiterals.PartIconIds);

    public AuiButton closeButton;
    public AuiButton[] slotButtons;
    public AuiButton[] kindButtons = new AuiButton[3];
    public AuiButton[] pageButtons;
    public AuiButton equipButton;
    public SpriteView equipLabel;
    public AuiButton[] weaponSlotButtons;
    public AuiButton discardButton;
    public SpriteView iconTemplate;
    public Component[] slotAnchors = new Component[9];
    public SpriteView[] equippedMarks;
    public SpriteView selectionFrame;
    public TextMesh[] countTexts;
    public GameObject[] countBadges;
    public TextMesh[] stackCountTexts = new TextMesh[2];
    public GameObject[] stackCountBadges = new GameObject[2];
    public TextMesh nameText;
    public TextMesh levelText;
    public TextMesh[] statNameTexts;
    public TextMesh[] statValueTexts;
    public List<SpriteView> items = new List<SpriteView>();
    public SpriteView[] slotIconsA = new SpriteView[3];
    public SpriteView[] slotIconsB = new SpriteView[3];
    public SpriteView slotIconC;
    public SpriteView slotIconD;
    public SpriteView slotIconE;
    public PartRecord selectedPart;
    public int kind;
    public int firstIndex;
    public bool listBuilt;
    public bool materialsLoaded;

    // One page of the grid.
    public const int CellsPerPage = 8;
    const int kEquipSound = 5;

    public static int IconIndexOf(int id)
    {
        return PartIconIds.IndexOf(id);
    }

    // The icon material of a part id (prefix, the kind word of its range, the id), or none when it
    // does not load as a material.
    public static Material LoadIconMaterial(int id)
    {
        string name = GameLiterals.PartIconPrefix + GameLiterals.PartIconKindWords[IconKindOf(id)] +
                      id.ToString(CultureInfo.InvariantCulture);
        return AssetLoader.Load(GameLiterals.PartIconFolder, name, typeof(Material)) as Material;
    }

    public static int IconKindOf(int id)
    {
        return id < 200 ? 0 : id < 300 ? 1 : 2;
    }

    public void LoadIconMaterials()
    {
        if (materialsLoaded)
            return;
        materialsLoaded = true;
        var loaded = new Material[PartIconIds.Count];
        for (int i = 0; i < loaded.Length; ++i)
            loaded[i] = LoadIconMaterial(PartIconIds[i]);
        if (iconTemplate != null)
            iconTemplate.materials = loaded;
    }

    void Start()
    {
        Init();
    }

    static void Wire(AuiButton button, AuiButtonCallback callback)
    {
        if (button != null)
            button.onClick = callback;
    }

    static void Wire(AuiButton[] buttons, AuiButtonCallback callback, bool tagged)
    {
        if (buttons == null)
            return;
        for (int i = 0; i < buttons.Length; ++i)
            if (buttons[i] != null)
            {
                buttons[i].onClick = callback;
                if (tagged)
                    buttons[i].tag = i;
            }
    }

    public void Init()
    {
        LoadIconMaterials();
        AuiButton.SetPassPanelLockRecursive(transform);
        Wire(kindButtons, SelectKind, true);
        if (kindButtons != null && kind >= 0 && kind < kindButtons.Length && kindButtons[kind] != null)
            SelectKind(kindButtons[kind]);
        Wire(slotButtons, OnSlotButton, false);
        Wire(pageButtons, OnPageButton, true);
        Wire(closeButton, OnCloseButton);
        Wire(equipButton, OnEquipButton);
        Wire(discardButton, OnDiscardButton);
        WireTraining();
        Wire(weaponSlotButtons, OnWeaponSlotButton, true);
        if (iconTemplate != null)
            iconTemplate.SetState(false);
        BuildList();
        CreateSlotIcons();
        ShowPage();
        ShowDetail();
        ShowStatus();
        RefreshPreview();
        WriteCaptions();
        SceneBase.RefreshTextFonts(transform);
    }

    public void Open()
    {
        LoadIconMaterials();
        gameObject.SetActiveRecursively(true);
        AuiButton.panelLock = true;
        if (listBuilt)
        {
            BuildList();
            ShowPage();
            ShowDetail();
            ShowStatus();
            RefreshPreview();
        }
        ShowPointsBadge();
        if (trainingPanel != null)
            trainingPanel.SetActiveRecursively(false);
    }

    // A scene closing all its panels may find the training sub-panel open: it is closed first, so
    // the next opening does not find every button disabled.
    public void Close()
    {
        if (trainingPanel != null && trainingPanel.active)
            CloseTraining();
        gameObject.SetActiveRecursively(false);
        AuiButton.panelLock = false;
    }

    public void OnCloseButton(AuiButton button)
    {
        Close();
    }

    public void SelectKind(AuiButton button)
    {
        kind = button.tag;
        firstIndex = 0;
        selectedPart = null;
        if (kindButtons != null)
            for (int i = 0; i < kindButtons.Length; ++i)
                if (kindButtons[i] != null)
                {
                    kindButtons[i].enabled = i != kind;
                    kindButtons[i].Refresh(i == kind ? 1 : 0);
                }
        listBuilt = false;
        BuildList();
        ShowPage();
        ShowDetail();
    }

    SpriteView CopyOfTemplate(Transform parent)
    {
        var copy = (GameObject)Instantiate(iconTemplate.gameObject);
        copy.transform.parent = parent;
        return (SpriteView)copy.GetComponent(typeof(SpriteView));
    }

    // Every icon but the template itself goes; the template stands for record 0 only when that
    // record has an icon, and stays hidden otherwise.
    public void BuildList()
    {
        listBuilt = true;
        foreach (SpriteView icon in items)
            if (icon != null && icon != iconTemplate)
                Destroy(icon.gameObject);
        items.Clear();
        firstIndex = 0;
        if (iconTemplate == null)
            return;
        bool templateUsed = false;
        PartRecord[] owned = GameData.Equipment.GetKind(kind) ?? new PartRecord[0];
        for (int p = 0; p < owned.Length; ++p)
        {
            int index = IconIndexOf(owned[p].id);
            if (index < 0)
                continue;
            SpriteView icon = p == 0 ? iconTemplate : CopyOfTemplate(iconTemplate.transform.parent);
            templateUsed |= p == 0;
            icon.Refresh(index);
            items.Add(icon);
        }
        if (!templateUsed)
            iconTemplate.SetState(false);
    }

    public void CreateSlotIcons()
    {
        if (iconTemplate == null)
            return;
        Transform root = iconTemplate.transform.root;
        var made = new SpriteView[9];
        for (int i = 0; i < made.Length; ++i)
        {
            made[i] = CopyOfTemplate(root);
            Component anchor = slotAnchors != null && i < slotAnchors.Length ? slotAnchors[i] : null;
            if (anchor != null)
            {
                Vector3 at = anchor.transform.position;
                made[i].transform.position = new Vector3(at.x, at.y, at.z - 1f);
            }
        }
        for (int i = 0; i < 3; ++i)
        {
            slotIconsA[i] = made[i];
            slotIconsB[i] = made[3 + i];
        }
        slotIconD = made[6];
        slotIconE = made[7];
        slotIconC = made[8];
    }

    static void Hide(SpriteView view)
    {
        if (view != null)
            view.SetState(false);
    }

    static void Show(SpriteView view, bool on)
    {
        if (view != null)
            view.SetState(on);
    }

    static bool Holds(PartRecord entry, int id)
    {
        return entry != null && entry.id == id;
    }

    void Mark(int n, Vector3 cell)
    {
        if (equippedMarks == null || n >= equippedMarks.Length || equippedMarks[n] == null)
            return;
        equippedMarks[n].transform.localPosition = new Vector3(cell.x - 25f, cell.y + 30f, cell.z - 4f);
        equippedMarks[n].SetState(true);
    }

    public void ShowPage()
    {
        int page = firstIndex / CellsPerPage;
        if (pageButtons != null)
            for (int i = 0; i < pageButtons.Length; ++i)
                if (pageButtons[i] != null)
                    pageButtons[i].Refresh(i == page ? 1 : 0);
        Hide(selectionFrame);
        if (equippedMarks != null)
            foreach (SpriteView mark in equippedMarks)
                Hide(mark);
        if (slotButtons != null)
            foreach (AuiButton cell in slotButtons)
                if (cell != null)
                    cell.enabled = false;
        if (countBadges != null)
            foreach (GameObject badge in countBadges)
                if (badge != null)
                    badge.SetActiveRecursively(false);
        HomeState home = GameData.Home;
        for (int l = 0; l < items.Count; ++l)
        {
            SpriteView icon = items[l];
            int r = l - firstIndex;
            if (r < 0 || r >= CellsPerPage || slotButtons == null || r >= slotButtons.Length || slotButtons[r] == null)
            {
                Hide(icon);
                continue;
            }
            AuiButton cell = slotButtons[r];
            Vector3 at = cell.transform.localPosition;
            icon.SetState(true);
            icon.transform.localPosition = new Vector3(at.x, at.y, at.z - 1f);
            cell.enabled = true;
            int id = icon.state >= 0 && icon.state < PartIconIds.Count ? PartIconIds[icon.state] : -1;
            cell.tag = id;
            PartRecord owned = GameData.Equipment.FindById(id);
            GameObject badge = countBadges != null && r < countBadges.Length ? countBadges[r] : null;
            if (badge != null)
            {
                bool many = owned != null && owned.count > 1;
                if (many && countTexts != null && r < countTexts.Length && countTexts[r] != null)
                    countTexts[r].text = owned.count.ToString(CultureInfo.InvariantCulture);
                badge.SetActiveRecursively(many);
            }
            if (selectedPart != null && selectedPart.id == id && selectionFrame != null)
            {
                selectionFrame.transform.localPosition = new Vector3(at.x, at.y, at.z - 3f);
                selectionFrame.SetState(true);
            }
            for (int n = 0; n < home.mainSlots.Length; ++n)
                if (Holds(home.mainSlots[n], id))
                    Mark(n, at);
            for (int n = 0; n < home.sideSlots.Length; ++n)
                if (Holds(home.sideSlots[n], id))
                    Mark(n, at);
            if (Holds(home.specialPart3, id))
                Mark(0, at);
            if (Holds(home.specialPart1, id))
                Mark(1, at);
            if (Holds(home.specialPart2, id))
                Mark(2, at);
        }
    }

    public void OnPageButton(AuiButton button)
    {
        firstIndex = CellsPerPage * button.tag;
        selectedPart = null;
        ShowPage();
        ShowDetail();
    }

    public void OnSlotButton(AuiButton button)
    {
        selectedPart = GameData.Parts.Find(kind, button.tag);
        ShowPage();
        ShowDetail();
    }

    public void ShowDetail()
    {
        PartRecord s = selectedPart;
        bool has = s != null;
        if (nameText != null)
            nameText.gameObject.active = has;
        if (levelText != null)
            levelText.gameObject.active = has;
        Show(equipButton, has);
        Show(equipLabel, has);
        Show(discardButton, has);
        PartStatRows.Fill(null, statNameTexts, statValueTexts);
        if (!has)
            return;
        if (equipLabel != null)
            equipLabel.Refresh(s.kind == 1 ? 1 : 0);
        if (nameText != null)
            nameText.text = s.name;
        if (levelText != null)
            levelText.text = GameLiterals.HeroLevelPrefix + s.value1.ToString(CultureInfo.InvariantCulture);
        PartStatRows.Fill(s, statNameTexts, statValueTexts);
    }

    // A part no owned record holds (discarded while still shown) is neither worn nor discarded.
    bool SelectionOwned()
    {
        return selectedPart != null && GameData.Equipment.FindById(selectedPart.id) != null;
    }

    public void OnEquipButton(AuiButton button)
    {
        PartRecord s = selectedPart;
        if (!SelectionOwned())
            return;
        if (GameData.Profile.level < s.value1)
        {
            SceneBase.ShowMessage(UIText.LevelTooLow, 0);
            return;
        }
        HomeState home = GameData.Home;
        switch (s.kind)
        {
        case 0:
            if (heroUnit != null)
                heroUnit.SetAction(s.classA, s.id);
            RefreshPreview();
            if (s.classA >= 1 && s.classA <= 3)
            {
                home.mainSlots[s.classA - 1] = s;
                GameData.Profile.weaponSlot = s.classA - 1;
            }
            break;
        case 1:
            AttachmentSpawner spawner = PartPreview.HeroSpawner(heroUnit);
            if (spawner != null)
                spawner.ShowVariantById(s.classB, s.id);
            RefreshPreview();
            if (s.classB >= 0 && s.classB < home.sideSlots.Length)
                home.sideSlots[s.classB] = s;
            break;
        case 2:
            if (s.classC == 0)
                home.specialPart3 = s;
            else if (s.id == 400 || s.id == 401)
                home.specialPart1 = GameData.Equipment.FindById(s.id);
            else if (s.id == 410 || s.id == 411)
                home.specialPart2 = GameData.Equipment.FindById(s.id);
            break;
        }
        ShowPage();
        ShowStatus();
        GameData.Sounds.PlayByIndex(kEquipSound, Vector3.zero);
    }

    static bool Undiscardable(int id)
    {
        return id == 400 || id == 401 || id == 410 || id == 411;
    }

    public void OnDiscardButton(AuiButton button)
    {
        PartRecord s = selectedPart;
        if (!SelectionOwned())
            return;
        if (Undiscardable(s.id))
        {
            SceneBase.ShowMessage(UIText.CannotDiscard, 0);
            return;
        }
        if (PartStoragePanel.IsEquipped(s))
        {
            SceneBase.ShowMessage(UIText.DiscardEquipped, 0);
            return;
        }
        SceneBase.ShowMessageButtonsFlagged(UIText.DiscardConfirm.Replace(UIText.Placeholder, s.name), 1, false,
                                            new[] { MessageView.MsgButton.Button0, MessageView.MsgButton.Button1 },
                                            OnDiscardAnswer);
    }

    public void OnDiscardAnswer(MessageView.MsgButton answer)
    {
        if (answer != MessageView.MsgButton.Button0 || selectedPart == null)
            return;
        GameData.Equipment.Remove(selectedPart);
        listBuilt = false;
        BuildList();
        ShowPage();
        ShowDetail();
        ShowStatus();
        RefreshPreview();
    }

    // The pressed slot's part goes into the hero's hand and is the one its totals count.
    public void OnWeaponSlotButton(AuiButton button)
    {
        HomeState home = GameData.Home;
        int n = button.tag;
        PartRecord p = n >= 0 && n < home.mainSlots.Length ? home.mainSlots[n] : null;
        if (p == null)
            return;
        if (heroUnit != null)
            heroUnit.SetAction(p.classA, p.id);
        GameData.Profile.weaponSlot = n;
        RefreshPreview();
        ShowStatus();
    }
}
