using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // The device's gyroscope and the motion it derives; the engine has one, whatever the index.
    public class Gyroscope
    {
        private int m_GyroIndex;

        internal Gyroscope(int index)
        {
            m_GyroIndex = index;
        }

        public Vector3 rotationRate { get { return rotationRate_Internal(m_GyroIndex); } }
        public Vector3 rotationRateUnbiased { get { return rotationRateUnbiased_Internal(m_GyroIndex); } }
        public Vector3 gravity { get { return gravity_Internal(m_GyroIndex); } }
        public Vector3 userAcceleration { get { return userAcceleration_Internal(m_GyroIndex); } }
        public Quaternion attitude { get { return attitude_Internal(m_GyroIndex); } }

        public bool enabled
        {
            get { return getEnabled_Internal(m_GyroIndex); }
            set { setEnabled_Internal(m_GyroIndex, value); }
        }

        public float updateInterval
        {
            get { return getUpdateInterval_Internal(m_GyroIndex); }
            set { setUpdateInterval_Internal(m_GyroIndex, value); }
        }

        private static Vector3 rotationRate_Internal(int idx)
        {
            Vector3 value;
            rotationRate_Internal(idx, out value);
            return value;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void rotationRate_Internal(int idx, out Vector3 value);

        private static Vector3 rotationRateUnbiased_Internal(int idx)
        {
            Vector3 value;
            rotationRateUnbiased_Internal(idx, out value);
            return value;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void rotationRateUnbiased_Internal(int idx, out Vector3 value);

        private static Vector3 gravity_Internal(int idx)
        {
            Vector3 value;
            gravity_Internal(idx, out value);
            return value;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void gravity_Internal(int idx, out Vector3 value);

        private static Vector3 userAcceleration_Internal(int idx)
        {
            Vector3 value;
            userAcceleration_Internal(idx, out value);
            return value;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void userAcceleration_Internal(int idx, out Vector3 value);

        private static Quaternion attitude_Internal(int idx)
        {
            Quaternion value;
            attitude_Internal(idx, out value);
            return value;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void attitude_Internal(int idx, out Quaternion value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool getEnabled_Internal(int idx);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void setEnabled_Internal(int idx, bool enabled);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern float getUpdateInterval_Internal(int idx);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void setUpdateInterval_Internal(int idx, float interval);
    }
}
