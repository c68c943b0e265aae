using TovakEngine;

// Starts the game state once per run and, in the main level, the battlefield.
public class GameBootstrap : MonoBehaviour
{
    public UnitBuilder unitBuilder;
    public PrefabPool prefabPool;

    public static bool started;
    // 0 the town view, 1 a battle (the values of BattleField.BattleMode).
    public static int battleMode;
    public static BattleField battleField;
}
