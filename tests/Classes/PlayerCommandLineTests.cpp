/*
 * Feeds argument lists to ParsePlayerCommandLine and checks the options it fills in or the error
 * it returns. The tests cover defaults, accepted values including those at the edge of a range, a
 * table of refusals, and the usage text. Options that name an existing input are tried with real
 * temporary files and folders, because the parser itself refuses paths that are missing.
 */
#include "Classes/PlayerCommandLine.h"
#include "TestSupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Builds an argv with the program name in front, as main would receive it. The pointers borrow
// from args, which stays alive for the whole call.
bool Parse(const std::vector<std::string>& args, PlayerOptions& options, std::string& error)
{
    std::vector<const char*> argv = {"TovakPlayer"};
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    return ParsePlayerCommandLine(static_cast<int>(argv.size()), argv.data(), options, error);
}

TEST(PlayerCommandLine, DefaultsAndEveryOption)
{
    PlayerOptions defaults;
    std::string error;
    ASSERT_TRUE(Parse({}, defaults, error));
    EXPECT_EQ(defaults.screenWidth, 480);
    EXPECT_EQ(defaults.screenHeight, 320);
    EXPECT_EQ(defaults.screenScale, 1.0f);
    EXPECT_EQ(defaults.ios, "6.0");
    EXPECT_EQ(defaults.frames, -1);
    EXPECT_EQ(defaults.captureEvery, 1);

    TestTempFolder folder;
    // The script must exist for --input to be accepted. The capture, audio and prefs paths name
    // things not yet created, which is allowed as they are outputs or may start out absent.
    const std::string script = folder.WriteFile("input.txt", std::vector<unsigned char>{'#', '\n'});
    PlayerOptions options;
    ASSERT_TRUE(Parse({"--bundle", folder.Path(), "--screen", "320x568@2", "--device", "iPad3,1", "--ios", "5.1",
                       "--frames", "10", "--input", script, "--capture", folder.Join("frames"), "--capture-every", "3",
                       "--audio-wav", folder.Join("out.wav"), "--prefs", folder.Join("prefs")},
                      options, error))
        << error;
    EXPECT_EQ(options.bundle, folder.Path());
    EXPECT_EQ(options.screenWidth, 320);
    EXPECT_EQ(options.screenHeight, 568);
    EXPECT_EQ(options.screenScale, 2.0f);
    EXPECT_EQ(options.device, "iPad3,1");
    EXPECT_EQ(options.ios, "5.1");
    EXPECT_EQ(options.frames, 10);
    EXPECT_EQ(options.input, script);
    EXPECT_EQ(options.captureEvery, 3);
    EXPECT_EQ(options.prefs, folder.Join("prefs"));

    // Parses into options that still hold a scale of 2. A size without the @ part sets the scale
    // to 1 and does not keep the earlier value.
    ASSERT_TRUE(Parse({"--screen", "1024x768"}, options, error));
    EXPECT_EQ(options.screenScale, 1.0f);
}

TEST(PlayerCommandLine, GlesPicksTheHighestAPI)
{
    PlayerOptions options;
    std::string error;
    EXPECT_EQ(options.gles, 2);
    ASSERT_TRUE(Parse({"--gles", "1"}, options, error)) << error;
    EXPECT_EQ(options.gles, 1);
    ASSERT_TRUE(Parse({"--gles", "2"}, options, error)) << error;
    EXPECT_EQ(options.gles, 2);
    EXPECT_EQ(options.ads, "served");
    // The reason after "failed:" may contain spaces and is kept together with its prefix as one
    // string; the refusal table shows that an empty reason is not accepted.
    ASSERT_TRUE(Parse({"--ads", "failed:No fill"}, options, error)) << error;
    EXPECT_EQ(options.ads, "failed:No fill");
}

