using TovakEngine;

// Turns the demo's spinning cube about the vertical axis at a steady rate.
public class DemoSpinner : MonoBehaviour
{
    const float DegreesPerSecond = 45.0f;

    void Update()
    {
        transform.Rotate(0.0f, DegreesPerSecond * Time.deltaTime, 0.0f);
    }
}
