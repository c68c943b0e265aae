using System.Collections.Generic;
using TovakEngine;

// The battle result: won or lost, the rank and the gains.
public class ResultPanel : MonoBehaviour
{
    public SpriteView resultTitle;
    public AuiButton okButton;
    public SpriteView resultPicture;
    public List<SpriteView> rankStars = new List<SpriteView>();
    public TextMesh percentText;
    public TextMesh[] gainTexts = new TextMesh[4];
    public Material winMaterial;
    public Material loseMaterial;
}
