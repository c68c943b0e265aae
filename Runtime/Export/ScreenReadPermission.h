#pragma once

#include <cstdint>

// Whether scripts may read the screen back: 1 (granted) at start. A downloaded texture whose
// security policy denies access clears it; on this platform every download grants access.
// Process-wide, main thread only.
std::uint8_t GetScreenReadPermission();
void SetScreenReadPermission(std::uint8_t permission);
