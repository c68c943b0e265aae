using System.Collections;
using TovakEngine;

// Called with the unit model the hero has walked up to.
public delegate void UnitCharactorCallback(UnitCharactor reached);

// The animation states of a unit model; member names form the clip names.
public enum AnimState { Idle, IdleFidget, Ready, ReadyFidget, Run, Walk, Attack, Special, Third, Hit, Dead, Cheer, Rest }

// The weapon kinds; 1 to 3 prefix the clip names, None and Bare do not.
public enum WeaponKind { None, Blade, Spear, Bow, Bare }

// A unit model: maps the battle unit's action to an animation state and clip variant, plays it,
// tells the unit when a one-shot clip has run out, mounts the weapon and plays the unit's voice
// and effect sounds.
public class UnitCharactor : MonoBehaviour
{
    public const float ClipRate = 0.25f;
    const int kWalkLoopSound = 26;
    const int kMarchLoopSound = 27;

    public BattleUnit owner;
    public int[] variantCounts;
    public UnitBuilder builder;
    public AttachmentSpawner spawner;
    public PrefabPool prefabPool;
    public AudioSource walkSource;
    public AudioSource voiceSource;
    public int weaponKind;
    public int partId;
    public int animState;
    public int variant;
    public int attackType;
    public int attackVariant;
    public int moveVariant = 1;
    public int action;
    public bool selectable = true;
    public bool flagB;
    public bool isStructure;
    public int kind;
    public int id;
    public float clipWait;
    public bool canMove = true;
    public bool canAct = true;
    public bool canBeHit = true;
    public float runSpeed = 1.2f;
    public float walkSpeed = 5.0f;
    public float footprint = 1.0f;

    // Voice sounds of kind-1 attacks by id.
    static readonly int[] s_KindOneAttackSounds = { 10, 11, 11, 12, 12, 18, 18, 13, 16, 14, 13, 15, 13, 15, 13, 16, 17 };

    void Start()
    {
        CacheComponents();
    }

    public int GetWeaponKind() { return weaponKind; }
    public int GetAttackType() { return attackType; }
    public int GetAttackVariant() { return attackVariant; }
    public bool IsInterruptible() { return animState >= 0 && animState <= 3; }
    public bool IsWalking() { return animState == 5; }

    public void CacheComponents()
    {
        Collider own = collider;
        if (own != null)
        {
            Vector3 size = own.bounds.size;
            footprint = size.z < size.x ? size.x : size.z;
        }
        voiceSource = audio;
    }

    public void SetAttack(int type, int attackVariantValue)
    {
        attackType = type;
        attackVariant = attackVariantValue;
    }

    public void SetMoveVariant(int v)
    {
        if (v == moveVariant)
            return;
        moveVariant = v;
        if (action == 2)
            Refresh();
    }

    public void SetAction(int a)
    {
        action = a;
        Refresh();
    }

    int CountOf(int state)
    {
        return variantCounts != null && state >= 0 && state < variantCounts.Length ? variantCounts[state] : 0;
    }

    public void PickVariant()
    {
        int n = CountOf(animState);
        variant = n > 1 ? Random.RandomRangeIntFront(0, n) : 0;
    }

    public bool HasAnimation(int state) { return CountOf(state) > 0; }

    bool IsHero() { return owner != null && owner.isPlayerSide; }

    public void Refresh()
    {
        if (walkSource != null && !(action == 2 && moveVariant == 2))
            walkSource.Stop();
        switch (action)
        {
            case 0: animState = 0; PickVariant(); break;
            case 1: animState = 2; PickVariant(); break;
            case 2:
                if (moveVariant == 0)
                    animState = 9;
                else if (moveVariant == 1)
                    animState = 4;
                else if (moveVariant == 2)
                {
                    animState = 5;
                    WalkingLoop();
                }
                PickVariant();
                break;
            case 3:
                if (attackType == 0)
                {
                    animState = 6;
                    PickVariant();
                    PlayAttackSound();
                }
                else if (attackType == 1)
                {
                    animState = 7;
                    variant = attackVariant;
                    if (IsHero())
                        PlaySpecialSound();
                }
                else if (attackType == 2)
                {
                    animState = 8;
                    variant = attackVariant;
                }
                break;
            case 4: animState = 9; PickVariant(); break;
            case 5: animState = 10; PickVariant(); break;
            case 6: animState = 11; PickVariant(); break;
            case 7: animState = 12; PickVariant(); break;
        }
        int n = CountOf(animState);
        if (n == 0)
        {
            action = 0;
            animState = 0;
            variant = 0;
        }
        else if (variant > n - 1)
            variant = n - 1;
        PlayCurrent();
    }

