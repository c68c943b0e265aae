#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/RotationBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/SizeBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/SubModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/UVModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleRandom.h"
#include "Runtime/Graphics/ParticleSystem/ParticleRenderValues.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemSort.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Threads/JobScheduler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

ParticleSystem::ParticleSystem(MemoryLabel label, ObjectCreationMode mode)
    : Tovak::Component(label, mode),
      m_SizeModule(new SizeModule()),
      m_RotationModule(new RotationModule()),
      m_ColorModule(new ColorModule()),
      m_UVModule(new UVModule()),
      m_VelocityModule(new VelocityModule()),
      m_ForceModule(new ForceModule()),
      m_ClampVelocityModule(new ClampVelocityModule()),
      m_SizeBySpeedModule(new SizeBySpeedModule()),
      m_RotationBySpeedModule(new RotationBySpeedModule()),
      m_ColorBySpeedModule(new ColorBySpeedModule()),
      m_CollisionModule(new CollisionModule()),
      m_SubModule(new SubModule())
{
}

ParticleSystem::~ParticleSystem()
{
    m_SizeModule.reset();
    m_RotationModule.reset();
    m_ColorModule.reset();
    m_UVModule.reset();
    m_VelocityModule.reset();
    m_ForceModule.reset();
    m_ClampVelocityModule.reset();
    m_SizeBySpeedModule.reset();
    m_RotationBySpeedModule.reset();
    m_ColorBySpeedModule.reset();
    m_CollisionModule.reset();
    m_SubModule.reset();
    m_ActiveNode.RemoveFromList();
}

void ParticleSystem::Deactivate(int mode)
{
    Super::Deactivate(mode);
    RemoveFromActiveList();
}

ParticleSystem::SystemList& ParticleSystem::GetActiveList()
{
    static SystemList s_Active;
    return s_Active;
}

void ParticleSystem::AddToActiveList()
{
    if (!m_ActiveNode.IsInList())
        GetActiveList().PushBack(m_ActiveNode);
}

void ParticleSystem::RemoveFromActiveList()
{
    m_ActiveNode.RemoveFromList();
}

namespace
{
constexpr float kMaxStep = 0.03f;
constexpr int kMaxEventsPerSystem = 1024;

float CutTimeStep(float dt)
{
    return dt <= kMaxStep ? dt : dt / std::ceil(dt / kMaxStep);
}

float FixedDeltaTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
}

std::vector<ParticleSystem*> CopyOfList(ParticleSystem::SystemList& list)
{
    std::vector<ParticleSystem*> systems;
    for (ParticleSystem* system : list)
        systems.push_back(system);
    return systems;
}
} // namespace

float ParticleSystem::GetTimeStep(float deltaTime, bool fixedTimeStep)
{
    return fixedTimeStep ? FixedDeltaTime() : CutTimeStep(deltaTime);
}

void ParticleSystem::UpdateAllParticleSystems()
{
    const TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return;
    const float dt = time->GetDeltaTime();
    if (!(dt >= 0.0001f))
        return;
    UpdateSystems(GetActiveList(), dt, false);
}

void ParticleSystem::UpdateSystems(SystemList& list, float deltaTime, bool fixedTimeStep)
{
    UpdateSystems(list, deltaTime, fixedTimeStep, GetJobSchedulerPtr());
}

