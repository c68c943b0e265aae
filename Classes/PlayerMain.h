#pragma once

// The player program: reads the command line and the input script (a bad one ends it with one
// line and status 2), configures the simulated device and bundle, checks the bundle has its main
// data file (else status 1), registers the scripting modules, installs the engine's start-up
// steps and shell entries and runs the application with "AppController".
int PlayerMain(int argc, char** argv);
