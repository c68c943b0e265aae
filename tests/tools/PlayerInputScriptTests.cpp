/*
 * Builds the demo data into a temporary folder, plays a written input script against it in a
 * separate player process, and judges that run only by its exit status and the order of lines in
 * its output.
 */
#include "TestSupport/TestTempFolder.h"
#include "tools/BuilderPrograms.h"
#include "tools/DemoBundle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// The player on the demo data with an input script: the paused refreshes run no frames, the
// resume arrives all the same, and the run still ends after its frames with status 0.
TEST(DataBuilderProgram, ThePlayerPlaysAnInputScriptOnTheDemoLevel)
{
    ASSERT_TRUE(std::filesystem::exists(BuildFolderProgram("TovakPlayer")));
    TestTempFolder bundle;
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    // Touch 0 begins, moves and ends before the pause, so the player has no touch left open that
    // could be reported as stale. The numbers in front must go on counting while the player is
    // paused from 12 to 20, or the resume would never come due.
    const std::string script = bundle.WriteFile("input.txt", std::string("# a tap, a tilt, a pause\n"
                                                                         "5 touch began 0 100 100\n"
                                                                         "6 touch moved 0 120 100\n"
                                                                         "8 touch ended 0\n"
                                                                         "10 accelerometer 0 -1 0\n"
                                                                         "10 gyro rotationRate 0 0 1\n"
                                                                         "12 pause\n"
                                                                         "20 resume\n"
                                                                         "22 memorywarning\n"));

    const ProgramRun run = RunProgram(DemoPlayerCommand(bundle, "--frames 61 --input '" + script + "'"));
    EXPECT_EQ(run.status, 0) << run.output;
    const size_t paused = run.output.find("-> applicationWillResignActive()\n");
    const size_t resumed = run.output.find("-> applicationDidBecomeActive()\n");
    const size_t warned = run.output.find("WARNING -> applicationDidReceiveMemoryWarning()\n");
    const size_t frame60 = run.output.find("DemoMover: frame 60, position");
    const size_t terminated = run.output.find("-> applicationWillTerminate()\n");
    ASSERT_NE(paused, std::string::npos) << run.output;
    ASSERT_NE(terminated, std::string::npos) << run.output;
    // A marker that is absent gives npos, the largest size_t, so it passes as the right side of
    // one comparison but fails as the left side of the next. With the last marker asserted
    // present, the chain proves that all five were found.
    EXPECT_LT(paused, resumed) << run.output;
    EXPECT_LT(resumed, warned) << run.output;
    // Sixty-one frames ran for all the paused refreshes.
    EXPECT_LT(warned, frame60) << run.output;
    EXPECT_LT(frame60, terminated) << run.output;
    EXPECT_EQ(run.output.find("Stale touch"), std::string::npos) << run.output;
}
