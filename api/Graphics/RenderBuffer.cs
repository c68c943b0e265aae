using System;

namespace TovakEngine
{
    // The colour or depth surface of a render texture, as the device knows it.
    public struct RenderBuffer
    {
        internal RenderTexture m_RenderTexture;
        internal IntPtr m_BufferPtr;
    }
}
