#include "TestSupport/TestTempFolder.h"
#include "tools/BuilderPrograms.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// An audio file that cannot be written ends the player before the engine starts: one line
// naming the path, status 2.
TEST(TovakPlayerAudioWav, APathInAMissingFolderEndsThePlayerWithStatusTwo)
{
    const std::string player = BuildFolderProgram("TovakPlayer");
    ASSERT_TRUE(std::filesystem::exists(player)) << player;
    TestTempFolder folder;
    const std::string path = folder.Join("missing/mix.wav");
    const ProgramRun run = RunProgram("'" + player + "' --bundle '" + folder.Path() + "' --audio-wav '" + path + "'");
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_EQ(run.output, "TovakPlayer: cannot write audio file '" + path + "'\n");
}
