using TovakEngine;

// Holders of references that scenes and prefabs fill in and other behaviours read.
public class UiRefsA : MonoBehaviour
{
    public GameObject[] objects;
}

public class UiRefsB : MonoBehaviour
{
    public SpriteView[] sprites;
}

// A row of the news list.
public class UiRefsC : MonoBehaviour
{
    public SpriteView icon;
    public TextMesh timeText;
    public TextMesh messageText;
}

public class UiRefsD : MonoBehaviour
{
    public TextMesh[] texts;
}

public class UiRefsE : MonoBehaviour
{
    public AuiButton[] buttons;
}

public class UiRefsF : MonoBehaviour
{
    public Transform[] anchors;
}

public class UiRefsG : MonoBehaviour
{
    public Material[] materials;
}