    // The hero's looping walk sound.
    void WalkingLoop()
    {
        if (!IsHero())
            return;
        if (walkSource == null)
        {
            int sound = GameBootstrap.battleMode != 0 ? kMarchLoopSound : kWalkLoopSound;
            walkSource = GameData.Sounds.PlayByIndexLooped(sound, transform.position, true);
            walkSource.volume = DeviceProfile.soundVolume / 100f;
        }
        else if (!walkSource.isPlaying)
        {
            walkSource.volume = DeviceProfile.soundVolume / 100f;
            walkSource.Play();
        }
    }

    public string GetAnimationName(int state, int clipVariant)
    {
        string stateName = ((AnimState)state).ToString();
        string name = weaponKind == 0 || weaponKind == 4
                          ? stateName
                          : ((WeaponKind)weaponKind).ToString() + GameLiterals.ClipWeaponSeparator + stateName;
        int n = CountOf(state);
        if (n == 0)
            return "";
        // A caller's -1 is variant 0, never a "_v0" name.
        int v = Mathf.Clamp(clipVariant, 0, n - 1);
        if (n > 1)
            name += GameLiterals.ClipVariantSeparator + (v + 1);
        return name;
    }

    public Animation FindAnimation()
    {
        var own = isStructure ? null : (Animation)GetComponent(typeof(Animation));
        if (own != null)
            return own;
        foreach (Component found in GetComponentsInChildren(typeof(Animation)))
            if (found.gameObject != gameObject || !isStructure)
                return (Animation)found;
        return null;
    }

    public void PlayCurrent()
    {
        string name = GetAnimationName(animState, variant);
        Animation animation = FindAnimation();
        AnimationState clip = animation != null && name.Length > 0 ? animation[name] : null;
        StopCoroutine("ClipTimer");
        if (clip == null)
            return;
        clipWait = clip.length / ClipRate;
        if (animState == 0 || animState == 2)
        {
            animation.CrossFade(name);
            StopCoroutine("IdleFidget");
            StartCoroutine("IdleFidget");
        }
        else if (animState == 12)
            animation.CrossFade(name);
        else
        {
            if (animState >= 6 && animState <= 8)
                animation.Rewind(name);
            animation.Play(name);
            if (animState != 4 && animState != 5 && animState != 10)
                StartCoroutine("ClipTimer");
        }
        SwitchTrails(animState >= 6 && animState <= 8);
    }

    void SwitchTrails(bool attacking)
    {
        if (spawner == null)
            return;
        foreach (MeshStrip trail in new[] { spawner.mountPartA, spawner.mountPartB })
        {
            if (trail == null)
                continue;
            if (attacking)
                trail.SetEmitting(true);
            else if (trail.emitting)
                trail.SetEmitting(false);
        }
    }

    IEnumerator ClipTimer()
    {
        yield return new WaitForSeconds(clipWait);
        if (owner != null)
            owner.OnClipFinished();
    }

    IEnumerator IdleFidget()
    {
        yield return new WaitForSeconds(2 + Random.RandomRangeIntFront(0, 5));
        if (animState == 0 || animState == 2)
        {
            int candidate = animState == 0 ? 1 : 3;
            if (!HasAnimation(candidate))
                yield break;
            animState = candidate;
            PickVariant();
            PlayCurrent();
            yield return new WaitForSeconds(clipWait);
        }
        if (animState == 1 || animState == 3)
        {
            int candidate = animState == 1 ? 0 : 2;
            if (HasAnimation(candidate))
            {
                animState = candidate;
                PickVariant();
                PlayCurrent();
            }
        }
    }

