using TovakEngine;

// Turns its object to face the main camera every frame, fully or only about the vertical axis.
// Without a camera it does nothing and looks again the next frame.
public class Billboard : MonoBehaviour
{
    public Camera viewCamera;
    public Transform ownTransform;
    public Transform cameraTransform;
    public bool yawOnly;

    void Start()
    {
        ownTransform = transform;
    }

    void Update()
    {
        if (viewCamera == null)
        {
            viewCamera = Camera.main;
            if (viewCamera != null)
                cameraTransform = viewCamera.transform;
        }
        if (viewCamera == null)
            return;
        // A camera given by the prefab comes without its transform.
        if (cameraTransform == null)
            cameraTransform = viewCamera.transform;
        if (ownTransform == null)
            ownTransform = transform;
        Vector3 toCamera = cameraTransform.position - ownTransform.position;
        Quaternion look = Quaternion.LookRotation(toCamera, Vector3.up);
        ownTransform.rotation = yawOnly ? Quaternion.Euler(0f, look.eulerAngles.y, 0f) : look;
    }
}
