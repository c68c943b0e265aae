using TovakEngine;

// Mounts parts and shows appearance variants on a unit model. Its mounts come with the effects.
public class AttachmentSpawner : MonoBehaviour
{
    public MeshStrip mountPartA;
    public MeshStrip mountPartB;
    // Mounts made so far; the effects issue's mounting replaces the counting.
    public int mountCount;

    public void Mount(PrefabPool pool, int kind, int id) { ++mountCount; }
}
