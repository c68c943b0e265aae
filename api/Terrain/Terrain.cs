using System;
using System.Collections.Generic;

namespace TovakEngine
{
    // Puts a terrain data asset into the scene and draws it: for every camera that sees it, a
    // cached set of a heightmap, a tree and a detail renderer, driven by the cameras' culling
    // through CullAllTerrains.
    public sealed class Terrain : MonoBehaviour
    {
        // The native renderers one camera draws this terrain with.
        class CameraRendererSet
        {
            public Camera camera;
            public TerrainRenderer terrainRenderer;
            public TreeRenderer treeRenderer;
            public DetailRenderer detailRenderer;
            public int lastUsedFrame;
        }

        [SerializeField] TerrainData m_TerrainData;
        [SerializeField] float m_TreeDistance = 5000.0f;
        [SerializeField] float m_TreeBillboardDistance = 50.0f;
        [SerializeField] float m_TreeCrossFadeLength = 5.0f;
        [SerializeField] int m_MaxMeshTrees = 50;
        [SerializeField] float m_DetailDistance = 80.0f;
        [SerializeField] float m_DetailDensity = 1.0f;
        [SerializeField] float m_HeightmapPixelError = 5.0f;
        [SerializeField] float m_BaseMapDistance = 1000.0f;
        [SerializeField] int m_HeightmapMaxLOD = 0;
        [SerializeField] bool m_CastShadows = true;
        [SerializeField] int m_LightmapIndex = -1;
        [SerializeField] int m_LightmapSize = 1024;
        [SerializeField] bool m_DrawTreesAndDetails = true;
        [SerializeField] int m_RenderFlags = (int)TerrainDrawFlags.All;

        Terrain m_LeftNeighbor;
        Terrain m_RightNeighbor;
        Terrain m_BottomNeighbor;
        Terrain m_TopNeighbor;
        List<CameraRendererSet> m_Renderers = new List<CameraRendererSet>();
        Vector3 m_LastPosition = Vector3.zero;
        int m_PendingChanges;

        static List<Terrain> s_ActiveTerrains = new List<Terrain>();
        static List<Terrain> s_CulledTerrains = new List<Terrain>();
        static Terrain s_ActiveTerrain;

        public TerrainData terrainData { get { return m_TerrainData; } set { m_TerrainData = value; } }
        public float treeDistance { get { return m_TreeDistance; } set { m_TreeDistance = value; } }
        public float treeBillboardDistance { get { return m_TreeBillboardDistance; } set { m_TreeBillboardDistance = value; } }
        public float treeCrossFadeLength { get { return m_TreeCrossFadeLength; } set { m_TreeCrossFadeLength = value; } }
        public int maxMeshTrees { get { return m_MaxMeshTrees; } set { m_MaxMeshTrees = value; } }
        public float detailDistance { get { return m_DetailDistance; } set { m_DetailDistance = value; } }

        public float detailDensity
        {
            get { return m_DetailDensity; }
            set
            {
                float clamped = Mathf.Clamp(value, 0.0f, 1.0f);
                bool changed = clamped != m_DetailDensity;
                m_DetailDensity = clamped;
                if (!changed)
                    return;
                foreach (CameraRendererSet set in m_Renderers)
                    set.detailRenderer.ReloadAllDetails();
            }
        }

        public float heightmapPixelError { get { return m_HeightmapPixelError; } set { m_HeightmapPixelError = value; } }
        public int heightmapMaxLOD { get { return m_HeightmapMaxLOD; } set { m_HeightmapMaxLOD = value; } }
        public float baseMapDistance { get { return m_BaseMapDistance; } set { m_BaseMapDistance = value; } }
        public float splatDistance { get { return m_BaseMapDistance; } set { m_BaseMapDistance = value; } }
        public bool castShadows { get { return m_CastShadows; } set { m_CastShadows = value; } }

        public int lightmapIndex
        {
            get { return m_LightmapIndex; }
            set { SetLightmapIndex(value); }
        }

        // The renderers get the value as it came; the component keeps at least 1.
        public int lightmapSize
        {
            get { return m_LightmapSize; }
            set
            {
                m_LightmapSize = value > 0 ? value : 1;
                foreach (CameraRendererSet set in m_Renderers)
                    set.terrainRenderer.SetLightmapSize(value);
            }
        }

