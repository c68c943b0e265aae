using System.Collections;
using System.Collections.Generic;
using TovakEngine;

// Attacks, strikes, damage, skills and death of battle units built from small prefabs on a
// layer-9 ground; a battle log records what landed.
public static class BattleCombatTests
{
    class Recorder : BattleLog
    {
        public readonly List<string> hits = new List<string>();
        public readonly List<float> hitTimes = new List<float>();
        public readonly List<int> hitBy = new List<int>();
        public readonly List<int> deaths = new List<int>();
        public readonly List<int> removals = new List<int>();
        public float experience;

        public override void Hit(int attacker, int struck, float dealt, float life)
        {
            hits.Add(attacker + ">" + struck + ":" + dealt + "/" + life);
            hitTimes.Add(Time.timeSinceLevelLoad);
            hitBy.Add(attacker);
        }
        public override void Died(int unit, int side) { deaths.Add(unit); }
        public override void Removed(int unit) { removals.Add(unit); }
        public override void Experience(float amount, bool levelled) { experience += amount; }
        public int HitsOn(BattleUnit unit)
        {
            int n = 0;
            foreach (string hit in hits)
                if (hit.Contains(">" + unit.serial + ":"))
                    ++n;
            return n;
        }
    }

    static UnitStats Record(float life, float attack, float defence)
    {
        var record = new UnitStats();
        record.baseLife = life;
        record.baseAttack = attack;
        record.baseDefence = defence;
        record.moveSpeed = 0.3f;
        return record;
    }

    static Recorder s_Log;

    static UnitBuilder Field()
    {
        GameData.Parts.Load();
        GameData.LoadLevelRows();
        GameData.Current = null;
        GameData.Profile = Record(100f, 6f, 2f);
        GameData.UnitsA = new DictionaryTable();
        GameData.UnitsA.records.Add(Record(1000f, 6f, 0f));
        GameData.UnitsB = new DictionaryTable();
        GameData.UnitsB.records.Add(Record(1000f, 6f, 0f));
        s_Log = new Recorder();
        BattleUnit.Log = s_Log;
        BattleFixtures.Ground();
        var builder = (UnitBuilder)new GameObject("Builder").AddComponent(typeof(UnitBuilder));
        builder.basePrefab = BattleFixtures.UnitPrefab("Hero", "Blade_");
        builder.unitPrefabs[0] = BattleFixtures.UnitPrefab("Troop");
        builder.kindTwoPrefabs[0] = BattleFixtures.UnitPrefab("Worker");
        builder.kindThreePrefabs[0] = BattleFixtures.UnitPrefab("Raider");
        builder.kindFourPrefabs[1] = BattleFixtures.UnitPrefab("Leader");
        builder.variantOnePrefabs[0] = BattleFixtures.UnitPrefab("Tower");
        return builder;
    }

    static BattleUnit Unit(UnitBuilder builder, int kind, Vector3 at, int side)
    {
        BattleUnit unit = builder.BuildAt(at, kind, kind == 4 ? 1 : 0).owner;
        unit.side = side;
        return unit;
    }

    // Hit times of the hero's basic first variant for the test's length, restored after it.
    static IEnumerator WithHeroHitTimes(float[] times, IEnumerator body)
    {
        float[] saved = CurveTables.ModelTable0[0][0];
        CurveTables.ModelTable0[0][0] = times;
        try
        {
            while (body.MoveNext())
                yield return body.Current;
        }
        finally
        {
            CurveTables.ModelTable0[0][0] = saved;
        }
    }

