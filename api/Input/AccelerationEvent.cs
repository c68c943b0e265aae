namespace TovakEngine
{
    // One accelerometer sample; deltaTime is the time since the previous one.
    public struct AccelerationEvent
    {
#pragma warning disable 649
        private float x;
        private float y;
        private float z;
        private float m_TimeDelta;
#pragma warning restore 649

        public Vector3 acceleration { get { return new Vector3(x, y, z); } }
        public float deltaTime { get { return m_TimeDelta; } }
    }
}