        public bool drawTreesAndDetails { get { return m_DrawTreesAndDetails; } set { m_DrawTreesAndDetails = value; } }
        public TerrainDrawFlags renderFlags { get { return (TerrainDrawFlags)m_RenderFlags; } set { m_RenderFlags = (int)value; } }

        public static Terrain activeTerrain { get { return s_ActiveTerrain; } }

        // A height above the terrain's origin, not a world y.
        public float SampleHeight(Vector3 worldPosition)
        {
            if (m_TerrainData == null)
                throw new NullReferenceException();
            Vector3 p = worldPosition - GetPosition();
            Vector3 size = m_TerrainData.size;
            return m_TerrainData.GetInterpolatedHeight(p.x / size.x, p.z / size.z);
        }

        public Vector3 GetPosition()
        {
            return transform.position;
        }

        public void SetNeighbors(Terrain left, Terrain top, Terrain right, Terrain bottom)
        {
            m_LeftNeighbor = left;
            m_TopNeighbor = top;
            m_RightNeighbor = right;
            m_BottomNeighbor = bottom;
        }

        public void Flush()
        {
            foreach (CameraRendererSet set in m_Renderers)
                Release(set);
            m_Renderers = new List<CameraRendererSet>();
        }

        static void Release(CameraRendererSet set)
        {
            set.treeRenderer.Cleanup();
            set.terrainRenderer.Dispose();
            set.detailRenderer.Dispose();
        }

        public void AddTreeInstance(TreeInstance instance)
        {
            if (m_TerrainData == null)
                throw new NullReferenceException();
            bool hadTrees = m_TerrainData.HasTreeInstances();
            m_TerrainData.AddTree(ref instance);
            foreach (CameraRendererSet set in m_Renderers)
            {
                if (hadTrees)
                {
                    set.treeRenderer.InjectTree(ref instance);
                }
                else
                {
                    set.treeRenderer.Cleanup();
                    set.treeRenderer = new TreeRenderer(m_TerrainData, GetPosition(), m_LightmapIndex);
                }
            }
        }

        public void RemoveTrees(Vector2 position, float radius, int prototypeIndex)
        {
            if (m_TerrainData == null)
                throw new NullReferenceException();
            if (m_TerrainData.RemoveTrees(position, radius, prototypeIndex) == 0)
                return;
            Vector3 center = new Vector3(position.x, position.y, 0.0f);
            foreach (CameraRendererSet set in m_Renderers)
                set.treeRenderer.RemoveTrees(center, radius, prototypeIndex);
        }

        public void ApplyDelayedHeightChanges()
        {
            if (m_TerrainData == null)
                throw new NullReferenceException();
            int[] patches = m_TerrainData.ComputeDelayedLod();
            if (patches.Length == 0)
                return;
            m_TerrainData.RecalculateTreePositions();
            foreach (CameraRendererSet set in m_Renderers)
            {
                set.terrainRenderer.ReloadPrecomputedError();
                set.terrainRenderer.ReloadBounds();
                set.detailRenderer.ReloadAllDetails();
            }
        }

        public static GameObject CreateTerrainGameObject(TerrainData assignTerrain)
        {
            GameObject go = new GameObject("Terrain", typeof(Terrain), typeof(TerrainCollider));
            go.isStatic = true;
            Terrain terrain = go.GetComponent(typeof(Terrain)) as Terrain;
            TerrainCollider collider = go.GetComponent(typeof(TerrainCollider)) as TerrainCollider;
            collider.terrainData = assignTerrain;
            terrain.terrainData = assignTerrain;
            // The component was enabled before it had its data.
            terrain.OnEnable();
            return go;
        }

        public static void ReconnectTerrainData()
        {
            foreach (Terrain terrain in new List<Terrain>(s_ActiveTerrains))
            {
                if (terrain.m_TerrainData == null)
                {
                    terrain.OnDisable();
                }
                else if (!terrain.m_TerrainData.HasUser(terrain.gameObject))
                {
                    terrain.OnDisable();
                    terrain.OnEnable();
                }
            }
        }

        public static void SetLightmapIndexOnAll(int index)
        {
            foreach (Terrain terrain in s_ActiveTerrains)
                terrain.SetLightmapIndex(index);
        }

        bool IsInMask(int cullingMask)
        {
            return (cullingMask & (1 << (gameObject.layer & 31))) != 0;
        }

