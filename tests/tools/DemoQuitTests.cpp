#include "TestSupport/TestTempFolder.h"
#include "tools/BuilderPrograms.h"
#include "tools/DemoBundle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
std::string ReadDemoQuitFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::uint32_t DemoQuitLittleEndian32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}
} // namespace

// The player ends without the script runtime's own cleanup, yet a quit still does all a quit
// must: the scripts hear it, what they store reaches the preferences file, the audio file's
// header counts every sample, and the screenshot being written is finished (into the sandbox's
// Documents folder, which the player made at start-up).
TEST(DemoQuit, AQuitReachesTheScriptsThePreferencesTheAudioFileAndTheScreenshot)
{
    ASSERT_TRUE(std::filesystem::exists(BuildFolderProgram("TovakPlayer")));
    TestTempFolder bundle;
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    ASSERT_FALSE(std::filesystem::exists(bundle.Join("Sandbox")));
    const std::string wavPath = bundle.Join("quit.wav");
    const ProgramRun run = RunProgram(DemoPlayerCommand(bundle, "--frames 31 --audio-wav '" + wavPath + "'"));
    ASSERT_EQ(run.status, 0) << run.output;

    const size_t terminate = run.output.find("-> applicationWillTerminate()\n");
    ASSERT_NE(terminate, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("DemoMover: quit after frame 31\n", terminate), std::string::npos) << run.output;

    const std::string prefs = ReadDemoQuitFile(bundle.Join("prefs.plist"));
    EXPECT_NE(prefs.find("i demo.quitFrame\t31\n"), std::string::npos) << prefs;

    const std::string wav = ReadDemoQuitFile(wavPath);
    ASSERT_GT(wav.size(), 44u);
    ASSERT_EQ(wav.compare(0, 4, "RIFF"), 0);
    ASSERT_EQ(wav.compare(36, 4, "data"), 0);
    EXPECT_EQ(DemoQuitLittleEndian32(wav, 4), wav.size() - 8);
    EXPECT_EQ(DemoQuitLittleEndian32(wav, 40), wav.size() - 44);

    for (const char* folder : {"Documents", "Library/Preferences", "Library/Caches"})
        EXPECT_TRUE(std::filesystem::is_directory(bundle.Join(std::string("Sandbox/") + folder))) << folder;
    const std::string shot = ReadDemoQuitFile(bundle.Join("Sandbox/Documents/demo.png"));
    EXPECT_EQ(shot.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)), 0) << "no finished screenshot";
}
