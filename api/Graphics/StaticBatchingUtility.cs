using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // Merges the meshes of non-moving renderers into a few shared meshes; each renderer then
    // draws only its own sub-meshes of the combined mesh.
    public sealed class StaticBatchingUtility
    {
        // Every mesh object under the root (the whole scene without one).
        public static void Combine(GameObject staticBatchRoot)
        {
            StaticBatchCombiner.Combine(staticBatchRoot, true);
        }

        // The given objects; the array is sorted in place.
        public static void Combine(GameObject[] gos, GameObject staticBatchRoot)
        {
            StaticBatchCombiner.CombineObjects(gos, staticBatchRoot, true);
        }

        // Null when a mesh of the batch is gone or the batch would not fit 16-bit indices.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern Mesh InternalCombineVertices(MeshSubsetCombineUtility.MeshInstance[] meshes,
                                                            string meshName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void InternalCombineIndices(MeshSubsetCombineUtility.SubMeshInstance[] submeshes,
                                                           bool generateTriangleStrips, Mesh combinedMesh);
    }

    // The records the native combining steps read.
    internal class MeshSubsetCombineUtility
    {
        public struct MeshInstance
        {
            public Mesh mesh;
            public Renderer renderer;
            public Matrix4x4 transform;
            public Vector4 lightmapTilingOffset;
        }

        public struct SubMeshInstance
        {
            public Mesh mesh;
            public int vertexOffset;
            public GameObject gameObject;
            public int subMeshIndex;
            public bool flipsWinding;
        }
    }

    internal class StaticBatchCombiner
    {
        // Below the 65535 vertices that 16-bit indices reach.
        const int MaxVerticesInBatch = 64000;

        public static void Combine(GameObject staticBatchRoot, bool generateTriangleStrips)
        {
            CombineUnderRoot(staticBatchRoot, false, generateTriangleStrips);
        }

        public static void CombineUnderRoot(GameObject staticBatchRoot, bool combineOnlyStatic,
                                            bool generateTriangleStrips)
        {
            Object[] found = Object.FindObjectsOfType(typeof(GameObject));
            List<GameObject> kept = new List<GameObject>();
            foreach (Object o in found)
            {
                GameObject go = o as GameObject;
                if (go == null)
                    continue;
                if (staticBatchRoot != null && !go.transform.IsChildOf(staticBatchRoot.transform))
                    continue;
                if (combineOnlyStatic && !go.isStaticBatchable)
                    continue;
                kept.Add(go);
            }
            CombineObjects(kept.ToArray(), staticBatchRoot, generateTriangleStrips);
        }

        public static void CombineObjects(GameObject[] gos, GameObject staticBatchRoot, bool generateTriangleStrips)
        {
            Matrix4x4 rootMatrix = Matrix4x4.identity;
            Transform staticBatchRootTransform = null;
            if (staticBatchRoot != null)
            {
                rootMatrix = staticBatchRoot.transform.worldToLocalMatrix;
                staticBatchRootTransform = staticBatchRoot.transform;
            }

            int batchIndex = 0;
            int verticesInBatch = 0;
            List<MeshSubsetCombineUtility.MeshInstance> meshes = new List<MeshSubsetCombineUtility.MeshInstance>();
            List<MeshSubsetCombineUtility.SubMeshInstance> subsets =
                new List<MeshSubsetCombineUtility.SubMeshInstance>();

            Array.Sort(gos, new StaticBatchSortComparer());

            foreach (GameObject go in gos)
            {
                MeshFilter filter = go.GetComponent(typeof(MeshFilter)) as MeshFilter;
                if (filter == null)
                    continue;
                Mesh mesh = filter.sharedMesh;
                if (mesh == null)
                    continue;
                Renderer renderer = filter.renderer;
                if (renderer == null || !renderer.enabled)
                    continue;
                if (renderer.staticBatchIndex != 0)
                    continue;

                int vertexCount = mesh.vertexCount;
                if (verticesInBatch + vertexCount > MaxVerticesInBatch)
                {
                    MakeBatch(meshes, subsets, staticBatchRootTransform, batchIndex, generateTriangleStrips);
                    batchIndex++;
                    meshes.Clear();
                    subsets.Clear();
                    verticesInBatch = 0;
                }

                MeshSubsetCombineUtility.MeshInstance instance = new MeshSubsetCombineUtility.MeshInstance();
                instance.mesh = mesh;
                instance.renderer = renderer;
                instance.transform = rootMatrix * filter.transform.localToWorldMatrix;
                instance.lightmapTilingOffset = renderer.lightmapTilingOffset;
                meshes.Add(instance);

                int subMeshCount = mesh.subMeshCount;
                Material[] materials = renderer.sharedMaterials;
                if (materials.Length > subMeshCount)
                {
                    Debug.LogWarningObject("Static batching: '" + go.name + "' has " + materials.Length +
                                           " materials but its mesh has " + subMeshCount +
                                           " sub-meshes; the extra materials are dropped.");
                    Material[] kept = new Material[subMeshCount];
                    Array.Copy(materials, kept, subMeshCount);
                    renderer.sharedMaterials = kept;
                    materials = kept;
                }

                bool flips = FlipsWinding(filter.transform);
                int batched = Math.Min(materials.Length, subMeshCount);
                for (int i = 0; i < batched; i++)
                {
                    MeshSubsetCombineUtility.SubMeshInstance subset = new MeshSubsetCombineUtility.SubMeshInstance();
                    subset.mesh = mesh;
                    subset.vertexOffset = verticesInBatch;
                    subset.gameObject = go;
                    subset.subMeshIndex = i;
                    subset.flipsWinding = flips;
                    subsets.Add(subset);
                }
                verticesInBatch += vertexCount;
            }

            MakeBatch(meshes, subsets, staticBatchRootTransform, batchIndex, generateTriangleStrips);
        }

        // An odd number of mirrored axes reverses the triangles' winding.
        public static bool FlipsWinding(Transform transform)
        {
            Vector3 scale = transform.lossyScale;
            return (scale.x < 0) ^ (scale.y < 0) ^ (scale.z < 0);
        }

        public static void MakeBatch(List<MeshSubsetCombineUtility.MeshInstance> meshes,
                                     List<MeshSubsetCombineUtility.SubMeshInstance> subsets,
                                     Transform staticBatchRootTransform, int batchIndex, bool generateTriangleStrips)
        {
            // A lone object keeps its own mesh.
            if (meshes.Count < 2)
                return;
            MeshSubsetCombineUtility.MeshInstance[] meshArray = meshes.ToArray();
            MeshSubsetCombineUtility.SubMeshInstance[] subsetArray = subsets.ToArray();

            string name = "Static batch [" + (staticBatchRootTransform != null ? staticBatchRootTransform.name : "scene") +
                          "]";
            if (batchIndex > 0)
                name += " #" + (batchIndex + 1);

            Mesh combined = StaticBatchingUtility.InternalCombineVertices(meshArray, name);
            if (combined == null)
                return;
            StaticBatchingUtility.InternalCombineIndices(subsetArray, generateTriangleStrips, combined);

            for (int i = 0; i < subsetArray.Length; i++)
            {
                GameObject go = subsetArray[i].gameObject;
                MeshFilter filter = (MeshFilter)go.GetComponent(typeof(MeshFilter));
                filter.sharedMesh = combined;
                Renderer renderer = go.renderer;
                renderer.SetSubsetIndex(subsetArray[i].subMeshIndex, i);
                renderer.staticBatchRootTransform = staticBatchRootTransform;
                // Off and on again, so the renderer takes up its new mesh and subsets.
                renderer.enabled = false;
                renderer.enabled = true;
            }
        }
    }

    // By shared material, then lightmap index, both ascending.
    internal class StaticBatchSortComparer : IComparer
    {
        static Renderer RendererOf(GameObject go)
        {
            MeshFilter filter = go.GetComponent(typeof(MeshFilter)) as MeshFilter;
            return filter != null ? filter.renderer : null;
        }

        // A renderer without a material sorts with the objects without a renderer.
        static int MaterialKey(Renderer renderer)
        {
            if (renderer == null)
                return 0;
            Material material = renderer.sharedMaterial;
            return material != null ? material.GetInstanceID() : 0;
        }

        public int Compare(object a, object b)
        {
            if (ReferenceEquals(a, b))
                return 0;
            Renderer left = RendererOf((GameObject)a);
            Renderer right = RendererOf((GameObject)b);
            int leftMaterial = MaterialKey(left);
            int rightMaterial = MaterialKey(right);
            if (leftMaterial != rightMaterial)
                return leftMaterial < rightMaterial ? -1 : 1;
            int leftLightmap = left != null ? left.lightmapIndex : -1;
            int rightLightmap = right != null ? right.lightmapIndex : -1;
            return leftLightmap.CompareTo(rightLightmap);
        }
    }
}
