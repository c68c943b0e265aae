/*
 * Runs the built TovakPlayer as a child process and checks its exit status and printed text.
 * PlayerPath finds the program relative to the running test, RunPlayer starts it through the shell
 * and collects both results, and LineCount measures the output. The tests prepare arguments or a
 * temporary folder first and then compare the finished run. The help test has its own pipe loop,
 * since its commands also include the builder and two scripts.
 */
#include "TestSupport/TestTempFolder.h"
#include "tests/TestSupport/TestPaths.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// The player lands in the build folder's root, one above the test executables.
std::string PlayerPath()
{
    char path[PATH_MAX];
    // readlink adds no terminating zero, so the string below is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return std::string();
    const std::filesystem::path self(std::string(path, static_cast<size_t>(length)));
    // A test at build/tests/SomeTests gives build/TovakPlayer after the two parent steps.
    return (self.parent_path().parent_path() / "TovakPlayer").string();
}

struct PlayerRun
{
    // Stays -1 if the pipe can't be opened, which matches no status the tests expect.
    int status = -1;
    std::string output; // standard output and error together
};

PlayerRun RunPlayer(const std::string& arguments)
{
    PlayerRun run;
    // The quotes keep a path with spaces in one piece. Input from /dev/null ends at once, so the
    // player can't wait for a terminal.
    const std::string command = "'" + PlayerPath() + "' " + arguments + " 2>&1 </dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 4096> buffer;
    size_t read = 0;
    // Reads to the end before pclose, which would otherwise close the pipe while the player may
    // still be writing.
    while ((read = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.output.append(buffer.data(), read);
    const int raw = pclose(pipe);
    // pclose returns a wait status, from which the exit code has to be extracted.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

// Counts newline characters, so a last line without one is left out: "a\nb" gives 1.
size_t LineCount(const std::string& text)
{
    size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}
} // namespace

TEST(TovakPlayer, BadCommandLinesEndWithOneLineAndStatusTwo)
{
    // Without this check a missing player would show up only as the shell's status 127.
    ASSERT_TRUE(std::filesystem::exists(PlayerPath())) << PlayerPath();
    TestTempFolder folder;
    const std::string cases[] = {
        "--bogus",
        "--frames",
        "--frames -3",
        "--screen 0x320",
        "--bundle '" + folder.Join("missing") + "'",
        "--input '" + folder.Join("missing.txt") + "'",
    };
    for (const std::string& arguments : cases)
    {
        const PlayerRun run = RunPlayer(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_EQ(LineCount(run.output), 1u) << arguments << ": " << run.output;
        // The launch message must be absent: a bad argument has to stop the player before
        // start-up.
        EXPECT_EQ(run.output.find("applicationDidFinishLaunching"), std::string::npos) << arguments;
    }
}

TEST(TovakPlayer, ABadStoreScriptLineEndsThePlayerNamingFileAndLine)
{
    TestTempFolder folder;
    folder.WriteFile("store.txt", std::string("product tovak.a\noutcome tovak.a bought\n"));
    const PlayerRun run = RunPlayer("--store '" + folder.Join("store.txt") + "' --frames 1");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "TovakPlayer: " + folder.Join("store.txt") + ": line 2: unknown step 'bought'\n");
}

TEST(TovakPlayer, BundleWithoutMainDataQuitsWithStatusOneBeforeStartingAnything)
{
    TestTempFolder folder;
    // The Data folder exists but has no mainData in it, so the missing file alone decides the
    // result.
    std::filesystem::create_directories(folder.Join("Data/Managed"));
    const PlayerRun run = RunPlayer("--bundle '" + folder.Path() + "' --frames 3");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "No mainData file was found, quitting player!\n");
}

TEST(TovakPlayer, StartUpFailureEndsWithStatusOne)
{
    // With the main data present the player launches; the scripting runtime is not installed
    // into the start-up steps yet, so start-up stops at its first step.
    TestTempFolder folder;
    std::filesystem::create_directories(folder.Join("Data"));
    folder.WriteFile("Data/mainData", std::string("x"));
    const PlayerRun run = RunPlayer("--bundle '" + folder.Path() + "' --frames 1");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("-> registered mono modules 0x"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("-> applicationDidFinishLaunching()\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("   mono intialization failed\n"), std::string::npos) << run.output;
}

// Each program and script lists its options, one line each, and exits 0.
TEST(TovakPlayer, HelpListsTheOptionsOfThePlayerTheBuilderAndTheScripts)
{
    const std::filesystem::path source = std::filesystem::path(TOVAK_TEST_BUILTIN_SHADERS_DIR).parent_path().parent_path();
    const std::filesystem::path builder = std::filesystem::path(PlayerPath()).parent_path() / "TovakDataBuilder";
    struct Case
    {
        std::string command;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"'" + PlayerPath() + "' --help",
         {"--bundle DIR", "--screen WxH[@S]", "--frames N", "--input FILE", "--capture-every K", "--audio-wav FILE",
          "--gles 1|2"}},
        {"'" + builder.string() + "' --help", {"--data DIR", "--shaders DIR", "--omit-slot N", "--font-atlas FILE"}},
        {"bash '" + (source / "scripts/play").string() + "' --help", {"--help"}},
        {"bash '" + (source / "scripts/fuzz").string() + "' --help", {"TARGET [SECONDS]", "--list", "--help"}},
    };
    for (const Case& c : cases)
    {
        const std::string command = c.command + " 2>&1 </dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        std::array<char, 4096> buffer;
        size_t read = 0;
        while ((read = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            output.append(buffer.data(), read);
        const int raw = pclose(pipe);
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << c.command << "\n" << output;
        // rfind with position 0 can match only at the very start, so the usage line must come
        // first.
        EXPECT_EQ(output.rfind("usage: ", 0), 0u) << c.command << "\n" << output;
        // An option counts only at the start of a line, after two spaces and before another space;
        // a mention inside a sentence doesn't match.
        for (const std::string& option : c.options)
            EXPECT_NE(output.find("\n  " + option + " "), std::string::npos) << c.command << ": " << option << "\n" << output;
    }
}
