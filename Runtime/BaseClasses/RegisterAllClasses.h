#pragma once

// The engine's class list: sets the maximum class ID and puts every class's registration
// callbacks into the start-up table. Runs once at application start, before InitializeEngine.
void RegisterAllClasses();

constexpr int kMaximumClassID = 221;
