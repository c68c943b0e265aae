using System.Collections;
using System.Globalization;
using TovakEngine;

// The world demo's battle section: on the level's battlefield the hero meets two kind-1 troops,
// casts the demo special into both, then fights the first; the battle input and camera rig take
// the input script's taps, drags and pinches. What happens is logged by the battle log and by
// watching the input's and the rig's state each frame.
public class WorldDemoBattle : MonoBehaviour
{
    const string kBattlefieldName = "Battlefield";
    const string kPivotName = "BattleCameraPivot";
    const string kGroundName = "Ground";
    const int kTroopIdA = 196;
    const int kTroopIdB = 197;
    // The hero stands off both troops, facing between them: each 2.55 away and 33.7 degrees to a
    // side, inside the special's reach of 3 and its 90-degree cone.
    static readonly Vector3 s_HeroStart = new Vector3(4.5f, 0f, -1.5f);
    const float kHeroFacing = 45f;
    static readonly Vector3 s_TroopA = new Vector3(5f, 0f, 1f);
    static readonly Vector3 s_TroopB = new Vector3(7f, 0f, -1f);
    const float kSpecialDelay = 1f;
    const float kFightDelay = 2.5f;
    const int kSpecialSkill = 0;
    // The section's own random sequence: critical strikes, trap spots and the AIs' draws come
    // out the same in every run, whatever the start-up drew before.
    const int kRandomSeed = 1;
    // The AI battle: the hero and four raiders come from larger x toward the fortress at -10,
    // whose zone ends at x 40, held by six troops.
    const float kAiBattleDelay = 11f;
    static readonly Vector3 s_HeroAtAttack = new Vector3(46f, 0f, 0f);
    static readonly Vector3 s_HeroAdvance = new Vector3(30f, 0f, 0f);
    static readonly Vector3 s_Fortress = new Vector3(-10f, 0f, 0f);
    static readonly float[] s_AttackerX = { 42f, 44f, 48f, 50f };
    static readonly float[] s_DefenderX = { -5f, -3f, -1f, 1f, 3f, 5f };

    // The prop and the traps of the AI battle, seconds after it starts.
    static readonly Vector3 s_PropAt = new Vector3(18f, 0f, 0f);
    static readonly Vector3 s_HeroAtProp = new Vector3(20f, 0f, 1f);
    const float kTrapSeconds = 3f;
    const float kPropWalkSeconds = 5f;
    const float kSweepSeconds = 10f;

    class Log : BattleLog
    {
        // The units struck by no unit (traps and the prop), in order.
        public readonly System.Collections.Generic.List<int> unattributed = new System.Collections.Generic.List<int>();
        public override void Hit(int attacker, int struck, float dealt, float life)
        {
            if (attacker < 0)
                unattributed.Add(struck);
            Debug.LogObjectToString("hit: " + attacker + " -> " + struck + " dealt " + Number(dealt) + " life " +
                                    Number(life));
        }
        public override void Died(int unit, int side) { Debug.LogObjectToString("died: " + unit + " side " + side); }
        public override void Experience(float amount, bool levelled)
        {
            Debug.LogObjectToString("hero: experience +" + Number(amount) + (levelled ? ", level up" : ""));
        }
        public override void TargetChosen(int unit, int target)
        {
            Debug.LogObjectToString("hero: next target " + target);
        }
        public override void Removed(int unit) { Debug.LogObjectToString("removed: " + unit); }
    }

    public static string Number(float value)
    {
        return value.ToString("0.#", CultureInfo.InvariantCulture);
    }

    // The bundle's prefabs carry no script field values (its builder runs no script runtime), so
    // the demo gives its units the values their classes start with.
    public static void TakeClassDefaults(BattleUnit unit)
    {
        UnitCharactor model = unit.model;
        model.canMove = true;
        model.canAct = true;
        model.canBeHit = true;
        model.runSpeed = 1.2f;
        model.moveVariant = 1;
        unit.autoAttack = true;
        unit.sceneFlag = true;
    }

