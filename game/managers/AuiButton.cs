using System.Collections;
using System.Collections.Generic;
using TovakEngine;

// Invoked with the button whose press completed.
public delegate void AuiButtonCallback(AuiButton button);

// A tappable sprite: state 0 its normal look, state 1 its pressed look, a hit rectangle in screen
// pixels mapped from the sprite's corners by its camera, and a click callback. A press completes
// on release, or 0.1 s (plus a frame) after it while the game runs, or after more than 0.1 s of
// real time while the time scale is 0; exactly once either way.
public class AuiButton : SpriteView
{
    // While set, only buttons with the matching pass flag take presses.
    public static bool panelLock;
    public static bool popupLock;
    public static bool messageLock;
    // Every started button in start order; a destroyed one leaves.
    public static List<AuiButton> all = new List<AuiButton>();

    public new Camera camera;
    public AuiButtonCallback onClick;
    public new int tag;
    public bool passPanelLock;
    public bool passPopupLock;
    public bool passMessageLock;
    public bool waitingRealTime;
    public Vector3 screenMin;
    public Vector3 screenMax;
    public float pressTime;
    public bool pressed;

    const float kPressSeconds = 0.1f;

    // A component's transform and game object never change: fetched once, for the hit test
    // that runs over every button on each press.
    Transform m_Transform;
    GameObject m_GameObject;

    Transform OwnTransform()
    {
        if ((object)m_Transform == null)
            m_Transform = transform;
        return m_Transform;
    }

    GameObject OwnGameObject()
    {
        if ((object)m_GameObject == null)
            m_GameObject = gameObject;
        return m_GameObject;
    }

    protected override void Start()
    {
        LocalizeMaterials();
        Build();
        if (GetStateCount() < 2)
        {
            Debug.Internal_LogFront(GameLiterals.ButtonFewStatesLine);
            return;
        }
        if (camera == null)
            camera = Camera.main;
        if (camera == null)
            Debug.LogWarningWithContext(GameLiterals.ButtonNoCameraLine, this);
        UpdateScreenRect();
        ShowNormal();
        all.Add(this);
    }

    void OnDestroy()
    {
        all.Remove(this);
    }

    public void ShowNormal()
    {
        Refresh(0);
    }

    public void ShowPressed()
    {
        Refresh(1);
    }

    // The lower corner scales by the lossy scale's x, the upper by its y.
    public void UpdateScreenRect()
    {
        if (camera == null)
            return;
        Transform own = OwnTransform();
        Vector3 p = quad != null ? quadTransform.position : own.position;
        Vector3 h = size * 0.5f;
        Vector3 s = own.lossyScale;
        Vector3 a = camera.WorldToScreenPoint(p - h * s.x);
        Vector3 b = camera.WorldToScreenPoint(p + h * s.y);
        screenMin = new Vector3(Mathf.Min(a.x, b.x), Mathf.Min(a.y, b.y), 0f);
        screenMax = new Vector3(Mathf.Max(a.x, b.x), Mathf.Max(a.y, b.y), 0f);
    }

    public bool Contains(float x, float y)
    {
        return x >= screenMin.x && x <= screenMax.x && y >= screenMin.y && y <= screenMax.y;
    }

    bool Locked()
    {
        if (messageLock && !passMessageLock)
            return true;
        if (popupLock && !passPopupLock && !passMessageLock)
            return true;
        return panelLock && !passPanelLock && !passPopupLock && !passMessageLock;
    }

    public bool Usable()
    {
        return shown && enabled && OwnGameObject().active;
    }

    // Nearer the eye: a camera drawn later, then a quad nearer its camera.
    bool InFrontOf(AuiButton other)
    {
        float depth = camera != null ? camera.depth : 0f;
        float otherDepth = other.camera != null ? other.camera.depth : 0f;
        if (depth != otherDepth)
            return depth > otherDepth;
        return ScreenDepth() < other.ScreenDepth();
    }

    float ScreenDepth()
    {
        if (camera == null)
            return 0f;
        return camera.WorldToScreenPoint(quad != null ? quad.transform.position : transform.position).z;
    }

    // The button a new press at the screen point goes to: of the usable buttons the locks let
    // through whose rectangle holds the point, the top-most; of equals, the first started. A
    // panel's button drawn over another thus takes the press, not the one underneath.
    public static AuiButton PressTarget(Vector3 point)
    {
        AuiButton best = null;
        foreach (AuiButton button in all)
        {
            if (button == null || !button.Usable() || button.Locked())
                continue;
            button.UpdateScreenRect();
            if (!button.Contains(point.x, point.y))
                continue;
            if (best == null || button.InFrontOf(best))
                best = button;
        }
        return best;
    }

    public bool TryPress(Vector3 point)
    {
        if (Locked())
            return false;
        UpdateScreenRect();
        if (!Contains(point.x, point.y))
            return false;
        // An inactive button swallows the press.
        if (!gameObject.active)
            return true;
        ShowPressed();
        pressed = true;
        if (Time.timeScale != 0f)
            StartCoroutine(PressRoutine());
        else
        {
            waitingRealTime = true;
            pressTime = Time.realtimeSinceStartup;
        }
        return true;
    }

    IEnumerator PressRoutine()
    {
        yield return new WaitForSeconds(kPressSeconds);
        if (!pressed)
            yield break;
        ShowNormal();
        yield return null;
        if (pressed)
            Fire();
    }

    public void Fire()
    {
        if (!pressed)
            return;
        pressed = false;
        ShowNormal();
        if (onClick != null)
            onClick(this);
    }

    public void UpdateRealTime()
    {
        if (!waitingRealTime)
            return;
        if (!pressed)
        {
            waitingRealTime = false;
            return;
        }
        if (Time.realtimeSinceStartup - pressTime > kPressSeconds)
        {
            ShowNormal();
            Fire();
            waitingRealTime = false;
        }
    }

    // The buttons below root (root itself not included), children in order, depth first.
    static void ForEachBelow(Transform root, System.Action<AuiButton> act)
    {
        for (int i = 0; i < root.childCount; ++i)
        {
            Transform child = root.GetChild(i);
            var button = child.GetComponent(typeof(AuiButton)) as AuiButton;
            if (button != null)
                act(button);
            if (child.childCount > 0)
                ForEachBelow(child, act);
        }
    }

    public static void SetEnabledRecursive(Transform root, bool enable)
    {
        ForEachBelow(root, button => button.enabled = enable);
    }

    public static void SetCameraRecursive(Transform root, Camera cam)
    {
        ForEachBelow(root, button => button.camera = cam);
    }

    public static void SetPassPanelLockRecursive(Transform root)
    {
        ForEachBelow(root, button => button.passPanelLock = true);
    }

    public static void SetPassPopupLockRecursive(Transform root)
    {
        ForEachBelow(root, button => button.passPopupLock = true);
    }

    public static void SetPassMessageLockRecursive(Transform root)
    {
        ForEachBelow(root, button => button.passMessageLock = true);
    }
}
