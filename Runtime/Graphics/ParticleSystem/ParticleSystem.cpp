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
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/ParticleSystem/ParticleStepKernel.h"
#include "Runtime/Graphics/ParticleSystem/ParticleVectors.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemSort.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Threads/JobScheduler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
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

namespace
{
constexpr float kMaxStep = 0.03f;
constexpr int kMaxEventsPerSystem = 1024;
// 300 s of 0.03 s steps, 200 s of a Simulate's fixed ones: more than any frame or prewarm
// needs, and a bound on the work a huge stored speed or lifetime can ask for.
constexpr int kMaxStepsPerFrame = 10000;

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

namespace
{

template <class TransferFunction, class Module>
void TransferModule(TransferFunction& transfer, Module& module)
{
    transfer.Transfer(module, module.GetName());
    module.Validate();
}
} // namespace

template <class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Settings.lengthInSec, "lengthInSec");
    transfer.Transfer(m_Settings.startDelay, "startDelay");
    transfer.Transfer(m_Settings.speed, "speed");
    transfer.TransferUInt32(m_Settings.randomSeed, "randomSeed");
    transfer.Transfer(m_Settings.looping, "looping");
    transfer.Transfer(m_Settings.prewarm, "prewarm");
    transfer.Transfer(m_Settings.playOnAwake, "playOnAwake");
    transfer.Transfer(m_Settings.moveWithTransform, "moveWithTransform");
    TransferModule(transfer, m_InitialModule);
    TransferModule(transfer, m_ShapeModule);
    TransferModule(transfer, m_EmissionModule);
    TransferModule(transfer, *m_SizeModule);
    TransferModule(transfer, *m_RotationModule);
    TransferModule(transfer, *m_ColorModule);
    TransferModule(transfer, *m_UVModule);
    TransferModule(transfer, *m_VelocityModule);
    TransferModule(transfer, *m_ForceModule);
    TransferModule(transfer, *m_ClampVelocityModule);
    TransferModule(transfer, *m_SizeBySpeedModule);
    TransferModule(transfer, *m_RotationBySpeedModule);
    TransferModule(transfer, *m_ColorBySpeedModule);
    TransferModule(transfer, *m_CollisionModule);
    TransferModule(transfer, *m_SubModule);
    ValidateSettings();
}

IMPLEMENT_OBJECT_SERIALIZE(ParticleSystem)

void ParticleSystem::ValidateSettings()
{
    // Written as comparisons that also replace NaN.
    if (!(m_Settings.lengthInSec >= 0.1f))
        m_Settings.lengthInSec = 0.1f;
    if (!(m_Settings.startDelay >= 0.0f))
        m_Settings.startDelay = 0.0f;
    if (!(m_Settings.speed >= 0.0f))
        m_Settings.speed = 0.0f;
}

void ParticleSystem::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    m_InitialModule.SeedGenerator(m_Settings.randomSeed);
    m_ShapeModule.AfterLoad(*this, m_Settings.randomSeed);
    if (!IsActive())
        return;
    Transform* transform = GetGameObject()->QueryComponent<Transform>();
    m_State.oldPosition = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    if (IsWorldPlaying() && m_Settings.playOnAwake)
        Play(true);
    // Also when not playing: the frame still prepares it and bounds its particles.
    AddToActiveList();
}

void ParticleSystem::ResetForOwner()
{
    Super::ResetForOwner();
    Tovak::GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr || gameObject->QueryComponentByClassID(ParticleSystemRenderer::GetClassIDStatic()) != nullptr)
        return;
    std::string error;
    Tovak::Component* added = AddComponent(*gameObject, ParticleSystemRenderer::GetClassIDStatic(), nullptr, &error);
    if (added == nullptr)
    {
        LogMessage(error.c_str(), 0, TOVAK_FILE, __LINE__, kLogModeLog);
        return;
    }
    auto* renderer = static_cast<Renderer*>(added);
    // A new renderer may have no slot yet; storing at 0 would write past the list.
    if (renderer->GetMaterialCount() == 0)
        renderer->SetMaterialCount(1);
    renderer->SetMaterial(GetBuiltinMaterial("Default-Particle.mat"), 0);
}

void ParticleSystem::Play(bool autoPrewarm)
{
    ParticleSystemState& state = m_State;
    if (state.isSubEmitter)
        return;
    state.stopEmitting = false;
    state.playing = true;
    if (!state.restartOnPlay)
        return;
    if (!m_Settings.prewarm)
        state.delayRemaining = m_Settings.startDelay;
    else if (autoPrewarm && m_Settings.looping)
        Simulate(0.0f);
    state.playing = true;
    state.time = 0.0f;
    state.accumulatedTime = 0.0f;
    state.emission = ParticleSystemEmissionState();
    AddToActiveList();
}

void ParticleSystem::Stop()
{
    m_State.restartOnPlay = true;
    m_State.stopEmitting = true;
}

void ParticleSystem::Pause()
{
    m_State.playing = false;
    m_State.restartOnPlay = false;
}

void ParticleSystem::Clear()
{
    m_Particles.Resize(0);
    if (m_State.stopEmitting)
        m_State.playing = false;
    RemoveFromActiveList();
    UpdateStorageBounds();
    EndFrame();
}

void ParticleSystem::Emit(int count)
{
    if (IsStopped())
        ActivateForEmit();
    // No system holds more than the bound, so requests beyond it are dropped at once.
    const long long total = static_cast<long long>(m_State.emitCount) + std::max(count, 0);
    m_State.emitCount = static_cast<int>(std::min<long long>(total, InitialModule::kMaxParticleLimit));
}

void ParticleSystem::ActivateForEmit()
{
    m_State.playing = true;
    m_State.stopEmitting = true;
    AddToActiveList();
}

