using System.Collections.Generic;
using TovakEngine;

// The campaign's computer opponent over the troop table's map: once a day it strengthens its
// threatened places and, at intervals set by the player's level, picks one of them to attack a
// neighbour it outclasses three to one. The scene code announces the attack, counts it down and
// has it launched as the battle record.
public class CastleAI
{
    public class AICastle
    {
        public TroopInfo record;
        public List<AICastle> neighbours = new List<AICastle>();
        public List<AICastle> friends = new List<AICastle>();
        public List<AICastle> foes = new List<AICastle>();
        public int owner;
        public int power;
        public int threat;
        public bool frontier;
    }

    public class AIOrder
    {
        public TroopInfo from;
        public TroopInfo to;
        public bool active;

        public void Clear()
        {
            from = null;
            to = null;
            active = false;
        }
    }

    const int kLastTroop = 44;
    const int kArmyCap = 300;
    const int kNoInterval = 100;
    const int kAttackLevel = 5;

    // Game data: how a reinforcement splits over the five unit slots.
    public static readonly float[] ReinforceShares = { 0.4f, 0.3f, 0.15f, 0.1f, 0.05f };

    public List<AICastle> castles = new List<AICastle>();
    public AIOrder announced = new AIOrder();
    public AIOrder pending = new AIOrder();
    public int aiOwner = 1;
    public int reinforceCountdown;
    public int planCounter;
    public int attackCountdown;

    public void Build()
    {
        castles.Clear();
        TroopInfo[] troops = GameData.Troops.troops;
        foreach (TroopInfo troop in troops)
        {
            var node = new AICastle();
            node.record = troop;
            node.owner = troop.kind;
            castles.Add(node);
        }
        foreach (AICastle node in castles)
            foreach (TroopInfo neighbour in node.record.neighbours)
                node.neighbours.Add(castles[neighbour.tableIndex]);
        reinforceCountdown = Random.Range(1, 9);
    }

    public void Refresh()
    {
        foreach (AICastle node in castles)
        {
            node.owner = node.record.kind;
            node.friends.Clear();
            node.foes.Clear();
            node.power = 0;
            node.frontier = false;
            if (node.owner != aiOwner)
                continue;
            foreach (AICastle neighbour in node.neighbours)
                (neighbour.record.kind == aiOwner ? node.friends : node.foes).Add(neighbour);
            node.frontier = node.foes.Count > 0;
        }
    }

    // 32-bit sums: they overflow only for stocks far beyond the game's capacities.
    public int Strength(TroopInfo troop)
    {
        int sum = 0;
        if (troop.kind == 0)
        {
            for (int i = 0; i < 5; ++i)
                sum += troop.stock[i] * GameData.UnitsA.GetEntry(i).GetAttack();
            if (troop.assignedRival != null)
                sum += 2 * troop.assignedRival.statB;
            sum += 5 * GameData.Profile.GetAttack();
        }
        else
            for (int i = 0; i < 5; ++i)
                sum += troop.stock[i] * GameData.UnitsB.FindById(troop.unitIds[i]).GetAttack();
        return sum;
    }

    // Days between attack decisions: B of the row after the last row below the player's level.
    public static int Interval()
    {
        List<DataRowF> rows = GameData.PairRows;
        int level = GameData.Profile.level;
        for (int k = rows.Count - 1; k >= 0; --k)
            if (rows[k].A < level)
                return k + 1 < rows.Count ? rows[k + 1].B : rows[k].B;
        return kNoInterval;
    }

    public void Turn()
    {
        reinforceCountdown -= 1;
        if (reinforceCountdown <= 0)
            Reinforce();
        planCounter += 1;
        if (planCounter >= Interval())
        {
            planCounter = 0;
            PlanAttack();
        }
    }

