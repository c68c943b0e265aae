#pragma once

class InputEvent;

// The emulated mouse of a device without one: once per frame, after the touch frame update,
// the number of active touches holds mouse buttons 0 to 2 (key codes 323 to 325), the average
// of the shown touches is the mouse position, and the GUI manager gets the matching move, drag
// and button events. Main thread only.

void UpdateMouseFromTouches();
void QueueMouseEventsFromTouches();
void QueueMouseButtonEvent(int button, bool down);
// Position in GUI coordinates (origin top-left), pressure 1, click count from the largest tap
// count of the active touches.
void FillMouseEventFromInput(InputEvent& event);

// Forgets the previous touch count, position and button states (a new run in tests).
void ResetMouseFromTouchesForNewRun();