    // The level's builder comes with empty slot arrays: the bundle carries no script values.
    static void TakeClassDefaults(UnitBuilder builder)
    {
        builder.unitPrefabs = new GameObject[UnitBuilder.UnitSlots];
        builder.kindTwoPrefabs = new GameObject[UnitBuilder.KindTwoSlots];
        builder.kindThreePrefabs = new GameObject[UnitBuilder.KindThreeSlots];
        builder.kindFourPrefabs = new GameObject[UnitBuilder.KindFourSlots];
        builder.variantOnePrefabs = new GameObject[UnitBuilder.VariantSlots];
        builder.variantThreePrefabs = new GameObject[UnitBuilder.VariantSlots];
        builder.models = new System.Collections.Generic.List<UnitCharactor>();
        builder.colliders = new System.Collections.Generic.List<Collider>();
    }

    Log m_Log;

    // Runs the section; the main camera is the home section's, put out of use here.
    public IEnumerator Run(GameObject mainCamera)
    {
        GameObject field = GameObject.Find(kBattlefieldName);
        if (field == null)
        {
            Debug.LogWarningObject("battle: no " + kBattlefieldName);
            yield break;
        }
        Random.seed = kRandomSeed;
        var battle = new DataRowA();
        battle.attacker = new TroopInfo();
        battle.defender = new TroopInfo();
        battle.defender.unitIds = new[] { kTroopIdA, kTroopIdB, 0, 0, 0 };
        battle.playerAttacks = true;
        GameData.Current = battle;
        m_Log = new Log();
        BattleUnit.Log = m_Log;

        Transform pivot = field.transform.Find(kPivotName);
        if (pivot != null)
            pivot.gameObject.SetActiveRecursively(true);
        if (mainCamera != null)
            mainCamera.active = false;

        var pool = (PrefabPool)field.AddComponent(typeof(PrefabPool));
        pool.Prepare();
        var builder = (UnitBuilder)field.GetComponent(typeof(UnitBuilder));
        var input = (BattleInput)field.GetComponent(typeof(BattleInput));
        var rig = (CameraRig)field.GetComponent(typeof(CameraRig));
        TakeClassDefaults(builder);
        builder.enabled = true;
        builder.LoadPrefabs(1);
        UnitCharactor heroModel = builder.BuildAt(s_HeroStart, 0, 0);
        UnitCharactor first = builder.BuildAt(s_TroopA, 1, 0);
        UnitCharactor second = builder.BuildAt(s_TroopB, 1, 1);
        if (heroModel == null || first == null || second == null)
        {
            Debug.LogWarningObject("battle: the units could not be built");
            yield break;
        }
        BattleUnit hero = heroModel.owner;
        foreach (UnitCharactor model in new[] { heroModel, first, second })
        {
            TakeClassDefaults(model.owner);
            model.SetAction(0);
        }
        hero.isPlayerSide = true;
        hero.targetColliders = builder.colliders;
        GameObject ground = GameObject.Find(kGroundName);
        hero.groundCollider = ground != null ? ground.collider : null;
        first.owner.side = 1;
        second.owner.side = 1;
        hero.SetFacing(kHeroFacing);
        Debug.LogObjectToString("battle: hero " + hero.serial + ", troops " + first.owner.serial + " and " +
                                second.owner.serial);

        input.enabled = true;
        input.SetInputEnabled(true);
        input.blockedRects = new System.Collections.Generic.List<Rect>();
        input.Setup(hero);
        rig.zoomScale = 1f;
        rig.enabled = true;
        rig.ResetView();
        rig.AttachInArea(hero, hero.groundCollider);
        StartCoroutine(Watch(input, rig));

        yield return new WaitForSeconds(kSpecialDelay);
        SkillEntry special = SkillTable.Entries[kSpecialSkill];
        if (special != null)
        {
            hero.nextAttackType = 1;
            hero.nextAttackVariant = 0;
            hero.StartAttack(special);
            Debug.LogObjectToString("hero: special " + special.Col1);
        }
        yield return new WaitForSeconds(kFightDelay);
        hero.SetTarget(first, null);
        Debug.LogObjectToString("hero: target " + first.owner.serial);

        yield return new WaitForSeconds(kAiBattleDelay);
        second.owner.Stop();
        second.owner.active = false;
        second.gameObject.SetActiveRecursively(false);
        RunAiBattle(field, builder, hero, battle);
    }