void ParticleSystem::UpdateSystems(SystemList& list, float deltaTime, bool fixedTimeStep, JobScheduler* scheduler)
{
    if (deltaTime < 0.0001f)
    {
        for (ParticleSystem* system : CopyOfList(list))
            if (system->PrepareForFrame(deltaTime))
                system->EndFrame();
        return;
    }

    // Nothing changes the list until the jobs are done and their events spawned.
    const std::vector<ParticleSystem*> systems = CopyOfList(list);
    std::vector<int> capacities(systems.size());
    std::size_t totalEvents = 0;
    for (std::size_t k = 0; k < systems.size(); ++k)
    {
        capacities[k] = std::clamp(systems[k]->EstimateSubEmitterEvents(deltaTime, fixedTimeStep), 0,
                                   kMaxEventsPerSystem);
        totalEvents += static_cast<std::size_t>(capacities[k]);
    }
    SubEmitterEvent* block = nullptr;
    if (totalEvents != 0)
    {
        const std::size_t bytes = totalEvents * sizeof(SubEmitterEvent);
        block = static_cast<SubEmitterEvent*>(AllocateWithLabel(bytes, 16, kMemGeometryTemp, 0, __FILE__, __LINE__));
        std::memset(static_cast<void*>(block), 0, bytes);
    }

    // Without a free job group the jobs run here, in list order: the same results.
    const int group = scheduler != nullptr ? scheduler->AcquireJobGroup(1) : -1;
    const float fixedDelta = FixedDeltaTime();
    std::size_t offset = 0;
    for (std::size_t k = 0; k < systems.size(); ++k)
    {
        ParticleSystem& system = *systems[k];
        if (!system.PrepareForFrame(deltaTime))
            continue;
        system.m_State.events = SubEmitterEventQueue{block != nullptr ? block + offset : nullptr, 0, capacities[k]};
        offset += static_cast<std::size_t>(capacities[k]);
        system.m_JobDeltaTime = deltaTime;
        system.m_JobFixedTimeStep = fixedTimeStep;
        system.m_JobFixedDeltaTime = fixedDelta;
        if (group < 0 || !scheduler->SubmitJob(group, &ParticleSystem::SimulateJob, &system, nullptr))
            system.Simulate();
    }
    if (group >= 0)
        scheduler->WaitForGroup(group);

    for (ParticleSystem* system : systems)
    {
        ParticleSystemState& state = system->m_State;
        if (state.events.count > 0)
            system->ProcessSubEmitterEvents(fixedTimeStep);
        state.events = SubEmitterEventQueue();
        for (bool& present : state.subPresent)
            present = false;
        state.birthSubStartDelay = 0.0f;
        state.birthSubDuration = 0.0f;
        state.birthSubLifetime = 0.0f;
    }

    for (ParticleSystem* system : CopyOfList(list))
        system->EndFrame();

    if (block != nullptr)
        FreeWithLabel(block, kMemGeometryTemp);
}

bool ParticleSystem::PrepareForFrame(float deltaTime)
{
    if (!IsActive())
        return false;
    m_State.emitByDistance = m_EmissionModule.EmitsByDistance();
    Transform* transform = GetGameObject()->QueryComponent<Transform>();
    if (transform != nullptr)
        transform->GetLocalToWorldMatrixNoScale(m_State.localToWorld);
    else
        m_State.localToWorld.SetIdentity();
    if (m_State.playing && deltaTime > 0.0001f)
    {
        const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
        m_State.emitterVelocity = m_Settings.moveWithTransform ? Vector3f(0.0f, 0.0f, 0.0f)
                                                               : (position - m_State.oldPosition) * (1.0f / deltaTime);
        m_State.oldPosition = position;
    }
    if (m_CollisionModule->GetEnabled())
        m_CollisionModule->UpdatePlanes(m_Settings, m_State);
    return true;
}

void* ParticleSystem::SimulateJob(void* system)
{
    static_cast<ParticleSystem*>(system)->Simulate();
    return nullptr;
}

void ParticleSystem::Simulate()
{
    const float scaledDt = m_JobDeltaTime * std::max(m_Settings.speed, 0.0f);
    const float step = m_JobFixedTimeStep ? m_JobFixedDeltaTime : CutTimeStep(scaledDt);
    if (!(step >= 0.00001f))
        return;
    if (m_State.playing)
    {
        m_State.accumulatedTime += scaledDt;
        if (m_State.emitByDistance && !m_State.stopEmitting)
        {
            const float length = m_Settings.lengthInSec;
            float end = m_State.time + m_State.accumulatedTime;
            end = m_Settings.looping ? std::fmod(end, length) : std::min(end, length);
            EmitForInterval(m_State.time, end, scaledDt, true);
        }
        StepLoop(step);
        UpdateMaxSize();
    }
    UpdateStorageBounds();
    if (m_State.sortMode > 1)
        SortParticlesByKey(m_Particles, Matrix4x4f::identity, m_State.sortMode);
}

void ParticleSystem::StepLoop(float step)
{
    ParticleSystemState& state = m_State;
    if (state.delayRemaining > 0.0f)
    {
        state.delayRemaining -= state.accumulatedTime;
        state.accumulatedTime = std::max(-state.delayRemaining, 0.0f);
        state.delayRemaining = std::max(state.delayRemaining, 0.0f);
    }
    const int steps = static_cast<int>(state.accumulatedTime / step);
    while (state.accumulatedTime >= step)
    {
        const float previousTime = state.time;
        AdvanceTime(step);
        // The same for every step of the frame: how far back the emitter's path reaches.
        state.stepsRemaining = steps - 1;
        if (!m_Settings.looping && state.time >= m_Settings.lengthInSec)
        {
            state.restartOnPlay = true;
            state.stopEmitting = true;
        }
        UpdateParticles(0, m_Particles.GetCount(), step);
        EmitForInterval(previousTime, state.time, step, !state.emitByDistance && !state.stopEmitting);
        state.accumulatedTime -= step;
    }
    state.stepsRemaining = 0;
}

