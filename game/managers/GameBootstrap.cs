using TovakEngine;

// Starts the game state once per run (whichever scene starts first calls EnsureStarted) and, in
// the main level, prepares the opening battle when the campaign has not begun and starts the
// battlefield.
public class GameBootstrap : MonoBehaviour
{
    public UnitBuilder unitBuilder;
    public PrefabPool prefabPool;

    public static bool started;
    // 0 the town view, 1 a battle (the values of BattleField.BattleMode).
    public static int battleMode;
    public static BattleField battleField;

    public static void EnsureStarted()
    {
        DeviceProfile.Init();
        if (started)
            return;
        Application.runInBackground = true;
        LoadLanguageTables();
        BoobyTrap.LoadSettings();
        PropSpawner.LoadTable();
        GameData.LoadAll();
        GameData.RestoreAll();
        started = true;
    }

    // Also run by the settings panel after a change of language.
    public static void LoadLanguageTables()
    {
        var language = (TextLanguage)DeviceProfile.language;
        UIText.Load(language);
        TipLists.Load(language);
        QuizBoard.LoadTable();
    }

    void Start()
    {
        StartBattle();
    }

    public void StartBattle()
    {
        RenderSettings.fog = false;
        EnsureStarted();
        if (battleMode == 0 && GameData.Troops.CountByKind(0) == 0)
            PrepareOpeningBattle();
        unitBuilder.LoadPrefabs(battleMode);
        prefabPool.Prepare();
        battleField = (BattleField)GetComponent(typeof(BattleField));
        battleField.unitBuilder = unitBuilder;
        battleField.prefabPool = prefabPool;
        battleField.SetupBattle(battleMode);
        EnableController(battleField.record);
    }

    // Exactly one scene controller starts, after the set-up: the campaign's in the town view,
    // the combat's in a battle; neither when the set-up stopped.
    void EnableController(BattleRecord record)
    {
        var town = (CampaignScene)GetComponent(typeof(CampaignScene));
        var combat = (CombatScene)GetComponent(typeof(CombatScene));
        int mode = record != null ? record.mode : -1;
        if (mode != 0 && mode != 1)
        {
            Debug.LogWarningObject(GameLiterals.BattleNotSetUpLine);
            return;
        }
        if (mode == 0 && town != null)
            town.enabled = true;
        if (mode == 1 && combat != null)
            combat.enabled = true;
    }

    // The campaign has not begun: the player attacks the first territory with its own garrison.
    static void PrepareOpeningBattle()
    {
        GameData.Texts.DailyStep();
        battleMode = 1;
        TroopInfo first = GameData.Troops.troops[0];
        var record = new DataRowA();
        record.playerAttacks = true;
        record.attacker = first;
        record.defender = first;
        record.attackTroops = new int[5];
        record.defendTroops = new int[5];
        for (int i = 0; i < 5; ++i)
        {
            record.attackTroops[i] = first.stock[i];
            record.defendTroops[i] = first.stock[i];
        }
        record.returnPending = false;
        record.won = false;
        GameData.Current = record;
    }
}
