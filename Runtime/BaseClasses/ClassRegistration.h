#pragma once

// Start-up table of the classes' registration, static-init and static-cleanup functions,
// indexed by class ID. Filled by RegisterAllClasses before the engine is initialised.
using ClassRegistrationFunction = void (*)();

void RegisterClassCallbacks(int classID, ClassRegistrationFunction registerClass, ClassRegistrationFunction initClass,
                            ClassRegistrationFunction cleanupClass);
// Puts other callbacks in a class's place, before or after its own registration, which is then
// ignored: a host that stands in its own class for an engine class (tests of code that only
// needs the class ID).
void ReplaceClassCallbacks(int classID, ClassRegistrationFunction registerClass, ClassRegistrationFunction initClass,
                           ClassRegistrationFunction cleanupClass);
void RegisterMaximumClassID(int maximumClassID);
// 0 until set.
int GetPredefinedMaximumClassID();

// Every non-null registration function in ascending class-ID order; false when no class
// registered callbacks.
bool CallClassRegistrationFunctions();
// Engine graphics initialisation.
void CallClassInitFunctions();
// Engine shutdown: cleanup functions in class-ID order, then the table and the instance-ID map
// are freed.
void CallClassCleanupFunctions();
