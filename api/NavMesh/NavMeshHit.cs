namespace TovakEngine
{
    // The answer of a navigation point query; the engine writes it field by field.
    public struct NavMeshHit
    {
#pragma warning disable 169, 649
        Vector3 m_Position;
        Vector3 m_Normal;
        float m_Distance;
        int m_Mask;
        int m_Hit;
#pragma warning restore 169, 649

        public Vector3 position
        {
            get { return m_Position; }
            set { m_Position = value; }
        }

        public Vector3 normal
        {
            get { return m_Normal; }
            set { m_Normal = value; }
        }

        public float distance
        {
            get { return m_Distance; }
            set { m_Distance = value; }
        }

        public int mask
        {
            get { return m_Mask; }
            set { m_Mask = value; }
        }

        public bool hit
        {
            get { return m_Hit != 0; }
            set { m_Hit = value ? 1 : 0; }
        }
    }
}
