namespace TovakEngine
{
    // Numbered as the graphics device numbers its render-texture formats.
    public enum RenderTextureFormat
    {
        ARGB32 = 0,
        Depth = 1,
        HDR = 2,
        DepthAlternate = 3,
        RGB565 = 4,
        ARGB4444 = 5,
        ARGB1555 = 6,
        Default = 7,
        DefaultHDR = 9,
    }
}
