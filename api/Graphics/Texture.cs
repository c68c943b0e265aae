namespace TovakEngine
{
    // Image data the GPU samples.
    public class Texture : Object
    {
    }
}
