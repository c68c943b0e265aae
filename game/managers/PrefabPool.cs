using TovakEngine;

// The part prefabs that hero models mount, by part id.
public class PrefabPool : MonoBehaviour
{
    public static int[] partIds = new int[27];
    public static string namePrefix = "";
    public static string[] secondNames = new string[9];

    public GameObject[] partPrefabs = new GameObject[27];
    public GameObject[] secondPrefabs = new GameObject[9];
}
