#include "TestSupport/TestTempFolder.h"
#include "tools/BuilderPrograms.h"
#include "tools/DemoBundle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// The player on the demo data: the floor's script names each cube as it lands, the first one
// within 120 frames, and nothing goes wrong in the physics.
TEST(DataBuilderProgram, TheDemoFloorLogsEachLandingCube)
{
    ASSERT_TRUE(std::filesystem::exists(BuildFolderProgram("TovakPlayer")));
    TestTempFolder bundle;
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;

    const ProgramRun early = RunProgram(DemoPlayerCommand(bundle, "--frames 120"));
    EXPECT_EQ(early.status, 0) << early.output;
    EXPECT_NE(early.output.find("DemoFloor: hit by Cube\n"), std::string::npos) << early.output;

    const ProgramRun run = RunProgram(DemoPlayerCommand(bundle, "--frames 300"));
    EXPECT_EQ(run.status, 0) << run.output;
    int landings = 0;
    for (size_t at = run.output.find("DemoFloor: hit by Cube\n"); at != std::string::npos;
         at = run.output.find("DemoFloor: hit by Cube\n", at + 1))
        ++landings;
    EXPECT_GE(landings, 3) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("illegal parameters"), std::string::npos) << run.output;
}