        CameraRendererSet AcquireRendererSet()
        {
            Camera cam = Camera.current;
            if (cam == null || !IsInMask(cam.cullingMask) || !cam.IsFiltered(gameObject))
                return null;
            int frame = Time.renderedFrameCount;
            foreach (CameraRendererSet set in m_Renderers)
            {
                if (set.camera != cam)
                    continue;
                if (set.terrainRenderer.terrainData == null)
                {
                    // The data was destroyed; the cache is replaced, so the walk ends here.
                    Flush();
                    break;
                }
                set.lastUsedFrame = frame;
                return set;
            }
            if (m_TerrainData == null)
                return null;
            CameraRendererSet made = new CameraRendererSet();
            made.camera = cam;
            Vector3 pos = GetPosition();
            made.terrainRenderer = new TerrainRenderer(gameObject.GetInstanceID(), m_TerrainData, pos, m_LightmapIndex);
            made.terrainRenderer.SetLightmapSize(m_LightmapSize);
            made.treeRenderer = new TreeRenderer(m_TerrainData, pos, m_LightmapIndex);
            made.detailRenderer = new DetailRenderer(m_TerrainData, pos, m_LightmapIndex);
            made.lastUsedFrame = frame;
            m_Renderers.Add(made);
            return made;
        }

        TerrainRenderer FindCachedTerrainRenderer()
        {
            Camera cam = Camera.current;
            if (cam == null || !IsInMask(cam.cullingMask))
                return null;
            foreach (CameraRendererSet set in m_Renderers)
                if (set.camera == cam)
                    return set.terrainRenderer;
            return null;
        }

        void PurgeStaleRenderers()
        {
            int frame = Time.renderedFrameCount;
            for (int i = m_Renderers.Count - 1; i >= 0; i--)
            {
                CameraRendererSet set = m_Renderers[i];
                int age = frame - set.lastUsedFrame;
                if (age > 100 || age < 0 || set.camera == null)
                {
                    Release(set);
                    m_Renderers.RemoveAt(i);
                }
            }
        }

        void ApplyPendingChanges()
        {
            int flags = m_PendingChanges;
            if ((flags & (int)TerrainChangedFlags.HeightsChangedDelayedLOD) != 0)
                foreach (CameraRendererSet set in m_Renderers)
                    set.terrainRenderer.ReloadPrecomputedError();
            if ((flags & (int)(TerrainChangedFlags.HeightsChanged | TerrainChangedFlags.TreesChanged)) != 0)
                foreach (CameraRendererSet set in m_Renderers)
                    set.treeRenderer.ReloadTrees();
            if ((flags & (int)TerrainChangedFlags.HeightsChanged) != 0)
            {
                foreach (CameraRendererSet set in m_Renderers)
                    set.detailRenderer.ReloadAllDetails();
                foreach (CameraRendererSet set in m_Renderers)
                    set.terrainRenderer.ReloadAll();
            }
            m_PendingChanges = 0;
        }

        bool Draws(TerrainDrawFlags part)
        {
            return (m_RenderFlags & (int)part) != 0;
        }

        static TerrainRenderer CachedRendererOf(Terrain neighbor)
        {
            return neighbor != null ? neighbor.FindCachedTerrainRenderer() : null;
        }

