/*
 * Runs the built TovakPlayer as a child process with step settings it must refuse, one test
 * through an environment variable and the other through a command line option. Each refusal has to
 * exit with status 2, and the whole output must equal one line that quotes the rejected value.
 */
#include "TestSupport/TestTempFolder.h"
#include "tools/BuilderPrograms.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// A fixed step the player cannot take ends it before the engine starts: one line, status 2.
TEST(TovakPlayerFixedFrameRate, AValueThatIsNoFrameRateEndsThePlayerWithStatusTwo)
{
    const std::string player = BuildFolderProgram("TovakPlayer");
    ASSERT_TRUE(std::filesystem::exists(player)) << player;
    TestTempFolder folder;
    // The values cover no digits at all, one below the range, valid digits with trailing text, and
    // 1001, which is one above the limit.
    for (const char* value : {"abc", "0", "30fps", "1001"})
    {
        const ProgramRun run = RunProgram(std::string("TOVAK_FIXED_FRAME_RATE='") + value + "' '" + player +
                                          "' --bundle '" + folder.Path() + "'");
        EXPECT_EQ(run.status, 2) << value << ": " << run.output;
        EXPECT_EQ(run.output, std::string("TovakPlayer: TOVAK_FIXED_FRAME_RATE must be a whole number from 1 to 1000, "
                                          "not '") + value + "'\n");
    }
}

TEST(TovakPlayerFrameTime, AStepOutsideItsRangeEndsThePlayerWithStatusTwo)
{
    const std::string player = BuildFolderProgram("TovakPlayer");
    ASSERT_TRUE(std::filesystem::exists(player)) << player;
    TestTempFolder folder;
    for (const char* value : {"0", "1.01", "fast"})
    {
        const ProgramRun run = RunProgram("'" + player + "' --bundle '" + folder.Path() + "' --frame-time " + value);
        EXPECT_EQ(run.status, 2) << value << ": " << run.output;
        EXPECT_EQ(run.output, std::string("TovakPlayer: bad value for --frame-time '") + value +
                                  "' (expected seconds above 0, at most 1)\n");
    }
}
