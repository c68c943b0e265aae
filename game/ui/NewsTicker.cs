using System.Collections;
using TovakEngine;

// The lines of new messages that scroll over the map.
public class NewsTicker : MonoBehaviour
{
    public TextMesh[] lineTexts;
    public SpriteView[] lineBacks;
    public Material[] kindMaterials;
    public int[] lineAges;

    public const float PassSeconds = 0.5f;
    public const int MaxAge = 20;

    void Start()
    {
        Init();
    }

    int LineCount()
    {
        return lineTexts != null ? lineTexts.Length : 0;
    }

    SpriteView Back(int line)
    {
        return lineBacks != null && line < lineBacks.Length ? lineBacks[line] : null;
    }

    public void Init()
    {
        if (DeviceProfile.largeScreen)
            transform.localScale = new Vector3(0.7f, 0.7f, 1f);
        lineAges = new int[LineCount()];
        for (int i = 0; i < LineCount(); ++i)
        {
            if (lineTexts[i] != null)
                lineTexts[i].gameObject.active = false;
            if (Back(i) != null)
                Back(i).SetState(false);
        }
        StartCoroutine("TickRoutine");
        SceneBase.RefreshTextFonts(transform);
    }

    // A parent shown with all its children (the map's Show) wakes the lines the ticker holds off
    // and their backgrounds' quads: those never filled, or aged out, go back off.
    public void HideIdleLines()
    {
        for (int i = 0; i < LineCount(); ++i)
        {
            if (lineTexts[i] == null)
                continue;
            bool idle = string.IsNullOrEmpty(lineTexts[i].text) || (lineAges != null && i < lineAges.Length && lineAges[i] > MaxAge);
            if (!idle)
                continue;
            lineTexts[i].gameObject.active = false;
            if (Back(i) != null)
                Back(i).SetState(false);
        }
    }

    IEnumerator TickRoutine()
    {
        while (true)
        {
            yield return new WaitForSeconds(PassSeconds);
            Pass();
        }
    }

    bool Active(int line)
    {
        return lineTexts[line] != null && lineTexts[line].gameObject.active;
    }

    // The background ends at the text's left edge, never further left than -450.
    public void PlaceBack(int line)
    {
        SpriteView back = Back(line);
        if (back == null || lineTexts[line] == null)
            return;
        float scale = transform.localScale.x;
        if (scale == 0f)
            scale = 1f;
        float width = lineTexts[line].renderer != null ? lineTexts[line].renderer.bounds.size.x : 0f;
        Vector3 local = back.transform.localPosition;
        local.x = Mathf.Max(400f - width / scale, -450f);
        back.transform.localPosition = local;
    }

    void ShowLine(int line)
    {
        lineTexts[line].gameObject.active = true;
        if (Back(line) != null)
            Back(line).SetState(true);
        PlaceBack(line);
    }

    public void Pass()
    {
        int lines = LineCount();
        MessageLine[] entries = GameData.Messages.UnshownLines();
        if (entries.Length > 0 && lines > 0)
        {
            int active = 0;
            for (int i = 0; i < lines; ++i)
                if (Active(i))
                    ++active;
            int n = System.Math.Min(entries.Length, lines);
            for (int j = active - 1; j >= 0; --j)
            {
                if (j + n >= lines || lineTexts[j] == null || lineTexts[j + n] == null)
                    continue;
                lineTexts[j + n].text = lineTexts[j].text;
                lineTexts[j + n].renderer.sharedMaterial = lineTexts[j].renderer.sharedMaterial;
                ShowLine(j + n);
                lineAges[j + n] = lineAges[j];
            }
            for (int k = 0; k < n; ++k)
            {
                if (lineTexts[k] == null)
                    continue;
                MessageLine entry = entries[k];
                lineTexts[k].text = entry.title;
                // A level without its material keeps the line's material.
                if (kindMaterials != null && entry.level >= 0 && entry.level < kindMaterials.Length &&
                    kindMaterials[entry.level] != null)
                    lineTexts[k].renderer.sharedMaterial = kindMaterials[entry.level];
                else
                    Debug.LogWarningObject(GameLiterals.NewsNoMaterialLine + entry.level);
                ShowLine(k);
                lineAges[k] = 0;
                entry.shown = true;
            }
            SceneBase.RefreshTextFonts(transform);
        }
        for (int i = 0; i < lines; ++i)
        {
            if (!Active(i))
                continue;
            if (++lineAges[i] > MaxAge)
            {
                lineTexts[i].gameObject.active = false;
                if (Back(i) != null)
                    Back(i).SetState(false);
            }
        }
    }
}
