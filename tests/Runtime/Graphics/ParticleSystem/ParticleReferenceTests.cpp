// The frame step of the modular particle system against a reference: the step as it was written
// before it was made fast (one pass per module, a bounds pass, the sub-emitter count and frame
// built per event), kept here unchanged. Both run the same systems for 200 steps and must agree
// on every particle.
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Dynamics/PhysicsManager.h"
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
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemSort.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Graphics/ParticleSystem/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace Reference
{
// The step as it stood, through the systems' public parts. The modules' own Update functions
// are shared: their arithmetic is what both paths must keep.
constexpr float kMaxStep = 0.03f;
// Ceiling on each system's share of the event block in UpdateSystems. A system whose estimate is
// higher gets 1024 slots, and events that find no room are dropped by the HasRoom tests.
constexpr int kMaxEventsPerSystem = 1024;
// Bounds the loop in StepLoop: time beyond 10000 steps is cut off rather than simulated, which
// also keeps the step count well inside an int.
constexpr int kMaxStepsPerFrame = 10000;

// Splits a long frame into equal steps of at most kMaxStep instead of full steps and a remainder.
// A dt of 0.04 gives ceil(1.33) = 2 and so a step of 0.02, while 0.025 comes back unchanged. Both
// the frame and the catch-up of sub-emitter events cut their time this way.
float CutTimeStep(float dt)
{
    return dt <= kMaxStep ? dt : dt / std::ceil(dt / kMaxStep);
}

// Counts what the sub-emitter emits over t0 to t0 + dt and, if that is anything, fills the next
// slot of the system's event queue. The caller must have checked HasRoom, as the slot is taken
// without a test. The particle must still be in slot i, because position and velocity are read
// from there.
void QueueSubEmitterEvent(ParticleSystem& s, ParticleSystemEmissionState& emissionState, int kind, int i, float t0,
                          float dt, float duration)
{
    ParticleSystemState& state = s.GetState();
    ParticleSystemParticles& p = s.GetParticles();
    Vector3f position = p.position[i];
    Vector3f velocity = p.velocity[i] + p.animatedVelocity[i];
    // Events are stored in world space whatever space the parent simulates in, so
    // ProcessSubEmitterEvents needs to know only the space of the sub-emitter.
    if (s.GetSettings().moveWithTransform)
    {
        position = state.localToWorld.MultiplyPoint3(position);
        velocity = state.localToWorld.MultiplyVector3(velocity);
    }
    // The count works on the caller's emissionState. The event then copies it after the count, so
    // that StartParticles can place the particles with the same accumulator, and UpdateBirth reads
    // the accumulator back from it.
    const EmissionCount emitted =
        EmissionModule::GetEmissionCount(emissionState, state.subEmission[kind], velocity, t0, t0 + dt, dt, duration);
    // An interval that emits nothing takes no slot, so the limited queue is spent only on events
    // that spawn particles.
    if (emitted.count == 0)
        return;
    SubEmitterEvent& event = state.events.events[state.events.count++];
    event.emissionState = emissionState;
    event.position = position;
    event.velocity = velocity;
    event.kind = kind;
    event.count = emitted.count;
    event.rateCount = emitted.rateCount;
    event.dt = dt;
    event.t0 = t0;
    // Starts at zero and grows in AdvanceTime with each later step of the same frame. It is the
    // time by which the spawned particles have to be caught up.
    event.timeSinceEvent = 0.0f;
}

// Removes a particle by moving the last one, at count - 1, into its slot. Only the caller's count
// goes down: the arrays keep their length until the caller calls Resize. The slot then holds a
// particle not yet handled, so callers go round again without advancing their index.
void KillParticle(ParticleSystem& s, int index, int& count)
{
    ParticleSystemState& state = s.GetState();
    // The death event has to be queued before the move below, which overwrites the slot it reads
    // its position and velocity from.
    if (state.subPresent[SubEmitterKind::Death] && state.events.HasRoom())
    {
        ParticleSystemEmissionState emission;
        // The interval is only 0.0001 long and starts at zero, so it is there for bursts at the
        // start of the cycle: a rate of 20 per second would amount to 0.002 of a particle in it.
        QueueSubEmitterEvent(s, emission, SubEmitterKind::Death, index, 0.0f, 0.0001f, 1.0f);
    }
    s.GetParticles().MoveParticle(index, count - 1);
    --count;
}

void OnParticleCollision(ParticleSystem& s, int i)
{
    ParticleSystemState& state = s.GetState();
    if (state.subPresent[SubEmitterKind::Collision] && state.events.HasRoom())
    {
        ParticleSystemEmissionState emission;
        QueueSubEmitterEvent(s, emission, SubEmitterKind::Collision, i, 0.0f, 0.0001f, 1.0f);
    }
}

Vector3f ReflectVector(const Vector3f& x, const Vector3f& normal)
{
    return x - 2.0f * Dot(x, normal) * normal;
}

// Tests the particles in [first, end) against each plane in turn and bounces or kills those that
// crossed it during the last dt. The caller must already have moved them, as the earlier position
// is worked out backwards from the present one. A kill lowers end along with the particle count,
// so the next plane sees only the survivors.
void Collide(ParticleSystem& system, int first, int& end, float dt)
{
    CollisionModule& module = system.GetCollisionModule();
    if (module.GetType() != CollisionType::Planes)
        return;
    ParticleSystemParticles& p = system.GetParticles();
    // Dampen shrinks the whole rebound and bounce then shrinks the part along the normal. With
    // dampen 0.2 and bounce 0.6, keep is 0.8 and rebound 0.4: a speed of 5 into the plane becomes
    // 4 and then 4 - 0.4 * 4 = 2.4 away from it, while a speed of 5 along the plane becomes 4.
    const float keep = 1.0f - module.GetDampen();
    const float rebound = 1.0f - module.GetBounce();
    const float minKillSpeedSquared = module.GetMinKillSpeed() * module.GetMinKillSpeed();
    int count = p.GetCount();
    // These pointers stay good through both loops because the arrays are resized only after them.
    Vector3f* position = p.position.data();
    Vector3f* velocity = p.velocity.data();
    const Vector3f* animatedVelocity = p.animatedVelocity.data();
    float* lifetime = p.lifetime.data();
    const float* startLifetime = p.startLifetime.data();
    for (int k = 0; k < module.GetPlaneCount(); ++k)
    {
        const Vector3f n = module.GetPlane(k).normal;
        const float d = module.GetPlane(k).distance;
        for (int i = first; i < end;)
        {
            const Vector3f x = position[i];
            const Vector3f v = velocity[i] + animatedVelocity[i];
            const Vector3f previous = x - dt * v;
            const float now = Dot(n, x) + d;
            const float before = Dot(n, previous) + d;
            // Both ends on the same side means no crossing. The test is two-sided, so a particle
            // collides whichever side it comes from. With dt zero the two points coincide and
            // nothing can collide, which is the case for burst particles on the step they are
            // born.
            if ((now < 0.0f) == (before < 0.0f))
            {
                ++i;
                continue;
            }
            // The weight of the earlier point at the crossing. With before 0.3 and now -0.1, f is
            // 0.1 / 0.4 = 0.25, and the hit point lies at 0.25 * 0.3 + 0.75 * -0.1 = 0 from the
            // plane.
            const float f = std::fabs(now) / (std::fabs(now) + std::fabs(before));
            const Vector3f hit = f * previous + (1.0f - f) * x;
            // The normal on the side where the particle is now. It enters each formula below
            // twice, so its sign cancels out of the result.
            const Vector3f m = now < 0.0f ? -n : n;
            const Vector3f offset = ReflectVector(x - hit, m) * keep;
            // The stretch travelled beyond the plane is mirrored and shortened just as the
            // velocity is, so the particle ends the step on the side it came from instead of on
            // the plane.
            position[i] = hit + offset - rebound * Dot(m, offset) * m;
            const Vector3f w = ReflectVector(v, m) * keep;
            // The bounce is worked out on the total velocity, but only velocity is stored. Taking
            // animatedVelocity off again makes the sum of the two equal to the rebound, as other
            // code adds them up.
            velocity[i] = w - rebound * Dot(m, w) * m - animatedVelocity[i];
            // Queued after the bounce, so the event carries the corrected position and the rebound
            // velocity. It also comes before the kill test: one hit can queue a collision event
            // and then a death event.
            OnParticleCollision(system, i);
            // The loss is a share of the whole starting lifetime, not of what is left. At a loss
            // of 0.1, a particle that started with 1.0 second loses 0.1 second per hit.
            lifetime[i] -= module.GetEnergyLossOnCollision() * startLifetime[i];
            const float speedSquared = SqrMagnitude(velocity[i] + animatedVelocity[i]);
            if (lifetime[i] < 0.0f || speedSquared < minKillSpeedSquared)
            {
                KillParticle(system, i, count);
                // For a single new particle, end is i + 1 while count covers those still waiting
                // behind it. Lowering end stops the loop, so the particle moved into the slot is
                // left for StartParticles to start first.
                --end;
                continue;
            }
            ++i;
        }
    }
    // StartParticles compares the particle count with its own after this call to learn that its
    // particle was killed here.
    p.Resize(count);
}

// Queues birth events for particles whose age at the start of the step lies within the
// sub-emitter's cycle after its start delay. Each particle keeps its own emission accumulator, so
// a fraction left over in one step counts in the next.
void UpdateBirth(ParticleSystem& system, int first, int end, float dt)
{
    ParticleSystemState& state = system.GetState();
    if (!state.subPresent[SubEmitterKind::Birth] || state.birthSubLifetime < state.accumulatedTime)
        return;
    ParticleSystemParticles& p = system.GetParticles();
    if (!p.usesEmitAccumulator)
        return;
    const float delay = state.birthSubStartDelay;
    const float duration = state.birthSubDuration;
    for (int i = first; i < end; ++i)
    {
        // Lifetime has already been lowered by this step, so dt is taken off to get the age at its
        // start. A start lifetime of 1.0, 0.9 left and a dt of 0.025 give an age of 0.075. The
        // delay is subtracted after the clamp, so a particle still within its delay has a negative
        // age and is skipped.
        const float age = std::max(p.startLifetime[i] - p.lifetime[i] - dt, 0.0f) - delay;
        // With a full queue the particle is passed over and its accumulator stays as it was.
        if (!(age >= 0.0f && age < duration) || !state.events.HasRoom())
            continue;
        ParticleSystemEmissionState emission;
        emission.accumulator = p.emitAccumulator[i];
        QueueSubEmitterEvent(system, emission, SubEmitterKind::Birth, i, age, dt, duration);
        p.emitAccumulator[i] = emission.accumulator;
    }
}

// Birth events come first: a collision can kill particles and move others into their slots, while
// the birth loop relies on first to end as given and on the positions before a bounce. Collide
// lowers its end through a reference, but that is this function's own copy, so callers learn of
// kills from the particle count.
void UpdateCollisionsAndSubEmitters(ParticleSystem& s, int first, int end, float dt)
{
    if (s.GetSubModule().GetEnabled())
        UpdateBirth(s, first, end, dt);
    if (s.GetCollisionModule().GetEnabled())
        Collide(s, first, end, dt);
}

// Runs the modules that change motion, in the order both paths have to keep. The initial module
// goes first; the speed limit follows velocity and force, and rotation by speed follows the limit.
// A different order would give different particles. It does not move them: Integrate or
// StartParticles does so afterwards.
void UpdateModules(ParticleSystem& s, int first, int end, float dt)
{
    ParticleSystemParticles& p = s.GetParticles();
    s.GetInitialModule().Update(s.GetSettings(), s.GetState(), p, first, end, dt);
    if (s.GetRotationModule().GetEnabled())
        s.GetRotationModule().Update(p, first, end);
    if (s.GetVelocityModule().GetEnabled())
        s.GetVelocityModule().Update(s.GetSettings(), s.GetState(), p, first, end);
    if (s.GetForceModule().GetEnabled())
        s.GetForceModule().Update(s.GetSettings(), s.GetState(), p, first, end, dt);
    if (s.GetClampVelocityModule().GetEnabled())
        s.GetClampVelocityModule().Update(p, first, end);
    if (s.GetRotationBySpeedModule().GetEnabled())
        s.GetRotationBySpeedModule().Update(p, first, end);
}

// Ages and moves the particles from first up to the live count, removing those that run out. It
// relies on UpdateModules having set the velocities for this step.
void Integrate(ParticleSystem& s, int first, float dt)
{
    ParticleSystemParticles& p = s.GetParticles();
    int count = p.GetCount();
    for (int i = first; i < count;)
    {
        p.lifetime[i] -= dt;
        // A lifetime of exactly zero survives the step. A particle that dies is not moved any
        // more, so its death event is placed where it stood after the previous step.
        if (p.lifetime[i] < 0.0f)
        {
            KillParticle(s, i, count);
            continue;
        }
        p.position[i] += dt * (p.velocity[i] + p.animatedVelocity[i]);
        p.rotation[i] += dt * p.angularVelocity[i];
        ++i;
    }
    p.Resize(count);
}

// True when none of the optional motion modules is on, in which case animated and angular velocity
// are zero and the two passes of UpdateParticles can be joined into one.
bool OnlyInitialModuleMoves(ParticleSystem& s)
{
    return !s.GetRotationModule().GetEnabled() && !s.GetVelocityModule().GetEnabled() &&
           !s.GetForceModule().GetEnabled() && !s.GetClampVelocityModule().GetEnabled() &&
           !s.GetRotationBySpeedModule().GetEnabled();
}

// Does the work of the initial module and of Integrate in one pass. With animated and angular
// velocity zero, the position needs only velocity and the rotation does not change. The gravity
// step is the same for each particle, so it is taken once, before the loop.
void UpdateAndIntegrateInitialOnly(ParticleSystem& s, int first, float dt)
{
    ParticleSystemParticles& p = s.GetParticles();
    const Vector3f deltaVelocity = s.GetInitialModule().GetGravityStep(s.GetSettings(), s.GetState(), dt);
    const bool gravity = deltaVelocity != Vector3f(0.0f, 0.0f, 0.0f);
    int count = p.GetCount();
    for (int i = first; i < count;)
    {
        // Still written although not used in this loop: the collision pass and the sub-emitter
        // events add animatedVelocity to velocity afterwards.
        p.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
        p.angularVelocity[i] = 0.0f;
        if (gravity)
            p.velocity[i] += deltaVelocity;
        p.lifetime[i] -= dt;
        if (p.lifetime[i] < 0.0f)
        {
            KillParticle(s, i, count);
            continue;
        }
        p.position[i] += dt * p.velocity[i];
        ++i;
    }
    p.Resize(count);
}

// Advances existing particles by one step: modules, then movement and deaths, then collisions and
// birth events. Integrate and the joined pass run to the live count, so callers pass the particle
// count as end.
void UpdateParticles(ParticleSystem& s, int first, int end, float dt)
{
    if (end == s.GetParticleCount() && OnlyInitialModuleMoves(s))
    {
        UpdateAndIntegrateInitialOnly(s, first, dt);
    }
    else
    {
        UpdateModules(s, first, end, dt);
        Integrate(s, first, dt);
    }
    // The count is read again because deaths in the pass above may have lowered it below end.
    UpdateCollisionsAndSubEmitters(s, first, s.GetParticleCount(), dt);
}

// Grows the arrays by count, up to the system's limit, and returns the index of the first new
// particle. With 590 alive, a limit of 600 and 40 wanted, only 10 are added. The sum is made in
// long long so that it cannot overflow an int. The new slots hold no started particle until
// StartParticles has run over them.
int ReserveParticles(ParticleSystem& s, int count)
{
    ParticleSystemParticles& p = s.GetParticles();
    const int first = p.GetCount();
    const long long limit = std::clamp(s.GetInitialModule().GetMaxNumParticles(), 0, InitialModule::kMaxParticleLimit);
    const long long wanted = static_cast<long long>(first) + std::max(count, 0);
    p.Resize(static_cast<int>(std::min(wanted, limit)));
    return first;
}

// Gives the particles from first onwards their start values and then carries each through the part
// of the step it has already lived. The modules' Start functions fill the whole range at once; the
// loop then handles one particle at a time, because each has its own share of the step. The
// particles behind i are still waiting, so one moved in by a kill is started exactly once.
void StartParticles(ParticleSystem& s, ParticleSystemEmissionState& emissionState, const Vector3f& emitterVelocity,
                    const Matrix4x4f& matrix, int first, float dt, float t1, int rateCount)
{
    ParticleSystemSettings& settings = s.GetSettings();
    s.GetInitialModule().Start(settings, s.GetParticles(), matrix, first, t1);
    if (s.GetShapeModule().GetEnabled())
        s.GetShapeModule().Start(settings, s.GetState(), s.GetParticles(), matrix, first);
    const float tn = t1 / settings.lengthInSec;
    const float inheritVelocity = s.GetInitialModule().GetInheritVelocity();
    const float stepsRemaining = static_cast<float>(s.GetState().stepsRemaining);
    MinMaxCurve& startSpeed = s.GetInitialModule().GetSpeedCurve();
    ParticleSystemParticles& p = s.GetParticles();
    int count = p.GetCount();
    for (int i = first; i < count;)
    {
        // The slot decides the place in time, so a particle moved in after a kill takes over that
        // slot's share.
        const int k = i - first;
        // The share of the step the particle has already lived. Those emitted by rate are spread
        // over the step, while the rest, such as bursts, get 0 and begin at its end. With an
        // accumulator of 0.5 and an invAmount of 0.125, the first two get 0.0625 and 0.1875.
        const float m = k < rateCount ? (static_cast<float>(k) + emissionState.accumulator) * emissionState.invAmount
                                      : 0.0f;
        // Velocity holds only the direction and scale from the Start functions until this line
        // multiplies in the speed.
        p.velocity[i] *= startSpeed.Evaluate(tn, RandomValueToFloat(p.randomValue[i]));
        UpdateModules(s, i, i + 1, m * dt);
        // Added after the modules, so the speed limit does not cut the inherited part in this
        // first partial step.
        p.velocity[i] += inheritVelocity * emitterVelocity;
        // Moves the particle back along the emitter's path to where the emitter was when it was
        // born. With a dt of 0.025, m 0.5, one step remaining and an emitter speed of 4, that is
        // 0.025 * 1.5 * 4 = 0.15.
        p.position[i] -= dt * (m + stepsRemaining) * emitterVelocity;
        p.lifetime[i] -= m * dt;
        if (p.lifetime[i] < 0.0f)
        {
            KillParticle(s, i, count);
            // The arrays are cut at once, not only after the loop, because Collide takes its count
            // from them when the next particle is handled.
            p.Resize(count);
            continue;
        }
        const float lived = m * dt;
        p.position[i] += lived * (p.velocity[i] + p.animatedVelocity[i]);
        p.rotation[i] += lived * p.angularVelocity[i];
        UpdateCollisionsAndSubEmitters(s, i, i + 1, lived);
        // The collision killed this particle and cut the arrays. The slot now holds the next
        // waiting particle, or lies past the end, so the index must not advance.
        if (p.GetCount() < count)
        {
            count = p.GetCount();
            continue;
        }
        ++i;
    }
    p.Resize(count);
}

// Spawns what the emission module yields between t0 and t1 together with the particles already
// waiting in emitCount. The waiting ones are spawned even when the module is off or not to be
// used, and emitCount is back at zero on return.
void EmitForInterval(ParticleSystem& s, float t0, float t1, float dt, bool useEmissionModule)
{
    ParticleSystemState& state = s.GetState();
    int rateCount = 0;
    if (useEmissionModule && s.GetEmissionModule().GetEnabled())
    {
        const EmissionCount emitted =
            EmissionModule::GetEmissionCount(state.emission, s.GetEmissionModule().GetEmissionData(),
                                             state.emitterVelocity, t0, t1, dt, s.GetSettings().lengthInSec);
        // Added up in long long and held to the particle limit, so that a huge count cannot
        // overflow emitCount.
        state.emitCount = static_cast<int>(std::min<long long>(static_cast<long long>(state.emitCount) + emitted.count,
                                                               InitialModule::kMaxParticleLimit));
        rateCount = emitted.rateCount;
    }
    if (state.emitCount > 0)
    {
        const int first = ReserveParticles(s, state.emitCount);
        // In local space the particles live in the emitter's own frame, so they start
        // untransformed. Otherwise they are placed in the world directly.
        const Matrix4x4f& matrix = s.GetSettings().moveWithTransform ? Matrix4x4f::identity : state.localToWorld;
        StartParticles(s, state.emission, state.emitterVelocity, matrix, first, dt, t1, rateCount);
    }
    state.emitCount = 0;
}

// Moves the system's clock by one step and ages the events queued so far in this frame. StepLoop
// calls it before the update, so events of the current step keep age zero. In a frame of 0.04, cut
// into two steps of 0.02, an event of the first step ends with 0.02 and one of the second with 0.
void AdvanceTime(ParticleSystem& s, float step)
{
    ParticleSystemState& state = s.GetState();
    const ParticleSystemSettings& settings = s.GetSettings();
    state.time += step;
    for (int i = 0; i < state.events.count; ++i)
        state.events.events[i].timeSinceEvent += step;
    if (settings.looping)
    {
        // Takes off one cycle at most, and a time exactly equal to the length stays there until
        // the next step.
        if (state.time > settings.lengthInSec)
            state.time -= settings.lengthInSec;
    }
    else
    {
        state.time = std::min(state.time, settings.lengthInSec);
    }
}

// Uses up the accumulated time in whole steps and leaves a remainder shorter than a step for the
// next frame. In each step the clock moves first, then the existing particles, then the new ones
// are spawned.
void StepLoop(ParticleSystem& s, float step)
{
    ParticleSystemState& state = s.GetState();
    const ParticleSystemSettings& settings = s.GetSettings();
    if (state.delayRemaining > 0.0f)
    {
        // The start delay eats the accumulated time first and only the excess is simulated. A
        // delay of 0.01 against 0.04 gives -0.03, so 0.03 is left to simulate and the delay ends
        // at zero.
        state.delayRemaining -= state.accumulatedTime;
        state.accumulatedTime = std::max(-state.delayRemaining, 0.0f);
        state.delayRemaining = std::max(state.delayRemaining, 0.0f);
    }
    const float most = static_cast<float>(kMaxStepsPerFrame) * step;
    // Written as a negated comparison so that a time that is not a number is replaced as well.
    if (!(state.accumulatedTime <= most))
        state.accumulatedTime = most;
    const int steps = static_cast<int>(state.accumulatedTime / step);
    while (state.accumulatedTime >= step)
    {
        const float previousTime = state.time;
        AdvanceTime(s, step);
        state.stepsRemaining = steps - 1;
        // A system that does not loop stops emitting in the very step that reaches its length, as
        // the flag is read again for the emission below. Its living particles go on being updated.
        if (!settings.looping && state.time >= settings.lengthInSec)
        {
            state.restartOnPlay = true;
            state.stopEmitting = true;
        }
        // Existing particles move before new ones are spawned. The new ones get their partial step
        // in StartParticles, so the other order would move them twice.
        UpdateParticles(s, 0, s.GetParticleCount(), step);
        EmitForInterval(s, previousTime, state.time, step, !state.emitByDistance && !state.stopEmitting);
        state.accumulatedTime -= step;
    }
    state.stepsRemaining = 0;
}

// Builds the box around the particle positions, widened by the largest particle size. Simulate
// calls it after UpdateMaxSize, so the margin fits the particles of this frame. An empty system
// gets a box of no size at the origin.
void UpdateStorageBounds(ParticleSystem& s)
{
    ParticleSystemParticles& p = s.GetParticles();
    const int count = p.GetCount();
    if (count == 0)
    {
        s.GetState().bounds = MinMaxAABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        return;
    }
    Vector3f low = p.position[0];
    Vector3f high = p.position[0];
    for (int i = 1; i < count; ++i)
    {
        const Vector3f& q = p.position[i];
        low = Vector3f(std::min(low.x, q.x), std::min(low.y, q.y), std::min(low.z, q.z));
        high = Vector3f(std::max(high.x, q.x), std::max(high.y, q.y), std::max(high.z, q.z));
    }
    // Half the diagonal of a square of the largest size, with 1.42 just above the square root of
    // two, so a particle turned by 45 degrees still fits. A size of 1 gives a margin of 0.71.
    const float grow = s.GetState().maxSize * 1.42f * 0.5f;
    const Vector3f margin(grow, grow, grow);
    s.GetState().bounds = MinMaxAABB(low - margin, high + margin);
}

// One system's part of the frame: time, particles, bounds and sorting. A system that is not
// playing still gets its bounds and sorting, but its particles do not move.
void Simulate(ParticleSystem& s, float deltaTime)
{
    ParticleSystemState& state = s.GetState();
    const ParticleSystemSettings& settings = s.GetSettings();
    const float scaledDt = deltaTime * std::max(settings.speed, 0.0f);
    const float step = CutTimeStep(scaledDt);
    // A zero or negative speed ends here, and so does a time that is not a number, as the
    // comparison is negated. Bounds and order then stay as they were.
    if (!(step >= 0.00001f))
        return;
    if (state.playing)
    {
        state.accumulatedTime += scaledDt;
        // Emission by distance runs once for the whole frame and before the steps, so its
        // particles take part in them. StepLoop leaves the emission module out for such systems;
        // otherwise they would emit twice.
        if (state.emitByDistance && !state.stopEmitting)
        {
            const float length = settings.lengthInSec;
            float end = state.time + state.accumulatedTime;
            // With a length of 2, a time of 1.99 plus 0.04 wraps to 0.03 when looping and stops at
            // 2 when not.
            end = settings.looping ? std::fmod(end, length) : std::min(end, length);
            EmitForInterval(s, state.time, end, scaledDt, true);
        }
        StepLoop(s, step);
        s.UpdateMaxSize();
    }
    UpdateStorageBounds(s);
    if (state.sortMode > 1)
        SortParticlesByKey(s.GetParticles(), Matrix4x4f::identity, state.sortMode);
}

// Spawns the particles of each queued event in its sub-emitter and then steps them through the
// time since the event. It runs after the frame's systems have been simulated, so new particles
// are not stepped a second time by their own system's update.
void ProcessSubEmitterEvents(ParticleSystem& s)
{
    ParticleSystemState& state = s.GetState();
    for (int k = 0; k < state.events.count; ++k)
    {
        SubEmitterEvent& event = state.events.events[k];
        ParticleSystem* sub = s.GetSubModule().GetSubEmitter(event.kind);
        // A system set as its own sub-emitter is passed over, as is a kind with no sub-emitter
        // assigned.
        if (sub == nullptr || sub == &s || event.count <= 0)
            continue;
        const float speed = Magnitude(event.velocity);
        // Too short a velocity gives no direction. It becomes zero instead of being divided by a
        // tiny speed, and the rotation falls back to the identity below if none can be built.
        const Vector3f direction = speed > 0.00001f ? event.velocity / speed : Vector3f(0.0f, 0.0f, 0.0f);
        const float c = std::fabs(direction.z);
        // The up vector leans away from the direction: along the z axis c is 1 and up is y, while
        // across it c is 0 and up is z.
        const Vector3f up = c * Vector3f(0.0f, 1.0f, 0.0f) + (1.0f - c) * Vector3f(0.0f, 0.0f, 1.0f);
        Matrix3x3f rotation;
        if (!LookRotationToMatrix(direction, up, rotation))
            rotation.SetIdentity();
        Matrix4x4f matrix(rotation);
        matrix.Get(0, 3) = event.position.x;
        matrix.Get(1, 3) = event.position.y;
        matrix.Get(2, 3) = event.position.z;
        Vector3f velocity = event.velocity;
        // The event is in world space, so for a sub-emitter in local space both the matrix and the
        // velocity are brought into its own frame.
        if (sub->GetSettings().moveWithTransform)
        {
            Matrix4x4f worldToLocal;
            InvertMatrix3x4(sub->GetState().localToWorld, worldToLocal);
            matrix = worldToLocal * matrix;
            velocity = worldToLocal.MultiplyVector3(velocity);
        }
        const float step = CutTimeStep(event.timeSinceEvent);
        float t = event.t0;
        if (sub->GetSettings().looping)
            t = std::fmod(t, sub->GetSettings().lengthInSec);
        const int first = ReserveParticles(*sub, event.count);
        // A copy, since StartParticles takes the state by a reference that may be written to.
        ParticleSystemEmissionState emission = event.emissionState;
        StartParticles(*sub, emission, velocity, matrix, first, event.dt, t, event.rateCount);
        // First is the particle count before the spawn, so zero means the sub-emitter was empty
        // and has to be activated for its new particles to be updated in later frames.
        if (first == 0)
            sub->ActivateForEmit();
        // An event of the frame's last step has a time and step of zero. Without this test the
        // loop below would not end, since zero stays at least zero.
        if (step > 0.0001f)
        {
            while (event.timeSinceEvent >= step)
            {
                event.timeSinceEvent -= step;
                // Starting at first leaves the sub-emitter's older particles alone: they have had
                // their own update, and a kill in this range only moves particles within it.
                UpdateParticles(*sub, first, sub->GetParticleCount(), step);
            }
        }
    }
}

// A snapshot to walk over, since systems can join or leave the list while a frame is being worked
// through.
std::vector<ParticleSystem*> CopyOfList(ParticleSystem::SystemList& list)
{
    std::vector<ParticleSystem*> systems;
    for (ParticleSystem* system : list)
        systems.push_back(system);
    return systems;
}

// A frame of the active list on the main thread (no scheduler, no fixed step).
void UpdateSystems(ParticleSystem::SystemList& list, float deltaTime)
{
    const std::vector<ParticleSystem*> systems = CopyOfList(list);
    std::vector<int> capacities(systems.size());
    std::size_t totalEvents = 0;
    for (std::size_t k = 0; k < systems.size(); ++k)
    {
        // The estimates are made for all systems before any is simulated, because the shared block
        // is allocated once and the queues keep pointers into it.
        capacities[k] = std::clamp(systems[k]->EstimateSubEmitterEvents(deltaTime, false), 0, kMaxEventsPerSystem);
        totalEvents += static_cast<std::size_t>(capacities[k]);
    }
    std::vector<SubEmitterEvent> block(totalEvents);
    std::size_t offset = 0;
    for (std::size_t k = 0; k < systems.size(); ++k)
    {
        ParticleSystem& system = *systems[k];
        if (!system.PrepareForFrame(deltaTime))
            continue;
        // Each system gets its own stretch of the block. With capacities of 100 and 50, the first
        // queue starts at 0 and the second at 100. A system that is not prepared takes no stretch.
        system.GetState().events =
            SubEmitterEventQueue{totalEvents != 0 ? block.data() + offset : nullptr, 0, capacities[k]};
        offset += static_cast<std::size_t>(capacities[k]);
        Simulate(system, deltaTime);
    }
    // Events are worked off only after each system has been simulated, so the result does not
    // depend on whether a sub-emitter stands before or after its parent in the list.
    for (ParticleSystem* system : systems)
    {
        ParticleSystemState& state = system->GetState();
        if (state.events.count > 0)
            ProcessSubEmitterEvents(*system);
        // The queue points into a block that dies with this function, so it must be emptied before
        // returning. The sub-emitter flags and times below are cleared too, so that they count for
        // one frame only.
        state.events = SubEmitterEventQueue();
        for (bool& present : state.subPresent)
            present = false;
        state.birthSubStartDelay = 0.0f;
        state.birthSubDuration = 0.0f;
        state.birthSubLifetime = 0.0f;
    }
    // The list is copied again so that sub-emitters which joined it during the events get their
    // EndFrame as well.
    for (ParticleSystem* system : CopyOfList(list))
        system->EndFrame();
}
} // namespace Reference

