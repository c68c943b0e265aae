/*
 * Answers motion queries from one hardware record that the whole process shares. A change to that
 * record shows in the next reading of each manager, because a manager holds just its own update
 * switches and intervals and caches no reading.
 */
#include "Platform/Device/SimulatedMotionManager.h"

#include "Platform/UIKit/PlatformClasses.h"

SimulatedMotionHardware& GetSimulatedMotionHardware()
{
    static SimulatedMotionHardware hardware;
    return hardware;
}

std::unique_ptr<SimulatedMotionManager> SimulatedMotionManager::Create()
{
    if (!IsPlatformClassAvailable("CMMotionManager"))
        return nullptr;
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<SimulatedMotionManager>(new SimulatedMotionManager());
}

bool SimulatedMotionManager::IsGyroAvailable() const
{
    return GetSimulatedMotionHardware().gyroAvailable;
}

bool SimulatedMotionManager::GetGyroData(SimulatedMotionVector& rawRotationRate) const
{
    const SimulatedMotionHardware& hardware = GetSimulatedMotionHardware();
    // On false the caller's vector keeps its old contents.
    if (!m_GyroActive || !hardware.gyroAvailable || !hardware.hasGyroData)
        return false;
    rawRotationRate = hardware.rawRotationRate;
    return true;
}

bool SimulatedMotionManager::GetDeviceMotion(SimulatedDeviceMotion& motion) const
{
    const SimulatedMotionHardware& hardware = GetSimulatedMotionHardware();
    // Device motion needs the gyro too, even when a motion reading has been set.
    if (!m_DeviceMotionActive || !hardware.gyroAvailable || !hardware.hasDeviceMotion)
        return false;
    motion = hardware.deviceMotion;
    return true;
}
