using System.Collections;
using TovakEngine;

// The world demo's boot script: the game data from the tables, then the saved game over it, then
// saved again, as the game's start-up does. Later parts of the world show their work from here.
// An exception from a table leaves Start at once and reaches the engine's log; nothing after it
// is printed.
public class WorldDemo : MonoBehaviour
{
    void Start()
    {
        DeviceProfile.Init();
        ScreenLayout.FitCamerasToScreen();
        Debug.LogObjectToString("device: tier " + DeviceProfile.qualityTier + ", large " + DeviceProfile.largeScreen +
                                ", quality " + QualitySettings.currentLevel);
        GameData.LoadAll();
        Debug.LogObjectToString("game data: loaded");
        GameData.RestoreAll();
        Debug.LogObjectToString("game data: restored (day " + GameData.Calendar.day + ", hour " + GameData.Calendar.hour + ", " +
                                GameData.Messages.lines.Count + " news, " + GameData.Rivals.rivals.Count + " rivals)");
        GameData.Sounds.PlayByIndex((int)GameSound.StructureFall, Vector3.zero);
        ShowTroopsAndUnits();
        ShowBalanceAndParts();
        ShowHome();
        ShowProfile();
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
    // the blade 100 and attacks every 3 s.
    void BuildUnits()
    {
        var pool = (PrefabPool)gameObject.AddComponent(typeof(PrefabPool));
        pool.Prepare();
        var builder = (UnitBuilder)gameObject.AddComponent(typeof(UnitBuilder));
        builder.LoadPrefabs(0);
        UnitCharactor hero = builder.BuildAt(new Vector3(0f, 5f, 0f), 0, 0);
        Report(hero);
        Report(builder.BuildAt(new Vector3(2f, 0f, 1f), 2, 0));
        Report(builder.BuildAt(new Vector3(-2f, 0f, 1f), 2, 1));
        if (hero != null)
            ShowEquipment(hero);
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

    IEnumerator Attack(UnitCharactor hero)
    {
        yield return new WaitForSeconds(3f);
        while (true)
        {
            hero.SetAttack(0, 0);
            hero.SetAction(3);
            Debug.LogObjectToString("hero: attack variant " + hero.variant);
            yield return new WaitForSeconds(2.5f);
            hero.SetAction(0);
            yield return new WaitForSeconds(0.5f);
        }
    }

    static IEnumerator WatchTrail(MeshStrip trail)
    {
        bool on = trail.IsEmitting();
        while (trail != null)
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
        while (effect.active)
            yield return null;
        Debug.LogObjectToString("effect A0 hidden at " + Number(Time.time));
    }

    static string Number(float value)
    {
        return value.ToString("0.##", System.Globalization.CultureInfo.InvariantCulture);
    }

    static void Report(UnitCharactor model)
    {
        if (model == null)
            return;
        Vector3 p = model.transform.position;
        Debug.LogObjectToString("built kind " + model.kind + " id " + model.id + " at (" + Number(p.x) + ", " +
                                Number(p.y) + ", " + Number(p.z) + ")");
        model.SetAction(0);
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
