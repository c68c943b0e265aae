/*
 * Runs whole frames of PlayerLoop against recording versions of physics, graphics device, cameras
 * and GUI, and checks the order in which the loop reaches them. Recorders, hook lambdas, the test
 * behaviour and delayed calls report by name through Note into one log. A test moves time by
 * handing Frame an absolute clock value; Frame clears the log, runs the loop once and returns what
 * was noted. SetUp must install managers, device and hooks before the first Frame, and TearDown
 * withdraws the global pointers before the fixture's members die. The pacing test at the end runs
 * no frame.
 */
#include "Runtime/Misc/PlayerLoop.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/RenderManagerHooks.h"
#include "Runtime/GameCode/BehaviourTestSupport.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GUIManagerHooks.h"
#include "Runtime/Misc/QualitySettings.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/RecordingGfxDevice.h"
#include "TestSupport/TestObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Points at the running fixture's m_Log. It is global because the capture-free lambdas and free
// functions have no fixture to write through; while it is null, Note drops the message.
std::vector<std::string>* s_Log = nullptr;
// Read by the time manager through Clock. It changes only between frames, so time stands still
// inside a frame and the number of fixed steps does not depend on the machine's speed.
double s_Now = 0.0;

void Note(const char* what)
{
    if (s_Log != nullptr)
        s_Log->push_back(what);
}

double Clock()
{
    return s_Now;
}

// The clock does not advance by itself, so a real sleep could not bring any target time nearer and
// would only slow the tests.
void NoSleep(double)
{
}

// The physics manager's hooks, as the loop reaches them through the manager table.
class RecordingPhysics : public GameManager
{
    DECLARE_OBJECT_CLASS(RecordingPhysics, GameManager, 230)
public:
    RecordingPhysics(MemoryLabel label, ObjectCreationMode mode) : GameManager(label, mode) {}
    void SyncBodiesToTransforms() override { Note("physics.SyncBodies"); }
    void FixedSimulationStep() override { Note("physics.FixedStep"); }
    void InterpolateBodies() override { Note("physics.Interpolate"); }
    void SyncControllersToTransforms() override { Note("physics.SyncControllers"); }
    void PerFrameUpdate() override { Note("physics.PerFrame"); }
    void SimulateImmediate(float) override { Note("physics.SimulateImmediate"); }
};

class LoggingDevice : public RecordingGfxDevice
{
public:
    void BeginFrame() override { Note("BeginFrame"); }
    void EndFrame() override { Note("EndFrame"); }
    void PresentFrame() override { Note("Present"); }
    // False stands for a device that could not be brought back; the test with the invalid device
    // relies on it to see rendering skipped.
    bool HandleInvalidState() override
    {
        Note("HandleInvalidState");
        return false;
    }
};

// Only RenderCameras is noted. The queries return empty values and the setters ignore their
// arguments, since the tests look just at when rendering starts.
class LoggingCameras : public RenderManagerHooks
{
public:
    Rectf GetWindowRect() override { return Rectf(); }
    void GetCameras(std::vector<int>&) override {}
    void RenderCameras() override { Note("RenderCameras"); }
    bool CameraExists(int) override { return false; }
    Rectf GetNormalizedViewportRect(int) override { return Rectf(); }
    void SetNormalizedViewportRect(int, const Rectf&) override {}
    bool IsOrthographic(int) override { return false; }
    Rectf GetPixelRect(int) override { return Rectf(); }
    Matrix4x4f GetProjectionMatrix(int) override { return Matrix4x4f(); }
    void SetProjectionMatrix(int, const Matrix4x4f&) override {}
    void ResetProjectionMatrix(int) override {}
};

class LoggingGUI : public GUIManagerHooks
{
public:
    void Repaint() override { Note("GUIRepaint"); }
};

// A delayed call that notes its pass and queues itself again for the next one.
struct PassProbe
{
    const char* name;
    // Kept so that the probe can queue itself again for the same pass.
    int mode;
    Object* target;
};

void RunPassProbe(Object*, void* userData)
{
    auto* probe = static_cast<PassProbe*>(userData);
    Note(probe->name);
    // With zero delay the new call is due at once, yet it is noted once per pass, because a call
    // queued while a pass runs waits for the next one. The user data points into m_Probes, so that
    // vector must stay unchanged while calls are pending.
    CallDelayed(&RunPassProbe, probe->target, 0.0f, probe, 0.0f, nullptr, probe->mode);
}