        static void CullAllTerrains(int cullingMask)
        {
            s_CulledTerrains.Clear();
            foreach (Terrain terrain in s_ActiveTerrains)
            {
                if (!terrain.IsInMask(cullingMask))
                    continue;
                s_CulledTerrains.Add(terrain);
                Vector3 pos = terrain.GetPosition();
                if (pos != terrain.m_LastPosition)
                {
                    terrain.m_LastPosition = pos;
                    terrain.Flush();
                }
                terrain.PurgeStaleRenderers();
                terrain.ApplyPendingChanges();
                CameraRendererSet set = terrain.AcquireRendererSet();
                if (set == null)
                    continue;
                terrain.m_TerrainData.RecalculateBasemapIfDirty();
                if (terrain.Draws(TerrainDrawFlags.Heightmap))
                {
                    float splatDistance = terrain.m_RenderFlags == (int)TerrainDrawFlags.Heightmap
                                              ? float.PositiveInfinity
                                              : terrain.m_BaseMapDistance;
                    set.terrainRenderer.RenderStep1(set.camera, terrain.m_HeightmapMaxLOD, terrain.m_HeightmapPixelError,
                                                    splatDistance, terrain.gameObject.layer);
                }
            }

            foreach (Terrain terrain in s_CulledTerrains)
            {
                TerrainRenderer renderer = terrain.FindCachedTerrainRenderer();
                if (renderer == null || !terrain.Draws(TerrainDrawFlags.Heightmap))
                    continue;
                renderer.SetNeighbors(CachedRendererOf(terrain.m_LeftNeighbor), CachedRendererOf(terrain.m_TopNeighbor),
                                      CachedRendererOf(terrain.m_RightNeighbor), CachedRendererOf(terrain.m_BottomNeighbor));
            }

            foreach (Terrain terrain in s_CulledTerrains)
            {
                TerrainRenderer renderer = terrain.FindCachedTerrainRenderer();
                if (renderer != null && terrain.Draws(TerrainDrawFlags.Heightmap))
                    renderer.RenderStep2();
            }

            foreach (Terrain terrain in s_CulledTerrains)
            {
                CameraRendererSet set = terrain.AcquireRendererSet();
                if (set == null)
                    continue;
                int layer = terrain.gameObject.layer;
                Light[] lights = Light.GetLights(LightType.Directional, layer);
                if (terrain.Draws(TerrainDrawFlags.Heightmap))
                    set.terrainRenderer.RenderStep3(set.camera, layer, terrain.m_CastShadows);
                if (terrain.Draws(TerrainDrawFlags.Details) && terrain.m_DrawTreesAndDetails &&
                    terrain.m_DetailDistance > 0.001f)
                    set.detailRenderer.Render(set.camera, terrain.m_DetailDistance, layer, terrain.m_DetailDensity);
                if (terrain.Draws(TerrainDrawFlags.Trees) && terrain.m_DrawTreesAndDetails && terrain.m_TreeDistance > 0.001f)
                    set.treeRenderer.Render(set.camera, lights, terrain.m_TreeBillboardDistance, terrain.m_TreeDistance,
                                            terrain.m_TreeCrossFadeLength, terrain.m_MaxMeshTrees, layer);
            }
        }

        // Looked up by the engine beside CullAllTerrains, though nothing calls it.
        static void CullAllTerrainsShadowCaster(Light light)
        {
            foreach (Terrain terrain in s_ActiveTerrains)
            {
                CameraRendererSet set = terrain.AcquireRendererSet();
                if (set == null || !terrain.Draws(TerrainDrawFlags.Trees) || !terrain.m_DrawTreesAndDetails ||
                    !(terrain.m_TreeDistance > 0.001f))
                    continue;
                float distance = terrain.m_TreeBillboardDistance < terrain.m_TreeDistance ? terrain.m_TreeBillboardDistance
                                                                                           : terrain.m_TreeDistance;
                set.treeRenderer.RenderShadowCasters(light, set.camera, distance, terrain.m_MaxMeshTrees,
                                                     terrain.gameObject.layer);
            }
        }

        void OnEnable()
        {
            if (m_TerrainData != null)
                m_TerrainData.AddUser(gameObject);
            s_ActiveTerrain = this;
            if (!s_ActiveTerrains.Contains(this))
                s_ActiveTerrains.Add(this);
        }

        void OnDisable()
        {
            s_ActiveTerrains.Remove(this);
            if (s_ActiveTerrain == this)
                s_ActiveTerrain = null;
            if (m_TerrainData != null)
                m_TerrainData.RemoveUser(gameObject);
            Flush();
        }

        void OnTerrainChanged(TerrainChangedFlags flags)
        {
            if ((flags & TerrainChangedFlags.DetailLayersChanged) != 0)
                foreach (CameraRendererSet set in m_Renderers)
                    set.detailRenderer.ReloadDirtyDetails();
            if ((flags & TerrainChangedFlags.PrototypesChanged) != 0)
                Flush();
            else
                m_PendingChanges |= (int)flags;
        }

        void SetLightmapIndex(int index)
        {
            m_LightmapIndex = index;
            foreach (CameraRendererSet set in m_Renderers)
            {
                set.terrainRenderer.lightmapIndex = index;
                set.treeRenderer.lightmapIndex = index;
                set.detailRenderer.lightmapIndex = index;
            }
        }

        // The cached renderers keep their index until they are made again.
        void ShiftLightmapIndex(int offset)
        {
            m_LightmapIndex += offset;
        }
    }
}
