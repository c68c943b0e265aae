// Camera capture behind the web-camera texture, over the synthetic cameras: the device list and
// its names, the preset choice, playback through pause and stop, the first frame sizing the
// buffer, a frame-size change mid-run, and frames arriving on the capture queue while the main
// thread uploads.
#include "Platform/AVFoundation/SimulatedCapture.h"
#include "Platform/UIKit/PlatformClasses.h"
#include "Platform/UIKit/SimulatedDevice.h"
#include "PlatformDependent/iPhonePlayer/WebCamCaptureController.h"
#include "PlatformDependent/iPhonePlayer/WebCamTexture.h"
#include "Runtime/Graphics/Textures/TextureTestSupport.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Sets up the synthetic cameras and keeps track of the textures a case makes. Nothing is captured
// until a case calls Play, and Session and Frame may be used only after a Play that found a
// camera.
class WebCamCaptureTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // In step mode a frame is produced only when Step is called, so the tests can name the
        // exact frame number whose pixels they expect.
        SimulatedCaptureSession::SetStepMode(true);
    }
    void TearDown() override
    {
        // Stops the captures before the simulated devices and presets they use are reset. Some
        // cases have already stopped their texture, so Stop has to accept a second call.
        for (WebCamTexture* texture : m_Textures)
            texture->Stop();
        m_Textures.clear();
        SimulatedCaptureSession::SetStepMode(false);
        // Devices, presets and class availability are global, and a value left over would change
        // the cases that follow.
        ResetCaptureDevices();
        ResetCaptureSessionPresets();
        SetPlatformClassAvailable("AVCaptureDevice", true);
        TextureTest::TearDown();
    }
    WebCamTexture* MakeTexture(const std::string& device, int width, int height, float fps)
    {
        WebCamTexture* texture = NewTestObject<WebCamTexture>();
        texture->SetDevice(device);
        texture->SetRequestedWidth(width);
        texture->SetRequestedHeight(height);
        texture->SetRequestedFPS(fps);
        // Recorded here so that TearDown stops the texture even when an assertion ends the case
        // early.
        m_Textures.push_back(texture);
        return texture;
    }
    // Fetch this again after Stop and Play: Stop drops the controller, and the next Play makes a
    // new session.
    static SimulatedCaptureSession& Session(WebCamTexture& texture)
    {
        return *texture.GetController()->GetCaptureSession();
    }
    // One frame on the capture queue, then the texture's update on this thread.
    static void Frame(WebCamTexture& texture)
    {
        // The step has to come first, since an update without a new frame uploads nothing. A
        // failed assertion leaves only this helper, not the calling test.
        ASSERT_TRUE(Session(texture).Step());
        texture.Update();
    }
    // Every pixel of the frame as the synthetic camera made it, and the padded column and row.
    static void ExpectPattern(WebCamTexture& texture, int width, int height, int frame)
    {
        const uint32_t* buffer = texture.GetImageBuffer();
        ASSERT_NE(buffer, nullptr);
        // Rows in the buffer are as long as the padded width, so pixel (x, y) lies at y * row + x
        // and not at y * width + x.
        const int row = texture.GetPaddedWidth();
        // Mismatches are counted and checked once; an expectation per pixel could print 172800
        // failures for a 480 by 360 frame.
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                wrong += buffer[y * row + x] != SyntheticCameraDeliveredPixel(x, y, frame, height);
        EXPECT_EQ(wrong, 0);
        // The column after the last one repeats it: at width 480, index 5 * row + 480 must equal
        // pixel (479, 5). The row below the last repeats it likewise. This needs a padded size
        // larger than the frame in both directions.
        EXPECT_EQ(buffer[5 * row + width], SyntheticCameraDeliveredPixel(width - 1, 5, frame, height));
        EXPECT_EQ(buffer[height * row + 7], SyntheticCameraDeliveredPixel(7, height - 1, frame, height));
    }

    std::vector<WebCamTexture*> m_Textures;
};
} // namespace

