/*
 * Plays input scripts through the real application shell, with the engine behind it replaced by
 * entries that write what they see into one list of strings. Play parses the script, hands it to
 * the shell with a frame limit, then launches and runs the simulated application to its end. The
 * tests compare the recorded list, so both the content and the order of frames and pauses matter.
 * Much of the state is shared by the whole process, so the fixture saves or resets it around each
 * test.
 */
#include "Classes/AppController.h"
#include "Classes/RegisterMonoModules.h"
#include "Platform/Device/SimulatedMotionManager.h"
#include "Platform/Device/SimulatedTouch.h"
#include "Platform/UIKit/InputScript.h"
#include "Platform/UIKit/MainBundle.h"
#include "PlatformDependent/iPhonePlayer/MotionService.h"
#include "PlatformDependent/iPhonePlayer/PlayerEntryPoints.h"
#include "Runtime/Input/TouchInput.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The shell playing an input script: each event reaches the engine's input at the start of its
// frame, through the GL view, the accelerometer delegate and the application's lifecycle.
namespace
{
std::vector<std::string> s_InputScriptCalls;

// Gives -1 while no shell exists, so a recorder can call it at any moment of the application's
// life.
long InputFrame()
{
    AppController* shell = AppController::GetCurrent();
    return shell ? shell->GetInputFrame() : -1;
}

// Asks for touches by index until GetTouch refuses one, so the order is the engine's own. Phases
// appear as numbers; the script in the first test shows 0 for began, 1 moved, 2 for a touch
// without an event, 3 ended and 4 cancelled.
std::string DescribeTouches()
{
    std::string text = "frame " + std::to_string(InputFrame()) + ":";
    Touch touch;
    for (int i = 0; GetTouch(i, touch); ++i)
        text += " " + std::to_string(touch.phase) + "@" + std::to_string(static_cast<int>(touch.position.x));
    return text;
}

ShellEngineEntries ScriptedEntries()
{
    ShellEngineEntries entries;
    // Publishes the motion samples and touches collected since the last frame; the recorder in
    // runFrame reads the result.
    entries.updateInput = [] {
        SampleMotionSensors();
        UpdateTouchFrame();
    };
    entries.runFrame = [] { s_InputScriptCalls.push_back(DescribeTouches()); };
    entries.pause = [](bool pause) { s_InputScriptCalls.push_back((pause ? "pause at " : "unpause at ") + std::to_string(InputFrame())); };
    entries.didAccelerate = &AddAccelerationSample;
    entries.accelerometerFrequency = [] { return 60; };
    return entries;
}

class InputScriptShell : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_InputScriptCalls.clear();
        // Startup steps and motion hardware are global, so copies are kept for TearDown to put
        // back.
        m_SavedSteps = GetPlayerStartupSteps();
        m_SavedMotion = GetSimulatedMotionHardware();
        // These steps report success without doing anything, which lets the launch go through with
        // neither a scripting runtime nor a graphics device.
        PlayerStartupSteps steps;
        steps.initializeScripting = [](const std::string&) { return true; };
        steps.initEngineNoGraphics = [](const std::string&, const std::string&) { return true; };
        steps.createGfxDevice = [] { return true; };
        steps.initEngineGraphics = [] { return true; };
        SetPlayerStartupSteps(steps);
        SetShellEngineEntries(ScriptedEntries());
        RegisterScriptingModules();
        RegisterAppControllerClass();
        SetMainBundle("/bundle", InfoDictionary());
        SetSharedApplication(&m_App);
        InitInput();
        // Without a GL context the shell makes no view; this one stands where its view would.
        GetSimulatedTouchScreen().SetResponder(&m_View);
    }
    void TearDown() override
    {
        // The touch screen holds a pointer to m_View, a member of this fixture, so it must let go
        // before the fixture is destroyed.
        GetSimulatedTouchScreen().SetResponder(nullptr);
        SetShellInputScript(InputScript());
        SetShellFrameLimit(-1);
        SetShellEngineEntries(ShellEngineEntries());
        SetPlayerStartupSteps(m_SavedSteps);
        ResetMotionServiceForNewRun();
        GetSimulatedMotionHardware() = m_SavedMotion;
        InitInput();
    }
    // Script and frame limit are set before the launch, as Run returns only when the application
    // has ended. A failed ASSERT here leaves Play but not the calling test.
    void Play(const std::string& text, long frames)
    {
        InputScript script;
        std::string error;
        ASSERT_TRUE(script.Parse(text, error)) << error;
        SetShellInputScript(script);
        SetShellFrameLimit(frames);
        ASSERT_TRUE(m_App.Launch("AppController"));
        EXPECT_EQ(m_App.Run(), 0);
    }

    PlayerStartupSteps m_SavedSteps;
    SimulatedMotionHardware m_SavedMotion;
    SimulatedApplication m_App;
    EAGLView m_View{SimulatedRect{0.0f, 0.0f, 480.0f, 320.0f}};
};
} // namespace

