#include "TestSupport/TestTempFolder.h"
#include "tools/BuilderPrograms.h"
#include "tools/DataBuilder/DemoLevel.h"
#include "tools/DemoBundle.h"
#include "tools/WavFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using WavFile::ReadWav;
using WavFile::Wav;

TEST(DemoAudio, TheSpeakerBeepsOncePerSecondInBothChannels)
{
    ASSERT_TRUE(std::filesystem::exists(BuildFolderProgram("TovakPlayer")));
    TestTempFolder bundle;
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    // The mix runs in real time, as long as the player runs: 75 frames cover more than two seconds.
    const std::string wavPath = bundle.Join("demo.wav");
    const ProgramRun run = RunProgram(DemoPlayerCommand(bundle, "--frames 75 --audio-wav '" + wavPath + "'"));
    ASSERT_EQ(run.status, 0) << run.output;
    Wav wav;
    ASSERT_TRUE(ReadWav(wavPath, wav));
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.rate, 44100);
    EXPECT_EQ(wav.bits, 16);
    const size_t frames = wav.samples.size() / 2;
    ASSERT_GT(frames, 44100u) << "the run was shorter than a second";

    // 2D with pan 0: both channels carry the same signal.
    int peak = 0;
    for (size_t i = 0; i < frames; ++i)
    {
        ASSERT_EQ(wav.samples[2 * i], wav.samples[2 * i + 1]) << i;
        peak = std::max(peak, std::abs(static_cast<int>(wav.samples[2 * i])));
    }
    EXPECT_NEAR(peak / 32768.0, DemoLevel::kBeepAmplitude, 0.01);

    // Beeps start a second apart, each a 440 Hz tone of 0.2 s.
    const int threshold = 32768 / 20;
    std::vector<size_t> onsets;
    for (size_t i = 0; i < frames; ++i)
        if (std::abs(wav.samples[2 * i]) > threshold && (onsets.empty() || i > onsets.back() + 22050))
            onsets.push_back(i);
    ASSERT_FALSE(onsets.empty()) << "the mix is silent";
    for (size_t n = 1; n < onsets.size(); ++n)
        EXPECT_NEAR(static_cast<double>(onsets[n] - onsets[n - 1]), 44100.0, 2.0) << n;
    const size_t start = onsets.front();
    if (start + 44100 / 5 <= frames)
    {
        size_t last = start;
        int crossings = 0;
        for (size_t i = start + 1; i < start + 44100 / 5; ++i)
        {
            if (std::abs(wav.samples[2 * i]) > threshold)
                last = i;
            crossings += (wav.samples[2 * (i - 1)] < 0) != (wav.samples[2 * i] < 0) ? 1 : 0;
        }
        EXPECT_NEAR(static_cast<double>(last - start) / 44100.0, DemoLevel::kBeepToneSeconds, 0.01);
        // Two crossings per period over the tone's 0.2 s.
        EXPECT_NEAR(crossings / 2.0 / (static_cast<double>(last - start) / 44100.0), DemoLevel::kBeepFrequency, 10.0);
    }
}

// A mix that cannot be written is never lost silently: the run ends with one line naming the
// file and a status that is not 0.
TEST(DemoAudio, AFailedWriteEndsThePlayerNamingTheFile)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this machine";
    TestTempFolder bundle;
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    // More frames than the first failed block needs; the run ends well before them.
    const ProgramRun run = RunProgram("timeout 120 env " + DemoPlayerCommand(bundle, "--frames 600 --audio-wav /dev/full"));
    EXPECT_EQ(run.status, 1) << run.output;
    const std::string line = "TovakPlayer: cannot write audio file '/dev/full': No space left on device\n";
    size_t count = 0;
    for (size_t at = run.output.find(line); at != std::string::npos; at = run.output.find(line, at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << run.output;
    EXPECT_NE(run.output.find("-> applicationWillTerminate()"), std::string::npos) << run.output;
}

// A FIFO is opened once, by the mix: its reader gets the whole stream and its end. Its sizes
// cannot be written back, so the header says "until the end" rather than "empty".
TEST(DemoAudio, AFifoGetsTheMixThroughOneOpen)
{
    TestTempFolder bundle;
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    const std::string fifo = bundle.Join("mix.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string copy = bundle.Join("copy.wav");
    // The reader ends at the writer's close; both are bounded so a hang fails the case.
    const ProgramRun run = RunProgram("{ timeout 120 env " +
                                      DemoPlayerCommand(bundle, "--frames 40 --audio-wav '" + fifo + "'") +
                                      " & player=$!; timeout 120 cat '" + fifo + "' > '" + copy + "'; wait $player; }");
    EXPECT_EQ(run.status, 0) << run.output;
    std::ifstream file(copy, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 44u + 44100u) << run.output;
    EXPECT_EQ(std::string(bytes.data(), 4), "RIFF");
    for (size_t at : {4u, 40u})
        EXPECT_EQ(std::string(bytes.data() + at, 4), std::string(4, '\xff')) << at;
}