namespace
{
// Below kMaxStep, so a frame of this length is a single step.
constexpr float kStep = 0.025f;
// A frame the step cuts in two: events of its first step are caught up in the second.
constexpr float kTwoStepFrame = 0.04f;
// At 0.025 a frame this is 5 seconds, two and a half times the parent's length of 2 seconds.
constexpr int kSteps = 200;

// Bits that say what Scene::Build sets up, so that a case is written as a union of them. Some bits
// only change what another one enables: kConstants, for instance, turns no module on.
enum Parts : unsigned
{
    kVelocity = 1u << 0,
    kForce = 1u << 1,
    kForceRandom = 1u << 2,
    kClampAxes = 1u << 3,
    kClampMagnitude = 1u << 4,
    kRotation = 1u << 5,
    kRotationBySpeed = 1u << 6,
    kCollision = 1u << 7,
    kDrawnOnly = 1u << 8, // size, colour, speed-driven size and colour, texture sheet
    kGravity = 1u << 9,
    kBirth = 1u << 10,
    kDeath = 1u << 11,
    kCollisionSub = 1u << 12,
    kLocalSpace = 1u << 13, // parent and sub-emitters simulate in their transform's space
    kSorted = 1u << 14,
    kBirthBursts = 1u << 15, // the birth sub-emitter also bursts; else it emits by its rate alone
    kBirthCurve = 1u << 16,  // the birth sub-emitter's rate changes over its cycle
    kConstants = 1u << 17,   // velocity, force and per-axis limit without curves: constants, one pair
    kStillSubs = 1u << 18,   // the sub-emitters run no module of their own beyond the initial one
    kShortSubs = 1u << 19,   // sub-emitter particles live from nothing up to two steps
    // Leaves out kClampMagnitude, which is the other mode of the module that kClampAxes sets up,
    // and the sub-emitter bits, which cases add by themselves.
    kAllModules = kVelocity | kForce | kForceRandom | kClampAxes | kRotation | kRotationBySpeed | kCollision |
                  kDrawnOnly | kGravity,
};

// Gives a curve a shape that rises or falls and then turns, so that an error in evaluating it
// shows. For a 0.6 and b 1.0 the upper keys are 0.6, 1.0 and 0.3, and the lower ones 0.3 and 0.25.
// BuildCurves comes last, after the keys, state and scalar are in place.
MinMaxCurve& Curved(MinMaxCurve& curve, float scalar, float a, float b, bool randomBetweenTwo)
{
    Keyframe keys[3] = {Keyframe(0.0f, a), Keyframe(0.5f, b), Keyframe(1.0f, a * 0.5f)};
    keys[0].outSlope = b - a;
    keys[1].inSlope = b - a;
    curve.GetMaxCurve().Assign(keys, 3);
    Keyframe low[2] = {Keyframe(0.0f, a * 0.5f), Keyframe(1.0f, b * 0.25f)};
    curve.GetMinCurve().Assign(low, 2);
    curve.SetMinMaxState(randomBetweenTwo ? MinMaxCurveState::RandomBetweenTwoCurves : MinMaxCurveState::Curve);
    curve.SetScalar(scalar);
    curve.BuildCurves();
    return curve;
}

// A constant, or two constants blended by the particle's random.
void Constant(MinMaxCurve& curve, float value, bool twoConstants)
{
    // The lower key is negative, so two constants give values on both sides of zero: for 0.8 the
    // ends are 0.8 and -0.4.
    Keyframe high[1] = {Keyframe(0.0f, 1.0f)};
    Keyframe low[1] = {Keyframe(0.0f, -0.5f)};
    curve.GetMaxCurve().Assign(high, 1);
    curve.GetMinCurve().Assign(low, 1);
    curve.SetMinMaxState(twoConstants ? MinMaxCurveState::RandomBetweenTwoConstants : MinMaxCurveState::Scalar);
    curve.SetScalar(value);
    curve.BuildCurves();
}

// One side of the comparison: a parent with its planes and sub-emitters, all seeded alike.
struct Scene
{
    // The parent is also systems[0], with the sub-emitters behind it in the order Build makes
    // them. Two scenes built from the same parts therefore match index by index. The objects,
    // planes included, are kept for Destroy, which has to be called by hand.
    ParticleSystem* parent = nullptr;
    std::vector<ParticleSystem*> systems;
    std::vector<Tovak::GameObject*> objects;

