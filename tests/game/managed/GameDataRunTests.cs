using TovakEngine;

// The saved game across two runs of the host over one preferences file: the first run loads,
// changes and saves; the second, in a fresh runtime, loads and restores the same tree.
public static class GameDataRunTests
{
    const string TreeKey = "test.savedTree";

    [GameTest]
    public static void SaveInTheFirstRun()
    {
        GameData.LoadAll();
        GameData.Troops.troops[3].condition = 17;
        GameData.Home.currencyB = 777;
        GameData.UnitsB.records[2].level = 9;
        GameData.SaveAll();
        PlayerPrefs.SetString(TreeKey, SaveData.WriteEntry(SaveData.root));
        PlayerPrefs.Save();
    }

    [GameTest]
    public static void RestoreInTheSecondRun()
    {
        string tree = PlayerPrefs.GetString(TreeKey, "");
        Check.That(tree.Length > 0, "the first run saved");
        GameData.LoadAll();
        Check.Equal(80, GameData.Troops.troops[3].condition, "the loaded condition");
        GameData.RestoreAll();
        Check.Equal(tree, SaveData.WriteEntry(SaveData.root), "the same tree");
        Check.That(GameData.Troops.troops[3].condition == 17 && GameData.Home.currencyB == 777 &&
                   GameData.UnitsB.records[2].level == 9, "the restored values");

        // A saver that raises: the stored save stays as the first run left it.
        string stored = PlayerPrefs.GetString(SaveData.SlotKey(SaveData.slot), "");
        GameData.Home.currencyB = 1;
        GameData.onStep = name => {
            if (name == "Rivals.Save")
                throw new System.InvalidOperationException("a saver fails");
        };
        try
        {
            GameData.SaveAll();
            Check.That(false, "the saver's exception leaves SaveAll");
        }
        catch (System.InvalidOperationException)
        {
        }
        finally
        {
            GameData.onStep = null;
        }
        Check.Equal(stored, PlayerPrefs.GetString(SaveData.SlotKey(SaveData.slot), ""), "the stored save");
    }
}
