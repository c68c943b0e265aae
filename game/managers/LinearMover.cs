using TovakEngine;

// Moves its object's local position in a straight line from a start to a target at a fixed
// speed, after an optional delay; the last step lands exactly on the target.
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

    void Start()
    {
        if (autoStart)
            Begin();
    }

    // No speed or no distance starts nothing; a move under way starts again from the start.
    public void Begin()
    {
        if (speed == 0f)
            return;
        float d = Vector3.Distance(startPosition, targetPosition);
        if (!(d > 0f))
            return;
        velocity = (targetPosition - startPosition) * speed / d;
        travelDistance = d;
        movedTransform = transform;
        elapsed = 0f;
        currentPosition = startPosition;
        moving = true;
        enabled = true;
    }

    void Update()
    {
        if (!moving)
            return;
        float step = Time.deltaTime;
        elapsed += step;
        if (elapsed < delay)
            return;
        currentPosition += velocity * step;
        Vector3 position = currentPosition;
        if (Vector3.Distance(startPosition, currentPosition) >= travelDistance)
        {
            position = targetPosition;
            moving = false;
        }
        movedTransform.localPosition = position;
        if (moving)
            return;
        enabled = false;
        // The behaviour goes, its object stays.
        if (destroyWhenDone)
            Destroy(this);
    }
}
