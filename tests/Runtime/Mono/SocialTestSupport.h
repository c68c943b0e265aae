#pragma once

// The player's scripting world for the social platform tests: a recording device (the platforms
// make textures), the engine assembly and a probe assembly compiled from C# text whose static
// scenarios return the notes they took. For a fresh process only.

#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "TestSupport/RecordingGfxDevice.h"
#include "tests/Runtime/Mono/ManagedObjectTestSupport.h"

class SocialWorld
{
public:
    // beforeLoad runs once the runtime has started and before the engine assembly loads (where
    // a test's internal calls replace the engine's).
    SocialWorld(const char* probeName, const char* probeSource, void (*beforeLoad)() = nullptr) : m_Name(probeName)
    {
        GetGraphicsCaps().Reset();
        SetGfxDevice(&m_Device);
        if (beforeLoad != nullptr)
            beforeLoad();
        if (m_Player.LoadEngineAndScripts(probeName, probeSource))
            m_Probe = m_Player.Manager().GetImages()[2];
    }
    ~SocialWorld() { SetGfxDevice(nullptr); }

    bool Ready() const { return m_Probe != nullptr; }

    // A static member of the probe class: "Name(types)" as the runtime describes it.
    ManagedObjectTest::Outcome Call(const std::string& member, std::vector<void*> arguments = {})
    {
        const ManagedObjectTest::Outcome outcome =
            ManagedObjectTest::CallManaged(m_Probe, m_Name + ":" + member, nullptr, std::move(arguments));
        EXPECT_FALSE(outcome.Raised()) << member << ": " << outcome.raised << ": " << outcome.message;
        return outcome;
    }
    std::string Run(const char* scenario) { return Call(std::string(scenario) + "()").String(); }

private:
    std::string m_Name;
    RecordingGfxDevice m_Device;
    ManagedFixture::PlayerScripting m_Player;
    MonoImage* m_Probe = nullptr;
};