    public void Reinforce()
    {
        foreach (AICastle node in castles)
        {
            if (node.owner != aiOwner || !node.frontier || !(Random.Range(0, 100) > 49))
                continue;
            TroopInfo troop = node.record;
            int own = troop.GetStockTotal();
            int most = 0;
            foreach (AICastle foe in node.foes)
                if (foe.record.kind != aiOwner)
                    most = Mathf.Max(most, foe.record.GetStockTotal());
            if (!(own < (int)(most * 0.8)))
                continue;
            int add = (int)(own * 0.2);
            if (add < 10)
                add = 10;
            int capacity = TroopInfo.levelRows[troop.level - 1].statValue4;
            if (own + add > capacity)
                add = capacity - own;
            if (add <= 0)
                continue;
            for (int i = 0; i < 5; ++i)
            {
                int k = (int)(add * ReinforceShares[i]);
                if (k > 0)
                    troop.stock[i] += k;
            }
            if (troop.tableIndex == kLastTroop && troop.stock[4] > 1)
                troop.stock[4] = 1;
        }
        reinforceCountdown = Random.Range(1, 9);
    }

    public void PlanAttack()
    {
        if (announced.active || pending.active || GameData.Profile.level < kAttackLevel ||
            GameData.Troops.CountByKind(1) < 2)
            return;
        foreach (AICastle node in castles)
            node.power = Strength(node.record);
        AICastle source = null;
        foreach (AICastle c in castles)
        {
            if (c.owner != 1 || c.foes.Count == 0)
                continue;
            c.threat = 0;
            bool candidate = false;
            foreach (AICastle n in c.foes)
            {
                c.threat += n.power;
                if (c.power > 3 * n.power)
                    candidate = true;
            }
            if (candidate && (source == null || c.threat < source.threat))
                source = c;
        }
        if (source != null)
        {
            AICastle target = null;
            foreach (AICastle foe in source.foes)
                if (target == null || foe.power < target.power || (foe.power == target.power && Random.Range(0, 2) == 1))
                    target = foe;
            if (target != null)
                Announce(source, target);
            return;
        }
        if (!(GameData.Troops.CountByKind(1) > 3 && Random.Range(0, 150) < 10))
            return;
        AICastle strongest = null;
        foreach (AICastle c in castles)
            if (c.owner == 1 && c.foes.Count > 0 && c.record.GetStockTotal() > 0 &&
                (strongest == null || c.record.GetStockTotal() > strongest.record.GetStockTotal()))
                strongest = c;
        if (strongest == null)
            return;
        AICastle weakest = null;
        foreach (AICastle foe in strongest.foes)
            if (foe.owner == 0 && (weakest == null || foe.record.GetStockTotal() < weakest.record.GetStockTotal()))
                weakest = foe;
        if (weakest != null)
            Announce(strongest, weakest);
    }

    void Announce(AICastle source, AICastle target)
    {
        announced.from = source.record;
        announced.to = target.record;
        announced.active = true;
    }

    // False, with pending cleared and no record, when the pending attack no longer makes sense: it
    // is inactive, an end is missing, or a troop changed hands during the countdown.
    public bool LaunchAttack()
    {
        TroopInfo f = pending.from;
        TroopInfo d = pending.to;
        if (!pending.active || f == null || d == null || f.kind != 1 || d.kind != 0)
        {
            pending.Clear();
            return false;
        }
        var battle = new DataRowA();
        battle.attacker = f;
        battle.defender = d;
        GameData.Current = battle;
        int near = 0;
        foreach (TroopInfo neighbour in f.neighbours)
            if (neighbour.kind == 0)
                near = Mathf.Max(near, Strength(neighbour));
        int a = Strength(f);
        int dStrength = Strength(d);
        int send = 2 * dStrength;
        if (a > 3 * dStrength)
        {
            send = a - 2 * dStrength >= 2 * near ? a - 2 * near : 2 * dStrength;
            if (send < 2 * dStrength)
                send = 2 * dStrength;
        }
        if (Random.Range(0, 100) < 30)
            send = (int)(send * Random.Range(1.1f, 2.0f));
        if (send > a)
            send = a;
        int total = 0;
        for (int i = 0; i < 5; ++i)
        {
            int k = 0;
            if (a != 0)
            {
                k = (int)System.Math.Floor((double)f.stock[i] * send / a);
                if (k > f.stock[i])
                    k = f.stock[i];
                if (k < 0)
                    k = 0;
            }
            battle.attackTroops[i] = k;
            total += k;
        }
        if (f.tableIndex == kLastTroop)
        {
            total -= battle.attackTroops[4];
            battle.attackTroops[4] = 0;
        }
        if (total > kArmyCap)
        {
            int excess = total - kArmyCap;
            for (int i = 0; i < 5 && excess > 0; ++i)
            {
                if (excess > battle.attackTroops[i])
                {
                    excess -= battle.attackTroops[i];
                    battle.attackTroops[i] = 0;
                }
                else
                {
                    battle.attackTroops[i] -= excess;
                    excess = 0;
                }
            }
        }
        for (int i = 0; i < 5; ++i)
            f.stock[i] = Mathf.Max(f.stock[i] - battle.attackTroops[i], 0);
        battle.defendTroops = (int[])d.stock.Clone();
        int dt = d.GetStockTotal();
        if (dt > kArmyCap)
        {
            int running = 0;
            for (int i = 0; i < 5; ++i)
            {
                int k = (int)System.Math.Floor((double)kArmyCap * d.stock[i] / dt);
                running += k;
                if (running > kArmyCap)
                    k -= running - kArmyCap;
                if (k < 0)
                    k = 0;
                if (k > d.stock[i])
                    k = d.stock[i];
                battle.defendTroops[i] = k;
            }
        }
        for (int i = 0; i < 5; ++i)
        {
            if (battle.defendTroops[i] < 0)
                battle.defendTroops[i] = 0;
            d.stock[i] = Mathf.Max(d.stock[i] - battle.defendTroops[i], 0);
        }
        battle.playerAttacks = false;
        pending.Clear();
        return true;
    }

