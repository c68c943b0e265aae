#pragma once

struct GfxCapabilities;

// Fills the record from the current OpenGL ES 1.1 context.
void ProbeCapabilitiesGLES(GfxCapabilities& caps);
