namespace TovakEngine
{
    // Permission kinds as mask bits; a request may combine them.
    public enum UserAuthorization
    {
        WebCam = 1,
        Microphone = 2
    }
}
