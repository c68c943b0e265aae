using System.Collections.Generic;
using TovakEngine;

// Builds unit models from their prefabs: placed on the ground plane, with collider and rigid
// body set so that they stand and move only where they should, the model and battle unit wired
// together, and kept in the registries of models and colliders that the battle code scans.
public class UnitBuilder : MonoBehaviour
{
    public const int UnitSlots = 17;
    public const int KindTwoSlots = 9;
    public const int KindThreeSlots = 5;
    public const int KindFourSlots = 3;
    public const int VariantSlots = 3;
    const int kFreezeAll = 126;
    const int kFreezeYAndRotations = 116;
    const float kDrag = 10f;
    const int kContinuous = 1;
    const int kStructureSound = 25;

    // Clip variants per animation state, handed to every model of the kind (game data: each
    // table matches the clips its prefabs carry).
    public static readonly int[] KindTable0;
    public static readonly int[] KindTable1;
    public static readonly int[] KindTable2;
    public static readonly int[] KindTable3;
    public static readonly int[] KindTable4;
    public static readonly int[] VariantKindTable;
    // The side-1 and side-0 unit ids of the unit table, in its order.
    public static readonly int[] UnitTypeIds;
    public static readonly int[] KindThreeTypeIds;
    public static readonly string[] UnitPrefabNames;
    public static readonly string[] KindTwoPrefabNames;
    public static readonly string[] KindThreePrefabNames;
    public static readonly string[] KindFourPrefabNames;
    public static readonly string[] VariantOnePrefabNames;
    public static readonly string[] VariantThreePrefabNames;
    public static readonly string ShadowPrefabName;
    public static readonly string BasePrefabName;

    static UnitBuilder()
    {
        //                       Idle Fidg Rdy RFid Run Walk Atk Spc Thd Hit Dead Chr Rest
        KindTable0 = new int[] { 1,   0,   1,  0,   1,  1,   3,  2,  0,  1,  1,   0,  0 };
        KindTable1 = new int[] { 1,   0,   1,  0,   1,  1,   1,  0,  0,  1,  1,   0,  0 };
        KindTable2 = new int[] { 1,   0,   0,  0,   0,  1,   0,  0,  0,  0,  0,   0,  0 };
        KindTable3 = new int[] { 1,   0,   1,  0,   1,  1,   1,  0,  0,  1,  1,   0,  0 };
        KindTable4 = new int[] { 1,   0,   1,  0,   1,  1,   1,  0,  0,  1,  1,   0,  0 };
        VariantKindTable = new int[] { 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0 };
        UnitTypeIds = new int[UnitSlots];
        UnitPrefabNames = new string[UnitSlots];
        for (int i = 0; i < UnitSlots; ++i)
        {
            UnitTypeIds[i] = 196 + i;
            UnitPrefabNames[i] = "Troop" + (196 + i);
        }
        KindThreeTypeIds = new int[] { 1, 2, 3, 4, 5 };
        KindTwoPrefabNames = new string[KindTwoSlots];
        for (int i = 0; i < KindTwoSlots; ++i)
            KindTwoPrefabNames[i] = "Worker" + i;
        KindThreePrefabNames = new string[] { "Raider1", "Raider2", "Raider3", "Raider4", "Raider5" };
        KindFourPrefabNames = new string[] { "Leader0", "Leader1", "Leader2" };
        VariantOnePrefabNames = new string[] { "Tower0", "Tower1", "Tower2" };
        VariantThreePrefabNames = new string[] { "Gate0", "Gate1", "Gate2" };
        ShadowPrefabName = "UnitShadow";
        BasePrefabName = "Hero";
    }

    public GameObject basePrefab;
    public GameObject[] unitPrefabs = new GameObject[UnitSlots];
    public GameObject[] kindTwoPrefabs = new GameObject[KindTwoSlots];
    public GameObject[] kindThreePrefabs = new GameObject[KindThreeSlots];
    public GameObject[] kindFourPrefabs = new GameObject[KindFourSlots];
    public GameObject[] variantOnePrefabs = new GameObject[VariantSlots];
    public GameObject[] variantThreePrefabs = new GameObject[VariantSlots];
    public GameObject shadowPrefab;
    public List<UnitCharactor> models = new List<UnitCharactor>();
    public List<Collider> colliders = new List<Collider>();

    static GameObject LoadPrefab(string folder, string name)
    {
        return AssetLoader.Load(folder, name, typeof(GameObject)) as GameObject;
    }

    static void LoadAll(GameObject[] prefabs, string[] names)
    {
        for (int i = 0; i < prefabs.Length; ++i)
            prefabs[i] = LoadPrefab(GameLiterals.UnitPrefabFolder, names[i]);
    }