void ParticleSystem::AdvanceTime(float step)
{
    ParticleSystemState& state = m_State;
    state.time += step;
    for (int i = 0; i < state.events.count; ++i)
        state.events.events[i].timeSinceEvent += step;
    if (m_Settings.looping)
    {
        if (state.time > m_Settings.lengthInSec)
            state.time -= m_Settings.lengthInSec;
    }
    else
    {
        state.time = std::min(state.time, m_Settings.lengthInSec);
    }
}

void ParticleSystem::UpdateModules(int first, int end, float dt)
{
    m_InitialModule.Update(m_Settings, m_State, m_Particles, first, end, dt);
    if (m_RotationModule->GetEnabled())
        m_RotationModule->Update(m_Particles, first, end);
    if (m_VelocityModule->GetEnabled())
        m_VelocityModule->Update(m_Settings, m_State, m_Particles, first, end);
    if (m_ForceModule->GetEnabled())
        m_ForceModule->Update(m_Settings, m_State, m_Particles, first, end, dt);
    if (m_ClampVelocityModule->GetEnabled())
        m_ClampVelocityModule->Update(m_Particles, first, end);
    if (m_RotationBySpeedModule->GetEnabled())
        m_RotationBySpeedModule->Update(m_Particles, first, end);
}

void ParticleSystem::UpdateParticles(int first, int end, float dt)
{
    if (end == m_Particles.GetCount() && OnlyInitialModuleMoves())
    {
        UpdateAndIntegrateInitialOnly(first, dt);
    }
    else
    {
        UpdateModules(first, end, dt);
        Integrate(first, dt);
    }
    UpdateCollisionsAndSubEmitters(first, m_Particles.GetCount(), dt);
}

bool ParticleSystem::OnlyInitialModuleMoves() const
{
    return !m_RotationModule->GetEnabled() && !m_VelocityModule->GetEnabled() && !m_ForceModule->GetEnabled() &&
           !m_ClampVelocityModule->GetEnabled() && !m_RotationBySpeedModule->GetEnabled();
}

// The initial module clears the step's animated velocity and spin and adds gravity; with no
// other module they stay zero, so integration reads neither. A particle is updated when it is
// visited, before its lifetime is checked, so a dying particle carries the same values into
// its death as in the two-pass order.
void ParticleSystem::UpdateAndIntegrateInitialOnly(int first, float dt)
{
    ParticleSystemParticles& p = m_Particles;
    const Vector3f deltaVelocity = m_InitialModule.GetGravityStep(m_Settings, m_State, dt);
    const bool gravity = deltaVelocity != Vector3f(0.0f, 0.0f, 0.0f);
    int count = p.GetCount();
    float* lifetime = p.lifetime.data();
    Vector3f* position = p.position.data();
    Vector3f* velocity = p.velocity.data();
    Vector3f* animatedVelocity = p.animatedVelocity.data();
    float* angularVelocity = p.angularVelocity.data();
    for (int i = first; i < count;)
    {
        animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
        angularVelocity[i] = 0.0f;
        if (gravity)
            velocity[i] += deltaVelocity;
        lifetime[i] -= dt;
        if (lifetime[i] < 0.0f)
        {
            KillParticle(i, count);
            continue;
        }
        position[i] += dt * velocity[i];
        ++i;
    }
    p.Resize(count);
}

void ParticleSystem::Integrate(int first, float dt)
{
    ParticleSystemParticles& p = m_Particles;
    int count = p.GetCount();
    float* lifetime = p.lifetime.data();
    Vector3f* position = p.position.data();
    const Vector3f* velocity = p.velocity.data();
    const Vector3f* animatedVelocity = p.animatedVelocity.data();
    float* rotation = p.rotation.data();
    const float* angularVelocity = p.angularVelocity.data();
    for (int i = first; i < count;)
    {
        lifetime[i] -= dt;
        if (lifetime[i] < 0.0f)
        {
            // The former last particle now sits at i and is visited next.
            KillParticle(i, count);
            continue;
        }
        const Vector3f v = velocity[i] + animatedVelocity[i];
        position[i] += dt * v;
        rotation[i] += dt * angularVelocity[i];
        ++i;
    }
    p.Resize(count);
}

void ParticleSystem::UpdateCollisionsAndSubEmitters(int first, int end, float dt)
{
    if (m_SubModule->GetEnabled())
        m_SubModule->UpdateBirth(*this, first, end, dt);
    if (m_CollisionModule->GetEnabled())
        m_CollisionModule->Update(*this, first, end, dt);
}

