using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // A skybox material for the camera on the same game object; none falls back to the render
    // settings' skybox.
    public sealed class Skybox : Behaviour
    {
        public extern Material material
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}
