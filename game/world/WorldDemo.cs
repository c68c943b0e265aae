using System.Collections;
using TovakEngine;

// The world demo's boot script: the game's start-up (the game data from the tables, then the
// saved game over it), then saved again. Later parts of the world show their work from here.
// An exception from a table leaves Start at once and reaches the engine's log; nothing after it
// is printed.
public class WorldDemo : MonoBehaviour
{
    // After the first attack: a run ordered while its one-shot clip plays waits for the clip.
    const float kDriveSeconds = 3f;

    // The battle section follows the drive, not before this time.
    const float kBattleSeconds = 9f;

    bool m_DriveDone;
    bool m_Battle;
    GameObject m_MainCamera;

    void Start()
    {
        m_MainCamera = GameObject.Find("Main Camera");
        DeviceProfile.Init();
        ScreenLayout.FitCamerasToScreen();
        Debug.LogObjectToString("device: tier " + DeviceProfile.qualityTier + ", large " + DeviceProfile.largeScreen +
                                ", quality " + QualitySettings.currentLevel);
        GameBootstrap.EnsureStarted();
        Debug.LogObjectToString("game data: loaded");
        Debug.LogObjectToString("game data: restored (day " + GameData.Calendar.day + ", hour " + GameData.Calendar.hour + ", " +
                                GameData.Messages.lines.Count + " news, " + GameData.Rivals.rivals.Count + " rivals)");
        GameData.Sounds.PlayByIndex((int)GameSound.StructureFall, Vector3.zero);
        ShowTroopsAndUnits();
        ShowBalanceAndParts();
        ShowHome();
        ShowProfile();
        RunCastleAI();
        // One more part and some experience a run: the next run restores them.
        GameData.Equipment.Add(2, 401);
        bool levelled;
        GameData.AddExperience(GameData.Profile, 25f, out levelled);
        if (levelled)
            Debug.LogObjectToString("profile: level up to " + GameData.Profile.level + ", points " + GameData.Profile.points);
        GameData.SaveAll();
        TimeChecker clock = (TimeChecker)gameObject.AddComponent(typeof(TimeChecker));
        clock.Check(ok => Debug.LogObjectToString("time check: " + (ok ? "ok" : "failed")));
        int preview = GameData.Home.PreviewRegeneration();
        Debug.LogObjectToString("regeneration: preview " + preview + ", granted " + GameData.Home.GrantRegeneration());
        ProductCatalog.Apply();
        StoreLib.InitBanner(GameLiterals.AdUnitIdentifier);
        StoreLib.PlaceBanner(4);
        StartCoroutine(BuyThreeItems());
        BuildUnits();
    }

    // Items 0, 1 and 2 in turn, each a frame after the previous one reported (a purchase started
    // from a callback is refused), as the player's --store file answers them.
    IEnumerator BuyThreeItems()
    {
        for (int item = 0; item < 3; ++item)
        {
            bool reported = false;
            StoreLib.Purchase(item, (ok, index) =>
            {
                Debug.LogObjectToString("store demo: item " + index + (ok ? " bought" : " failed"));
                reported = true;
            });
            while (!reported)
                yield return null;
            yield return null;
        }
        StoreLib.HideBanner();
    }

    // The home mode's prefabs: the hero and two workers standing on the ground; the hero holds
    // the blade 100 and attacks before the drive and every 3 s after it.
    void BuildUnits()
    {
        var pool = (PrefabPool)gameObject.AddComponent(typeof(PrefabPool));
        pool.Prepare();
        var builder = (UnitBuilder)gameObject.AddComponent(typeof(UnitBuilder));
        builder.LoadPrefabs(0);
        UnitCharactor hero = Report(builder.BuildAt(new Vector3(0f, 5f, 0f), 0, 0));
        UnitCharactor walker = Report(builder.BuildAt(new Vector3(2f, 0f, 1f), 2, 0));
        UnitCharactor target = Report(builder.BuildAt(new Vector3(-2f, 0f, 1f), 2, 1));
        if (hero != null)
            ShowEquipment(hero);
        if (hero != null && walker != null && target != null)
            StartCoroutine(DriveUnits(hero.owner, walker.owner, target));
    }

