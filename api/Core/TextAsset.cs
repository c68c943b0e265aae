using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // Text or binary data kept as an asset.
    public class TextAsset : Object
    {
        public extern string text
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern byte[] bytes
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public override string ToString()
        {
            return text;
        }
    }
}
