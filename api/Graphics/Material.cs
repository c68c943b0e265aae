using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // A shader with its property values.
    public class Material : Object
    {
        // Compiles the shader text and makes a material that uses it.
        public Material(string contents)
        {
            Internal_CreateWithString(this, contents);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_CreateWithString(Material mono, string contents);
    }
}
