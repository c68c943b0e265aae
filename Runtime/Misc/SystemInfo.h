#pragma once

// Number of processors of the device; answered by the player shell's device queries
// (PlatformDependent/iPhonePlayer/DeviceQueries.h).
int GetProcessorCount();