    // damage, defence, life, critical, same troop, side -> life lost, killed
    [GameTest]
    public static void DamageLessDefenceAtLeastOne()
    {
        UnitBuilder builder = Field();
        BattleUnit attacker = Unit(builder, 3, new Vector3(0f, 0f, -6f), 1);
        var troop = new TroopInfo();
        var rows = new[] {
            new { what = "10 against 12", damage = 10f, defence = 12f, life = 50f, critical = false, same = false, side = 0, lost = 1f, killed = false },
            new { what = "critical 10 against 12", damage = 10f, defence = 12f, life = 50f, critical = true, same = false, side = 0, lost = 3f, killed = false },
            new { what = "4 life hit for 10", damage = 10f, defence = 0f, life = 4f, critical = false, same = false, side = 0, lost = 4f, killed = true },
            new { what = "same troop, side 0", damage = 10f, defence = 0f, life = 50f, critical = false, same = true, side = 0, lost = 0f, killed = false },
            new { what = "same troop, side 1", damage = 10f, defence = 0f, life = 50f, critical = false, same = true, side = 1, lost = 10f, killed = false },
        };
        for (int r = 0; r < rows.Length; ++r)
        {
            var row = rows[r];
            BattleUnit unit = Unit(builder, 3, new Vector3(6f * r, 0f, 0f), row.side);
            unit.defence = row.defence;
            unit.stats.life = row.life;
            DataRowA battle = null;
            if (row.same)
            {
                battle = new DataRowA();
                battle.attacker = troop;
                battle.defender = troop;
            }
            GameData.Current = battle;
            bool killed;
            unit.TakeHit(attacker, attacker.transform.position, attacker.transform.position, row.damage, false, false,
                         row.critical, out killed);
            GameData.Current = null;
            Check.Equal(row.life - row.lost, unit.stats.life, row.what + ": life");
            Check.Equal(row.killed, killed, row.what + ": killed");
            Check.Equal(row.killed, unit.dead, row.what + ": dead");
            Check.Equal(attacker.serial + ">" + unit.serial + ":" + row.lost + "/" + (row.life - row.lost),
                        s_Log.hits[s_Log.hits.Count - 1], row.what + ": logged");
            if (row.critical || row.killed)
                Check.Equal(row.critical ? BattleUnit.KnockedBack : BattleUnit.Dead, unit.state, row.what + ": state");
            else
                Check.That(unit.target == attacker, row.what + ": it turns on its attacker");
        }

        BattleUnit guarded = Unit(builder, 3, new Vector3(0f, 0f, 6f), 0);
        guarded.model.canBeHit = false;
        bool hit;
        guarded.TakeHit(attacker, Vector3.zero, Vector3.zero, 10f, true, true, true, out hit);
        Check.That(!hit && guarded.stats.life == 1000f && guarded.state == BattleUnit.Idle, "a unit that cannot be hit");
        BattleUnit gone = Unit(builder, 3, new Vector3(6f, 0f, 6f), 0);
        gone.dead = true;
        int logged = s_Log.hits.Count;
        gone.TakeHit(attacker, Vector3.zero, Vector3.zero, 10f, true, true, true, out hit);
        Check.That(hit && gone.stats.life == 1000f && s_Log.hits.Count == logged, "a dead unit is only reported killed");
    }

    [GameTest]
    public static void TheHeroEarnsExperienceByTheLifeTaken()
    {
        UnitBuilder builder = Field();
        BattleUnit hero = Unit(builder, 0, new Vector3(0f, 0f, -6f), 0);
        hero.isPlayerSide = true;
        UnitStats profile = GameData.Profile;
        // (level, growth, max life, life, damage) -> experience
        var rows = new[] {
            new { level = 2, growth = 2, maxLife = 20f, life = 4f, damage = 10f, x = 1.8f },
            new { level = 1, growth = 1, maxLife = 0f, life = 0f, damage = 10f, x = 1.0f },
            new { level = 1, growth = 1, maxLife = 1000f, life = 1000f, damage = 3f, x = 1.0f },
        };
        for (int r = 0; r < rows.Length; ++r)
        {
            BattleUnit unit = Unit(builder, 3, new Vector3(6f * r, 0f, 0f), 1);
            unit.stats.level = rows[r].level;
            unit.stats.lifeGrowth = rows[r].growth;
            unit.stats.baseLife = rows[r].maxLife - (rows[r].level * rows[r].growth) / 2 - rows[r].level / 2;
            unit.stats.life = rows[r].life;
            unit.defence = 0f;
            float before = profile.experience;
            bool killed;
            unit.TakeHit(hero, hero.transform.position, hero.transform.position, rows[r].damage, false, false, false,
                         out killed);
            Check.Near(new Vector3(rows[r].x, 0f, 0f), new Vector3(profile.experience - before, 0f, 0f),
                       "row " + r + ": experience");
            Check.That(!float.IsNaN(profile.experience), "row " + r + ": no NaN");
        }
    }

