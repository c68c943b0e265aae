using System.Collections;
using TovakEngine;

// The trap kinds, indices of every per-type table.
public enum TrapType { Spikes, Fire, Ice, Net, Blast, Poison, Rockfall }

// One row of the trap table.
public class TrapSetting
{
    public float placeRadius;
    public float armedTime;
    public int value3;
    public float value4;
    public float scatter;
    public float burstDuration;
    public float burstInterval;
    public float sweepWidth;
    public float damageRadius;
    public bool knockBack;
    public float damageFactor;
    public float damageBase;
    public float slowPercent;
    public float slowDuration;
}

// The battle's traps: arms one near a unit, waits for the unit to step on it, then bursts pooled
// effects around it that hurt kind-1 units (type 1 over the effect's lifetime, type 2 slowing
// them too); type 6 sweeps a line of objects across the whole field instead.
public class BoobyTrap : MonoBehaviour
{
    public const int TypeCount = 7;
    const int kSweepType = 6;
    const int kSweepCount = 10;
    const int kRepeatingType = 1;
    const int kSlowingType = 2;
    const float kTriggerDistance = 1.0f;
    const float kWatchStep = 0.2f;
    const float kRepeatSeconds = 0.5f;
    const float kEdgeInset = 10f;
    const float kSweepSpeed = 15f;
    const float kSweepDamageSeconds = 0.2f;
    const float kSweepEnd = -50f;
    static readonly Vector3 s_Parked = new Vector3(-200f, 0f, 0f);
    static readonly Vector3 s_SweepStart = new Vector3(-57f, 0f, 50f);
    // The voice list's burst sounds by type.
    static readonly int[] s_BurstSounds = { 47, 51, 49, 48, 50, 45, 46 };

    public static TrapSetting[] Settings = new TrapSetting[TypeCount];
    // Game data: seconds from a burst to its damage, and how long a burst's effect shows (type 1's
    // 2.0 s makes four ticks of its repeated damage).
    public static readonly float[] DamageDelay = { 0.3f, 0.2f, 0.3f, 0.4f, 0.3f, 0.5f, 0.0f };
    public static readonly float[] EffectLifetime = { 1.0f, 2.0f, 1.5f, 1.0f, 1.0f, 1.2f, 1.0f };
    public static readonly string[] EffectNames;
    public static readonly string[] TrapNames;

    static BoobyTrap()
    {
        EffectNames = new string[TypeCount];
        TrapNames = new string[TypeCount];
        for (int t = 0; t < TypeCount; ++t)
        {
            EffectNames[t] = GameLiterals.TrapEffectPrefix + t;
            TrapNames[t] = GameLiterals.TrapPrefix + t;
        }
    }

    public DeployBoard board;
    public GameObject armedObject;
    public GameObject[] activeEffects;
    public Transform watchTarget;
    public GameObject[] trapObjects = new GameObject[TypeCount];
    public GameObject[][] effectPools = new GameObject[TypeCount][];
    public int currentType;
    public Vector3 trapPosition;

    // Rows in file order from index 0; an eighth raises. A table that does not decipher keeps the
    // settings (the reader logs it).
    public static void LoadSettings()
    {
        int next = 0;
        GameTable.Read(GameLiterals.TrapTable, columns => {
            var setting = new TrapSetting();
            setting.placeRadius = GameTable.Real(columns, 1);
            setting.armedTime = GameTable.Real(columns, 2);
            setting.value3 = GameTable.Int(columns, 3);
            setting.value4 = GameTable.Real(columns, 4);
            setting.scatter = GameTable.Real(columns, 5);
            setting.burstDuration = GameTable.Real(columns, 6);
            setting.burstInterval = GameTable.Real(columns, 7);
            setting.sweepWidth = GameTable.Real(columns, 8);
            setting.damageRadius = GameTable.Real(columns, 9);
            setting.knockBack = GameTable.Int(columns, 10) == 1;
            setting.damageFactor = GameTable.Real(columns, 11);
            setting.damageBase = GameTable.Real(columns, 12);
            setting.slowPercent = GameTable.Real(columns, 13);
            setting.slowDuration = GameTable.Real(columns, 14);
            Settings[next] = setting;
            ++next;
        });
    }

    static GameObject LoadPrefab(string name)
    {
        return AssetLoader.Load(GameLiterals.TrapPrefabFolder, name, typeof(GameObject)) as GameObject;
    }

