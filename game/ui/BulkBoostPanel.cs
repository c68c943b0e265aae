using TovakEngine;

// The bulk boost panel of territories and leaders. Its panel comes with the boosts.
public class BulkBoostPanel : MonoBehaviour
{
    // Reads the territory and leader boost tiers.
    public static void LoadTables() { }
}
