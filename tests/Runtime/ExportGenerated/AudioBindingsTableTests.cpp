// The audio classes' internal calls against the managed externs and the start-up registration.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Classes/RegisterAllInternalCalls.h"
#include "Runtime/ExportGenerated/AudioBindings.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"

namespace
{
// Compares the audio internal-call tables with the managed externs, then runs the start-up
// registration with a counting callback to see each audio name arrive exactly once. The callback
// receives no context argument, so the counts live in a function-local static map that the test
// clears before registering. The other tests read Mono metadata to pin what the managed audio
// types look like: enumeration widths and values, field lists and base classes. Each test first
// asserts that the Mono runtime started without an error.
std::map<std::string, int>& StartUpCounts()
{
    static std::map<std::string, int> counts;
    return counts;
}

// Only the name matters here; the function pointer is ignored. A name not seen before starts at 0
// and becomes 1.
void CountRegistration(const char* name, const void*)
{
    ++StartUpCounts()[name];
}

TEST(AudioBindingTables, TheCallsMatchTheExternsAndRegisterOnceAtStartUp)
{
    ASSERT_TRUE(MonoTestRuntime::Get().Error().empty()) << MonoTestRuntime::Get().Error();
    std::set<std::string> registered;
    // The insert catches a name that two tables share; a repeat inside one table is already caught
    // by RegisteredInternalCallNames.
    for (auto calls : {GetAudioListenerInternalCalls(), GetAudioClipInternalCalls(), GetAudioSettingsInternalCalls(),
                       GetMicrophoneInternalCalls(), GetAudioSourceInternalCalls(), GetAudioReverbZoneInternalCalls(),
                       GetAudioFilterInternalCalls()})
        for (const std::string& name : RegisteredInternalCallNames(calls))
            EXPECT_TRUE(registered.insert(name).second) << name;
    // Pins the total, because the set comparison below would still pass if a call vanished from
    // both the table and the managed class.
    EXPECT_EQ(registered.size(), 181u);
    EXPECT_EQ(registered, ExternMembersOf({"AudioListener", "AudioClip", "AudioSettings", "Microphone", "AudioSource",
                                           "AudioReverbZone", "AudioReverbFilter", "AudioChorusFilter", "AudioEchoFilter",
                                           "AudioDistortionFilter", "AudioHighPassFilter", "AudioLowPassFilter"}));

    // The map outlives the test, so without clearing it a repeated run in the same process would
    // count 2 for each name.
    StartUpCounts().clear();
    RegisterAllInternalCalls(&CountRegistration);
    // Registration covers other areas too, and their names are counted but not examined. A name
    // that was never registered reads as 0 and one registered twice as 2, so both fail.
    for (const std::string& name : registered)
        EXPECT_EQ(StartUpCounts()[name], 1) << name;
}
// Enumeration values pass to native code unchanged; the clip's own fields are its two callbacks.
TEST(AudioBindingTables, EnumerationsAndTheClipsFields)
{
    ASSERT_TRUE(MonoTestRuntime::Get().Error().empty()) << MonoTestRuntime::Get().Error();
    struct Case
    {
        const char* enumeration;
        std::vector<std::string> names;
    };
    // A name's position in its list is the value expected of it, so Rectangular must be 0 and
    // BlackmanHarris 5. Inserting a name in the middle shifts the expectation for those after it.
    const Case cases[] = {
        {"AudioSpeakerMode",
         {"Raw", "Mono", "Stereo", "Quad", "Surround", "Surround5Point1", "Surround7Point1", "MatrixSurround"}},
        {"FFTWindow", {"Rectangular", "Triangle", "Hamming", "Hanning", "Blackman", "BlackmanHarris"}},
        {"AudioVelocityUpdateMode", {"Auto", "Fixed", "Dynamic"}},
        {"AudioRolloffMode", {"Logarithmic", "Linear", "Custom"}},
    };
    for (const Case& c : cases)
    {
        MonoClass* klass = MonoTestRuntime::Get().FindClass(c.enumeration);
        ASSERT_NE(klass, nullptr) << c.enumeration;
        // The width must agree with the int that receives each value below.
        EXPECT_EQ(mono_class_value_size(klass, nullptr), 4) << c.enumeration;
        MonoVTable* vtable = mono_class_vtable(mono_domain_get(), klass);
        for (size_t value = 0; value < c.names.size(); ++value)
        {
            MonoClassField* field = mono_class_get_field_from_name(klass, c.names[value].c_str());
            ASSERT_NE(field, nullptr) << c.names[value];
            // No listed name expects -1, so a value that was not written cannot pass.
            int stored = -1;
            mono_field_static_get_value(vtable, field, &stored);
            EXPECT_EQ(stored, static_cast<int>(value)) << c.names[value];
        }
    }

    MonoClass* clip = MonoTestRuntime::Get().FindClass("AudioClip");
    ASSERT_NE(clip, nullptr);
    std::vector<std::string> fields;
    // A null iterator starts the enumeration. Mono lists only the fields the class itself
    // declares, not inherited ones.
    void* iter = nullptr;
    while (MonoClassField* field = mono_class_get_fields(clip, &iter))
        fields.push_back(std::string(mono_field_get_name(field)) + ":" +
                         mono_type_get_name(mono_field_get_type(field)));
    // The vectors compare in order, so swapping the two declarations fails as well as adding,
    // removing or retyping a field.
    EXPECT_EQ(fields, (std::vector<std::string>{"m_PCMReaderCallback:TovakEngine.AudioClip.PCMReaderCallback",
                                                "m_PCMSetPositionCallback:TovakEngine.AudioClip.PCMSetPositionCallback"}));
}
} // namespace

