// The camera picture of the GUI demo bundle: the synthetic camera's pattern at the upper left
// once frames have come, and a black rectangle with the no-camera lines when the device has none.
#include "TestSupport/TestTempFolder.h"
#include "tools/BuilderPrograms.h"
#include "tools/DemoBundle.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// (r, g, b) of the PNG at (x, y) from the top left; empty when it cannot be read.
std::vector<int> WebCamDemoPixel(const std::string& path, unsigned x, unsigned y)
{
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) || x >= image.width || y >= image.height)
        return {};
    const size_t i = (static_cast<size_t>(y) * image.width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
}
} // namespace

TEST(WebCamDemo, TheCameraPictureShowsTheTestPatternOrStaysBlackWithoutCameras)
{
    TestTempFolder bundle;
    const ProgramRun built = BuildGUIDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    const ProgramRun played =
        RunProgram(DemoPlayerCommand(bundle, "--frames 40 --capture '" + bundle.Join("cam") + "' --capture-every 39"));
    ASSERT_EQ(played.status, 0) << played.output;
    const size_t devices = played.output.find("DemoWebCam: devices 2, playing True\n");
    ASSERT_NE(devices, std::string::npos) << played.output;
    EXPECT_NE(played.output.find("DemoWebCam: picture 192x144\n", devices), std::string::npos) << played.output;
    // The picture's 192 columns span 64 pixels: blue grows to the right, green along the rows.
    const std::string last = bundle.Join("cam/frame-000040.png");
    const std::vector<int> left = WebCamDemoPixel(last, 12, 54);
    const std::vector<int> right = WebCamDemoPixel(last, 68, 54);
    const std::vector<int> top = WebCamDemoPixel(last, 40, 33);
    const std::vector<int> bottom = WebCamDemoPixel(last, 40, 75);
    ASSERT_EQ(left.size(), 3u);
    EXPECT_GT(right[2], left[2] + 100);
    EXPECT_NE(top[1], bottom[1]);
    EXPECT_GT(std::abs(top[1] - bottom[1]), 100);

    // Without cameras: no device, the no-webcam line, and the rectangle black.
    const std::string settings = bundle.WriteFile("device.txt", "cameras = none\n");
    const ProgramRun none = RunProgram("TOVAK_DEVICE_SETTINGS='" + settings + "' " +
                                       DemoPlayerCommand(bundle, "--frames 10 --capture '" + bundle.Join("none") +
                                                                     "' --capture-every 9"));
    ASSERT_EQ(none.status, 0) << none.output;
    EXPECT_NE(none.output.find("DemoWebCam: devices 0, playing True\n"), std::string::npos) << none.output;
    EXPECT_NE(none.output.find("No available webcams are found. Either there is no webcam connected, or they are all "
                               "in use by other applications."),
              std::string::npos)
        << none.output;
    EXPECT_EQ(none.output.find("DemoWebCam: picture"), std::string::npos);
    EXPECT_EQ(WebCamDemoPixel(bundle.Join("none/frame-000010.png"), 40, 54), (std::vector<int>{0, 0, 0}));
}