void ParticleSystem::Simulate(float t)
{
    ParticleSystemState& state = m_State;
    // A prewarm inside Play simulates without playing first.
    if (!state.playing)
        Play(false);
    const float delay = state.delayRemaining;
    state.delayRemaining = std::max(delay - t, 0.0f);
    t = std::max(t - delay, 0.0f);
    float simTime = 0.0f;
    if (!SetupSimulate(t, simTime))
        return;
    const bool wasListed = IsInActiveList();
    SystemList alone;
    alone.PushBack(m_ActiveNode);
    UpdateSystems(alone, simTime, true);
    if (m_ActiveNode.IsInList())
    {
        m_ActiveNode.RemoveFromList();
        if (wasListed)
            AddToActiveList();
    }
    state.playing = false;
    state.restartOnPlay = false;
}

bool ParticleSystem::SetupSimulate(float t, float& simTime)
{
    const float length = m_Settings.lengthInSec;
    const float life = m_InitialModule.GetLifeTimeCurve().GetScalar();
    const float f = FixedDeltaTime();
    if (!m_Settings.looping && life + length < t)
        return false;
    const float look = std::max(m_SubModule->GetEnabled() ? MaxChainLifetime(life) : 0.0f, life);
    const float r = std::fmod(t, f);
    float start = t - look - r;
    simTime = look + r;
    if (!m_Settings.prewarm)
    {
        start = std::max(start, 0.0f);
        simTime = std::min(simTime, t);
    }
    const float unwrapped = start;
    if (start < 0.0f)
        start += std::ceil(-start / length) * length;
    // A start far back (a huge lifetime) can stay negative by more than a float can add a
    // length to; the remainder is exact.
    if (start < 0.0f)
        start = std::fmod(start, length) + length;
    m_State.time = std::fmod(start, length);

    // The emission carry as counting from the cycle's start would have left it. The count is
    // bounded: a start far into a long run would otherwise take unbounded steps here.
    constexpr long long kMaxCountSteps = 1000000;
    ParticleSystemEmissionState carry;
    const Vector3f still(0.0f, 0.0f, 0.0f);
    // Compared in float before the conversion, which a huge lifetime would overflow; NaN counts none.
    const float wanted = std::fabs(unwrapped) / f;
    long long steps = kMaxCountSteps;
    if (wanted < static_cast<float>(kMaxCountSteps))
        steps = wanted >= 0.0f ? static_cast<long long>(wanted) : 0;
    float s = start;
    for (long long k = 0; k < steps; ++k)
    {
        EmissionModule::GetEmissionCount(carry, m_EmissionModule.GetEmissionData(), still, std::fmod(s, length),
                                         std::fmod(s + f, length), f, length);
        s = std::fmod(s + f, length);
    }
    m_State.emission = carry;
    m_State.emission.accumulator = (unwrapped < 0.0f ? 1.0f - carry.accumulator : carry.accumulator) + 0.0001f;
    return true;
}

float ParticleSystem::MaxChainLifetime(float base)
{
    std::vector<const ParticleSystem*> chain;
    return MaxChainLifetime(base, chain);
}

float ParticleSystem::MaxChainLifetime(float base, std::vector<const ParticleSystem*>& chain)
{
    chain.push_back(this);
    float result = 0.0f;
    for (ParticleSystem* sub : GetSubEmitters())
    {
        if (sub == nullptr)
            continue;
        if (std::find(chain.begin(), chain.end(), sub) != chain.end())
        {
            ReportSubEmitterLoop();
            continue;
        }
        const float x = base + sub->m_InitialModule.GetLifeTimeCurve().GetScalar();
        result = std::max({result, x, sub->MaxChainLifetime(x, chain)});
    }
    chain.pop_back();
    return result;
}

void ParticleSystem::ReportSubEmitterLoop()
{
    if (m_LoopReported)
        return;
    m_LoopReported = true;
    LogString(FormatString("Particle system '%s': sub-emitter chain loops back; the looping reference is ignored.",
                           GetName())
                  .c_str());
}

SubModule::SubEmitters ParticleSystem::GetSubEmitters() const
{
    return m_SubModule->GetSubEmitters();
}

void ParticleSystem::SetCurveScalar(MinMaxCurve& curve, float value)
{
    curve.SetScalar(value);
    curve.BuildCurves();
}

void ParticleSystem::SetEmissionRate(float rate)
{
    // Bounded above as a load bounds it; a negative rate is stored as given and emits nothing.
    const float bounded = rate > EmissionModule::kMaxRate ? EmissionModule::kMaxRate : rate;
    SetCurveScalar(m_EmissionModule.GetEmissionData().rate, bounded);
}

ColorRGBAf ParticleSystem::GetStartColor() const
{
    return ColorRGBAf(const_cast<InitialModule&>(m_InitialModule).GetColor().GetMaxColor());
}

void ParticleSystem::SetStartColor(const ColorRGBAf& color)
{
    m_InitialModule.GetColor().GetMaxColor() = ColorRGBA32(color);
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
        // Not cleared: an event is read only after PushSubEmitterEvent has written all of it.
        block = static_cast<SubEmitterEvent*>(AllocateWithLabel(bytes, 16, kMemGeometryTemp, 0, __FILE__, __LINE__));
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
        for (bool& valid : state.subFixedValid)
            valid = false;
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
    if (auto* renderer = GetGameObject()->QueryComponent<ParticleSystemRenderer>())
    {
        m_State.sortMode = renderer->GetSortMode();
        if (renderer->GetRenderMode() == ParticleSystemRenderMode::Mesh)
            ParticleSystemRenderer::EnsureAxisOfRotation(*this);
    }
    return true;
}

