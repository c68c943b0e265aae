using TovakEngine;

// Slows every clip of its object and its children to a quarter of its speed, once, when it
// starts: the game's clips are authored for that rate (the model's clip waits, the effects and
// the trail all assume it). Clips or components added later keep their speed.
public class AnimationSpeedSetter : MonoBehaviour
{
    public const float ClipSpeed = 0.25f;

    void Start()
    {
        var own = (Animation)GetComponent(typeof(Animation));
        if (own != null)
            SetSpeed(own);
        foreach (Component found in GetComponentsInChildren(typeof(Animation), true))
            SetSpeed((Animation)found);
    }

    static void SetSpeed(Animation animation)
    {
        foreach (AnimationState state in animation)
            state.speed = ClipSpeed;
    }
}
