namespace TovakEngine
{
    // Geometry asset; the managed mesh API adds its members.
    public sealed class Mesh : Object
    {
    }
}