// The order of the assignments means nothing; the loop decides when each hook runs. For example,
// animations is set before guiEvents here but noted after it in a frame.
PlayerLoopHooks LoggingHooks()
{
    PlayerLoopHooks hooks;
    hooks.updateVisibilityStates = [] { Note("visibility"); };
    hooks.ageTemporaryTextures = [] { Note("ageTextures"); };
    hooks.garbageCollectTextCache = [] { Note("textCache"); };
    hooks.audioFixedUpdate = [] { Note("audio.Fixed"); };
    hooks.updateAnimations = [] { Note("animations"); };
    hooks.dispatchQueuedGUIEvents = [] { Note("guiEvents"); };
    hooks.updateCrowd = [] { Note("crowd"); };
    hooks.updateParticleSystems = [] { Note("particleSystems"); };
    hooks.audioUpdate = [] { Note("audio.Update"); };
    hooks.updateParticleEmitters = [] { Note("emitters"); };
    hooks.updatePendingRenderers = [] { Note("pendingRenderers"); };
    hooks.updateSkinnedMeshes = [] { Note("skinning"); };
    hooks.dispatchQueuedSendMessages = [] { Note("pluginMessages"); };
    hooks.updateVideoTextures = [] { Note("video"); };
    hooks.renderOffscreenCameras = [] { Note("offscreen"); };
    hooks.releaseSceneFrameData = [] { Note("releaseFrameData"); };
    hooks.gameCenterDispatchQueuedResult = [] { Note("gameCenter"); };
    return hooks;
}

class PlayerLoopFrames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelInitialized();
        s_Log = &m_Log;
        s_Now = 0.0;
        CreateBehaviourManagers();
        m_Time = NewTestObject<TimeManager>();
        // Clock and sleep functions go in before ResetTime, so that the reset starts from s_Now,
        // which is 0 here, and not from real time.
        m_Time->SetClockFunction(&Clock);
        m_Time->SetSleepFunction(&NoSleep);
        m_Time->ResetTime();
        SetManagerInContext(kTimeManager, m_Time);
        m_Delayed = NewTestObject<DelayedCallManager>();
        SetManagerInContext(kDelayedCallManager, m_Delayed);
        m_Physics = static_cast<RecordingPhysics*>(ProduceObject<RecordingPhysics>(kMemBaseObject, kCreateObjectDefault));
        Object::AllocateInstanceID(*m_Physics);
        SetManagerInContext(kPhysicsManager, m_Physics);
        // These setters receive pointers to fixture members. The fixture keeps ownership, so
        // TearDown has to clear them again.
        SetGfxDevice(&m_Device);
        SetRenderManagerHooks(&m_Cameras);
        SetGUIManagerHooks(&m_GUI);
        SetPlayerLoopHooks(LoggingHooks());

        m_Behaviour = NewTestBehaviour();
        m_Behaviour->name = "B";
        m_Behaviour->onCall = [](TestBehaviour&, const char* what) { Note(what); };
        // Needs the behaviour managers created above. From here on the loop calls the behaviour,
        // and onCall notes the name of the method.
        m_Behaviour->AddToUpdateLists();
    }
    void TearDown() override
    {
        // Taken out of the update lists before it is destroyed, so that no list keeps a pointer to
        // a dead behaviour.
        m_Behaviour->RemoveFromUpdateLists();
        DestroySingleObject(m_Behaviour);
        SetPlayerLoopHooks(PlayerLoopHooks());
        SetGUIManagerHooks(nullptr);
        SetRenderManagerHooks(nullptr);
        SetGfxDevice(nullptr);
        DestroySingleObject(m_Delayed);
        DestroySingleObject(m_Physics);
        DestroySingleObject(m_Time);
        DestroyBehaviourManagers();
        // Cleared last, so that notes made during the teardown still land in a living log.
        s_Log = nullptr;
    }

    void QueuePassProbes()
    {
        // The vector is filled completely before any address is handed out, since growing it could
        // move probes that are already queued.
        m_Probes = {{"delayed4", kRunStartupFrame, m_Time},
                    {"delayed1", kRunFixedFrameRate, m_Time},
                    {"delayed2", kRunDynamicFrameRate, m_Time},
                    {"delayed32", kEndOfFrame, m_Time}};
        for (PassProbe& probe : m_Probes)
            CallDelayed(&RunPassProbe, probe.target, 0.0f, &probe, 0.0f, nullptr, probe.mode);
    }

    // Expects times that increase from call to call. The log is returned as a copy, so a later
    // frame does not alter an earlier result. EXPECT is used because a fatal assertion cannot
    // stand in a function that returns a value.
    std::vector<std::string> Frame(double now)
    {
        m_Log.clear();
        s_Now = now;
        EXPECT_TRUE(PlayerLoop());
        return m_Log;
    }

    std::vector<std::string> m_Log;
    std::vector<PassProbe> m_Probes;
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Delayed = nullptr;
    RecordingPhysics* m_Physics = nullptr;
    TestBehaviour* m_Behaviour = nullptr;
    LoggingDevice m_Device;
    LoggingCameras m_Cameras;
    LoggingGUI m_GUI;
};