    static BattleUnit Place(UnitCharactor model, int side)
    {
        BattleUnit unit = model.owner;
        TakeClassDefaults(unit);
        model.SetAction(0);
        unit.side = side;
        return unit;
    }

    // Both sides steered by the battlefield's AIs from its battle loop, one line per tick.
    void RunAiBattle(GameObject field, UnitBuilder builder, BattleUnit hero, DataRowA battle)
    {
        hero.Stop();
        hero.transform.position = s_HeroAtAttack;
        hero.SetFacing(270f);
        battle.attackTroops[0] = s_AttackerX.Length + 1;
        battle.defendTroops[0] = s_DefenderX.Length + 1;
        for (int k = 0; k < s_AttackerX.Length; ++k)
        {
            UnitCharactor made = builder.BuildAt(new Vector3(s_AttackerX[k], 0f, 3f - 2f * k), 3, k % 2);
            if (made != null)
                Place(made, 0).SetFacing(270f);
        }
        for (int k = 0; k < s_DefenderX.Length; ++k)
        {
            UnitCharactor made = builder.BuildAt(new Vector3(s_DefenderX[k], 0f, k % 2 == 0 ? 2f : -2f), 1, k % 2);
            if (made != null)
                Place(made, 1).SetFacing(90f);
        }
        UnitCharactor fortress = builder.BuildVariant(s_Fortress, 1, 0);
        if (fortress == null)
        {
            Debug.LogWarningObject("battle: no fortress");
            return;
        }
        BattleUnit key = Place(fortress, 1);
        var battleField = (BattleField)field.AddComponent(typeof(BattleField));
        battleField.unitBuilder = builder;
        battleField.fortress = key;
        battleField.record.alive[0, 0] = battle.attackTroops[0];
        battleField.record.alive[1, 0] = battle.defendTroops[0];
        GameBootstrap.battleField = battleField;
        battleField.SetupAIs(key);
        Debug.LogObjectToString("battle: ai battle, fortress " + key.serial + " at x " + Number(s_Fortress.x));
        // The camera's unit goes along with the raiders.
        hero.MoveTo(s_HeroAdvance);
        battleField.StartCoroutine("BattleLoopRoutine");
        StartCoroutine(WatchTicks(battleField));
        var spawner = (PropSpawner)field.AddComponent(typeof(PropSpawner));
        battleField.SetupProps(s_PropAt);
        if (spawner.prop != null)
            StartCoroutine(WatchProp(spawner, builder));
        var traps = (BoobyTrap)field.AddComponent(typeof(BoobyTrap));
        StartCoroutine(RunTraps(traps, hero));
    }

    // Stands in for the battlefield's trap routine: a type-0 trap near the hero, which steps on it
    // and then walks to the prop; later a type-6 sweep across the field.
    IEnumerator RunTraps(BoobyTrap traps, BattleUnit hero)
    {
        yield return new WaitForSeconds(kTrapSeconds);
        traps.Prepare(0);
        // Watched from before the placement: a hero beside it triggers the first burst at once.
        StartCoroutine(WatchBursts(traps.effectPools[0]));
        traps.Place(0, hero.transform, hero.groundCollider);
        if (traps.armedObject == null)
            yield break;
        Vector3 p = traps.trapPosition;
        Debug.LogObjectToString("trap: placed type 0 at (" + Number(p.x) + ", 0, " + Number(p.z) + ")");
        hero.MoveTo(p);
        yield return new WaitForSeconds(kPropWalkSeconds - kTrapSeconds);
        hero.RunTo(s_HeroAtProp, true);
        yield return new WaitForSeconds(kSweepSeconds - kPropWalkSeconds);
        traps.Prepare(6);
        if (traps.effectPools[6] == null)
            yield break;
        // The sweep starts at once, wherever the hero stands.
        traps.StopCoroutine("WatchRoutine");
        traps.currentType = 6;
        traps.Trigger();
        Debug.LogObjectToString("trap: sweep started");
    }

