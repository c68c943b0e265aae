using System.Collections.Generic;
using TovakEngine;

// Steers the units of one side of a battle every battle tick. Side 0 advances: its units take
// the nearest enemy in reach or march on the key unit. Side 1 holds a zone ending 50 units of x
// beyond the key unit's start, intercepting every intruder with the nearest free defenders.
// Nothing carries over between ticks but the units' targets and their flagD marks.
public class BattleAI
{
    // One unit as a tick sees it: its position truncated toward zero.
    public class UnitData
    {
        public BattleUnit unit;
        public int x;
        public int z;
        public int count;

        public UnitData(BattleUnit unit)
        {
            this.unit = unit;
            Vector3 at = Position(unit);
            x = (int)at.x;
            z = (int)at.z;
        }
    }

    class ByX : IComparer<UnitData>
    {
        public int Compare(UnitData a, UnitData b) { return CompareByX(a, b); }
    }

    const float kZoneDepth = 50.0f;
    const int kReachSquared = 20;
    const int kSaturation = 3;
    const int kCap = 5;
    const int kOpenCap = 15;
    const int kOpenLimit = 1000;
    const int kFewEnemies = 10;
    const int kLeashSlack = 5;
    const float kLeashStep = 5f;
    const float kRunInside = 10f;

    static IComparer<UnitData> s_CompareByX;

    public UnitBuilder builder;
    public BattleField battleField;
    public BattleUnit keyUnit;
    public int side;
    public int enemySide;
    public Vector3 keyStart = Vector3.zero;
    // Ticks run and the orders the last one gave (target orders, clears and moves), for the
    // demo's log.
    public int ticks;
    public int lastOrders;

    public void Setup(UnitBuilder unitBuilder, BattleUnit key, int steeredSide, BattleField field)
    {
        builder = unitBuilder;
        keyUnit = key;
        side = steeredSide;
        battleField = field;
        enemySide = side == 0 ? 1 : 0;
        // Without a key unit (a fortress that could not be built) the ticks do nothing.
        keyStart = key != null ? key.transform.position : Vector3.zero;
    }

    public static int CompareByX(UnitData a, UnitData b)
    {
        return a.x < b.x ? -1 : a.x > b.x ? 1 : 0;
    }

    static Vector3 Position(BattleUnit unit)
    {
        Transform at = unit.cachedTransform != null ? unit.cachedTransform : unit.transform;
        return at.position;
    }

    // 32-bit squared distances: they overflow only for units some 46,000 apart, far beyond any
    // battlefield.
    static int SquaredDistance(int x1, int z1, int x2, int z2)
    {
        int dx = x1 - x2;
        int dz = z1 - z2;
        return dx * dx + dz * dz;
    }

    // The first of equally near records wins; -1 when none is within the bound.
    static int Nearest(List<UnitData> records, int x, int z, int bound)
    {
        int best = -1;
        int bestDistance = int.MaxValue;
        for (int k = 0; k < records.Count; ++k)
        {
            int d = SquaredDistance(records[k].x, records[k].z, x, z);
            if (d <= bound && d < bestDistance)
            {
                best = k;
                bestDistance = d;
            }
        }
        return best;
    }

    int ZoneLimit()
    {
        return (int)(keyStart.x + kZoneDepth);
    }

    // A model whose object was destroyed but is still listed gives no unit.
    static BattleUnit OwnerOf(UnitCharactor model)
    {
        if (model == null)
            return null;
        BattleUnit unit = model.owner;
        return unit != null ? unit : null;
    }

    static bool Alive(BattleUnit unit)
    {
        return unit.active && !unit.dead;
    }

    public void Tick()
    {
        ++ticks;
        lastOrders = 0;
        // The battle may just have ended: its key unit or builder destroyed.
        if (builder == null || keyUnit == null)
            return;
        if (side == 1)
            HoldTick();
        else
            AdvanceTick();
    }

    void Order(BattleUnit unit, BattleUnit target)
    {
        unit.SetTarget(target.model, null);
        ++lastOrders;
    }

    void OrderMove(BattleUnit unit, Vector3 point)
    {
        unit.MoveTo(point);
        ++lastOrders;
    }

