using System.Collections.Generic;
using System.Globalization;
using System.IO;
using TovakEngine;

// The parts shop of one kind: pages of parts from the shop list, a part's detail, buying with
// gold or gems, and a turning preview of the hero wearing the selected part.
public class PartShopPanel : MonoBehaviour
{
    public SpriteView tabHeader;
    public AuiButton cameraSource;
    public AuiButton buyButton;
    public SpriteView buyLabel;
    public AuiButton previewButton;
    public SpriteView previewLabel;
    public AuiButton previewCloseButton;
    public AuiButton closeButton;
    public SpriteView[] templates = new SpriteView[3];
    public List<AuiButton> slotButtons = new List<AuiButton>();
    public SpriteView selectionFrame;
    public List<AuiButton> pageButtons = new List<AuiButton>();
    public List<TextMesh> countTexts = new List<TextMesh>();
    public List<GameObject> countBadges = new List<GameObject>();
    public TextMesh nameText;
    public TextMesh levelText;
    public List<TextMesh> statNameTexts = new List<TextMesh>();
    public List<TextMesh> statValueTexts = new List<TextMesh>();
    public TextMesh priceText;
    public SpriteView currencyIcon;
    public GameObject previewRoot;
    public GameObject previewAnchor;
    public AttachmentSpawner previewModel;
    public BattleUnit heroUnit;
    public PartStoragePanel storagePanel;
    public CampaignScene scene;
    public List<SpriteView> items = new List<SpriteView>();
    public List<int> itemIds = new List<int>();
    public List<int> itemCounts = new List<int>();
    public int kind;
    public int pageSize = 8;
    public int firstIndex;
    public int selected;
    public bool dragging;
    public Vector3 lastDragPoint;
    public Vector3 dragAreaMin = new Vector3(-293, -120, 0);
    public Vector3 dragAreaMax = new Vector3(-74, 128, 0);
    public bool materialsLoaded;

    // Owned parts of one kind (a stack counts once) the storage holds at most.
    public const int StorageRoom = 24;
    public const int PreviewLayer = 15;
    const int kBuySound = 35;
    const float kBuyButtonX = -94f;
    bool m_PreviewMissingLogged;

    void Start()
    {
        Init();
    }

    public void Init()
    {
        LoadIconMaterials();
        if (closeButton != null)
            closeButton.onClick = OnCloseButton;
        for (int i = 0; i < pageButtons.Count; ++i)
            if (pageButtons[i] != null)
                pageButtons[i].Refresh(i == 0 ? 1 : 0);
        SceneBase.RefreshTextFonts(transform);
    }

    public void LoadIconMaterials()
    {
        if (materialsLoaded)
            return;
        materialsLoaded = true;
        LoadIconLists(templates);
    }

    // The part icons by kind (ids of the icon list by range), each kind's list the states of its
    // template, so a part shows at its place in the catalogue's list of its kind.
    public static void LoadIconLists(SpriteView[] kindTemplates)
    {
        var lists = new[] { new List<Material>(), new List<Material>(), new List<Material>() };
        foreach (int id in HeroPanel.PartIconIds)
            lists[HeroPanel.IconKindOf(id)].Add(HeroPanel.LoadIconMaterial(id));
        for (int k = 0; kindTemplates != null && k < kindTemplates.Length && k < lists.Length; ++k)
            if (kindTemplates[k] != null)
                kindTemplates[k].materials = lists[k].ToArray();
    }

