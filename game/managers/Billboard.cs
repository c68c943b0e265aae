using TovakEngine;

// Turns its object to face the camera, or only about the vertical axis.
public class Billboard : MonoBehaviour
{
    public Camera viewCamera;
    public Transform ownTransform;
    public Transform cameraTransform;
    public bool yawOnly;
}
