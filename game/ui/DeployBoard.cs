using System.Collections;
using TovakEngine;

// One floating text of the battle overlay.
public class OverlayTextSlot
{
    public TextMesh text;
    public bool inUse;
    public float rise;
    public Vector3 anchor;
    // Its alpha is also the text's remaining life in seconds.
    public Color color;
}

// The battle overlay: floating texts, markers, edge arrows, banners and the message banner, each
// placed by projecting a world point through the battle camera into the interface camera.
public class DeployBoard : MonoBehaviour
{
    public const int SmallTexts = 20;
    public const int TextSlots = 25;
    public const int MarkerSlots = 10;
    const float kRiseSpeed = 100f;
    const float kArrowInset = 16f;
    const float kIconInset = 40f;
    const float kIconBeyond = 200f;
    const float kBurstOffset = 80f;
    const float kBurstStart = 0.1f;
    const float kBurstPeak = 1.5f;
    const float kBurstSettle = 1.2f;
    const float kBurstRate = 10f;
    const float kBurstHold = 0.5f;
    const float kBannerY = 60f;
    const float kBannerSmallest = 0.5f;
    const float kBannerRate = 1.5f;
    const float kBannerHold = 0.7f;
    const float kBannerFlight = 800f;
    const float kMessageShownY = -371f;
    const float kMessageHiddenY = -498f;
    const float kMessageSpeed = 300f;
    const float kMessageHold = 2.5f;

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
    public OverlayTextSlot[] floatingTexts = new OverlayTextSlot[TextSlots];
    public SpriteAnimator[] hitMarkers = new SpriteAnimator[MarkerSlots];
    public SpriteAnimator[] loopMarkers = new SpriteAnimator[MarkerSlots];
    public Transform[] hitTargets = new Transform[MarkerSlots];
    public Transform[] loopTargets = new Transform[MarkerSlots];
    public float[] hitHeights = new float[MarkerSlots];
    public float[] loopHeights = new float[MarkerSlots];
    public Transform trackedA;
    public Transform trackedB;

    // The overlay of the running main scene.
    public static DeployBoard instance;

    // The instance while its object lives: one of a scene that has gone counts as none.
    public static DeployBoard Live()
    {
        return instance != null ? instance : null;
    }

    Vector3 m_BurstPoint;

    void Start()
    {
        Init();
    }

    static T CopyUnder<T>(T template) where T : Component
    {
        var copy = (T)Instantiate(template);
        copy.transform.parent = template.transform.parent;
        copy.transform.position = template.transform.position;
        return copy;
    }

    static void Hide(SpriteView sprite)
    {
        Show(sprite, false);
    }

    // Only a change refreshes the sprite: the per-frame steps then allocate nothing.
    static void Show(SpriteView sprite, bool shown)
    {
        if (sprite != null && sprite.IsShown() != shown)
            sprite.SetState(shown);
    }

    public void Init()
    {
        instance = this;
        floatingTexts = new OverlayTextSlot[TextSlots];
        for (int i = 0; i < TextSlots; ++i)
        {
            TextMesh template = i < SmallTexts ? smallTextTemplate : largeTextTemplate;
            var slot = new OverlayTextSlot();
            floatingTexts[i] = slot;
            if (template == null)
                continue;
            slot.text = CopyUnder(template);
            Renderer source = template.renderer;
            Renderer own = slot.text.renderer;
            if (source != null && own != null && source.material != null)
            {
                var material = new Material(source.material);
                own.sharedMaterial = material;
                slot.color = material.color;
            }
            slot.text.gameObject.active = false;
        }
        if (smallTextTemplate != null)
            smallTextTemplate.gameObject.active = false;
        if (largeTextTemplate != null)
            largeTextTemplate.gameObject.active = false;
        hitMarkers = Markers(hitMarkerTemplate);
        loopMarkers = Markers(loopMarkerTemplate);
        hitTargets = new Transform[MarkerSlots];
        loopTargets = new Transform[MarkerSlots];
        hitHeights = new float[MarkerSlots];
        loopHeights = new float[MarkerSlots];
        foreach (SpriteView sprite in new[] { arrowA, arrowB, arrowBIcon, burstSprite, bannerSprite })
            Hide(sprite);
        if (messageBanner != null)
            messageBanner.SetActiveRecursively(false);
        SceneBase.RefreshTextFonts(transform);
    }