    public void LoadPrefabs(int mode)
    {
        basePrefab = LoadPrefab(GameLiterals.UnitPrefabFolder, BasePrefabName);
        if (mode == 1)
        {
            DataRowA battle = GameData.Current;
            int[] ids = battle.playerAttacks ? battle.defender.unitIds : battle.attacker.unitIds;
            for (int i = 0; i < UnitSlots; ++i)
                if (System.Array.IndexOf(ids, UnitTypeIds[i]) >= 0)
                    unitPrefabs[i] = LoadPrefab(GameLiterals.UnitPrefabFolder, UnitPrefabNames[i]);
            LoadAll(kindThreePrefabs, KindThreePrefabNames);
            LoadAll(kindFourPrefabs, KindFourPrefabNames);
            if (battle.playerAttacks)
                LoadAll(variantOnePrefabs, VariantOnePrefabNames);
            else
                LoadAll(variantThreePrefabs, VariantThreePrefabNames);
        }
        else
            LoadAll(kindTwoPrefabs, KindTwoPrefabNames);
        shadowPrefab = LoadPrefab(GameLiterals.EffectPrefabFolder, ShadowPrefabName);
    }

    GameObject[] PrefabsOf(int kind, bool variant)
    {
        switch (kind)
        {
            case 1: return variant ? variantOnePrefabs : unitPrefabs;
            case 2: return kindTwoPrefabs;
            case 3: return variant ? variantThreePrefabs : kindThreePrefabs;
            case 4: return kindFourPrefabs;
            default: return null;
        }
    }

    static int[] TableOf(int kind)
    {
        switch (kind)
        {
            case 0: return KindTable0;
            case 1: return KindTable1;
            case 2: return KindTable2;
            case 3: return KindTable3;
            default: return KindTable4;
        }
    }

    public UnitCharactor Build(Vector3 position, int kind, bool variant, int index)
    {
        GameObject prefab;
        if (kind == 0)
            prefab = basePrefab;
        else
        {
            GameObject[] prefabs = PrefabsOf(kind, variant);
            if (prefabs != null && index >= prefabs.Length)
                return null;
            prefab = prefabs != null && index >= 0 ? prefabs[index] : null;
        }
        // A kind outside 0..4 or not loaded in this mode: a caller's error, refused here.
        if (prefab == null)
        {
            Debug.LogErrorWithContext(GameLiterals.BuildFailedLine + kind + " index " + index, this);
            return null;
        }
        var built = (GameObject)Instantiate(prefab);
        if (!variant)
            built.AddComponent(typeof(AnimationSpeedSetter));
        built.transform.position = new Vector3(position.x, 0f, position.z);

        Collider collider = built.collider;
        if (collider != null)
        {
            if (DeviceProfile.qualityTier == 0 && !variant)
                collider = ReplaceByCapsule(built, collider);
            else
            {
                var box = collider as BoxCollider;
                if (box != null && box.center.y < box.size.y / 2f)
                {
                    Vector3 c = box.center;
                    box.center = new Vector3(c.x, box.size.y / 2f + 0.01f, c.z);
                }
            }
        }

        Rigidbody body = built.rigidbody;
        if (body != null)
        {
            body.constraints = (RigidbodyConstraints)(variant ? kFreezeAll : kFreezeYAndRotations);
            body.drag = kDrag;
            body.collisionDetectionMode = (CollisionDetectionMode)kContinuous;
        }

        var model = (UnitCharactor)built.GetComponent(typeof(UnitCharactor));
        // A prefab without a unit model is refused as a missing one is.
        if (model == null)
        {
            Destroy(built);
            Debug.LogErrorWithContext(GameLiterals.BuildFailedLine + kind + " index " + index, this);
            return null;
        }
        model.builder = this;
        model.kind = kind;
        model.id = index;
        model.isStructure = variant;
        if (variant)
            model.variantCounts = VariantKindTable;
        else
        {
            model.variantCounts = TableOf(kind);
            if (kind == 0)
                model.prefabPool = (PrefabPool)GetComponent(typeof(PrefabPool));
            if (kind == 2 && body != null)
                body.constraints = (RigidbodyConstraints)kFreezeAll;
        }
        if (!variant && DeviceProfile.qualityTier != 0 && shadowPrefab != null)
        {
            var shadow = (GameObject)Instantiate(shadowPrefab);
            shadow.transform.parent = built.transform;
            shadow.transform.localPosition = new Vector3(0f, 0.02f, 0f);
        }
        colliders.Add(collider);
        models.Add(model);

        var unit = (BattleUnit)built.GetComponent(typeof(BattleUnit));
        if (unit != null)
        {
            unit.model = model;
            model.owner = unit;
            unit.Setup(null);
        }
        if (!variant)
        {
            if (unit != null)
            {
                if (kind == 0)
                    unit.SetAction(1, 100);
                else if (kind == 2)
                    unit.SetAction(0, 0);
                else
                    unit.SetAction(4, 0);
            }
            if (kind == 0)
            {
                var effects = (EffectAnimator)built.GetComponent(typeof(EffectAnimator));
                if (effects != null)
                    effects.Attach(built.transform);
            }
            LayerConstants.SetLayer(built.transform, LayerConstants.Layer3);
        }
        else
            GameData.Sounds.PlayByIndex(kStructureSound, Vector3.zero);
        return model;
    }

