namespace TovakEngine
{
    // A screen-space image or text that the camera's GUI layer draws.
    public class GUIElement : Behaviour
    {
    }
}
