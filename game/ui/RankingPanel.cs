using System.Collections;
using System.Globalization;
using TovakEngine;

// One received rank.
public class RankingRow
{
    public int rank;
    public int score;
    public string label = "";
    public string extra = "";
    public int experience;
}

// One row of the ranking on screen.
public class RankingEntry
{
    public GameObject rowObject;
    public TextMesh column1Text;
    public TextMesh column2Text;
    public TextMesh column3Text;
    public TextMesh column4Text;
}

// Pages of the ranking service's ranks.
public class RankingPanel : MonoBehaviour
{
    public const int PageRows = 10;
    const float RowStep = 39f;
    const int MaxLevel = 99;

    public AuiButton closeButton;
    public AuiButton prevButton;
    public AuiButton nextButton;
    public AuiButton topButton;
    public AuiButton myRankButton;
    public SpriteView keySpriteA;
    public SpriteView keySpriteB;
    public Material normalMaterial;
    public Material highlightMaterial;
    public TextMesh statusText;
    public GameObject rowTemplate;
    public RankingEntry[] rowViews = new RankingEntry[PageRows];
    public RankingRow[] rows;
    public string playerKey = "";
    public WebRequester requester;
    public int ownRank;
    public int firstRank;

    bool m_RowsBuilt;

    void Start()
    {
        Init();
    }

    public void Init()
    {
        foreach (AuiButton button in new[] { closeButton, prevButton, nextButton, topButton, myRankButton })
            if (button != null)
                button.passPanelLock = true;
        if (closeButton != null)
            closeButton.onClick = OnCloseButton;
        if (prevButton != null)
            prevButton.onClick = OnPrevButton;
        if (nextButton != null)
            nextButton.onClick = OnNextButton;
        if (topButton != null)
            topButton.onClick = OnTopButton;
        if (myRankButton != null)
            myRankButton.onClick = OnMyRankButton;
        SceneBase.RefreshTextFonts(transform);
    }

    static void Shown(SpriteView view, bool show)
    {
        if (view != null)
            view.SetState(show);
    }

    // Holds the panel lock while open; the key is the player's name, or empty.
    public void Open(string key)
    {
        gameObject.SetActiveRecursively(true);
        AuiButton.panelLock = true;
        playerKey = key ?? "";
        bool keyed = playerKey.Length > 0;
        Shown(myRankButton, keyed);
        Shown(topButton, keyed);
        Shown(keySpriteB, keyed);
        Shown(keySpriteA, keyed);
        ShowRows();
        StartRequest();
    }

    public void Close()
    {
        gameObject.SetActiveRecursively(false);
        AuiButton.panelLock = false;
    }

    public void OnCloseButton(AuiButton button)
    {
        Close();
    }

    public void OnPrevButton(AuiButton button)
    {
        if (firstRank <= 0)
            return;
        firstRank = Mathf.Max(firstRank - PageRows, 0);
        StartRequest();
    }

    public void OnNextButton(AuiButton button)
    {
        firstRank += PageRows;
        StartRequest();
    }

    public void OnTopButton(AuiButton button)
    {
        firstRank = 0;
        StartRequest();
    }

    public void OnMyRankButton(AuiButton button)
    {
        firstRank = MyRankPage(ownRank);
        StartRequest();
    }

    // The first rank of the page that holds the rank (C#'s division truncates toward zero).
    public static int MyRankPage(int rank)
    {
        return Mathf.Max((rank - 1) / PageRows * PageRows, 0);
    }

    // Only the latest request may answer: a slower earlier page would replace the newer one.
    void StartRequest()
    {
        StopCoroutine("RequestRoutine");
        if (requester != null)
            requester.StopRequests();
        if (gameObject.active)
            StartCoroutine("RequestRoutine");
    }

    void SetPagingEnabled(bool enable)
    {
        foreach (AuiButton button in new[] { prevButton, nextButton, topButton, myRankButton })
            if (button != null)
                button.enabled = enable;
    }

    IEnumerator RequestRoutine()
    {
        SetPagingEnabled(false);
        if (statusText != null)
            statusText.text = UIText.RankingLoading;
        ownRank = 0;
        rows = null;
        ShowRows();
        yield return null;
        if (requester == null)
            requester = (WebRequester)gameObject.AddComponent(typeof(WebRequester));
        requester.Download(GameLiterals.WebGameWord, playerKey, firstRank, PageRows, OnRankingResult);
    }

