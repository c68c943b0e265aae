#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/LegacyParticle.h"
#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Math/RandomGenerator.h"
#include "Runtime/Utilities/LinkedList.h"

// The legacy emitter: owns its particles, creates them, and each frame drives the animator,
// the world collider and the renderer on its game object. Concrete kinds place the particles.
class ParticleEmitter : public Tovak::Component
{
    DECLARE_OBJECT_CLASS(ParticleEmitter, Tovak::Component, 88)
    DECLARE_OBJECT_SERIALIZE()
public:
    using EmitterList = LinkedList<ParticleEmitter>;

    ParticleEmitter(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleEmitter() override;

    void AfterLoad(int mode) override;
    void Deactivate(int mode) override;

    // The frame entry of every listed emitter; nothing for a delta below 1e-4.
    static void UpdateAllParticleSystems();
    static EmitterList& GetEmitterList();
    static void ReseedRandomGenerator(std::uint32_t seed);
    void UpdateParticleSystem(float deltaTime);
    void Emit(unsigned count, float inverseDeltaTime);
    void EmitParticle(const Vector3f& position, const Vector3f& velocity, float size, float energy,
                      const ColorRGBA32& color, float rotationDegrees, float angularVelocityDegrees);
    void ClearParticles();
    void ReadParticles(ScriptParticle* out, int start, int count);
    void WriteParticles(const ScriptParticle* in, int count);
    void ResetEmitterPositions();
    void SetEmit(bool emit);
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    // In the list exactly while the game object is active.
    void SetInUpdateList();
    bool IsInUpdateList() const { return m_ListNode.IsInList(); }

    LegacyParticleArray& GetParticles() { return m_Particles; }
    int GetParticleCount() const { return m_Particles.size(); }
    ParticleEmitterInfo& GetInfo() { return m_Info; }
    // The remembered emission positions, current and previous.
    const Vector3f& GetEmitterPosition() const { return m_EmitterPosition; }
    const Vector3f& GetPreviousEmitterPosition() const { return m_PreviousEmitterPosition; }

    bool GetEnabled() const { return m_Enabled; }
    bool GetEmit() const { return m_Emit; }
    bool GetOneShot() const { return m_OneShot; }
    void SetOneShot(bool oneShot) { m_OneShot = oneShot; }
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetUseWorldSpace(bool world) { m_UseWorldSpace = world; }
    bool GetRndRotation() const { return m_RndRotation; }
    void SetRndRotation(bool value) { m_RndRotation = value; }

    float m_MinSize = 0.1f;
    float m_MaxSize = 0.1f;
    float m_MinEnergy = 3.0f;
    float m_MaxEnergy = 3.0f;
    float m_MinEmission = 50.0f;
    float m_MaxEmission = 50.0f;
    Vector3f m_WorldVelocity{0.0f, 0.0f, 0.0f};
    Vector3f m_LocalVelocity{0.0f, 0.0f, 0.0f};
    Vector3f m_RndVelocity{0.0f, 0.0f, 0.0f};
    float m_EmitterVelocityScale = 0.05f;
    Vector3f m_TangentVelocity{0.0f, 0.0f, 0.0f};
    float m_AngularVelocity = 0.0f;    // degrees per second
    float m_RndAngularVelocity = 0.0f; // degrees per second

protected:
    // Particles first to the end of the array, from the emission's velocity offset and rotation.
    virtual void InitParticles(LegacyParticleArray& particles, const Vector3f& velocityOffset,
                               const Matrix3x3f& rotation, int first) = 0;
    void InitParticleEnergy(RandomGenerator& random, Particle& particle, float deltaTime);
    // Rotation, angular velocity, colour and size, shared by the concrete emitters.
    void InitParticleLook(RandomGenerator& random, Particle& particle);

    Vector3f m_EmitterPosition{0.0f, 0.0f, 0.0f};
    Vector3f m_PreviousEmitterPosition{0.0f, 0.0f, 0.0f};

private:
    void TimedEmit(float deltaTime);
    // The six size, energy and emission fields a file may hold as negative or NaN, made safe to
    // convert.
    void ClampLoadedRanges();

    bool m_Enabled = true;
    bool m_Emit = true;
    bool m_RndRotation = false;
    bool m_UseWorldSpace = true;
    bool m_OneShot = false;

    LegacyParticleArray m_Particles;
    ParticleEmitterInfo m_Info;
    float m_EmissionAccumulator = 0.0f;
    bool m_ResetPositions = true;
    EmitterList::Element m_ListNode{this};
};

// The emitter base's own draws (emission rates).
RandomGenerator& GetParticleEmitterRandom();

void RegisterParticleEmitterClass();
void RegisterParticleEmitterCallbacks();
