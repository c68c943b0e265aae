using TovakEngine;

// One label slot of the battle's unit labels.
public class UnitLabel
{
    public SpriteView backdrop;
    public TextMesh label;
    public Component target;
    public bool active;
    public Vector3 point;
}

// The pool of labels that follow battle units on screen.
public class UnitLabelBoard : MonoBehaviour
{
    public SpriteView backdropTemplate;
    public TextMesh labelTemplate;
    public Camera interfaceCamera;
    public Camera battleCamera;
    public UnitLabel[] entries = new UnitLabel[20];

    // The pool initialised last.
    public static UnitLabelBoard instance;
}
