using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // Draws the simulated mesh of the interactive cloth on the same game object.
    public sealed class ClothRenderer : Renderer
    {
        // Read the next time the renderer becomes invisible.
        public extern bool pauseWhenNotVisible
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}
