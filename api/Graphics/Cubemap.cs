namespace TovakEngine
{
    // Six square faces around a point.
    public sealed class Cubemap : Texture
    {
    }
}