    // A type without its setting or its prefabs is left out with one line: no trap of it is placed.
    public void Prepare(int type)
    {
        if (trapObjects[type] != null)
            return;
        TrapSetting setting = Settings[type];
        if (setting == null)
        {
            Debug.LogWarningObject(GameLiterals.TrapNoSettingLine + type);
            return;
        }
        GameObject effect = LoadPrefab(EffectNames[type]);
        GameObject trap = LoadPrefab(TrapNames[type]);
        if (effect == null || trap == null)
        {
            Debug.LogWarningObject(GameLiterals.TrapMissingPrefabLine + GameLiterals.TrapPrefabFolder +
                                   GameLiterals.Separator + (effect == null ? EffectNames[type] : TrapNames[type]));
            return;
        }
        int n = 1;
        if (setting.burstInterval != 0f)
            n = Mathf.Max(1, (int)(setting.burstDuration / setting.burstInterval));
        if (type == kSweepType)
            n = kSweepCount;
        var pool = new GameObject[n];
        for (int i = 0; i < n; ++i)
        {
            pool[i] = (GameObject)Instantiate(effect);
            pool[i].transform.position = s_Parked;
        }
        effectPools[type] = pool;
        var armed = (GameObject)Instantiate(trap);
        armed.transform.position = s_Parked;
        armed.AddComponent(typeof(AnimationSpeedSetter));
        trapObjects[type] = armed;
    }

    public void HideAll()
    {
        foreach (GameObject armed in trapObjects)
            if (armed != null)
                armed.SetActiveRecursively(false);
        foreach (GameObject[] pool in effectPools)
            if (pool != null)
                foreach (GameObject effect in pool)
                    if (effect != null)
                        effect.SetActiveRecursively(false);
    }

    DeployBoard Board()
    {
        return board != null ? board : DeployBoard.instance;
    }

    void Mark(Transform armed, int type)
    {
        DeployBoard shown = Board();
        if (shown != null)
            shown.SetTrackedB(armed, type);
    }

    // Somewhere around the target, at least 10 inside the arena. One trap at a time: its watch
    // restarts with it, counting its own armed time.
    public void Place(int type, Transform target, Collider arena)
    {
        GameObject armed = trapObjects[type];
        if (armed == null)
        {
            Debug.LogWarningObject(GameLiterals.TrapNotPreparedLine + type);
            return;
        }
        currentType = type;
        watchTarget = target;
        Vector3 p = target.position;
        if (armedObject != null)
            armedObject.SetActiveRecursively(false);
        armedObject = armed;
        TrapSetting setting = Settings[type];
        float lower = setting.placeRadius > 2f ? 2f : 0f;
        int angle = Random.Range(0, 360);
        float r = Random.Range(lower, setting.placeRadius);
        Vector3 offset = Quaternion.Euler(0f, angle, 0f) * new Vector3(0f, 0f, r);
        Bounds bounds = arena.bounds;
        float x = p.x + offset.x;
        if (x < bounds.min.x + kEdgeInset)
            x = bounds.min.x + kEdgeInset;
        if (x > bounds.max.x - kEdgeInset)
            x = bounds.max.x - kEdgeInset;
        float z = p.z + offset.z;
        if (z < bounds.min.z + kEdgeInset)
            z = bounds.min.z + kEdgeInset;
        if (z > bounds.max.z - kEdgeInset)
            z = bounds.max.z - kEdgeInset;
        trapPosition = new Vector3(x, 0f, z);
        armed.transform.position = trapPosition;
        armed.SetActiveRecursively(true);
        Mark(armed.transform, type);
        StopCoroutine("WatchRoutine");
        StartCoroutine("WatchRoutine");
    }

    // A target whose object is gone lets the trap expire.
    IEnumerator WatchRoutine()
    {
        float elapsed = 0f;
        float armedTime = Settings[currentType].armedTime;
        while (true)
        {
            if (watchTarget != null &&
                Vector3.Distance(armedObject.transform.position, watchTarget.position) < kTriggerDistance)
            {
                armedObject.SetActiveRecursively(false);
                Trigger();
                break;
            }
            yield return new WaitForSeconds(kWatchStep);
            elapsed += kWatchStep;
            if (!(armedTime >= elapsed) || watchTarget == null)
            {
                armedObject.SetActiveRecursively(false);
                break;
            }
        }
        Mark(null, 0);
    }

