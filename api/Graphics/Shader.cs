namespace TovakEngine
{
    // A program the GPU runs for a material.
    public sealed class Shader : Object
    {
    }
}
