namespace TovakEngine
{
    // A lens flare asset drawn for a light or a flare layer.
    public sealed class Flare : Object
    {
    }
}
