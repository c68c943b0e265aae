namespace TovakEngine
{
    // Emits the particles of the older particle system.
    public class ParticleEmitter : Component
    {
    }
}
