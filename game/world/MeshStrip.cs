using TovakEngine;

// The weapon trail of a mounted part. Its mesh comes with the weapon trail.
public class MeshStrip : MonoBehaviour
{
    public bool emitting;

    public void SetEmitting(bool on) { emitting = on; }
    public void Bake(UnitCharactor model) { }
}
