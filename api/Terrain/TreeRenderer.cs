using System;
using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // What TreeRenderer.Render hands the native renderer, in this field order.
    public struct RenderArguments
    {
        public Camera camera;
        public Light[] lights;
        public float billboardDistance;
        public float treeDistance;
        public float crossFadeLength;
        public int maxMeshTrees;
        public int layer;
    }

    // Draws the trees of one terrain data for one camera at a time: near ones as meshes, far
    // ones as billboards; the handle owns its native renderer until Cleanup.
    public class TreeRenderer
    {
        // Address of the native renderer; zero once cleaned up.
        internal IntPtr m_Ptr;

        public TreeRenderer(TerrainData data, Vector3 position, int lightmapIndex)
        {
            INTERNAL_CALL_TreeRenderer(this, data, ref position, lightmapIndex);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_TreeRenderer(TreeRenderer self, TerrainData data, ref Vector3 position,
                                                              int lightmapIndex);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ReloadTrees();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void InjectTree(ref TreeInstance instance);

        public void RemoveTrees(Vector3 position, float radius, int prototypeIndex)
        {
            INTERNAL_CALL_RemoveTrees(this, ref position, radius, prototypeIndex);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_RemoveTrees(TreeRenderer self, ref Vector3 position, float radius,
                                                             int prototypeIndex);

        public void Render(Camera camera, Light[] lights, float billboardDistance, float treeDistance,
                           float crossFadeLength, int maxMeshTrees, int layer)
        {
            RenderArguments arguments = new RenderArguments();
            arguments.camera = camera;
            arguments.lights = lights;
            arguments.billboardDistance = billboardDistance;
            arguments.treeDistance = treeDistance;
            arguments.crossFadeLength = crossFadeLength;
            arguments.maxMeshTrees = maxMeshTrees;
            arguments.layer = layer;
            Render(ref arguments);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Render(ref RenderArguments arguments);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RenderShadowCasters(Light light, Camera camera, float shadowDistance, int maxMeshTrees,
                                               int layer);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Cleanup();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void InvalidateImposters();

        public extern int lightmapIndex
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}
