using TovakEngine;

// The spinner's script: its clip calls it once per loop, halfway round.
public class DemoSpin : MonoBehaviour
{
    void OnHalfTurn()
    {
        Debug.LogObjectToString("DemoSpin: half turn");
    }
}
