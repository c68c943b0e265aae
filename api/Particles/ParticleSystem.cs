namespace TovakEngine
{
    // A particle system.
    public sealed class ParticleSystem : Component
    {
    }
}
