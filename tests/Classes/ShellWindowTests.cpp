// The shell's window, views, GL context and surface on the real host GL, with the engine's
// screen manager: launch, rotation, surface re-creation and the accelerometer watchdog.
#include "Classes/AppController.h"
#include "Classes/RegisterMonoModules.h"
#include "Platform/GLES/GLESPlatform.h"
#include "Platform/UIKit/CATransaction.h"
#include "Platform/UIKit/MainBundle.h"
#include "Platform/UIKit/NotificationCenter.h"
#include "Platform/UIKit/SimulatedDevice.h"
#include "PlatformDependent/iPhonePlayer/OnScreenKeyboard.h"
#include "PlatformDependent/iPhonePlayer/PlayerEntryPoints.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGL.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/RecordingGfxDevice.h"
#include "TestSupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
// What the engine entries exchange with a test. The frequency and the indicator style are inputs
// that a test sets before the shell reads them; the frame, acceleration and exit records are
// results. The device is a raw pointer that the fixture must release with DeleteSelf.
struct ShellWorld
{
    std::vector<std::string> calls;
    int recreationFrames = 0;
    int accelerometerFrequency = 0;
    int indicatorStyle = -1;
    // Samples are stored flat, three floats for each delivery in the order x, y, z; the timestamp
    // is dropped.
    std::vector<float> accelerations;
    std::vector<int> exits;
    GfxDevice* device = nullptr;
};
// The entries below are lambdas without captures, so they reach the running fixture's record
// through this pointer. It is set for the length of one test, and an entry called outside that
// span would dereference null.
ShellWorld* s_ShellWindowWorld = nullptr;

GfxDevice* CreateDevice()
{
    return new RecordingGfxDevice(kGfxRendererOpenGLES20);
}

// Scripting and engine startup succeed at once, so the graphics device is the only step that does
// work or can fail. It goes through CreatePlatformGfxDevice, and a null device makes the step
// return false.
PlayerStartupSteps ShellSteps()
{
    PlayerStartupSteps steps;
    steps.initializeScripting = [](const std::string&) { return true; };
    steps.initEngineNoGraphics = [](const std::string&, const std::string&) { return true; };
    steps.createGfxDevice = [] {
        s_ShellWindowWorld->device = CreatePlatformGfxDevice(GLESContextOptions());
        return s_ShellWindowWorld->device != nullptr;
    };
    steps.initEngineGraphics = [] { return true; };
    return steps;
}

ShellEngineEntries ShellEntries()
{
    ShellEngineEntries entries;
    // Frames run while the shell is re-creating its surface are counted apart and leave no entry
    // in calls, so calls holds ordinary frames only. A frame without a current shell counts as
    // ordinary.
    entries.runFrame = [] {
        AppController* shell = AppController::GetCurrent();
        if (shell && shell->IsRecreationFrame())
            ++s_ShellWindowWorld->recreationFrames;
        else
            s_ShellWindowWorld->calls.push_back("frame");
    };
    entries.accelerometerFrequency = [] { return s_ShellWindowWorld->accelerometerFrequency; };
    entries.activityIndicatorStyle = [] { return s_ShellWindowWorld->indicatorStyle; };
    entries.didAccelerate = [](float x, float y, float z, double) {
        s_ShellWindowWorld->accelerations.insert(s_ShellWindowWorld->accelerations.end(), {x, y, z});
    };
    return entries;
}

