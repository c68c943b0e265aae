namespace TovakEngine
{
    // Text drawn in screen space.
    public sealed class GUIText : GUIElement
    {
    }
}
