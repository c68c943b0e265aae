using TovakEngine;

// Shows the frames drawn per second.
public class FrameRateCounter : MonoBehaviour
{
    public float timer;
    public float shownRate;
    public float passCount;
    public Matrix4x4 guiMatrix = Matrix4x4.Scale(new Vector3(2, 2, 1));
}
