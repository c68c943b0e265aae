// The web-camera texture's script members through the embedded runtime, over the synthetic
// cameras stepped one frame at a time: constructors, the readers before and after frames, wrap
// modes, block checks, pause and stop, the device list (also with a collection forced while it is
// filled) and the overflowing block sizes.
#include <gtest/gtest.h>

#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "Platform/AVFoundation/SimulatedCapture.h"
#include "Platform/UIKit/PlatformClasses.h"
#include "PlatformDependent/iPhonePlayer/WebCamCaptureController.h"
#include "PlatformDependent/iPhonePlayer/WebCamTexture.h"
#include "Runtime/ExportGenerated/WebCamTextureBindings.h"
#include "Runtime/Graphics/BaseVideoTexture.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "tests/Runtime/Mono/SocialTestSupport.h"

namespace
{
// The probe returns its results as strings or raw arrays, so each native check compares one value.
// BeforePlay creates s_Camera and must run before Play, State, Pixel or the block readers, which
// all use that static; Fresh, Devices and Destroyed do not touch it. Before Play the texture is
// 16x16, so GetPixels32 gives 256 zero entries and a 100-element buffer is refused with null,
// while a zero-width block gives an empty array. Huge asks for 65536 * 65536 pixels, which is 2^32
// and no longer fits in 32 bits, and then for a negative width, which must throw.
constexpr char kWebCamProbeSource[] = R"cs(
using System;
using TovakEngine;

public static class WebCamProbe
{
    static WebCamTexture s_Camera;

    static string C(Color c) { return c.r + "," + c.g + "," + c.b + "," + c.a; }

    public static string Fresh()
    {
        WebCamTexture plain = new WebCamTexture();
        WebCamTexture sized = new WebCamTexture(1280, 720, 30);
        return plain.deviceName + "|" + plain.requestedWidth + " " + plain.requestedHeight + " " + plain.requestedFPS + " " +
               plain.isPlaying + " " + plain.width + "x" + plain.height + "|" + sized.requestedFPS + " " + sized.deviceName;
    }

    public static string BeforePlay()
    {
        s_Camera = new WebCamTexture(192, 144);
        Color32[] all = s_Camera.GetPixels32();
        int nonZero = 0;
        foreach (Color32 c in all)
            nonZero += (c.r | c.g | c.b | c.a) != 0 ? 1 : 0;
        return all.Length + " " + nonZero + " " + C(s_Camera.GetPixel(1, 1)) + " " + (s_Camera.GetPixels32(new Color32[100]) == null) +
               " " + s_Camera.GetPixels(0, 0, 0, 10).Length;
    }

    public static void Play() { s_Camera.Play(); }
    public static void Pause() { s_Camera.Pause(); }
    public static void Stop() { s_Camera.Stop(); }
    public static string State() { return s_Camera.isPlaying + " " + s_Camera.didUpdateThisFrame + " " + s_Camera.width + "x" + s_Camera.height; }
    public static Color32[] Pixels32() { return s_Camera.GetPixels32(); }
    public static Color[] Block(int x, int y, int w, int h) { return s_Camera.GetPixels(x, y, w, h); }
    public static Color[] Whole() { return s_Camera.GetPixels(); }
    public static string Pixel(int x, int y, int wrap)
    {
        s_Camera.wrapMode = (TextureWrapMode)wrap;
        return C(s_Camera.GetPixel(x, y));
    }
    public static string Huge()
    {
        string text = (s_Camera.GetPixels(0, 0, 65536, 65536) == null).ToString();
        try { s_Camera.GetPixels(0, 0, -1, 4); text += " nothing"; }
        catch (Exception e) { text += " " + e.GetType().Name; }
        return text;
    }
    public static string Devices()
    {
        WebCamDevice[] devices = WebCamTexture.devices;
        string text = devices.Length.ToString();
        foreach (WebCamDevice d in devices)
            text += " " + d.name + "/" + d.frontFacing + "/" + d.isFrontCamera;
        return text;
    }
    public static string Destroyed()
    {
        WebCamTexture gone = new WebCamTexture();
        Gone(gone);
        try { gone.Play(); return "nothing"; }
        catch (Exception e) { return e.GetType().Name; }
    }
    static void Gone(WebCamTexture t) { TovakEngine.Object.DestroyImmediate(t); }
}
)cs";

