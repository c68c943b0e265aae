using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // A material whose textures a procedural package generated. This player only uses the baked
    // textures, so nothing here starts or stops generation.
    public sealed class ProceduralMaterial : Material
    {
        internal ProceduralMaterial() : base("")
        {
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void StopRebuilds();
    }
}
