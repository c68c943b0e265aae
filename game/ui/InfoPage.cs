using TovakEngine;

// The combat scene's page of nine info texts.
public class InfoPage : MonoBehaviour
{
    public AuiButton closeButton;
    public TextMesh[] infoTexts = new TextMesh[9];
}