void* ParticleSystem::SimulateJob(void* system)
{
    static_cast<ParticleSystem*>(system)->Simulate();
    return nullptr;
}

void ParticleSystem::Simulate()
{
    m_BoxValid = false;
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
    // A speed or a Simulate window from a file can ask for more steps than any frame can take
    // (or than a float can count down): the time beyond the cap is dropped.
    const float most = static_cast<float>(kMaxStepsPerFrame) * step;
    if (!(state.accumulatedTime <= most))
        state.accumulatedTime = most;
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
        // The last step gathers the box of the positions as it moves them, for the bounds.
        m_GatherBox = !(state.accumulatedTime - step >= step);
        m_BoxValid = false;
        UpdateParticles(0, m_Particles.GetCount(), step);
        m_GatherBox = false;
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
    // Collisions move particles last, so their pass completes the box. The fused step marks the
    // crossings as it moves the particles and gathers those that cross no plane; otherwise the
    // collision pass does both.
    const bool collisions = m_CollisionModule->GetEnabled();
    const bool gatherBox = m_GatherBox;
    const bool gather = gatherBox && first == 0;
    m_CrossingsMarked = false;
    if (end == m_Particles.GetCount() && OnlyInitialModuleMoves())
    {
        if (collisions)
            m_GatherBox = false;
        UpdateAndIntegrateInitialOnly(first, dt);
        m_GatherBox = gatherBox;
    }
    else
    {
        UpdateModulesAndIntegrate(first, end, dt);
    }
    if (collisions && !m_CrossingsMarked)
        m_BoxValid = false;
    UpdateCollisionsAndSubEmitters(first, m_Particles.GetCount(), dt, collisions && gather);
}

void ParticleSystem::ExtendBox(int first, int end)
{
    const Vector3f* position = m_Particles.position.data();
    Vector3f low = m_BoxLow;
    Vector3f high = m_BoxHigh;
    for (int i = first; i < end; ++i)
    {
        const Vector3f& q = position[i];
        low = Vector3f(std::min(low.x, q.x), std::min(low.y, q.y), std::min(low.z, q.z));
        high = Vector3f(std::max(high.x, q.x), std::max(high.y, q.y), std::max(high.z, q.z));
    }
    m_BoxLow = low;
    m_BoxHigh = high;
}

