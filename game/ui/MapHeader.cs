using System.Collections;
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
