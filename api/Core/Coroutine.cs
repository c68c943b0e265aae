using System;
using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // A script's handle on a started coroutine; yielding it waits until that coroutine ends.
    // Only the engine makes them, with the native record set; the handle keeps the record until
    // it is finalized.
    public sealed class Coroutine : YieldInstruction
    {
#pragma warning disable 649
        internal IntPtr m_Ptr;
#pragma warning restore 649

        Coroutine()
        {
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReleaseCoroutine();

        // The compiler puts the base finaliser in a finally block, so it runs even when the
        // release throws.
        ~Coroutine()
        {
            ReleaseCoroutine();
        }
    }
}
