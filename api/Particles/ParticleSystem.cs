using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace TovakEngine
{
    // A particle system; the playback methods act on the child systems below it too unless told
    // otherwise.
    public sealed class ParticleSystem : Component
    {
        // One particle as the system stores it; the layout is the native record's (80 bytes).
        [StructLayout(LayoutKind.Sequential)]
        public struct Particle
        {
            Vector3 m_Position;
            Vector3 m_Velocity;
            Vector3 m_AnimatedVelocity;
            Vector3 m_AxisOfRotation;
            float m_Rotation;
            float m_AngularVelocity;
            float m_Size;
            Color32 m_Color;
            float m_RandomValue;
            float m_Lifetime;
            float m_StartLifetime;
            float m_EmitAccumulator;

            public Vector3 position { get { return m_Position; } set { m_Position = value; } }
            public Vector3 velocity { get { return m_Velocity; } set { m_Velocity = value; } }
            public float lifetime { get { return m_Lifetime; } set { m_Lifetime = value; } }
            public float startLifetime { get { return m_StartLifetime; } set { m_StartLifetime = value; } }
            public float size { get { return m_Size; } set { m_Size = value; } }

            // Degrees outside, radians inside.
            public float rotation
            {
                get { return (float)(m_Rotation * (double)57.29578f); }
                set { m_Rotation = (float)(value * (double)0.017453292f); }
            }

            public float angularVelocity
            {
                get { return (float)(m_AngularVelocity * (double)57.29578f); }
                set { m_AngularVelocity = (float)(value * (double)0.017453292f); }
            }

            public Color32 color { get { return m_Color; } set { m_Color = value; } }
            public float randomValue { get { return m_RandomValue; } set { m_RandomValue = value; } }
        }

        public extern float startDelay
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool isPlaying
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern bool loop
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool playOnAwake
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float time
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float duration
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern float playbackSpeed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int particleCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern bool enableEmission
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float emissionRate
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float startSpeed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float startSize
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Stored with 8 bits a channel, each clamped to 0 .. 1.
        public Color startColor
        {
            get
            {
                Color color;
                INTERNAL_get_startColor(out color);
                return color;
            }
            set { INTERNAL_set_startColor(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_startColor(out Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_set_startColor(ref Color value);

        public extern float startRotation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float startLifetime
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float gravityModifier
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Replaces the particles with the first size records (the whole array when size is negative
        // or larger); records with a lifetime below 0 are dropped.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetParticles(Particle[] particles, int size);

        // Copies as many particles as fit and returns how many.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetParticles(Particle[] particles);

        public void Emit(int count)
        {
            INTERNAL_CALL_Emit(this, count);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Emit(ParticleSystem self, int count);

        public void Simulate(float t)
        {
            Simulate(t, true);
        }

        public void Simulate(float t, bool withChildren)
        {
            if (withChildren)
            {
                ParticleSystem[] systems = CollectParticleSystems(this);
                for (int i = 0; i < systems.Length; i++)
                    systems[i].Internal_Simulate(t);
            }
            else
            {
                Internal_Simulate(t);
            }
        }

        public void Play()
        {
            Play(true);
        }

        public void Play(bool withChildren)
        {
            if (withChildren)
            {
                ParticleSystem[] systems = CollectParticleSystems(this);
                for (int i = 0; i < systems.Length; i++)
                    systems[i].Internal_Play();
            }
            else
            {
                Internal_Play();
            }
        }

        public void Stop()
        {
            Stop(true);
        }

        public void Stop(bool withChildren)
        {
            if (withChildren)
            {
                ParticleSystem[] systems = CollectParticleSystems(this);
                for (int i = 0; i < systems.Length; i++)
                    systems[i].Internal_Stop();
            }
            else
            {
                Internal_Stop();
            }
        }

        public void Pause()
        {
            Pause(true);
        }

        public void Pause(bool withChildren)
        {
            if (withChildren)
            {
                ParticleSystem[] systems = CollectParticleSystems(this);
                for (int i = 0; i < systems.Length; i++)
                    systems[i].Internal_Pause();
            }
            else
            {
                Internal_Pause();
            }
        }

        public void Clear()
        {
            Clear(true);
        }

        public void Clear(bool withChildren)
        {
            if (withChildren)
            {
                ParticleSystem[] systems = CollectParticleSystems(this);
                for (int i = 0; i < systems.Length; i++)
                    systems[i].Internal_Clear();
            }
            else
            {
                Internal_Clear();
            }
        }

        public bool IsAlive()
        {
            return IsAlive(true);
        }

        public bool IsAlive(bool withChildren)
        {
            if (!withChildren)
                return Internal_IsAlive();
            ParticleSystem[] systems = CollectParticleSystems(this);
            for (int i = 0; i < systems.Length; i++)
            {
                if (systems[i].Internal_IsAlive())
                    return true;
            }
            return false;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_Simulate(float t);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_Play();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_Stop();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_Pause();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_Clear();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool Internal_IsAlive();

        // The root, then depth first in child order every child system; a child without a system
        // ends its branch. Null for a null or destroyed root.
        static ParticleSystem[] CollectParticleSystems(ParticleSystem root)
        {
            if (root == null)
                return null;
            List<ParticleSystem> systems = new List<ParticleSystem>();
            systems.Add(root);
            CollectChildParticleSystems(root.transform, systems);
            return systems.ToArray();
        }

        static void CollectChildParticleSystems(Transform transform, List<ParticleSystem> systems)
        {
            for (int i = 0; i < transform.childCount; i++)
            {
                Transform child = transform.GetChild(i);
                ParticleSystem system = child.gameObject.GetComponent<ParticleSystem>();
                if (system == null)
                    continue;
                systems.Add(system);
                CollectChildParticleSystems(child, systems);
            }
        }
    }
}
