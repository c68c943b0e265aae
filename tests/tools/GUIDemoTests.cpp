// The immediate-mode GUI demo bundle run by the player, with and without the shared demo input
// script: the strip's controls answer the script's taps and drag, and the frames show them.
#include "TestSupport/TestTempFolder.h"
#include "tools/BuilderPrograms.h"
#include "tools/DemoBundle.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace
{
struct GUIDemoFrame
{
    unsigned width = 0;
    unsigned height = 0;
    std::vector<std::uint8_t> rgba;

    // (r, g, b) at (x, y) from the top left.
    std::vector<int> At(unsigned x, unsigned y) const
    {
        const size_t i = (static_cast<size_t>(y) * width + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
};

GUIDemoFrame ReadGUIDemoFrame(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    GUIDemoFrame frame;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return frame;
    image.format = PNG_FORMAT_RGBA;
    frame.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, frame.rgba.data(), 0, nullptr))
        frame.rgba.clear();
    frame.width = image.width;
    frame.height = image.height;
    return frame;
}

size_t CountLines(const std::string& output, const std::string& line)
{
    size_t count = 0;
    for (size_t at = output.find(line); at != std::string::npos; at = output.find(line, at + 1))
        ++count;
    return count;
}

std::string DemoInputScript()
{
    return std::string(TOVAK_TEST_BUILTIN_SHADERS_DIR) + "/../DataBuilder/demo-input.txt";
}

const std::vector<int> kDemoBlue = {51, 102, 204};

// The camera picture the bundle also shows at the upper left, which changes from frame to frame.
bool InCameraPicture(unsigned x, unsigned y)
{
    return x >= 8 && x < 72 && y >= 30 && y < 78;
}

// The frame's pixels with the camera picture blanked.
std::vector<std::uint8_t> WithoutCameraPicture(const GUIDemoFrame& frame)
{
    std::vector<std::uint8_t> pixels = frame.rgba;
    for (unsigned y = 0; y < frame.height; ++y)
        for (unsigned x = 0; x < frame.width; ++x)
            if (InCameraPicture(x, y))
                std::fill_n(pixels.begin() + (static_cast<size_t>(y) * frame.width + x) * 4, 4, 0);
    return pixels;
}
} // namespace

