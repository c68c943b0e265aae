using System;

namespace TovakEngine
{
    // An animation event as a handler receives it. The engine sets the native record and the
    // source (0: delivered by the engine, read-only for the handler).
    public sealed class AnimationEvent
    {
#pragma warning disable 649, 414
        internal IntPtr m_Ptr;
        internal int m_Source;
#pragma warning restore 649, 414
    }
}