void ParticleSystem::KillParticle(int index, int& count)
{
    m_Particles.MoveParticle(index, count - 1);
    --count;
}

int ParticleSystem::ReserveParticles(int count)
{
    const int first = m_Particles.GetCount();
    // A negative limit from a file allows no particles.
    const long long limit = std::max(m_InitialModule.GetMaxNumParticles(), 0);
    const long long wanted = static_cast<long long>(first) + std::max(count, 0);
    m_Particles.Resize(static_cast<int>(std::min(wanted, limit)));
    return first;
}

void ParticleSystem::EmitForInterval(float t0, float t1, float dt, bool useEmissionModule)
{
    ParticleSystemState& state = m_State;
    int rateCount = 0;
    if (useEmissionModule && m_EmissionModule.GetEnabled())
    {
        const EmissionCount emitted =
            EmissionModule::GetEmissionCount(state.emission, m_EmissionModule.GetEmissionData(), state.emitterVelocity,
                                             t0, t1, dt, m_Settings.lengthInSec);
        state.emitCount = static_cast<int>(std::min<long long>(static_cast<long long>(state.emitCount) + emitted.count,
                                                               0x7FFFFFFF));
        rateCount = emitted.rateCount;
    }
    if (state.emitCount > 0)
    {
        const int first = ReserveParticles(state.emitCount);
        const Matrix4x4f& matrix = m_Settings.moveWithTransform ? Matrix4x4f::identity : state.localToWorld;
        StartParticles(state.emission, state.emitterVelocity, matrix, first, dt, t1, rateCount);
    }
    // Requests beyond the limit are dropped.
    state.emitCount = 0;
}

void ParticleSystem::StartParticles(ParticleSystemEmissionState& emissionState, const Vector3f& emitterVelocity,
                                    const Matrix4x4f& matrix, int first, float dt, float t1, int rateCount)
{
    m_InitialModule.Start(m_Settings, m_Particles, matrix, first, t1);
    if (m_ShapeModule.GetEnabled())
        m_ShapeModule.Start(m_Settings, m_State, m_Particles, matrix, first);

    const float tn = t1 / m_Settings.lengthInSec;
    const float inheritVelocity = m_InitialModule.GetInheritVelocity();
    const float stepsRemaining = static_cast<float>(m_State.stepsRemaining);
    MinMaxCurve& startSpeed = m_InitialModule.GetSpeedCurve();
    ParticleSystemParticles& p = m_Particles;
    int count = p.GetCount();
    for (int i = first; i < count;)
    {
        const int k = i - first;
        // The share of the interval the particle has already lived: rate particles are spread
        // over it, bursts and requests start at its end.
        const float m = k < rateCount ? (static_cast<float>(k) + emissionState.accumulator) * emissionState.invAmount
                                      : 0.0f;
        p.velocity[i] *= startSpeed.Evaluate(tn, RandomValueToFloat(p.randomValue[i]));
        UpdateModules(i, i + 1, m * dt);
        p.velocity[i] += inheritVelocity * emitterVelocity;
        // Back to where the emitter was when the particle was born within the frame.
        p.position[i] -= dt * (m + stepsRemaining) * emitterVelocity;
        p.lifetime[i] -= m * dt;
        if (p.lifetime[i] < 0.0f)
        {
            // The storage follows at once: a collision below kills from its real end.
            KillParticle(i, count);
            p.Resize(count);
            continue;
        }
        const float lived = m * dt;
        p.position[i] += lived * (p.velocity[i] + p.animatedVelocity[i]);
        p.rotation[i] += lived * p.angularVelocity[i];
        UpdateCollisionsAndSubEmitters(i, i + 1, lived);
        if (p.GetCount() < count)
        {
            // A collision killed it: the particle now at i is still to be started.
            count = p.GetCount();
            continue;
        }
        ++i;
    }
    p.Resize(count);
}

void ParticleSystem::UpdateMaxSize()
{
    ParticleSystemState& state = m_State;
    state.tilesX = 1;
    state.tilesY = 1;
    float maxSize = m_InitialModule.GetSizeCurve().GetScalar();
    if (m_SizeModule->GetEnabled())
        maxSize *= m_SizeModule->GetCurve().GetScalar();
    if (m_SizeBySpeedModule->GetEnabled())
        maxSize *= m_SizeBySpeedModule->GetCurve().GetScalar();
    state.maxSize = maxSize;
    if (m_UVModule->GetEnabled())
    {
        state.tilesX = m_UVModule->GetTilesX();
        state.tilesY = m_UVModule->GetTilesY();
    }
}