// Runs the shell inside a simulated application. Nearly everything it touches is process-wide:
// device record, startup steps, engine entries, factories, screen manager and main bundle. SetUp
// therefore installs a known set, and TearDown removes or restores what would leak into the next
// test.
class ShellWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_ShellWindowWorld = &m_World;
        // Saved before the first SetPhone, because SetPhone builds each device from this copy and
        // TearDown puts it back.
        m_SavedDevice = GetSimulatedDevice();
        m_SavedSteps = GetPlayerStartupSteps();
        SetPlayerStartupSteps(ShellSteps());
        SetShellEngineEntries(ShellEntries());
        SetPlayerExitHook([](int status) { s_ShellWindowWorld->exits.push_back(status); });
        SetGfxDeviceFactories(&CreateDevice, &CreateDevice);
        RegisterGLPlatformCallbacks();
        RegisterScriptingModules();
        // Launch takes the delegate class by name, so the class is registered before any test can
        // launch.
        RegisterAppControllerClass();
        SetScreenManager(&m_Screen);
        m_App = std::make_unique<SimulatedApplication>();
        SetSharedApplication(m_App.get());
        SetPhone("6.0", 320, 480, 1.0f);
        // The empty dictionary carries no orientation. A test that wants one sets its own bundle
        // after SetUp and before Launch.
        SetMainBundle("/bundle", InfoDictionary());
    }
    void TearDown() override
    {
        // The application goes first, while the device, the context and the record its entries
        // write to still exist. The device then goes before its context.
        m_App.reset();
        // Null when the test never launched or when device creation failed.
        if (m_World.device)
            m_World.device->DeleteSelf();
        m_World.device = nullptr;
        DestroyPlatformGLESContext();
        SetGfxDeviceFactories(nullptr, nullptr);
        SetPlatformEngineCallbacks({});
        SetScreenManager(nullptr);
        SetShellEngineEntries(ShellEngineEntries());
        SetPlayerExitHook(nullptr);
        SetPlayerStartupSteps(m_SavedSteps);
        SetSimulatedDevice(m_SavedDevice);
        // The animation switch is global and a rotation under the splash turns it off for a time,
        // so the next test is given it switched on.
        SetViewAnimationsEnabled(true);
        s_ShellWindowWorld = nullptr;
    }
    void SetPhone(const char* version, float width, float height, float scale, int idiom = kSimulatedIdiomPhone)
    {
        // Starts from the saved device and not from the current one, so repeated calls do not add
        // up and fields not set here keep their saved values.
        SimulatedDeviceRecord device = m_SavedDevice;
        device.systemVersion = version;
        device.screenWidth = width;
        device.screenHeight = height;
        device.screenScale = scale;
        device.idiom = idiom;
        SetSimulatedDevice(device);
    }
    void SetPlistOrientation(const char* orientation)
    {
        InfoDictionary info;
        info["UIInterfaceOrientation"].string = orientation;
        SetMainBundle("/bundle", info);
    }
    // The cast is unchecked and the result is dereferenced, so this may be called only after
    // Launch("AppController") has made the delegate.
    AppController& Shell() { return *static_cast<AppController*>(m_App->GetDelegate()); }
    // Launch and the run-loop preparation a tenth of a second later.
    void LaunchAndPrepare()
    {
        // A failed ASSERT returns from this helper only; the calling test carries on with its next
        // line.
        ASSERT_TRUE(m_App->Launch("AppController"));
        ASSERT_TRUE(Shell().IsSurfaceReady());
        m_App->GetRunLoop().RunUntil(0.1);
        ASSERT_TRUE(Shell().IsRunLoopPrepared());
    }
    void CheckDeviceRotation();
    void RotateTo(int orientation)
    {
        // The request alone moves nothing. The shell picks it up in Repaint, so each call also
        // runs one ordinary frame.
        m_Screen.SetRequestedOrientation(orientation);
        Shell().Repaint();
    }

    ShellWorld m_World;
    SimulatedDeviceRecord m_SavedDevice;
    PlayerStartupSteps m_SavedSteps;
    ScreenManagerIPhone m_Screen;
    std::unique_ptr<SimulatedApplication> m_App;
};

