#pragma once

// Number of processors of the device.
int GetProcessorCount();
