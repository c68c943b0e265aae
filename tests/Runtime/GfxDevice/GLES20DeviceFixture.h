#pragma once

#include "Runtime/GfxDevice/GLDeviceFixtureBase.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/ShaderGeneratorGLES20.h"
#include "TestSupport/LogCapture.h"

#include <memory>
#include <string>

// A real ES 2.0 context of the simulated screen with the ES 2.0 device installed as the
// engine's device (its probe filled the capability record).
class GLES20DeviceFixture : public GLDeviceFixtureBase<GfxDeviceGLES20>
{
protected:
    void MakeDevice(const std::string& profileText = "", int width = 8, int height = 8)
    {
        MakeDeviceOn(2, &CreateGfxDeviceGLES20, profileText, width, height);
    }
    void TearDown() override
    {
        if (m_Context)
            EmptyFixedFunctionCaches();
        TearDownDevice();
    }
};

inline bool HasEntry(LogCapture& log, const std::string& message)
{
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.message == message)
            return true;
    return false;
}
