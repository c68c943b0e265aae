#pragma once

// The decisions of the engine entry points the shell calls, as plain functions of their inputs.

// The shell loads the first level this long after the engine started, on its run loop.
constexpr double kFirstLevelLoadDelaySeconds = 0.1;

// The frame rate the shell drives: 30 when unset (0 or less), else capped at 60.
int ShellTargetFrameRateFor(int targetFrameRate);
// The requested orientation for the player setting defaultScreenOrientation: 0..4 give
// 1, 2, 4, 3 and 5 (auto-rotation); any other value 0.
int RequestedOrientationFromDefault(int defaultScreenOrientation);
// The allowed auto-rotation mask from the four player settings.
int AllowedOrientationsFromSettings(bool portrait, bool portraitUpsideDown, bool landscapeRight, bool landscapeLeft);
// Until the first level loaded the quality settings are not read and the default holds.
int MSAASampleCountFor(int defaultCount, bool engineStarted, int qualityAntiAliasing);