TEST_F(InputScriptShell, TouchesAreSeenByTouchInputInTheFramesTheScriptNames)
{
    Play("2 touch began 0 100 50\n"
         "3 touch moved 0 110 50\n"
         "3 touch began 1 300 10\n"
         "5 touch ended 0\n"
         "5 touch cancelled 1\n",
         6);
    // Frame 4 has no events, so both touches turn stationary at their last positions. Ended and
    // cancelled touches are still reported in frame 5 and are gone in frame 6.
    EXPECT_EQ(s_InputScriptCalls, (std::vector<std::string>{
                           "frame 1:",
                           "frame 2: 0@100",
                           "frame 3: 1@110 0@300",
                           "frame 4: 2@110 2@300",
                           "frame 5: 3@110 4@300",
                           "frame 6:",
                       }));
    EXPECT_EQ(GetSimulatedTouchScreen().GetTouchDownCount(), 0u);
}

TEST_F(InputScriptShell, APausedShellTakesTheResumeAndRunsNoFramesInBetween)
{
    LogCapture log;
    // The limit of 5 counts only frames the engine runs, here 1, 2, 6, 7 and 8, which is why the
    // events of frames 6 and 7 are still reached.
    Play("3 pause\n"
         "6 resume\n"
         "7 memorywarning\n",
         5);
    // Frames 3 to 5 are paused refreshes: the engine runs none, yet they count for the script.
    EXPECT_EQ(s_InputScriptCalls, (std::vector<std::string>{"frame 1:", "frame 2:", "pause at 3", "unpause at 6", "frame 6:",
                                                 "frame 7:", "frame 8:"}));
    EXPECT_EQ(log.CountInConsole("-> applicationWillResignActive()\n"), 1);
    EXPECT_EQ(log.CountInConsole("-> applicationDidBecomeActive()\n"), 1);
    EXPECT_EQ(log.CountInConsole("WARNING -> applicationDidReceiveMemoryWarning()\n"), 1);
}

TEST_F(InputScriptShell, EventsAfterTheLastFrameAreNeverDelivered)
{
    LogCapture log;
    // With a limit of 3 the application terminates before frame 4, so the memory warning must not
    // show in the log.
    Play("2 touch began 0 1 1\n"
         "4 memorywarning\n",
         3);
    EXPECT_EQ(s_InputScriptCalls, (std::vector<std::string>{"frame 1:", "frame 2: 0@1", "frame 3: 2@1"}));
    EXPECT_EQ(log.CountInConsole("WARNING -> applicationDidReceiveMemoryWarning()\n"), 0);
    EXPECT_EQ(log.CountInConsole("-> applicationWillTerminate()\n"), 1);
    // The script never ends its touch, and the simulated screen outlives the test, so the touch is
    // cancelled here to keep it out of the next one.
    GetSimulatedTouchScreen().Cancel(GetSimulatedTouchScreen().GetTouchesDown().at(0), 0.0);
}

TEST_F(InputScriptShell, AccelerometerAndGyroSamplesReachTheEngineInTheirFrame)
{
    // Motion starts from fresh hardware and has to be switched on before Play, since the script
    // only supplies gyro values.
    ResetMotionServiceForNewRun();
    GetSimulatedMotionHardware() = SimulatedMotionHardware();
    StartMotionUpdates();
    ASSERT_TRUE(IsGyroEnabled());
    ShellEngineEntries entries = ScriptedEntries();
    entries.runFrame = [] {
        const Vector3f acc = GetCurrentAcceleration();
        const MotionVector3 rate = GetGyroRotationRate();
        const MotionQuaternion attitude = GetGyroAttitude();
        s_InputScriptCalls.push_back("frame " + std::to_string(InputFrame()) + ": " + std::to_string(GetAccelerationEventCount()) +
                          " acc " + std::to_string(acc.x) + " " + std::to_string(acc.y) + " rate " +
                          std::to_string(rate.z) + " attitude " + std::to_string(attitude.z));
    };
    SetShellEngineEntries(entries);
    Play("2 accelerometer 0.25 -1 0.5\n"
         "2 gyro rotationRate 0 0 1.5\n"
         "3 accelerometer 0.5 -0.5 0\n"
         "3 accelerometer 0.75 0 0\n"
         "3 gyro attitude 0 0 0.6 0.8\n",
         3);
    // Frame 3 gets two accelerometer samples: the count is 2, not a running total of 3, and the
    // current value is the later one, 0.75. The rotation rate stays at 1.5 because the gyro event
    // of that frame sets only the attitude.
    EXPECT_EQ(s_InputScriptCalls, (std::vector<std::string>{
                           "frame 1: 0 acc 0.000000 0.000000 rate 0.000000 attitude 0.000000",
                           "frame 2: 1 acc 0.250000 -1.000000 rate 1.500000 attitude 0.000000",
                           "frame 3: 2 acc 0.750000 0.000000 rate 1.500000 attitude 0.600000",
                       }));
}