TEST(GUIDemo, TheStripAnswersTheInputScriptAndShowsItsState)
{
    TestTempFolder bundle;
    const ProgramRun built = BuildGUIDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;

    const ProgramRun played = RunProgram(DemoPlayerCommand(
        bundle, "--frames 300 --input '" + DemoInputScript() + "' --capture '" + bundle.Join("input") +
                    "' --capture-every 93"));
    ASSERT_EQ(played.status, 0) << played.output;
    EXPECT_EQ(CountLines(played.output, "DemoGUI: Tap pressed"), 1u) << played.output;
    EXPECT_EQ(CountLines(played.output, "DemoGUI: toolbar "), 1u) << played.output;
    EXPECT_EQ(CountLines(played.output, "DemoGUI: toolbar 2"), 1u) << played.output;
    EXPECT_EQ(CountLines(played.output, "DemoGUI: slider "), 1u) << played.output;
    EXPECT_EQ(CountLines(played.output, "DemoGUI: slider 1.00"), 1u) << played.output;
    EXPECT_EQ(CountLines(played.output, "DemoGUI: window at "), 1u) << played.output;
    EXPECT_EQ(CountLines(played.output, "DemoGUI: window at (130, 64)"), 1u) << played.output;
    // The tap on the window's field opens the keyboard; the typing and done finish the edit.
    EXPECT_EQ(CountLines(played.output, "DemoGUI: text field "), 1u) << played.output;
    EXPECT_EQ(CountLines(played.output, "DemoGUI: text field 'Hello'"), 1u) << played.output;
    EXPECT_EQ(CountLines(played.output, "no keyboard is shown"), 0u) << played.output;
    // "Clear", then the permission request at frame 270 and the dialog's "Allow", in that order.
    const size_t cleared = played.output.find("DemoGUI: text cleared");
    const size_t asked = played.output.find("DemoGUI: asking for permission 4");
    const size_t granted = played.output.find("DemoGUI: permission 4 granted True");
    ASSERT_NE(cleared, std::string::npos) << played.output;
    ASSERT_NE(asked, std::string::npos) << played.output;
    ASSERT_NE(granted, std::string::npos) << played.output;
    EXPECT_LT(cleared, asked);
    EXPECT_LT(asked, granted);

    const GUIDemoFrame first = ReadGUIDemoFrame(bundle.Join("input/frame-000001.png"));
    const GUIDemoFrame before = ReadGUIDemoFrame(bundle.Join("input/frame-000094.png"));
    const GUIDemoFrame last = ReadGUIDemoFrame(bundle.Join("input/frame-000187.png"));
    ASSERT_EQ(first.width, 480u);
    ASSERT_EQ(last.width, 480u);
    // On the ES 2.0 device the box, button, toggle, toolbar and slider light pixels only inside
    // the strip's box (136, 4, 264, 54), the laid-out window only inside its rectangle (150, 64, 152, 52),
    // 20 points further left after the drag; the rest of the frame is the demo's blue.
    for (const auto& [frame, windowX] : {std::pair{&first, 150u}, std::pair{&last, 130u}})
    {
        size_t outside = 0;
        for (unsigned y = 0; y < frame->height; ++y)
            for (unsigned x = 0; x < frame->width; ++x)
                if (!(x >= 136 && x < 400 && y >= 4 && y < 58) &&
                    !(x >= windowX && x < windowX + 152 && y >= 64 && y < 116) && !InCameraPicture(x, y))
                    outside += frame->At(x, y) != kDemoBlue;
        EXPECT_EQ(outside, 0u) << windowX;
    }
    EXPECT_NE(first.At(155, 90), kDemoBlue);
    EXPECT_EQ(first.At(140, 90), kDemoBlue);
    EXPECT_NE(last.At(140, 90), kDemoBlue);
    EXPECT_EQ(last.At(290, 90), kDemoBlue);
    EXPECT_NE(first.At(138, 55), kDemoBlue);
    EXPECT_NE(first.At(170, 22), kDemoBlue);
    // The thumb moved from the slider's left end to its right end, and the third segment is on.
    EXPECT_NE(first.At(390, 46), last.At(390, 46));
    EXPECT_NE(first.At(145, 46), last.At(145, 46));
    EXPECT_NE(first.At(360, 32), last.At(360, 32));
    EXPECT_EQ(first.At(316, 32), last.At(316, 32));
    // The window's field shows "Tovak" before the typing and nothing after "Clear".
    size_t changed = 0;
    for (unsigned y = 88; y < 106; ++y)
        for (unsigned x = 140; x < 270; ++x)
            changed += before.At(x, y) != last.At(x, y);
    EXPECT_GT(changed, 0u);
    // While the dialog is up it is the only GUI: it covers (48, 83, 385, 155) and the strip is gone.
    const GUIDemoFrame dialog = ReadGUIDemoFrame(bundle.Join("input/frame-000280.png"));
    ASSERT_EQ(dialog.width, 480u);
    EXPECT_NE(dialog.At(60, 150), kDemoBlue);
    EXPECT_NE(dialog.At(420, 120), kDemoBlue);
    EXPECT_EQ(dialog.At(170, 22), kDemoBlue);
    EXPECT_EQ(dialog.At(40, 150), kDemoBlue);

    // Without the script the strip is drawn unchanged.
    const ProgramRun quiet = RunProgram(DemoPlayerCommand(
        bundle, "--frames 300 --capture '" + bundle.Join("quiet") + "' --capture-every 93"));
    ASSERT_EQ(quiet.status, 0) << quiet.output;
    // Only the permission request is logged; nobody answers the dialog, which stays to the end.
    EXPECT_EQ(CountLines(quiet.output, "DemoGUI:"), 1u) << quiet.output;
    EXPECT_EQ(CountLines(quiet.output, "DemoGUI: asking for permission 4"), 1u) << quiet.output;
    const GUIDemoFrame unchanged = ReadGUIDemoFrame(bundle.Join("quiet/frame-000187.png"));
    ASSERT_EQ(unchanged.rgba.size(), first.rgba.size());
    EXPECT_TRUE(WithoutCameraPicture(unchanged) == WithoutCameraPicture(first));
}

// On a 1024 x 768 screen the permission dialog sits at (320, 307, 385, 155): the same layout as
// on the demo's screen, moved by (272, 224). A tap on its "Allow" answers the request, which the
// script sees completed and granted, and the dialog is gone from the next frames.
TEST(GUIDemo, ThePermissionDialogCentresOnALargeScreenAndATapOnAllowGrants)
{
    TestTempFolder bundle;
    const ProgramRun built = BuildGUIDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    const std::string input = bundle.WriteFile("allow.txt", "285 touch began 0 668 437\n286 touch ended 0\n");
    const ProgramRun played = RunProgram(DemoPlayerCommand(
        bundle, "--screen 1024x768 --frames 300 --input '" + input + "' --capture '" + bundle.Join("large") +
                    "' --capture-every 10"));
    ASSERT_EQ(played.status, 0) << played.output;
    const size_t asked = played.output.find("DemoGUI: asking for permission 4");
    const size_t granted = played.output.find("DemoGUI: permission 4 granted True");
    ASSERT_NE(asked, std::string::npos) << played.output;
    ASSERT_NE(granted, std::string::npos) << played.output;
    EXPECT_LT(asked, granted);

    const GUIDemoFrame shown = ReadGUIDemoFrame(bundle.Join("large/frame-000281.png"));
    const GUIDemoFrame after = ReadGUIDemoFrame(bundle.Join("large/frame-000291.png"));
    ASSERT_EQ(shown.width, 1024u);
    ASSERT_EQ(after.width, 1024u);
    // Inside each edge of the window and just outside it.
    struct Probe
    {
        unsigned x, y;
        bool inside;
    };
    const Probe probes[] = {{323, 384, true}, {317, 384, false}, {702, 384, true},  {708, 384, false},
                            {512, 310, true}, {512, 304, false}, {512, 459, true}, {512, 465, false}};
    for (const Probe& p : probes)
    {
        EXPECT_EQ(shown.At(p.x, p.y) != kDemoBlue, p.inside) << p.x << "," << p.y;
        EXPECT_EQ(after.At(p.x, p.y), kDemoBlue) << p.x << "," << p.y;
    }
}
