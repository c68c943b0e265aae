using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // Says which mesh the game object's mesh renderer draws.
    public sealed class MeshFilter : Component
    {
        // The filter's own copy of its mesh, made on first read so edits touch this object only.
        public extern Mesh mesh
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Mesh sharedMesh
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
