using TovakEngine;

// The battle tests' prefabs and ground: box units of 2 x 1 x 2 (footprint 2) with body, model,
// battle unit and 0.5-s clips (one-shots wait 2 s on the model's clip timer), and a ground box
// on layer 9 with its top at y = 0.
public static class BattleFixtures
{
    public const int GroundLayer = 9;

    // On a child: a curve on the root would hold the unit in place.
    static AnimationClip Clip(float seconds)
    {
        var clip = new AnimationClip();
        clip.SetCurve("Body", typeof(Transform), "localPosition.y", AnimationCurve.Linear(0f, 0.5f, seconds, 0.5f));
        return clip;
    }

    // The clips of every state under each weapon prefix ("" for units without a weapon).
    public static GameObject UnitPrefab(string name, params string[] prefixes)
    {
        var prefab = new GameObject(name);
        var box = (BoxCollider)prefab.AddComponent(typeof(BoxCollider));
        box.size = new Vector3(2f, 1f, 2f);
        prefab.AddComponent(typeof(Rigidbody));
        prefab.AddComponent(typeof(UnitCharactor));
        prefab.AddComponent(typeof(BattleUnit));
        new GameObject("Body").transform.parent = prefab.transform;
        var animation = (Animation)prefab.AddComponent(typeof(Animation));
        foreach (string prefix in prefixes.Length > 0 ? prefixes : new[] { "" })
        {
            foreach (string state in new[] { "Idle", "Ready", "Run", "Walk", "Hit", "Dead", "Attack" })
                animation.AddClip(Clip(0.5f), prefix + state);
            for (int v = 1; v <= 3; ++v)
                animation.AddClip(Clip(0.5f), prefix + "Attack_v" + v);
        }
        prefab.transform.position = new Vector3(0f, -500f, 0f);
        return prefab;
    }

    public static BoxCollider Ground()
    {
        var ground = new GameObject("Ground");
        var box = (BoxCollider)ground.AddComponent(typeof(BoxCollider));
        box.size = new Vector3(80f, 1f, 80f);
        ground.transform.position = new Vector3(0f, -0.5f, 0f);
        ground.layer = GroundLayer;
        return box;
    }
}
