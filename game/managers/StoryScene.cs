using System.Collections;
using TovakEngine;

// The closing story of a campaign that was won or lost, then a new campaign.
public class StoryScene : SceneBase
{
    public GameObject page1;
    public GameObject page2;
    public GameObject page3;
    public GameObject page4;
    public GameObject textBox1;
    public GameObject textBox2;
    public TextMesh text1;
    public TextMesh text2;
    public TextMesh text3;
    public TextMesh text4;
    public SpriteAnimator tapAnimation;
    public SpriteView tapSprite;
    public AuiButton button1;
    public AuiButton button2;
    public bool tapped;

    // True when the campaign was won (no enemy territory left), false when it was lost.
    public static bool fullStory = true;

    // The tap target on page 3 (world units, bounds inclusive) and the text boxes' slide.
    public const float TapLeft = -75f;
    public const float TapRight = 70f;
    public const float TapBottom = -140f;
    public const float TapTop = 38f;
    const float kSlideLowY = -128f;
    const float kSlideSpeed = 200f;
    const float kSlideDelay = 0.5f;
    const int kEndSound = 42;

    static void SetActive(GameObject target, bool on)
    {
        if (target != null)
            target.SetActiveRecursively(on);
    }

    static void SetText(TextMesh text, string value)
    {
        if (text != null)
            text.text = value;
    }

    public override void SetupScene()
    {
        if (button1 != null)
            button1.onClick = OnButton1;
        if (button2 != null)
            button2.onClick = OnButton2;
        TitleScene.PlayTitleMusic(gameObject);
        GameBootstrap.EnsureStarted();
        foreach (GameObject page in new[] { page1, page2, page3, page4 })
            SetActive(page, false);
        if (fullStory)
        {
            SetActive(page1, true);
            StartCoroutine("SlideIn", textBox1);
            SetText(text1, UIText.StoryText1);
            SetText(text2, UIText.StoryText2);
            SetText(text3, UIText.StoryText3);
            SetText(text4, UIText.StoryText4);
        }
        else
        {
            SetActive(page3, true);
            StartCoroutine("SlideIn", textBox2);
            SetText(text3, UIText.ShortStoryText3);
            SetText(text4, UIText.ShortStoryText4);
        }
        RefreshAllTextFonts();
    }

    public void OnButton1(AuiButton button)
    {
        if (fullStory)
        {
            SetActive(page1, false);
            SetActive(page2, true);
        }
        RefreshAllTextFonts();
    }

    public void OnButton2(AuiButton button)
    {
        if (fullStory)
        {
            SetActive(page2, false);
            SetActive(page3, true);
            if (tapAnimation != null)
            {
                tapAnimation.SetState(true);
                tapAnimation.Play(true, false);
            }
            if (tapSprite != null)
                tapSprite.SetState(false);
        }
        RefreshAllTextFonts();
    }

    public static bool InTapTarget(float x, float y)
    {
        return x >= TapLeft && x <= TapRight && y >= TapBottom && y <= TapTop;
    }

    void Update()
    {
        Tick();
    }

    public void Tick()
    {
        if (tapped || page3 == null || !page3.active || !Input.GetMouseButtonDown(0))
            return;
        if (button1 == null || button1.camera == null)
            return;
        Vector3 point = button1.camera.ScreenToWorldPoint(Input.mousePosition);
        Tap(point.x, point.y);
    }

    // A press on page 3 at a world point: inside the target it ends the story, once.
    public void Tap(float x, float y)
    {
        if (tapped || !InTapTarget(x, y))
            return;
        if (tapAnimation != null)
            tapAnimation.SetState(false);
        if (tapSprite != null)
            tapSprite.SetState(true);
        if (tapAnimation != null)
            tapAnimation.PlayFrom(0, false, true);
        tapped = true;
        StartCoroutine("Finish");
    }

    static void SetLocalY(GameObject box, float y)
    {
        Vector3 p = box.transform.localPosition;
        box.transform.localPosition = new Vector3(p.x, y, p.z);
    }

    IEnumerator SlideIn(GameObject box)
    {
        if (box == null)
            yield break;
        float y = kSlideLowY;
        SetLocalY(box, y);
        yield return new WaitForSeconds(kSlideDelay);
        while (y < 0f)
        {
            y = Mathf.Min(y + kSlideSpeed * Time.deltaTime, 0f);
            SetLocalY(box, y);
            yield return null;
        }
    }

    IEnumerator SlideOut(GameObject box)
    {
        if (box == null)
            yield break;
        float y = 0f;
        SetLocalY(box, y);
        while (y > kSlideLowY)
        {
            y = Mathf.Max(y - kSlideSpeed * Time.deltaTime, kSlideLowY);
            SetLocalY(box, y);
            yield return null;
        }
    }

    IEnumerator Finish()
    {
        StopCoroutine("SlideIn");
        StartCoroutine("SlideOut", textBox2);
        yield return new WaitForSeconds(1f);
        SetActive(page3, false);
        SetActive(page4, true);
        RefreshAllTextFonts();
        GameData.Sounds.PlayByIndex(kEndSound, Vector3.zero);
        yield return new WaitForSeconds(2f);
        // Not saved here: the next save writes the new campaign.
        GameData.ResetAll();
        GameBootstrap.battleMode = 0;
        LoadLevelWithLoadingScreen(GameLiterals.MainLevel, 1);
    }
}
