namespace TovakEngine
{
    // Keyframed animation data.
    public sealed class AnimationClip : Object
    {
    }
}
