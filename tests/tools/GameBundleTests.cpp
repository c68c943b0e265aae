// The game's bundle as `scripts/play --game` builds and runs it: the boot level loads the title,
// whose splash gives way to the menu, and the start button leads to the home scene.
#include "TestSupport/TestTempFolder.h"
#include "tools/BuilderPrograms.h"
#include "tools/DemoBundle.h"
#include "tools/WavFile.h"

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
std::vector<std::uint8_t> ReadPicture(const std::string& path, unsigned& width, unsigned& height)
{
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    width = image.width;
    height = image.height;
    return pixels;
}

// The last frame written into the folder (frames are named by number).
std::string LastCapturedFrame(const std::string& folder)
{
    std::string last;
    long lastNumber = -1;
    for (const auto& item : std::filesystem::directory_iterator(folder))
    {
        const std::string stem = item.path().stem().string();
        char* end = nullptr;
        const long number = std::strtol(stem.c_str() + stem.find_first_of("0123456789"), &end, 10);
        if (item.path().extension() == ".png" && number > lastNumber)
        {
            lastNumber = number;
            last = item.path().string();
        }
    }
    return last;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class GameBundle : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Bundle = new TestTempFolder();
        s_Build = new ProgramRun(RunProgram("'" + BuildFolderProgram("TovakDataBuilder") + "' --game --probe --data '" +
                                            s_Bundle->Join("Data") + "'"));
    }
    static void TearDownTestSuite()
    {
        delete s_Build;
        delete s_Bundle;
    }
    void SetUp() override { ASSERT_EQ(s_Build->status, 0) << s_Build->output; }

    static ProgramRun Play(const std::string& arguments)
    {
        return RunProgram(DemoPlayerCommand(*s_Bundle, "--screen 960x640@1 --ads served " + arguments));
    }

    static TestTempFolder* s_Bundle;
    static ProgramRun* s_Build;
};
TestTempFolder* GameBundle::s_Bundle = nullptr;
ProgramRun* GameBundle::s_Build = nullptr;
} // namespace

TEST_F(GameBundle, TheBuilderWritesTheFiveLevelsAndTheirSharedAssets)
{
    for (const char* file : {"mainData", "level0", "level1", "level2", "level3", "sharedassets0.assets",
                             "sharedassets1.assets", "sharedassets4.assets", "resources.assets"})
        EXPECT_TRUE(std::filesystem::is_regular_file(s_Bundle->Join(std::string("Data/") + file))) << file;
    EXPECT_FALSE(std::filesystem::exists(s_Bundle->Join("Data/level4")));
    EXPECT_TRUE(std::filesystem::is_regular_file(s_Bundle->Join("Info.plist")));
}

