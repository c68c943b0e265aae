// The game's sound effects, held by the game data; a plain class. Its clips and playing come with
// the sound player.
public class SoundPlayer
{
    public const int OneShotSlots = 5;
    public readonly TovakEngine.Object[] oneShots = new TovakEngine.Object[OneShotSlots];

    public void LoadClips() { }
}
