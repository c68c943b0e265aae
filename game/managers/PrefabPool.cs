using TovakEngine;

// The part prefabs that hero models mount, by part id.
public class PrefabPool : MonoBehaviour
{
    // Game data: the demo catalogue's attachable kind-0 parts in catalogue order (the quiz prize
    // 128 among them); the other places are free. The style-1 ones have a second prefab.
    public static int[] partIds = { 100, 101, 102, 128, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 };
    public static string namePrefix = "Part";
    public static string[] secondNames = { "Part100Second", "Part101Second", "", "Part128Second", "", "", "", "", "" };

    public GameObject[] partPrefabs = new GameObject[27];
    public GameObject[] secondPrefabs = new GameObject[9];

    public void Prepare()
    {
        partPrefabs = new GameObject[partIds.Length];
        for (int i = 0; i < partIds.Length; ++i)
            partPrefabs[i] = AssetLoader.Load(GameLiterals.PartPrefabFolder, namePrefix + partIds[i], typeof(GameObject)) as GameObject;
        secondPrefabs = new GameObject[secondNames.Length];
        for (int i = 0; i < secondNames.Length; ++i)
            secondPrefabs[i] = AssetLoader.Load(GameLiterals.PartPrefabFolder, secondNames[i], typeof(GameObject)) as GameObject;
    }

    // A new copy of the part's prefab for mounting styles 1 to 3, or null.
    public GameObject CreatePart(int style, int id)
    {
        int i = System.Array.IndexOf(partIds, id);
        if (i < 0 || style < 1 || style > 3)
            return null;
        if (i < partPrefabs.Length && partPrefabs[i] != null)
            return Instantiate(partPrefabs[i]) as GameObject;
        return null;
    }

    // A new copy of the companion prefab of the part (the first nine ids have one), or null.
    public GameObject CreateSecondPart(int id)
    {
        int i = System.Array.IndexOf(partIds, id);
        if (i >= 0 && i < secondPrefabs.Length && secondPrefabs[i] != null)
            return Instantiate(secondPrefabs[i]) as GameObject;
        return null;
    }
}
