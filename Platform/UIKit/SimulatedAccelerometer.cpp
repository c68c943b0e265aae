/*
 * Hands each sample to the current delegate synchronously, within the caller's Deliver.
 */
#include "Platform/UIKit/SimulatedAccelerometer.h"

bool SimulatedAccelerometer::Deliver(double x, double y, double z, double timestamp)
{
    if (!m_Delegate)
        return false;
    m_Delegate->DidAccelerate(x, y, z, timestamp);
    return true;
}
