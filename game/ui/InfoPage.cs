using TovakEngine;

// The combat scene's page of nine info texts.
public class InfoPage : MonoBehaviour
{
    public AuiButton closeButton;
    public TextMesh[] infoTexts = new TextMesh[9];

    void Start()
    {
        Init();
    }

    public void Init()
    {
        if (closeButton != null)
            closeButton.onClick = OnClose;
        Fill();
        SceneBase.RefreshTextFonts(transform);
    }

    void Fill()
    {
        string[] texts = {
            UIText.InfoText1, UIText.InfoText2, UIText.InfoText3, UIText.InfoText4, UIText.InfoText5,
            UIText.InfoText6, UIText.InfoText7, UIText.InfoText8, UIText.InfoText9,
        };
        if (infoTexts == null)
            return;
        for (int i = 0; i < texts.Length && i < infoTexts.Length; ++i)
            if (infoTexts[i] != null)
                infoTexts[i].text = texts[i];
    }

    public void Show()
    {
        gameObject.SetActiveRecursively(true);
        Fill();
    }

    public void Hide()
    {
        gameObject.SetActiveRecursively(false);
    }

    // Closed, it stays closed in later runs until something opens it again.
    public void OnClose(AuiButton button)
    {
        Hide();
        DeviceProfile.infoPageOpen = false;
        DeviceProfile.Save();
    }
}