TEST_F(ShellWindowTest, LaunchBuildsTheViewTreeAndTheSurfaceIsTheScreenTheCaptureReads)
{
    // Scale 2 keeps points and pixels apart: the views are laid out in 320 x 480 points, while the
    // surface, the context and the screen manager report 640 x 960 pixels.
    SetPhone("6.0", 320, 480, 2.0f);
    m_World.indicatorStyle = 1;
    ASSERT_TRUE(m_App->Launch("AppController"));
    AppController& shell = Shell();
    ASSERT_TRUE(shell.IsSurfaceReady());

    SimulatedWindow* window = shell.GetWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->IsKeyAndVisible());
    EXPECT_EQ(GetKeyWindow(), window);
    EXPECT_EQ(window->GetRootViewController(), shell.GetRootViewController());
    EXPECT_TRUE(dynamic_cast<TovakViewController_IOS6*>(shell.GetRootViewController()));
    EXPECT_TRUE(shell.GetRootViewController()->wantsFullScreenLayout);
    EXPECT_EQ(shell.GetRootViewController()->view, shell.GetGLView());
    EXPECT_EQ(shell.GetGLView()->GetSuperview(), window);
    EXPECT_TRUE(shell.GetGLView()->multipleTouchEnabled && shell.GetGLView()->exclusiveTouch);
    ASSERT_TRUE(shell.GetSplashView());
    EXPECT_EQ(shell.GetGLView()->GetFrontSubview(), shell.GetSplashView());
    EXPECT_EQ(shell.GetSplashView()->imageName, "Default@2x");
    EXPECT_EQ(shell.GetSplashView()->contentScaleFactor, 2.0f);
    ASSERT_TRUE(shell.GetActivityIndicator());
    EXPECT_EQ(shell.GetActivityIndicator()->GetStyle(), 1);
    EXPECT_TRUE(shell.GetActivityIndicator()->IsAnimating());
    // The centre is in points, half of 320 x 480, whatever the scale.
    EXPECT_EQ(shell.GetActivityIndicator()->center.x, 160.0f);
    EXPECT_EQ(shell.GetActivityIndicator()->center.y, 240.0f);
    EXPECT_EQ(shell.GetInterfaceOrientation(), 1);

    // The surface is in pixels and stands in for the context's own screen.
    const GlesSurface& surface = shell.GetSurface();
    EXPECT_EQ(surface.width, 640.0f);
    EXPECT_EQ(surface.height, 960.0f);
    EXPECT_EQ(shell.GetScreenScale(), 2.0f);
    GLESContext* context = GetPlatformGLESContext();
    ASSERT_TRUE(context);
    EXPECT_EQ(context->GetAPIVersion(), 2);
    EXPECT_FALSE(context->OwnsScreenFramebuffer());
    EXPECT_EQ(context->GetScreenFramebuffer(), surface.systemFramebuffer);
    EXPECT_EQ(context->GetWidth(), 640);
    EXPECT_EQ(context->GetHeight(), 960);
    EXPECT_EQ(m_Screen.GetWidth(), 640);
    EXPECT_EQ(m_Screen.GetHeight(), 960);

    // Paints the shell's framebuffer green behind the context's back. Reading the colour back
    // through the context shows that both use the same framebuffer: four bytes a pixel, with red 0
    // first and green 255 second.
    GL().BindFramebuffer(GL_FRAMEBUFFER, surface.systemFramebuffer);
    GL().ClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    GL().Clear(GL_COLOR_BUFFER_BIT);
    std::vector<std::uint8_t> pixels;
    ASSERT_TRUE(context->ReadScreenPixels(pixels));
    ASSERT_EQ(pixels.size(), 640u * 960u * 4u);
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[1], 255);

    // Presenting goes through the shell's surface, and the capture writes it at its size; while
    // paused nothing is presented and the capture waits.
    TestTempFolder folder;
    // Taken as a baseline because the launch may already have presented; the checks below compare
    // against it.
    const unsigned presented = surface.presentCount;
    m_App->ResignActive();
    RequestScreenCapture(folder.Join("frame.png"));
    PresentSurfaceWithStats(GfxDeviceStats());
    EXPECT_EQ(surface.presentCount, presented);
    EXPECT_FALSE(std::ifstream(folder.Join("frame.png")).good());
    m_App->BecomeActive();
    PresentSurfaceWithStats(GfxDeviceStats());
    EXPECT_EQ(surface.presentCount, presented + 1);
    std::ifstream file(folder.Join("frame.png"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A PNG holds its width and height as big-endian 32-bit numbers at offsets 16 and 20, so 24
    // bytes must exist before they are cut out. Hex 0280 is 640 and 03c0 is 960. The explicit
    // length 8 is needed because the literal contains zero bytes.
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(16, 8), std::string("\0\0\x02\x80\0\0\x03\xc0", 8)); // 640 x 960

    // Preparing the run loop takes down the splash and the indicator, which leaves the GL view
    // without subviews.
    m_App->GetRunLoop().RunUntil(0.1);
    EXPECT_FALSE(shell.GetSplashView());
    EXPECT_FALSE(shell.GetActivityIndicator());
    EXPECT_EQ(shell.GetGLView()->GetSubviews().size(), 0u);
}

