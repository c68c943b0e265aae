// What the battle units do, for a listener that shows or checks it (the world demo, tests); the
// game sets none.
public class BattleLog
{
    // A strike that landed: the attacker's serial or -1, the struck unit's, what it lost and the
    // life it has left.
    public virtual void Hit(int attacker, int struck, float dealt, float life) { }
    public virtual void Died(int unit, int side) { }
    public virtual void Experience(float amount, bool levelled) { }
    // The hero's next target after a kill.
    public virtual void TargetChosen(int unit, int target) { }
    public virtual void Removed(int unit) { }
}
