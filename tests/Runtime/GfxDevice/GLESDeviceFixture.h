#pragma once

#include "Runtime/GfxDevice/GLDeviceFixtureBase.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include <string>

// A real ES 1.1 context of the simulated screen with the ES 1.x device installed as the
// engine's device.
class GLESDeviceFixture : public GLDeviceFixtureBase<GfxDeviceGLES>
{
protected:
    void MakeDevice(const std::string& profileText = "", int width = 8, int height = 8)
    {
        MakeDeviceOn(1, &CreateGfxDeviceGLES, profileText, width, height);
    }
    void TearDown() override { TearDownDevice(); }
};