    // A move that waits as the pending state has not started yet.
    static bool Moving(BattleUnit unit)
    {
        return unit.moving || (unit.statePending && unit.nextState == BattleUnit.Moving);
    }

    // From 3 s of game time, whatever the frame pacing: the hero runs into the wall across its
    // path, then walks up to a worker, while the other worker walks off on its own.
    IEnumerator DriveUnits(BattleUnit hero, BattleUnit walker, UnitCharactor target)
    {
        yield return new WaitForSeconds(kDriveSeconds);
        foreach (BattleUnit unit in new[] { hero, walker, target.owner })
            WorldDemoBattle.TakeClassDefaults(unit);
        // Home workers carry no record of their own: this one walks at 5 x 0.3.
        walker.stats.moveSpeed = 0.3f;
        walker.Setup(walker.stats);
        walker.MoveTo(new Vector3(-4f, 0f, 3f));
        hero.RunTo(new Vector3(6f, 0f, 0f), true);
        bool heroMoving = true;
        bool walkerMoving = true;
        while (heroMoving || walkerMoving)
        {
            yield return null;
            if (heroMoving && !Moving(hero))
            {
                heroMoving = false;
                // Its 2-wide body meets the wall before the move's ray stops it, and the physics
                // pushes it back out by an amount that depends on the frame's pacing.
                Debug.LogObjectToString("hero stopped at x=" +
                                        hero.transform.position.x.ToString("0.0", System.Globalization.CultureInfo.InvariantCulture));
                hero.SetTarget(target, reached => Debug.LogObjectToString("hero reached target"));
            }
            if (walkerMoving && !Moving(walker))
            {
                walkerMoving = false;
                Debug.LogObjectToString("worker arrived, state " + walker.state);
            }
        }
        m_DriveDone = true;
        while (Time.timeSinceLevelLoad < kBattleSeconds)
            yield return null;
        // The home units and the wall leave the field to the battle.
        m_Battle = true;
        foreach (BattleUnit unit in new[] { hero, walker, target.owner })
            unit.gameObject.SetActiveRecursively(false);
        GameObject wall = GameObject.Find("Wall");
        if (wall != null)
            wall.SetActiveRecursively(false);
        var battle = (WorldDemoBattle)gameObject.AddComponent(typeof(WorldDemoBattle));
        StartCoroutine(battle.Run(m_MainCamera));
    }

    void ShowEquipment(UnitCharactor hero)
    {
        hero.SetEquipment(1, 100);
        AttachmentSpawner spawner = hero.spawner;
        MeshStrip trail = spawner != null ? spawner.mountPartB : null;
        if (trail != null && trail.sampleSets != null)
        {
            var counts = new string[trail.sampleSets.Length];
            for (int k = 0; k < counts.Length; ++k)
                counts[k] = trail.sampleSets[k] != null ? trail.sampleSets[k].pointBSamples.Length.ToString() : "-";
            Debug.LogObjectToString("hero: mounted weapon " + hero.weaponKind + "/" + hero.partId + ", trail sets " +
                                    counts.Length + " (" + string.Join(", ", counts) + " samples)");
        }
        var effects = (EffectAnimator)hero.GetComponent(typeof(EffectAnimator));
        if (effects != null && effects.effectsA != null)
        {
            Debug.LogObjectToString("effects: attached " + Loaded(effects.effectsA) + " + " + Loaded(effects.effectsB));
            StartCoroutine(ShowEffect(effects));
        }
        if (trail != null)
        {
            StartCoroutine(Attack(hero));
            StartCoroutine(WatchTrail(trail));
        }
    }

    static int Loaded(GameObject[] effects)
    {
        int n = 0;
        foreach (GameObject effect in effects)
            if (effect != null)
                ++n;
        return n;
    }

