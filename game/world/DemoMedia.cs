using TovakEngine;

// Near the end of the demo: vibrates, opens the help address and plays the intro movie, which
// pauses the player for the length of the movie; logs each pause and resume it hears.
public class DemoMedia : MonoBehaviour
{
    const int RequestAt = 290;

    int m_Frames;

    void Update()
    {
        m_Frames++;
        if (m_Frames != RequestAt)
            return;
        Handheld.Vibrate();
        Application.OpenURL("https://tovak.invalid/help");
        bool requested = Handheld.PlayFullScreenMovie("intro.mp4", Color.black, FullScreenMovieControlMode.CancelByTouch);
        Debug.LogObjectToString("DemoMedia: movie requested " + requested);
    }

    void OnApplicationPause(bool paused)
    {
        Debug.LogObjectToString("DemoMedia: paused " + paused);
    }
}