// The modules and the integration: in one fused pass, or a block of particles at a time so that
// each module's loop finds the block's arrays in the first-level cache. Deaths wait for the end: killing moves the
// last particle, not yet updated, into the hole. They are then taken in the order the two
// separate passes took them (each index upwards, a dead particle moved into a hole at once),
// so the storage order and the death events are the same.
void ParticleSystem::UpdateModulesAndIntegrate(int first, int end, float dt)
{
    constexpr int kBlock = 256;
    ParticleSystemParticles& p = m_Particles;
    std::vector<int>& dead = m_DeadScratch;
    dead.clear();
    const bool collisions = m_CollisionModule->GetEnabled();
    bool gather = m_GatherBox && first == 0;
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f low(inf, inf, inf), high(-inf, -inf, -inf);
    // With the collision planes' crossings marked here, the box takes only the particles that
    // cross none; without, the collision pass gathers it whole.
    std::uint8_t* flags = nullptr;
    auto integrate = [&](int b, int e) {
        float* lifetime = p.lifetime.data();
        Vector3f* position = p.position.data();
        const Vector3f* velocity = p.velocity.data();
        const Vector3f* animatedVelocity = p.animatedVelocity.data();
        float* rotation = p.rotation.data();
        const float* angularVelocity = p.angularVelocity.data();
        for (int i = b; i < e; ++i)
        {
            lifetime[i] -= dt;
            if (lifetime[i] < 0.0f)
            {
                dead.push_back(i);
                continue;
            }
            const Vector3f v = velocity[i] + animatedVelocity[i];
            position[i] += dt * v;
            rotation[i] += dt * angularVelocity[i];
            if (flags != nullptr)
            {
                flags[i] = m_CollisionModule->CrossingBits(position[i], position[i] - dt * v);
                if (flags[i] != 0)
                    continue;
            }
            if (gather)
            {
                // The survivors are the particles left, wherever the deaths below move them.
                const Vector3f& q = position[i];
                low = Vector3f(std::min(low.x, q.x), std::min(low.y, q.y), std::min(low.z, q.z));
                high = Vector3f(std::max(high.x, q.x), std::max(high.y, q.y), std::max(high.z, q.z));
            }
        }
    };
    // One fused pass where every enabled module's form allows it, four particles at a time; the
    // last few through the module loops.
    ParticleStepKernel kernel;
    ParticleStepKernel::Modules modules;
    modules.initial = &m_InitialModule;
    modules.rotation = m_RotationModule->GetEnabled() ? m_RotationModule.get() : nullptr;
    modules.velocity = m_VelocityModule->GetEnabled() ? m_VelocityModule.get() : nullptr;
    modules.force = m_ForceModule->GetEnabled() ? m_ForceModule.get() : nullptr;
    modules.clamp = m_ClampVelocityModule->GetEnabled() ? m_ClampVelocityModule.get() : nullptr;
    modules.rotationBySpeed = m_RotationBySpeedModule->GetEnabled() ? m_RotationBySpeedModule.get() : nullptr;
    if (end - first >= 4 && kernel.Prepare(modules, m_Settings, m_State, dt))
    {
        if (collisions && m_CollisionModule->TakesMarkedCrossings())
        {
            flags = m_CollisionModule->GetCrossingFlags(end);
            kernel.MarkCrossings(&m_CollisionModule->GetPlane(0), m_CollisionModule->GetPlaneCount(), flags);
        }
        else if (collisions)
        {
            gather = false;
        }
        const int rest = first + ((end - first) & ~3);
        kernel.Run(p, first, rest, dead, gather, low, high);
        if (rest < end)
        {
            UpdateModules(rest, end, dt);
            integrate(rest, end);
        }
    }
    else
    {
        if (collisions)
            gather = false;
        // The module loops a block at a time, so that each finds the block's arrays in cache.
        for (int b = first; b < end; b += kBlock)
        {
            const int e = std::min(b + kBlock, end);
            UpdateModules(b, e, dt);
            integrate(b, e);
        }
    }
    if (gather)
    {
        m_BoxLow = low;
        m_BoxHigh = high;
        m_BoxValid = true;
        m_BoxCount = p.GetCount();
    }
    int count = end;
    const float* lifetime = p.lifetime.data();
    for (int d : dead)
        while (d < count && lifetime[d] < 0.0f)
        {
            // The flags follow the particle moved into the hole.
            if (flags != nullptr)
                flags[d] = flags[count - 1];
            KillParticle(d, count);
        }
    p.Resize(count);
    m_CrossingsMarked = flags != nullptr;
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
    const bool gather = m_GatherBox && first == 0;
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f low(inf, inf, inf), high(-inf, -inf, -inf);
    int i = first;
#if defined(__SSE2__)
    // Four particles at a time while none of the four dies: the arrays are walked as they lie
    // (x y z x | y z x y | z x y z), each lane doing the scalar loop's operations. A group with
    // a death takes its first particle through the loop below and the walk goes on after it.
    using ParticleVectors::V;
    const V dtV = ParticleVectors::Splat(dt);
    const V zero = _mm_setzero_ps();
    const V gravityA = _mm_setr_ps(deltaVelocity.x, deltaVelocity.y, deltaVelocity.z, deltaVelocity.x);
    const V gravityB = _mm_setr_ps(deltaVelocity.y, deltaVelocity.z, deltaVelocity.x, deltaVelocity.y);
    const V gravityC = _mm_setr_ps(deltaVelocity.z, deltaVelocity.x, deltaVelocity.y, deltaVelocity.z);
    V lowA = ParticleVectors::Splat(inf), lowB = lowA, lowC = lowA;
    V highA = ParticleVectors::Splat(-inf), highB = highA, highC = highA;
#endif
    for (;;)
    {
#if defined(__SSE2__)
        while (i + 4 <= count)
        {
            const V life = _mm_sub_ps(_mm_loadu_ps(lifetime + i), dtV);
            if (_mm_movemask_ps(_mm_cmplt_ps(life, zero)) != 0)
                break;
            _mm_storeu_ps(lifetime + i, life);
            float* cleared = &animatedVelocity[i].x;
            _mm_storeu_ps(cleared, zero), _mm_storeu_ps(cleared + 4, zero), _mm_storeu_ps(cleared + 8, zero);
            _mm_storeu_ps(angularVelocity + i, zero);
            float* v = &velocity[i].x;
            V va = _mm_loadu_ps(v), vb = _mm_loadu_ps(v + 4), vc = _mm_loadu_ps(v + 8);
            if (gravity)
            {
                va = _mm_add_ps(va, gravityA), vb = _mm_add_ps(vb, gravityB), vc = _mm_add_ps(vc, gravityC);
                _mm_storeu_ps(v, va), _mm_storeu_ps(v + 4, vb), _mm_storeu_ps(v + 8, vc);
            }
            float* q = &position[i].x;
            const V qa = _mm_add_ps(_mm_loadu_ps(q), _mm_mul_ps(dtV, va));
            const V qb = _mm_add_ps(_mm_loadu_ps(q + 4), _mm_mul_ps(dtV, vb));
            const V qc = _mm_add_ps(_mm_loadu_ps(q + 8), _mm_mul_ps(dtV, vc));
            _mm_storeu_ps(q, qa), _mm_storeu_ps(q + 4, qb), _mm_storeu_ps(q + 8, qc);
            if (gather)
            {
                lowA = _mm_min_ps(qa, lowA), lowB = _mm_min_ps(qb, lowB), lowC = _mm_min_ps(qc, lowC);
                highA = _mm_max_ps(qa, highA), highB = _mm_max_ps(qb, highB), highC = _mm_max_ps(qc, highC);
            }
            i += 4;
        }
#endif
        if (i >= count)
            break;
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
        if (gather)
        {
            // Every particle left is visited once, where it stays.
            const Vector3f& q = position[i];
            low = Vector3f(std::min(low.x, q.x), std::min(low.y, q.y), std::min(low.z, q.z));
            high = Vector3f(std::max(high.x, q.x), std::max(high.y, q.y), std::max(high.z, q.z));
        }
        ++i;
    }
    p.Resize(count);
    if (gather)
    {
#if defined(__SSE2__)
        // Lane k of the three registers holds coordinate (k, k + 1, k + 2) mod 3 of A, B, C.
        alignas(16) float lanes[6][4];
        _mm_store_ps(lanes[0], lowA), _mm_store_ps(lanes[1], lowB), _mm_store_ps(lanes[2], lowC);
        _mm_store_ps(lanes[3], highA), _mm_store_ps(lanes[4], highB), _mm_store_ps(lanes[5], highC);
        for (int k = 0; k < 12; ++k)
        {
            float* lowAxis = &low.x + k % 3;
            float* highAxis = &high.x + k % 3;
            *lowAxis = std::min(*lowAxis, lanes[k / 4][k % 4]);
            *highAxis = std::max(*highAxis, lanes[3 + k / 4][k % 4]);
        }
#endif
        m_BoxLow = low;
        m_BoxHigh = high;
        m_BoxValid = true;
        m_BoxCount = p.GetCount();
    }
}