    [GameTest]
    public static IEnumerator StrikesLandAtTheHitTimes()
    {
        return WithHeroHitTimes(new[] { 0.2f, 0.5f, 0.9f }, StrikesLandAtTheHitTimesBody());
    }

    static IEnumerator StrikesLandAtTheHitTimesBody()
    {
        UnitBuilder builder = Field();
        BattleUnit hero = Unit(builder, 0, Vector3.zero, 0);
        BattleUnit enemy = Unit(builder, 3, new Vector3(3f, 0f, 0f), 1);
        // The models take their footprints at their start.
        yield return null;
        float start = Time.timeSinceLevelLoad;
        hero.SetTarget(enemy.model, null);
        Check.Equal(BattleUnit.Attacking, hero.state, "the chase attacks an enemy in reach");
        yield return new WaitForSeconds(1.2f);
        var times = new List<float>();
        for (int i = 0; i < s_Log.hitTimes.Count; ++i)
            if (s_Log.hitBy[i] == hero.serial)
                times.Add(s_Log.hitTimes[i] - start);
        Check.Equal(3, times.Count, "three strikes of the hero");
        float[] expected = { 0.2f, 0.5f, 0.9f };
        for (int i = 0; i < 3; ++i)
            Check.That(Mathf.Abs(times[i] - expected[i]) <= 1f / 30f + 1e-4f, "strike " + i + " at " + times[i]);
        Check.That(CurveTables.ModelTable0[0][0][1] == 0.5f && CurveTables.ModelTable0[0][0][2] == 0.9f,
                   "the table keeps its times");

        BattleUnit leader = Unit(builder, 4, new Vector3(0f, 0f, 9f), 0);
        BattleUnit struck = Unit(builder, 3, new Vector3(3f, 0f, 9f), 1);
        float[] shared = CurveTables.ModelTable4[1];
        float first = shared[0];
        float second = shared[1];
        yield return null;
        leader.SetTarget(struck.model, null);
        Check.Equal(BattleUnit.Attacking, leader.state, "the leader attacks");
        yield return new WaitForSeconds(1f);
        Check.That(CurveTables.ModelTable4[1] == shared && shared[0] == first && shared[1] == second,
                   "the kind-4 shared array is unchanged");

        BattleUnit worker = Unit(builder, 2, new Vector3(0f, 0f, 18f), 0);
        BattleUnit near = Unit(builder, 3, new Vector3(3f, 0f, 18f), 1);
        worker.SetTarget(near.model, null);
        worker.StartAttack(null);
        Check.That(worker.state != BattleUnit.Attacking && worker.lastHitTime == -1000f, "weapon kind 0 never attacks");
    }

    // The hero facing +z strikes with a ranged skill of full angle 90 and reach 6.
    [GameTest]
    public static IEnumerator AnAreaStrikeHitsTheConeOnce()
    {
        return WithHeroHitTimes(new[] { 0.2f }, AnAreaStrikeHitsTheConeOnceBody());
    }

    static BattleUnit At(UnitBuilder builder, float degrees, float distance, int side)
    {
        float radians = degrees * 0.0174532924f;
        return Unit(builder, 3, new Vector3(Mathf.Sin(radians) * distance, 0f, Mathf.Cos(radians) * distance), side);
    }

