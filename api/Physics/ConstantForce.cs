namespace TovakEngine
{
    // A force applied to a rigid body every physics step.
    public sealed class ConstantForce : Behaviour
    {
    }
}
