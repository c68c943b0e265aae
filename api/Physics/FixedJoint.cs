namespace TovakEngine
{
    // Welds two bodies together.
    public sealed class FixedJoint : Joint
    {
    }
}