TEST_F(ShellWindowTest, LandscapeInInfoPlistTurnsViewSplashAndScreenAtLaunch)
{
    // Has to come before Launch, since the shell takes its first orientation from the plist while
    // launching.
    SetPlistOrientation("UIInterfaceOrientationLandscapeRight");
    ASSERT_TRUE(m_App->Launch("AppController"));
    AppController& shell = Shell();
    EXPECT_EQ(shell.GetInterfaceOrientation(), 3);
    // The screen is still given as 320 x 480; the landscape swaps the bounds and the view is
    // turned by a quarter.
    EXPECT_EQ(shell.GetGLView()->bounds.width, 480.0f);
    EXPECT_EQ(shell.GetGLView()->bounds.height, 320.0f);
    EXPECT_FLOAT_EQ(shell.GetGLView()->transformAngle, 3.14159265f / 2.0f);
    // The splash takes the other landscape's turn, centred on the turned screen.
    EXPECT_FLOAT_EQ(shell.GetSplashView()->transformAngle, -3.14159265f / 2.0f);
    EXPECT_EQ(shell.GetSplashView()->center.x, 240.0f);
    EXPECT_EQ(shell.GetSplashView()->center.y, 160.0f);
    EXPECT_EQ(shell.GetSplashView()->imageName, "Default");
    EXPECT_EQ(shell.GetSurface().width, 480.0f);
    EXPECT_EQ(shell.GetSurface().height, 320.0f);
    EXPECT_EQ(m_Screen.GetScreenOrientation(), 3);
    EXPECT_EQ(m_Screen.GetWidth(), 480);
    EXPECT_EQ(m_Screen.GetHeight(), 320);
    EXPECT_EQ(m_App->GetStatusBarOrientation(), 3);
}

TEST_F(ShellWindowTest, EngineOrientationRebuildsTheSurfaceOnlyBetweenPortraitAndLandscape)
{
    LogCapture log;
    LaunchAndPrepare();
    AppController& shell = Shell();
    // The host driver discards through the table's entry, with no GL error on the presents below.
    EXPECT_TRUE(IsDiscardSupported());
    EXPECT_FALSE(IsMultisampleSupported());
    // Drops the ordinary frames recorded by the preparation, so that the count further down covers
    // the rotations alone.
    m_World.calls.clear();
    // The commit count runs on for the whole process, so only the difference from here means
    // anything.
    const unsigned commits = CATransaction::GetCommitCount();

    RotateTo(4);
    EXPECT_EQ(shell.GetInterfaceOrientation(), 4);
    EXPECT_EQ(m_App->GetStatusBarOrientation(), 4);
    // One rotation with a rebuild commits three transactions, and a depth of 0 afterwards shows
    // that each begin was matched by a commit.
    EXPECT_EQ(CATransaction::GetCommitCount(), commits + 3);
    EXPECT_EQ(CATransaction::GetDepth(), 0);
    // Each rebuild runs two re-creation frames: 2 after this turn, still 2 after landscape to
    // landscape, and 4 after going back to portrait.
    EXPECT_EQ(m_World.recreationFrames, 2);
    EXPECT_EQ(shell.GetSurface().width, 480.0f);
    EXPECT_EQ(shell.GetSurface().height, 320.0f);
    EXPECT_EQ(GetPlatformGLESContext()->GetScreenFramebuffer(), shell.GetSurface().systemFramebuffer);
    EXPECT_EQ(GetPlatformGLESContext()->GetWidth(), 480);
    EXPECT_EQ(m_Screen.GetWidth(), 480);
    EXPECT_EQ(m_Screen.GetHeight(), 320);

    // Landscape to landscape keeps the surface.
    const GLuint framebuffer = shell.GetSurface().systemFramebuffer;
    RotateTo(3);
    EXPECT_EQ(shell.GetInterfaceOrientation(), 3);
    EXPECT_EQ(m_World.recreationFrames, 2);
    EXPECT_EQ(shell.GetSurface().systemFramebuffer, framebuffer);
    EXPECT_FLOAT_EQ(shell.GetGLView()->transformAngle, 3.14159265f / 2.0f);

    RotateTo(2);
    EXPECT_EQ(m_World.recreationFrames, 4);
    EXPECT_EQ(shell.GetSurface().width, 320.0f);
    EXPECT_EQ(m_Screen.GetHeight(), 480);

    // Auto-rotation is left to the platform, and nothing requested yet names no orientation.
    for (int requested : {5, 0})
    {
        RotateTo(requested);
        EXPECT_EQ(shell.GetInterfaceOrientation(), 2);
    }
    // One ordinary frame for each RotateTo so far: 4, 3, 2, 5 and 0.
    EXPECT_EQ(m_World.calls, std::vector<std::string>(5, "frame"));

    // The movie controller's orientation wins over the engine's request for one frame.
    m_Screen.SetRequestedOrientation(2);
    // The first Repaint uses the pending value up, so the second returns to the request for 2 that
    // is still in place.
    shell.SetPendingMovieOrientation(3);
    shell.Repaint();
    EXPECT_EQ(shell.GetInterfaceOrientation(), 3);
    shell.Repaint();
    EXPECT_EQ(shell.GetInterfaceOrientation(), 2);
    EXPECT_EQ(log.CountInConsole("OpenGLES error"), 0) << log.Console();
}

