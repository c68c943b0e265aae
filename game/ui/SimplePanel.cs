using TovakEngine;

// A panel without fields of its own.
public class SimplePanel : MonoBehaviour
{
}
