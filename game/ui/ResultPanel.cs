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

    // The battlefield's call when a battle has finished; what it shows comes with the result panel.
    public void ShowResult(bool attacking, bool won, int rating, float experience, int money, int gems, int rank,
                           int percent) { }
}
