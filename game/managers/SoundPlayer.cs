// The game's sound effects, held by the game data; a plain class. Its clips and playing come with
// the sound player.
public class SoundPlayer
{
    public const int OneShotSlots = 5;
    public readonly TovakEngine.Object[] oneShots = new TovakEngine.Object[OneShotSlots];

    // Told the index of every one-shot sound; set by the game probe, null without one.
    public static System.Action<int> probeHook;

    public void LoadClips() { }
}
