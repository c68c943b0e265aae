using TovakEngine;

// The demo floor's script: it names whatever lands on it, each time it lands.
public class DemoFloor : MonoBehaviour
{
    void OnCollisionEnter(Collision collision)
    {
        Debug.LogObjectToString("DemoFloor: hit by " + collision.gameObject.name);
    }
}