    // One attack ends before the drive starts at 3 s; the next ones follow the drive, every 3 s.
    IEnumerator Attack(UnitCharactor hero)
    {
        yield return new WaitForSeconds(0.25f);
        while (!m_Battle)
        {
            hero.SetAttack(0, 0);
            hero.SetAction(3);
            Debug.LogObjectToString("hero: attack variant " + hero.variant);
            yield return new WaitForSeconds(2.5f);
            // The hero has left the field with the home section.
            if (m_Battle)
                yield break;
            hero.SetAction(0);
            yield return new WaitForSeconds(0.5f);
            while (!m_DriveDone)
                yield return null;
        }
    }

    IEnumerator WatchTrail(MeshStrip trail)
    {
        bool on = trail.IsEmitting();
        while (trail != null && !m_Battle)
        {
            if (trail.IsEmitting() != on)
            {
                on = !on;
                Debug.LogObjectToString("hero: trail " + (on ? "on" : "off"));
            }
            yield return null;
        }
    }

    static IEnumerator ShowEffect(EffectAnimator effects)
    {
        GameObject effect = effects.effectsA[0];
        if (effect == null)
            yield break;
        yield return new WaitForSeconds(1f);
        effects.PlayA(0);
        Debug.LogObjectToString("effect A0 shown at " + Number(Time.time));
        // Watched at the end of each frame, so the frame that hides it is the one logged.
        while (effect.active)
            yield return new WaitForEndOfFrame();
        Debug.LogObjectToString("effect A0 hidden at " + Number(Time.time));
    }

    static string Number(float value)
    {
        return value.ToString("0.##", System.Globalization.CultureInfo.InvariantCulture);
    }

    static UnitCharactor Report(UnitCharactor model)
    {
        if (model == null)
            return null;
        Vector3 p = model.transform.position;
        Debug.LogObjectToString("built kind " + model.kind + " id " + model.id + " at (" + Number(p.x) + ", " +
                                Number(p.y) + ", " + Number(p.z) + ")");
        model.SetAction(0);
        return model;
    }

    static void ShowBalanceAndParts()
    {
        BalanceConstants balance = GameData.Balance;
        Debug.LogObjectToString("balance: regeneration every " + balance.dailyValue + " min, cooldown " +
                                balance.cooldownDays.ToString(System.Globalization.CultureInfo.InvariantCulture) + " days");
        PartCatalog parts = GameData.Parts;
        Debug.LogObjectToString("parts: " + parts.all.Length + " (kind 0: " + parts.kind0.Length + ", kind 1: " +
                                parts.kind1.Length + ", kind 2: " + parts.kind2.Length + ")");
        Debug.LogObjectToString("owned: " + GameData.Equipment.allItems.Count + " items");
        int skills = 0;
        foreach (SkillEntry entry in SkillTable.Entries)
            if (entry != null)
                ++skills;
        Debug.LogObjectToString("skills: " + skills + " entries");
    }

    static string Ids(PartRecord[] slots)
    {
        var ids = new string[slots.Length];
        for (int n = 0; n < slots.Length; ++n)
            ids[n] = slots[n] != null ? slots[n].id.ToString() : "-";
        return string.Join("/", ids);
    }

    static void ShowHome()
    {
        HomeState home = GameData.Home;
        Debug.LogObjectToString("home: currency A " + home.currencyA + ", currency B " + home.currencyB + ", energy " +
                                home.energy + "/" + home.energyMaximum + ", main " + Ids(home.mainSlots) + ", side " +
                                Ids(home.sideSlots));
        // The first run's stamp, restored by every later run.
        Debug.LogObjectToString("home: regeneration stamp " + home.regenerationStamp.Ticks);
    }

    static void ShowProfile()
    {
        UnitStats profile = GameData.Profile;
        Debug.LogObjectToString("profile: level " + profile.level + ", experience " +
                                profile.experience.ToString(System.Globalization.CultureInfo.InvariantCulture) + "/" +
                                GameData.ExperienceToNext(profile).ToString(System.Globalization.CultureInfo.InvariantCulture) +
                                ", attack " + profile.GetAttack() + ", defence " + profile.GetDefence() + ", life " +
                                profile.GetMaxLife() + ", energy " + profile.GetMaxEnergy() + ", critical " +
                                profile.GetCritical());
    }