namespace
{
// The source, the zone and the filters are field-less wrappers of their components; the reverb
// preset is a 32-bit value whose 27 is the user preset.
TEST(AudioBindingTables, SourceZoneAndFilterWrappers)
{
    ASSERT_TRUE(MonoTestRuntime::Get().Error().empty()) << MonoTestRuntime::Get().Error();
    MonoClass* behaviour = MonoTestRuntime::Get().FindClass("Behaviour");
    ASSERT_NE(behaviour, nullptr);
    for (const char* name : {"AudioSource", "AudioReverbZone", "AudioReverbFilter", "AudioChorusFilter",
                             "AudioEchoFilter", "AudioDistortionFilter", "AudioHighPassFilter", "AudioLowPassFilter"})
    {
        MonoClass* klass = MonoTestRuntime::Get().FindClass(name);
        ASSERT_NE(klass, nullptr) << name;
        // The direct parent is compared by identity, so a class placed in between would fail even
        // if it derived from Behaviour.
        EXPECT_EQ(mono_class_get_parent(klass), behaviour) << name;
        void* iter = nullptr;
        int instanceFields = 0;
        // Static fields and constants are allowed; only per-instance storage is counted, and
        // inherited fields do not appear in this enumeration.
        while (MonoClassField* field = mono_class_get_fields(klass, &iter))
            instanceFields += (mono_field_get_flags(field) & MONO_FIELD_ATTR_STATIC) == 0 ? 1 : 0;
        EXPECT_EQ(instanceFields, 0) << name;
    }
    MonoClass* preset = MonoTestRuntime::Get().FindClass("AudioReverbPreset");
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(mono_class_value_size(preset, nullptr), 4);
    MonoClassField* user = mono_class_get_field_from_name(preset, "User");
    ASSERT_NE(user, nullptr);
    int stored = -1;
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), preset), user, &stored);
    EXPECT_EQ(stored, 27);
    int members = 0;
    void* iter = nullptr;
    // An enumeration also has one instance field that holds its value, so only the static fields
    // are counted as members.
    while (MonoClassField* field = mono_class_get_fields(preset, &iter))
        members += (mono_field_get_flags(field) & MONO_FIELD_ATTR_STATIC) != 0 ? 1 : 0;
    EXPECT_EQ(members, 28);
}
} // namespace