    // The open kind's entries of plain shop-list text, in order: trimmed lines of at least two
    // tab-separated fields, field 0 the kind word (any other word is kind 0), the id and count in
    // fields 2 and 3. A line of the kind without a decimal id and a count of 1 or more is skipped
    // with one log line.
    public static void ReadShopList(string plain, int kind, List<int> ids, List<int> counts)
    {
        var reader = new StringReader(plain ?? "");
        string line;
        int number = 0;
        while ((line = reader.ReadLine()) != null)
        {
            ++number;
            string trimmed = line.Trim();
            if (trimmed.Length == 0)
                continue;
            string[] fields = trimmed.Split('\t');
            if (fields.Length < 2 || PartCatalog.KindOf(fields[0].Trim()) != kind)
                continue;
            int id, count;
            if (fields.Length < 4 ||
                !int.TryParse(fields[2].Trim(), NumberStyles.Integer, CultureInfo.InvariantCulture, out id) ||
                !int.TryParse(fields[3].Trim(), NumberStyles.Integer, CultureInfo.InvariantCulture, out count) || count < 1)
            {
                Debug.Internal_LogFront(GameLiterals.ShopLineSkippedLine + number.ToString(CultureInfo.InvariantCulture));
                continue;
            }
            ids.Add(id);
            counts.Add(count);
        }
    }

    // The stored (enciphered) shop list in place of the asset's; tests set it.
    public static System.Func<string> storedListSource;

