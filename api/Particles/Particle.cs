using System.Runtime.InteropServices;

namespace TovakEngine
{
    // One particle of the older emitters as scripts exchange it (60 bytes); angles in degrees,
    // the colour as floats. The emitter converts on the way in and out.
    [StructLayout(LayoutKind.Sequential)]
    public struct Particle
    {
        Vector3 m_Position;
        Vector3 m_Velocity;
        float m_Size;
        float m_Rotation;
        float m_AngularVelocity;
        float m_Energy;
        float m_StartEnergy;
        Color m_Color;

        public Vector3 position { get { return m_Position; } set { m_Position = value; } }
        public Vector3 velocity { get { return m_Velocity; } set { m_Velocity = value; } }
        public float size { get { return m_Size; } set { m_Size = value; } }
        // Degrees.
        public float rotation { get { return m_Rotation; } set { m_Rotation = value; } }
        // Degrees per second.
        public float angularVelocity { get { return m_AngularVelocity; } set { m_AngularVelocity = value; } }
        // Seconds left.
        public float energy { get { return m_Energy; } set { m_Energy = value; } }
        // Seconds at birth.
        public float startEnergy { get { return m_StartEnergy; } set { m_StartEnergy = value; } }
        public Color color { get { return m_Color; } set { m_Color = value; } }
    }

    // The record the explicit emission hands to the emitter by reference (56 bytes).
    [StructLayout(LayoutKind.Sequential)]
    internal struct InternalEmitParticleArguments
    {
        public Vector3 pos;
        public Vector3 velocity;
        public float size;
        public float energy;
        public Color color;
        public float rotation;
        public float angularVelocity;
    }
}
