/*
 * Gives audio kit tests a known starting configuration, creates systems for them and releases
 * those left over. SetUp resets the test controls and installs the default config; Create
 * registers each system so that TearDown can release it. The static helpers generate signals, wrap
 * them as in-memory sounds and read captured samples back.
 */
#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/AudioKitConfig.h"
#include "Platform/AudioKit/WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// A system of its own per test: Inline, capture sink, the default test controls.
class AudioKitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        audiokit::test::Reset();
        UseConfig(audiokit::MixMode::Inline, audiokit::SinkKind::Capture);
    }
    void TearDown() override
    {
        // Systems go first, while the controls and config they ran under are still in place.
        for (audiokit::System* s : m_Systems)
            s->release();
        audiokit::test::Reset();
        audiokit::SetDefaultConfig(audiokit::Config{});
    }

    static void UseConfig(audiokit::MixMode mode, audiokit::SinkKind sink, const std::string& wav = {})
    {
        // Starts from a fresh Config, so fields not set here return to their defaults instead of
        // keeping an earlier call's values.
        audiokit::Config config;
        config.mode = mode;
        config.sink = sink;
        config.wavPath = wav;
        audiokit::SetDefaultConfig(config);
    }

    // A created system, released by TearDown unless the test released it (then call Forget).
    audiokit::System* Create()
    {
        audiokit::System* system = nullptr;
        EXPECT_EQ(audiokit::System_Create(&system), audiokit::kResultOk);
        if (system)
            m_Systems.push_back(system);
        return system;
    }
    audiokit::System* Started(int channels = 100)
    {
        audiokit::System* system = Create();
        EXPECT_EQ(system->init(channels, 0, nullptr), audiokit::kResultOk);
        return system;
    }
    // Drops the pointer without releasing it; otherwise TearDown would release the system a second
    // time.
    void Forget(audiokit::System* system) { std::erase(m_Systems, system); }

    // A sample from floats (kept bit-exact as 32-bit float WAV unless a format is given).
    static audiokit::Sound MakeSound(audiokit::System* system, const std::vector<float>& samples, int channels, int rate,
                                     unsigned mode = audiokit::kModeLoopOff | audiokit::kMode2D, int format = audiokit::kFormatPcmFloat)
    {
        // The encoder wants frames, not samples: six stereo samples are three frames.
        std::vector<uint8_t> wav = audiokit::EncodeWavFromFloat(samples.data(), samples.size() / static_cast<size_t>(channels), channels, rate, format);
        audiokit::CreateSoundInfo info;
        info.cbsize = audiokit::kCreateSoundInfoSize;
        // The sound is opened from a bare pointer, so the byte count has to travel in the info.
        info.length = static_cast<unsigned>(wav.size());
        audiokit::Sound sound;
        EXPECT_EQ(system->createSound(reinterpret_cast<const char*>(wav.data()), mode | audiokit::kModeOpenMemory, &info, &sound), audiokit::kResultOk);
        return sound;
    }

    // Counts samples, so a stereo signal needs twice its frame count.
    static std::vector<float> Constant(size_t count, float value) { return std::vector<float>(count, value); }
    static std::vector<float> Sine(size_t frames, double frequency, int rate, float amplitude = 1.0f)
    {
        std::vector<float> out(frames);
        // The phase starts at zero and is computed in double; 1000 Hz at 48000 repeats every 48
        // frames and peaks at frame 12.
        for (size_t i = 0; i < frames; ++i)
            out[i] = amplitude * static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * frequency * static_cast<double>(i) / rate));
        return out;
    }

    // Frame `frame`, channel `channel` of an interleaved stereo capture.
    static float At(const std::vector<float>& capture, size_t frame, int channel = 0) { return capture[frame * 2 + static_cast<size_t>(channel)]; }

private:
    // Systems that TearDown still has to release.
    std::vector<audiokit::System*> m_Systems;
};
