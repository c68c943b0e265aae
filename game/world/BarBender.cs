using TovakEngine;

// Turns its game object about z, 45 degrees per second: the demo's skinned bar, whose upper bone
// this is, bends further every frame.
public class BarBender : MonoBehaviour
{
    const float DegreesPerSecond = 45.0f;

    float m_Angle;

    void Update()
    {
        m_Angle += DegreesPerSecond * Time.deltaTime;
        transform.localRotation = Quaternion.AngleAxis(m_Angle, new Vector3(0.0f, 0.0f, 1.0f));
    }
}
