// The demo's device script in the player, with and without the shared demo input script.
#include "TestSupport/TestTempFolder.h"
#include "tests/TestSupport/TestPaths.h"
#include "tools/BuilderPrograms.h"
#include "tools/DemoBundle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
// Counts by substring, not by whole line: the search resumes one character past the last match,
// and a text without its newline works as a prefix. So "DemoDevice: location" counts a location
// line whatever numbers follow it.
size_t CountDeviceLines(const std::string& output, const std::string& line)
{
    size_t count = 0;
    for (size_t at = output.find(line); at != std::string::npos; at = output.find(line, at + 1))
        ++count;
    return count;
}

const char kDemoModelLine[] = "DemoDevice: model iPhone, system 6.0, generation 0, reachability 2\n";
const char kDemoLocationLine[] = "DemoDevice: location 52.52, 13.40, status Running\n";
// The demo plays in landscape left: 100 + 360 - 270.
const char kDemoHeadingLine[] = "DemoDevice: heading 190\n";
const char kDemoBannerLine[] = "DemoDevice: banner not loaded: No advertisement is available on this host.\n";
} // namespace

TEST(DemoDevice, TheScriptLogsTheDeviceTheScriptedFixAndHeadingAndTheBannersFailure)
{
    ASSERT_TRUE(std::filesystem::exists(BuildFolderProgram("TovakPlayer")));
    TestTempFolder bundle;
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    const std::string input = std::string(TOVAK_TEST_BUILTIN_SHADERS_DIR) + "/../DataBuilder/demo-input.txt";

    const ProgramRun scripted = RunProgram(DemoPlayerCommand(bundle, "--frames 30 --input '" + input + "'"));
    EXPECT_EQ(scripted.status, 0) << scripted.output;
    // These constants end in a newline, so a line with trailing text would not match. A count of
    // exactly one also fails if the script repeats a line from frame to frame.
    for (const char* line : {kDemoModelLine, kDemoLocationLine, kDemoHeadingLine, kDemoBannerLine})
        EXPECT_EQ(CountDeviceLines(scripted.output, line), 1u) << line << scripted.output;
    // With both lines present, the smaller first position means the device was logged before the
    // fix.
    EXPECT_LT(scripted.output.find(kDemoModelLine), scripted.output.find(kDemoLocationLine));

    // Without fixes the service stays starting: only the device and banner lines.
    const ProgramRun plain = RunProgram(DemoPlayerCommand(bundle, "--frames 30"));
    EXPECT_EQ(plain.status, 0) << plain.output;
    EXPECT_EQ(CountDeviceLines(plain.output, kDemoModelLine), 1u) << plain.output;
    EXPECT_EQ(CountDeviceLines(plain.output, kDemoBannerLine), 1u) << plain.output;
    // A bare prefix with a count of zero rules out any fix, not just the scripted 52.52, 13.40;
    // the next check does the same for headings.
    EXPECT_EQ(CountDeviceLines(plain.output, "DemoDevice: location"), 0u) << plain.output;
    EXPECT_EQ(CountDeviceLines(plain.output, "DemoDevice: heading"), 0u) << plain.output;

    // --device names the hardware the scripts see.
    const ProgramRun pad = RunProgram(DemoPlayerCommand(bundle, "--frames 3 --device iPad2,1"));
    EXPECT_EQ(pad.status, 0) << pad.output;
    // Only the model and the generation, 10 instead of 0, differ from the default device's line;
    // system 6.0 and reachability 2 stay the same.
    EXPECT_EQ(CountDeviceLines(pad.output, "DemoDevice: model iPad, system 6.0, generation 10, reachability 2\n"), 1u)
        << pad.output;
}
