using System;
using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // A polygon path computed on the navigation mesh. Owns its native record; the corners are
    // computed once per calculation, when first asked for.
    public sealed class NavMeshPath
    {
#pragma warning disable 649, 414
        internal IntPtr m_Ptr;
        internal Vector3[] m_corners;
#pragma warning restore 649, 414

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern NavMeshPath();

        ~NavMeshPath()
        {
            DestroyNavMeshPath();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void DestroyNavMeshPath();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Vector3[] CalculateCornersInternal();

        public Vector3[] corners
        {
            get
            {
                CalculateCorners();
                return m_corners;
            }
        }

        private void CalculateCorners()
        {
            if (m_corners == null)
                m_corners = CalculateCornersInternal();
        }

        public void ClearCorners()
        {
            m_corners = null;
        }

        public extern NavMeshPathStatus status
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }
    }
}