    // Half the diagonal of the smaller horizontal extent as radius; at least as tall as wide.
    static Collider ReplaceByCapsule(GameObject built, Collider old)
    {
        Vector3 size = old.bounds.size;
        float w = Mathf.Min(size.x, size.z);
        float r = Mathf.Sqrt((w / 2f) * (w / 2f) + (w / 2f) * (w / 2f));
        float h = size.y;
        if (h / 2f < r)
            h = 2f * r;
        Destroy(old);
        var capsule = (CapsuleCollider)built.AddComponent(typeof(CapsuleCollider));
        capsule.radius = r;
        capsule.height = h;
        capsule.center = new Vector3(0f, h / 2f - 0.05f, 0f);
        return capsule;
    }

    public UnitCharactor BuildAt(Vector3 position, int kind, int index) { return Build(position, kind, false, index); }
    public UnitCharactor BuildBase(Vector3 position) { return BuildAt(position, 0, 0); }
    public UnitCharactor BuildUnit(Vector3 position, int index) { return BuildAt(position, 1, index); }
    public UnitCharactor BuildKindTwo(Vector3 position, int index) { return BuildAt(position, 2, index); }
    public UnitCharactor BuildKindThree(Vector3 position, int index) { return BuildAt(position, 3, index); }
    public UnitCharactor BuildKindFour(Vector3 position, int index) { return BuildAt(position, 4, index); }
    public UnitCharactor BuildVariant(Vector3 position, int kind, int index) { return Build(position, kind, true, index); }

    public UnitCharactor BuildByType(Vector3 position, int kind, int typeId)
    {
        int slot = -1;
        if (kind == 1)
            slot = System.Array.IndexOf(UnitTypeIds, typeId);
        else if (kind == 3)
            slot = System.Array.IndexOf(KindThreeTypeIds, typeId);
        return slot >= 0 ? BuildAt(position, kind, slot) : null;
    }

    // Nearest first; equal distances keep registry order. Models destroyed elsewhere are skipped.
    // The search runs in the two scratch lists below (the result array is all a call allocates);
    // the kind is read before the engine's liveness compare, which only the kind's models pay.
    public UnitCharactor[] NearestOfKind(Vector3 point, int kind)
    {
        int count = 0;
        for (int m = 0; m < models.Count; ++m)
        {
            UnitCharactor model = models[m];
            if ((object)model == null || model.kind != kind || model == null)
                continue;
            float d = Vector3.Distance(point, model.transform.position);
            if (count == nearestFound.Length)
            {
                System.Array.Resize(ref nearestFound, count * 2 + 8);
                System.Array.Resize(ref nearestDistances, nearestFound.Length);
            }
            // Before the first stored distance greater than this one (none: at the end).
            int at = 0;
            while (at < count && !(nearestDistances[at] > d))
                ++at;
            for (int i = count; i > at; --i)
            {
                nearestFound[i] = nearestFound[i - 1];
                nearestDistances[i] = nearestDistances[i - 1];
            }
            nearestFound[at] = model;
            nearestDistances[at] = d;
            ++count;
        }
        var found = new UnitCharactor[count];
        System.Array.Copy(nearestFound, found, count);
        // The scratch list holds no model past the call.
        System.Array.Clear(nearestFound, 0, count);
        return found;
    }

    UnitCharactor[] nearestFound = new UnitCharactor[0];
    float[] nearestDistances = new float[0];

    public void Remove(UnitCharactor model)
    {
        int at = models.IndexOf(model);
        if (at >= 0)
        {
            colliders.RemoveAt(at);
            models.RemoveAt(at);
        }
        Destroy(model);
    }

    public void RemoveObject(Component owner)
    {
        Remove((UnitCharactor)owner.GetComponent(typeof(UnitCharactor)));
    }
}
