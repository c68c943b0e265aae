#pragma once

// Frame-driver arithmetic of the shell. The display link ticks 60 times a second and fires
// every interval-th tick; without one, a frame thread sleeps out the rest of each period.

// Interval when the display link is created, from the shell's rate (already 1 to 60).
int DisplayLinkIntervalAtStartup(int shellTargetFrameRate);
// Interval when scripts change the target frame rate while running: here an unset rate (below
// 1) counts as 60, and a rate above 60 still gives 1.
int DisplayLinkIntervalForRate(int targetFrameRate);
// Seconds the frame thread sleeps after a frame that took elapsedSeconds; a frame that overran
// its period by more than a millisecond still yields a millisecond.
double FrameThreadSleepSeconds(int shellTargetFrameRate, double elapsedSeconds);
// The run loop runs in slices this long before each display-link frame.
constexpr double kRunLoopSliceSeconds = 0.001;
