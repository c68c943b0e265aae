#pragma once

// How a system runs and where its mix goes. System_Create reads the process default; the player
// sets it from its command line, test fixtures set it for their systems.

#include "Platform/AudioKit/AudioKit.h"

#include <string>
#include <vector>

namespace audiokit
{
enum class MixMode
{
    Realtime, // a mixer thread, one block per block period on the monotonic clock
    Stepped,  // the same thread, idle until test::Mix
    Inline,   // everything on the caller's thread, mixed by test::Mix
};

enum class SinkKind
{
    None,
    Capture, // float frames kept for test::TakeCapture
    Wav,     // 16-bit PCM WAV at the output rate and channel count
};

struct Config
{
    MixMode mode = MixMode::Realtime;
    SinkKind sink = SinkKind::None;
    std::string wavPath;
    // Told once, with one line naming the file, when the WAV file cannot be opened or a write,
    // seek, flush or close of it fails; may come from the mixer thread.
    void (*onWavFailure)(const char* message) = nullptr;
};

void SetDefaultConfig(const Config& config);
Config GetDefaultConfig();

namespace test
{
// Stepped and Inline: mix exactly `blocks` blocks (stream reads first) and return.
Result Mix(System* system, int blocks);
// The captured interleaved float frames since the last call (Capture sink).
std::vector<float> TakeCapture(System* system);

// Call log: "Class::method(args) = code" lines, off by default.
void EnableCallLog(bool enable);
std::vector<std::string> TakeCallLog();

// The next `count` calls of `method` ("System::init", "System_Create", "Channel::stop", ...)
// return `code` without doing anything.
void InjectResult(const std::string& method, Result code, int count = 1);
void ClearInjectedResults();

struct OutputDriver
{
    std::string name = "Simulated output";
    int caps = 0;
    int speakerMode = kSpeakerModeStereo;
    int minFrequency = 8000;
    int maxFrequency = 48000;
};
void SetOutputDrivers(const std::vector<OutputDriver>& drivers);

struct RecordDriver
{
    std::string name = "Simulated microphone";
    int caps = kCapsOutput16Bit;
    int minFrequency = 8000;
    int maxFrequency = 48000;
    float sineFrequency = 0.0f; // 0: silence
    float sineAmplitude = 0.0f;
    bool refuseCaps = false;
    bool refuseStart = false;
};
void SetRecordDrivers(const std::vector<RecordDriver>& drivers);

// Makes the next System::update of `system` report a device-list change.
void TriggerDeviceListChange(System* system);
// The driver options record the last init of `system` was given (zero before).
DriverOptions GetDriverOptions(System* system);
void SetMaxPcmRequestBytes(unsigned bytes);

// Back to the defaults: one output driver, one silent record driver, no log, no injections.
void Reset();
} // namespace test
} // namespace audiokit
