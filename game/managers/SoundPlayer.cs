using TovakEngine;

// The voices and hits of units (set A); member names are the clip names.
public enum UnitSound
{
    RaiderAttack1, RaiderAttack2, RaiderAttack3, RaiderAttack4, RaiderAttack5,
    RaiderDeath1, RaiderDeath2, RaiderDeath3, RaiderDeath4, RaiderDeath5,
    SwordSwing, AxeSwing, MaceSwing, ArrowShot, BoltShot, SpearThrust, StaffCast, BeastBite, ClawSwipe,
    TroopDeath0, TroopDeath1, TroopDeath2, TroopDeath3, TroopDeath4, TroopDeath5, TroopDeath6, TroopDeath7,
    TroopDeath8, TroopDeath9, TroopDeath10, TroopDeath11, TroopDeath12, TroopDeath13, TroopDeath14,
    TroopDeath15, TroopDeath16,
    LeaderAttack1, LeaderDeath1, LeaderAttack2, LeaderDeath2, LeaderAttack3, LeaderDeath3,
    StructureHit, FleshHit, ArmourHit,
    Footstep, Shout, Groan, Horn, Drum, Splash, Crackle, PropStrike,
}

// The effects of the game (set B); member names are the clip names.
public enum GameSound
{
    Click, Cancel, Victory, Defeat, QuickBarUse, Equip, SlotTurn, SpearHit, BowHit,
    Coin, Special1, Special2, Special3, Special4, Special5, Special6, Special7, Special8, Special9,
    Special10, Special11, Special12, Special13, Special14, Special15,
    StructureFall, WalkLoop, MarchLoop, Chime1, Chime2, Chime3, Chime4, Chime5, Chime6,
    Fanfare, Gong, Page1, Page2, Page3, Page4, Page5, StoryEnd1, StoryEnd2, HeroFall, Whistle,
}

// The game's sound effects, held by the game data; a plain class. Positional sounds play on
// short-lived objects of their own; the others on a source the caller owns. On the lowest tier
// at most five set-A sounds play on callers' sources at a time.
public class SoundPlayer
{
    public const int UnitSoundCount = 53;
    public const int GameSoundCount = 45;
    public const int SlotCount = 5;
    const float kMinDistance = 3f;
    const float kMaxDistance = 40f;

    public AudioClip[] clipsA = new AudioClip[0];
    public AudioClip[] clipsB = new AudioClip[0];
    public readonly AudioSource[] slots = new AudioSource[SlotCount];

    // Told the index of every one-shot sound; set by the game probe, null without one.
    public static System.Action<int> probeHook;

    public void LoadClips()
    {
        clipsA = Load(typeof(UnitSound), UnitSoundCount, GameLiterals.UnitSoundFolder);
        clipsB = Load(typeof(GameSound), GameSoundCount, GameLiterals.GameSoundFolder);
    }

    static AudioClip[] Load(System.Type names, int count, string folder)
    {
        var clips = new AudioClip[count];
        for (int i = 0; i < count; ++i)
            clips[i] = AssetLoader.Load(folder, System.Enum.GetName(names, i), typeof(AudioClip)) as AudioClip;
        return clips;
    }

    static AudioClip ClipOf(AudioClip[] clips, int index)
    {
        return index >= 0 && index < clips.Length ? clips[index] : null;
    }

    public AudioSource PlayAByIndex(int index, Vector3 position) { return PlayAt(clipsA, index, position, 0f, false); }
    public AudioSource PlayByIndex(int index, Vector3 position) { return PlayAt(clipsB, index, position, 0f, false); }
    public AudioSource PlayAByIndexDelayed(int index, Vector3 position, float delay) { return PlayAt(clipsA, index, position, delay, false); }
    public AudioSource PlayByIndexDelayed(int index, Vector3 position, float delay) { return PlayAt(clipsB, index, position, delay, false); }
    public AudioSource PlayAByIndexLooped(int index, Vector3 position, bool loop) { return PlayAt(clipsA, index, position, 0f, loop); }
    public AudioSource PlayByIndexLooped(int index, Vector3 position, bool loop) { return PlayAt(clipsB, index, position, 0f, loop); }

    AudioSource PlayAt(AudioClip[] clips, int index, Vector3 position, float delay, bool loop)
    {
        if (probeHook != null)
            probeHook(index);
        return PlayClipAt(ClipOf(clips, index), position, delay, loop);
    }

    static float MaxDistance()
    {
        return kMaxDistance * (DeviceProfile.qualityTier == 0 ? 0.5f : 1f);
    }

    // The delay counts lengths of the clip; a negative one plays at once.
    static ulong DelaySamples(AudioClip clip, float delay)
    {
        if (clip == null || !(delay > 0f))
            return 0;
        return (ulong)(clip.samples * delay);
    }

    public static AudioSource PlayClipAt(AudioClip clip, Vector3 position, float delay, bool loop)
    {
        var holder = new GameObject(GameLiterals.OneShotObjectName);
        holder.transform.position = position;
        var source = (AudioSource)holder.AddComponent(typeof(AudioSource));
        source.minDistance = kMinDistance;
        source.maxDistance = MaxDistance();
        source.clip = clip;
        source.volume = DeviceProfile.soundVolume / 100f;
        if (loop)
            source.loop = true;
        source.Play(DelaySamples(clip, delay));
        if (!loop)
            Object.Destroy(holder, clip != null ? clip.length : 0f);
        return source;
    }

    public static void PlayClipOn(AudioClip clip, AudioSource source, float delay)
    {
        source.enabled = true;
        source.minDistance = kMinDistance;
        source.maxDistance = MaxDistance();
        source.clip = clip;
        source.volume = DeviceProfile.soundVolume / 100f;
        source.Play(DelaySamples(clip, delay));
    }

    public void PlayAOnSource(int index, AudioSource source, float delay)
    {
        if (DeviceProfile.qualityTier == 0)
        {
            int slot = FindFreeSlot();
            if (slot < 0)
                return;
            slots[slot] = source;
        }
        PlayClipOn(ClipOf(clipsA, index), source, delay);
    }

    public void PlayOnSource(int index, AudioSource source, float delay)
    {
        PlayClipOn(ClipOf(clipsB, index), source, delay);
    }

    // The first empty slot, or the first whose source stopped (that source is disabled); -1 when
    // all five still play.
    public int FindFreeSlot()
    {
        for (int i = 0; i < SlotCount; ++i)
        {
            AudioSource source = slots[i];
            if (source == null)
                return i;
            if (!source.isPlaying)
            {
                source.enabled = false;
                return i;
            }
        }
        return -1;
    }
}
