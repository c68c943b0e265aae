using System;

namespace TovakEngine
{
    // An asynchronous load from a bundle. The engine fills the fields when it makes the request.
    public sealed class AssetBundleRequest : AsyncOperation
    {
#pragma warning disable 649
        internal AssetBundle m_AssetBundle;
        internal string m_Path;
        internal Type m_Type;
#pragma warning restore 649

        // Read it once the request is done, when the loaded objects are in.
        public Object asset
        {
            get { return m_AssetBundle.Load(m_Path, m_Type); }
        }
    }
}
