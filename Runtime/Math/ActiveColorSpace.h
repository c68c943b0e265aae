#pragma once

// The colour space the player renders in: -1 until the graphics start-up sets it once, then
// 0 (gamma) or 1 (linear). Written on the main thread before any reader runs.
void SetActiveColorSpace(int colorSpace);
int GetActiveColorSpace();
