using TovakEngine;

// On "Sparks": logs the live sparks every 60 frames, and at frames 120 and 240 turns every live
// spark cyan through one reused array, read and written back. It also watches the older
// particle set "Embers": logs its particles every 60 frames and turns them green at frame 150.
public class DemoParticles : MonoBehaviour
{
    const int LogEvery = 60;
    const int GreenEmbersFrame = 150;

    int m_Frames;
    ParticleSystem.Particle[] m_Sparks = new ParticleSystem.Particle[100];
    GameObject m_Embers;

    void Update()
    {
        m_Frames++;
        UpdateSparks();
        UpdateEmbers();
    }

    void UpdateSparks()
    {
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

    void UpdateEmbers()
    {
        if (m_Embers == null)
            m_Embers = GameObject.Find("Embers");
        if (m_Embers == null)
            return;
        ParticleEmitter emitter = m_Embers.particleEmitter;
        if (emitter != null && m_Frames % LogEvery == 0)
            Debug.LogObjectToString("DemoParticles: embers " + emitter.particles.Length);
        if (m_Frames == GreenEmbersFrame)
        {
            ParticleAnimator animator = (ParticleAnimator)m_Embers.GetComponent(typeof(ParticleAnimator));
            if (animator == null)
                return;
            Color green = new Color32(0, 255, 80, 255);
            float[] alphas = { 40, 200, 255, 200, 40 };
            Color[] keys = new Color[alphas.Length];
            for (int i = 0; i < keys.Length; i++)
                keys[i] = new Color(green.r, green.g, green.b, alphas[i] / 255f);
            animator.colorAnimation = keys;
        }
    }
}
