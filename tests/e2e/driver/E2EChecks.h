#pragma once

#include "e2e/scenario/E2EScenario.h"

#include <string>
#include <vector>

// The driver's checks around the stages, each printing its own "e2e: FAIL at <stage>: ..." lines
// and returning false when any fails.

// The content a new player's run relies on (stage "content"), when the scenario asks for it.
bool E2ECheckContent(const E2EInput& input, const std::vector<std::string>& lines, double runSeconds);

// The preferences file after the run (stage "prefs"), when the scenario has steps on it; the
// cipher's key text is the device id of the probe's start line.
bool E2ECheckPrefs(const E2EInput& input, const std::vector<std::string>& lines, const std::string& prefsPath);

// Prints, for each start press on the title, the wall time and the frames until the loading
// screen that follows is removed; lineSeconds holds when each line arrived.
void E2EReportStartLoads(const std::vector<std::string>& lines, const std::vector<double>& lineSeconds);
