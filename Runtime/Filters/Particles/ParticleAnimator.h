#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/LegacyParticle.h"
#include "Runtime/Math/ColorRGBA.h"

// Ages, colours, pushes and grows the particles of the legacy emitter on its game object, and
// can destroy the game object once they are gone. The emitter's update drives it.
class ParticleAnimator : public Tovak::Component
{
    DECLARE_OBJECT_CLASS(ParticleAnimator, Tovak::Component, 12)
    DECLARE_OBJECT_SERIALIZE()
public:
    ParticleAnimator(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleAnimator() override;

    static void ReseedRandomGenerator(std::uint32_t seed);

    void UpdateAnimator(LegacyParticleArray& particles, ParticleEmitterInfo& info, float deltaTime);
    bool ShouldAutodestruct(const ParticleEmitterInfo& info) const;
    void GetColorAnimation(ColorRGBAf* out) const;
    void SetColorAnimation(const ColorRGBAf* colors);

    // Off 0, on before any particle was animated 1, on since 2.
    int GetAutodestructState() const { return m_Autodestruct; }
    bool GetAutodestruct() const { return m_Autodestruct != 0; }
    void SetAutodestruct(bool on) { m_Autodestruct = on ? (m_Autodestruct != 0 ? m_Autodestruct : 1) : 0; }
    // Replaces the state, an advanced one too.
    void SetAutodestructState(int state) { m_Autodestruct = state; }

    bool m_DoesAnimateColor = true;
    ColorRGBA32 m_ColorAnimation[5] = {ColorRGBA32(255, 255, 255, 10), ColorRGBA32(255, 255, 255, 180),
                                       ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 180),
                                       ColorRGBA32(255, 255, 255, 10)};
    Vector3f m_WorldRotationAxis{0.0f, 0.0f, 0.0f};
    Vector3f m_LocalRotationAxis{0.0f, 0.0f, 0.0f};
    float m_SizeGrow = 0.0f;
    Vector3f m_RndForce{0.0f, 0.0f, 0.0f};
    Vector3f m_Force{0.0f, 0.0f, 0.0f};
    float m_Damping = 1.0f;
    bool m_StopSimulation = false;

private:
    void AnimateParticles(LegacyParticleArray& particles, ParticleEmitterInfo& info, float deltaTime);

    int m_Autodestruct = 0;
};

void RegisterParticleAnimatorCallbacks();