    static IEnumerator AnAreaStrikeHitsTheConeOnceBody()
    {
        UnitBuilder builder = Field();
        BattleUnit hero = Unit(builder, 0, Vector3.zero, 0);
        var skill = new SkillEntry();
        skill.Col8 = true;
        skill.Col7 = 6f;
        skill.Col9 = 90f;
        skill.Col7 = 8f;
        // Spaced so that no two bodies touch.
        BattleUnit target = At(builder, 0f, 3f, 1);
        BattleUnit[] inside = { At(builder, 40f, 4f, 1), At(builder, -40f, 4f, 1) };
        BattleUnit[] outside = { At(builder, 50f, 7f, 1), At(builder, -50f, 7f, 1), At(builder, 0f, 10f, 1),
                                 At(builder, 20f, 6.5f, 0) };
        yield return null;
        hero.SetFacing(0f);
        // Engaged without the chase, which would turn the hero.
        hero.target = target;
        hero.targetSerial = target.serial;
        hero.engaged = true;
        hero.StartAttack(skill);
        yield return new WaitForSeconds(0.4f);
        Check.Equal(1, s_Log.HitsOn(target), "the target once, by the direct strike");
        foreach (BattleUnit unit in inside)
            Check.Equal(1, s_Log.HitsOn(unit), "inside the cone: once");
        foreach (BattleUnit unit in outside)
            Check.Equal(0, s_Log.HitsOn(unit), "outside the cone, beyond the reach or a friend: never");

        Object.Destroy(target.gameObject);
        foreach (BattleUnit unit in inside)
            Object.Destroy(unit.gameObject);
        foreach (BattleUnit unit in outside)
            Object.Destroy(unit.gameObject);
        yield return null;
        hero.SetFacing(350f);
        BattleUnit across = At(builder, 10f, 4f, 1);
        BattleUnit beside = At(builder, 60f, 4f, 1);
        // A basic attack ends without its target.
        BattleUnit behind = At(builder, 180f, 4f, 1);
        hero.target = behind;
        hero.targetSerial = behind.serial;
        hero.OnClipFinished();
        hero.StartAttack(skill);
        yield return new WaitForSeconds(0.4f);
        Check.Equal(1, s_Log.HitsOn(across), "facing 350: a unit at 10 is 20 away");
        Check.Equal(0, s_Log.HitsOn(beside), "facing 350: a unit at 60 is not");
    }

    [GameTest]
    public static IEnumerator KnockBackRecoversIntoTheAttacker()
    {
        UnitBuilder builder = Field();
        BattleUnit attacker = Unit(builder, 3, new Vector3(-3f, 0f, 0f), 1);
        BattleUnit unit = Unit(builder, 3, Vector3.zero, 0);
        bool killed;
        unit.TakeHit(attacker, attacker.transform.position, attacker.transform.position, 5f, true, false, false, out killed);
        Check.That(unit.state == BattleUnit.KnockedBack && unit.lastAttacker == attacker, "knocked back");
        unit.ClearTarget();
        yield return new WaitForSeconds(0.2f);
        Vector3 pushed = unit.rigidbody.velocity;
        Check.That(pushed.x > 0f && Mathf.Abs(pushed.z) < 1e-3f && Mathf.Abs(pushed.y) < 1e-3f,
                   "pushed away from the attacker, horizontally: " + pushed);
        yield return new WaitForSeconds(1.0f);
        Check.That(unit.target == attacker && unit.lastAttacker == null, "after 1 s it engages its attacker");
    }

    // Who a struck unit turns on: (hero, moving, has a target, attacking, target farther than
    // the attacker) -> engages the attacker.
    [GameTest]
    public static void AStruckUnitTurnsOnANearerAttacker()
    {
        UnitBuilder builder = Field();
        var rows = new[] {
            new { what = "hero moving", hero = true, moving = true, targeted = false, farther = true, turns = false },
            new { what = "hero with a target", hero = true, moving = false, targeted = true, farther = true, turns = false },
            new { what = "hero idle", hero = true, moving = false, targeted = false, farther = true, turns = true },
            new { what = "unit without target", hero = false, moving = false, targeted = false, farther = true, turns = true },
            new { what = "unit, nearer attacker", hero = false, moving = false, targeted = true, farther = true, turns = true },
            new { what = "unit, farther attacker", hero = false, moving = false, targeted = true, farther = false, turns = false },
        };
        for (int r = 0; r < rows.Length; ++r)
        {
            var row = rows[r];
            float z = 10f * r;
            BattleUnit unit = Unit(builder, row.hero ? 0 : 3, new Vector3(0f, 0f, z), 0);
            unit.isPlayerSide = row.hero;
            BattleUnit attacker = Unit(builder, 3, new Vector3(4f, 0f, z), 1);
            BattleUnit other = Unit(builder, 3, new Vector3(row.farther ? -6f : -3f, 0f, z), 1);
            if (row.targeted)
            {
                unit.target = other;
                unit.targetSerial = other.serial;
            }
            unit.moving = row.moving;
            bool killed;
            unit.TakeHit(attacker, attacker.transform.position, attacker.transform.position, 5f, false, false, false,
                         out killed);
            Check.Equal(row.turns, unit.target == attacker, row.what);
        }
    }

