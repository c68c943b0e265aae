#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/LegacyParticle.h"

// Bounces the legacy emitter's particles off the scene's colliders: one ray along each
// particle's last step, after the animator has moved it.
class WorldParticleCollider : public Tovak::Component
{
    DECLARE_OBJECT_CLASS(WorldParticleCollider, Tovak::Component, 76)
    DECLARE_OBJECT_SERIALIZE()
public:
    WorldParticleCollider(MemoryLabel label, ObjectCreationMode mode);
    ~WorldParticleCollider() override;

    void ResetDefaults() override;
    void UpdateParticleCollisions(LegacyParticleArray& particles, ParticleEmitterInfo& info, float deltaTime);

    float m_BounceFactor = 0.5f;
    float m_CollisionEnergyLoss = 0.0f;
    std::uint32_t m_CollidesWith = 0xFFFFFFFFu;
    bool m_SendCollisionMessage = false;
    float m_MinKillVelocity = 0.0f;
};

void RegisterWorldParticleColliderCallbacks();
