#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/ParticleSystem/Modules/EmissionModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/SubModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Utilities/LinkedList.h"

#include <memory>
#include <vector>

class ClampVelocityModule;
class CollisionModule;
class ColorBySpeedModule;
class ColorModule;
class ForceModule;
class JobScheduler;
class RotationBySpeedModule;
class RotationModule;
class SizeBySpeedModule;
class SizeModule;
class UVModule;
class VelocityModule;
struct ParticleRenderValues;

// The modular particle system: emits, simulates and kills particles in world space or in its
// transform's space. Every frame the main thread prepares each listed system, one job per
// system simulates it, and the main thread then spawns sub-emitter particles and hands the
// bounds on. A job touches only its own system.
class ParticleSystem : public Tovak::Component
{
    DECLARE_OBJECT_CLASS(ParticleSystem, Tovak::Component, 198)
    DECLARE_OBJECT_SERIALIZE()
public:
    using SystemList = LinkedList<ParticleSystem>;

    ParticleSystem(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleSystem() override;

    void Deactivate(int mode) override;
    void AfterLoad(int mode) override;
    // Gives the game object a particle renderer drawing the built-in particle material.
    void ResetForOwner() override;

    // Playback. A sub-emitter ignores Play: it plays only through its parent.
    void Play(bool autoPrewarm = true);
    void Stop();
    void Pause();
    void Clear();
    bool IsStopped() const { return !m_State.playing && m_State.restartOnPlay; }
    bool IsAlive() const { return !IsStopped() || m_Particles.GetCount() > 0; }
    // The particles start at the next simulation step.
    void Emit(int count);
    // Fast-forwards by t seconds in fixed steps and leaves the system paused there.
    void Simulate(float t);
    // A stopped system plays with its own emission off and joins the active list.
    void ActivateForEmit();
    // The window that can still hold living particles at time t: its length, with the cycle
    // time and the emission carry set for its start; false when everything would be over.
    bool SetupSimulate(float t, float& simTime);
    // The longest a particle and its sub-emitter descendants can live after base seconds.
    float MaxChainLifetime(float base);

    SubModule::SubEmitters GetSubEmitters() const;
    // In the job: a sub-emitter event from particle i, when the kind is present and there is room.
    // constantRate: the sub-emitter's rate when EmissionModule::ConstantRate found one.
    void QueueSubEmitterEvent(ParticleSystemEmissionState& emissionState, int kind, int i, float t0, float dt,
                              float duration, float constantRate = -1.0f);
    // In the job: an event from particle i whose count is known, when the kind is present and
    // there is room (time-based counts: the velocity is read for the frame only).
    void QueueCountedSubEmitterEvent(const ParticleSystemEmissionState& emissionState, int kind, int i,
                                     const EmissionCount& emitted, float t0, float dt);
    // In the job: the collision module's hook for particle i.
    void OnParticleCollision(int i);

    // The player loop's particle stage: nothing when the frame's delta is below 1e-4.
    static void UpdateAllParticleSystems();
    // The process's scheduler, or the main thread when there is none.
    static void UpdateSystems(SystemList& systems, float deltaTime, bool fixedTimeStep);
    static void UpdateSystems(SystemList& systems, float deltaTime, bool fixedTimeStep, JobScheduler* scheduler);
    // The systems the frame updates.
    static SystemList& GetActiveList();
    // fixed: the time manager's fixed delta; else dt cut into equal steps of at most 0.03 s.
    static float GetTimeStep(float deltaTime, bool fixedTimeStep);

    void AddToActiveList();
    void RemoveFromActiveList();
    bool IsInActiveList() const { return m_ActiveNode.IsInList(); }

    // Main-thread frame steps; PrepareForFrame is false, and does nothing, while inactive.
    bool PrepareForFrame(float deltaTime);
    void EndFrame();
    // The frame's work of one system on the job's delta; also the body of SimulateJob.
    void Simulate();
    static void* SimulateJob(void* system);

    // Used by the modules and the sub-emitters.
    void UpdateParticles(int first, int end, float dt);
    void KillParticle(int index, int& count);
    int ReserveParticles(int count);
    void EmitForInterval(float t0, float t1, float dt, bool useEmissionModule);
    void StartParticles(ParticleSystemEmissionState& emissionState, const Vector3f& emitterVelocity,
                        const Matrix4x4f& matrix, int first, float dt, float t1, int rateCount);
    void UpdateMaxSize();
    void UpdateStorageBounds();
    int EstimateSubEmitterEvents(float deltaTime, bool fixedTimeStep);
    void ProcessSubEmitterEvents(bool fixedTimeStep);

    // The caller limits count to the records it has (and, for GetParticles, to the particles);
    // SetParticles keeps at most InitialModule::kMaxParticleLimit of them.
    void GetParticles(ParticleSystemParticle* records, int count);
    void SetParticles(const ParticleSystemParticle* records, int count);
    void UpdateRenderValues(ParticleSystemParticles& particles, ParticleRenderValues& values);

    ParticleSystemParticles& GetParticles() { return m_Particles; }
    int GetParticleCount() const { return m_Particles.GetCount(); }
    ParticleSystemSettings& GetSettings() { return m_Settings; }
    ParticleSystemState& GetState() { return m_State; }
    InitialModule& GetInitialModule() { return m_InitialModule; }
    ShapeModule& GetShapeModule() { return m_ShapeModule; }
    EmissionModule& GetEmissionModule() { return m_EmissionModule; }
    SizeModule& GetSizeModule() { return *m_SizeModule; }
    RotationModule& GetRotationModule() { return *m_RotationModule; }
    ColorModule& GetColorModule() { return *m_ColorModule; }
    UVModule& GetUVModule() { return *m_UVModule; }
    VelocityModule& GetVelocityModule() { return *m_VelocityModule; }
    ForceModule& GetForceModule() { return *m_ForceModule; }
    ClampVelocityModule& GetClampVelocityModule() { return *m_ClampVelocityModule; }
    SizeBySpeedModule& GetSizeBySpeedModule() { return *m_SizeBySpeedModule; }
    RotationBySpeedModule& GetRotationBySpeedModule() { return *m_RotationBySpeedModule; }
    ColorBySpeedModule& GetColorBySpeedModule() { return *m_ColorBySpeedModule; }
    CollisionModule& GetCollisionModule() { return *m_CollisionModule; }
    SubModule& GetSubModule() { return *m_SubModule; }
    float GetJobDeltaTime() const { return m_JobDeltaTime; }

    // What the managed properties read and write; setters store without the load-time clamps,
    // except the bounds on counts (a rate at most EmissionModule::kMaxRate).
    void SetEmissionRate(float rate);
    void SetStartLifetime(float value) { SetCurveScalar(m_InitialModule.GetLifeTimeCurve(), value); }
    void SetStartSpeed(float value) { SetCurveScalar(m_InitialModule.GetSpeedCurve(), value); }
    void SetStartSize(float value) { SetCurveScalar(m_InitialModule.GetSizeCurve(), value); }
    void SetStartRotation(float value) { SetCurveScalar(m_InitialModule.GetRotationCurve(), value); }
    ColorRGBAf GetStartColor() const;
    void SetStartColor(const ColorRGBAf& color);

private:
    static void SetCurveScalar(MinMaxCurve& curve, float value);
    // The clamps every transfer pass ends with.
    void ValidateSettings();
    float MaxChainLifetime(float base, std::vector<const ParticleSystem*>& chain);
    // Once per system: a sub-emitter reference closes a loop.
    void ReportSubEmitterLoop();
    void StepLoop(float step);
    void AdvanceTime(float step);
    void UpdateModules(int first, int end, float dt);
    void UpdateModulesAndIntegrate(int first, int end, float dt);
    // The gathered box grown by the positions of particles [first, end).
    void ExtendBox(int first, int end);
    // The modules and the integration in one pass when only the initial module acts on particles.
    bool OnlyInitialModuleMoves() const;
    // A step changes each particle by itself alone: no collisions, no events, no module that
    // reads anything but the particle.
    bool MovesEachParticleAlone() const;
    // A particle from first on would die within the steps.
    bool LosesParticlesWithin(int first, int steps, float step) const;
    // Sub-emitter particles from first to the storage's end, due the same catch-up steps.
    struct CatchUpRun
    {
        ParticleSystem* sub = nullptr;
        int first = 0;
        int steps = 0;
        float step = 0.0f;
        void Finish();
    };
    void UpdateAndIntegrateInitialOnly(int first, float dt);
    // With gatherBox (first 0), the collision pass leaves the box of every particle.
    void UpdateCollisionsAndSubEmitters(int first, int end, float dt, bool gatherBox);
    // A death or collision event: the sub-emitter's bursts at time 0 over 1e-4 s.
    void QueueFixedSubEmitterEvent(int kind, int i);
    void PushSubEmitterEvent(const ParticleSystemEmissionState& emissionState, int kind, int i,
                             const Vector3f& worldVelocity, const EmissionCount& emitted, float t0, float dt);

    ParticleSystemParticles m_Particles;
    ParticleSystemSettings m_Settings;
    ParticleSystemState m_State;
    InitialModule m_InitialModule;
    ShapeModule m_ShapeModule;
    EmissionModule m_EmissionModule;
    std::unique_ptr<SizeModule> m_SizeModule;
    std::unique_ptr<RotationModule> m_RotationModule;
    std::unique_ptr<ColorModule> m_ColorModule;
    std::unique_ptr<UVModule> m_UVModule;
    std::unique_ptr<VelocityModule> m_VelocityModule;
    std::unique_ptr<ForceModule> m_ForceModule;
    std::unique_ptr<ClampVelocityModule> m_ClampVelocityModule;
    std::unique_ptr<SizeBySpeedModule> m_SizeBySpeedModule;
    std::unique_ptr<RotationBySpeedModule> m_RotationBySpeedModule;
    std::unique_ptr<ColorBySpeedModule> m_ColorBySpeedModule;
    std::unique_ptr<CollisionModule> m_CollisionModule;
    std::unique_ptr<SubModule> m_SubModule;
    // What the frame hands the job: its delta (1 until the first frame), whether it is a fixed
    // step, and the fixed delta read on the main thread.
    float m_JobDeltaTime = 1.0f;
    bool m_JobFixedTimeStep = false;
    float m_JobFixedDeltaTime = 0.02f;
    SystemList::Element m_ActiveNode{this};
    // The step's dead particles, kept between steps so that it is allocated once.
    std::vector<int> m_DeadScratch;
    // The frame's sub-emitter event rotations, kept between frames for the same reason.
    std::vector<Matrix3x3f> m_EventRotations;
    // The box of the positions the frame's last step gathered while it moved them (and the
    // particles it was gathered over), so that the bounds need no pass of their own; valid
    // until something else moves or drops particles.
    bool m_GatherBox = false;
    bool m_BoxValid = false;
    // The step's pass marked the collision planes' crossings for the collision pass.
    bool m_CrossingsMarked = false;
    int m_BoxCount = 0;
    Vector3f m_BoxLow;
    Vector3f m_BoxHigh;
    bool m_LoopReported = false;
};

void RegisterParticleSystemCallbacks();