    ParticleSystem* NewSystem(const char* name, unsigned parts, std::uint32_t seed)
    {
        Tovak::GameObject* gameObject = CreateGameObject(name, "Transform", "ParticleSystem", nullptr);
        objects.push_back(gameObject);
        auto* system = gameObject->QueryComponent<ParticleSystem>();
        // The tests decide which side stands in the active list, so a new system must not be left
        // in it.
        system->RemoveFromActiveList();
        system->GetSettings().moveWithTransform = (parts & kLocalSpace) != 0;
        // Fixed seeds make both sides draw the same random numbers, without which no particle
        // could be compared. Shape and initial module get different ones.
        system->GetInitialModule().GetRandom().SetSeed(seed);
        system->GetShapeModule().GetRandom().SetSeed(seed + 1);
        Transform* transform = gameObject->QueryComponent<Transform>();
        // Moved and turned off the axes, so that local and world space give different results and
        // a mix-up of the two shows.
        transform->SetPosition(Vector3f(1.0f, 2.0f, -0.5f));
        transform->SetRotation(EulerToQuaternion(Vector3f(0.3f, 0.7f, -0.2f)));
        systems.push_back(system);
        return system;
    }

    void Build(unsigned parts)
    {
        parent = NewSystem("parent", parts, 11);
        parent->SetEmissionRate(300.0f);
        parent->SetStartLifetime(1.2f);
        Curved(parent->GetInitialModule().GetLifeTimeCurve(), 1.5f, 0.6f, 1.0f, true);
        parent->SetStartSpeed(3.0f);
        parent->GetInitialModule().SetMaxNumParticles(600);
        parent->GetEmissionModule().GetEmissionData().burstCount = 1;
        parent->GetEmissionModule().GetEmissionData().burstParticleCount[0] = 40;
        parent->GetEmissionModule().GetEmissionData().burstTime[0] = 0.5f;
        parent->GetSettings().lengthInSec = 2.0f;
        if (parts & kGravity)
            parent->GetInitialModule().SetGravityModifier(0.5f);
        if (parts & kVelocity)
        {
            VelocityModule& m = parent->GetVelocityModule();
            m.SetEnabled(true);
            Curved(m.GetX(), 1.0f, 0.5f, -1.0f, true);
            Curved(m.GetY(), 2.0f, 0.2f, 0.8f, false);
            m.GetZ().SetScalar(-0.5f);
            m.SetInWorldSpace(true);
        }
        if (parts & (kForce | kForceRandom))
        {
            ForceModule& m = parent->GetForceModule();
            m.SetEnabled(true);
            Curved(m.GetX(), 2.0f, 1.0f, -0.5f, true);
            Curved(m.GetY(), 1.0f, -2.0f, 1.0f, false);
            m.GetZ().SetScalar(0.75f);
            m.SetRandomizePerFrame((parts & kForceRandom) != 0);
        }
        if (parts & (kClampAxes | kClampMagnitude))
        {
            ClampVelocityModule& m = parent->GetClampVelocityModule();
            m.SetEnabled(true);
            m.SetSeparateAxis((parts & kClampAxes) != 0);
            m.SetDampen(0.4f);
            Curved(m.GetX(), 1.5f, 1.0f, 0.5f, true);
            m.GetY().SetScalar(1.0f);
            m.GetZ().SetScalar(2.0f);
            Curved(m.GetMagnitude(), 2.0f, 1.0f, 0.5f, false);
            for (MinMaxCurve* c : {&m.GetY(), &m.GetZ()})
                c->BuildCurves();
        }
        // Must come after the velocity, force and limit blocks, as it replaces the curves they
        // set. Whether these modules are on is left to the other bits.
        if (parts & kConstants)
        {
            VelocityModule& v = parent->GetVelocityModule();
            Constant(v.GetX(), 0.8f, true);
            Constant(v.GetY(), 1.5f, false);
            Constant(v.GetZ(), -0.25f, false);
            ForceModule& f = parent->GetForceModule();
            Constant(f.GetX(), 1.0f, false);
            Constant(f.GetY(), -2.0f, false);
            Constant(f.GetZ(), 0.5f, false);
            f.SetInWorldSpace(true);
            ClampVelocityModule& c = parent->GetClampVelocityModule();
            Constant(c.GetX(), 1.2f, false);
            Constant(c.GetY(), 0.9f, false);
            Constant(c.GetZ(), 2.5f, false);
        }
        if (parts & kRotation)
        {
            parent->GetRotationModule().SetEnabled(true);
            Curved(parent->GetRotationModule().GetCurve(), 3.0f, 1.0f, -1.0f, true);
        }
        if (parts & kRotationBySpeed)
        {
            parent->GetRotationBySpeedModule().SetEnabled(true);
            Curved(parent->GetRotationBySpeedModule().GetCurve(), 2.0f, 0.5f, 1.0f, false);
            parent->GetRotationBySpeedModule().GetRange() = Vector2f(0.0f, 4.0f);
        }
        // The reference step does not call these modules at all, so the comparison also shows that
        // turning them on leaves the stored size and colour alone.
        if (parts & kDrawnOnly)
            for (ParticleSystemModule* m : std::initializer_list<ParticleSystemModule*>{
                     &parent->GetSizeModule(), &parent->GetColorModule(), &parent->GetSizeBySpeedModule(),
                     &parent->GetColorBySpeedModule(), &parent->GetUVModule()})
                m->SetEnabled(true);
        // The collision sub-emitter needs the module too, for without collisions it would get no
        // events.
        if (parts & (kCollision | kCollisionSub))
        {
            CollisionModule& m = parent->GetCollisionModule();
            m.SetEnabled(true);
            m.SetBounce(0.6f);
            m.SetDampen(0.2f);
            m.SetEnergyLossOnCollision(0.1f);
            m.SetMinKillSpeed(0.3f);
            for (int k = 0; k < 2; ++k)
            {
                Tovak::GameObject* plane = CreateGameObject("plane", "Transform", nullptr);
                objects.push_back(plane);
                // One plane below the parent's height of 2 and one above it, each slightly tilted,
                // so that particles meet planes on both sides and bounce off at an angle.
                plane->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, k == 0 ? 1.0f : 3.5f, 0.0f));
                plane->QueryComponent<Transform>()->SetRotation(
                    EulerToQuaternion(Vector3f(k == 0 ? 0.2f : 3.0f, 0.0f, 0.1f)));
                m.SetPlane(k, plane->QueryComponent<Transform>());
            }
        }
        const struct
        {
            unsigned part;
            int kind;
        } subs[] = {{kBirth, SubEmitterKind::Birth}, {kDeath, SubEmitterKind::Death},
                    {kCollisionSub, SubEmitterKind::Collision}};
        for (const auto& each : subs)
        {
            if (!(parts & each.part))
                continue;
            ParticleSystem* sub = NewSystem("sub", parts, 100 + static_cast<std::uint32_t>(each.kind));
            // Only the birth sub-emitter has a rate: death and collision events cover an interval
            // too short for one and depend on the burst of three.
            sub->SetEmissionRate(each.kind == SubEmitterKind::Birth ? 20.0f : 0.0f);
            if (each.kind == SubEmitterKind::Birth && (parts & kBirthCurve))
                Curved(sub->GetEmissionModule().GetEmissionData().rate, 30.0f, 1.0f, 0.2f, false);
            const bool bursts = each.kind != SubEmitterKind::Birth || (parts & kBirthBursts) != 0;
            sub->GetEmissionModule().GetEmissionData().burstCount = bursts ? 1 : 0;
            sub->GetEmissionModule().GetEmissionData().burstParticleCount[0] = 3;
            sub->SetStartLifetime(0.4f);
            if (parts & kShortSubs)
                Constant(sub->GetInitialModule().GetLifeTimeCurve(), 0.04f, true);
            sub->SetStartSpeed(1.5f);
            sub->GetInitialModule().SetMaxNumParticles(5000);
            // With its velocity module off, a sub-emitter takes the joined pass for the initial
            // module alone; with it on, the separate ones.
            sub->GetVelocityModule().SetEnabled((parts & kStillSubs) == 0);
            sub->GetVelocityModule().GetY().SetScalar(0.5f);
            // Simulate steps a system only while it is playing, so the sub-emitter does not begin
            // a cycle of its own when the scene starts.
            sub->GetState().playing = false;
            parent->GetSubModule().SetEnabled(true);
            parent->GetSubModule().SetReference(each.kind, sub);
        }
        parent->Play();
        parent->GetState().sortMode = (parts & kSorted) ? 2 : 0;
    }

    void Destroy()
    {
        for (Tovak::GameObject* object : objects)
            DestroyObjectImmediate(object);
    }
};