// The stretch of a frame that stays the same however many fixed steps came before it. "delayed2"
// appears twice because its pass runs after Update and again after LateUpdate.
const std::vector<std::string> kSimulationAfterFixedSteps = {
    "physics.Interpolate", "guiEvents", "crowd", "Update", "delayed2", "animations", "physics.SyncControllers",
    "particleSystems", "LateUpdate", "delayed2", "audio.Update", "emitters", "physics.PerFrame", "pendingRenderers",
    "skinning", "pluginMessages", "Update", "video"};

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const std::vector<std::string>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(PlayerLoopFrames, FirstFrameRendersTwiceThenEachFramePresentsThePreviousOne)
{
    // Needs its own process because the first-frame state and the frame counter outlive a fixture;
    // the four frames below must bring the counter to exactly 4. In the first frame the cameras
    // render on both sides of a Present, but "delayed32" and "releaseFrameData" come only after
    // the first rendering. From 0.02 to 0.065 two fixed steps fall due; the further 0.001 brings
    // none.
    EXPECT_IN_FRESH_PROCESS({
        QueuePassProbes();
        const std::vector<std::string> fixedStep = {"audio.Fixed", "FixedUpdate", "animations", "physics.FixedStep",
                                                    "delayed1"};
        const std::vector<std::string> render = {"offscreen", "RenderCameras", "GUIRepaint"};

        EXPECT_EQ(Frame(0.0),
                  Concat({{"BeginFrame", "visibility", "ageTextures", "textCache", "delayed4", "physics.SyncBodies"},
                          fixedStep, kSimulationAfterFixedSteps, render,
                          {"delayed32", "releaseFrameData", "EndFrame", "Present", "BeginFrame"}, render,
                          {"EndFrame", "gameCenter"}}));

        // The frame after a reset advances by the start-up delta (0.02): one step. Then two fixed
        // steps are due; bodies are synced only before the first.
        Frame(0.02);
        EXPECT_EQ(Frame(0.065), Concat({{"Present", "BeginFrame", "visibility", "ageTextures", "textCache", "delayed4",
                                         "physics.SyncBodies"},
                                        fixedStep, fixedStep, kSimulationAfterFixedSteps, render,
                                        {"delayed32", "releaseFrameData", "EndFrame", "gameCenter"}}));

        // No fixed step is due: steps 10.1 and the fixed work are left out, the rest runs.
        EXPECT_EQ(Frame(0.066),
                  Concat({{"Present", "BeginFrame", "visibility", "ageTextures", "textCache", "delayed4"},
                          kSimulationAfterFixedSteps, render,
                          {"delayed32", "releaseFrameData", "EndFrame", "gameCenter"}}));
        EXPECT_EQ(GetPlayerLoopFrameCounter(), 4);
        EXPECT_FALSE(IsOutsideDrawingFrame());
    });
}

TEST_F(PlayerLoopFrames, RecursiveCallIsRefused)
{
    // Static so that the capture-free lambda can reach it, and set to 0 again in case the test is
    // repeated in one process.
    static int nested = 0;
    nested = 0;
    PlayerLoopHooks hooks;
    // The inner call returns true although it is refused, so the return value does not reveal the
    // refusal. The count does: had the inner loop run, it would have reached this hook again.
    hooks.updateCrowd = [] {
        ++nested;
        EXPECT_TRUE(IsOutsideDrawingFrame());
        EXPECT_TRUE(PlayerLoop());
    };
    SetPlayerLoopHooks(hooks);
    LogCapture log;
    Frame(0.0);
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(log.Count("PlayerLoop called recursively!"), 1u);
    // The refusal did not leave the guard set.
    Frame(0.01);
    EXPECT_EQ(nested, 2);
}

TEST_F(PlayerLoopFrames, InvalidDeviceSkipsRenderingButNotSimulation)
{
    Frame(0.0);
    // Queued after the good frame, so that "delayed32" is still pending when the device fails.
    QueuePassProbes();
    m_Device.validState = false;
    LogCapture log;
    const std::vector<std::string> frame = Frame(0.05);
    m_Device.validState = true;
    EXPECT_EQ(log.Count("Skipped rendering frame because GfxDevice is in invalid state (device lost)"), 1u);
    // Physics per-frame work, skinning and video are skipped as well, although they come before
    // RenderCameras in a normal frame.
    for (const char* skipped : {"RenderCameras", "GUIRepaint", "delayed32", "physics.PerFrame", "skinning", "video"})
        EXPECT_EQ(std::count(frame.begin(), frame.end(), skipped), 0) << skipped;
    for (const char* kept : {"Update", "LateUpdate", "FixedUpdate", "HandleInvalidState", "EndFrame", "gameCenter"})
        EXPECT_GE(std::count(frame.begin(), frame.end(), kept), 1) << kept;
    // The end-of-frame calls still wait for a frame that renders.
    const std::vector<std::string> next = Frame(0.06);
    // Exactly one: the waiting call runs, and the one it queues in turn waits for the next frame.
    EXPECT_EQ(std::count(next.begin(), next.end(), "delayed32"), 1);
}

