using TovakEngine;

// Mounts parts and shows appearance variants on a unit model. Its mounts come with the effects.
public class AttachmentSpawner : MonoBehaviour
{
}
