using TovakEngine;

// The screen shown while a level loads: a looping animation, a tip and a picture. It survives the
// load, carries the ad banner and removes itself 0.5 s after the new level runs; a newer one
// replaces it at once.
public class LoadingScreen : MonoBehaviour
{
    const float kLingerSeconds = 0.5f;
    const int kLargeBannerPosition = 1;
    const int kSmallBannerPosition = 2;

    public SpriteAnimator animator;
    public TextMesh tipText;
    public SpriteView picture;
    public bool levelLoaded;
    public float elapsed;

    // The loading screen on display.
    public static GameObject current;

    public void Show(int kind)
    {
        if (current != null && current != gameObject)
            Destroy(current);
        current = gameObject;
        if (tipText != null)
        {
            if (kind == 0 || kind == 1)
                tipText.text = TipLists.RandomFirstTip();
            else if (kind == 2)
                tipText.text = TipLists.RandomSecondTip();
        }
        if (animator != null)
            animator.Play(true, false);
        levelLoaded = false;
        elapsed = 0f;
        if (picture != null)
            picture.Refresh(Random.RandomRangeIntFront(0, picture.GetStateCount()));
        DontDestroyOnLoad(gameObject);
        StoreLib.PlaceBanner(DeviceProfile.largeScreen ? kLargeBannerPosition : kSmallBannerPosition);
        SceneBase.RefreshAllTextFonts();
    }

    void Update()
    {
        Tick();
    }

    public void Tick()
    {
        if (!Application.isLoadingLevel)
            levelLoaded = true;
        if (!levelLoaded)
            return;
        elapsed += Time.deltaTime;
        if (elapsed > kLingerSeconds)
        {
            if (current == gameObject)
                current = null;
            Destroy(gameObject);
            StoreLib.HideBanner();
        }
    }
}
