using TovakEngine;

// One placement of a stage record.
public class StagePlacement
{
    public int kind;
    public int typeId;
    public Vector3 position;
    public float yaw;
    public bool wanders;
}

// The stage record of a battle mode, read from its table.
public class BattleRecord
{
    public string label = "";
    public StagePlacement[] placements = new StagePlacement[20];
    public Vector3[,] entryPoints = new Vector3[2, 5];
    public Vector3[] cornerA = new Vector3[2];
    public Vector3[] cornerB = new Vector3[2];
    public int[,] reserves = new int[2, 5];
    public int[,] alive = new int[2, 5];
    public int[,] initial = new int[2, 5];
    public bool[] hasReserves = new bool[2];
    public int extraValue;
    public int mode;
    public int sceneryId;
    public int sceneryVariant;
    public Vector2 extraPoint;
    public Vector3 heroPosition;
    public Vector3 heroPositionAttack;
    public int placementCount;
    public Vector3 fortressPosition;
}

// One row of the battle rank table.
public class RankRow
{
    public int threshold;
    public int percent = 100;
    public int rank;
}

// The battlefield of the town view and of battles: builds the armies from the stage record and
// the battle set-up, runs the battle's routines and decides the result.
public class BattleField : MonoBehaviour
{
    public enum BattleMode { Town = 0, Battle = 1 }

    public BattleRecord record;
    public UnitBuilder unitBuilder;
    public PrefabPool prefabPool;
    public BattleUnit fortress;
    public ResultPanel resultPanel;
    public UnitCharactor heroModel;
    public UnitCharactor leaderModel;
    public BattleUnit[] placedUnits;
    public GameObject scenery;
    public Collider groundCollider;
    public BattleAI playerSideAi;
    public BattleAI enemySideAi;
    public UnitLabelBoard labelPool;
    public CombatScene sceneController;
    public BoobyTrap traps;
    public float elapsed;

    // Starts the town view (mode 0) or a battle (mode 1); the set-up comes with the battlefield.
    public void SetupBattle(int mode) { }

    // A unit of a troop slot died; the slot counts come with the battle AI.
    public void OnTroopLost(BattleUnit unit, int side) { }
}