    void AdvanceTick()
    {
        int limit = ZoneLimit();
        var targets = new List<UnitData>();
        var own = new List<UnitData>();
        foreach (UnitCharactor model in builder.models)
        {
            BattleUnit u = OwnerOf(model);
            if (u == null || u == keyUnit)
                continue;
            if (u.side == enemySide)
            {
                if (Alive(u))
                    targets.Add(new UnitData(u));
            }
            else if (!u.isPlayerSide && Alive(u))
                own.Add(new UnitData(u));
        }

        // An enemy three own units already target takes no new attacker this tick.
        var saturated = new List<UnitData>();
        foreach (UnitData o in own)
        {
            BattleUnit chased = o.unit.target;
            if (chased == null)
                continue;
            foreach (UnitData t in targets)
                if (t.unit == chased && t.count < kSaturation)
                {
                    t.count += 1;
                    if (t.count == kSaturation)
                        saturated.Add(t);
                }
        }
        foreach (UnitData t in saturated)
            targets.Remove(t);

        foreach (UnitCharactor model in builder.models)
        {
            BattleUnit u = OwnerOf(model);
            if (u == null || u == keyUnit || u.isPlayerSide || u.side != side || !Alive(u))
                continue;
            BattleUnit chased = u.target;
            if (chased != null && !chased.model.isStructure)
                continue;
            Vector3 at = Position(u);
            int e = Nearest(targets, (int)at.x, (int)at.z, kReachSquared);
            if (e >= 0)
            {
                Order(u, targets[e].unit);
                targets.RemoveAt(e);
            }
            else if (at.x > limit)
            {
                if (u.state != BattleUnit.Moving)
                    OrderMove(u, new Vector3(limit - kRunInside, at.y, at.z));
            }
            else
                Order(u, keyUnit);
        }
    }

    void HoldTick()
    {
        int limit = ZoneLimit();
        int cap = kCap;
        var intruders = new List<UnitData>();
        var free = new List<UnitData>();
        var busy = new List<UnitData>();
        int a = battleField.CountAlive(enemySide);
        int d = battleField.CountAlive(side);
        if (a < d / 4 || a < kFewEnemies)
        {
            limit = kOpenLimit;
            cap = kOpenCap;
        }

        UnitCharactor hero = null;
        foreach (UnitCharactor model in builder.models)
        {
            BattleUnit u = OwnerOf(model);
            if (u == null || u == keyUnit)
                continue;
            if (u.isPlayerSide)
            {
                hero = model;
                continue;
            }
            if (u.side == enemySide && Alive(u) && (int)Position(u).x <= limit)
                intruders.Add(new UnitData(u));
            else if (u.side == side && Alive(u))
            {
                if (u.target == null || u.flagD)
                    free.Add(new UnitData(u));
                else
                    busy.Add(new UnitData(u));
            }
        }
        BattleUnit heroUnit = OwnerOf(hero);
        if (heroUnit != null && heroUnit.side == enemySide && Alive(heroUnit) && (int)Position(heroUnit).x <= limit)
            intruders.Add(new UnitData(heroUnit));
        if (s_CompareByX == null)
            s_CompareByX = new ByX();
        intruders.Sort(s_CompareByX);

        // Defenders straying toward the enemy are pulled back behind the zone's edge.
        foreach (UnitData f in free)
        {
            if (f.x > limit - kLeashSlack && f.unit.state == BattleUnit.Idle)
            {
                f.unit.ClearTarget();
                ++lastOrders;
                Vector3 at = Position(f.unit);
                OrderMove(f.unit, new Vector3(at.x - kLeashStep, 0f, at.z));
                f.unit.flagD = false;
            }
        }

        foreach (UnitData i in intruders)
        {
            bool covered = false;
            foreach (UnitData b in busy)
                if (!b.unit.flagD && b.unit.target == i.unit)
                {
                    covered = true;
                    break;
                }
            if (covered)
                continue;
            int k = Nearest(free, i.x, i.z, int.MaxValue);
            if (k < 0)
                continue;
            BattleUnit f = free[k].unit;
            free.RemoveAt(k);
            if (f.target == i.unit && i.unit.serial == f.targetSerial)
                continue;
            Order(f, i.unit);
            f.flagD = false;
            i.count = 0;
        }

        foreach (UnitData f in free)
        {
            int k = Nearest(intruders, f.x, f.z, int.MaxValue);
            if (k < 0)
                continue;
            UnitData i = intruders[k];
            i.count += 1;
            Order(f.unit, i.unit);
            f.unit.flagD = true;
            if (i.count > cap)
                intruders.RemoveAt(k);
        }
    }
}
