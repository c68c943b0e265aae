/*
 * Owns the platform motion manager while the gyroscope is on and copies its readings into one
 * cached state. Starting creates and configures the manager, sampling replaces the whole cached
 * state, and the getters read that copy, so values read between two samples belong together. The
 * presence of the manager doubles as the enabled flag, which is why it is stored only after a
 * start has succeeded.
 */
#include "PlatformDependent/iPhonePlayer/MotionService.h"

#include "Platform/Device/SimulatedMotionManager.h"

#include <memory>

namespace
{
struct MotionService
{
    std::unique_ptr<SimulatedMotionManager> manager;
    // Set before the manager is created, so a failed start is not repeated by later calls until
    // the reset for a new run clears it.
    bool startAttempted = false;
    // The requested interval outlives the manager and is applied at start; the current one is zero
    // while no manager is held.
    float requestedInterval = 1.0f / 30.0f;
    float currentInterval = 0.0f;
    MotionState state;
};

MotionService& Service()
{
    static MotionService service;
    return service;
}

MotionVector3 ToFloats(const SimulatedMotionVector& v)
{
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

void ApplyInterval(SimulatedMotionManager& manager, double seconds)
{
    manager.SetGyroUpdateInterval(seconds);
    manager.SetDeviceMotionUpdateInterval(seconds);
}
} // namespace

void StartMotionUpdates()
{
    MotionService& service = Service();
    if (service.manager || service.startAttempted)
        return;
    service.startAttempted = true;
    std::unique_ptr<SimulatedMotionManager> manager = SimulatedMotionManager::Create();
    if (!manager)
        return;
    // The manager is still a local here, so returning destroys it and the service goes on
    // reporting the gyroscope as disabled.
    if (!manager->IsGyroAvailable())
    {
        manager->StopGyroUpdates();
        manager->StopDeviceMotionUpdates();
        manager->StopAccelerometerUpdates();
        return;
    }
    service.currentInterval = service.requestedInterval;
    manager->StartGyroUpdates();
    manager->StartDeviceMotionUpdates();
    // The shell serves the accelerometer.
    manager->StopAccelerometerUpdates();
    ApplyInterval(*manager, service.currentInterval);
    service.manager = std::move(manager);
}

void SetGyroEnabled(bool enabled)
{
    if (enabled)
    {
        StartMotionUpdates();
        return;
    }
    // Disabling without a manager is a no-op. Otherwise the updates are stopped before the manager
    // is released, while the cached readings stay until the next sample clears them.
    MotionService& service = Service();
    if (!service.manager)
        return;
    ApplyInterval(*service.manager, 1.0);
    service.manager->StopGyroUpdates();
    service.manager->StopDeviceMotionUpdates();
    service.manager->StopAccelerometerUpdates();
    service.manager.reset();
    service.currentInterval = 0.0f;
}

bool IsGyroEnabled()
{
    return Service().manager != nullptr;
}

// Answers false until a start has succeeded, because the question is put to the held manager and
// none is created for it.
bool IsGyroAvailable()
{
    const MotionService& service = Service();
    return service.manager && service.manager->IsGyroAvailable();
}

// Clamps to between 1/60 second and 1 second: 0.001 becomes 1/60 and 5 becomes 1. Without a
// manager the value is only remembered, and GetGyroUpdateInterval goes on returning 0 until a
// start applies it.
void SetGyroUpdateInterval(float seconds)
{
    constexpr float kMinInterval = 1.0f / 60.0f;
    // NaN fails both comparisons; it is taken as the shortest interval rather than stored.
    if (!(seconds >= kMinInterval))
        seconds = kMinInterval;
    if (seconds > 1.0f)
        seconds = 1.0f;
    MotionService& service = Service();
    service.requestedInterval = seconds;
    if (!service.manager)
        return;
    service.currentInterval = seconds;
    ApplyInterval(*service.manager, seconds);
}

float GetGyroUpdateInterval()
{
    return Service().currentInterval;
}

MotionVector3 GetGyroRotationRate()
{
    return Service().state.rotationRate;
}

MotionVector3 GetGyroRotationRateUnbiased()
{
    return Service().state.rotationRateUnbiased;
}

MotionVector3 GetGyroGravity()
{
    return Service().state.gravity;
}

MotionVector3 GetGyroUserAcceleration()
{
    return Service().state.userAcceleration;
}

MotionQuaternion GetGyroAttitude()
{
    return Service().state.attitude;
}

int GetMainGyroIndex()
{
    return 0;
}

void SampleMotionSensors()
{
    MotionService& service = Service();
    // Starts from default values rather than the previous state, so a reading the manager cannot
    // supply falls back to its default instead of lingering, and a disabled gyroscope clears
    // everything.
    MotionState state;
    if (service.manager)
    {
        SimulatedMotionVector raw;
        // Raw gyro data and fused device motion are fetched separately; either can be absent
        // without holding back the other.
        if (service.manager->GetGyroData(raw))
            state.rotationRate = ToFloats(raw);
        SimulatedDeviceMotion motion;
        if (service.manager->GetDeviceMotion(motion))
        {
            state.attitude = {static_cast<float>(motion.attitude[0]), static_cast<float>(motion.attitude[1]),
                              static_cast<float>(motion.attitude[2]), static_cast<float>(motion.attitude[3])};
            state.rotationRateUnbiased = ToFloats(motion.rotationRate);
            state.userAcceleration = ToFloats(motion.userAcceleration);
            state.gravity = ToFloats(motion.gravity);
        }
    }
    service.state = state;
}

void ResetMotionServiceForNewRun()
{
    MotionService& service = Service();
    service.manager.reset();
    service.startAttempted = false;
    service.requestedInterval = 1.0f / 30.0f;
    service.currentInterval = 0.0f;
    service.state = MotionState();
}