// Equal within 1e-5, taken relative to the larger value above 1 and as an absolute bound below it:
// around 100 the two may differ by 0.001. The first test also accepts equal infinities, whose
// difference is not a number, and two values that are both not a number.
bool Near(float a, float b)
{
    if (a == b || (std::isnan(a) && std::isnan(b)))
        return true;
    const float scale = std::fabs(a) > std::fabs(b) ? std::fabs(a) : std::fabs(b);
    return std::fabs(a - b) <= 1e-5f * (scale > 1.0f ? scale : 1.0f);
}

bool Near(const Vector3f& a, const Vector3f& b)
{
    return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z);
}

// Every particle of every system, in storage order, and the bounds.
void ExpectSame(const Scene& fast, const Scene& reference, const std::string& label, int step)
{
    // Comparing by slot means the order of kills and moves has to agree too, not just the set of
    // particles. The counts are checked first so that the index is valid on both sides. A failed
    // ASSERT only leaves this function, so callers must ask HasFatalFailure before going on.
    for (std::size_t s = 0; s < fast.systems.size(); ++s)
    {
        ParticleSystemParticles& a = fast.systems[s]->GetParticles();
        ParticleSystemParticles& b = reference.systems[s]->GetParticles();
        ASSERT_EQ(a.GetCount(), b.GetCount()) << label << " system " << s << " step " << step;
        for (int i = 0; i < a.GetCount(); ++i)
        {
            const bool same = Near(a.position[i], b.position[i]) && Near(a.velocity[i], b.velocity[i]) &&
                              Near(a.size[i], b.size[i]) && Near(a.rotation[i], b.rotation[i]) &&
                              a.color[i] == b.color[i] && Near(a.lifetime[i], b.lifetime[i]);
            ASSERT_TRUE(same) << label << " system " << s << " step " << step << " particle " << i << ": position ("
                              << a.position[i].x << ", " << a.position[i].y << ", " << a.position[i].z << ") against ("
                              << b.position[i].x << ", " << b.position[i].y << ", " << b.position[i].z
                              << "), velocity (" << a.velocity[i].x << ", " << a.velocity[i].y << ", "
                              << a.velocity[i].z << ") against (" << b.velocity[i].x << ", " << b.velocity[i].y
                              << ", " << b.velocity[i].z << "), lifetime " << a.lifetime[i] << " against "
                              << b.lifetime[i] << ", size " << a.size[i] << " against " << b.size[i]
                              << ", rotation " << a.rotation[i] << " against " << b.rotation[i];
        }
        const MinMaxAABB& x = fast.systems[s]->GetState().bounds;
        const MinMaxAABB& y = reference.systems[s]->GetState().bounds;
        ASSERT_TRUE(Near(x.GetMin(), y.GetMin()) && Near(x.GetMax(), y.GetMax()))
            << label << " bounds of system " << s << " step " << step;
    }
}

