using TovakEngine;

// A flat sprite of the interface: one material per state, shown one at a time on a child quad
// that the sprite builds. The quad's place and size come from the material's two layout colours
// (sprite shader only; any other shader gives a zero-sized quad). With ownMaterials the sprite
// works on copies of its materials and can show a part of its texture (uvRect).
public class SpriteView : MonoBehaviour
{
    public Material[] materials;
    public bool ownMaterials;
    public bool shown = true;
    public int state;
    public Rect uvRect = new Rect(0f, 0f, 1f, 1f);

    // The sprite's full size from its material's layout, set at every refresh (buttons hit-test it).
    public Vector3 size;

    // The placeholder texture first; the other two are not used.
    public static readonly string[] TextureNames = GameLiterals.SpriteTextureNames;

    GameObject m_Quad;
    Transform m_QuadTransform;
    MeshRenderer m_QuadRenderer;
    int m_StateCount;
    Material[] m_Copies;
    Vector2[] m_Offsets;
    Vector2[] m_Scales;

    protected GameObject quad { get { return m_Quad; } }
    // The quad's transform, kept with it: the buttons' hit test reads it on every press.
    protected Transform quadTransform { get { return m_QuadTransform; } }

    protected virtual void Start()
    {
        LocalizeMaterials();
    }

    public int GetStateCount()
    {
        return m_StateCount;
    }

    public bool IsShown()
    {
        return shown;
    }

    public void SetState(bool show)
    {
        shown = show;
        Refresh(state);
    }

    // Shown at the target's local x and y, keeping its own local z (a selection frame over a slot).
    public void ShowOver(Transform target)
    {
        Vector3 at = target.localPosition;
        transform.localPosition = new Vector3(at.x, at.y, transform.localPosition.z);
        SetState(true);
    }

    public static Mesh LoadQuadMesh()
    {
        return AssetLoader.Load(GameLiterals.SpriteMeshFolder, GameLiterals.SpriteMeshName, typeof(Mesh)) as Mesh;
    }

    // The layout colours of a sprite material, zero for any other material.
    static void ReadLayout(Material material, out Vector4 a, out Vector4 b)
    {
        a = Vector4.zero;
        b = Vector4.zero;
        Shader shader = material.shader;
        if (shader == null || shader.name != GameLiterals.SpriteShaderName)
            return;
        a = material.GetColor(GameLiterals.SpriteLayoutA);
        b = material.GetColor(GameLiterals.SpriteLayoutB);
    }

    public void Build()
    {
        if (materials != null)
            m_StateCount = materials.Length;
        // Deferred, so the new quad made below is not among them.
        Transform own = transform;
        for (int i = own.childCount - 1; i >= 0; --i)
            Destroy(own.GetChild(i).gameObject);
        m_Quad = new GameObject(gameObject.name + GameLiterals.SpriteQuadSuffix);
        m_QuadTransform = m_Quad.transform;
        m_QuadTransform.parent = own;
        m_QuadTransform.localPosition = Vector3.zero;
        m_QuadTransform.localRotation = Quaternion.identity;
        m_QuadTransform.localScale = Vector3.one;
        var filter = (MeshFilter)m_Quad.AddComponent(typeof(MeshFilter));
        filter.sharedMesh = LoadQuadMesh();
        m_QuadRenderer = (MeshRenderer)m_Quad.AddComponent(typeof(MeshRenderer));
        m_Quad.layer = gameObject.layer;
        m_Copies = null;
        m_Offsets = null;
        m_Scales = null;
        if (ownMaterials && materials != null)
        {
            m_Copies = new Material[m_StateCount];
            m_Offsets = new Vector2[m_StateCount];
            m_Scales = new Vector2[m_StateCount];
            for (int i = 0; i < m_StateCount; ++i)
            {
                Material material = materials[i];
                if (material == null)
                    continue;
                m_Offsets[i] = material.mainTextureOffset;
                m_Scales[i] = material.mainTextureScale;
                m_Copies[i] = new Material(material);
            }
        }
        Refresh(state);
    }

    public void Refresh(int index)
    {
        if (m_Quad == null)
            Build();
        if (m_Quad == null || materials == null || materials.Length == 0 || m_StateCount == 0)
            return;
        if (index >= m_StateCount)
            index = m_StateCount - 1;
        if (index >= materials.Length)
            index = materials.Length - 1;
        Material material = materials[index];
        if (material == null)
        {
            // An empty state (a material that did not load) shows nothing, yet is the state.
            state = index;
            m_Quad.active = false;
            gameObject.active = shown;
            return;
        }
        Vector4 a, b;
        ReadLayout(material, out a, out b);
        size = new Vector3(b.z, b.w, 1f);
        if (ownMaterials && m_Offsets != null && index < m_Offsets.Length && m_Copies[index] != null)
        {
            Rect u = uvRect;
            m_QuadTransform.localScale = new Vector3(a.z * u.width, a.w * u.height, 1f);
            // The shortened quad keeps its left and bottom edges.
            m_QuadTransform.localPosition = new Vector3(a.x - a.z * (1f - u.width) * 0.5f,
                                                        a.y - a.w * (1f - u.height) * 0.5f, 0f);
            Vector2 offset = m_Offsets[index];
            Vector2 scale = m_Scales[index];
            Material copy = m_Copies[index];
            copy.mainTextureOffset = new Vector2(offset.x + scale.x * u.x, offset.y + scale.y * u.y);
            copy.mainTextureScale = new Vector2(scale.x * u.width, scale.y * u.height);
            m_QuadRenderer.sharedMaterial = copy;
        }
        else
        {
            m_QuadTransform.localPosition = new Vector3(a.x, a.y, 0f);
            m_QuadTransform.localScale = new Vector3(a.z, a.w, 1f);
            m_QuadRenderer.sharedMaterial = material;
        }
        m_QuadTransform.localRotation = Quaternion.identity;
        state = index;
        m_Quad.active = shown;
        gameObject.active = shown;
    }

    // Only off the base language: a state whose material shows the placeholder texture takes the
    // language's material of the same name, when there is one.
    public void LocalizeMaterials()
    {
        int language = (int)UIText.language;
        if (language == 0 || materials == null)
            return;
        string folder = GameLiterals.LocalizedMaterialPrefix + UIText.language.ToString() +
                        GameLiterals.LocalizedMaterialSuffix;
        for (int i = 0; i < materials.Length; ++i)
        {
            Material material = materials[i];
            if (material == null)
                continue;
            Texture texture = material.mainTexture;
            if (texture == null || texture.name != TextureNames[0])
                continue;
            var localized = AssetLoader.Load(folder, material.name, typeof(Material)) as Material;
            if (localized == null)
                continue;
            materials[i] = localized;
            if (i == state && m_Quad != null)
                Refresh(state);
        }
    }
}
