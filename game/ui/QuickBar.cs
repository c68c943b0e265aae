using System.Collections.Generic;
using TovakEngine;

// The battle's quick bar: two consumables, three skills and the weapons.
public class QuickBar : MonoBehaviour
{
    // Set in the prefab; the bar never reads it.
    public GameObject unused;
    public GameObject[] skillGroups = new GameObject[3];
    public AuiButton[] itemButtons = new AuiButton[2];
    public AuiButton[] skillButtons = new AuiButton[3];
    public SpriteView[] itemIcons = new SpriteView[2];
    public SpriteView[] skillIcons = new SpriteView[3];
    public SpriteAnimator[] itemCooldowns = new SpriteAnimator[2];
    public SpriteAnimator[] skillCooldowns = new SpriteAnimator[3];
    public List<AuiButton> weaponButtons = new List<AuiButton>();
    public GameObject[] itemGroups = new GameObject[2];
    public TextMesh[] itemCountTexts = new TextMesh[2];
    public GameObject itemsRoot;
    public GameObject skillsRoot;
    public BattleUnit hero;
    public float[] cooldowns = new float[15];
    public int currentWeapon;
}