// A damaged object table: the boot level's entry of one game object (local ID 173) marked
// destroyed, its class ID made -1. The components that name the game object lose it and the level
// plays on; the file is named once as corrupted.
TEST_F(GameBundle, ALevelWhoseGameObjectEntryIsDamagedPlaysOnAndIsNamedAsCorrupted)
{
    TestTempFolder patched;
    std::filesystem::copy(s_Bundle->Path(), patched.Path(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks |
                              std::filesystem::copy_options::overwrite_existing);
    const std::string level = patched.Join("Data/level0");
    {
        std::fstream file(level, std::ios::binary | std::ios::in | std::ios::out);
        constexpr std::streamoff kOffset = 1499;
        char bytes[4] = {};
        file.seekg(kOffset);
        file.read(bytes, 4);
        ASSERT_EQ(std::string(bytes, 4), std::string("\x00\x01\x00\x00", 4))
            << "level0 changed: find the game object's entry (class ID 1 at bytes 16-17) again";
        file.seekp(kOffset);
        file.write("\x7f\xff\xff\xff", 4);
        ASSERT_TRUE(file.good());
    }
    const ProgramRun run =
        RunProgram(DemoPlayerCommand(patched, "--screen 960x640@1 --ads served --frames 60"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Count(run.output, "is corrupted"), 1u) << run.output;
    EXPECT_NE(run.output.find("The file '" + level +
                              "' is corrupted: a PPtr<GameObject> to its object 173 finds an entry marked destroyed; "
                              "such references are read as none."),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("probe: level Title"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
}

// 0.5 s of splash and about a second of fading at 30 frames a second, then the menu: three of
// its buttons (the fourth is hidden on the device platform) over the main camera's clear colour.
TEST_F(GameBundle, TheTitleShowsThreeButtonsAfterTheSplashAndPlacesTheBanner)
{
    const std::string frames = s_Bundle->Join("title-frames");
    std::filesystem::create_directories(frames);
    const ProgramRun run = Play("--frames 90 --capture '" + frames + "' --capture-every 15");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("probe: level Title"), std::string::npos) << run.output;
    EXPECT_EQ(Count(run.output, "adView:initBanner:"), 1u) << run.output;
    EXPECT_NE(run.output.find("adView:changePosition:640,0"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("adView:showBanner"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;

    unsigned width = 0, height = 0;
    const std::vector<std::uint8_t> pixels = ReadPicture(LastCapturedFrame(frames), width, height);
    ASSERT_EQ(width, 960u);
    ASSERT_EQ(height, 640u);
    auto at = [&](unsigned x, unsigned y) { return &pixels[(y * width + x) * 4]; };
    struct Expected
    {
        const char* what;
        unsigned x, y;
        std::uint8_t rgb[3];
    };
    // Beside the labels of the buttons (design x -100, y -100, -160, -220, -280 below the
    // centre); the faded splash and the closed panels leave the main camera's clear colour.
    const Expected expected[] = {
        {"start", 380, 420, {70, 110, 190}},
        {"settings", 380, 480, {70, 150, 90}},
        {"pictures", 380, 540, {170, 120, 60}},
        {"hidden fourth", 380, 600, {31, 26, 41}},
        {"where the splash was", 100, 100, {31, 26, 41}},
        {"the closed settings panel's apply button", 350, 570, {31, 26, 41}},
    };
    for (const Expected& e : expected)
    {
        const std::uint8_t* pixel = at(e.x, e.y);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixel[c], e.rgb[c], 3) << e.what << " channel " << c;
    }
}

TEST_F(GameBundle, TappingTheStartButtonReachesTheHomeScene)
{
    const std::string input = s_Bundle->Join("tap-start.txt");
    std::ofstream(input) << "# the start button, once the menu shows\n"
                            "70 touch began 0 480 420\n"
                            "72 touch ended 0\n";
    const ProgramRun run = Play("--frames 130 --input '" + input + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("probe: level Home"), std::string::npos) << run.output;
}

// The title music is the 110 Hz tone of music 0: two zero crossings per period over half a
// second of the mix once it sounds.
TEST_F(GameBundle, TheTitlePlaysItsMusicTone)
{
    const std::string wavPath = s_Bundle->Join("title.wav");
    const ProgramRun run = Play("--frames 60 --audio-wav '" + wavPath + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    WavFile::Wav wav;
    ASSERT_TRUE(WavFile::ReadWav(wavPath, wav));
    ASSERT_GT(wav.channels, 0);
    const size_t frames = wav.samples.size() / static_cast<size_t>(wav.channels);
    auto sample = [&](size_t i) { return wav.samples[i * static_cast<size_t>(wav.channels)]; };
    size_t start = 0;
    while (start < frames && std::abs(sample(start)) < 32768 / 50)
        ++start;
    const size_t window = static_cast<size_t>(wav.rate) / 2;
    ASSERT_LT(start + window, frames) << "the mix holds no half second of music";
    int crossings = 0;
    for (size_t i = start + 1; i < start + window; ++i)
        crossings += (sample(i - 1) < 0) != (sample(i) < 0) ? 1 : 0;
    EXPECT_NEAR(crossings / 2.0 / 0.5, 110.0, 4.0);
}
