using TovakEngine;

// On "Sparks": logs the live sparks every 60 frames, and at frames 120 and 240 turns every live
// spark cyan through one reused array, read and written back.
public class DemoParticles : MonoBehaviour
{
    const int LogEvery = 60;

    int m_Frames;
    ParticleSystem.Particle[] m_Sparks = new ParticleSystem.Particle[100];

    void Update()
    {
        m_Frames++;
        ParticleSystem sparks = particleSystem;
        if (sparks == null)
            return;
        if (m_Frames % LogEvery == 0)
            Debug.LogObjectToString("DemoParticles: sparks " + sparks.particleCount);
        if (m_Frames == 120 || m_Frames == 240)
        {
            int count = sparks.GetParticles(m_Sparks);
            for (int i = 0; i < count; i++)
                m_Sparks[i].color = new Color32(0, 255, 255, 255);
            sparks.SetParticles(m_Sparks, count);
        }
    }
}