// Picks the native texture behind s_Camera by its requested width. Fresh has already made two more
// cameras, with requested widths 0 and 1280, and they may still be alive because nothing destroys
// them, so 192 has to stay unique among the probe's cameras.
WebCamTexture* OnlyNativeCamera()
{
    std::vector<Object*> textures;
    // The search is limited to WebCamTexture and what derives from it, which is what makes the
    // static_cast in the loop valid for each object found.
    Object::FindAllDerivedObjectPointers(WebCamTexture::GetClassIDStatic(), &textures, false);
    for (Object* object : textures)
        if (static_cast<WebCamTexture*>(object)->GetRequestedWidth() == 192)
            return static_cast<WebCamTexture*>(object);
    // Reached when no camera asks for 192; the test stops on this null before it uses the texture.
    return nullptr;
}

// A camera frame, then the player loop's pass over the video textures.
void CameraFrame(WebCamTexture& texture)
{
    // ASSERT macros need a function returning void, and a failure here leaves only this helper:
    // the test body goes on. The test calls it after Play, when a controller is expected.
    ASSERT_NE(texture.GetController(), nullptr);
    // Step mode is on for the whole test, so the camera moves only here and the number of frames
    // is exact.
    ASSERT_TRUE(texture.GetController()->GetCaptureSession()->Step());
    // Must come after the step. The pass takes the new frame into the texture and sets
    // didUpdateThisFrame; a pass without a step before it brings the flag down again, which the
    // test checks later.
    BaseVideoTexture::UpdateAllVideoTextures();
}

// Turns a Color32, stored as R, G, B, A bytes, into the camera's word so that both compare as one
// integer. Bytes 16, 143, 7, 255 become 7 | 143 << 8 | 16 << 16 | 255 << 24 = 0xFF108F07. Alpha is
// cast to unsigned first because 255 << 24 does not fit in a signed int.
uint32_t Packed(const uint8_t* rgba)
{
    // The synthetic camera's word holds B, G, R, A from the low byte up.
    return rgba[2] | (rgba[1] << 8) | (rgba[0] << 16) | (static_cast<uint32_t>(rgba[3]) << 24);
}

} // namespace

