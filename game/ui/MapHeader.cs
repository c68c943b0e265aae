using System.Collections;
using System.Globalization;
using TovakEngine;

// The map's header: date, gems and gold, and the alert of an enemy attack with its countdown.
public class MapHeader : MonoBehaviour
{
    public TextMesh dayText;
    public TextMesh monthText;
    public TextMesh yearText;
    public TextMesh gemsText;
    public TextMesh goldText;
    public GameObject alertGroup;
    public Component blinkTarget;
    public WorldMap worldMap;
    public AuiButton alertButton;
    public SpriteView levelSprite;
    public TextMesh targetNameText;
    public TextMesh countdownText;

    public const float CalendarSeconds = 0.5f;
    public const float BlinkSeconds = 0.25f;

    void Start()
    {
        Init();
    }

    public void Init()
    {
        StartCoroutine("CalendarRoutine");
        if (alertGroup != null)
            alertGroup.SetActiveRecursively(false);
        SceneBase.RefreshTextFonts(transform);
    }

    IEnumerator CalendarRoutine()
    {
        while (true)
        {
            ShowDate();
            yield return new WaitForSeconds(CalendarSeconds);
        }
    }

    // Years of twelve 30-day months; languages 1 and 2 put the month last and the year first.
    public void ShowDate()
    {
        int d = System.Math.Max(0, GameData.Calendar.day);
        int month = d % 360 / 30;
        string year = (d / 360 + 1).ToString(CultureInfo.InvariantCulture);
        string[] names = UIText.MonthNames;
        string monthName = names != null && month < names.Length && names[month] != null ? names[month] : "";
        bool yearFirst = DeviceProfile.language == 1 || DeviceProfile.language == 2;
        SetText(dayText, (d % 30 + 1).ToString(CultureInfo.InvariantCulture));
        SetText(monthText, yearFirst ? year + UIText.YearSuffix : monthName);
        SetText(yearText, yearFirst ? monthName : year);
        SetText(gemsText, GameData.Home.currencyA.ToString(CultureInfo.InvariantCulture));
        SetText(goldText, GameData.Home.currencyB.ToString(CultureInfo.InvariantCulture));
    }

    static void SetText(TextMesh mesh, string text)
    {
        if (mesh != null)
            mesh.text = text;
    }

    // A repeated announcement restarts the one blink rather than adding a second that cancels it.
    public void Show()
    {
        if (alertGroup != null)
        {
            alertGroup.SetActiveRecursively(true);
            if (worldMap != null && worldMap.noDragRects != null && worldMap.noDragRects.Length > 3)
                worldMap.noDragRects[3] = SceneBase.CalcRect(alertGroup);
        }
        StopCoroutine("BlinkRoutine");
        StartCoroutine("BlinkRoutine");
    }

    IEnumerator BlinkRoutine()
    {
        while (true)
        {
            if (blinkTarget != null)
            {
                GameObject blinking = blinkTarget.gameObject;
                blinking.active = !blinking.active;
            }
            yield return new WaitForSeconds(BlinkSeconds);
        }
    }
}
