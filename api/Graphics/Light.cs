namespace TovakEngine
{
    // A light source of the scene.
    public sealed class Light : Behaviour
    {
    }
}
