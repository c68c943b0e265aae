using TovakEngine;

// The three groups of appearance variants; the member names form the variant children's names.
public enum AttachmentGroup { Head, Body, Cape }

// What a displayed unit wears: numbered child variants in three groups, and up to two items from
// the prefab pool mounted under named points of the unit.
public class AttachmentSpawner : MonoBehaviour
{
    public const string VariantPrefix = "var_";
    public const string VariantSeparator = "_";
    public const string MountPointA = "MountA";
    public const string MountPointB = "MountB";
    public const string MountPointC = "MountC";

    public static readonly int[] GroupSizes = { 9, 9, 9 };
    // Game data: the part ids of the looks, per group.
    public static readonly int[][] GroupIds = {
        new[] { 200, 201, 202, 203, 204, 205, 206, 207, 208 },
        new[] { 210, 211, 212, 213, 214, 215, 216, 217, 218 },
        new[] { 220, 221, 222, 223, 224, 225, 226, 227, 228 },
    };

    public GameObject mountA;
    public GameObject mountB;
    public MeshStrip mountPartA;
    public MeshStrip mountPartB;
    public int[] currentVariant;

    public AttachmentSpawner()
    {
        currentVariant = new[] { 0, 0, 0 };
    }

    public static string VariantName(int group, int number)
    {
        return VariantPrefix + ((AttachmentGroup)group).ToString() + VariantSeparator + number;
    }

    public void ShowVariant(int group, int index)
    {
        // A prefab stored without its field values comes with no shown-variant list.
        if (currentVariant == null || currentVariant.Length < GroupSizes.Length)
            currentVariant = new int[GroupSizes.Length];
        currentVariant[group] = index;
        for (int k = 0; k < GroupSizes[group]; ++k)
        {
            Transform child = transform.Find(VariantName(group, k + 1));
            if (child != null)
                child.gameObject.active = k == index;
        }
    }

    public void ShowVariantById(int group, int id)
    {
        int slot = System.Array.IndexOf(GroupIds[group], id);
        if (slot >= 0)
            ShowVariant(group, slot);
    }

    public void ShowVariants(int index0, int index1, int index2)
    {
        ShowVariant(0, index0);
        ShowVariant(1, index1);
        ShowVariant(2, index2);
    }

    public void RefreshVariants()
    {
        ShowVariants(currentVariant[0], currentVariant[1], currentVariant[2]);
    }

    public int GetVariant0() { return currentVariant[0]; }
    public int GetVariant1() { return currentVariant[1]; }
    public int GetVariant2() { return currentVariant[2]; }

    // The root itself, then its descendants depth first in child order.
    public static Transform FindChild(Transform root, string name)
    {
        if (root.name == name)
            return root;
        for (int i = 0; i < root.childCount; ++i)
        {
            Transform found = FindChild(root.GetChild(i), name);
            if (found != null)
                return found;
        }
        return null;
    }

    public void Mount(PrefabPool pool, int kind, int id)
    {
        if (mountA != null)
            Destroy(mountA);
        if (mountB != null)
            Destroy(mountB);
        mountA = null;
        mountB = null;
        // A baked trail lives under the unit, not the weapon: it goes with its weapon here.
        foreach (MeshStrip part in new[] { mountPartA, mountPartB })
            if (part != null && part.trailObject != null)
                Destroy(part.trailObject);
        mountPartA = null;
        mountPartB = null;

        GameObject instance = pool != null ? pool.CreatePart(kind, id) : null;
        if (instance != null)
        {
            instance.AddComponent(typeof(AnimationSpeedSetter));
            Vector3 e = instance.transform.localRotation.eulerAngles;
            Quaternion rotationA = Quaternion.Euler(e);
            Quaternion rotationB = rotationA;
            if (kind == 1)
            {
                mountA = pool.CreateSecondPart(id);
                Attach(mountA, MountPointA);
                mountB = instance;
                Attach(mountB, MountPointB);
            }
            else if (kind == 3)
            {
                mountA = instance;
                Attach(mountA, MountPointC);
            }
            else if (kind == 2)
            {
                mountA = instance;
                mountB = (GameObject)Instantiate(mountA);
                Attach(mountB, MountPointB);
                Attach(mountA, MountPointC);
                rotationA = Quaternion.Euler(e.x, e.y + 180f, e.z + 180f);
                rotationB = Quaternion.Euler(e.x + 180f, e.y + 180f, e.z);
            }
            mountPartA = Place(mountA, rotationA);
            mountPartB = Place(mountB, rotationB);
        }
        // A managed collection: the items just dropped hold the most memory a mount frees.
        System.GC.Collect();
    }

    void Attach(GameObject item, string pointName)
    {
        if (item == null)
            return;
        Transform point = FindChild(transform, pointName);
        if (point != null)
            item.transform.parent = point;
    }

    static MeshStrip Place(GameObject item, Quaternion rotation)
    {
        if (item == null)
            return null;
        item.transform.localPosition = Vector3.zero;
        item.transform.localRotation = rotation;
        return item.GetComponent(typeof(MeshStrip)) as MeshStrip;
    }
}
