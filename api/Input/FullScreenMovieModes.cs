namespace TovakEngine
{
    // What the player sees and can do while a full-screen movie plays.
    public enum FullScreenMovieControlMode
    {
        ShowControls = 0,
        ShowMinimalControls = 1,
        // No controls; a touch ends the movie.
        CancelByTouch = 2,
        NoControls = 3,
    }

    // How the movie fills the screen; the platform's scaling modes have the same numbers.
    public enum FullScreenMovieScalingMode
    {
        None = 0,
        AspectFit = 1,
        AspectFill = 2,
        Fill = 3,
    }
}
