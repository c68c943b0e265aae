using TovakEngine;

// The receiver of the button pressed in a message box.
public delegate void MsgButtonCallback(MessageView.MsgButton button);

// The game's modal message box: a text, an icon sprite and four buttons. Informational messages
// close by themselves 1.5 s after they open (in real time while the game is paused); questions
// wait for a button and hand it to the caller. While open it holds the message lock.
public class MessageView : MonoBehaviour
{
    public enum MsgButton { Button0 = 0, Button1 = 1, Button2 = 2, Button3 = 3 }

    const int kButtonCount = 4;
    const float kAutoCloseSeconds = 1.5f;
    const float kButtonStep = 197f;
    const float kWrapWidth = 650f;

    public TextMesh text;
    public SpriteView icon;
    public GameObject[] buttonBacks = new GameObject[kButtonCount];
    public AuiButton[] buttons = new AuiButton[kButtonCount];
    public AudioSource openSound;
    public MsgButton[] shownButtons;
    public MsgButtonCallback callback;
    public float elapsed;
    public bool isOpen;
    public bool autoClose;
    public float openTime;

    // At creation, so that a message opened in the same frame is not closed by a later start.
    void Awake()
    {
        Init();
    }

    void Update()
    {
        Tick();
    }

    public void Init()
    {
        for (int k = 0; k < kButtonCount; ++k)
            if (buttons[k] != null)
            {
                MsgButton value = (MsgButton)k;
                buttons[k].onClick = pressed => OnButton(value);
            }
        autoClose = false;
        shownButtons = null;
        GameObject uiCamera = GameObject.Find(GameLiterals.UiCameraName);
        if (uiCamera != null)
            AuiButton.SetCameraRecursive(transform, uiCamera.GetComponent(typeof(Camera)) as Camera);
        Close();
    }

    public void Open(string message, int iconIndex, bool closeByItself, MsgButton[] shown, bool playOpenSound,
                     MsgButtonCallback receiver)
    {
        if (text != null)
            text.text = message;
        if (icon != null)
            icon.Refresh(iconIndex);
        shownButtons = shown;
        SetVisible(true);
        LayoutButtons(true);
        callback = receiver;
        elapsed = 0f;
        autoClose = closeByItself;
        isOpen = true;
        openTime = Time.realtimeSinceStartup;
        if (playOpenSound && openSound != null)
        {
            openSound.volume = DeviceProfile.soundVolume / 100f;
            openSound.Play();
        }
        AuiButton.messageLock = true;
        if (text != null)
            SceneBase.WrapText(text, kWrapWidth);
    }

    public void Reopen(bool closeByItself)
    {
        SetVisible(true);
        LayoutButtons(true);
        elapsed = 0f;
        autoClose = closeByItself;
        isOpen = true;
        openTime = Time.realtimeSinceStartup;
        AuiButton.messageLock = true;
    }

    public void Close()
    {
        SetVisible(false);
        isOpen = false;
        AuiButton.messageLock = false;
    }

    public void Tick()
    {
        if (!isOpen || !autoClose)
            return;
        if (Time.timeScale != 0f)
            elapsed += Time.deltaTime;
        else
            elapsed = Time.realtimeSinceStartup - openTime;
        if (elapsed > kAutoCloseSeconds)
            Close();
    }

    public bool IsOpen() { return isOpen; }

    public void SetVisible(bool visible)
    {
        gameObject.SetActiveRecursively(visible);
    }

    // Values outside 0..3 have no button and are skipped.
    public void LayoutButtons(bool show)
    {
        for (int k = 0; k < kButtonCount; ++k)
        {
            if (buttonBacks[k] != null)
                buttonBacks[k].SetActiveRecursively(false);
            if (buttons[k] != null)
            {
                buttons[k].gameObject.SetActiveRecursively(false);
                buttons[k].SetState(false);
            }
        }
        if (shownButtons == null)
            return;
        int n = shownButtons.Length;
        float x = n == 1 ? 0f : 99f * (n - 1) - 94f;
        foreach (MsgButton value in shownButtons)
        {
            int k = (int)value;
            if (k < 0 || k >= kButtonCount || !show)
                continue;
            if (buttonBacks[k] != null)
            {
                buttonBacks[k].SetActiveRecursively(true);
                SetWorldX(buttonBacks[k].transform, x);
            }
            if (buttons[k] != null)
            {
                buttons[k].gameObject.SetActiveRecursively(true);
                buttons[k].SetState(true);
                SetWorldX(buttons[k].transform, x);
            }
            x += kButtonStep;
        }
    }

    static void SetWorldX(Transform t, float x)
    {
        Vector3 p = t.position;
        t.position = new Vector3(x, p.y, p.z);
    }

    public void OnButton(MsgButton button)
    {
        Close();
        if (callback != null)
            callback(button);
    }
}
