namespace TovakEngine
{
    // A wheel's tire force over slip: rising to the extremum, settling on the asymptote, the
    // whole curve scaled by the stiffness factor. Copied as raw memory by the engine.
    public struct WheelFrictionCurve
    {
#pragma warning disable 649
        float m_ExtremumSlip;
        float m_ExtremumValue;
        float m_AsymptoteSlip;
        float m_AsymptoteValue;
        float m_StiffnessFactor;
#pragma warning restore 649

        public float extremumSlip
        {
            get { return m_ExtremumSlip; }
            set { m_ExtremumSlip = value; }
        }

        public float extremumValue
        {
            get { return m_ExtremumValue; }
            set { m_ExtremumValue = value; }
        }

        public float asymptoteSlip
        {
            get { return m_AsymptoteSlip; }
            set { m_AsymptoteSlip = value; }
        }

        public float asymptoteValue
        {
            get { return m_AsymptoteValue; }
            set { m_AsymptoteValue = value; }
        }

        public float stiffnessFactor
        {
            get { return m_StiffnessFactor; }
            set { m_StiffnessFactor = value; }
        }
    }

    // Where a grounded wheel touches: the engine fills the value members by their offsets and
    // puts the collider's handle in through the runtime.
    public struct WheelHit
    {
#pragma warning disable 649
        Vector3 m_Point;
        Vector3 m_Normal;
        Vector3 m_ForwardDir;
        Vector3 m_SidewaysDir;
        float m_Force;
        float m_ForwardSlip;
        float m_SidewaysSlip;
        Collider m_Collider;
#pragma warning restore 649

        public Vector3 point
        {
            get { return m_Point; }
            set { m_Point = value; }
        }

        public Vector3 normal
        {
            get { return m_Normal; }
            set { m_Normal = value; }
        }

        public Vector3 forwardDir
        {
            get { return m_ForwardDir; }
            set { m_ForwardDir = value; }
        }

        public Vector3 sidewaysDir
        {
            get { return m_SidewaysDir; }
            set { m_SidewaysDir = value; }
        }

        public float force
        {
            get { return m_Force; }
            set { m_Force = value; }
        }

        public float forwardSlip
        {
            get { return m_ForwardSlip; }
            set { m_ForwardSlip = value; }
        }

        public float sidewaysSlip
        {
            get { return m_SidewaysSlip; }
            set { m_SidewaysSlip = value; }
        }

        public Collider collider
        {
            get { return m_Collider; }
            set { m_Collider = value; }
        }
    }
}