// The device turns under auto-rotation: only an allowed orientation rotates the interface,
// announced by the root controller, and portrait to landscape rebuilds the surface.
void ShellWindowTest::CheckDeviceRotation()
{
    // The allowed set and the auto-rotation request are in place before the launch, so the device
    // turns below meet them from the start.
    m_Screen.SetOrientationAllowed(kAutorotateToPortrait | kAutorotateToLandscapeLeft, true);
    m_Screen.SetRequestedOrientation(kAutoRotation);
    LaunchAndPrepare();
    AppController& shell = Shell();
    std::vector<std::string> posted;
    NotificationCenter& center = NotificationCenter::GetDefault();
    // The lambda holds references to locals of this method, while the default center outlives it.
    // Both observers must therefore be removed before the method returns.
    const auto record = [&](const std::string& name, const void* object) {
        EXPECT_EQ(object, shell.GetRootViewController());
        posted.push_back(name);
    };
    const auto will = center.AddObserver(kTovakViewWillRotate, record);
    const auto did = center.AddObserver(kTovakViewDidRotate, record);

    m_App->SetDeviceOrientation(4); // landscape right is not allowed
    EXPECT_EQ(shell.GetInterfaceOrientation(), 1);
    EXPECT_TRUE(posted.empty());

    // The device turn takes effect within this call; no Repaint is needed before the checks. Each
    // notification arrives once, the will before the did.
    m_App->SetDeviceOrientation(3);
    EXPECT_EQ(shell.GetInterfaceOrientation(), 3);
    EXPECT_EQ(posted, (std::vector<std::string>{"kTovakViewWillRotate", "kTovakViewDidRotate"}));
    EXPECT_EQ(m_Screen.GetScreenOrientation(), 3);
    EXPECT_EQ(m_Screen.GetWidth(), 480);
    EXPECT_EQ(shell.GetSurface().width, 480.0f);
    EXPECT_EQ(shell.GetSurface().height, 320.0f);
    EXPECT_EQ(m_World.recreationFrames, 2);
    EXPECT_TRUE(AreViewAnimationsEnabled());

    center.RemoveObserver(will);
    center.RemoveObserver(did);
}

TEST_F(ShellWindowTest, DeviceRotationFromSystemSix)
{
    // The version string decides which root controller class the shell creates; rotation has to
    // behave the same with both, so the two tests share one body.
    SetPhone("6.0", 320, 480, 1.0f);
    CheckDeviceRotation();
    EXPECT_TRUE(dynamic_cast<TovakViewController_IOS6*>(Shell().GetRootViewController()));
}

TEST_F(ShellWindowTest, DeviceRotationBeforeSystemSix)
{
    SetPhone("5.1", 320, 480, 1.0f);
    CheckDeviceRotation();
    EXPECT_TRUE(dynamic_cast<TovakViewController_preIOS6*>(Shell().GetRootViewController()));
}

