// The audio classes' internal calls against the managed externs and the start-up registration.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "Classes/RegisterAllInternalCalls.h"
#include "Runtime/ExportGenerated/AudioBindings.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"

namespace
{
std::map<std::string, int>& StartUpCounts()
{
    static std::map<std::string, int> counts;
    return counts;
}

void CountRegistration(const char* name, const void*)
{
    ++StartUpCounts()[name];
}

TEST(AudioBindingTables, TheThirtyCallsMatchTheExternsAndRegisterOnceAtStartUp)
{
    ASSERT_TRUE(MonoTestRuntime::Get().Error().empty()) << MonoTestRuntime::Get().Error();
    std::set<std::string> registered;
    for (auto calls : {GetAudioListenerInternalCalls(), GetAudioClipInternalCalls(), GetAudioSettingsInternalCalls(),
                       GetMicrophoneInternalCalls()})
        for (const std::string& name : RegisteredInternalCallNames(calls))
            EXPECT_TRUE(registered.insert(name).second) << name;
    EXPECT_EQ(registered.size(), 30u);
    EXPECT_EQ(registered, ExternMembersOf({"AudioListener", "AudioClip", "AudioSettings", "Microphone"}));

    StartUpCounts().clear();
    RegisterAllInternalCalls(&CountRegistration);
    for (const std::string& name : registered)
        EXPECT_EQ(StartUpCounts()[name], 1) << name;
}
} // namespace
