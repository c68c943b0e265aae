#include "Platform/UIKit/MainBundle.h"
#include "Platform/UIKit/UserDefaults.h"
#include "TestSupport/TestTempFolder.h"
#include "tools/BuilderPrograms.h"
#include "tools/DemoBundle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}
} // namespace

// The demo bundle declares its landscape launch orientation, and a resolution request (here the
// quality change from a remembered "Fast" to "Good", which re-applies the current size) keeps the
// 480 x 320 screen instead of turning it upright.
TEST(DemoScreen, AResolutionRequestKeepsTheLandscapeScreen)
{
    ASSERT_TRUE(std::filesystem::exists(BuildFolderProgram("TovakPlayer")));
    TestTempFolder bundle;
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    InfoDictionary info;
    std::string error;
    ASSERT_TRUE(ParseInfoPlist(ReadText(bundle.Join("Info.plist")), info, error)) << error;
    EXPECT_EQ(info["UIInterfaceOrientation"].string, "UIInterfaceOrientationLandscapeRight");

    const std::string prefs = bundle.Join("prefs.plist");
    {
        UserDefaults store(prefs);
        store.SetInteger("TovakGraphicsQuality", 1);
        ASSERT_TRUE(store.Synchronize());
    }
    const ProgramRun run = RunProgram(
        DemoPlayerCommand(bundle, "--frames 61 --capture '" + bundle.Join("frames") + "' --capture-every 60"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("DemoMover: quality stored Fast\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("DemoMover: quality set Good\n"), std::string::npos) << run.output;
    // The mover stays at the middle of the 480-wide screen.
    const size_t report = run.output.find("DemoMover: frame 60, ");
    ASSERT_NE(report, std::string::npos) << run.output;
    EXPECT_NE(run.output.substr(report, run.output.find('\n', report) - report).find(", screen (240.0, "),
              std::string::npos)
        << run.output;

    const std::string stored = ReadText(prefs);
    EXPECT_NE(stored.find("i Screenmanager Resolution Width\t480\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("i Screenmanager Resolution Height\t320\n"), std::string::npos) << stored;
    const std::string frame = ReadText(bundle.Join("frames/frame-000061.png"));
    ASSERT_GT(frame.size(), 24u);
    EXPECT_EQ(frame.substr(16, 8), std::string("\0\0\x01\xe0\0\0\x01\x40", 8)); // 480 x 320
}

// A first run asks for no resolution: the landscape screen it launches with is stored all the same.
TEST(DemoScreen, AFirstRunStoresTheLandscapeResolutionItRunsAt)
{
    TestTempFolder bundle;
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    const ProgramRun run = RunProgram(DemoPlayerCommand(bundle, "--frames 1"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("DemoMover: quality stored Good\n"), std::string::npos) << run.output;
    const std::string stored = ReadText(bundle.Join("prefs.plist"));
    EXPECT_NE(stored.find("i Screenmanager Resolution Width\t480\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("i Screenmanager Resolution Height\t320\n"), std::string::npos) << stored;
}