    [GameTest]
    public static IEnumerator TheDeadSlideBackAndAreRemoved()
    {
        UnitBuilder builder = Field();
        BattleUnit hero = Unit(builder, 0, new Vector3(0f, 0f, 10f), 0);
        hero.isPlayerSide = true;
        BattleUnit troop = Unit(builder, 3, Vector3.zero, 1);
        BattleUnit leader = Unit(builder, 4, new Vector3(0f, 0f, 20f), 1);
        UnitCharactor towerModel = builder.BuildVariant(new Vector3(10f, 0f, 0f), 1, 0);
        BattleUnit tower = towerModel.owner;
        tower.side = 1;
        RivalTemplate[] templates = RivalList.Templates;
        RivalList.Templates = new RivalTemplate[0];
        var battleField = (BattleField)builder.gameObject.AddComponent(typeof(BattleField));
        battleField.record.alive[0, 0] = 5;
        battleField.record.alive[1, 0] = 5;
        GameBootstrap.battleField = battleField;
        try
        {
            foreach (BattleUnit unit in new[] { hero, troop, leader, tower })
            {
                bool killed;
                unit.stats.life = 1f;
                unit.TakeHit(null, unit.transform.position + new Vector3(-1f, 0f, 0f), Vector3.zero, 50f, false, false,
                             false, out killed);
                Check.That(killed && unit.dead && unit.state == BattleUnit.Dead && !unit.collider.enabled, "dead");
                unit.Die(Vector3.zero);
            }
            Check.Equal(4, s_Log.deaths.Count, "each dies once");
            Check.That(battleField.record.alive[0, 0] == 5 && battleField.record.alive[1, 0] == 2,
                       "the battlefield loses each side-1 unit once, never the hero");
            yield return new WaitForSeconds(1f);
            Check.Near(new Vector3(2f, 0f, 0f), troop.transform.position, "slid 2 away from the hit point");
            Check.Near(new Vector3(10f, 0f, 0f), tower.transform.position, "a structure does not slide");
            yield return new WaitForSeconds(2.1f);
            Check.That(!troop.active && !troop.gameObject.active && !troop.model.selectable, "removed after 3 s");
            Check.That(!hero.active && hero.gameObject.active, "the hero stays on the field");
            Check.That(!tower.active && tower.gameObject.active, "so does a structure");
            Check.That(leader.active, "a leader without its template waits longer");
            yield return new WaitForSeconds(7f);
            Check.That(!leader.active && !leader.gameObject.active, "and is removed after 10 s");
        }
        finally
        {
            RivalList.Templates = templates;
            GameBootstrap.battleField = null;
        }
    }

    [GameTest]
    public static IEnumerator SkillsHealBuffDashAndSlow()
    {
        UnitBuilder builder = Field();
        var wall = new GameObject("Wall");
        var box = (BoxCollider)wall.AddComponent(typeof(BoxCollider));
        box.size = new Vector3(4f, 2.5f, 0.4f);
        wall.transform.position = new Vector3(0f, 0.75f, 3.2f);

        // A worker's body is frozen: no contact pushes it off the ray's stop.
        BattleUnit dasher = Unit(builder, 2, Vector3.zero, 0);
        dasher.SetFacing(0f);
        dasher.Dash(8f);
        yield return new WaitForSeconds(1f);
        Check.Near(new Vector3(0f, 0f, 2.99f), dasher.transform.position, "a dash of 8 stops a skin short of the wall 3 away");

        BattleUnit unit = Unit(builder, 3, new Vector3(10f, 0f, 0f), 0);
        unit.stats.life = 990f;
        unit.Heal(50f);
        Check.Equal(1000f, unit.stats.life, "heal capped at the maximum");
        unit.BuffDefence(5f, 1f);
        Check.Equal(5f, unit.defence, "buffed");
        unit.model.walkSpeed = 2f;
        unit.Slow(75f, 1f);
        unit.MoveTo(new Vector3(10f, 0f, 20f));
        Check.Equal(0.5f, unit.moveSpeedNow, "slowed walk");
        yield return new WaitForSeconds(1.1f);
        Check.Equal(0f, unit.defence, "the buff ends");
        Check.That(unit.moveSpeedNow == 2f && unit.slowedSpeed == 0f, "walk speed again after the slow");
    }