    public void SetEquipment(int newWeaponKind, int newPartId)
    {
        if (newWeaponKind == weaponKind && newPartId == partId)
            return;
        weaponKind = newWeaponKind;
        partId = newPartId;
        if (kind == 0)
        {
            if (spawner == null)
                spawner = (AttachmentSpawner)GetComponent(typeof(AttachmentSpawner));
            if (spawner != null)
            {
                spawner.Mount(prefabPool, weaponKind, partId);
                if (spawner.mountPartA != null)
                    spawner.mountPartA.Bake(this);
                if (spawner.mountPartB != null)
                    spawner.mountPartB.Bake(this);
            }
            PartRecord part = GameData.Parts.Find(0, partId);
            if (part != null && owner != null && owner.stats != null)
            {
                walkSpeed = 5f * owner.stats.moveSpeed * (1f + part.stats.Value6);
                if (animState == 5)
                    owner.SetMoveSpeed(walkSpeed);
            }
        }
        PlayCurrent();
    }

    // The voice and effect chosen for an event, or false when the unit has none: set A (voice)
    // or set B (effect), the index and the delay.
    public bool ChooseAttackSound(out bool voice, out int index, out float delay)
    {
        voice = true;
        index = -1;
        delay = 0f;
        if (IsHero())
        {
            voice = false;
            index = weaponKind >= 1 && weaponKind <= 3 ? 5 + weaponKind : -1;
        }
        else if (kind == 4)
            index = id >= 0 && id <= 2 ? 36 + 2 * id : -1;
        else if (kind == 3)
        {
            index = id >= 0 && id <= 4 ? id : -1;
            if (index >= 0)
                delay = FirstHitTime() - 0.2f;
        }
        else if (kind == 1)
        {
            index = id >= 0 && id < s_KindOneAttackSounds.Length ? s_KindOneAttackSounds[id] : -1;
            if (index >= 0)
                delay = FirstHitTime() - 0.2f;
        }
        return index >= 0;
    }

    float FirstHitTime()
    {
        return CurveTables.Lookup(kind, id, 4, 0, variant)[0];
    }

    public bool ChooseDeathSound(out bool voice, out int index)
    {
        voice = true;
        index = -1;
        if (isStructure)
        {
            voice = false;
            index = 25;
        }
        else if (kind == 0)
        {
            voice = false;
            index = 43;
        }
        else if (kind == 4)
            index = id >= 0 && id <= 2 ? 37 + 2 * id : -1;
        else if (kind == 3)
            index = id >= 0 && id <= 4 ? 5 + id : -1;
        else if (kind == 1)
            index = id + 19;
        return index >= 0;
    }

    public bool ChooseHitSound(out bool voice, out int index)
    {
        voice = true;
        index = -1;
        if (isStructure)
            index = 42;
        else if (kind == 1)
            index = id == 8 || id == 10 || id == 11 || id == 15 || id == 16 ? 44 : 43;
        return index >= 0;
    }

    void Play(bool voice, int index, float delay)
    {
        if (voiceSource == null)
            return;
        if (voice)
            GameData.Sounds.PlayAOnSource(index, voiceSource, delay);
        else
            GameData.Sounds.PlayOnSource(index, voiceSource, delay);
    }

    public void PlayAttackSound()
    {
        bool voice;
        int index;
        float delay;
        if (ChooseAttackSound(out voice, out index, out delay))
            Play(voice, index, delay);
    }

    void PlaySpecialSound()
    {
        if (weaponKind >= 1 && weaponKind <= 3)
            Play(false, 5 + 5 * weaponKind + attackVariant, 0f);
    }

    public void PlayDeathSound()
    {
        bool voice;
        int index;
        if (ChooseDeathSound(out voice, out index))
            Play(voice, index, 0f);
    }

    public void PlayHitSound()
    {
        bool voice;
        int index;
        if (ChooseHitSound(out voice, out index))
            Play(voice, index, 0f);
    }
}
