using System;

namespace TovakEngine
{
    // Handle on a native engine object. The engine writes both fields through their runtime
    // offsets when it binds the handle, so the compiler never sees them assigned.
    public class Object
    {
#pragma warning disable 169, 649
        int m_InstanceID;
        IntPtr m_CachedPtr;
#pragma warning restore 169, 649
    }
}
