#pragma once

#include "Runtime/BaseClasses/LabelledAllocator.h"

#include <cstdint>
#include <vector>

// Growable byte buffer under a memory label; the storage of the memory streams.
using ByteArray = std::vector<uint8_t, LabelledAllocator<uint8_t>>;
