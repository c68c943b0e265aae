using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // The shape by which a game object takes part in physics.
    public class Collider : Component
    {
        // The rigid body the collider moves with; null for a static collider.
        public extern Rigidbody attachedRigidbody
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }
    }
}
