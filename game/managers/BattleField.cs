using System.Collections;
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
    // Units left per side and troop slot.
    public int[,] alive = new int[2, 5];

    // Starts the town view (mode 0) or a battle (mode 1); the set-up comes with the battlefield.
    public void SetupBattle(int mode) { }

    const float kBattleTickSeconds = 0.5f;

    // A unit of a troop slot died.
    public void OnTroopLost(UnitCharactor unit, int side)
    {
        int slot = unit.owner != null ? unit.owner.troopSlot : 0;
        if (alive[side, slot] > 0)
            alive[side, slot] -= 1;
    }

    // A side outside the table raises.
    public int CountAlive(int side)
    {
        int sum = 0;
        for (int slot = 0; slot < 5; ++slot)
            sum += alive[side, slot];
        return sum;
    }

    // The two sides' AIs, ticked in creation order: the attacking player's side first.
    public void SetupAIs(BattleUnit keyUnit)
    {
        DataRowA battle = GameData.Current;
        int first = battle != null && battle.playerAttacks ? 0 : 1;
        playerSideAi = new BattleAI();
        playerSideAi.Setup(unitBuilder, keyUnit, first, this);
        enemySideAi = new BattleAI();
        enemySideAi.Setup(unitBuilder, keyUnit, 1 - first, this);
    }

    IEnumerator BattleLoopRoutine()
    {
        while (true)
        {
            yield return new WaitForSeconds(kBattleTickSeconds);
            if (playerSideAi != null)
                playerSideAi.Tick();
            if (enemySideAi != null)
                enemySideAi.Tick();
        }
    }
}