void ParticleSystem::UpdateCollisionsAndSubEmitters(int first, int end, float dt, bool gatherBox)
{
    if (m_SubModule->GetEnabled())
        m_SubModule->UpdateBirth(*this, first, end, dt);
    if (!m_CollisionModule->GetEnabled())
        return;
    CollisionModule::Box box;
    if (m_CrossingsMarked)
    {
        // The step's pass gathered the box of the particles that cross no plane.
        box.low = m_BoxLow;
        box.high = m_BoxHigh;
        m_CrossingsMarked = false;
        m_CollisionModule->UpdateMarked(*this, first, end, dt, gatherBox ? &box : nullptr);
    }
    else
    {
        m_CollisionModule->Update(*this, first, end, dt, gatherBox ? &box : nullptr);
    }
    if (gatherBox)
    {
        m_BoxLow = box.low;
        m_BoxHigh = box.high;
        m_BoxValid = true;
        m_BoxCount = m_Particles.GetCount();
    }
}

void ParticleSystem::KillParticle(int index, int& count)
{
    if (m_State.subPresent[SubEmitterKind::Death] && m_State.events.HasRoom())
        QueueFixedSubEmitterEvent(SubEmitterKind::Death, index);
    m_Particles.MoveParticle(index, count - 1);
    --count;
}