    // A burst moves a pooled effect from where it waits to its point.
    static IEnumerator WatchBursts(GameObject[] pool)
    {
        if (pool == null)
            yield break;
        var at = new Vector3[pool.Length];
        for (int k = 0; k < pool.Length; ++k)
            at[k] = pool[k] != null ? pool[k].transform.position : Vector3.zero;
        while (true)
        {
            yield return null;
            for (int k = 0; k < pool.Length; ++k)
            {
                if (pool[k] == null)
                    continue;
                Vector3 q = pool[k].transform.position;
                if (pool[k].active && q != at[k])
                    Debug.LogObjectToString("trap: burst type 0 at (" + Number(q.x) + ", 0, " + Number(q.z) + ")");
                at[k] = q;
            }
        }
    }

    // One line per strike of the prop: how many attackers it hit while it showed.
    IEnumerator WatchProp(PropSpawner spawner, UnitBuilder builder)
    {
        bool shown = false;
        int from = 0;
        while (spawner.prop != null)
        {
            yield return null;
            bool on = spawner.prop.active;
            if (on && !shown)
                from = m_Log.unattributed.Count;
            if (!on && shown)
            {
                int hit = 0;
                for (int k = from; k < m_Log.unattributed.Count; ++k)
                    foreach (UnitCharactor model in builder.models)
                        if (model != null && model.owner != null && model.owner.serial == m_Log.unattributed[k] &&
                            model.owner.side == 0)
                            ++hit;
                Vector3 p = spawner.prop.transform.position;
                Debug.LogObjectToString("prop: strike at (" + Number(p.x) + ", " + Number(p.y) + ", " + Number(p.z) +
                                        "), " + hit + " hit");
            }
            shown = on;
        }
    }

    static IEnumerator WatchTicks(BattleField battleField)
    {
        BattleAI[] ais = { battleField.playerSideAi, battleField.enemySideAi };
        var seen = new int[ais.Length];
        while (true)
        {
            yield return null;
            for (int k = 0; k < ais.Length; ++k)
                if (ais[k].ticks != seen[k])
                {
                    seen[k] = ais[k].ticks;
                    Debug.LogObjectToString("ai side " + ais[k].side + ": orders " + ais[k].lastOrders);
                }
        }
    }

    // One line for every change the input makes: a selection, a walk order, and the camera's
    // turn and field of view once each gesture has come to rest.
    static IEnumerator Watch(BattleInput input, CameraRig rig)
    {
        UnitCharactor selected = null;
        Vector3 marker = input.moveMarker != null ? input.moveMarker.position : Vector3.zero;
        float yaw = rig.yaw;
        float pitch = rig.pitch;
        float loggedYaw = yaw;
        float loggedPitch = pitch;
        Camera view = input.mainCamera;
        float fov = view != null ? view.fieldOfView : 0f;
        float loggedFov = fov;
        while (true)
        {
            yield return null;
            if (input.selectedTarget != selected)
            {
                selected = input.selectedTarget;
                if (selected != null && selected.owner != null)
                    Debug.LogObjectToString("input: target " + selected.owner.serial);
            }
            if (input.moveMarker != null && input.moveMarker.position != marker)
            {
                marker = input.moveMarker.position;
                Debug.LogObjectToString("input: move to (" + Number(marker.x) + ", 0, " + Number(marker.z) + ")");
            }
            if (rig.yaw == yaw && rig.pitch == pitch && (yaw != loggedYaw || pitch != loggedPitch))
            {
                loggedYaw = yaw;
                loggedPitch = pitch;
                Debug.LogObjectToString("camera: yaw " + Number(yaw) + " pitch " + Number(pitch));
            }
            yaw = rig.yaw;
            pitch = rig.pitch;
            if (view != null)
            {
                if (view.fieldOfView == fov && fov != loggedFov)
                {
                    loggedFov = fov;
                    Debug.LogObjectToString("camera: fov " + Number(fov));
                }
                fov = view.fieldOfView;
            }
        }
    }
}
