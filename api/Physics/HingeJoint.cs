namespace TovakEngine
{
    // A joint rotating around one axis.
    public sealed class HingeJoint : Joint
    {
    }
}
