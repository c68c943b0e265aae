using TovakEngine;

// A number in digit sprites, least significant first; digit sprite state d shows the digit d.
public class DigitDisplay : MonoBehaviour
{
    public SpriteView[] digits = new SpriteView[0];
    // 0 left, 1 right, 2 centre.
    public int alignment;
    public float spacing = 10f;
    public int value;
    public bool shown = true;
    public bool zeroPad;

    void Start()
    {
        SetNumber(value);
    }

    public void SetShown(bool show)
    {
        shown = show;
        SetNumber(value);
    }

    public bool IsShown()
    {
        return shown;
    }

    public void SetNumber(int number)
    {
        value = number < 0 ? 0 : number;
        string text = value.ToString(System.Globalization.CultureInfo.InvariantCulture);
        if (zeroPad)
            while (text.Length < digits.Length)
                text = "0" + text;
        int n = System.Math.Min(text.Length, digits.Length);
        float x = alignment == 0 ? spacing * n : alignment == 1 ? spacing : (spacing * n + spacing) * 0.5f;
        Vector3 first = digits.Length > 0 && digits[0] != null ? digits[0].transform.localPosition : Vector3.zero;
        for (int i = 0; i < n; ++i)
        {
            SpriteView digit = digits[i];
            if (digit == null)
                continue;
            digit.Refresh(text[text.Length - 1 - i] - '0');
            x -= spacing;
            digit.transform.localPosition = new Vector3(x, first.y, first.z);
            digit.SetState(shown);
        }
        for (int i = n; i < digits.Length; ++i)
            if (digits[i] != null)
                digits[i].SetState(false);
    }
}
