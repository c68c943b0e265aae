#pragma once

#include <memory>

// One reading of the simulated motion hardware, in the platform's doubles.
struct SimulatedMotionVector
{
    double x = 0.0, y = 0.0, z = 0.0;
};
struct SimulatedDeviceMotion
{
    double attitude[4] = {0.0, 0.0, 0.0, 1.0}; // quaternion x, y, z, w
    SimulatedMotionVector rotationRate;       // unbiased
    SimulatedMotionVector gravity;
    SimulatedMotionVector userAcceleration;
};

// What the simulated device's motion hardware has and reports; tests and the input script set it.
struct SimulatedMotionHardware
{
    bool gyroAvailable = true;
    bool hasGyroData = false;
    SimulatedMotionVector rawRotationRate;
    bool hasDeviceMotion = false;
    SimulatedDeviceMotion deviceMotion;
};
SimulatedMotionHardware& GetSimulatedMotionHardware();

// The motion manager of the simulated device. Data is only delivered while updates run.
class SimulatedMotionManager
{
public:
    // Nothing when the platform has no "CMMotionManager" class.
    static std::unique_ptr<SimulatedMotionManager> Create();

    bool IsGyroAvailable() const;
    void StartGyroUpdates() { m_GyroActive = true; }
    void StopGyroUpdates() { m_GyroActive = false; }
    void StartDeviceMotionUpdates() { m_DeviceMotionActive = true; }
    void StopDeviceMotionUpdates() { m_DeviceMotionActive = false; }
    void StopAccelerometerUpdates() { m_AccelerometerActive = false; }
    bool IsGyroActive() const { return m_GyroActive; }
    bool IsDeviceMotionActive() const { return m_DeviceMotionActive; }
    bool IsAccelerometerActive() const { return m_AccelerometerActive; }

    void SetGyroUpdateInterval(double seconds) { m_GyroUpdateInterval = seconds; }
    void SetDeviceMotionUpdateInterval(double seconds) { m_DeviceMotionUpdateInterval = seconds; }
    double GetGyroUpdateInterval() const { return m_GyroUpdateInterval; }
    double GetDeviceMotionUpdateInterval() const { return m_DeviceMotionUpdateInterval; }

    // The latest readings; false when there are none.
    bool GetGyroData(SimulatedMotionVector& rawRotationRate) const;
    bool GetDeviceMotion(SimulatedDeviceMotion& motion) const;

private:
    SimulatedMotionManager() = default;

    bool m_GyroActive = false;
    bool m_DeviceMotionActive = false;
    bool m_AccelerometerActive = false;
    double m_GyroUpdateInterval = 0.0;
    double m_DeviceMotionUpdateInterval = 0.0;
};