TEST(PlayerCommandLine, FrameTimeAndSeed)
{
    PlayerOptions options;
    std::string error;
    EXPECT_EQ(options.frameTime, 0.0);
    // A separate flag tells whether a seed was given, because negative numbers are valid seeds and
    // no value is left to mean "none".
    EXPECT_FALSE(options.seedGiven);
    ASSERT_TRUE(Parse({"--frame-time", "0.033333", "--seed", "-7"}, options, error)) << error;
    EXPECT_EQ(options.frameTime, 0.033333);
    EXPECT_TRUE(options.seedGiven);
    EXPECT_EQ(options.seed, -7);
    // Both values are the largest accepted: a step of exactly 1 second, and the highest signed
    // 32-bit integer. The table of refusals has 1.5 and 2147483648 on the other side.
    ASSERT_TRUE(Parse({"--frame-time", "1", "--seed", "2147483647"}, options, error)) << error;
    EXPECT_EQ(options.frameTime, 1.0);
    EXPECT_EQ(options.seed, 2147483647);
}

TEST(PlayerCommandLine, RejectsWithOneLine)
{
    TestTempFolder folder;
    // Each row is wrong in one way: unknown option, missing value, text that is no number,
    // trailing characters, out of range, or a path of the wrong kind. "--capture-every 3" has a
    // valid value but is refused because no --capture comes with it.
    const std::vector<std::vector<std::string>> bad = {
        {"--fullscreen"},
        {"--frames"},
        {"--frames", "-3"},
        {"--frames", "ten"},
        {"--screen", "480"},
        {"--screen", "480x320@0"},
        {"--screen", "480x320@2x"},
        {"--screen", "0x320"},
        {"--capture-every", "0"},
        {"--bundle", folder.Join("missing")},
        {"--input", folder.Join("missing.txt")},
        {"--input", folder.Path()},
        {"--gles", "0"},
        {"--gles", "3"},
        {"--gles", "es1"},
        {"--gles"},
        {"--store", folder.Join("missing.txt")},
        {"--ads", "maybe"},
        {"--ads", "failed:"},
        // An empty path would mean no audio file; a series step with no series means nothing.
        {"--audio-wav", ""},
        {"--capture-every", "3"},
        {"--frames", "3", "--capture-every", "2"},
        {"--frame-time", "0"},
        {"--frame-time", "-0.1"},
        {"--frame-time", "1.5"},
        {"--frame-time", "nan"},
        {"--frame-time", "0.03s"},
        {"--frame-time", ""},
        {"--seed", "one"},
        {"--seed", "2147483648"},
        {"--seed", "1.5"},
    };
    for (const auto& args : bad)
    {
        // Fresh options and error for each row, so nothing left by an earlier row can make a check
        // pass.
        PlayerOptions options;
        std::string error;
        EXPECT_FALSE(Parse(args, options, error)) << args[0];
        EXPECT_FALSE(error.empty());
        // The player ends the message with its own newline, so one inside the text would break the
        // promise of a single line.
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

TEST(PlayerCommandLine, HelpAnywhereAsksForTheOptionsList)
{
    // Help wins over everything else on the line, even over an unknown option that stands before
    // it.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"--frames", "3", "--help"}, {"--bogus", "--help"}})
    {
        PlayerOptions options;
        std::string error;
        EXPECT_TRUE(Parse(args, options, error)) << error;
        EXPECT_TRUE(options.help);
    }
    const std::string usage = PlayerUsageText();
    // The search text includes the line break, the two-space indent and a space behind, so each
    // option must open its own line of the usage text and be followed by a description; a mention
    // inside another entry does not count.
    for (const char* option : {"--bundle DIR", "--screen WxH[@S]", "--device MODEL", "--ios VERSION", "--frames N",
                               "--input FILE", "--capture DIR", "--capture-every K", "--audio-wav FILE",
                               "--prefs FILE", "--gles 1|2", "--store FILE", "--ads ANSWER", "--frame-time S",
                               "--seed N", "--help"})
        EXPECT_NE(usage.find("\n  " + std::string(option) + " "), std::string::npos) << option;
}
} // namespace
