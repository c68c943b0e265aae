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
    public const int SlotCount = 20;
    const float kRaise = 20f;
    const float kDepthScale = 5f;
    const float kBackdropDepth = 0.5f;

    public SpriteView backdropTemplate;
    public TextMesh labelTemplate;
    public Camera interfaceCamera;
    public Camera battleCamera;
    public UnitLabel[] entries = new UnitLabel[SlotCount];

    // The pool initialised last.
    public static UnitLabelBoard instance;

    // The pool while its object lives: one of a scene that has gone counts as none.
    public static UnitLabelBoard Live()
    {
        return instance != null ? instance : null;
    }

    static T CopyUnder<T>(T template) where T : Component
    {
        var copy = (T)Instantiate(template);
        copy.transform.parent = template.transform.parent;
        copy.transform.position = template.transform.position;
        return copy;
    }

    public void Init()
    {
        instance = this;
        entries = new UnitLabel[SlotCount];
        for (int i = 0; i < SlotCount; ++i)
        {
            var slot = new UnitLabel();
            if (labelTemplate != null)
            {
                slot.label = CopyUnder(labelTemplate);
                slot.label.gameObject.active = false;
            }
            if (backdropTemplate != null)
            {
                slot.backdrop = CopyUnder(backdropTemplate);
                slot.backdrop.gameObject.SetActiveRecursively(false);
            }
            entries[i] = slot;
        }
        if (backdropTemplate != null)
            backdropTemplate.gameObject.SetActiveRecursively(false);
        if (labelTemplate != null)
            labelTemplate.gameObject.active = false;
        SceneBase.RefreshTextFonts(transform);
    }

    // The first free slot follows the target from the next frame; without both cameras, or with
    // every slot taken, nothing happens.
    public void AddLabel(Component target, string text)
    {
        if (interfaceCamera == null || battleCamera == null || entries == null)
            return;
        foreach (UnitLabel slot in entries)
        {
            if (slot == null || slot.active)
                continue;
            slot.active = true;
            slot.target = target;
            if (slot.label != null)
                slot.label.text = text;
            return;
        }
    }

    static void Show(UnitLabel slot, bool shown)
    {
        if (slot.label != null)
            slot.label.gameObject.active = shown;
        if (slot.backdrop != null)
            slot.backdrop.gameObject.SetActiveRecursively(shown);
    }

    void Update()
    {
        if (interfaceCamera == null || entries == null)
            return;
        foreach (UnitLabel slot in entries)
        {
            if (slot == null || !slot.active)
                continue;
            // A unit whose object is gone frees its slot.
            if (slot.target == null || battleCamera == null)
            {
                if (slot.target == null)
                {
                    slot.active = false;
                    slot.target = null;
                }
                Show(slot, false);
                continue;
            }
            Transform followed = slot.target.transform;
            Vector3 point = followed.position;
            Collider body = slot.target.collider;
            if (body != null)
                point.y = followed.position.y + body.bounds.max.y;
            slot.point = point;
            Vector3 s = battleCamera.WorldToScreenPoint(point);
            if (s.z > 0f)
            {
                Vector3 u = interfaceCamera.ScreenToWorldPoint(s);
                if (slot.label != null)
                    slot.label.transform.localPosition = new Vector3(u.x, u.y + kRaise, s.z / kDepthScale);
                if (slot.backdrop != null)
                    slot.backdrop.transform.localPosition =
                        new Vector3(u.x, u.y + kRaise, s.z / kDepthScale + kBackdropDepth);
                Show(slot, true);
            }
            else
                Show(slot, false);
        }
    }
}
