using TovakEngine;

// Shows the interface passes of the last second at double size; 0 during the first second. The
// engine makes more than one pass a frame, so the frame's time counts once, at its first pass:
// the measuring second is a real second.
public class FrameRateCounter : MonoBehaviour
{
    public float timer;
    public float shownRate;
    public float passCount;
    public Matrix4x4 guiMatrix = Matrix4x4.Scale(new Vector3(2, 2, 1));

    int m_TimedFrame = -1;

    void OnGUI()
    {
        if (Time.frameCount != m_TimedFrame)
        {
            m_TimedFrame = Time.frameCount;
            timer += Time.deltaTime;
        }
        passCount += 1f;
        if (timer >= 1f)
        {
            shownRate = passCount;
            passCount = 0f;
            timer = 0f;
        }
        GUI.matrix = guiMatrix;
        GUI.Label(new Rect(30f, 5f, 100f, 30f), shownRate.ToString());
    }
}
