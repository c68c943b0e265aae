namespace TovakEngine
{
    // How time continues past the ends of a clip or curve.
    public enum WrapMode
    {
        Default = 0,
        Once = 1,
        Loop = 2,
        PingPong = 4,
        Hold = 8,
    }
}
