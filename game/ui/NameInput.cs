using TovakEngine;

// The on-screen keyboard of the player's name.
public class NameInput : MonoBehaviour
{
    public AuiButton[] letterKeys;
    public AuiButton[] digitKeys;
    public AuiButton spaceKey;
    public AuiButton shiftKey;
    public AuiButton backspaceKey;
    public SpriteView shiftIndicator;
    public string text = "";
    public bool typingEnabled = true;
    public int maxLength = 10;
    public bool upperCase;

    void Start()
    {
        Init();
    }

    static void Tag(AuiButton key, int code, AuiButtonCallback callback)
    {
        if (key == null)
            return;
        key.tag = code;
        key.onClick = callback;
    }

    public void Init()
    {
        if (letterKeys != null)
            for (int i = 0; i < letterKeys.Length; ++i)
                Tag(letterKeys[i], 'A' + i, OnKey);
        if (digitKeys != null)
            for (int i = 0; i < digitKeys.Length; ++i)
                Tag(digitKeys[i], '0' + i, OnKey);
        Tag(spaceKey, ' ', OnKey);
        if (shiftKey != null)
            shiftKey.onClick = OnShift;
        if (backspaceKey != null)
            backspaceKey.onClick = OnBackspace;
        RefreshKeyCaptions();
    }

    // Case changes are invariant: a culture's own rules (a dotless i) would type other letters.
    public void OnKey(AuiButton key)
    {
        if (!typingEnabled || text == null || text.Length >= maxLength)
            return;
        string typed = ((char)key.tag).ToString();
        text += upperCase ? typed : typed.ToLowerInvariant();
    }

    public void OnShift(AuiButton key)
    {
        upperCase = !upperCase;
        RefreshKeyCaptions();
    }

    public void OnBackspace(AuiButton key)
    {
        if (!string.IsNullOrEmpty(text))
            text = text.Substring(0, text.Length - 1);
    }

    public void RefreshKeyCaptions()
    {
        foreach (Component found in GetComponentsInChildren(typeof(TextMesh), true))
        {
            var caption = (TextMesh)found;
            string current = caption.text;
            if (current != null && current.Length == 1)
                caption.text = upperCase ? current.ToUpperInvariant() : current.ToLowerInvariant();
        }
        if (shiftIndicator != null)
            shiftIndicator.Refresh(upperCase ? 1 : 0);
    }
}
