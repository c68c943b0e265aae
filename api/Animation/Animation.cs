namespace TovakEngine
{
    // Plays animation clips on a game object.
    public sealed class Animation : Behaviour
    {
    }
}