TEST(WebCamDevices, NamesAreMadeUniqueAndTheFrontCameraIsFlagged)
{
    // A name already taken gets a number appended, and the longer name is tested again. The third
    // X becomes X 1, which the second device holds, and then X 1 2. The fourth starts as X 1, also
    // taken, and becomes X 1 1. Only the camera at position 2 is flagged as front.
    SetCaptureDevices({{"X", 1}, {"X", 2}, {"X", 1}, {"X 1", 1}});
    std::vector<WebCamDeviceInfo> devices;
    GetWebCamDevices(devices);
    ASSERT_EQ(devices.size(), 4u);
    EXPECT_EQ(devices[0].name, "X");
    EXPECT_EQ(devices[1].name, "X 1");
    EXPECT_EQ(devices[2].name, "X 1 2");
    EXPECT_EQ(devices[3].name, "X 1 1");
    EXPECT_EQ(devices[0].flags, 0);
    EXPECT_EQ(devices[1].flags, 1);
    // The lookup goes by the names made unique, not by the names the cameras report.
    EXPECT_EQ(FindWebCamDeviceIndex("X 1 2"), 2);
    EXPECT_EQ(FindWebCamDeviceIndex(""), 0);
    {
        // The capture has a block of its own so that its count covers just this one lookup.
        LogCapture log;
        EXPECT_EQ(FindWebCamDeviceIndex("Y"), -1);
        EXPECT_EQ(log.Count("Cannot find webcam device Y."), 1u);
    }

    // The player's own two cameras, and none with the device setting.
    ResetCaptureDevices();
    // The vector still holds four devices from above; a size of 2 shows that the call replaces the
    // contents and does not append.
    GetWebCamDevices(devices);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].name, "Back Camera");
    EXPECT_EQ(devices[1].name, "Front Camera");
    EXPECT_EQ(devices[1].flags, 1);
    // The simulated device is global, so the original is kept and put back below. Parsing changes
    // only the local record, which takes effect with SetSimulatedDevice.
    const SimulatedDeviceRecord saved = GetSimulatedDevice();
    SimulatedDeviceRecord record = saved;
    std::string error;
    ASSERT_TRUE(ParseSimulatedDeviceSettings("cameras = none\n", record, error)) << error;
    // A rejected value must leave the record as it was: the same record is applied next, and the
    // list is expected to be empty.
    EXPECT_FALSE(ParseSimulatedDeviceSettings("cameras = two\n", record, error));
    SetSimulatedDevice(record);
    GetWebCamDevices(devices);
    EXPECT_TRUE(devices.empty());
    {
        LogCapture log;
        EXPECT_EQ(FindWebCamDeviceIndex(""), -1);
        EXPECT_EQ(log.Count("No available webcams are found. Either there is no webcam connected, or they are all in use "
                            "by other applications."),
                  1u);
    }
    SetSimulatedDevice(saved);

    // Without the capture classes the list is empty after an error.
    SetPlatformClassAvailable("AVCaptureDevice", false);
    {
        LogCapture log;
        GetWebCamDevices(devices);
        EXPECT_TRUE(devices.empty());
        EXPECT_EQ(log.Count("Video Capture is not available on this device. Make sure you are running iOS 4.0 or newer"), 1u);
    }
    // This case has no fixture to clean up after it, so it restores the class itself.
    SetPlatformClassAvailable("AVCaptureDevice", true);
}

TEST(WebCamPresets, TheWidthNearestTheRequestAmongTheAcceptedPresets)
{
    SimulatedCaptureSession session;
    // The preset widths are 192, 480, 640 and 1280. A request of 500 is 20 away from 480 and 140
    // from 640, so medium wins, while 1000 is 280 from 1280 and 360 from 640. The request 336 is a
    // tie, 144 from both 192 and 480, and goes to the smaller.
    const std::pair<int, const char*> rows[] = {{500, kCaptureSessionPresetMedium}, {600, kCaptureSessionPreset640x480},
                                                {1000, kCaptureSessionPreset1280x720}, {336, kCaptureSessionPresetLow},
                                                {0, kCaptureSessionPresetLow}};
    for (const auto& [width, preset] : rows)
        EXPECT_STREQ(ChooseCaptureSessionPreset(session, width), preset) << width;
    // With medium refused, 640 is the nearest to 500 that is left. Once the other three are
    // refused as well, there is nothing to choose and the result is null.
    SetCaptureSessionPresetAccepted(kCaptureSessionPresetMedium, false);
    EXPECT_STREQ(ChooseCaptureSessionPreset(session, 500), kCaptureSessionPreset640x480);
    for (const char* preset : {kCaptureSessionPresetLow, kCaptureSessionPreset640x480, kCaptureSessionPreset1280x720})
        SetCaptureSessionPresetAccepted(preset, false);
    EXPECT_EQ(ChooseCaptureSessionPreset(session, 500), nullptr);
    ResetCaptureSessionPresets();
}

