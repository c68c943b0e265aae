namespace TovakEngine
{
    // The terrain asset: heightmap, splat layers, detail objects and trees.
    public sealed class TerrainData : Object
    {
    }
}
