using TovakEngine;

// One floating text of the battle overlay.
public class OverlayTextSlot
{
    public TextMesh text;
    public bool inUse;
    public float rise;
    public Vector3 anchor;
    public Color color;
}

// The battle overlay: floating texts, markers, edge arrows, banners and the message banner.
public class DeployBoard : MonoBehaviour
{
    public TextMesh smallTextTemplate;
    public TextMesh largeTextTemplate;
    public SpriteAnimator hitMarkerTemplate;
    public SpriteAnimator loopMarkerTemplate;
    public SpriteView bannerSprite;
    public SpriteView arrowA;
    public SpriteView arrowB;
    public SpriteView arrowBIcon;
    public SpriteView burstSprite;
    public GameObject messageBanner;
    public TextMesh messageText;
    public Camera uiCamera;
    public Camera battleCamera;
    public OverlayTextSlot[] floatingTexts = new OverlayTextSlot[25];
    public SpriteAnimator[] hitMarkers = new SpriteAnimator[10];
    public SpriteAnimator[] loopMarkers = new SpriteAnimator[10];
    public Transform[] hitTargets = new Transform[10];
    public Transform[] loopTargets = new Transform[10];
    public float[] hitHeights = new float[10];
    public float[] loopHeights = new float[10];
    public Transform trackedA;
    public Transform trackedB;

    // The overlay of the running main scene.
    public static DeployBoard instance;

    // The instance while its object lives: one of a scene that has gone counts as none.
    public static DeployBoard Live()
    {
        return instance != null ? instance : null;
    }

    // The battle units' calls; what they show comes with the battle overlay.
    public void ShowSmallText(Vector3 point, string text) { }
    public void ShowLargeText(Vector3 point, string text, bool critical) { }
    public void ShowHitMarker(Transform followed, float height) { }
    public void ShowLoopMarker(Transform followed, float height) { }
    public void HideLoopMarkers() { }
    public void RefreshLevel() { }
    public void SetTrackedB(Transform followed, int iconState) { }
    public void ShowResult(int reason) { }
}
