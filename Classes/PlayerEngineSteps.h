#pragma once

// Installs the engine's real start-up and shutdown steps behind PlayerInitApplication and the
// engine entries the shell's frames reach; the player program does so before the application runs.
void InstallPlayerEngineSteps();