// Gravity with every component set, so that a step mixing up the components shows.
class ParticleReferenceTest : public ParticleObjectsTest
{
protected:
    void SetUp() override
    {
        ParticleObjectsTest::SetUp();
        m_Physics = NewTestObject<PhysicsManager>();
        m_Physics->SetGravity(Vector3f(0.75f, -9.81f, 0.5f));
        SetManagerInContext(kPhysicsManager, m_Physics);
    }
    void TearDown() override
    {
        // The manager is taken out of the context before it is destroyed, so the context is not
        // left pointing at a dead object.
        SetManagerInContext(kPhysicsManager, nullptr);
        DestroySingleObject(m_Physics);
        ParticleObjectsTest::TearDown();
    }

    PhysicsManager* m_Physics = nullptr;
};
} // namespace

TEST_F(ParticleReferenceTest, TheFrameStepMatchesTheReferenceStep)
{
    struct Case
    {
        const char* label;
        unsigned parts;
    };
    const Case cases[] = {
        {"initial module only", 0},
        {"gravity", kGravity},
        {"velocity", kVelocity},
        {"force", kForce},
        {"force randomised per frame", kForceRandom},
        {"speed limit per axis", kClampAxes},
        {"speed limit by magnitude", kClampMagnitude},
        {"rotation", kRotation},
        {"rotation by speed", kRotationBySpeed},
        {"collision", kCollision},
        {"drawn-only modules", kDrawnOnly},
        {"every module", kAllModules},
        {"every module in local space, sorted", kAllModules | kLocalSpace | kSorted},
        {"every module with constant values", kAllModules | kConstants},
        {"every module with constant values in local space", kAllModules | kConstants | kLocalSpace},
        {"birth sub-emitter", kBirth},
        {"birth sub-emitter with bursts", kBirth | kBirthBursts},
        {"birth sub-emitter with a rate curve", kBirth | kBirthCurve},
        {"death sub-emitter", kDeath},
        {"collision sub-emitter", kCollisionSub},
        {"all sub-emitters", kBirth | kDeath | kCollisionSub | kGravity},
        {"all sub-emitters in local space", kBirth | kDeath | kCollisionSub | kLocalSpace},
        {"all sub-emitters without modules of their own", kBirth | kDeath | kCollisionSub | kGravity | kStillSubs},
        {"all sub-emitters without modules of their own in local space",
         kBirth | kDeath | kCollisionSub | kStillSubs | kLocalSpace},
        {"short-lived sub-emitters without modules of their own", kBirth | kDeath | kStillSubs | kShortSubs},
        {"everything", kAllModules | kBirth | kDeath | kCollisionSub | kLocalSpace},
    };
    // The shorter frame runs as one step, the longer one as two of 0.02, which brings in the
    // catch-up of events and the remaining-step offset.
    for (const float frame : {kStep, kTwoStepFrame})
    for (const Case& c : cases)
    {
        const std::string label = std::string(c.label) + (frame == kStep ? "" : ", two steps a frame");
        Scene fast, reference;
        fast.Build(c.parts);
        reference.Build(c.parts);
        for (ParticleSystem* system : reference.systems)
            system->RemoveFromActiveList();
        ParticleSystem::SystemList& list = ParticleSystem::GetActiveList();
        // The two sides take turns in the active list; a sub-emitter joins it when it spawns.
        std::vector<ParticleSystem*> fastListed{fast.parent}, referenceListed{reference.parent};
        // Read anew after each update, since sub-emitters join the list and systems may leave it.
        // Each side thus goes back in with just the systems it had.
        auto listed = [&](const Scene& scene) {
            std::vector<ParticleSystem*> in;
            for (ParticleSystem* system : scene.systems)
                if (system->IsInActiveList())
                    in.push_back(system);
            return in;
        };
        std::vector<int> maxCount(fast.systems.size(), 0);
        for (int step = 0; step < kSteps; ++step)
        {
            // Both update functions work on the whole list, so the other side's systems have to be
            // out of it, or they would be advanced by the wrong step.
            for (ParticleSystem* system : referenceListed)
                system->RemoveFromActiveList();
            for (ParticleSystem* system : fastListed)
                system->AddToActiveList();
            ParticleSystem::UpdateSystems(list, frame, false, nullptr);
            fastListed = listed(fast);
            for (ParticleSystem* system : fastListed)
                system->RemoveFromActiveList();
            for (ParticleSystem* system : referenceListed)
                system->AddToActiveList();
            Reference::UpdateSystems(list, frame);
            referenceListed = listed(reference);
            // Every 25 steps and at the end: a difference shows near where it arose.
            if ((step + 1) % 25 == 0)
                ExpectSame(fast, reference, label, step);
            if (HasFatalFailure())
                break;
            // The peak is kept, not the final count, as a sub-emitter may happen to be empty when
            // the run ends.
            for (std::size_t s = 0; s < fast.systems.size(); ++s)
                maxCount[s] = std::max(maxCount[s], fast.systems[s]->GetParticleCount());
        }
        // The fast side was taken out in the last step of the loop; the reference side is still
        // listed and has to leave before its objects are destroyed.
        for (ParticleSystem* system : referenceListed)
            system->RemoveFromActiveList();
        // Every system of the case, sub-emitters included, had particles to compare.
        for (std::size_t s = 0; s < maxCount.size(); ++s)
            EXPECT_GT(maxCount[s], 0) << label << " system " << s;
        fast.Destroy();
        reference.Destroy();
        // Checked after the clean-up, so a failing case still destroys its scenes before the test
        // stops.
        if (HasFatalFailure())
            return;
    }
}

