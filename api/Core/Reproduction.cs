using System.Runtime.CompilerServices;

namespace TovakEngineInternal
{
    // Reproduction captures exist only in internal development builds; this player refuses them.
    public sealed class Reproduction
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CaptureScreenshot();
    }
}