// A screen given wide is the same screen as the upright one: the launch orientation decides the
// view and the surface, so the size the screen manager holds matches its orientation and a
// resolution request (a script's, or a quality change re-applying the size) keeps it.
TEST_F(ShellWindowTest, ScreenGivenWideFollowsTheLaunchOrientationAndResolutionRequestsKeepIt)
{
    struct Case
    {
        // Null stands for a bundle without an orientation entry, which launches as portrait.
        const char* plistOrientation;
        int orientation;
        int width;
        int height;
    };
    for (const Case& c : {Case{nullptr, 1, 320, 480}, Case{"UIInterfaceOrientationLandscapeRight", 3, 480, 320}})
    {
        SCOPED_TRACE(c.orientation);
        // Both passes give the same wide 480 x 320 screen. The first must still come up as 320 x
        // 480, the second as 480 x 320.
        SetPhone("6.0", 480, 320, 1.0f);
        if (c.plistOrientation)
            SetPlistOrientation(c.plistOrientation);
        // Matches the request to the launch orientation; otherwise the repaints of the preparation
        // could turn the interface away from it. The screen manager lives through both passes, so
        // this is set anew each time.
        m_Screen.SetRequestedOrientation(c.orientation);
        LaunchAndPrepare();
        AppController& shell = Shell();
        EXPECT_EQ(shell.GetInterfaceOrientation(), c.orientation);
        EXPECT_EQ(shell.GetGLView()->bounds.width, static_cast<float>(c.width));
        EXPECT_EQ(shell.GetGLView()->bounds.height, static_cast<float>(c.height));
        EXPECT_EQ(shell.GetSurface().width, static_cast<float>(c.width));
        EXPECT_EQ(shell.GetSurface().height, static_cast<float>(c.height));
        EXPECT_EQ(m_Screen.GetScreenOrientation(), c.orientation);
        EXPECT_EQ(m_Screen.GetWidth(), c.width);
        EXPECT_EQ(m_Screen.GetHeight(), c.height);

        m_Screen.RequestResolution(m_Screen.GetWidth(), m_Screen.GetHeight(), true, 0);
        m_Screen.ApplyRequestedResolution();
        // Asks for the two sides swapped. In the portrait pass that is 480 x 320, and the size
        // must still read 320 x 480 because the orientation has not changed.
        m_Screen.RequestResolution(c.height, c.width, true, 0);
        m_Screen.ApplyRequestedResolution();
        shell.Repaint();
        EXPECT_EQ(m_Screen.GetWidth(), c.width);
        EXPECT_EQ(m_Screen.GetHeight(), c.height);
        EXPECT_EQ(shell.GetSurface().width, static_cast<float>(c.width));
        EXPECT_EQ(shell.GetInterfaceOrientation(), c.orientation);

        // The next launch starts from a fresh application and context.
        m_App.reset();
        if (m_World.device)
            m_World.device->DeleteSelf();
        // Cleared after the release, or a later cleanup would delete the same device twice.
        m_World.device = nullptr;
        DestroyPlatformGLESContext();
        m_App = std::make_unique<SimulatedApplication>();
        SetSharedApplication(m_App.get());
        SetMainBundle("/bundle", InfoDictionary());
    }
}

