#pragma once

// The render loop turns this on while it draws a run of objects with one pass, and off when the
// run is broken; while on, the OpenGL ES 1.x device skips applying a texture-combiner setup equal
// to the one it applied last. Off at start; main thread only.
void SetTextureCombinerReuse(bool on);
bool GetTextureCombinerReuse();
