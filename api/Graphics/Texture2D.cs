namespace TovakEngine
{
    // A two-dimensional texture.
    public sealed class Texture2D : Texture
    {
    }
}
