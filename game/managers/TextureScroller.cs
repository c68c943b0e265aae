using TovakEngine;

// Animates a renderer's texture coordinates: mode 0 sprite-sheet frames (left to right, top row
// first), mode 1 endless scrolling along U, mode 2 along V (on the renderer's own material copy).
public class TextureScroller : MonoBehaviour
{
    public int mode;
    public float columns = 1f;
    public float rows = 1f;
    public float framesPerSecond = 10f;
    public float startDelay;
    public float scrollSpeed = 1f;
    public float startOffset;

    float m_Accumulator;
    int m_Frame;
    float m_DelayLeft;

    void Start()
    {
        if (mode == 1 || mode == 2)
        {
            renderer.sharedMaterial = new Material(renderer.sharedMaterial);
            if (mode == 1)
                ScrollU(startOffset);
            else
                ScrollV(startOffset);
        }
        Restart();
    }

    public void Restart()
    {
        m_Accumulator = 0f;
        m_Frame = 0;
        m_DelayLeft = startDelay;
    }

    public void ScrollU(float delta)
    {
        Material material = renderer.sharedMaterial;
        Vector2 offset = material.GetTextureOffset(GameLiterals.ScrolledTexture);
        offset.x = Wrap(offset.x + delta);
        material.SetTextureOffset(GameLiterals.ScrolledTexture, offset);
    }

    public void ScrollV(float delta)
    {
        Material material = renderer.sharedMaterial;
        Vector2 offset = material.GetTextureOffset(GameLiterals.ScrolledTexture);
        offset.y = Wrap(offset.y + delta);
        material.SetTextureOffset(GameLiterals.ScrolledTexture, offset);
    }

    static float Wrap(float x)
    {
        if (x > 1f)
            x -= 1f;
        if (x < -1f)
            x += 1f;
        return x;
    }

    void Update()
    {
        float delta = Time.deltaTime;
        if (m_DelayLeft > 0f)
        {
            m_DelayLeft -= delta;
            if (m_DelayLeft > 0f)
                return;
            m_DelayLeft = 0f;
        }
        if (mode == 0)
        {
            m_Accumulator += delta * framesPerSecond;
            int k = (int)m_Accumulator;
            if (k > 0)
            {
                m_Accumulator -= k;
                m_Frame += k;
            }
            ShowFrame();
        }
        else if (mode == 1)
            ScrollU(delta * scrollSpeed);
        else if (mode == 2)
            ScrollV(delta * scrollSpeed);
    }

    // The sheet frame m_Frame (wrapped to the sheet) on the renderer's material.
    public void ShowFrame()
    {
        int frames = (int)(columns * rows);
        if (frames > 0 && m_Frame >= columns * rows)
            m_Frame %= frames;
        int cols = (int)columns;
        int column = cols > 0 ? m_Frame % cols : 0;
        int row = cols > 0 ? m_Frame / cols : 0;
        Material material = renderer.sharedMaterial;
        material.SetTextureScale(GameLiterals.ScrolledTexture, new Vector2(1f / columns, 1f / rows));
        material.SetTextureOffset(GameLiterals.ScrolledTexture,
                                  new Vector2(column / columns, 1f - 1f / rows - row / rows));
    }
}
