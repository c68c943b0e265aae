/*
 * Checks that the audiokit decoders survive arbitrary bytes. Stored corpus files are replayed
 * through the registered fuzz entry, and freshly encoded fixtures are damaged from a fixed seed
 * and sent through that entry and then through createSound, playSound and the mixer. What the
 * bytes decode to is not compared; beyond the few result checks, a crash or a sanitizer report is
 * the failure.
 */
#include "AudioKitEncoders.h"
#include "AudioKitFixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "tests/TestSupport/TestPaths.h"
#include "tests/fuzz/FuzzTarget.h"

namespace
{
// The fuzz entry compiled into this suite, found by its name.
int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const TovakFuzz::Target* target = TovakFuzz::Targets(); target != nullptr; target = target->next)
        if (std::string(target->name) == "audiokit_decoders")
            return target->entry(data, size);
    // The corruption pass ignores the return value, so this recorded failure is what makes an
    // absent entry visible there.
    ADD_FAILURE() << "no fuzz entry audiokit_decoders";
    return -1;
}
} // namespace

using namespace audiokit;

namespace
{
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    // Binary mode keeps line endings from being translated; a file that cannot be opened comes
    // back as an empty vector.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
} // namespace

// Every corpus input of the decoders' fuzz target runs through it (each in a buffer of its own
// size, so a sanitizer sees any read past the end).
TEST(AudioKitDecoderFuzz, ReplaysTheCorpus)
{
    const std::filesystem::path corpus(std::filesystem::path(TovakTestPaths::FuzzCorpusDir()) / "audiokit_decoders");
    ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus))
    {
        if (!entry.is_regular_file())
            continue;
        const std::vector<uint8_t> bytes = ReadBytes(entry.path());
        // An empty file still gets one byte, so the entry receives a readable pointer together
        // with size 0.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
        std::copy(bytes.begin(), bytes.end(), exact.get());
        EXPECT_EQ(LLVMFuzzerTestOneInput(exact.get(), bytes.size()), 0) << entry.path();
        ++inputs;
    }
    // Without this an empty folder would pass having tested nothing.
    EXPECT_GT(inputs, 0);
}

using AudioKitCorruptionTests = AudioKitTest;

// A seeded corruption pass over a fixture of every decoder, through the fuzz entry and through
// createSound as a sample and as a stream that is then mixed.
TEST_F(AudioKitCorruptionTests, CorruptedFixturesNeverReadPastTheirBytes)
{
    System* system = Started(4);
    const std::vector<float> tone = Sine(4410, 441, 44100, 0.7f);
    std::vector<std::vector<uint8_t>> fixtures;
    for (int format = 1; format <= 5; ++format)
        fixtures.push_back(EncodeWavFromFloat(tone.data(), 400, format == 3 ? 2 : 1, 22050, format));
    std::vector<int32_t> aiffSamples(200);
    for (size_t i = 0; i < aiffSamples.size(); ++i)
        aiffSamples[i] = static_cast<int32_t>(tone[i] * 30000);
    fixtures.push_back(EncodeAiff(aiffSamples, 2, 8000, 16));
    fixtures.push_back(EncodeMp3(tone, 44100));
    fixtures.push_back(EncodeOgg(tone, 44100));
    // The fixed seed repeats the same damage on each run. The generator is shared, so adding a
    // fixture changes the bytes of those after it.
    std::mt19937 random(1234);
    for (const std::vector<uint8_t>& fixture : fixtures)
        for (int round = 0; round < 40; ++round)
        {
            std::vector<uint8_t> bytes = fixture;
            const int flips = 1 + static_cast<int>(random() % 8);
            for (int f = 0; f < flips; ++f)
                bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
            // Rounds 3, 7 and so on up to 39 also cut the input to between 0 and size - 1 bytes,
            // so it can become empty.
            if (round % 4 == 3)
                bytes.resize(random() % bytes.size());
            std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() + 1]);
            std::copy(bytes.begin(), bytes.end(), exact.get());
            LLVMFuzzerTestOneInput(exact.get(), bytes.size());
            CreateSoundInfo info;
            info.cbsize = kCreateSoundInfoSize;
            info.length = static_cast<unsigned>(bytes.size());
            for (unsigned mode : {kModeCreateSample | kModeMpegSearch, kModeCreateStream | kModeMpegSearch | kModeLoopNormal})
            {
                Sound sound;
                // Refusing damaged bytes is a valid outcome; an empty input is not offered to
                // createSound at all.
                if (bytes.empty() || system->createSound(reinterpret_cast<const char*>(exact.get()), mode | kModeOpenMemory, &info, &sound) != kResultOk)
                    continue;
                Channel channel;
                if (system->playSound(-1, sound, false, &channel) == kResultOk)
                    test::Mix(system, 2);
                EXPECT_EQ(sound.release(), kResultOk);
            }
        }
    test::TakeCapture(system);
}