void ParticleSystem::UpdateStorageBounds()
{
    const int count = m_Particles.GetCount();
    if (count == 0)
    {
        m_State.bounds = MinMaxAABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        return;
    }
    const Vector3f* position = m_Particles.position.data();
    Vector3f low = position[0];
    Vector3f high = position[0];
    for (int i = 1; i < count; ++i)
    {
        const Vector3f& q = position[i];
        low = Vector3f(std::min(low.x, q.x), std::min(low.y, q.y), std::min(low.z, q.z));
        high = Vector3f(std::max(high.x, q.x), std::max(high.y, q.y), std::max(high.z, q.z));
    }
    // Half a particle's diagonal beyond the outermost positions.
    const float grow = m_State.maxSize * 1.42f * 0.5f;
    const Vector3f margin(grow, grow, grow);
    m_State.bounds = MinMaxAABB(low - margin, high + margin);
}

void ParticleSystem::EndFrame()
{
    ParticleSystemState& state = m_State;
    if (m_Particles.GetCount() == 0 && state.playing && state.stopEmitting)
    {
        state.playing = false;
        RemoveFromActiveList();
    }
}

int ParticleSystem::EstimateSubEmitterEvents(float, bool)
{
    return 0;
}

void ParticleSystem::ProcessSubEmitterEvents(bool)
{
}

void ParticleSystem::GetParticles(ParticleSystemParticle* records, int count)
{
    if (!m_Particles.usesAxisOfRotation)
        m_Particles.CreateAxisOfRotation();
    if (!m_Particles.usesEmitAccumulator)
        m_Particles.CreateEmitAccumulator();
    m_Particles.CopyToRecords(records, std::clamp(count, 0, m_Particles.GetCount()));
}

void ParticleSystem::SetParticles(const ParticleSystemParticle* records, int count)
{
    count = std::clamp(count, 0, ParticleSystemParticles::kMaxCount);
    if (!m_Particles.usesAxisOfRotation)
        m_Particles.CreateAxisOfRotation();
    if (!m_Particles.usesEmitAccumulator)
        m_Particles.CreateEmitAccumulator();
    m_Particles.Resize(count);
    m_Particles.CopyFromRecords(records, count);
    // Outside the frame the event queue has no room, so these deaths spawn nothing.
    for (int i = 0; i < count;)
    {
        if (m_Particles.lifetime[i] < 0.0f)
            KillParticle(i, count);
        else
            ++i;
    }
    m_Particles.Resize(count);
}

void ParticleSystem::UpdateRenderValues(ParticleSystemParticles& particles, ParticleRenderValues& values)
{
    const int count = particles.GetCount();
    values.color.resize(static_cast<std::size_t>(count));
    values.size.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        values.color[i] = particles.color[i];
        values.size[i] = particles.size[i];
    }
    if (m_ColorModule->GetEnabled())
        m_ColorModule->Apply(particles, values);
    if (m_ColorBySpeedModule->GetEnabled())
        m_ColorBySpeedModule->Apply(particles, values);
    if (m_SizeModule->GetEnabled())
        m_SizeModule->Apply(particles, values);
    if (m_SizeBySpeedModule->GetEnabled())
        m_SizeBySpeedModule->Apply(particles, values);
    if (m_UVModule->GetEnabled())
        m_UVModule->Apply(particles, values);
}

namespace
{
void RegisterParticleSystemClass()
{
    RegisterClassAfterBase<ParticleSystem>(&RegisterComponentClass, false);
}

void OnShapeMeshDeleted(Tovak::Component* receiver, int, MessageData&)
{
    static_cast<ParticleSystem*>(receiver)->GetShapeModule().ForgetMesh();
}

void OnShapeMeshModified(Tovak::Component* receiver, int, MessageData&)
{
    static_cast<ParticleSystem*>(receiver)->GetShapeModule().BuildTriangleTable();
}

void InitializeParticleSystemClass()
{
    RegisterMessageCallback(ParticleSystem::GetClassIDStatic(), kOnDidModifyMeshDelete, &OnShapeMeshDeleted);
    RegisterMessageCallback(ParticleSystem::GetClassIDStatic(), kOnDidModifyMesh, &OnShapeMeshModified);
    PlayerLoopHooks hooks = GetPlayerLoopHooks();
    hooks.updateParticleSystems = &ParticleSystem::UpdateAllParticleSystems;
    SetPlayerLoopHooks(hooks);
}
} // namespace

void RegisterParticleSystemCallbacks()
{
    RegisterClassCallbacks(ParticleSystem::GetClassIDStatic(), &RegisterParticleSystemClass,
                           &InitializeParticleSystemClass, nullptr);
}
