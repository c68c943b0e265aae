using System.Collections;
using TovakEngine;

// The battlefield's own set-up and battle loop over the bundle's content (the world demo's): the
// real unit prefabs on the field scenery's variant 0, both armies deployed from the stage record,
// units playing their attack clips and effects, and a frame from above that shows the armies'
// colours (side 0 blue, side 1 red, kind 3 yellow, structures grey) on the lit ground.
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
        // One unit of each army and the hero strike, and the hero shows its first effect.
        var struck = new System.Collections.Generic.List<UnitCharactor>();
        foreach (int side in new[] { 0, 1 })
            foreach (UnitCharactor model in builder.models)
                if (model != null && !model.isStructure && model.kind != 0 && model.owner != null && model.owner.side == side)
                {
                    struck.Add(model);
                    break;
                }
        struck.Add(field.heroModel);
        foreach (UnitCharactor model in struck)
        {
            model.SetAttack(0, 0);
            model.SetAction(3);
        }
        var heroEffects = (EffectAnimator)field.heroModel.GetComponent(typeof(EffectAnimator));
        Check.That(heroEffects != null, "the hero's effects");
        heroEffects.PlayA(0);
        yield return null;
        var eye = new GameObject("Battle Case Camera");
        var camera = (Camera)eye.AddComponent(typeof(Camera));
        camera.orthographic = true;
        camera.orthographicSize = 21f;
        camera.depth = 50f;
        camera.clearFlags = CameraClearFlags.SolidColor;
        camera.backgroundColor = Color.black;
        eye.transform.position = new Vector3(0f, 40f, 0f);
        eye.transform.rotation = Quaternion.Euler(90f, 0f, 0f);

        bool attacked = true;
        foreach (UnitCharactor model in struck)
        {
            Animation animation = model.FindAnimation();
            string clip = model.GetAnimationName(model.animState, model.variant);
            attacked &= model.animState == 6 && animation != null && animation.IsPlaying(clip);
        }
        bool effect = heroEffects.effectsA[0] != null && heroEffects.effectsA[0].active;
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
                  counts[3] + ", ground " + ground + ", attack " + attacked + ", effect " + effect);
        Check.That(attacked, "a unit plays an attack clip");
        Check.That(ground > w * h / 16, "the lit ground fills the view: " + ground);
        Check.That(colours >= 3, "three of the four army colours: blue " + counts[0] + ", red " + counts[1] +
                                     ", yellow " + counts[2] + ", grey " + counts[3]);
        Check.That(effect, "a unit shows an effect");
        GameData.Current = saved;
        Object.Destroy(eye);
    }
}
