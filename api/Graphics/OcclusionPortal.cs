using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // A gate of the level's occlusion data: what lies behind a closed portal is culled.
    public sealed class OcclusionPortal : Component
    {
        public extern bool open
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}
