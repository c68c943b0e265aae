#pragma once

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

#include <vector>

// How a program runs the player: the player's own main takes the defaults; a test host takes a
// clock it drives, an audio mix it steps and calls of its own.
struct PlayerHostProfile
{
    // The run loop, and with it the time manager's clock, on virtual time: frames come one
    // display-link period apart however long they take, and time never waits for the wall clock.
    bool virtualClock = false;
    // The audio kit mixes only when told (the host mixes once a frame) instead of in real time.
    bool steppedAudio = false;
    // Registered after the engine's internal calls, replacing those of the same name.
    std::vector<ScriptingInternalCall> internalCalls;
    // Run at the start of every frame, after the input script's events of the frame.
    void (*frameHook)() = nullptr;
};

// The player program: reads the command line and the input script (a bad one ends it with one
// line and status 2), configures the simulated device and bundle, checks the bundle has its main
// data file (else status 1), registers the scripting modules, installs the engine's start-up
// steps and shell entries and runs the application with "AppController".
int PlayerMain(int argc, char** argv, const PlayerHostProfile& profile = PlayerHostProfile());
