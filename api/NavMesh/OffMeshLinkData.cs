using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // The off-mesh link an agent is crossing.
    public struct OffMeshLinkData
    {
#pragma warning disable 169, 649
        int m_Valid;
        int m_Activated;
        int m_InstanceID;
        int m_LinkType;
        Vector3 m_StartPos;
        Vector3 m_EndPos;
#pragma warning restore 169, 649

        public bool valid
        {
            get { return m_Valid != 0; }
        }

        public bool activated
        {
            get { return m_Activated != 0; }
        }

        public int linkType
        {
            get { return m_LinkType; }
        }

        public Vector3 startPosition
        {
            get { return m_StartPos; }
        }

        public Vector3 endPosition
        {
            get { return m_EndPos; }
        }

        // The component that owns the connection; null for one the bake made on its own.
        public OffMeshLink offMeshLink
        {
            get { return GetOffMeshLinkInternal(m_InstanceID); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern OffMeshLink GetOffMeshLinkInternal(int instanceID);
    }
}