    // The deciphered shop list; false, after the decoder's line, when it is missing or does not decipher.
    static bool LoadShopList(out string plain)
    {
        string stored = null;
        if (storedListSource != null)
            stored = storedListSource();
        else
        {
            TextAsset asset = GameTable.Load(GameLiterals.PartShopTable);
            if (asset != null)
                stored = asset.text;
        }
        bool deciphered = false;
        plain = stored != null ? TextAssetCipher.Decode(stored, GameLiterals.TableKey, out deciphered) : "";
        if (!deciphered)
            Debug.Internal_LogFront(GameLiterals.TableErrorLine);
        return deciphered;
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
        itemCounts.Clear();
        string plain;
        if (!LoadShopList(out plain))
            return;
        var ids = new List<int>();
        var counts = new List<int>();
        ReadShopList(plain, kind, ids, counts);
        SpriteView template = kind >= 0 && kind < templates.Length ? templates[kind] : null;
        for (int j = 0; j < ids.Count && template != null; ++j)
        {
            var copy = (GameObject)Instantiate(template.gameObject);
            copy.transform.parent = template.transform.parent;
            var sprite = (SpriteView)copy.GetComponent(typeof(SpriteView));
            sprite.Refresh(GameData.Parts.IndexOf(kind, ids[j]));
            items.Add(sprite);
            itemIds.Add(ids[j]);
            itemCounts.Add(counts[j]);
        }
        pageSize = slotButtons.Count;
        firstIndex = 0;
        ShowPage();
        HideDetail();
        ShowPageButtons(pageButtons, pageSize, items.Count, OnPageButton);
        if (buyButton != null)
            buyButton.onClick = OnBuyButton;
        if (previewButton != null)
            previewButton.onClick = OnPreviewButton;
        if (previewCloseButton != null)
            previewCloseButton.onClick = OnPreviewClose;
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

    // Page button i wired and shown only when the list reaches page i.
    public static void ShowPageButtons(List<AuiButton> pageButtons, int pageSize, int entries, AuiButtonCallback onPage)
    {
        for (int i = 0; i < pageButtons.Count; ++i)
            if (pageButtons[i] != null)
            {
                pageButtons[i].onClick = onPage;
                pageButtons[i].SetState(pageSize * i < entries);
            }
    }

    public void ShowPage()
    {
        float z = templates[0] != null ? templates[0].transform.localPosition.z : 0f;
        ShowItemsPage(items, itemCounts, slotButtons, pageButtons, countBadges, countTexts, firstIndex, pageSize, z, OnSlotButton);
    }

    // The page from entry firstIndex: page-button states by the page, every badge off, the items
    // before and after the page hidden, item j at slot i's local x and y and at z, the slot tagged
    // j, shown and wired; a count badge for counts of 2 or more (none without counts).
    public static void ShowItemsPage(List<SpriteView> items, List<int> counts, List<AuiButton> slotButtons,
                                     List<AuiButton> pageButtons, List<GameObject> countBadges, List<TextMesh> countTexts,
                                     int firstIndex, int pageSize, float z, AuiButtonCallback onSlot)
    {
        // No slot buttons make no pages.
        int page = pageSize > 0 ? firstIndex / pageSize : 0;
        for (int i = 0; i < pageButtons.Count; ++i)
            if (pageButtons[i] != null)
                pageButtons[i].Refresh(i == page ? 1 : 0);
        for (int j = 0; j < firstIndex && j < items.Count; ++j)
            Show(items[j], false);
        foreach (AuiButton slot in slotButtons)
            Show(slot, false);
        foreach (GameObject badge in countBadges)
            if (badge != null)
                badge.SetActiveRecursively(false);
        for (int i = 0, j = firstIndex; i < pageSize && i < slotButtons.Count && j < items.Count; ++i, ++j)
        {
            AuiButton slot = slotButtons[i];
            if (slot == null)
                continue;
            Vector3 at = slot.transform.localPosition;
            items[j].transform.localPosition = new Vector3(at.x, at.y, z);
            items[j].SetState(true);
            slot.tag = j;
            slot.SetState(true);
            slot.onClick = onSlot;
            GameObject badge = i < countBadges.Count ? countBadges[i] : null;
            if (badge == null || counts == null || j >= counts.Count || counts[j] < 2)
                continue;
            if (i < countTexts.Count && countTexts[i] != null)
                countTexts[i].text = counts[j].ToString(CultureInfo.InvariantCulture);
            badge.SetActiveRecursively(true);
        }
        for (int j = System.Math.Max(firstIndex + pageSize, 0); j < items.Count; ++j)
            Show(items[j], false);
    }

    public void OnPageButton(AuiButton button)
    {
        HideDetail();
        firstIndex = pageSize * button.tag;
        ShowPage();
    }

    public void HideDetail()
    {
        Activate(nameText, false);
        Activate(levelText, false);
        PartStatRows.Fill(null, statNameTexts, statValueTexts);
        Activate(priceText, false);
        Show(selectionFrame, false);
        Show(currencyIcon, false);
        if (previewRoot != null)
            previewRoot.SetActiveRecursively(false);
        Show(buyButton, false);
        Show(buyLabel, false);
        Show(previewButton, false);
        Show(previewLabel, false);
    }

    PartRecord SelectedPart()
    {
        return selected >= 0 && selected < itemIds.Count ? GameData.Parts.Find(kind, itemIds[selected]) : null;
    }

    static void PlaceLabel(SpriteView label, AuiButton button)
    {
        if (label == null || button == null)
            return;
        Vector3 at = button.transform.localPosition;
        label.transform.localPosition = new Vector3(at.x, at.y, at.z - 1f);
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
        ShowPartHead(part, nameText, levelText, priceText, currencyIcon);
        int n = itemCounts[selected];
        // A part with neither price shows a price of 0 in gold rather than the last selection's.
        bool gems = part.value2 < 1 && part.value3 >= 1;
        long price = (long)n * (gems ? part.value3 : part.value2 >= 1 ? part.value2 : 0);
        if (priceText != null)
            priceText.text = price.ToString(CultureInfo.InvariantCulture);
        if (currencyIcon != null)
            currencyIcon.Refresh(gems ? 1 : 0);
        PartStatRows.Fill(part, statNameTexts, statValueTexts);
        Show(buyButton, true);
        Show(buyLabel, true);
        if (buyButton != null)
        {
            Vector3 at = buyButton.transform.localPosition;
            buyButton.transform.localPosition = new Vector3(kind == 2 ? 0f : kBuyButtonX, at.y, at.z);
        }
        PlaceLabel(buyLabel, buyButton);
        if (kind != 2)
        {
            Show(previewButton, true);
            Show(previewLabel, true);
        }
    }

    // A selected part's name and level, its price row and currency icon shown.
    public static void ShowPartHead(PartRecord part, TextMesh nameText, TextMesh levelText, TextMesh priceText, SpriteView currencyIcon)
    {
        if (nameText != null)
            nameText.text = part.name;
        if (levelText != null)
            levelText.text = GameLiterals.HeroLevelPrefix + part.value1.ToString(CultureInfo.InvariantCulture);
        Activate(nameText, true);
        Activate(levelText, true);
        Activate(priceText, true);
        Show(currencyIcon, true);
    }

    public void OnBuyButton(AuiButton button)
    {
        PartRecord part = SelectedPart();
        if (part == null)
            return;
        int n = itemCounts[selected];
        HomeState home = GameData.Home;
        if (GameData.Profile.level < part.value1)
        {
            SceneBase.ShowMessage(UIText.RequiredLevel.Replace(UIText.Placeholder, part.value1.ToString(CultureInfo.InvariantCulture)), 0);
            return;
        }
        // In 64 bits: a large count times a large price must not wrap below the purse.
        long gold = (long)n * part.value2, gemCost = (long)n * part.value3;
        if (gold > home.currencyB)
        {
            AskGoldStore();
            return;
        }
        if (gemCost > home.currencyA)
        {
            AskGemStore();
            return;
        }
        bool stacks = kind == 2 && part.classC == 1;
        PartRecord owned = GameData.Equipment.FindById(part.id);
        if (!stacks && owned != null)
        {
            SceneBase.ShowMessage(UIText.AlreadyOwned, 0);
            return;
        }
        PartRecord[] ofKind = GameData.Equipment.GetKind(kind);
        if (ofKind != null && ofKind.Length >= StorageRoom)
        {
            SceneBase.ShowMessage(UIText.StorageFull, 0);
            return;
        }
        // Each price is taken once: the checks above keep both purses at 0 or more.
        home.currencyB -= (int)gold;
        home.currencyA -= (int)gemCost;
        if (stacks && owned != null)
            owned.count += n;
        else if (stacks)
        {
            PartRecord added = GameData.Equipment.Add(kind, part.id);
            if (added != null)
                added.count = n;
        }
        else
            GameData.Equipment.Add(kind, part.id);
        GameData.Sounds.PlayByIndex(kBuySound, Vector3.zero);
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

    public void OnPreviewButton(AuiButton button)
    {
        if (kind == 2)
            return;
        PartRecord part = SelectedPart();
        if (previewRoot != null)
            previewRoot.SetActiveRecursively(true);
        if (previewModel == null)
            previewModel = PartPreview.Create(previewAnchor, HeroPanel.PreviewLayer, ref m_PreviewMissingLogged);
        if (previewModel != null && part != null)
        {
            PartPreview.CopyHeroVariants(previewModel, heroUnit);
            PrefabPool pool = PartPreview.HeroPool(heroUnit);
            if (kind == 0)
                previewModel.Mount(pool, part.classA, part.id);
            else
            {
                previewModel.ShowVariantById(part.classB, part.id);
                int style, id;
                PartPreview.HeroWeapon(heroUnit, out style, out id);
                previewModel.Mount(pool, style, id);
            }
            LayerConstants.SetLayer(previewModel, PreviewLayer);
        }
        if (previewRoot != null)
        {
            Bounds bounds = SceneBase.CalcBounds(previewRoot);
            dragAreaMin = bounds.min;
            dragAreaMax = bounds.max;
        }
    }

    public void OnPreviewClose(AuiButton button)
    {
        if (previewRoot != null)
            previewRoot.SetActiveRecursively(false);
    }

    void Update()
    {
        if (previewRoot == null || !previewRoot.active)
            return;
        Camera camera = cameraSource != null ? cameraSource.camera : null;
        PartPreview.Drag(camera, previewModel, ref dragging, ref lastDragPoint, dragAreaMin, dragAreaMax);
    }

    public void OnCloseButton(AuiButton button)
    {
        Hide();
        if (storagePanel == null)
            return;
        storagePanel.OpenTab(kind);
        storagePanel.Show();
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