// One camera goes through its whole life in a fixed order: unstarted, playing without a frame, two
// stepped frames, a pass without a frame, paused, stopped. Each stage relies on the state left by
// the one before, so a check moved elsewhere may see another size, flag or log count. The device
// list and the destroyed texture come last and do not need s_Camera.
TEST(WebCamScripts, MembersReadTheCameraThroughThePlayerLoop)
{
    // Step mode, the fill hook and the availability of platform classes are set through static or
    // free functions and so are shared by the whole process. The separate process keeps them, and
    // the cameras the script leaves behind, away from other tests.
    EXPECT_IN_FRESH_PROCESS({
        SimulatedCaptureSession::SetStepMode(true);
        SocialWorld world("WebCamProbe", kWebCamProbeSource);
        ASSERT_TRUE(world.Ready());
        EXPECT_EQ(world.Run("Fresh"), "Back Camera|0 0 0 False 16x16|30 Back Camera");
        {
            LogCapture log;
            EXPECT_EQ(world.Run("BeforePlay"), "256 0 0,0,0,0 True 0");
            EXPECT_EQ(log.Count("Cannot get pixels when webcam is not running"), 1u);
            EXPECT_EQ(log.Count("Input color array length needs to match width * height, but 100 != 16 * 16"), 1u);
        }

        world.Run("Play");
        WebCamTexture* texture = OnlyNativeCamera();
        ASSERT_NE(texture, nullptr);
        // Running, no frame yet: the readers answer zeros and log nothing.
        const auto pixelText = [&](int x, int y, int wrap) {
            // Mono takes value-type arguments by address; the lambda's own parameters live until
            // the call returns. Each call also sets the wrap mode on s_Camera, and it stays set
            // afterwards. At x = 192 in a picture 192 wide, wrap 0 reads column 0 and wrap 1 reads
            // column 191.
            return world.Call("Pixel(int,int,int)", {&x, &y, &wrap}).String();
        };
        {
            LogCapture log;
            EXPECT_EQ(pixelText(1, 1, 0), "0,0,0,0");
            EXPECT_EQ(log.Count(), 0u);
        }
        CameraFrame(*texture);
        EXPECT_EQ(world.Run("State"), "True True 192x144");
        CameraFrame(*texture);
        MonoArray* pixels = world.Call("Pixels32()").Array();
        ASSERT_NE(pixels, nullptr);
        ASSERT_EQ(mono_array_length(pixels), 192u * 144u);
        int wrong = 0;
        for (int i = 0; i < 192 * 144; ++i)
            wrong += Packed(reinterpret_cast<const uint8_t*>(mono_array_addr_with_size(pixels, 4, i))) !=
                     SyntheticCameraDeliveredPixel(i % 192, i / 192, 1, 144);
        EXPECT_EQ(wrong, 0);
        // Read from row 0 upward the picture is upright: its bottom row first (green 143), its
        // marked top edge (white) last.
        const auto at = [&](int x, int y) {
            // Rows follow each other without padding, 4 bytes to a pixel: (7, 143) is element 143
            // * 192 + 7 = 27463.
            return Packed(reinterpret_cast<const uint8_t*>(mono_array_addr_with_size(pixels, 4, y * 192 + x)));
        };
        EXPECT_EQ(at(7, 0), 0xFF000000u | 16u << 16 | 143u << 8 | 7u);
        EXPECT_EQ(at(7, 142), 0xFF000000u | 16u << 16 | 1u << 8 | 7u);
        EXPECT_EQ(at(7, 143), 0xFFFFFFFFu);

        // Outside the picture: wrap 0 repeats, 1 clamps; the padding column is never read.
        EXPECT_EQ(pixelText(192, 0, 0), pixelText(0, 0, 0));
        EXPECT_EQ(pixelText(192, 0, 1), pixelText(191, 0, 1));
        int x = 10, y = 20, w = 3, h = 2;
        MonoArray* block = world.Call("Block(int,int,int,int)", {&x, &y, &w, &h}).Array();
        ASSERT_EQ(mono_array_length(block), 6u);
        for (int i = 0; i < 6; ++i)
        {
            // A script Color is four floats, hence the element size of 16. The block is filled row
            // by row: for i = 4, column 4 % 3 = 1 and row 4 / 3 = 1 give picture pixel (11, 21).
            const float* c = reinterpret_cast<const float*>(mono_array_addr_with_size(block, 16, i));
            const uint32_t p = SyntheticCameraDeliveredPixel(10 + i % 3, 20 + i / 3, 1, 144);
            // Red sits in bits 16 to 23 of the camera's word and is scaled from 0..255 to 0..1, so
            // 16 becomes about 0.063. Green and blue follow from the lower bytes; alpha is not
            // compared.
            EXPECT_FLOAT_EQ(c[0], ((p >> 16) & 0xFF) / 255.0f) << i;
            EXPECT_FLOAT_EQ(c[1], ((p >> 8) & 0xFF) / 255.0f) << i;
            EXPECT_FLOAT_EQ(c[2], (p & 0xFF) / 255.0f) << i;
        }
        {
            LogCapture log;
            int bx = 190, by = 0, bw = 5, bh = 1;
            world.Call("Block(int,int,int,int)", {&bx, &by, &bw, &bh});
            EXPECT_EQ(log.Count("Texture rectangle is out of bounds (190 + 5 > 192)"), 1u);
        }
        EXPECT_EQ(mono_array_length(world.Call("Whole()").Array()), 192u * 144u);
        EXPECT_EQ(world.Run("Huge"), "True OverflowException");

        // No new frame: the flag is down after the next pass.
        BaseVideoTexture::UpdateAllVideoTextures();
        EXPECT_EQ(world.Run("State"), "True False 192x144");
        world.Run("Pause");
        EXPECT_EQ(world.Run("State"), "False False 192x144");
        EXPECT_EQ(pixelText(5, 5, 0), pixelText(5, 5, 0));
        EXPECT_NE(pixelText(5, 5, 0), "0,0,0,0");
        world.Run("Stop");
        {
            LogCapture log;
            pixelText(5, 5, 0);
            EXPECT_EQ(log.Count("Cannot get pixels when webcam is not running"), 1u);
        }
        EXPECT_EQ(world.Run("State"), "False False 192x144");

        // The device list, also with a collection forced between the list and the fill.
        EXPECT_EQ(world.Run("Devices"), "2 Back Camera/False/False Front Camera/True/True");
        SetWebCamDevicesFillHook([] { mono_gc_collect(mono_gc_max_generation()); });
        EXPECT_EQ(world.Run("Devices"), "2 Back Camera/False/False Front Camera/True/True");
        SetWebCamDevicesFillHook(nullptr);
        SetPlatformClassAvailable("AVCaptureDevice", false);
        {
            LogCapture log;
            EXPECT_EQ(world.Run("Devices"), "0");
            EXPECT_EQ(log.Count("Video Capture is not available on this device. Make sure you are running iOS 4.0 or newer"), 1u);
        }
        SetPlatformClassAvailable("AVCaptureDevice", true);
        EXPECT_EQ(world.Run("Destroyed"), "NullReferenceException");
        SimulatedCaptureSession::SetStepMode(false);
    });
}