    static void SaveOrder(SaveEntry group, AIOrder order)
    {
        SaveData.SetBool(group, GameLiterals.CastleAiActiveKey, order.active);
        if (order.from != null)
            SaveData.SetInt(group, GameLiterals.CastleAiFromKey, order.from.tableIndex);
        if (order.to != null)
            SaveData.SetInt(group, GameLiterals.CastleAiToKey, order.to.tableIndex);
    }

    public void Save()
    {
        SaveEntry plan = SaveData.SetString(null, GameLiterals.CastleAiPlanKey, "");
        SaveData.SetInt(plan, GameLiterals.CastleAiReinforceKey, reinforceCountdown);
        SaveData.SetInt(plan, GameLiterals.CastleAiCounterKey, planCounter);
        SaveOrder(plan, announced);
        SaveEntry attack = SaveData.SetString(null, GameLiterals.CastleAiPendingKey, "");
        SaveOrder(attack, pending);
        SaveData.SetInt(attack, GameLiterals.CastleAiCountdownKey, attackCountdown);
    }

    // An active order whose ends are not both saved troops is cleared (one line): it would attack
    // its own troop or an index the table lacks.
    static void RestoreOrder(SaveEntry group, AIOrder order)
    {
        SaveEntry found = null;
        bool active = order.active;
        if (!SaveData.GetBool(group, GameLiterals.CastleAiActiveKey, ref active, ref found) || !active)
        {
            order.active = active;
            return;
        }
        int from = -1;
        int to = -1;
        SaveData.GetInt(group, GameLiterals.CastleAiFromKey, ref from, ref found);
        SaveData.GetInt(group, GameLiterals.CastleAiToKey, ref to, ref found);
        TroopInfo[] troops = GameData.Troops.troops;
        if (from < 0 || from >= troops.Length || to < 0 || to >= troops.Length || troops[from] == null ||
            troops[to] == null)
        {
            Debug.LogWarningObject(GameLiterals.CastleAiBadOrderLine + from + " -> " + to);
            order.Clear();
            return;
        }
        order.from = troops[from];
        order.to = troops[to];
        order.active = true;
    }

    public void Restore()
    {
        string text = null;
        SaveEntry plan = null;
        if (!SaveData.GetString(null, GameLiterals.CastleAiPlanKey, ref text, ref plan))
            return;
        SaveEntry found = null;
        SaveData.GetInt(plan, GameLiterals.CastleAiReinforceKey, ref reinforceCountdown, ref found);
        SaveData.GetInt(plan, GameLiterals.CastleAiCounterKey, ref planCounter, ref found);
        RestoreOrder(plan, announced);
        SaveEntry attack = null;
        if (!SaveData.GetString(null, GameLiterals.CastleAiPendingKey, ref text, ref attack))
            return;
        RestoreOrder(attack, pending);
        SaveData.GetInt(attack, GameLiterals.CastleAiCountdownKey, ref attackCountdown, ref found);
    }
}
