using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // A bundle being made from bytes in memory.
    public sealed class AssetBundleCreateRequest : AsyncOperation
    {
        // Null until the request has made a bundle, and for a request whose bytes were no bundle.
        public extern AssetBundle assetBundle
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }
    }
}