    // The page's own rank (row 0) and its rows (at most a page); false for an answer whose count
    // is negative or reaches past any of the five columns read: the service's data is not trusted.
    public static bool ReadPage(int count, int[] a, int[] b, string[] d, string[] e, int[] f, out int own,
                                out RankingRow[] page)
    {
        own = 0;
        page = null;
        if (count < 0 || a == null || b == null || d == null || e == null || f == null || a.Length < count ||
            b.Length < count || d.Length < count || e.Length < count || f.Length < count)
            return false;
        if (count > 0)
            own = a[0];
        if (count > 1)
        {
            int n = Mathf.Min(count - 1, PageRows);
            page = new RankingRow[n];
            for (int i = 1; i <= n; ++i)
                page[i - 1] = new RankingRow {
                    rank = a[i],
                    score = b[i],
                    experience = f[i],
                    extra = e[i] ?? "",
                    label = GameLiterals.HeroLevelPrefix + LevelFromExperience(f[i]).ToString(CultureInfo.InvariantCulture) +
                            GameLiterals.RankingSeparator + (d[i] ?? ""),
                };
        }
        return true;
    }

    public void OnRankingResult(bool failed, int count, int[] a, int[] b, string[] c, string[] d, string[] e, int[] f,
                                string[] g, float[] h)
    {
        SetPagingEnabled(true);
        int own;
        RankingRow[] page;
        if (failed || !ReadPage(count, a, b, d, e, f, out own, out page))
        {
            if (statusText != null)
                statusText.text = UIText.RankingFailed;
            return;
        }
        if (count > 0)
            ownRank = own;
        if (page != null)
            rows = page;
        if (statusText != null)
            statusText.text = "";
        ShowRows();
        // An empty page past the top steps back until it finds rows or the top.
        if (firstRank > 0 && count < 2)
        {
            firstRank = Mathf.Max(firstRank - PageRows, 0);
            StartRequest();
        }
    }

    // Stops at level 99 and at the end of a shorter level table.
    public static int LevelFromExperience(int x)
    {
        int level = 1;
        DataRowC[] table = GameData.LevelRows;
        while (x > 0)
        {
            DataRowC row = table != null && level < table.Length ? table[level] : null;
            if (row == null)
                break;
            x -= row.experienceToNext;
            if (x < 0)
                break;
            ++level;
            if (level >= MaxLevel)
                break;
        }
        return level;
    }

    static TextMesh Column(Transform row, string name)
    {
        Transform child = row.FindFront(name);
        return child != null ? child.GetComponent(typeof(TextMesh)) as TextMesh : null;
    }

    static RankingEntry Entry(GameObject row)
    {
        string[] names = GameLiterals.RankingColumnNames;
        Transform t = row.transform;
        return new RankingEntry {
            rowObject = row,
            column1Text = Column(t, names[0]),
            column2Text = Column(t, names[1]),
            column3Text = Column(t, names[2]),
            column4Text = Column(t, names[3]),
        };
    }

    // Row 0 is the template; the others are copies under its parent, a step lower each.
    void BuildRows()
    {
        m_RowsBuilt = true;
        rowViews = new RankingEntry[PageRows];
        if (rowTemplate == null)
            return;
        Transform template = rowTemplate.transform;
        Transform parent = template.parent;
        for (int i = 0; i < PageRows; ++i)
        {
            GameObject row = rowTemplate;
            if (i > 0)
            {
                row = Instantiate(rowTemplate) as GameObject;
                if (row == null)
                    continue;
                Transform t = row.transform;
                t.parent = parent;
                t.localPosition = template.localPosition - new Vector3(0f, RowStep * i, 0f);
                t.localRotation = template.localRotation;
                t.localScale = template.localScale;
            }
            rowViews[i] = Entry(row);
        }
    }

    static void SetColumn(TextMesh text, string value, Material material)
    {
        if (text == null)
            return;
        text.text = value;
        Renderer shown = text.renderer;
        if (shown != null)
            shown.sharedMaterial = material;
    }

    public void ShowRows()
    {
        if (!m_RowsBuilt)
            BuildRows();
        int shown = rows != null ? Mathf.Min(rows.Length, PageRows) : 0;
        for (int i = 0; i < rowViews.Length; ++i)
        {
            RankingEntry view = rowViews[i];
            if (view == null || view.rowObject == null)
                continue;
            if (i >= shown || rows[i] == null)
            {
                view.rowObject.SetActiveRecursively(false);
                continue;
            }
            RankingRow row = rows[i];
            view.rowObject.SetActiveRecursively(true);
            Material material = row.rank == ownRank ? highlightMaterial : normalMaterial;
            SetColumn(view.column1Text, row.score.ToString(CultureInfo.InvariantCulture), material);
            SetColumn(view.column2Text, row.label, material);
            SetColumn(view.column3Text, row.experience.ToString(CultureInfo.InvariantCulture), material);
            SetColumn(view.column4Text, row.extra, material);
        }
        SceneBase.RefreshTextFonts(transform);
    }
}
