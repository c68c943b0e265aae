using System.Collections;
using System.Collections.Generic;
using TovakEngine;

// The battlefield's own set-up and battle loop over the bundle's content (the world demo's): the
// real unit prefabs on the field scenery's variant 0, both armies deployed from the stage record
// and brought into contact by their AIs, units of both playing their attack clips, the hero's
// effect, and a frame from above that shows the armies' colours (side 0 blue, side 1 red, kind 3
// yellow, structures grey) on the lit ground.
public static class WorldBattleCase
{
    static TroopInfo Troop(int index, int kind, int stock)
    {
        var troop = new TroopInfo();
        troop.tableIndex = index;
        troop.kind = kind;
        troop.level = 1;
        troop.unitIds = new[] { 196, 197, 198, 199, 200 };
        troop.stock[0] = stock;
        troop.stock[1] = stock;
        return troop;
    }

    enum Army { Blue, Red, Yellow, Grey }

    static int Classify(Color c)
    {
        if (c.b > c.r + 0.2f && c.b > c.g + 0.05f)
            return (int)Army.Blue;
        if (c.r > c.g + 0.3f && c.r > c.b + 0.3f)
            return (int)Army.Red;
        if (c.r > 0.4f && c.g > 0.35f && c.b < 0.5f * c.g && Mathf.Abs(c.r - c.g) < 0.25f && c.r > c.b + 0.3f)
            return (int)Army.Yellow;
        if (Mathf.Abs(c.r - c.g) < 0.05f && Mathf.Abs(c.g - c.b) < 0.07f && c.r > 0.2f && c.r < 0.85f)
            return (int)Army.Grey;
        return -1;
    }

    [GameTest]
    public static IEnumerator TheArmiesFightOnTheFieldInTheirColours()
    {
        LightmapSettings.lightmaps = new[] { new LightmapData(), new LightmapData() };
        var battle = new DataRowA();
        battle.attacker = Troop(1, 0, 6);
        battle.defender = Troop(0, 1, 5);
        battle.playerAttacks = true;
        battle.attackTroops = (int[])battle.attacker.stock.Clone();
        battle.defendTroops = (int[])battle.defender.stock.Clone();
        DataRowA saved = GameData.Current;
        GameData.Current = battle;

        var holder = new GameObject("Battle Case");
        var builder = (UnitBuilder)holder.AddComponent(typeof(UnitBuilder));
        var pool = (PrefabPool)holder.AddComponent(typeof(PrefabPool));
        pool.Prepare();
        builder.LoadPrefabs(1);
        var field = (BattleField)holder.AddComponent(typeof(BattleField));
        field.unitBuilder = builder;
        field.prefabPool = pool;
        field.SetupBattle(1);
        Check.That(field.scenery != null && field.scenery.name.StartsWith(LightmapSwitcher.SceneName(SceneKind.Field, 0)),
                   "the field's variant 0");
        Check.That(field.groundCollider != null, "the field's ground");
        int side0 = 0, side1 = 0;
        foreach (UnitCharactor model in builder.models)
            if (model != null && !model.isStructure && model.owner != null && model.kind != 0)
            {
                if (model.owner.side == 0)
                    ++side0;
                else
                    ++side1;
            }
        Check.That(side0 > 0 && side1 > 0, "both armies deployed: " + side0 + " and " + side1);
        // The sides' AIs bring the armies together from the battle loop: the case waits (on the
        // host's fixed frame step) until a unit of each army has struck one of the other with its
        // attack clip playing, at most 20 s of battle. The hero acts only on the player's input: its
        // first skill effect is shown by hand.
        var heroEffects = (EffectAnimator)field.heroModel.GetComponent(typeof(EffectAnimator));
        Check.That(heroEffects != null, "the hero's effects");
        heroEffects.PlayA(0);
        yield return null;
        bool effect = heroEffects.effectsA[0] != null && heroEffects.effectsA[0].active;
        var eye = new GameObject("Battle Case Camera");
        var camera = (Camera)eye.AddComponent(typeof(Camera));
        camera.orthographic = true;
        camera.orthographicSize = 21f;
        camera.depth = 50f;
        camera.clearFlags = CameraClearFlags.SolidColor;
        camera.backgroundColor = Color.black;
        eye.transform.position = new Vector3(0f, 40f, 0f);
        eye.transform.rotation = Quaternion.Euler(90f, 0f, 0f);

        var fullLife = new Dictionary<UnitCharactor, float>();
        foreach (UnitCharactor model in builder.models)
            if (model != null && !model.isStructure && model.kind != 0 && model.owner != null)
                fullLife[model] = model.owner.stats.life;
        var attacked = new bool[2];
        var struck = new bool[2];
        int frames = 0;
        for (; frames < 600 && !(attacked[0] && attacked[1] && struck[0] && struck[1]); ++frames)
        {
            yield return null;
            foreach (KeyValuePair<UnitCharactor, float> entry in fullLife)
            {
                UnitCharactor model = entry.Key;
                if (model == null || model.owner == null)
                    continue;
                int side = model.owner.side;
                Animation animation = model.FindAnimation();
                if (model.animState == 6 && animation != null && animation.IsPlaying(model.GetAnimationName(6, model.variant)))
                    attacked[side] = true;
                if (model.owner.stats.life < entry.Value)
                    struck[side] = true;
            }
        }
        yield return new WaitForEndOfFrame();
        int w = Screen.width, h = Screen.height;
        var shot = new Texture2D(w, h);
        shot.ReadPixels(new Rect(0, 0, w, h), 0, 0);
        System.IO.File.WriteAllBytes(System.IO.Path.Combine(Application.persistentDataPath, "battle-case.png"),
                                     shot.EncodeToPNG());
        var counts = new int[4];
        int ground = 0;
        for (int y = 0; y < h; y += 2)
            for (int x = 0; x < w; x += 2)
            {
                Color c = shot.GetPixel(x, y);
                int army = Classify(c);
                if (army >= 0)
                    ++counts[army];
                if (c.g > c.r + 0.1f && c.g > c.b + 0.1f)
                    ++ground;
            }
        int colours = 0;
        foreach (int n in counts)
            if (n >= 10)
                ++colours;
        Debug.LogObjectToString("battle case: blue " + counts[0] + ", red " + counts[1] + ", yellow " + counts[2] + ", grey " +
                  counts[3] + ", ground " + ground + ", contact after " + frames + " frames, effect " + effect);
        Check.That(attacked[0] && attacked[1], "a unit of each army plays an attack clip: " + attacked[0] + ", " + attacked[1]);
        Check.That(struck[0] && struck[1], "each army is struck by the other: " + struck[0] + ", " + struck[1]);
        Check.That(ground > w * h / 16, "the lit ground fills the view: " + ground);
        Check.That(colours >= 3, "three of the four army colours: blue " + counts[0] + ", red " + counts[1] +
                                     ", yellow " + counts[2] + ", grey " + counts[3]);
        Check.That(effect, "a unit shows an effect");
        GameData.Current = saved;
        Object.Destroy(eye);
    }
}