    static SpriteAnimator[] Markers(SpriteAnimator template)
    {
        var markers = new SpriteAnimator[MarkerSlots];
        if (template == null)
            return markers;
        markers[0] = template;
        for (int i = 1; i < MarkerSlots; ++i)
            markers[i] = CopyUnder(template);
        foreach (SpriteAnimator marker in markers)
        {
            marker.SetState(false);
            marker.gameObject.active = false;
        }
        return markers;
    }

    bool Cameras()
    {
        return uiCamera != null && battleCamera != null;
    }

    // False when the point is behind the battle camera; else its interface x and y.
    bool Project(Vector3 point, out Vector2 at)
    {
        at = Vector2.zero;
        Vector3 s = battleCamera.WorldToScreenPoint(point);
        if (s.z <= 0f)
            return false;
        Vector3 u = uiCamera.ScreenToWorldPoint(s);
        at = new Vector2(u.x, u.y);
        return true;
    }

    static void PlaceAt(Transform item, Vector2 at)
    {
        item.position = new Vector3(at.x, at.y, item.position.z);
    }

    // ---- Floating texts ------------------------------------------------------------------------

    public void ShowSmallText(Vector3 point, string text)
    {
        if (!Cameras())
            return;
        for (int i = 0; i < SmallTexts; ++i)
            if (floatingTexts[i] != null && !floatingTexts[i].inUse)
            {
                ShowText(i, point, text, 1f);
                return;
            }
    }

    public void ShowLargeText(Vector3 point, string text, bool critical)
    {
        if (!Cameras())
            return;
        for (int i = SmallTexts; i < TextSlots; ++i)
            if (floatingTexts[i] != null && !floatingTexts[i].inUse)
            {
                ShowText(i, point, text, critical ? 2f : 1f);
                if (critical)
                {
                    StopCoroutine("BurstRoutine");
                    m_BurstPoint = point;
                    StartCoroutine("BurstRoutine");
                }
                return;
            }
    }

    public void ShowText(int index, Vector3 point, string text, float scale)
    {
        OverlayTextSlot slot = floatingTexts[index];
        if (slot == null || slot.inUse || slot.text == null)
            return;
        slot.inUse = true;
        slot.color.a = 1f;
        slot.text.text = text;
        slot.text.gameObject.active = true;
        slot.anchor = point;
        slot.rise = 0f;
        Vector2 at;
        if (!Project(point, out at))
            return;
        PlaceAt(slot.text.transform, at);
        slot.text.transform.localScale = new Vector3(scale, scale, 1f);
    }

    void UpdateTexts(float dt)
    {
        foreach (OverlayTextSlot slot in floatingTexts)
        {
            if (slot == null || !slot.inUse || slot.text == null)
                continue;
            slot.color.a -= dt;
            if (slot.color.a < 0f)
            {
                slot.text.gameObject.active = false;
                slot.inUse = false;
                continue;
            }
            slot.rise += kRiseSpeed * dt;
            Vector2 at;
            if (battleCamera != null && Project(slot.anchor, out at))
                PlaceAt(slot.text.transform, new Vector2(at.x, at.y + slot.rise));
        }
    }

    IEnumerator BurstRoutine()
    {
        float scale = kBurstStart;
        Vector2 at = Vector2.zero;
        if (burstSprite != null && battleCamera != null && Project(m_BurstPoint, out at))
        {
            PlaceAt(burstSprite.transform, new Vector2(at.x + kBurstOffset, at.y));
            burstSprite.transform.localScale = new Vector3(scale, scale, 0f);
            burstSprite.SetState(true);
        }
        if (burstSprite == null)
            yield break;
        while (scale < kBurstPeak)
        {
            yield return null;
            scale = Mathf.Min(scale + kBurstRate * Time.deltaTime, kBurstPeak);
            burstSprite.transform.localScale = new Vector3(scale, scale, 1f);
        }
        while (scale > kBurstSettle)
        {
            yield return null;
            scale = Mathf.Max(scale - kBurstRate * Time.deltaTime, kBurstSettle);
            burstSprite.transform.localScale = new Vector3(scale, scale, 1f);
        }
        yield return new WaitForSeconds(kBurstHold);
        burstSprite.SetState(false);
    }

    // ---- Markers -------------------------------------------------------------------------------

    public void ShowHitMarker(Transform followed, float height)
    {
        StartMarker(hitMarkers, hitTargets, hitHeights, followed, height, false);
    }

