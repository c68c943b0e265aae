#pragma once

// The shared accelerometer (UIAccelerometer): one delegate and an update interval. Samples come
// from the test or the input script through Deliver and reach the delegate only while one is set.
class AccelerometerDelegate
{
public:
    virtual ~AccelerometerDelegate() = default;
    virtual void DidAccelerate(double x, double y, double z, double timestamp) = 0;
};

class SimulatedAccelerometer
{
public:
    void SetDelegate(AccelerometerDelegate* delegate) { m_Delegate = delegate; }
    AccelerometerDelegate* GetDelegate() const { return m_Delegate; }
    void SetUpdateInterval(double seconds) { m_UpdateInterval = seconds; }
    double GetUpdateInterval() const { return m_UpdateInterval; }

    // False when no delegate took the sample.
    bool Deliver(double x, double y, double z, double timestamp);

private:
    AccelerometerDelegate* m_Delegate = nullptr;
    double m_UpdateInterval = 0.0;
};
