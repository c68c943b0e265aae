#pragma once

#include "Platform/AudioKit/AudioKitConfig.h"
#include "Platform/AudioKit/WavWriter.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// An audio manager in the manager table over a Stepped kit with a capture sink.
class AudioManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelInitialized();
        audiokit::test::Reset();
        audiokit::Config config;
        config.mode = audiokit::MixMode::Stepped;
        config.sink = audiokit::SinkKind::Capture;
        audiokit::SetDefaultConfig(config);
        m_Manager = NewTestObject<AudioManager>();
        SetManagerInContext(kAudioManager, m_Manager);
    }
    void TearDown() override
    {
        for (AudioClip* clip : m_Clips)
            DestroySingleObject(clip);
        m_Clips.clear();
        if (GetManagerFromContext(kAudioManager) == m_Manager)
            DestroySingleObject(m_Manager);
        SetManagerInContext(kAudioManager, nullptr);
        audiokit::test::Reset();
        audiokit::SetDefaultConfig(audiokit::Config{});
    }

    // Start-up's kit calls, without the handles' arguments.
    static std::vector<std::string> Methods(const std::vector<std::string>& log)
    {
        std::vector<std::string> out;
        for (const std::string& line : log)
            out.push_back(line.substr(0, line.find('(')));
        return out;
    }

    // A WAV clip in memory with the given samples (mono unless told), not yet loaded.
    AudioClip* NewWavClip(const std::vector<float>& samples, int format = audiokit::kFormatPcm16, int stream = 0,
                          int channels = 1, int rate = 8000)
    {
        auto* clip = NewTestObject<AudioClip>();
        m_Clips.push_back(clip);
        const std::vector<uint8_t> wav =
            audiokit::EncodeWavFromFloat(samples.data(), samples.size() / channels, channels, rate, format);
        clip->m_Type = audiokit::kSoundTypeWav;
        clip->m_Stream = stream;
        clip->m_3D = false;
        clip->m_AudioData.Assign(wav.data(), wav.data() + wav.size());
        clip->SetName("clip");
        return clip;
    }

    AudioManager* m_Manager = nullptr;
    std::vector<AudioClip*> m_Clips;
};

// A started manager with the engine's message tables, for tests with game objects.
class AudioSceneTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        // The message tables (the "OnDidAddComponent" handlers) are built by engine start-up.
        GetMessageHandler().InitializeMessageIdentifiers();
        CallClassInitFunctions();
        InitializeMessageHandlers();
        m_Manager->AfterLoad(0);
    }
    void TearDown() override
    {
        // Reverse order, and only what a parent's destruction left.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = FindObjectByInstanceId(*it))
                DestroyObjectImmediate(object);
        m_Objects.clear();
        AudioManagerTest::TearDown();
    }
    Tovak::GameObject* Track(Tovak::GameObject* gameObject)
    {
        m_Objects.push_back(gameObject->GetInstanceID());
        return gameObject;
    }
    static int Count(const std::vector<std::string>& log, const std::string& method)
    {
        return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& line) {
            return line.rfind(method + "(", 0) == 0;
        }));
    }
    std::vector<int> m_Objects;
};