    static string Stocks(int[] stock)
    {
        var parts = new string[stock.Length];
        for (int i = 0; i < stock.Length; ++i)
            parts[i] = stock[i].ToString();
        return "[" + string.Join(" ", parts) + "]";
    }

    static int KindOneStock()
    {
        int sum = 0;
        foreach (TroopInfo troop in GameData.Troops.troops)
            if (troop.kind == 1)
                sum += troop.GetStockTotal();
        return sum;
    }

    // 24 campaign days of the castle AI as the campaign scene would run them: a decision every 3
    // days at level 5, an announced attack pending for 10 days, then launched. Troop 0 is the
    // player's after an opening battle; the level and the decision rows are the run's own.
    static void RunCastleAI()
    {
        CastleAI brain = GameData.CastleBrain;
        string text = null;
        SaveEntry saved = null;
        if (SaveData.GetString(null, GameLiterals.CastleAiPendingKey, ref text, ref saved))
            Debug.LogObjectToString("castle ai: restored pending " + Order(brain.pending) + " countdown " +
                                    brain.attackCountdown);
        int level = GameData.Profile.level;
        var rows = new System.Collections.Generic.List<DataRowF>(GameData.PairRows);
        GameData.Profile.level = 5;
        GameData.PairRows.Clear();
        GameData.PairRows.Add(new DataRowF { A = 0, B = 3 });
        TroopInfo first = GameData.Troops.troops[0];
        if (first.kind != 0)
        {
            first.kind = 0;
            first.stock = new[] { 1, 0, 0, 0, 0 };
        }
        brain.Refresh();
        Debug.LogObjectToString("castle ai: strength troop 0 = " + brain.Strength(first) + ", troop 1 = " +
                                brain.Strength(GameData.Troops.troops[1]));
        for (int day = 1; day <= 24; ++day)
        {
            int before = KindOneStock();
            brain.Turn();
            Debug.LogObjectToString("castle ai: day " + day + " kind-1 stock " + before + " -> " + KindOneStock());
            if (brain.pending.active)
            {
                brain.attackCountdown -= 1;
                if (brain.attackCountdown <= 0)
                {
                    string order = Order(brain.pending);
                    if (brain.LaunchAttack())
                        Debug.LogObjectToString("castle ai: day " + day + " launches " + order + " attack " +
                                                Stocks(GameData.Current.attackTroops) + " defend " +
                                                Stocks(GameData.Current.defendTroops));
                }
            }
            if (brain.announced.active && !brain.pending.active)
            {
                brain.pending.from = brain.announced.from;
                brain.pending.to = brain.announced.to;
                brain.pending.active = true;
                brain.announced.Clear();
                brain.attackCountdown = 10;
                Debug.LogObjectToString("castle ai: day " + day + " announces " + Order(brain.pending));
            }
        }
        GameData.Profile.level = level;
        GameData.PairRows.Clear();
        GameData.PairRows.AddRange(rows);
        GameData.SaveAll();
    }

    static string Order(CastleAI.AIOrder order)
    {
        if (!order.active || order.from == null || order.to == null)
            return "none";
        return order.from.tableIndex + " -> " + order.to.tableIndex;
    }

    static void ShowTroopsAndUnits()
    {
        TroopTable troops = GameData.Troops;
        Debug.LogObjectToString("troops: " + troops.troops.Length + " (kind 0: " + troops.CountByKind(0) + ", kind 1: " +
                                troops.CountByKind(1) + "), " + troops.troops[0].troopName + " has " +
                                troops.troops[0].neighbours.Count + " neighbours");
        int price;
        GameData.UnitsA.GetCell(0, 1, out price);
        Debug.LogObjectToString("units: side 0 " + GameData.UnitsA.records.Count + ", side 1 " +
                                GameData.UnitsB.records.Count + ", upgrade price slot 0 level 1 = " + price);
    }
}