// At the particle bound the two paths still agree: a system filled to it, every module on.
TEST_F(ParticleReferenceTest, AFullSystemAtTheParticleBoundMatchesTheReference)
{
    Scene fast, reference;
    fast.Build(kAllModules);
    reference.Build(kAllModules);
    for (Scene* scene : {&fast, &reference})
    {
        // The highest limit together with the highest rate makes emission ask for more than there
        // is room for, so the caps in EmitForInterval and ReserveParticles come into play.
        scene->parent->GetInitialModule().SetMaxNumParticles(InitialModule::kMaxParticleLimit);
        scene->parent->SetEmissionRate(EmissionModule::kMaxRate);
        scene->parent->RemoveFromActiveList();
    }
    ParticleSystem::SystemList& list = ParticleSystem::GetActiveList();
    for (int step = 0; step < 6; ++step)
    {
        // These parts contain no sub-emitter, so the parent is the only system to move in and out
        // of the list.
        fast.parent->AddToActiveList();
        ParticleSystem::UpdateSystems(list, kStep, false, nullptr);
        fast.parent->RemoveFromActiveList();
        reference.parent->AddToActiveList();
        Reference::UpdateSystems(list, kStep);
        reference.parent->RemoveFromActiveList();
        ExpectSame(fast, reference, "at the bound", step);
        if (HasFatalFailure())
            break;
    }
    EXPECT_EQ(fast.parent->GetParticleCount(), InitialModule::kMaxParticleLimit);
    fast.Destroy();
    reference.Destroy();
}