    // The bursts keep the type and point they started with.
    public void Trigger()
    {
        activeEffects = effectPools[currentType];
        if (activeEffects != null)
            StartCoroutine(BurstRoutine(currentType, trapPosition, activeEffects));
    }

    IEnumerator BurstRoutine(int type, Vector3 at, GameObject[] effects)
    {
        if (type == kSweepType)
        {
            StartCoroutine(SweepRoutine(effects));
            yield break;
        }
        TrapSetting setting = Settings[type];
        float remaining = setting.burstDuration;
        foreach (GameObject effect in effects)
        {
            Vector3 q = at;
            q.x += Random.Range(-setting.scatter, setting.scatter);
            q.z += Random.Range(-setting.scatter, setting.scatter);
            effect.transform.position = q;
            effect.SetActiveRecursively(true);
            ResetEffect(effect);
            StartCoroutine(HideRoutine(effect, EffectLifetime[type]));
            GameData.Sounds.PlayAByIndex(s_BurstSounds[type], q);
            StartCoroutine(DamageRoutine(type, q));
            if (setting.burstInterval == 0f || remaining <= 0f)
                yield break;
            yield return new WaitForSeconds(setting.burstInterval);
            remaining -= setting.burstInterval;
        }
    }

    static IEnumerator HideRoutine(GameObject effect, float seconds)
    {
        yield return new WaitForSeconds(seconds);
        if (effect != null)
            effect.SetActiveRecursively(false);
    }

    // Only kind-1 units are hurt: neither the hero nor any other kind.
    IEnumerator DamageRoutine(int type, Vector3 q)
    {
        TrapSetting setting = Settings[type];
        float damage = (float)(GameData.Profile.GetAttack() * setting.damageFactor + setting.damageBase);
        int ticks = type == kRepeatingType ? (int)(EffectLifetime[kRepeatingType] / kRepeatSeconds) : 1;
        if (DamageDelay[type] > 0f)
            yield return new WaitForSeconds(DamageDelay[type]);
        var builder = (UnitBuilder)GetComponent(typeof(UnitBuilder));
        for (int tick = 0; tick < ticks; ++tick)
        {
            if (tick > 0)
                yield return new WaitForSeconds(kRepeatSeconds);
            if (builder == null)
                continue;
            foreach (UnitCharactor model in builder.models.ToArray())
            {
                if (model == null || model.kind != 1)
                    continue;
                BattleUnit unit = model.owner;
                if (unit == null || !(Vector3.Distance(unit.transform.position, q) < setting.damageRadius))
                    continue;
                if (type == kSlowingType)
                    unit.Slow(setting.slowPercent, setting.slowDuration);
                bool killed;
                unit.TakeHit(null, q, q, damage, false, setting.knockBack, false, out killed);
            }
        }
    }

    IEnumerator SweepRoutine(GameObject[] effects)
    {
        float step = Settings[kSweepType].sweepWidth / effects.Length;
        Vector3 c = s_SweepStart;
        foreach (GameObject effect in effects)
        {
            c.x += step;
            c.z = s_SweepStart.z + Random.Range(0, 20);
            effect.transform.position = c;
            effect.transform.localRotation = Quaternion.Euler(0f, 180f, 0f);
            effect.SetActiveRecursively(true);
        }
        float timer = kSweepDamageSeconds;
        while (true)
        {
            yield return null;
            float frame = Time.deltaTime;
            float fall = frame * kSweepSpeed;
            timer -= frame;
            bool damaging = timer <= 0f;
            if (damaging)
                timer = kSweepDamageSeconds;
            foreach (GameObject effect in effects)
            {
                effect.transform.position -= new Vector3(0f, 0f, fall);
                if (damaging)
                    StartCoroutine(DamageRoutine(kSweepType, effect.transform.position));
            }
            if (effects[effects.Length - 1].transform.position.z < kSweepEnd)
            {
                foreach (GameObject effect in effects)
                    effect.SetActiveRecursively(false);
                yield break;
            }
        }
    }

    // Restarts the object's clip and texture scroll, and its children's.
    public static void ResetEffect(GameObject effect)
    {
        var animation = (Animation)effect.GetComponent(typeof(Animation));
        if (animation != null)
            animation.Play();
        var scroller = (TextureScroller)effect.GetComponent(typeof(TextureScroller));
        if (scroller != null)
            scroller.Restart();
        Transform parent = effect.transform;
        for (int i = 0; i < parent.childCount; ++i)
            ResetEffect(parent.GetChild(i).gameObject);
    }
}
