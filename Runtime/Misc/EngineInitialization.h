#pragma once

// Engine start-up without graphics: records the main thread and gives it its temporary allocator.
bool InitializeEngine();
// Runs once, after the graphics device exists: creates the job scheduler.
bool InitializeEngineGraphics();
// Undoes both in reverse order.
void CleanupEngine();
