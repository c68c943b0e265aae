using TovakEngine;

// Drawn by the main camera after its scene: a four-colour square at the top right through
// Graphics.DrawTexture, a yellow bar under it from GL quads, and a green "ghost" of the spinner's
// mesh queued each frame with Graphics.DrawMesh, turning the other way.
public class DemoOverlay : MonoBehaviour
{
    const string VertexColourShader =
        "Shader \"Demo/Overlay\" { SubShader { Pass { ZTest Always ZWrite Off Cull Off Fog { Mode Off } " +
        "BindChannels { Bind \"vertex\", vertex Bind \"color\", color } } } }";
    const string GhostShader =
        "Shader \"Demo/Ghost\" { SubShader { Pass { SetTexture [_Dummy] { constantColor (0.2,0.9,0.3,1) " +
        "combine constant } } } }";
    const int Size = 64;
    const int Margin = 8;
    const float GhostDegreesPerSecond = -90f;

    Texture2D m_Square;
    Material m_VertexColour;
    Material m_Ghost;
    Mesh m_GhostMesh;

    void Start()
    {
        m_Square = new Texture2D(2, 2);
        m_Square.filterMode = FilterMode.Point;
        m_Square.wrapMode = TextureWrapMode.Clamp;
        // Rows go up: y 0 is the bottom row.
        m_Square.SetPixel(0, 0, Color.red);
        m_Square.SetPixel(1, 0, Color.green);
        m_Square.SetPixel(0, 1, Color.blue);
        m_Square.SetPixel(1, 1, Color.white);
        m_Square.Apply();
        m_VertexColour = new Material(VertexColourShader);
        m_Ghost = new Material(GhostShader);
        GameObject spinner = GameObject.Find("Spinner");
        MeshFilter filter = spinner != null ? spinner.GetComponent(typeof(MeshFilter)) as MeshFilter : null;
        if (filter != null)
            m_GhostMesh = filter.sharedMesh;
    }

    void Update()
    {
        if (m_GhostMesh == null)
            return;
        Quaternion turn = Quaternion.AngleAxis(Time.time * GhostDegreesPerSecond, Vector3.up);
        Graphics.DrawMesh(m_GhostMesh, new Vector3(-4.3f, -0.7f, 0.0f), turn, m_Ghost, 0);
    }

    void OnPostRender()
    {
        int w = Screen.width;
        int h = Screen.height;

        GL.PushMatrix();
        GL.LoadPixelMatrix(0, w, h, 0);
        Graphics.DrawTexture(new Rect(w - Size - Margin, Margin, Size, Size), m_Square);
        GL.PopMatrix();

        // The bar spans pixels w - 72 .. w - 9 and rows 76 .. 83 from the top.
        GL.PushMatrix();
        m_VertexColour.SetPass(0);
        GL.LoadOrtho();
        float left = (float)(w - Size - Margin) / w;
        float right = (float)(w - Margin) / w;
        float top = 1f - 76f / h;
        float bottom = 1f - 84f / h;
        GL.Begin(GL.QUADS);
        GL.Color(new Color(1f, 1f, 0f, 1f));
        GL.Vertex3(left, bottom, 0f);
        GL.Vertex3(left, top, 0f);
        GL.Vertex3(right, top, 0f);
        GL.Vertex3(right, bottom, 0f);
        GL.End();
        GL.PopMatrix();
    }
}
