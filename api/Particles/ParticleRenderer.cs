using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // Draws the particles of the emitter on its game object.
    public sealed class ParticleRenderer : Renderer
    {
        public ParticleRenderer()
        {
        }

        public extern ParticleRenderMode particleRenderMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float lengthScale
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float velocityScale
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float cameraVelocityScale
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float maxParticleSize
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Tile counts of the texture's animation grid; at least 1, and a change rebuilds uvTiles.
        public extern int uvAnimationXTile
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int uvAnimationYTile
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Passes through the grid over each particle's life; never negative.
        public extern float uvAnimationCycles
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The animation frames; a copy either way.
        public extern Rect[] uvTiles
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Another name for uvAnimationXTile.
        public int uvTileColumns
        {
            get { return uvAnimationXTile; }
            set { uvAnimationXTile = value; }
        }

        // Another name for maxParticleSize.
        public float particleSizeLimit
        {
            get { return maxParticleSize; }
            set { maxParticleSize = value; }
        }

        // Stateless: reads give null and writes are ignored.
        public AnimationCurve widthOverLifeCurve
        {
            get { return null; }
            set { }
        }

        public AnimationCurve heightOverLifeCurve
        {
            get { return null; }
            set { }
        }

        public AnimationCurve spinOverLifeCurve
        {
            get { return null; }
            set { }
        }
    }
}