    public void ShowLoopMarker(Transform followed, float height)
    {
        StartMarker(loopMarkers, loopTargets, loopHeights, followed, height, true);
    }

    void StartMarker(SpriteAnimator[] markers, Transform[] targets, float[] heights, Transform followed, float height,
                     bool looping)
    {
        if (!Cameras() || markers == null)
            return;
        for (int i = 0; i < MarkerSlots; ++i)
        {
            SpriteAnimator marker = markers[i];
            if (marker == null || marker.gameObject.active)
                continue;
            targets[i] = followed;
            heights[i] = height;
            if (looping)
                marker.Play(true, false);
            else
                marker.PlayFrom(0, false, true);
            marker.gameObject.active = true;
            PlaceMarker(marker, followed, height, !looping);
            return;
        }
    }

    static void Retire(SpriteAnimator marker)
    {
        marker.SetState(false);
        marker.gameObject.active = false;
    }

    // A marker whose object has gone is hidden.
    void PlaceMarker(SpriteAnimator marker, Transform followed, float height, bool oneShot)
    {
        if (followed == null)
        {
            Retire(marker);
            return;
        }
        Vector3 point = followed.position;
        point.y += height;
        Vector2 at = Vector2.zero;
        bool inFront = battleCamera != null && Project(point, out at);
        Show(marker, inFront);
        if (inFront)
            PlaceAt(marker.transform, at);
        if (oneShot && marker.state >= marker.GetStateCount() - 1)
            Retire(marker);
    }

    public void HideLoopMarkers()
    {
        if (loopMarkers == null)
            return;
        foreach (SpriteAnimator marker in loopMarkers)
            if (marker != null && marker.gameObject.active)
                Retire(marker);
    }

    // ---- Edge arrows ---------------------------------------------------------------------------

    public void SetTrackedA(Transform followed)
    {
        trackedA = followed;
    }

    public void SetTrackedB(Transform followed, int iconState)
    {
        trackedB = followed;
        if (arrowBIcon != null)
            arrowBIcon.Refresh(iconState);
        if (followed == null)
        {
            Hide(arrowB);
            Hide(arrowBIcon);
        }
    }

    // Where an arrow at the screen edge stands for an object out of view, and its turn about the
    // screen's normal; false when the object is in view.
    public static bool EdgeArrow(Vector2 at, float depth, out Vector2 arrow, out float turn)
    {
        float halfW = ScreenLayout.GetDesignWidth() / 2f;
        float halfH = ScreenLayout.GetDesignHeight() / 2f;
        arrow = at;
        turn = 0f;
        if (at.x >= -halfW && at.x <= halfW && at.y >= -halfH && at.y <= halfH && depth >= 0f)
            return false;
        float x = at.x;
        float y = at.y;
        if (depth < 0f)
        {
            y = -halfH + kArrowInset;
            x = -x;
        }
        x = Mathf.Clamp(x, -halfW + kArrowInset, halfW - kArrowInset);
        y = Mathf.Clamp(y, -halfH + kArrowInset, halfH - kArrowInset);
        arrow = new Vector2(x, y);
        turn = -Quaternion.LookRotation(new Vector3(x, 0f, y)).eulerAngles.y;
        return true;
    }

    public static Vector2 IconBeside(Vector2 arrow)
    {
        float x = arrow.x < -kIconBeyond ? arrow.x + kIconInset : arrow.x > kIconBeyond ? arrow.x - kIconInset : arrow.x;
        float y = arrow.y < -kIconBeyond ? arrow.y + kIconInset : arrow.y > kIconBeyond ? arrow.y - kIconInset : arrow.y;
        return new Vector2(x, y);
    }

    // A tracked object that has gone hides its arrow and is no longer tracked.
    void UpdateArrow(SpriteView arrow, ref Transform tracked, SpriteView icon)
    {
        if (ReferenceEquals(tracked, null))
            return;
        if (tracked == null)
        {
            tracked = null;
            Hide(arrow);
            Hide(icon);
            return;
        }
        if (arrow == null || battleCamera == null)
            return;
        Vector3 s = battleCamera.WorldToScreenPoint(tracked.position);
        Vector3 u = uiCamera.ScreenToWorldPoint(s);
        Vector2 at;
        float turn;
        if (!EdgeArrow(new Vector2(u.x, u.y), s.z, out at, out turn))
        {
            Hide(arrow);
            Hide(icon);
            return;
        }
        Show(arrow, true);
        PlaceAt(arrow.transform, at);
        arrow.transform.localRotation = Quaternion.Euler(0f, 0f, turn);
        if (icon == null)
            return;
        Vector2 beside = IconBeside(at);
        icon.transform.position = new Vector3(beside.x, beside.y, arrow.transform.position.z);
        Show(icon, true);
    }

