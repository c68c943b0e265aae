#include "Platform/Device/SimulatedLocationManager.h"

SimulatedLocationHardware& GetSimulatedLocationHardware()
{
    static SimulatedLocationHardware hardware;
    return hardware;
}

void SimulatedLocationManager::StartUpdatingLocation()
{
    m_UpdatingLocation = true;
    GetSimulatedLocationHardware().locationStarts.push_back({m_DesiredAccuracy, m_DistanceFilter});
    // The platform answers a start without permission with an error, not at once.
    if (!LocationServicesEnabled())
        ++GetSimulatedLocationHardware().pendingFailures;
}

void SimulatedLocationManager::DeliverQueuedEvents()
{
    SimulatedLocationHardware& hardware = GetSimulatedLocationHardware();
    // A delegate may stop or start updates; every event is taken off its queue before it is
    // handed over, so the queues stay consistent whatever the delegate does.
    while (hardware.pendingFailures > 0)
    {
        --hardware.pendingFailures;
        m_Delegate.DidFail();
    }
    while (m_UpdatingLocation && !hardware.fixes.empty())
    {
        SimulatedLocationFix fix = hardware.fixes.front();
        hardware.fixes.pop_front();
        m_Delegate.DidUpdateLocation(fix);
    }
    while (m_UpdatingHeading && !hardware.headings.empty())
    {
        SimulatedHeadingSample heading = hardware.headings.front();
        hardware.headings.pop_front();
        if (!m_CalibrationAsked)
        {
            m_CalibrationAsked = true;
            if (m_Delegate.ShouldDisplayHeadingCalibration())
                hardware.calibrationShown = true;
        }
        m_Delegate.DidUpdateHeading(heading);
    }
}
