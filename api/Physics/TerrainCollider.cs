using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // A height-field collider on a terrain data's heightmap.
    public sealed class TerrainCollider : Collider
    {
        public extern TerrainData terrainData
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}
