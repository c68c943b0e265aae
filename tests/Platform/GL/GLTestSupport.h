#pragma once

#include "Platform/GLES/GLESContext.h"
#include "TestSupport/LogCapture.h"

#include <memory>
#include <string>

// A context of the simulated screen for a test, with what was logged when creation failed.
inline std::unique_ptr<GLESContext> CreateTestContext(int apiVersion, std::string& failure,
                                                      const GLDeviceProfile* profile = nullptr, int width = 32,
                                                      int height = 32)
{
    LogCapture log;
    GLESContextOptions options;
    options.apiVersion = apiVersion;
    options.width = width;
    options.height = height;
    options.profile = profile;
    std::unique_ptr<GLESContext> context = GLESContext::Create(options);
    for (const LogCapture::Report& report : log.Reports())
        failure += report.message + "\n";
    return context;
}
