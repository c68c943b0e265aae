// A unit's record: level, experience, points and combat values; the player's own profile is one.
// Its fields and rules come with the unit records.
public class UnitStats
{
    // The home state whose parts the profile wears.
    public HomeState equipment;
}
