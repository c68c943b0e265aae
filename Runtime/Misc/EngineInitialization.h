#pragma once

// Engine start-up without graphics: records the main thread, gives it its temporary allocator,
// initialises the registered classes, numbers the engine messages, fills the manager table's
// class IDs and registers the built-in tags and layers.
bool InitializeEngine();
// Runs once, after the graphics device exists: creates the job scheduler, runs every class's
// static initialisation and builds the message handler's tables.
bool InitializeEngineGraphics();
// Undoes both in reverse order.
void CleanupEngine();