TEST_F(WebCamCaptureTest, PlayOpensTheCameraAndTheSecondFrameBringsItsPixels)
{
    WebCamTexture* texture = MakeTexture("Front Camera", 500, 400, 30.0f);
    EXPECT_FALSE(texture->IsCaptureCreated());
    texture->Play();
    ASSERT_TRUE(texture->IsCaptureCreated());
    EXPECT_TRUE(texture->IsPlaying());
    SimulatedCaptureSession& session = Session(*texture);
    EXPECT_EQ(session.GetInputDevice(), 1);
    // The requested width of 500 alone picks the preset; the height of 400 plays no part, and the
    // frames come out as 480 by 360.
    EXPECT_EQ(session.GetSessionPreset(), kCaptureSessionPresetMedium);
    const SimulatedCaptureVideoDataOutput& output = texture->GetController()->GetOutput();
    EXPECT_TRUE(output.alwaysDiscardsLateVideoFrames);
    EXPECT_DOUBLE_EQ(output.minFrameDuration, 1.0 / 30.0);
    EXPECT_EQ(output.pixelFormat, kCapturePixelFormatBGRA);
    EXPECT_EQ(output.queueName, "cameraQueue");

    // The first frame only sizes the buffer.
    Frame(*texture);
    EXPECT_EQ(texture->GetDataWidth(), 480);
    EXPECT_EQ(texture->GetDataHeight(), 360);
    ASSERT_NE(texture->GetImageBuffer(), nullptr);
    // The buffer exists now, but the pixels of frame 0 were not copied into it. The texture still
    // reports an update for this frame.
    EXPECT_NE(texture->GetImageBuffer()[5 * texture->GetPaddedWidth() + 5], SyntheticCameraDeliveredPixel(5, 5, 0, 360));
    EXPECT_TRUE(texture->DidUpdateThisFrame());
    Frame(*texture);
    ExpectPattern(*texture, 480, 360, 1);
    // No new frame, no upload.
    const size_t uploads = m_Device.uploads.size();
    texture->Update();
    EXPECT_EQ(m_Device.uploads.size(), uploads);

    // Pause and play again: the same session goes on; stop and play: a new one from frame 0.
    SimulatedCaptureSession* first = &session;
    texture->Pause();
    EXPECT_FALSE(texture->IsPlaying());
    EXPECT_FALSE(first->IsRunning());
    texture->Play();
    EXPECT_EQ(&Session(*texture), first);
    // Frame numbers go on from 1 to 2 across the pause, which a restarted session would not give.
    Frame(*texture);
    ExpectPattern(*texture, 480, 360, 2);
    texture->Stop();
    EXPECT_FALSE(texture->IsCaptureCreated());
    EXPECT_EQ(texture->GetController(), nullptr);
    EXPECT_EQ(texture->GetImageBuffer(), nullptr);
    // A rate of zero must give a minimum duration of 0.0, meaning no limit, and not a division by
    // zero.
    texture->SetRequestedFPS(0.0f);
    texture->Play();
    ASSERT_TRUE(texture->IsCaptureCreated());
    EXPECT_DOUBLE_EQ(texture->GetController()->GetOutput().minFrameDuration, 0.0);
    // The new session again spends its frame 0 on sizing, so two steps are needed before frame 1
    // can be compared.
    Frame(*texture);
    Frame(*texture);
    ExpectPattern(*texture, 480, 360, 1);
}

TEST_F(WebCamCaptureTest, WithoutACameraPlayCreatesNothingButSetsThePlayingFlag)
{
    SetCaptureDevices({});
    WebCamTexture* texture = MakeTexture("", 640, 480, 30.0f);
    LogCapture log;
    texture->Play();
    EXPECT_FALSE(texture->IsCaptureCreated());
    EXPECT_TRUE(texture->IsPlaying());
    texture->Update();
    texture->Stop();
    // One message for the whole run: Play reports the missing camera, while Update and Stop stay
    // silent without a capture.
    EXPECT_EQ(log.Count(), 1u);
}

TEST_F(WebCamCaptureTest, AFrameOfANewSizeIsSkippedAndTheBufferMadeForIt)
{
    WebCamTexture* texture = MakeTexture("", 192, 144, 15.0f);
    texture->Play();
    Frame(*texture);
    Frame(*texture);
    ExpectPattern(*texture, 192, 144, 1);
    // Larger, then a power-of-two width whose rows have no spare pixel.
    Session(*texture).SetFrameSize(256, 200);
    // Frame 2 is the first of the new size. It only causes the buffer to be remade, so its pixels
    // must not be found there; frame 3 brings the first pixels at 256 by 200.
    Frame(*texture);
    EXPECT_EQ(texture->GetDataWidth(), 256);
    EXPECT_EQ(texture->GetPaddedWidth(), 256);
    EXPECT_NE(texture->GetImageBuffer()[5 * 256 + 5], SyntheticCameraDeliveredPixel(5, 5, 2, 200));
    ASSERT_TRUE(Session(*texture).Step());
    texture->Update();
    // ExpectPattern cannot be used here: with a padded width of 256 there is no spare column, and
    // index 5 * 256 + 256 is already the first pixel of row 6.
    const uint32_t* buffer = texture->GetImageBuffer();
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 256; ++x)
            wrong += buffer[y * 256 + x] != SyntheticCameraDeliveredPixel(x, y, 3, 200);
    EXPECT_EQ(wrong, 0);
}

TEST_F(WebCamCaptureTest, FramesArriveOnTheCaptureQueueWhileTheMainThreadUploads)
{
    // Undoes the step mode from SetUp before Play, so the session delivers frames by itself from
    // its own queue.
    SimulatedCaptureSession::SetStepMode(false);
    WebCamTexture* texture = MakeTexture("", 192, 144, 60.0f);
    texture->Play();
    SimulatedCaptureSession& session = Session(*texture);
    // Bounded by frames delivered, not by time: the wait only keeps the loop from spinning.
    for (int turns = 0; session.GetDeliveredFrames() < 20 && turns < 100000; ++turns)
    {
        texture->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GE(session.GetDeliveredFrames(), 20u);
    texture->Update();
    // Stops while frames may still be arriving, so shutdown is exercised against a running queue.
    texture->Stop();
}
