using System.Runtime.CompilerServices;

namespace TovakEngine
{
    public enum ColorSpace
    {
        Gamma = 0,
        Linear = 1,
    }

    // Rendering quality switches of the player.
    public sealed class QualitySettings : Object
    {
        // The colour space the player renders in (gamma where the device cannot do linear).
        public static extern ColorSpace activeColorSpace
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }
    }
}
