namespace TovakEngine
{
    // Puts a game object under the physics simulation.
    public sealed class Rigidbody : Component
    {
    }
}