    // ---- Banners -------------------------------------------------------------------------------

    public void RefreshLevel()
    {
        StartCoroutine("BannerRoutine");
    }

    void BannerLook(float scale, float alpha)
    {
        bannerSprite.transform.localScale = new Vector3(scale, scale, 1f);
        Material[] materials = bannerSprite.materials;
        if (materials != null && materials.Length > 0 && materials[0] != null)
            materials[0].SetColor(GameLiterals.SplashColourProperty, new Color(1f, 1f, 1f, alpha));
    }

    static void SetLocalY(Transform item, float y)
    {
        Vector3 p = item.localPosition;
        item.localPosition = new Vector3(p.x, y, p.z);
    }

    IEnumerator BannerRoutine()
    {
        if (bannerSprite == null)
            yield break;
        bannerSprite.SetState(true);
        SetLocalY(bannerSprite.transform, kBannerY);
        BannerLook(1f, 0f);
        float s = 1f;
        while (s > kBannerSmallest)
        {
            yield return null;
            s = Mathf.Max(s - kBannerRate * Time.deltaTime, kBannerSmallest);
            BannerLook(s, 1f - 2f * (s - kBannerSmallest));
        }
        BannerLook(s, 1f);
        yield return new WaitForSeconds(kBannerHold);
        while (s < 1f)
        {
            yield return null;
            s = Mathf.Min(s + kBannerRate * Time.deltaTime, 1f);
            SetLocalY(bannerSprite.transform, bannerSprite.transform.localPosition.y + kBannerFlight * Time.deltaTime);
            BannerLook(s, 1f - 2f * (s - kBannerSmallest));
        }
        BannerLook(s, 1f);
        bannerSprite.SetState(false);
    }

    // Told the banner's text each time a result shows (the probe's; null without one).
    public static System.Action<string> resultHook;

    // Reasons 0 to 3 set their text; any other keeps the last one.
    public void ShowResult(int reason)
    {
        string[] texts = { UIText.ResultReason0, UIText.ResultReason1, UIText.ResultReason2, UIText.ResultReason3 };
        if (messageText != null && reason >= 0 && reason < texts.Length)
            messageText.text = texts[reason];
        if (resultHook != null)
            resultHook(messageText != null ? messageText.text : "");
        StartCoroutine("MessageRoutine");
    }

    IEnumerator MessageRoutine()
    {
        if (messageBanner == null)
            yield break;
        messageBanner.SetActiveRecursively(true);
        Transform banner = messageBanner.transform;
        float y = kMessageHiddenY;
        SetLocalY(banner, y);
        while (y < kMessageShownY)
        {
            yield return null;
            y = Mathf.Min(y + kMessageSpeed * Time.deltaTime, kMessageShownY);
            SetLocalY(banner, y);
        }
        yield return new WaitForSeconds(kMessageHold);
        while (y > kMessageHiddenY)
        {
            yield return null;
            y = Mathf.Max(y - kMessageSpeed * Time.deltaTime, kMessageHiddenY);
            SetLocalY(banner, y);
        }
        messageBanner.SetActiveRecursively(false);
    }

    // Texts, then the markers index by index, then arrow A and arrow B.
    void Update()
    {
        if (uiCamera == null)
            return;
        UpdateTexts(Time.deltaTime);
        for (int i = 0; i < MarkerSlots; ++i)
        {
            if (hitMarkers != null && hitMarkers[i] != null && hitMarkers[i].gameObject.active)
                PlaceMarker(hitMarkers[i], hitTargets[i], hitHeights[i], true);
            if (loopMarkers != null && loopMarkers[i] != null && loopMarkers[i].gameObject.active)
                PlaceMarker(loopMarkers[i], loopTargets[i], loopHeights[i], false);
        }
        UpdateArrow(arrowA, ref trackedA, null);
        UpdateArrow(arrowB, ref trackedB, arrowBIcon);
    }
}
