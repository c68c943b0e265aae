using TovakEngine;

// The camera rig that follows the hero. Its movement comes with the battle camera.
public class CameraRig : MonoBehaviour
{
}
