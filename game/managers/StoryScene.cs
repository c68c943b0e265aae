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
}
