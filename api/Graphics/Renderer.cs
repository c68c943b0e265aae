namespace TovakEngine
{
    // What makes a game object visible.
    public class Renderer : Component
    {
    }
}