TEST_F(PlayerLoopFrames, TimeScaleZeroSimulatesImmediatelyWithoutFixedSteps)
{
    Frame(0.0);
    m_Time->SetTimeScale(0.0f);
    // Two frames, to show that the immediate simulation recurs while time is stopped and does not
    // happen just once after the change.
    for (double now : {0.1, 0.2})
    {
        const std::vector<std::string> frame = Frame(now);
        EXPECT_EQ(std::count(frame.begin(), frame.end(), "physics.SimulateImmediate"), 1);
        EXPECT_EQ(std::count(frame.begin(), frame.end(), "FixedUpdate"), 0);
        EXPECT_EQ(std::count(frame.begin(), frame.end(), "physics.SyncBodies"), 0);
    }
    m_Time->SetTimeScale(1.0f);
}

TEST_F(PlayerLoopFrames, KeysThatMovedTheFocusIntoATextFieldAreResetAtTheFrameEnd)
{
    constexpr int kKey = 97;
    InputManager* input = NewTestObject<InputManager>();
    input->ResetDefaults();
    SetManagerInContext(kInputManager, input);
    PlayerLoopHooks hooks;
    // Runs after the loop has noted the flag, like a script's Update that focuses a text field.
    hooks.updateCrowd = [] {
        GetInputManagerPtr()->SetTextFieldInput(true);
        GetInputManagerPtr()->SetKeyState(kKey, true);
    };
    SetPlayerLoopHooks(hooks);

    // The flag is off at the start of this frame and on at its end, so the key pressed by the hook
    // is up again. The flag itself survives the reset, which the next step depends on.
    Frame(0.0);
    EXPECT_FALSE(input->GetKey(kKey));
    // Focus that was already there at the start of the frame leaves the input alone.
    ASSERT_TRUE(input->GetTextFieldInput());
    Frame(0.02);
    EXPECT_TRUE(input->GetKey(kKey));
    // Without a text field nothing is reset.
    input->SetTextFieldInput(false);
    // Uses a key that no earlier frame pressed, so a true result can only come from this frame.
    hooks.updateCrowd = [] { GetInputManagerPtr()->SetKeyState(kKey + 1, true); };
    SetPlayerLoopHooks(hooks);
    Frame(0.04);
    EXPECT_TRUE(input->GetKey(kKey + 1));

    // The slot is emptied first, so that the manager table does not keep a pointer to the
    // destroyed object.
    SetManagerInContext(kInputManager, nullptr);
    DestroySingleObject(input);
}

TEST(PlayerLoopPacing, RateFromTargetFrameRateAndVSyncCount)
{
    EnsureObjectModelInitialized();
    QualitySettings* quality = NewTestObject<QualitySettings>();
    quality->ResetDefaults();
    GameManager* previous = GetManagerPtrFromContext(kQualitySettings);
    SetManagerInContext(kQualitySettings, quality);
    struct Case
    {
        int target;
        int vSync;
        int expected;
    };
    // With a VSync count the target is ignored and the rate is 60 divided by the count: target 15
    // with count 2 gives 30, not 15. Without one the target counts up to a ceiling of 1000, so
    // 1001 gives 1000, as do 0 and -1.
    for (const Case& c : {Case{-1, 0, 1000}, Case{0, 0, 1000}, Case{30, 0, 30}, Case{1000, 0, 1000},
                          Case{1001, 0, 1000}, Case{120, 1, 60}, Case{15, 2, 30}, Case{-1, 2, 30}})
    {
        SetTargetFrameRate(c.target);
        quality->SetVSyncCount(c.vSync);
        ASSERT_EQ(quality->GetCurrent().m_VSyncCount, c.vSync);
        EXPECT_EQ(GetTargetFrameRateForPacing(), c.expected) << c.target << " " << c.vSync;
        // Pacing leaves the stored target alone: 1001 is still reported as 1001.
        EXPECT_EQ(GetTargetFrameRate(), c.target);
    }
    // The target rate is global and would carry over into later tests.
    SetTargetFrameRate(-1);
    SetManagerInContext(kQualitySettings, previous);
    DestroySingleObject(quality);
}
} // namespace
