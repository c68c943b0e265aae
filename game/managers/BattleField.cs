using System.Collections;
using System.Collections.Generic;
using System.Globalization;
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

    public BattleRecord record = new BattleRecord();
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
    // The trap types the trap routine chose, in placing order.
    public List<int> trapQueue = new List<int>();

    // The per-model flags of the battle: busy (held back: the leader before its entry), retired
    // (replaced by a new unit) and out of play (the hero once the battle is over). Any other model
    // is in play until its body has been removed.
    readonly HashSet<UnitCharactor> m_Busy = new HashSet<UnitCharactor>();
    readonly HashSet<UnitCharactor> m_Retired = new HashSet<UnitCharactor>();
    readonly HashSet<UnitCharactor> m_OutOfPlay = new HashSet<UnitCharactor>();

    public bool InPlay(UnitCharactor model)
    {
        return model != null && model.owner != null && !m_Busy.Contains(model) && !m_Retired.Contains(model) &&
               !m_OutOfPlay.Contains(model) && !(model.owner.dead && !model.owner.active);
    }

    public bool Retired(UnitCharactor model) { return m_Retired.Contains(model); }

    const float kBattleTickSeconds = 0.5f;
    const int kSides = 2;
    const int kSlots = 5;
    const int kEntryPoints = 5;
    const float kFinishSeconds = 3.5f;

    // Formation tables: the preferred slot of each spot, and the grid cell it stands on (3 rows of
    // 10). A side of fewer than 20 troops spreads over every other cell.
    static readonly int[] s_Slots30 = Sequence(30, 5);
    static readonly int[] s_Slots20 = Sequence(20, 5);
    static readonly int[] s_Dense30 = Sequence(30, 30);
    static readonly int[] s_Cells20 = Sequence(20, 20);
    static readonly int[] s_Sparse30 = {
        0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28,
        1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29,
    };

    static int[] Sequence(int length, int modulus)
    {
        var values = new int[length];
        for (int k = 0; k < length; ++k)
            values[k] = k % modulus;
        return values;
    }

    // ---- Stage record -------------------------------------------------------------------------

    // Keys in their table order with the field kinds after the key ('i' int, 'f' float, 't' text).
    static readonly string[] s_Keys = {
        GameLiterals.StageLabel, GameLiterals.StageExtra, GameLiterals.StageMode, GameLiterals.StageScenery,
        GameLiterals.StageVariant, GameLiterals.StageHero, GameLiterals.StageAttackHero, GameLiterals.StageExtraPoint,
        GameLiterals.StagePlacement, GameLiterals.StageSide1Entry, GameLiterals.StageSide0Entry,
        GameLiterals.StageSide1CornerA, GameLiterals.StageSide1CornerB, GameLiterals.StageSide0CornerA,
        GameLiterals.StageSide0CornerB, GameLiterals.StageFortress,
    };
    static readonly string[] s_Shapes = { "t", "i", "i", "i", "i", "ff", "ff", "ff", "iifffi", "ff", "ff", "ff", "ff",
                                          "ff", "ff", "ff" };

    // The plain text of a table; false, after the table-error line, when it is missing or does
    // not decipher (the battle's tables build nothing then, where the other loaders raise).
    static bool Plain(string name, out string plain)
    {
        if (GameTable.testSource != null && GameTable.testSource.TryGetValue(name, out plain))
            return true;
        return GameTable.Decipher(GameTable.Load(name), out plain);
    }

    // None, after the table-error line, when the record is missing or does not decipher.
    public static BattleRecord LoadStageRecord(int mode)
    {
        string plain;
        return Plain(GameLiterals.StageRecordTable(mode), out plain) ? ParseStageRecord(plain) : null;
    }

    // Any text makes a record: a line whose fields do not read is skipped with one line, and
    // placements past the record's 20 are dropped (one line).
    public static BattleRecord ParseStageRecord(string plain)
    {
        var made = new BattleRecord();
        made.placements = new StagePlacement[GameLiterals.StagePlacementLimit];
        made.entryPoints = new Vector3[kSides, kEntryPoints];
        int placements = 0, side1 = 0, side0 = 0;
        bool dropped = false;
        GameTable.ReadText(plain ?? "", fields => {
            for (int f = 0; f < fields.Length; ++f)
                fields[f] = fields[f].Trim();
            int key = System.Array.IndexOf(s_Keys, fields[0]);
            if (key < 0)
                return;
            string shape = s_Shapes[key];
            var ints = new int[shape.Length];
            var floats = new float[shape.Length];
            bool read = fields.Length > shape.Length;
            for (int f = 0; read && f < shape.Length; ++f)
            {
                if (shape[f] == 'i')
                    read = int.TryParse(fields[f + 1], NumberStyles.Integer, CultureInfo.InvariantCulture, out ints[f]);
                else if (shape[f] == 'f')
                    read = float.TryParse(fields[f + 1], NumberStyles.Float | NumberStyles.AllowThousands,
                                          CultureInfo.InvariantCulture, out floats[f]);
            }
            if (!read)
            {
                Debug.LogWarningObject(GameLiterals.StageBadLine + fields[0]);
                return;
            }
            Vector3 point = shape == "ff" ? new Vector3(floats[0], 0f, floats[1]) : Vector3.zero;
            switch (key)
            {
                case 0: made.label = fields[1]; break;
                case 1: made.extraValue = ints[0]; break;
                case 2: made.mode = ints[0]; break;
                case 3: made.sceneryId = ints[0]; break;
                case 4: made.sceneryVariant = ints[0]; break;
                case 5: made.heroPosition = point; break;
                case 6: made.heroPositionAttack = point; break;
                case 7: made.extraPoint = new Vector2(floats[0], floats[1]); break;
                case 8:
                    if (placements >= made.placements.Length)
                    {
                        if (!dropped)
                            Debug.LogWarningObject(GameLiterals.StagePlacementsDroppedLine);
                        dropped = true;
                        break;
                    }
                    made.placements[placements++] = new StagePlacement {
                        kind = ints[0], typeId = ints[1], position = new Vector3(floats[2], 0f, floats[3]),
                        yaw = floats[4], wanders = ints[5] == 1,
                    };
                    break;
                case 9: if (side1 < kEntryPoints) made.entryPoints[1, side1++] = point; break;
                case 10: if (side0 < kEntryPoints) made.entryPoints[0, side0++] = point; break;
                case 11: made.cornerA[1] = point; break;
                case 12: made.cornerB[1] = point; break;
                case 13: made.cornerA[0] = point; break;
                case 14: made.cornerB[0] = point; break;
                case 15: made.fortressPosition = point; break;
            }
        });
        made.placementCount = placements;
        return made;
    }

    // None, after the table-error line, when the table is missing or does not decipher. A line of
    // fewer than three fields, or whose fields are no whole numbers, is skipped.
    public static List<RankRow> LoadRankTable()
    {
        string plain;
        if (!Plain(GameLiterals.RankTable, out plain))
            return null;
        var rows = new List<RankRow>();
        GameTable.ReadText(plain ?? "", fields => {
            var row = new RankRow();
            if (fields.Length >= 3 &&
                int.TryParse(fields[0], NumberStyles.Integer, CultureInfo.InvariantCulture, out row.threshold) &&
                int.TryParse(fields[1], NumberStyles.Integer, CultureInfo.InvariantCulture, out row.percent) &&
                int.TryParse(fields[2], NumberStyles.Integer, CultureInfo.InvariantCulture, out row.rank))
                rows.Add(row);
        });
        return rows;
    }

    // ---- Deployment ---------------------------------------------------------------------------

    static TroopInfo Army(int side)
    {
        DataRowA battle = GameData.Current;
        if (battle == null)
            return null;
        return side == 0 ? battle.attacker : battle.defender;
    }

    static bool Opening()
    {
        DataRowA battle = GameData.Current;
        return battle != null && battle.attacker == battle.defender;
    }

    // From the preferred slot up, then down; -1 when the side has no reserves.
    public int FindSlot(int side, int preferred)
    {
        for (int s = preferred; s < kSlots; ++s)
            if (s >= 0 && record.reserves[side, s] > 0)
                return s;
        for (int s = Mathf.Min(preferred, kSlots - 1); s >= 0; --s)
            if (record.reserves[side, s] > 0)
                return s;
        return -1;
    }

    // The formation cell of a side: rows step away from the enemy along x, columns along z.
    public Vector3 Cell(int side, int cell)
    {
        int row = cell / 10;
        int column = cell % 10;
        Vector3 a = record.cornerA[side];
        Vector3 b = record.cornerB[side];
        float dx = (b.x - a.x) / 2f;
        float dz = (b.z - a.z) / 9f;
        if (side == 0)
            return new Vector3(a.x + row * dx, 0f, b.z - column * dz);
        return new Vector3(b.x - row * dx, 0f, b.z - column * dz);
    }

    public void DeployArmies()
    {
        DataRowA battle = GameData.Current;
        for (int s = 0; s < kSlots; ++s)
        {
            record.reserves[0, s] = record.alive[0, s] = record.initial[0, s] = battle.attackTroops[s];
            record.reserves[1, s] = record.alive[1, s] = record.initial[1, s] = battle.defendTroops[s];
        }
        bool lowTier = DeviceProfile.qualityTier == 0;
        int spots = lowTier ? 20 : 30;
        for (int side = 0; side < kSides; ++side)
        {
            int total = 0;
            for (int s = 0; s < kSlots; ++s)
                total += record.initial[side, s];
            int[] slots = lowTier ? s_Slots20 : s_Slots30;
            int[] cells = lowTier ? s_Cells20 : total < 20 ? s_Sparse30 : s_Dense30;
            for (int k = 0; k < spots; ++k)
            {
                int slot = FindSlot(side, slots[k]);
                if (slot < 0)
                    break;
                record.reserves[side, slot] -= 1;
                Vector3 p = Cell(side, cells[k]);
                // In floats: r / 100 in integers would be 0.
                int r1 = Random.Range(0, 100);
                int r2 = Random.Range(0, 100);
                p.x += (r1 / 100f - 0.5f) * 0.5f;
                p.z += r2 / 100f - 0.5f;
                SpawnTroop(p, side, Army(side), slot);
            }
        }
        fortress = SpawnFortress(record.fortressPosition, battle.defender);
    }

    public BattleUnit SpawnTroop(Vector3 position, int side, TroopInfo army, int slot)
    {
        bool ownKind = Opening() ? side == 0 : army.kind == 0;
        UnitCharactor made = ownKind ? unitBuilder.BuildAt(position, 3, slot)
                                     : unitBuilder.BuildByType(position, 1, army.unitIds[slot]);
        if (made == null)
            return null;
        BattleUnit unit = made.owner;
        unit.groundCollider = groundCollider;
        unit.SetFacing(side == 0 ? -90f : 90f);
        unit.troopSlot = slot;
        unit.side = side;
        return unit;
    }

    public BattleUnit SpawnFortress(Vector3 position, TroopInfo army)
    {
        UnitCharactor made = unitBuilder.BuildVariant(position, army.kind == 1 ? 1 : 3, army.level - 1);
        if (made == null)
            return null;
        BattleUnit unit = made.owner;
        unit.groundCollider = groundCollider;
        unit.SetFacing(90f);
        unit.stats.life = unit.stats.baseLife = (float)army.GetLevelValue();
        m_Busy.Remove(made);
        m_Retired.Remove(made);
        unit.side = 1;
        return unit;
    }

    // ---- Routines -----------------------------------------------------------------------------

    // A fallen troop comes back at an entry point: itself when its own slot has reserves left,
    // else a new unit of the slot found (the fallen one retired).
    public void Reinforce(int kind, BattleUnit fallen, int side)
    {
        TroopInfo army = Army(side);
        int preferred = 0;
        if (kind == 3)
            preferred = Mathf.Clamp(fallen.model.id, 0, kSlots - 1);
        else if (kind == 1 && army != null && fallen.model.id >= 0 && fallen.model.id < UnitBuilder.UnitTypeIds.Length)
            preferred = Mathf.Max(0, System.Array.IndexOf(army.unitIds, UnitBuilder.UnitTypeIds[fallen.model.id]));
        int slot = FindSlot(side, preferred);
        if (slot < 0)
        {
            record.hasReserves[side] = false;
            return;
        }
        record.reserves[side, slot] -= 1;
        Vector3 point = record.entryPoints[side, Random.Range(0, kEntryPoints)];
        if (slot == preferred)
        {
            int r = Random.Range(0, 20);
            point.z += (r - 10) / 10f;
            fallen.gameObject.SetActiveRecursively(true);
            fallen.Setup(null);
            fallen.SetLocalPosition(point.x, point.y, point.z);
            fallen.SetFacing(side == 0 ? -90f : 90f);
            return;
        }
        m_Retired.Add(fallen.model);
        if (army != null)
            SpawnTroop(point, side, army, slot);
    }

    // A unit of a troop slot died.
    public void OnTroopLost(UnitCharactor unit, int side)
    {
        if (record == null)
            return;
        int slot = unit.owner != null ? unit.owner.troopSlot : 0;
        if (record.alive[side, slot] > 0)
            record.alive[side, slot] -= 1;
    }

    // A side outside the table raises.
    public int CountAlive(int side)
    {
        if (record == null)
            return 0;
        int sum = 0;
        for (int slot = 0; slot < kSlots; ++slot)
            sum += record.alive[side, slot];
        return sum;
    }

    // The two sides' AIs, ticked in creation order: the hero's side first.
    public void SetupAIs(BattleUnit keyUnit)
    {
        DataRowA battle = GameData.Current;
        int first = battle != null && battle.playerAttacks ? 0 : 1;
        playerSideAi = new BattleAI();
        playerSideAi.Setup(unitBuilder, keyUnit, first, this);
        enemySideAi = new BattleAI();
        enemySideAi.Setup(unitBuilder, keyUnit, 1 - first, this);
    }

    // A battle the player attacks has the hazard prop at the given point.
    public void SetupProps(Vector3 propPosition)
    {
        DataRowA battle = GameData.Current;
        if (battle == null || !battle.playerAttacks)
            return;
        var spawner = (PropSpawner)GetComponent(typeof(PropSpawner));
        if (spawner != null)
            spawner.Setup(propPosition, unitBuilder, this);
    }

    // The trap types at or below the hero's level, chosen until the battle's time is spent, then
    // placed one after another near the hero. A setting whose interval would never spend the time
    // is left out.
    IEnumerator TrapRoutine()
    {
        yield return new WaitForSeconds(1f);
        if (traps == null)
            yield break;
        traps.board = DeployBoard.Live();
        var available = new List<int>();
        for (int i = 0; i < BoobyTrap.TypeCount; ++i)
        {
            TrapSetting setting = BoobyTrap.Settings[i];
            if (setting == null || setting.value3 > GameData.Profile.level)
                continue;
            if (!(setting.value4 > 0f))
            {
                Debug.LogWarningObject(GameLiterals.TrapNoIntervalLine + i);
                continue;
            }
            available.Add(i);
        }
        if (available.Count == 0)
            yield break;
        int lead = 15 + Random.Range(0, 10);
        float budget = GameData.Balance.missionValue - lead;
        trapQueue.Clear();
        while (budget > 0f)
        {
            int i = available[Random.Range(0, available.Count)];
            budget -= BoobyTrap.Settings[i].value4;
            trapQueue.Add(i);
        }
        yield return null;
        foreach (int i in trapQueue)
            traps.Prepare(i);
        yield return new WaitForSeconds(lead);
        for (int j = 0; j < trapQueue.Count; ++j)
        {
            if (heroModel == null)
                yield break;
            traps.Place(trapQueue[j], heroModel.transform, groundCollider);
            if (j + 1 == trapQueue.Count)
                break;
            float delay = BoobyTrap.Settings[trapQueue[j]].value4 + Random.Range(-5f, 5f);
            if (delay < 0f)
                delay = 5f;
            yield return new WaitForSeconds(delay);
        }
    }

    IEnumerator TimerRoutine()
    {
        while (true)
        {
            yield return new WaitForSeconds(1f);
            DataRowA battle = GameData.Current;
            if (battle != null && battle.returnPending)
                yield break;
            elapsed += 1f;
            if (elapsed > GameData.Balance.missionValue)
            {
                elapsed = GameData.Balance.missionValue;
                yield break;
            }
        }
    }

    IEnumerator HeroPoseRoutine()
    {
        yield return null;
        if (heroModel == null)
            yield break;
        heroModel.owner.SetAction(2, 0);
        heroModel.owner.SetAction(1, WeaponId());
        if (leaderModel != null)
            leaderModel.transform.rotation = heroModel.transform.rotation;
    }

    static int WeaponId()
    {
        PartRecord[] slots = GameData.Home.mainSlots;
        return slots != null && slots.Length > 0 && slots[0] != null ? slots[0].id : 0;
    }

    static bool Fallen(BattleUnit unit)
    {
        return unit == null || unit.dead;
    }

    // 1 a victory of the player, -1 a defeat, 0 the battle goes on; the fortress decides first.
    public int Decide(out int reason)
    {
        DataRowA battle = GameData.Current;
        bool attacking = battle.playerAttacks;
        reason = 0;
        if (fortress != null && fortress.dead)
            return attacking ? 1 : -1;
        if (heroModel != null && Fallen(heroModel.owner))
        {
            reason = 3;
            return -1;
        }
        if (!attacking && CountAlive(0) <= 0)
        {
            reason = 2;
            return 1;
        }
        if (elapsed >= GameData.Balance.missionValue)
        {
            reason = 1;
            return attacking ? -1 : 1;
        }
        return 0;
    }

    // Troops whose removal ended re-enter; the leader enters on the first pass.
    public void ReinforceFallen()
    {
        var models = new List<UnitCharactor>(unitBuilder.models);
        foreach (UnitCharactor model in models)
        {
            if (model == null || model.kind == 0 || model.owner == null || m_Busy.Contains(model) ||
                m_Retired.Contains(model) || (fortress != null && model == fortress.model) || InPlay(model))
                continue;
            Reinforce(model.kind, model.owner, model.owner.side);
        }
    }

    void EnterLeader()
    {
        if (leaderModel == null || !m_Busy.Contains(leaderModel))
            return;
        BattleUnit leader = leaderModel.owner;
        leaderModel.gameObject.SetActiveRecursively(true);
        leader.stats.life = leader.stats.GetMaxLife();
        leader.dead = false;
        leader.active = true;
        m_Busy.Remove(leaderModel);
        leader.transform.position = record.entryPoints[leader.side, Random.Range(0, kEntryPoints)];
        leader.Stop();
    }

    IEnumerator BattleLoopRoutine()
    {
        yield return new WaitForSeconds(1f);
        DataRowA battle = GameData.Current;
        GameData.Sounds.PlayByIndex(battle != null && battle.playerAttacks ? 0 : 1, Vector3.zero);
        DeployBoard board = DeployBoard.Live();
        if (board != null && fortress != null)
            board.trackedA = fortress.transform;
        while (true)
        {
            yield return new WaitForSeconds(kBattleTickSeconds);
            if (unitBuilder != null)
                ReinforceFallen();
            EnterLeader();
            if (playerSideAi != null)
                playerSideAi.Tick();
            if (enemySideAi != null)
                enemySideAi.Tick();
            if (battle == null)
                continue;
            int reason;
            int result = Decide(out reason);
            if (result != 0)
            {
                StartCoroutine(FinishBattleRoutine(result, reason));
                yield break;
            }
        }
    }

    // A change of hands ends the troop's running activities and sends its rival away; its learnt
    // skills stay.
    public static void ChangeHands(TroopInfo troop, int kind)
    {
        troop.kind = kind;
        troop.gainActive = troop.levelUpActive = troop.dispatchActive = troop.cooldownActive = false;
        troop.gainHours = troop.levelUpHours = troop.dispatchHours = troop.cooldownHours = 0f;
        for (int s = 0; s < troop.pendingGain.Length; ++s)
            troop.pendingGain[s] = 0;
        for (int s = 0; s < troop.dispatchAmounts.Length; ++s)
            troop.dispatchAmounts[s] = 0;
        for (int s = 0; s < troop.skillStates.Length; ++s)
            if (troop.skillStates[s] == TroopSkillState.Learning)
            {
                troop.skillStates[s] = TroopSkillState.None;
                troop.skillHours[s] = 0f;
            }
        if (troop.assignedRival != null)
        {
            troop.assignedRival = null;
            GameData.Rivals.RemoveById(troop.tableIndex);
        }
    }

    // What a finished battle gave, for the result panel.
    public class Outcome
    {
        public int rating;
        public float xp;
        public int money;
        public int gems;
        public int rank;
        public int percent = 100;
        public bool levelled;
    }

    // Rank and percent of the last row, or of the first whose threshold reaches the score; without
    // rows rank 0 at 100 %.
    public static void Rank(List<RankRow> ranks, int score, out int rank, out int percent)
    {
        rank = 0;
        percent = 100;
        if (ranks == null || ranks.Count == 0)
            return;
        RankRow chosen = ranks[ranks.Count - 1];
        foreach (RankRow row in ranks)
            if (row.threshold >= score)
            {
                chosen = row;
                break;
            }
        rank = chosen.rank;
        percent = chosen.percent;
    }

    static void AddStock(TroopInfo troop, int[,] alive, int side)
    {
        for (int s = 0; s < kSlots; ++s)
            troop.stock[s] += alive[side, s];
    }

    void HaltInPlay()
    {
        foreach (UnitCharactor model in unitBuilder.models)
            if (InPlay(model))
                model.owner.HaltWithAction7();
    }

    // Applies the battle's result to the campaign and the player; the routine then saves it.
    public Outcome ApplyOutcome(int result)
    {
        DataRowA battle = GameData.Current;
        var outcome = new Outcome();
        List<RankRow> ranks = LoadRankTable();
        StopCoroutine("TimerRoutine");
        bool opening = battle.attacker == battle.defender;
        UnitStats profile = GameData.Profile;
        Vector3 heroAt = heroModel != null ? heroModel.transform.position : Vector3.zero;
        if (opening)
        {
            ChangeHands(battle.defender, 0);
            for (int s = 0; s < kSlots; ++s)
                battle.defender.stock[s] = record.alive[0, s];
            GameData.Sounds.PlayByIndex(9, heroAt);
        }
        else if (result > 0)
        {
            DataRowB win = GameData.FixedRowA;
            outcome.rating = win.A;
            outcome.gems = win.B;
            profile.baseValue1 += outcome.rating;
            GameData.Home.currencyA = HomeState.AddCurrency(GameData.Home.currencyA, outcome.gems);
            int own = battle.playerAttacks ? 0 : 1;
            int enemy = 1 - own;
            int kills = 0;
            for (int s = 0; s < kSlots; ++s)
                kills += record.initial[enemy, s] - record.alive[enemy, s];
            float level = profile.level;
            float xp = kills * win.F0 + level * win.F1 + win.F2;
            int money = (int)(kills * win.F3 + level * win.F4 + win.F5);
            Rank(ranks, (int)(elapsed + 2 * kills), out outcome.rank, out outcome.percent);
            outcome.xp = (float)(int)(xp * outcome.percent / 100f);
            outcome.money = (int)(money * outcome.percent / 100f);
            GameData.AddExperience(profile, outcome.xp, out outcome.levelled);
            GameData.Home.currencyB = HomeState.AddCurrency(GameData.Home.currencyB, outcome.money);
            if (battle.playerAttacks)
                ChangeHands(battle.defender, 0);
            AddStock(battle.defender, record.alive, own);
            if (outcome.levelled)
            {
                EffectAnimator effects = heroModel != null ? heroModel.owner.effects : null;
                if (effects == null && heroModel != null)
                    effects = (EffectAnimator)heroModel.GetComponent(typeof(EffectAnimator));
                if (effects != null)
                    effects.PlayB(1);
                GameData.Sounds.PlayByIndex(34, Vector3.zero);
                DeployBoard board = DeployBoard.Live();
                if (board != null)
                    board.RefreshLevel();
            }
            GameData.Sounds.PlayByIndex(9, heroAt);
            foreach (UnitCharactor model in unitBuilder.models)
            {
                if (!InPlay(model))
                    continue;
                if (model.kind == 3 || model.kind == 4)
                    model.SetAction(6);
                else if (model.kind == 1)
                    model.owner.HaltWithAction7();
            }
        }
        else
        {
            DataRowB loss = GameData.FixedRowB;
            outcome.rating = loss.A;
            profile.baseValue1 = Mathf.Max(0, profile.baseValue1 + outcome.rating);
            outcome.xp = -(profile.level * loss.F1 + loss.F2);
            profile.experience = Mathf.Max(0f, profile.experience + outcome.xp);
            if (battle.playerAttacks)
                AddStock(battle.attacker, record.alive, 0);
            else
            {
                Rival rival = battle.defender.assignedRival;
                if (rival != null)
                {
                    string title = UIText.LeaderLostNews.Replace(UIText.Placeholder, rival.Label())
                                       .Replace(UIText.Placeholder2, battle.defender.troopName);
                    string text = UIText.LeaderLostDetail.Replace(UIText.Placeholder, rival.Label()) +
                                  GameLiterals.LeaderLostBefore + battle.defender.troopName + GameLiterals.LeaderLostAfter;
                    GameData.Messages.Add(2, 2, title, text);
                }
                ChangeHands(battle.defender, 1);
            }
            AddStock(battle.defender, record.alive, battle.playerAttacks ? 1 : 0);
            HaltInPlay();
        }
        return outcome;
    }

    IEnumerator FinishBattleRoutine(int result, int reason)
    {
        DataRowA battle = GameData.Current;
        bool opening = battle.attacker == battle.defender;
        Outcome outcome = ApplyOutcome(result);
        if (heroModel != null)
        {
            heroModel.owner.HaltWithAction7();
            m_OutOfPlay.Add(heroModel);
        }
        battle.returnPending = true;
        battle.won = result > 0;
        GameData.SaveAll();
        DeployBoard board = DeployBoard.Live();
        if (board != null)
            board.ShowResult(reason);
        yield return new WaitForSeconds(kFinishSeconds);
        if (opening)
        {
            GameBootstrap.battleMode = 0;
            SceneBase.LoadLevelWithLoadingScreen(GameLiterals.MainLevel, 1);
        }
        else if (resultPanel != null)
            resultPanel.ShowResult(battle.playerAttacks, result > 0, outcome.rating, outcome.xp, outcome.money,
                                   outcome.gems, outcome.rank, outcome.percent);
        else
            ResultPanel.Route(); // without a panel the battle still leaves

    }

    // ---- Set-up ----------------------------------------------------------------------------

    static int PartId(PartRecord[] slots, int index)
    {
        return slots != null && index < slots.Length && slots[index] != null ? slots[index].id : 0;
    }

    // Builds the town view (record mode 0) or a battle (mode 1) from the stage record of the
    // battle mode; without a record nothing is built (the record stays none).
    public void SetupBattle(int mode)
    {
        record = LoadStageRecord(mode);
        if (record == null)
            return;
        DataRowA battle = GameData.Current;
        bool attacking = battle != null && battle.playerAttacks;
        if (record.mode == 0)
            scenery = LightmapSwitcher.LoadScenery((SceneKind)record.sceneryId, record.sceneryVariant, 0, 1);
        else if (battle != null)
            scenery = LightmapSwitcher.LoadScenery((SceneKind)record.sceneryId, battle.defender.extraValue,
                                                   battle.defender.kind, battle.defender.level);
        groundCollider = scenery != null ? LightmapSwitcher.GetChildCollider(scenery) : null;

        var input = (BattleInput)GetComponent(typeof(BattleInput));
        var rig = (CameraRig)GetComponent(typeof(CameraRig));
        heroModel = unitBuilder.BuildAt(Vector3.zero, 0, 0);
        BattleUnit hero = heroModel != null ? heroModel.owner : null;
        if (hero != null)
        {
            HomeState home = GameData.Home;
            if (heroModel.spawner != null)
            {
                for (int g = 0; g < 3; ++g)
                    heroModel.spawner.ShowVariantById(g, PartId(home.sideSlots, g));
                heroModel.spawner.Mount(prefabPool, 1, WeaponId());
            }
            heroModel.prefabPool = prefabPool;
            hero.groundCollider = groundCollider;
            hero.targetColliders = unitBuilder.colliders;
            hero.isPlayerSide = true;
            hero.Setup(null);
            hero.SetAction(1, WeaponId());
            hero.transform.position = record.mode == 1 && attacking ? record.heroPositionAttack : record.heroPosition;
            hero.lastHitTime = Time.timeSinceLevelLoad;
            if (input != null)
                input.Setup(hero);
            if (rig != null)
                rig.AttachInArea(hero, groundCollider);
        }
        PlaceUnits();
        if (record.mode == 0)
            SetupTown(input, rig);
        else if (record.mode == 1 && battle != null && hero != null)
            SetupFight(battle, hero, input, rig);
    }

    void PlaceUnits()
    {
        placedUnits = new BattleUnit[record.placementCount];
        for (int i = 0; i < record.placementCount; ++i)
        {
            StagePlacement placement = record.placements[i];
            if (placement == null || placement.kind < 1 || placement.kind > 3)
                continue;
            UnitCharactor made = unitBuilder.BuildAt(placement.position, placement.kind, placement.typeId);
            if (made == null)
                continue;
            if (placement.kind != 1)
                made.transform.localRotation = Quaternion.Euler(0f, placement.yaw, 0f);
            if (made.owner != null)
            {
                made.owner.groundCollider = groundCollider;
                placedUnits[i] = made.owner;
            }
        }
    }

    void SetupTown(BattleInput input, CameraRig rig)
    {
        var town = (CampaignScene)GetComponent(typeof(CampaignScene));
        GameObject orderBuilding = null;
        GameObject quizBuilding = null;
        foreach (BattleUnit placed in placedUnits)
        {
            if (placed == null || placed.model == null || placed.model.kind != 2)
                continue;
            if (placed.model.id == 4)
                orderBuilding = placed.gameObject;
            else if (placed.model.id == 8)
                quizBuilding = placed.gameObject;
        }
        if (town != null)
        {
            town.input = input;
            town.cameraRig = rig;
            town.orderBuilding = orderBuilding;
            town.quizBuilding = quizBuilding;
        }
        SetupLabels(input, rig);
        if (rig != null)
            rig.ClearXLimit();
        StartCoroutine("WanderRoutine");
    }

    // The scene's label pool, or one made from its prefab.
    void SetupLabels(BattleInput input, CameraRig rig)
    {
        GameObject pool = GameObject.Find(GameLiterals.LabelPoolName);
        if (pool == null)
        {
            var prefab = AssetLoader.Load(GameLiterals.LabelPoolFolder, GameLiterals.LabelPoolName, typeof(GameObject)) as GameObject;
            if (prefab != null)
                pool = (GameObject)Instantiate(prefab);
        }
        labelPool = pool != null ? (UnitLabelBoard)pool.GetComponent(typeof(UnitLabelBoard)) : null;
        if (labelPool == null)
            return;
        if (input != null)
            labelPool.interfaceCamera = input.GetHudCamera();
        if (rig != null)
            labelPool.battleCamera = rig.rigCamera;
        labelPool.Init();
    }

    // A leader's combat values from its rival: the seven ints and the first float; the second
    // float, when above 0, with the third makes its special.
    public static UnitStats LeaderStats(Rival rival)
    {
        var stats = new UnitStats();
        stats.baseAttack = rival.statB;
        stats.baseDefence = rival.statBExtra;
        stats.basePower = rival.profileValue1;
        stats.baseSkill = rival.statC;
        stats.baseGuard = rival.profileValue2;
        stats.baseLife = rival.statD;
        stats.baseCritical = rival.profileValue3;
        stats.moveSpeed = rival.factorE;
        if (rival.factorF > 0f)
        {
            stats.specialFlag = true;
            stats.specialValue = rival.factorF;
            stats.specialExtra = rival.factorG;
        }
        return stats;
    }

    void SetupFight(DataRowA battle, BattleUnit hero, BattleInput input, CameraRig rig)
    {
        bool attacking = battle.playerAttacks;
        TroopInfo leading = attacking ? battle.attacker : battle.defender;
        Rival rival = leading != null ? leading.assignedRival : null;
        if (rival != null)
        {
            leaderModel = unitBuilder.BuildAt(Vector3.zero, 4, rival.template);
            if (leaderModel != null && leaderModel.owner != null)
            {
                BattleUnit leader = leaderModel.owner;
                leader.groundCollider = groundCollider;
                leader.targetColliders = unitBuilder.colliders;
                leader.Setup(LeaderStats(rival));
                leader.side = attacking ? 0 : 1;
                leader.transform.position = hero.transform.position + new Vector3(0f, 0f, 4f);
                leader.lastHitTime = Time.timeSinceLevelLoad;
                // Held back until the battle loop's first pass.
                m_Busy.Add(leaderModel);
            }
        }
        DeployArmies();
        hero.side = attacking ? 0 : 1;
        hero.SetFacing(attacking ? -90f : 90f);
        record.hasReserves[0] = true;
        record.hasReserves[1] = true;
        sceneController = (CombatScene)GetComponent(typeof(CombatScene));
        if (sceneController != null)
        {
            sceneController.input = input;
            sceneController.cameraRig = rig;
            sceneController.battleField = this;
        }
        SetupAIs(fortress);
        traps = (BoobyTrap)GetComponent(typeof(BoobyTrap));
        StartCoroutine("TrapRoutine");
        SetupProps(record.fortressPosition);
        elapsed = 0f;
        StartCoroutine("TimerRoutine");
        if (rig != null && fortress != null)
            rig.SetXLimit(fortress.transform.position.x);
        StartCoroutine("HeroPoseRoutine");
        StartCoroutine("BattleLoopRoutine");
    }

    // Every 3 s, each idle wandering figure without a target walks off about its own place half
    // of the time.
    IEnumerator WanderRoutine()
    {
        while (true)
        {
            for (int i = 0; placedUnits != null && i < placedUnits.Length; ++i)
            {
                BattleUnit unit = placedUnits[i];
                StagePlacement placement = record.placements[i];
                if (unit == null || placement == null || !placement.wanders || !unit.sceneFlag || unit.target != null)
                    continue;
                if (Random.Range(0, 10) >= 5)
                    continue;
                int a = Random.Range(-6, 6);
                int b = Random.Range(-6, 6);
                unit.RunTo(new Vector3(placement.position.x + a, 0f, placement.position.z + b), true);
                Rigidbody body = unit.rigidbody;
                if (body != null)
                    body.constraints = (RigidbodyConstraints)116;
            }
            yield return new WaitForSeconds(3f);
        }
    }
}
