#pragma once

#include "Runtime/Graphics/ParticleSystem/Modules/EmissionModule.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector3f.h"

namespace SubEmitterKind
{
enum : int
{
    Birth = 0,
    Death = 1,
    Collision = 2,
    Count = 3,
};
}

// A sub-emitter spawn recorded by a parent's job and carried out on the main thread after all
// jobs of the frame.
struct SubEmitterEvent
{
    ParticleSystemEmissionState emissionState;
    Vector3f position; // world space
    Vector3f velocity; // world space, the particle's velocity plus animated velocity
    int kind = SubEmitterKind::Birth;
    int count = 0;
    int rateCount = 0;
    float dt = 0.0f;
    float t0 = 0.0f;
    float timeSinceEvent = 0.0f;
};

// A system's slice of the frame's event block.
struct SubEmitterEventQueue
{
    SubEmitterEvent* events = nullptr;
    int count = 0;
    int capacity = 0;

    bool HasRoom() const { return count < capacity; }
};

// A particle system's run-time record: playback flags, the cycle time, and what the main thread
// copies in every frame so that the system's job reads no other object.
struct ParticleSystemState
{
    float accumulatedTime = 0.0f;
    float delayRemaining = 0.0f;
    bool playing = false;
    bool restartOnPlay = true;
    bool stopEmitting = false;
    bool isSubEmitter = false;
    bool emitByDistance = false;
    int emitCount = 0;
    Matrix4x4f localToWorld;
    Vector3f emitterVelocity;
    MinMaxAABB bounds{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)};
    float time = 0.0f;
    Vector3f oldPosition;
    int stepsRemaining = 0;
    float maxSize = 1.0f;
    int tilesX = 1;
    int tilesY = 1;
    int sortMode = 0;
    SubEmitterEventQueue events;
    ParticleSystemEmissionData subEmission[SubEmitterKind::Count];
    float birthSubStartDelay = 0.0f;
    float birthSubDuration = 0.0f;
    float birthSubLifetime = 0.0f;
    bool subPresent[SubEmitterKind::Count] = {false, false, false};
    // Per kind, for the frame: the count (and the state it leaves) of every death or collision
    // event, when it is the same for all of them.
    bool subFixedValid[SubEmitterKind::Count] = {false, false, false};
    EmissionCount subFixedCount[SubEmitterKind::Count];
    ParticleSystemEmissionState subFixedState[SubEmitterKind::Count];
    ParticleSystemEmissionState emission;
};