TEST_F(ShellWindowTest, PadSplashSwapsItsLaunchImageOnRotationUnlessTheBundleIsPortraitOnly)
{
    struct Case
    {
        std::vector<std::string> supported;
        // The image expected after the turn to landscape. A bundle that lists portrait only keeps
        // its portrait image.
        const char* landscapeImage;
    };
    const Case cases[] = {
        {{"UIInterfaceOrientationPortrait", "UIInterfaceOrientationLandscapeLeft"}, "Default-Landscape"},
        {{"UIInterfaceOrientationPortrait"}, "Default-Portrait"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.landscapeImage);
        SetPhone("6.0", 768, 1024, 1.0f, kSimulatedIdiomPad);
        InfoDictionary info;
        info["UISupportedInterfaceOrientations"].isArray = true;
        info["UISupportedInterfaceOrientations"].array = c.supported;
        SetMainBundle("/bundle", info);
        m_Screen.SetOrientationAllowed(kAutorotateToPortrait | kAutorotateToLandscapeLeft, true);
        m_Screen.SetRequestedOrientation(kAutoRotation);
        ASSERT_TRUE(m_App->Launch("AppController"));
        AppController& shell = Shell();
        // The pad starts upright, so both bundles begin with the portrait image.
        EXPECT_EQ(shell.GetSplashView()->imageName, "Default-Portrait");
        EXPECT_EQ(shell.GetSplashView()->autoresizingMask, kAutoresizingFlexibleWidthAndHeight);

        // With the splash up the rotation is not animated.
        bool animatedWhileRotating = true;
        const auto observer = NotificationCenter::GetDefault().AddObserver(
            kTovakViewWillRotate, [&](const std::string&, const void*) { animatedWhileRotating = AreViewAnimationsEnabled(); });
        m_App->SetDeviceOrientation(3);
        NotificationCenter::GetDefault().RemoveObserver(observer);
        EXPECT_FALSE(animatedWhileRotating);
        EXPECT_TRUE(AreViewAnimationsEnabled());
        EXPECT_EQ(shell.GetSplashView()->imageName, c.landscapeImage);
        // The pad splash is not turned like the phone's: its angle stays 0, and its flexible mask
        // lets it resize with the view.
        EXPECT_EQ(shell.GetSplashView()->transformAngle, 0.0f);
        // Rebuilt for landscape, without frames before the run loop is prepared.
        EXPECT_EQ(shell.GetSurface().width, 1024.0f);
        EXPECT_EQ(m_World.recreationFrames, 0);

        // The new application is built before the assignment destroys the old one, and the device
        // is released only after that.
        m_App = std::make_unique<SimulatedApplication>();
        SetSharedApplication(m_App.get());
        if (m_World.device)
            m_World.device->DeleteSelf();
        m_World.device = nullptr;
        // The screen manager outlives the application, so the orientation left by the turn is put
        // back before the next launch.
        m_Screen.SetScreenOrientation(kPortrait);
    }
}

TEST_F(ShellWindowTest, RepaintRemakesAMissingSurfaceWithAFrameThatIsNotPresented)
{
    LogCapture log;
    // The layer refuses storage at launch: the surface stays without a colour buffer.
    m_World.calls.clear();
    ASSERT_TRUE(m_App->Launch("AppController"));
    AppController& shell = Shell();
    // The launch itself succeeds. The surface is then destroyed and built again on a layer that
    // refuses storage, which leaves a colour renderbuffer of 0, the mark of a missing surface.
    DestroySurface(shell.GetSurface());
    shell.GetGLView()->GetSurfaceView().layer.refuseStorage = true;
    CreateSurface(shell.GetGLView()->GetSurfaceView(), shell.GetSurface());
    EXPECT_EQ(shell.GetSurface().colorRenderbuffer, 0u);
    EXPECT_EQ(log.CountInConsole("FAILED allocating render buffer storage from gles context\n"), 1);

    // The layer must accept storage again before the run loop repaints, or the surface could not
    // be remade.
    shell.GetGLView()->GetSurfaceView().layer.refuseStorage = false;
    m_App->GetRunLoop().RunUntil(0.1); // prepareRunLoop repaints twice
    EXPECT_NE(shell.GetSurface().colorRenderbuffer, 0u);
    // One re-creation frame here, against two for a rotation, and both ordinary frames still run.
    EXPECT_EQ(m_World.recreationFrames, 1);
    EXPECT_EQ(GetPlatformGLESContext()->GetScreenFramebuffer(), shell.GetSurface().systemFramebuffer);
    EXPECT_EQ(m_World.calls, (std::vector<std::string>{"frame", "frame"}));
    EXPECT_EQ(log.CountInConsole("OpenGLES error"), 0);
}