    static SkillEntry ConeSkill()
    {
        var skill = new SkillEntry();
        skill.Col8 = true;
        skill.Col7 = 8f;
        skill.Col9 = 90f;
        return skill;
    }

    // Engaged without the chase, which would turn the attacker.
    static void Aim(BattleUnit attacker, BattleUnit target)
    {
        attacker.target = target;
        attacker.targetSerial = target.serial;
        attacker.engaged = true;
    }

    // The hero's basic attack (type 0) and its special 4 of the blade (type 1, hits at 1.0, 1.5 and
    // 2.0) with a cone skill; the target dies after the first strike. A bystander in the cone counts
    // the strikes that still come.
    [GameTest]
    public static IEnumerator ATargetDyingMidAttackEndsOnlyABasicAttack()
    {
        return WithHeroHitTimes(new[] { 0.2f, 0.5f, 0.9f }, ATargetDyingMidAttackBody());
    }

    static IEnumerator ATargetDyingMidAttackBody()
    {
        UnitBuilder builder = Field();
        BattleUnit hero = Unit(builder, 0, Vector3.zero, 0);
        var rows = new[] { new { type = 0, variant = 0, firstHit = 0.2f, length = 1.0f, bystanderHits = 1 },
                           new { type = 1, variant = 4, firstHit = 1.0f, length = 1.1f, bystanderHits = 3 } };
        foreach (var row in rows)
        {
            BattleUnit target = At(builder, 0f, 3f, 1);
            BattleUnit bystander = At(builder, 40f, 4f, 1);
            yield return null;
            hero.SetFacing(0f);
            Aim(hero, target);
            hero.nextAttackType = row.type;
            hero.nextAttackVariant = row.variant;
            hero.StartAttack(ConeSkill());
            yield return new WaitForSeconds(row.firstHit + 0.1f);
            Check.Equal(1, s_Log.HitsOn(bystander), "type " + row.type + ": the first strike");
            target.dead = true;
            yield return new WaitForSeconds(row.length);
            Check.Equal(row.bystanderHits, s_Log.HitsOn(bystander), "type " + row.type + ": strikes after the death");
            Object.Destroy(target.gameObject);
            Object.Destroy(bystander.gameObject);
            hero.OnClipFinished();
        }
    }

    // Blade specials 1 and 3 and spear special 1 (codes 1, 3 and 6) on a ranged skill: heal and
    // buff reach the unit itself and its side's units in the cone, never enemies or structures;
    // the dash moves the hero. Each special shows its effect.
    [GameTest]
    public static IEnumerator SpecialCodesHealBuffAndDash()
    {
        UnitBuilder builder = Field();
        BattleUnit hero = Unit(builder, 0, Vector3.zero, 0);
        hero.isPlayerSide = true;
        var effects = (EffectAnimator)hero.gameObject.AddComponent(typeof(EffectAnimator));
        effects.effectsA = new GameObject[15];
        foreach (int code in new[] { 1, 3, 6 })
        {
            var shown = new GameObject("Effect" + code);
            var pulse = (Animation)shown.AddComponent(typeof(Animation));
            var clip = new AnimationClip();
            clip.SetCurve("", typeof(Transform), "localScale.x", AnimationCurve.Linear(0f, 1f, 0.5f, 1f));
            pulse.AddClip(clip, "Pulse");
            pulse.clip = clip;
            shown.active = false;
            effects.effectsA[code] = shown;
        }
        BattleUnit friend = At(builder, 40f, 4f, 0);
        BattleUnit enemy = At(builder, -40f, 4f, 1);
        UnitCharactor towerModel = builder.BuildVariant(new Vector3(0f, 0f, 6f), 1, 0);
        BattleUnit tower = towerModel.owner;
        tower.side = 0;
        yield return null;
        SkillEntry skill = ConeSkill();
        skill.Col5 = 30;
        skill.Col6 = 7;
        skill.Col15 = 5f;
        // (weapon kind, variant) -> code
        var rows = new[] { new { weapon = 1, variant = 1, code = 1 }, new { weapon = 1, variant = 3, code = 3 },
                           new { weapon = 2, variant = 1, code = 6 } };
        foreach (var row in rows)
        {
            foreach (BattleUnit unit in new[] { hero, friend, enemy, tower })
            {
                unit.stats.life = 10f;
                unit.defence = 0f;
            }
            hero.SetFacing(0f);
            hero.weaponKind = hero.nextWeaponKind = hero.model.weaponKind = row.weapon;
            hero.nextAttackType = 1;
            hero.nextAttackVariant = row.variant;
            hero.StartAttack(skill);
            yield return new WaitForSeconds(0.7f);
            Check.That(effects.effectsA[row.code].active, "code " + row.code + ": its effect shows");
            bool healed = row.code == 1;
            bool buffed = row.code == 3;
            Check.Equal(healed ? 40f : 10f, hero.stats.life, "code " + row.code + ": the hero's life");
            Check.Equal(healed ? 40f : 10f, friend.stats.life, "code " + row.code + ": the friend's life");
            Check.Equal(buffed ? hero.stats.GetDefence() + 7f : 0f, hero.defence, "code " + row.code + ": the hero's defence");
            Check.Equal(buffed ? 7f : 0f, friend.defence, "code " + row.code + ": the friend's defence");
            Check.That(enemy.stats.life == 10f && enemy.defence == 0f, "code " + row.code + ": the enemy is skipped");
            Check.That(tower.stats.life == 10f && tower.defence == 0f, "code " + row.code + ": the structure is skipped");
            Check.Equal(row.code == 6, hero.transform.position.z > 2f, "code " + row.code + ": dashed forward");
            hero.OnClipFinished();
        }
    }