// The frame of a death event along awkward velocities: none, too short to have a direction,
// along and against the forward axis, across it, almost along it, on the cone where the up
// vector turns parallel to the direction, and not finite. Events are framed four at a time
// and the rest one by one, so both forms are compared with the reference.
TEST_F(ParticleReferenceTest, DeathEventFramesAlongAwkwardVelocitiesMatchTheReference)
{
    const float inf = std::numeric_limits<float>::infinity();
    const Vector3f velocities[] = {
        Vector3f(0.0f, 0.0f, 0.0f),   Vector3f(0.0f, 0.0f, 1e-7f),  Vector3f(0.0f, 0.0f, 5.0f),
        Vector3f(0.0f, 0.0f, -5.0f),  Vector3f(3.0f, 0.0f, 0.0f),   Vector3f(1e-6f, 0.0f, 1.0f),
        Vector3f(0.0f, 0.73f, 0.68f), Vector3f(0.0f, -0.73f, 0.68f), Vector3f(inf, 0.0f, 0.0f),
        Vector3f(0.2f, -1.5f, 0.4f),  Vector3f(-2.0f, 0.5f, -0.1f),
    };
    for (const bool local : {false, true})
    {
        Scene fast, reference;
        const unsigned parts = kDeath | kStillSubs | (local ? kLocalSpace : 0u);
        fast.Build(parts);
        reference.Build(parts);
        std::vector<ParticleSystemParticle> records;
        for (const Vector3f& v : velocities)
        {
            ParticleSystemParticle r{};
            r.position = Vector3f(0.5f, 1.0f, -0.25f);
            r.velocity = v;
            r.size = 1.0f;
            r.color = ColorRGBA32(255, 255, 255, 255);
            // Shorter than the step of 0.025, so each record dies in the first step and queues its
            // death event with the velocity given above.
            r.lifetime = 0.001f;
            r.startLifetime = 1.0f;
            records.push_back(r);
        }
        for (Scene* scene : {&fast, &reference})
        {
            // No other particles may be born, so that the death events come from the records
            // alone.
            scene->parent->GetEmissionModule().SetEnabled(false);
            scene->parent->SetParticles(records.data(), static_cast<int>(records.size()));
            for (ParticleSystem* system : scene->systems)
                system->RemoveFromActiveList();
        }
        ParticleSystem::SystemList& list = ParticleSystem::GetActiveList();
        for (Scene* scene : {&fast, &reference})
        {
            scene->parent->AddToActiveList();
            if (scene == &fast)
                ParticleSystem::UpdateSystems(list, kStep, false, nullptr);
            else
                Reference::UpdateSystems(list, kStep);
            for (ParticleSystem* system : scene->systems)
                system->RemoveFromActiveList();
        }
        // The death sub-emitter is the only one in the scene and so has index 1. Each of the 11
        // records should leave its burst of three, 33 particles in all. Eleven events also make
        // two groups of four and three single ones.
        EXPECT_EQ(fast.systems[1]->GetParticleCount(), 3 * static_cast<int>(records.size()));
        ExpectSame(fast, reference, local ? "awkward frames in local space" : "awkward frames", 0);
        fast.Destroy();
        reference.Destroy();
    }
}
