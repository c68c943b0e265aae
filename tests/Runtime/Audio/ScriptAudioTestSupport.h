#pragma once

// Scripts of a compiled fixture assembly and a started audio manager over a Stepped kit with a
// capture sink, for cases that run managed code against the audio classes (in a fresh process).

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/AudioKit/AudioKitConfig.h"
#include "Platform/AudioKit/WavWriter.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"
#include "tests/TestSupport/LogCapture.h"

class ScriptAudioBase
{
public:
    // False when the scripts do not load or the kit does not end up with a system as asked
    // (without one, its creation is made to fail).
    bool StartWith(const char* source, bool withSystem = true)
    {
        if (!m_Scripts.Load(source))
            return false;
        audiokit::test::Reset();
        audiokit::Config config;
        config.mode = audiokit::MixMode::Stepped;
        config.sink = audiokit::SinkKind::Capture;
        audiokit::SetDefaultConfig(config);
        if (!withSystem)
            audiokit::test::InjectResult("System_Create", audiokit::kResultInternal);
        m_Manager = static_cast<AudioManager*>(
            CreateObjectOfClass(AudioManager::GetClassIDStatic(), 0, kMemAudio, kCreateObjectDefault));
        SetManagerInContext(kAudioManager, m_Manager);
        m_Manager->AfterLoad(0);
        return (m_Manager->GetAudioKitSystem() != nullptr) == withSystem;
    }
    MonoBehaviourTesting::Scripts& Host() { return m_Scripts; }
    AudioManager& Manager() { return *m_Manager; }
    audiokit::System* Kit() { return m_Manager->GetAudioKitSystem(); }

    // A 2D 16-bit mono WAV clip at the output rate, loaded: frame n is (n % 500 + 1) / 1024.
    AudioClip* WavClip(size_t frames)
    {
        std::vector<float> samples(frames);
        for (size_t i = 0; i < frames; ++i)
            samples[i] = static_cast<float>(i % 500 + 1) / 1024.0f;
        const std::vector<uint8_t> wav = audiokit::EncodeWavFromFloat(samples.data(), frames, 1, 44100,
                                                                      audiokit::kFormatPcm16);
        auto* clip = static_cast<AudioClip*>(
            CreateObjectOfClass(AudioClip::GetClassIDStatic(), 0, kMemAudio, kCreateObjectDefault));
        clip->m_Type = audiokit::kSoundTypeWav;
        clip->m_3D = false;
        clip->m_AudioData.Assign(wav.data(), wav.data() + wav.size());
        clip->AfterLoad(0);
        return clip;
    }
    // Calls the fixture's static Api.<name>; an escaping exception fails the test.
    MonoObject* Call(const char* name, std::vector<void*> arguments = {})
    {
        MonoMethod* method =
            mono_class_get_method_from_name(Host().Class("", "Api"), name, static_cast<int>(arguments.size()));
        EXPECT_NE(method, nullptr) << name;
        if (method == nullptr)
            return nullptr;
        MonoObject* exception = nullptr;
        MonoObject* result =
            mono_runtime_invoke(method, nullptr, arguments.empty() ? nullptr : arguments.data(), &exception);
        EXPECT_EQ(exception, nullptr) << name;
        return result;
    }
    int Int(const char* name, std::vector<void*> arguments = {})
    {
        MonoObject* result = Call(name, arguments);
        return result != nullptr ? *static_cast<int*>(mono_object_unbox(result)) : -12345;
    }
    float Float(const char* name, std::vector<void*> arguments = {})
    {
        MonoObject* result = Call(name, arguments);
        return result != nullptr ? *static_cast<float*>(mono_object_unbox(result)) : -12345.0f;
    }
    bool Bool(const char* name, std::vector<void*> arguments = {})
    {
        MonoObject* result = Call(name, arguments);
        return result != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(result)) != 0;
    }
    std::string Text(const char* name, std::vector<void*> arguments = {})
    {
        MonoObject* result = Call(name, arguments);
        return result != nullptr ? ScriptingStringToUTF8(reinterpret_cast<MonoString*>(result)) : "<null>";
    }
    std::vector<float> Floats(const char* name, std::vector<void*> arguments = {})
    {
        auto* array = reinterpret_cast<MonoArray*>(Call(name, arguments));
        std::vector<float> values;
        if (array == nullptr)
            return values;
        for (uintptr_t i = 0; i < mono_array_length(array); ++i)
            values.push_back(mono_array_get(array, float, i));
        return values;
    }
    // A static int field of Api.
    int Static(const char* field)
    {
        MonoClass* api = Host().Class("", "Api");
        int value = 0;
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), api),
                                    mono_class_get_field_from_name(api, field), &value);
        return value;
    }
    AudioSource* Source(const char* name, AudioClip* clip)
    {
        Tovak::GameObject* gameObject = CreateGameObject(name, "Transform", "AudioSource", nullptr);
        auto* source = gameObject->QueryComponent<AudioSource>();
        source->SetAudioClip(clip);
        return source;
    }

private:
    MonoBehaviourTesting::Scripts m_Scripts;
    AudioManager* m_Manager = nullptr;
};

// The fixtures' reader ramp in the left channel of a stereo capture: frame n holds
// (n % 1000 + 1) / 2048.
inline ::testing::AssertionResult HoldsScriptRamp(const std::vector<float>& capture, size_t frames)
{
    if (capture.size() != frames * 2)
        return ::testing::AssertionFailure() << "capture of " << capture.size() << " values";
    for (size_t frame = 0; frame < frames; ++frame)
        if (capture[2 * frame] != static_cast<float>(frame % 1000 + 1) / 2048.0f)
            return ::testing::AssertionFailure() << "frame " << frame << " is " << capture[2 * frame];
    return ::testing::AssertionSuccess();
}

// Lines of a kit call log that start with the prefix.
inline size_t Count(const std::vector<std::string>& log, const std::string& prefix)
{
    size_t count = 0;
    for (const std::string& line : log)
        count += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

inline size_t Reports(LogCapture& log, LogType type, const std::string& text)
{
    size_t count = 0;
    for (const LogCapture::Report& report : log.Reports())
        count += report.type == type && report.message.find(text) != std::string::npos ? 1 : 0;
    return count;
}

inline bool AllZero(const std::vector<float>& values)
{
    for (float value : values)
        if (value != 0.0f)
            return false;
    return true;
}
