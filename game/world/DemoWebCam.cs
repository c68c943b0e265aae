using TovakEngine;

// Shows the first camera's picture in a small rectangle: starts the camera, logs how many
// cameras there are and the picture's size once the first frame has come.
public class DemoWebCam : MonoBehaviour
{
    WebCamTexture m_Camera;
    bool m_Reported;

    void Start()
    {
        m_Camera = new WebCamTexture(192, 144, 30);
        m_Camera.Play();
        Debug.LogObjectToString("DemoWebCam: devices " + WebCamTexture.devices.Length + ", playing " + m_Camera.isPlaying);
    }

    void Update()
    {
        if (m_Reported || m_Camera == null || !m_Camera.didUpdateThisFrame)
            return;
        m_Reported = true;
        Debug.LogObjectToString("DemoWebCam: picture " + m_Camera.width + "x" + m_Camera.height);
    }

    void OnGUI()
    {
        if (m_Camera != null && Event.current.type == EventType.Repaint)
            GUI.DrawTexture(new Rect(8, 30, 64, 48), m_Camera);
    }
}
