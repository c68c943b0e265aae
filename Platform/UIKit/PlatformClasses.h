#pragma once

#include <string>

// Platform classes that code looks up by name because older systems lack them ("CADisplayLink",
// "CMMotionManager"), and the shell's own classes found the same way. Every known class is present
// until a test or the player removes it.
bool IsPlatformClassAvailable(const std::string& name);
void SetPlatformClassAvailable(const std::string& name, bool available);
