/*
 * Opens a GL context, runs a device factory on it and installs the result as the engine's global
 * device, then undoes this in reverse order, device before context.
 */
#pragma once

#include <gtest/gtest.h>

#include "Platform/GL/GLTestSupport.h"
#include "Platform/GLES/GLDeviceProfile.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "TestSupport/LogCapture.h"

#include <memory>
#include <string>

// A real context of the simulated screen with a device of its API installed as the engine's
// device; the device's probe filled the capability record.
template <class DeviceT>
class GLDeviceFixtureBase : public ::testing::Test
{
protected:
    // A failed ASSERT returns from this function only, so the caller carries on, possibly with
    // m_Device still null.
    void MakeDeviceOn(int apiVersion, GfxDevice* (*factory)(), const std::string& profileText, int width, int height)
    {
        m_Profile = GLDeviceProfile();
        if (!profileText.empty())
        {
            ASSERT_TRUE(m_Profile.Parse(profileText, "test.profile"));
        }
        std::string failure;
        m_Context = CreateTestContext(apiVersion, failure, &m_Profile, width, height);
        ASSERT_NE(m_Context, nullptr) << failure;
        // Must precede the factory, whose probe fills this record.
        GetGraphicsCaps().Reset();
        LogCapture log;
        // The cast is unchecked: the factory has to return a DeviceT.
        m_Device.reset(static_cast<DeviceT*>(factory()));
        m_CreationConsole = log.Console();
        ASSERT_NE(m_Device, nullptr);
        SetGfxDevice(m_Device.get());
    }
    void TearDownDevice()
    {
        // Uninstalled first, so the engine's pointer never outlives the device that m_Device owns.
        SetGfxDevice(nullptr);
        m_Device.reset();
        m_Context.reset();
        GetGraphicsCaps().Reset();
    }
    DeviceT& Device() { return *m_Device; }

    GLDeviceProfile m_Profile;
    std::unique_ptr<GLESContext> m_Context;
    std::unique_ptr<DeviceT> m_Device;
    std::string m_CreationConsole;
};
