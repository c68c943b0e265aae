namespace TovakEngine
{
    // Shares a game object's state over the network.
    public sealed class NetworkView : Behaviour
    {
    }
}
