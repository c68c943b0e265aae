namespace TovakEngine
{
    // A kind of tree a terrain places.
    public sealed class TreePrototype
    {
        public GameObject prefab;
        public float bendFactor;
    }

    public enum DetailRenderMode
    {
        BillboardGrass = 0,
        VertexLitMesh = 1,
        WavingGrassMesh = 2,
    }

    // A kind of detail object (grass, small plants, rocks) a terrain scatters.
    public sealed class DetailPrototype
    {
        public GameObject prototype = null;
        public Texture2D prototypeTexture = null;
        public float minWidth = 1.0f;
        public float maxWidth = 2.0f;
        public float minHeight = 1.0f;
        public float maxHeight = 2.0f;
        public float noiseSpread = 0.1f;
        public float bendFactor = 0.1f;
        public Color healthyColor = new Color(67.0f / 255.0f, 249.0f / 255.0f, 42.0f / 255.0f, 1.0f);
        public Color dryColor = new Color(205.0f / 255.0f, 188.0f / 255.0f, 26.0f / 255.0f, 1.0f);
        public DetailRenderMode renderMode = DetailRenderMode.WavingGrassMesh;
        public bool usePrototypeMesh = false;
    }

    // A texture layer of a terrain with its tiling.
    public sealed class SplatPrototype
    {
        public Texture2D texture;
        public Vector2 tileSize = new Vector2(15.0f, 15.0f);
        public Vector2 tileOffset = new Vector2(0.0f, 0.0f);
    }

    // What changed in a terrain data, as "OnTerrainChanged" reports it.
    public enum TerrainChangedFlags
    {
        HeightsChanged = 1,
        TreesChanged = 2,
        HeightsChangedDelayedLOD = 4,
        PrototypesChanged = 8,
        DetailLayersChanged = 16,
        DataWillBeDestroyed = 256,
    }

    // Which parts of a terrain are drawn.
    public enum TerrainDrawFlags
    {
        Heightmap = 1,
        Trees = 2,
        Details = 4,
        All = 7,
    }
}
