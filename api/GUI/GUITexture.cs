namespace TovakEngine
{
    // A texture drawn in screen space.
    public sealed class GUITexture : GUIElement
    {
    }
}
