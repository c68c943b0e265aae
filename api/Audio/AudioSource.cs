namespace TovakEngine
{
    // Plays audio clips at a game object's position.
    public sealed class AudioSource : Behaviour
    {
    }
}
