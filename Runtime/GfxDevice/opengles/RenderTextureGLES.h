#pragma once

#include "Runtime/GfxDevice/GLRenderTargets.h"

// The handle the ES 1.x surface slots pass around: the same record as on ES 2.0, bound through
// the OES framebuffer-object calls (see GfxDeviceGLES's surface slots in RenderTextureGLES.cpp).
using RenderSurfaceGLES = RenderSurfaceGL;
