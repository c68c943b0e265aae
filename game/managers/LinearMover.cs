using TovakEngine;

// Moves its object in a straight line from a start to a target local position.
public class LinearMover : MonoBehaviour
{
    public Transform movedTransform;
    public Vector3 startPosition;
    public Vector3 targetPosition;
    public float speed = 1;
    public bool autoStart;
    public bool destroyWhenDone;
    public float delay;
    public bool moving;
    public Vector3 velocity;
    public float travelDistance;
    public float elapsed;
    public Vector3 currentPosition;
}
