using TovakEngine;

// The demo label's script: shows the frame number, refreshed every 60 frames.
public class DemoLabel : MonoBehaviour
{
    void Update()
    {
        int frame = Time.frameCount;
        if (frame % 60 == 0 && guiText != null)
            guiText.text = "Tovak demo: frame " + frame;
    }
}