TEST_F(ShellWindowTest, AccelerometerWatchdogReRegistersEveryNinetyFramesUntilASampleArrives)
{
    LogCapture log;
    // Set before the launch because the registration reads it; the update interval is its inverse,
    // 1 / 50 or 0.02 seconds.
    m_World.accelerometerFrequency = 50;
    LaunchAndPrepare();
    SimulatedAccelerometer& accelerometer = m_App->GetAccelerometer();
    EXPECT_EQ(accelerometer.GetDelegate(), &Shell());
    EXPECT_DOUBLE_EQ(accelerometer.GetUpdateInterval(), 1.0 / 50);
    // The two repaints of the preparation: the first forces a registration.
    EXPECT_EQ(log.CountInConsole("-> force accelerometer registration\n"), 1);
    // The second repaint of the preparation already counts as one, so 89 more make the ninety that
    // bring the next registration.
    for (int frame = 0; frame < 89; ++frame)
        Shell().Repaint();
    EXPECT_EQ(log.CountInConsole("-> force accelerometer registration\n"), 2);

    EXPECT_TRUE(accelerometer.Deliver(0.5, -1.0, 0.25, 3.0));
    EXPECT_EQ(m_World.accelerations, (std::vector<float>{0.5f, -1.0f, 0.25f}));
    // 200 frames cover more than two periods of ninety, so a watchdog still running would have
    // logged again.
    for (int frame = 0; frame < 200; ++frame)
        Shell().Repaint();
    EXPECT_EQ(log.CountInConsole("-> force accelerometer registration\n"), 2);

    // A frequency of 0 takes the delegate away and stops the watchdog.
    m_World.accelerometerFrequency = 0;
    // Registering again reads the new frequency. Without a delegate, Deliver returns false.
    Shell().RegisterAccelerometer();
    EXPECT_FALSE(accelerometer.GetDelegate());
    EXPECT_FALSE(accelerometer.Deliver(1.0, 1.0, 1.0, 4.0));
}

TEST_F(ShellWindowTest, NoDeviceForTheContextFailsWithTheGraphicsDeviceLine)
{
    LogCapture log;
    // Takes away the factories that SetUp installed, so the device step returns false. Launch
    // still returns true: the failure shows only as status 1 in the exit hook, which records it
    // and lets the test go on.
    SetGfxDeviceFactories(nullptr, nullptr);
    ASSERT_TRUE(m_App->Launch("AppController"));
    EXPECT_EQ(m_World.exits, std::vector<int>{1});
    EXPECT_EQ(log.CountInConsole("   gfx device intialization failed\n"), 1);
}
} // namespace

// The keyboard's controller comes with the run loop; a rotation hides its views and shows them
// again laid out for the new interface once the system keyboard has come back.
TEST_F(ShellWindowTest, KeyboardControllerFollowsTheInterfaceRotation)
{
    // The keyboard delegate is global. One left over from earlier would be attached to another
    // application's views, so the launch has to make a new one.
    DestroyKeyboardDelegate();
    LaunchAndPrepare();
    ASSERT_NE(KeyboardDelegate::Get(), nullptr);
    KeyboardDelegate& controller = *KeyboardDelegate::Get();
    auto keyboard = std::make_unique<OnScreenKeyboard>("lines", 0, true, true, false, false, "");
    EXPECT_EQ(controller.textView->GetSuperview(), Shell().GetGLView());
    EXPECT_EQ(controller.viewToolbar->GetSuperview(), Shell().GetGLView());
    // The keyboard is checked only after a slice of the run loop has followed its creation.
    m_App->GetRunLoop().RunSlice();
    // Packs all four values into one string, cut to whole points, so that a failed comparison
    // shows the full rectangle.
    const auto area = [] {
        const Rectf r = GetKeyboardArea();
        return std::to_string(static_cast<int>(r.x)) + "," + std::to_string(static_cast<int>(r.y)) + " " +
               std::to_string(static_cast<int>(r.width)) + "x" + std::to_string(static_cast<int>(r.height));
    };
    // The keyboard sits on the bottom edge: 480 - 216 = 264 in portrait, and 320 - 162 = 158 after
    // the turn.
    EXPECT_EQ(area(), "0,264 320x216");
    EXPECT_TRUE(IsKeyboardVisible());

    RotateTo(4);
    // Both views are visible again by the time the repaint returns; the keyboard and the new
    // layout are checked after one more slice.
    EXPECT_FALSE(controller.textView->hidden);
    EXPECT_FALSE(controller.viewToolbar->hidden);
    m_App->GetRunLoop().RunSlice();
    EXPECT_TRUE(IsKeyboardVisible());
    EXPECT_TRUE(keyboard->IsActive());
    EXPECT_EQ(area(), "0,158 480x162");
    // The toolbar sits above the keyboard, with its top 48 points over the keyboard's edge at 158.
    EXPECT_EQ(controller.viewToolbar->GetFrame().y, 110.0f);
    EXPECT_EQ(controller.textView->GetFrame().width, 480.0f);
    // The keyboard goes first, then the delegate, both before TearDown destroys the application
    // whose GL view holds the delegate's views.
    keyboard.reset();
    DestroyKeyboardDelegate();
}
