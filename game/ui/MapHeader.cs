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

    void Start()
    {
        Init();
    }

    // The alert waits hidden until an attack is announced.
    public void Init()
    {
        StartCoroutine("CalendarRoutine");
        if (alertGroup != null)
            alertGroup.SetActiveRecursively(false);
        SceneBase.RefreshTextFonts(transform);
    }

    static void Write(TextMesh text, string value)
    {
        if (text != null)
            text.text = value;
    }

    // Years of twelve 30-day months; languages 1 and 2 write the year first.
    IEnumerator CalendarRoutine()
    {
        while (true)
        {
            int d = GameData.Calendar.day;
            int month = d % 360 / 30;
            string monthName = month < UIText.MonthNames.Length ? UIText.MonthNames[month] : "";
            string year = (d / 360 + 1).ToString(CultureInfo.InvariantCulture);
            Write(dayText, (d % 30 + 1).ToString(CultureInfo.InvariantCulture));
            if (DeviceProfile.language == 1 || DeviceProfile.language == 2)
            {
                Write(yearText, monthName);
                Write(monthText, year + UIText.YearSuffix);
            }
            else
            {
                Write(monthText, monthName);
                Write(yearText, year);
            }
            Write(gemsText, GameData.Home.currencyA.ToString(CultureInfo.InvariantCulture));
            Write(goldText, GameData.Home.currencyB.ToString(CultureInfo.InvariantCulture));
            yield return new WaitForSeconds(0.5f);
        }
    }

    // The alert shows; touches on it neither drag nor tap the map. A later alert keeps the one
    // blink (two would toggle together and stand still).
    public void Show()
    {
        if (alertGroup != null)
        {
            alertGroup.SetActiveRecursively(true);
            if (worldMap != null && worldMap.noDragRects != null && worldMap.noDragRects.Length > 3)
                worldMap.noDragRects[3] = WorldMap.ShownRect(alertGroup);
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
            yield return new WaitForSeconds(0.25f);
        }
    }
}
