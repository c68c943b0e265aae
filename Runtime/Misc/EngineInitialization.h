#pragma once

// Engine start-up without graphics: records the main thread, gives it its temporary allocator,
// initialises the registered classes and the manager table's class IDs.
bool InitializeEngine();
// Runs once, after the graphics device exists: creates the job scheduler, then runs every
// class's static initialisation.
bool InitializeEngineGraphics();
// Undoes both in reverse order.
void CleanupEngine();