    // The hero's last strike kills its target: the nearest live kind-1 unit is next, and the
    // battle input on the builder's object selects it.
    [GameTest]
    public static IEnumerator TheHerosKillTurnsToTheNearestKindOne()
    {
        UnitBuilder builder = Field();
        var input = (BattleInput)builder.gameObject.AddComponent(typeof(BattleInput));
        BattleUnit hero = Unit(builder, 0, Vector3.zero, 0);
        hero.isPlayerSide = true;
        BattleUnit victim = At(builder, 0f, 3f, 1);
        victim.stats.life = 1f;
        BattleUnit deadOne = Unit(builder, 1, new Vector3(-4f, 0f, 0f), 1);
        deadOne.dead = true;
        Unit(builder, 1, new Vector3(9f, 0f, 0f), 1);
        BattleUnit nearer = Unit(builder, 1, new Vector3(-6f, 0f, 3f), 1);
        Unit(builder, 3, new Vector3(3f, 0f, 0f), 1);
        yield return null;
        hero.SetFacing(0f);
        Aim(hero, victim);
        hero.StartAttack(null);
        yield return new WaitForSeconds(0.5f);
        Check.That(victim.dead, "the target died");
        Check.That(hero.target == nearer && hero.targetSerial == nearer.serial,
                   "the nearest live kind-1 unit is the next target, not a dead one, a farther one or another kind");
        Check.That(input.selectedTarget == nearer.model, "and the input selects it");
    }

    // A critical strike pushes once with 5 x 600 from the attacker, horizontally: one physics step
    // turns it into the body's speed.
    [GameTest]
    public static IEnumerator AKnockBackPushesWithThreeThousand()
    {
        UnitBuilder builder = Field();
        BattleUnit attacker = Unit(builder, 3, new Vector3(-3f, 0f, -4f), 1);
        BattleUnit unit = Unit(builder, 3, Vector3.zero, 0);
        Rigidbody body = unit.rigidbody;
        body.drag = 0f;
        body.mass = 100f;
        body.useGravity = false;
        bool killed;
        unit.TakeHit(attacker, Vector3.zero, Vector3.zero, 5f, false, false, true, out killed);
        yield return null;
        Vector3 speed = body.velocity;
        float expected = 3000f * Time.fixedDeltaTime / body.mass;
        Check.That(Mathf.Abs(speed.magnitude - expected) < 0.01f * expected && Mathf.Abs(speed.y) < 1e-4f,
                   "a push of 3000 away from the attacker: " + speed + ", expected magnitude " + expected);
        Check.That(speed.x > 0f && speed.z > 0f && Mathf.Abs(speed.x / speed.z - 0.75f) < 0.01f, "away from the attacker");
    }
}
