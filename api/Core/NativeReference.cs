using System;

namespace TovakEngine
{
    // Handle on a native record that is not an engine object. The engine writes the pointer and
    // clears it when the record goes away, so a handle can outlive its record and then counts
    // as null.
    public class NativeReference
    {
#pragma warning disable 649
        IntPtr m_Ptr;
#pragma warning restore 649

        public override bool Equals(object other)
        {
            NativeReference reference = other as NativeReference;
            if ((object)reference == null)
                return m_Ptr == IntPtr.Zero;
            return this == reference;
        }

        public override int GetHashCode()
        {
            return unchecked((int)m_Ptr.ToInt64());
        }

        public static bool operator ==(NativeReference x, NativeReference y)
        {
            object left = x;
            object right = y;
            if (left == null && right == null)
                return true;
            if (left == null)
                return y.m_Ptr == IntPtr.Zero;
            if (right == null)
                return x.m_Ptr == IntPtr.Zero;
            return x.m_Ptr == y.m_Ptr;
        }

        public static bool operator !=(NativeReference x, NativeReference y)
        {
            return !(x == y);
        }

        public static implicit operator bool(NativeReference exists)
        {
            return exists != null;
        }
    }
}
