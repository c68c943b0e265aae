#include "TestSupport/TestTempFolder.h"
#include "tools/BuilderPrograms.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// A malformed input script is refused as a bad command line is: one line naming the file and
// the line, status 2, before the application launches (here even before the bundle is looked at).
TEST(TovakPlayerInputScript, AMalformedScriptEndsThePlayerWithItsLineAndStatusTwo)
{
    const std::string player = BuildFolderProgram("TovakPlayer");
    ASSERT_TRUE(std::filesystem::exists(player)) << player;
    TestTempFolder folder;
    const std::string script = folder.WriteFile("input.txt", std::string("# taps\n1 touch began 0 10 10\n\n3 tap 0\n"));
    const ProgramRun run = RunProgram("'" + player + "' --bundle '" + folder.Path() + "' --input '" + script + "'");
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_EQ(run.output, "TovakPlayer: input script '" + script + "' line 4: unknown kind 'tap'\n");
}
