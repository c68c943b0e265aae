using TovakEngine;

// Plays a unit's effects. Its effects come with the curve tables.
public class EffectAnimator : MonoBehaviour
{
    public void Attach(Transform parent) { }
}
