#pragma once

#include <cstdint>

// Host stand-in for the platform's absolute-time counter: nanosecond ticks of CLOCK_MONOTONIC,
// so the timebase is 1/1.
uint64_t PlatformAbsoluteTime();
// Numerator and denominator that turn ticks into nanoseconds; false when the host has none.
bool PlatformTimebaseInfo(uint32_t& numerator, uint32_t& denominator);
