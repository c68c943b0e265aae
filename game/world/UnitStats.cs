// A unit's record: identity, level, growth factors, base combat values, the current life and
// energy and the profile's experience. The unit tables fill one per unit type; the player's own
// profile is one. The profile's rules and the part bonuses of the getters come with the unit records.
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

    // Maximum life of a record without equipment: it grows with the level (integer divisions
    // before the sum).
    public int GetMaxLife()
    {
        return (int)(baseLife + (level * lifeGrowth) / 2 + level / 2);
    }
}
