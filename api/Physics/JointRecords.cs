namespace TovakEngine
{
    // The value records of the joints. The engine copies them as raw memory: the member order
    // and widths are those of the native records.

    // A spring: strength, damping and rest position (degrees for a hinge).
    public struct JointSpring
    {
        public float spring;
        public float damper;
        public float targetPosition;
    }

    // A motor: target velocity (degrees per second), largest force, and whether it brakes.
    public struct JointMotor
    {
#pragma warning disable 649
        float m_TargetVelocity;
        float m_Force;
        // 0 or 1 in a whole 32-bit slot, so the engine never reads a stray byte.
        int m_FreeSpin;
#pragma warning restore 649

        public float targetVelocity
        {
            get { return m_TargetVelocity; }
            set { m_TargetVelocity = value; }
        }

        public float force
        {
            get { return m_Force; }
            set { m_Force = value; }
        }

        public bool freeSpin
        {
            get { return m_FreeSpin != 0; }
            set { m_FreeSpin = value ? 1 : 0; }
        }
    }

    // A hinge's angle range in degrees with the bounce at each end.
    public struct JointLimits
    {
#pragma warning disable 169, 649
        float m_Min;
        float m_MinBounce;
        float m_MinHardness;
        float m_Max;
        float m_MaxBounce;
        float m_MaxHardness;
#pragma warning restore 169, 649

        public float min
        {
            get { return m_Min; }
            set { m_Min = value; }
        }

        public float minBounce
        {
            get { return m_MinBounce; }
            set { m_MinBounce = value; }
        }

        public float max
        {
            get { return m_Max; }
            set { m_Max = value; }
        }

        public float maxBounce
        {
            get { return m_MaxBounce; }
            set { m_MaxBounce = value; }
        }
    }

    // A limit of one degree of freedom that may give like a spring.
    public struct SoftJointLimit
    {
#pragma warning disable 649
        float m_Limit;
        float m_Bounciness;
        float m_Spring;
        float m_Damper;
#pragma warning restore 649

        public float limit
        {
            get { return m_Limit; }
            set { m_Limit = value; }
        }

        public float spring
        {
            get { return m_Spring; }
            set { m_Spring = value; }
        }

        public float damper
        {
            get { return m_Damper; }
            set { m_Damper = value; }
        }

        public float bounciness
        {
            get { return m_Bounciness; }
            set { m_Bounciness = value; }
        }

        // The older spelling of bounciness.
        public float bouncyness
        {
            get { return m_Bounciness; }
            set { m_Bounciness = value; }
        }
    }

    // Which targets a drive follows: bit 0 the position, bit 1 the velocity.
    public enum JointDriveMode
    {
        None = 0,
        Position = 1,
        Velocity = 2,
        PositionAndVelocity = 3,
    }

    // A drive of one degree of freedom, or of a group of them.
    public struct JointDrive
    {
#pragma warning disable 649
        int m_Mode;
        float m_PositionSpring;
        float m_PositionDamper;
        float m_MaximumForce;
#pragma warning restore 649

        public JointDriveMode mode
        {
            get { return (JointDriveMode)m_Mode; }
            set { m_Mode = (int)value; }
        }

        public float positionSpring
        {
            get { return m_PositionSpring; }
            set { m_PositionSpring = value; }
        }

        public float positionDamper
        {
            get { return m_PositionDamper; }
            set { m_PositionDamper = value; }
        }

        public float maximumForce
        {
            get { return m_MaximumForce; }
            set { m_MaximumForce = value; }
        }
    }

    public enum ConfigurableJointMotion
    {
        Locked = 0,
        Limited = 1,
        Free = 2,
    }

    // How the rotation of a configurable joint is driven.
    public enum RotationDriveMode
    {
        TwistAndSwing = 0,
        SlerpOnly = 1,
    }

    // How a joint that drifted too far is brought back.
    public enum JointProjectionMode
    {
        None = 0,
        PositionOnly = 1,
        PositionAndRotation = 2,
    }
}
