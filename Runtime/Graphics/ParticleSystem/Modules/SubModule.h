#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemState.h"

#include <array>

class ParticleSystem;

// Names the systems that emit from living, dying and colliding particles.
class SubModule : public ParticleSystemModule
{
public:
    using SubEmitters = std::array<ParticleSystem*, SubEmitterKind::Count>;

    SubModule() : ParticleSystemModule(false) {}

    const char* GetName() const override { return "SubModule"; }

    // The live system of a kind, loading it when needed; null for none.
    ParticleSystem* GetSubEmitter(int kind) const;
    SubEmitters GetSubEmitters() const;
    // The earlier of two equal entries is cleared, so a walk visits each system once.
    static void RemoveDuplicates(SubEmitters& subs);

    PPtr<ParticleSystem> GetReference(int kind) const { return m_SubEmitters[kind]; }
    void SetReference(int kind, PPtr<ParticleSystem> system) { m_SubEmitters[kind] = system; }

    // In the job, each step before the collision module: a birth event per living particle.
    void UpdateBirth(ParticleSystem& system, int first, int end, float dt);

    static const char* GetTypeString() { return "SubModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "enabled");
        transfer.Align();
        transfer.Transfer(m_SubEmitters[SubEmitterKind::Birth], "subEmitterBirth");
        transfer.Transfer(m_SubEmitters[SubEmitterKind::Death], "subEmitterDeath");
        transfer.Transfer(m_SubEmitters[SubEmitterKind::Collision], "subEmitterCollision");
    }

private:
    PPtr<ParticleSystem> m_SubEmitters[SubEmitterKind::Count];
};
