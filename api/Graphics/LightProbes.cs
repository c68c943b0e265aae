using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // A level's baked light probes: their positions, lighting coefficients (27 per probe: nine
    // for each colour channel) and the cells that interpolate between them.
    public sealed class LightProbes : Object
    {
        public extern Vector3[] positions
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        // Probe i occupies elements 27 i to 27 i + 26.
        public extern float[] coefficients
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern int count
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern int cellCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        // The 27 coefficients at the position; the renderer (may be null) remembers the cell
        // found, which speeds up its next lookup.
        public void GetInterpolatedLightProbe(Vector3 position, Renderer renderer, float[] coefficients)
        {
            INTERNAL_CALL_GetInterpolatedLightProbe(this, ref position, renderer, coefficients);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_GetInterpolatedLightProbe(LightProbes self, ref Vector3 position,
                                                                          Renderer renderer, float[] coefficients);
    }

    // Marks where probes were placed for baking; nothing of it is reachable at run time.
    public sealed class LightProbeGroup : Component
    {
        public extern Vector3[] probePositions
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}
