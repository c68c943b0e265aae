#pragma once

#include <gtest/gtest.h>

#include "Platform/GL/GLTestSupport.h"
#include "Platform/GLES/GLDeviceProfile.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/ShaderGeneratorGLES20.h"
#include "TestSupport/LogCapture.h"

#include <memory>
#include <string>

// A real ES 2.0 context of the simulated screen with the ES 2.0 device installed as the
// engine's device (its probe filled the capability record).
class GLES20DeviceFixture : public ::testing::Test
{
protected:
    void MakeDevice(const std::string& profileText = "", int width = 8, int height = 8)
    {
        m_Profile = GLDeviceProfile();
        if (!profileText.empty())
        {
            ASSERT_TRUE(m_Profile.Parse(profileText, "test.profile"));
        }
        std::string failure;
        m_Context = CreateTestContext(2, failure, &m_Profile, width, height);
        ASSERT_NE(m_Context, nullptr) << failure;
        GetGraphicsCaps().Reset();
        LogCapture quiet;
        m_Device.reset(static_cast<GfxDeviceGLES20*>(CreateGfxDeviceGLES20()));
        ASSERT_NE(m_Device, nullptr);
        SetGfxDevice(m_Device.get());
    }
    void TearDown() override
    {
        if (m_Context)
            EmptyFixedFunctionCaches();
        SetGfxDevice(nullptr);
        m_Device.reset();
        m_Context.reset();
        GetGraphicsCaps().Reset();
    }
    GfxDeviceGLES20& Device() { return *m_Device; }

    GLDeviceProfile m_Profile;
    std::unique_ptr<GLESContext> m_Context;
    std::unique_ptr<GfxDeviceGLES20> m_Device;
};

inline bool HasEntry(LogCapture& log, const std::string& message)
{
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.message == message)
            return true;
    return false;
}
