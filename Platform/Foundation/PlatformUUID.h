#pragma once

#include <cstdint>

// Host stand-in for the platform's UUID creation: 16 identifier bytes from the operating
// system's random source. False (bytes zeroed) when the source cannot be read.
bool CreatePlatformUUIDBytes(uint8_t bytes[16]);
