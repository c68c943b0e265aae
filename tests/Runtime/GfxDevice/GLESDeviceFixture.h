#pragma once

#include <gtest/gtest.h>

#include "Platform/GL/GLTestSupport.h"
#include "Platform/GLES/GLDeviceProfile.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "TestSupport/LogCapture.h"

#include <memory>
#include <string>

// A real ES 1.1 context of the simulated screen with the ES 1.x device installed as the
// engine's device (its probe filled the capability record).
class GLESDeviceFixture : public ::testing::Test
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
        m_Context = CreateTestContext(1, failure, &m_Profile, width, height);
        ASSERT_NE(m_Context, nullptr) << failure;
        LogCapture log;
        m_Device.reset(static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES()));
        m_CreationConsole = log.Console();
        ASSERT_NE(m_Device, nullptr);
        SetGfxDevice(m_Device.get());
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        m_Device.reset();
        m_Context.reset();
        GetGraphicsCaps().Reset();
    }
    GfxDeviceGLES& Device() { return *m_Device; }

    GLDeviceProfile m_Profile;
    std::unique_ptr<GLESContext> m_Context;
    std::unique_ptr<GfxDeviceGLES> m_Device;
    std::string m_CreationConsole;
};
