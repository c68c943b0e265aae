// A unit's record: identity, level, growth factors, base combat values, the current life and
// energy and the profile's experience. The unit tables fill one per unit type; the player's own
// profile is one, and only it wears the home state's parts. The derived values are computed on
// every call, in 32-bit floats step by step (the device's arithmetic: 2.3 + 0.2 + 0.5 is 3 there,
// 2.99999995 in doubles), and truncated toward zero.
public class UnitStats
{
    public string unitName = "";
    // The home state whose parts the profile wears; none on every other record.
    public HomeState equipment;
    public int side;
    public int unitId;
    public int level = 1;
    public int points;
    public int attackGrowth = 1;
    public int lifeGrowth = 1;
    public int baseValue1;
    public int spareValue2;
    public float baseAttack;
    public float baseDefence;
    public float basePower;
    public float baseSkill;
    public float baseGuard;
    public float baseCritical;
    public float moveSpeed;
    public float baseLife;
    public float baseEnergy;
    public float life;
    public float energy;
    public float experience;
    public int experienceTotal;
    public int levelOffset;
    // Finish cost in currency A (unused on side-0 records).
    public int tableValue4;
    // The rate of daily level growth of side-1 records.
    public int tableValue5;
    // Unit price (unused on side-0 records).
    public int tableValue16;
    // Upgrade days (unused on side-0 records).
    public int tableValue17;
    public bool ranged;
    public int attackAngle;
    public float attackRange;
    // The required building; -1 none.
    public int linkId = -1;
    public int weaponSlot;
    // A leader's special: set from its rival's second and third floats when the second is above 0.
    public bool specialFlag;
    public float specialValue;
    public float specialExtra;

    // A new record with every field but the equipment and the weapon slot.
    public UnitStats Clone()
    {
        var copy = new UnitStats();
        copy.unitName = unitName;
        copy.side = side;
        copy.unitId = unitId;
        copy.level = level;
        copy.points = points;
        copy.attackGrowth = attackGrowth;
        copy.lifeGrowth = lifeGrowth;
        copy.baseValue1 = baseValue1;
        copy.spareValue2 = spareValue2;
        copy.baseAttack = baseAttack;
        copy.baseDefence = baseDefence;
        copy.basePower = basePower;
        copy.baseSkill = baseSkill;
        copy.baseGuard = baseGuard;
        copy.baseCritical = baseCritical;
        copy.moveSpeed = moveSpeed;
        copy.baseLife = baseLife;
        copy.baseEnergy = baseEnergy;
        copy.life = life;
        copy.energy = energy;
        copy.experience = experience;
        copy.experienceTotal = experienceTotal;
        copy.levelOffset = levelOffset;
        copy.tableValue4 = tableValue4;
        copy.tableValue5 = tableValue5;
        copy.tableValue16 = tableValue16;
        copy.tableValue17 = tableValue17;
        copy.ranged = ranged;
        copy.attackAngle = attackAngle;
        copy.attackRange = attackRange;
        copy.linkId = linkId;
        copy.specialFlag = specialFlag;
        copy.specialValue = specialValue;
        copy.specialExtra = specialExtra;
        return copy;
    }

    public int GetLevelSum()
    {
        return levelOffset + level;
    }

    // Bonus b (1 to 10) of the worn parts: the main slot of the weapon slot, every side slot and
    // the third special part; special parts 1 and 2 are not worn.
    public float GetBonus(int b)
    {
        if (equipment == null)
            return 0f;
        float sum = 0f;
        PartRecord weapon = equipment.mainSlots[weaponSlot];
        if (weapon != null)
            sum = (float)(sum + weapon.stats.Value(b - 1));
        foreach (PartRecord part in equipment.sideSlots)
            if (part != null)
                sum = (float)(sum + part.stats.Value(b - 1));
        if (equipment.specialPart3 != null)
            sum = (float)(sum + equipment.specialPart3.stats.Value(b - 1));
        return sum;
    }

    public int GetPower()
    {
        return equipment == null ? (int)basePower : (int)(float)(basePower + GetBonus(3));
    }

    public int GetSkill()
    {
        return equipment == null ? (int)baseSkill : (int)(float)(baseSkill + GetBonus(4));
    }

    public int GetGuard()
    {
        return equipment == null ? (int)baseGuard : (int)(float)(baseGuard + GetBonus(5));
    }

    public int GetCritical()
    {
        return equipment == null ? (int)baseCritical : (int)(float)(baseCritical + GetBonus(6));
    }

    public int GetAttack()
    {
        if (equipment == null)
        {
            float growth = (float)(baseAttack + (float)(level * attackGrowth / 5f));
            return (int)(float)(growth + (float)(level / 2f));
        }
        float sum = (float)(baseAttack + GetBonus(1));
        return (int)(float)(sum + (float)(GetPower() / 2f));
    }

    public int GetDefence()
    {
        if (equipment == null)
            return (int)baseDefence;
        float sum = (float)(baseDefence + GetBonus(2));
        return (int)(float)(sum + (float)(GetGuard() / 4f));
    }

    // Without equipment the integer divisions come before the sum.
    public int GetMaxLife()
    {
        if (equipment == null)
            return (int)(float)((float)(baseLife + (level * lifeGrowth) / 2) + level / 2);
        float sum = (float)(baseLife + GetBonus(9));
        return (int)(float)(sum + 5 * GetGuard());
    }

    public int GetMaxEnergy()
    {
        if (equipment == null)
            return (int)baseEnergy;
        float sum = (float)(baseEnergy + GetBonus(10));
        return (int)(float)(sum + GetSkill());
    }
}