int ParticleSystem::ReserveParticles(int count)
{
    const int first = m_Particles.GetCount();
    // A negative limit from a file allows no particles.
    const long long limit = std::clamp(m_InitialModule.GetMaxNumParticles(), 0, InitialModule::kMaxParticleLimit);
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
                                                               InitialModule::kMaxParticleLimit));
        rateCount = emitted.rateCount;
    }
    if (state.emitCount > 0)
    {
        const int first = ReserveParticles(state.emitCount);
        const Matrix4x4f& matrix = m_Settings.moveWithTransform ? Matrix4x4f::identity : state.localToWorld;
        StartParticles(state.emission, state.emitterVelocity, matrix, first, dt, t1, rateCount);
        // The new particles join the box the step gathered (a limit cut below the count
        // may also have dropped old ones: then the box is of no use).
        if (m_BoxValid)
        {
            if (first <= m_Particles.GetCount() && first == m_BoxCount)
                ExtendBox(first, m_Particles.GetCount());
            else
                m_BoxValid = false;
        }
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
    // With the initial module alone the module step is its clearing and gravity, done here
    // with the gravity looked up once.
    const bool initialOnly = OnlyInitialModuleMoves();
    const Vector3f gravity = initialOnly ? m_InitialModule.GetGravity(m_Settings, m_State) : Vector3f();
    const bool collideOrBirth = m_CollisionModule->GetEnabled() || m_SubModule->GetEnabled();
    int count = p.GetCount();
    for (int i = first; i < count;)
    {
        const int k = i - first;
        // The share of the interval the particle has already lived: rate particles are spread
        // over it, bursts and requests start at its end.
        const float m = k < rateCount ? (static_cast<float>(k) + emissionState.accumulator) * emissionState.invAmount
                                      : 0.0f;
        p.velocity[i] *= startSpeed.Evaluate(tn, RandomValueToFloat(p.randomValue[i]));
        if (initialOnly)
        {
            p.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
            p.angularVelocity[i] = 0.0f;
            const Vector3f deltaVelocity = (m * dt) * gravity;
            if (deltaVelocity != Vector3f(0.0f, 0.0f, 0.0f))
                p.velocity[i] += deltaVelocity;
        }
        else
        {
            UpdateModules(i, i + 1, m * dt);
        }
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
        if (collideOrBirth)
            UpdateCollisionsAndSubEmitters(i, i + 1, lived, false);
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
    const bool gathered = m_BoxValid;
    m_BoxValid = false;
    if (count == 0)
    {
        m_State.bounds = MinMaxAABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        return;
    }
    Vector3f low, high;
    if (gathered)
    {
        // The last step's pass over the particles gathered it already.
        low = m_BoxLow;
        high = m_BoxHigh;
    }
    else
    {
        const Vector3f* position = m_Particles.position.data();
        low = position[0];
        high = position[0];
        for (int i = 1; i < count; ++i)
        {
            const Vector3f& q = position[i];
            low = Vector3f(std::min(low.x, q.x), std::min(low.y, q.y), std::min(low.z, q.z));
            high = Vector3f(std::max(high.x, q.x), std::max(high.y, q.y), std::max(high.z, q.z));
        }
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
    Tovak::GameObject* gameObject = GetGameObject();
    auto* renderer = gameObject != nullptr ? gameObject->QueryComponent<ParticleSystemRenderer>() : nullptr;
    if (renderer == nullptr)
        return;
    AABB box(state.bounds);
    if (m_Settings.moveWithTransform)
        if (Transform* transform = gameObject->QueryComponent<Transform>())
            box = TransformAABBByPositionRotation(box, transform->GetPosition(), transform->GetRotation());
    renderer->SetParticleWorldAABB(box);
}

void ParticleSystem::OnParticleCollision(int i)
{
    if (m_State.subPresent[SubEmitterKind::Collision] && m_State.events.HasRoom())
        QueueFixedSubEmitterEvent(SubEmitterKind::Collision, i);
}

void ParticleSystem::QueueSubEmitterEvent(ParticleSystemEmissionState& emissionState, int kind, int i, float t0,
                                          float dt, float duration, float constantRate)
{
    ParticleSystemState& state = m_State;
    ParticleSystemEmissionData& data = state.subEmission[kind];
    // Only a count by distance reads the velocity; by time the count comes first, so that a
    // particle that emits nothing this step costs no transform.
    const bool byDistance = data.type == EmissionType::Distance;
    Vector3f velocity = m_Particles.velocity[i] + m_Particles.animatedVelocity[i];
    if (byDistance && m_Settings.moveWithTransform)
        velocity = state.localToWorld.MultiplyVector3(velocity);
    const EmissionCount emitted =
        EmissionModule::GetEmissionCount(emissionState, data, velocity, t0, t0 + dt, dt, duration, constantRate);
    if (emitted.count == 0)
        return;
    if (!byDistance)
    {
        QueueCountedSubEmitterEvent(emissionState, kind, i, emitted, t0, dt);
        return;
    }
    PushSubEmitterEvent(emissionState, kind, i, velocity, emitted, t0, dt);
}

void ParticleSystem::QueueCountedSubEmitterEvent(const ParticleSystemEmissionState& emissionState, int kind, int i,
                                                 const EmissionCount& emitted, float t0, float dt)
{
    Vector3f velocity = m_Particles.velocity[i] + m_Particles.animatedVelocity[i];
    if (m_Settings.moveWithTransform)
        velocity = m_State.localToWorld.MultiplyVector3(velocity);
    PushSubEmitterEvent(emissionState, kind, i, velocity, emitted, t0, dt);
}

void ParticleSystem::QueueFixedSubEmitterEvent(int kind, int i)
{
    ParticleSystemState& state = m_State;
    if (!state.subFixedValid[kind])
    {
        // Only the bursts at time 0 give particles over this short interval.
        ParticleSystemEmissionState emission;
        QueueSubEmitterEvent(emission, kind, i, 0.0f, 0.0001f, 1.0f);
        return;
    }
    // The same count for every such event of the frame, counted once from a fresh state.
    const EmissionCount& emitted = state.subFixedCount[kind];
    if (emitted.count == 0)
        return;
    Vector3f velocity = m_Particles.velocity[i] + m_Particles.animatedVelocity[i];
    if (m_Settings.moveWithTransform)
        velocity = state.localToWorld.MultiplyVector3(velocity);
    PushSubEmitterEvent(state.subFixedState[kind], kind, i, velocity, emitted, 0.0f, 0.0001f);
}

void ParticleSystem::PushSubEmitterEvent(const ParticleSystemEmissionState& emissionState, int kind, int i,
                                         const Vector3f& worldVelocity, const EmissionCount& emitted, float t0,
                                         float dt)
{
    ParticleSystemState& state = m_State;
    Vector3f position = m_Particles.position[i];
    if (m_Settings.moveWithTransform)
        position = state.localToWorld.MultiplyPoint3(position);
    SubEmitterEvent& event = state.events.events[state.events.count++];
    event.emissionState = emissionState;
    event.position = position;
    event.velocity = worldVelocity;
    event.kind = kind;
    event.count = emitted.count;
    event.rateCount = emitted.rateCount;
    event.dt = dt;
    event.t0 = t0;
    event.timeSinceEvent = 0.0f;
}

int ParticleSystem::EstimateSubEmitterEvents(float deltaTime, bool fixedTimeStep)
{
    if (!m_SubModule->GetEnabled())
        return 0;
    ParticleSystemState& state = m_State;
    const SubModule::SubEmitters subs = GetSubEmitters();
    long long n = 0;
    for (int kind = 0; kind < SubEmitterKind::Count; ++kind)
    {
        ParticleSystem* sub = subs[kind];
        if (sub == nullptr)
            continue;
        // A system would otherwise switch its own emission off for good.
        if (sub == this)
        {
            ReportSubEmitterLoop();
            continue;
        }
        state.subPresent[kind] = true;
        state.subEmission[kind] = sub->m_EmissionModule.GetEmissionData();
        // Death and collision events all count the same fixed interval from a fresh state: by
        // time, that count is the same for every event of the frame.
        state.subFixedValid[kind] = kind != SubEmitterKind::Birth && state.subEmission[kind].type == EmissionType::Time;
        if (state.subFixedValid[kind])
        {
            state.subFixedState[kind] = ParticleSystemEmissionState();
            state.subFixedCount[kind] =
                EmissionModule::GetEmissionCount(state.subFixedState[kind], state.subEmission[kind],
                                                 Vector3f(0.0f, 0.0f, 0.0f), 0.0f, 0.0001f, 0.0001f, 1.0f);
        }
        sub->m_State.stopEmitting = true;
        sub->m_State.isSubEmitter = true;
        ++n;
    }
    if (state.subPresent[SubEmitterKind::Birth])
    {
        const ParticleSystem& birth = *subs[SubEmitterKind::Birth];
        state.birthSubStartDelay = birth.m_Settings.startDelay;
        state.birthSubDuration =
            birth.m_Settings.looping ? std::numeric_limits<float>::max() : birth.m_Settings.lengthInSec;
        state.birthSubLifetime = const_cast<ParticleSystem&>(birth).m_InitialModule.GetLifeTimeCurve().GetScalar();
        // Each particle carries its own fraction of a birth particle.
        if (!m_Particles.usesEmitAccumulator)
            m_Particles.CreateEmitAccumulator();
    }
    if (n == 0)
        return 0;

    // The particles this system will hold over the frame's steps, in 64 bits: the limit is
    // not bounded above, and the result is capped anyway.
    const long long cap = kMaxEventsPerSystem;
    long long c = m_Particles.GetCount();
    long long sum = 0;
    float remaining = deltaTime;
    const float step = GetTimeStep(deltaTime, fixedTimeStep);
    const float length = m_Settings.lengthInSec;
    float t = state.time;
    ParticleSystemEmissionState scratch;
    for (int k = 0; k < kMaxStepsPerFrame && remaining >= step && step > 0.0f && n * (sum + c + 5) < cap; ++k)
    {
        remaining -= step;
        float tNext = t + step;
        float interval = step;
        if (m_Settings.looping)
        {
            tNext = std::fmod(tNext, length);
        }
        else
        {
            tNext = std::min(tNext, length);
            interval = tNext - t;
        }
        if (m_EmissionModule.GetEnabled())
            c += EmissionModule::GetEmissionCount(scratch, m_EmissionModule.GetEmissionData(), state.emitterVelocity,
                                                  t, tNext, interval, length)
                     .count;
        sum += c;
        t = tNext;
    }
    return static_cast<int>(std::min(n * (sum + c + 5), cap));
}

#if defined(__SSE2__)
namespace
{
// The look rotation along four events' velocities, one event a lane: the loop's directions and
// LookRotationToMatrix's operations in the same order, so each lane rounds as the scalar form.
void EventRotations4(const SubEmitterEvent* events, Matrix3x3f* out)
{
    using ParticleVectors::V;
    const V zero = _mm_setzero_ps();
    const V one = ParticleVectors::Splat(1.0f);
    const V minLength = ParticleVectors::Splat(0.00001f);
    const V signless = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const V vx = _mm_setr_ps(events[0].velocity.x, events[1].velocity.x, events[2].velocity.x, events[3].velocity.x);
    const V vy = _mm_setr_ps(events[0].velocity.y, events[1].velocity.y, events[2].velocity.y, events[3].velocity.y);
    const V vz = _mm_setr_ps(events[0].velocity.z, events[1].velocity.z, events[2].velocity.z, events[3].velocity.z);
    auto length = [](V x, V y, V z) {
        return _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
    };
    const V speed = length(vx, vy, vz);
    const V moving = _mm_cmpgt_ps(speed, minLength);
    const V dx = _mm_and_ps(moving, _mm_div_ps(vx, speed));
    const V dy = _mm_and_ps(moving, _mm_div_ps(vy, speed));
    const V dz = _mm_and_ps(moving, _mm_div_ps(vz, speed));
    // up = c (0, 1, 0) + (1 − c) (0, 0, 1), formed as the vector sum forms it.
    const V c = _mm_and_ps(dz, signless);
    const V rest = _mm_sub_ps(one, c);
    const V upX = _mm_add_ps(_mm_mul_ps(c, zero), _mm_mul_ps(rest, zero));
    const V upY = _mm_add_ps(c, _mm_mul_ps(rest, zero));
    const V upZ = _mm_add_ps(_mm_mul_ps(c, zero), rest);
    const V viewLength = length(dx, dy, dz);
    V failed = _mm_cmplt_ps(viewLength, minLength);
    const V zx = _mm_div_ps(dx, viewLength), zy = _mm_div_ps(dy, viewLength), zz = _mm_div_ps(dz, viewLength);
    V xx = _mm_sub_ps(_mm_mul_ps(upY, zz), _mm_mul_ps(upZ, zy));
    V xy = _mm_sub_ps(_mm_mul_ps(upZ, zx), _mm_mul_ps(upX, zz));
    V xz = _mm_sub_ps(_mm_mul_ps(upX, zy), _mm_mul_ps(upY, zx));
    const V xLength = length(xx, xy, xz);
    failed = _mm_or_ps(failed, _mm_cmplt_ps(xLength, minLength));
    xx = _mm_div_ps(xx, xLength), xy = _mm_div_ps(xy, xLength), xz = _mm_div_ps(xz, xLength);
    const V yx = _mm_sub_ps(_mm_mul_ps(zy, xz), _mm_mul_ps(zz, xy));
    const V yy = _mm_sub_ps(_mm_mul_ps(zz, xx), _mm_mul_ps(zx, xz));
    const V yz = _mm_sub_ps(_mm_mul_ps(zx, xy), _mm_mul_ps(zy, xx));
    const V square = _mm_add_ps(_mm_add_ps(_mm_mul_ps(yx, yx), _mm_mul_ps(yy, yy)), _mm_mul_ps(yz, yz));
    const V unit = _mm_cmplt_ps(_mm_and_ps(_mm_sub_ps(square, one), signless), ParticleVectors::Splat(0.000001f));
    failed = _mm_or_ps(failed, _mm_andnot_ps(unit, _mm_castsi128_ps(_mm_set1_epi32(-1))));
    alignas(16) float basis[9][4];
    const V columns[9] = {xx, xy, xz, yx, yy, yz, zx, zy, zz};
    for (int e = 0; e < 9; ++e)
        _mm_store_ps(basis[e], columns[e]);
    const int failedLanes = _mm_movemask_ps(failed);
    for (int lane = 0; lane < 4; ++lane)
    {
        if ((failedLanes >> lane & 1) != 0)
        {
            out[lane].SetIdentity();
            continue;
        }
        for (int e = 0; e < 9; ++e)
            out[lane][e] = basis[e][lane];
    }
}
} // namespace
#endif

void ParticleSystem::ProcessSubEmitterEvents(bool fixedTimeStep)
{
    ParticleSystemState& state = m_State;
    const int eventCount = state.events.count;
    // Each event's rotation first, in a pass of its own: the square roots and divisions of one
    // event do not wait on the next, while the spawning below does (it grows the same storage).
    std::vector<Matrix3x3f>& rotations = m_EventRotations;
    rotations.resize(static_cast<std::size_t>(eventCount));
    int r = 0;
#if defined(__SSE2__)
    for (; r + 4 <= eventCount; r += 4)
        EventRotations4(state.events.events + r, rotations.data() + r);
#endif
    for (; r < eventCount; ++r)
    {
        const Vector3f& eventVelocity = state.events.events[r].velocity;
        const float speed = Magnitude(eventVelocity);
        const Vector3f direction = speed > 0.00001f ? eventVelocity / speed : Vector3f(0.0f, 0.0f, 0.0f);
        const float c = std::fabs(direction.z);
        const Vector3f up = c * Vector3f(0.0f, 1.0f, 0.0f) + (1.0f - c) * Vector3f(0.0f, 0.0f, 1.0f);
        if (!LookRotationToMatrix(direction, up, rotations[r]))
            rotations[r].SetIdentity();
    }
    // Each sub-emitter's inverse once for all its events: its transform does not change here.
    Matrix4x4f worldToLocal[SubEmitterKind::Count];
    bool inverted[SubEmitterKind::Count] = {false, false, false};
    // Each kind's system looked up once, not once an event: spawning loads or destroys nothing.
    const SubModule::SubEmitters subs = GetSubEmitters();
    // Events spawned into the same sub-emitter that catch up the same steps are caught up
    // together, where that changes nothing: the sub-emitter moves each particle on its own
    // (the initial module alone, no collisions, no events of its own), and only the last event
    // of the run may lose particles, since a death moves the last particle into the hole.
    CatchUpRun run;
    for (int k = 0; k < eventCount; ++k)
    {
        SubEmitterEvent& event = state.events.events[k];
        ParticleSystem* sub = event.kind >= 0 && event.kind < SubEmitterKind::Count ? subs[event.kind] : nullptr;
        if (sub == nullptr || sub == this || event.count <= 0)
            continue;
        const float step = GetTimeStep(event.timeSinceEvent, fixedTimeStep);
        int steps = 0;
        if (step > 0.0001f)
            while (event.timeSinceEvent >= step)
            {
                event.timeSinceEvent -= step;
                ++steps;
            }
        if (run.sub != nullptr && (run.sub != sub || run.steps != steps || run.step != step))
            run.Finish();
        // A full sub-emitter takes none of the event's particles: nothing below would change.
        const int first = sub->ReserveParticles(event.count);
        if (first >= sub->m_Particles.GetCount())
        {
            if (first == 0)
                sub->ActivateForEmit();
            continue;
        }
        const Matrix3x3f& rotation = rotations[k];
        Vector3f velocity = event.velocity;
        Matrix4x4f matrix;
        const bool local = sub->m_Settings.moveWithTransform;
        if (local && !inverted[event.kind])
        {
            InvertMatrix3x4(sub->m_State.localToWorld, worldToLocal[event.kind]);
            inverted[event.kind] = true;
        }
        if (sub->m_ShapeModule.GetEnabled())
        {
            // The shape reads the whole frame.
            matrix = Matrix4x4f(rotation);
            matrix.Get(0, 3) = event.position.x;
            matrix.Get(1, 3) = event.position.y;
            matrix.Get(2, 3) = event.position.z;
            if (local)
                matrix = worldToLocal[event.kind] * matrix;
        }
        else
        {
            // The initial module reads only the origin and the forward axis: the same values
            // as the columns of the whole product, element for element.
            const Vector3f forward(rotation.Get(0, 2), rotation.Get(1, 2), rotation.Get(2, 2));
            const Vector3f axis = local ? worldToLocal[event.kind].MultiplyVector3(forward) : forward;
            const Vector3f origin = local ? worldToLocal[event.kind].MultiplyPoint3(event.position) : event.position;
            matrix.SetZero();
            matrix.Get(0, 2) = axis.x;
            matrix.Get(1, 2) = axis.y;
            matrix.Get(2, 2) = axis.z;
            matrix.Get(0, 3) = origin.x;
            matrix.Get(1, 3) = origin.y;
            matrix.Get(2, 3) = origin.z;
            matrix.Get(3, 3) = 1.0f;
        }
        if (local)
            velocity = worldToLocal[event.kind].MultiplyVector3(velocity);
        float t = event.t0;
        if (sub->m_Settings.looping)
            t = std::fmod(t, sub->m_Settings.lengthInSec);
        ParticleSystemEmissionState emission = event.emissionState;
        sub->StartParticles(emission, velocity, matrix, first, event.dt, t, event.rateCount);
        if (first == 0)
            sub->ActivateForEmit();
        if (steps == 0)
            continue;
        if (!sub->MovesEachParticleAlone())
        {
            for (int s = 0; s < steps; ++s)
                sub->UpdateParticles(first, sub->m_Particles.GetCount(), step);
            continue;
        }
        if (run.sub == nullptr)
            run = CatchUpRun{sub, first, steps, step};
        if (sub->LosesParticlesWithin(first, steps, step))
            run.Finish();
    }
    run.Finish();
}

void ParticleSystem::CatchUpRun::Finish()
{
    if (sub != nullptr)
        for (int s = 0; s < steps; ++s)
            sub->UpdateParticles(first, sub->m_Particles.GetCount(), step);
    sub = nullptr;
}

bool ParticleSystem::MovesEachParticleAlone() const
{
    return OnlyInitialModuleMoves() && !m_CollisionModule->GetEnabled() && !m_SubModule->GetEnabled();
}

bool ParticleSystem::LosesParticlesWithin(int first, int steps, float step) const
{
    // The lifetimes counted down as the steps count them.
    const float* lifetime = m_Particles.lifetime.data();
    for (int i = first; i < m_Particles.GetCount(); ++i)
    {
        float left = lifetime[i];
        for (int s = 0; s < steps; ++s)
        {
            left -= step;
            if (left < 0.0f)
                return true;
        }
    }
    return false;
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
    // No more than the most any system may hold; the records beyond are ignored.
    count = std::clamp(count, 0, InitialModule::kMaxParticleLimit);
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
