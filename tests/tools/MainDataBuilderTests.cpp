/*
 * Checks the data builder at two levels. The fixture's cases build the bytes in memory with
 * BuildMainData, open them again as a serialized file and look at the objects found there. The
 * program cases start the built executables instead: most of them build a bundle in a temporary
 * folder, run the player on it and search the captured output. In those searches the position of a
 * line in the output stands for its place in time, so a later position means a later event.
 */
#include "Platform/PhysicsKit/Fake/FakePhysicsKit.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Math/FloatMath.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "TestSupport/TestTempFolder.h"
#include "tools/BuilderPrograms.h"
#include "tools/DemoBundle.h"
#include "tools/ForkedChild.h"
#include "tools/DataBuilder/DemoLevel.h"
#include "tools/DataBuilder/MainDataBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The builder starts the engine's classes; each case does so in a child of its own.
class MainDataBuilder : public ::testing::Test
{
protected:
    // Opens the bytes as the player opens "mainData".
    static std::unique_ptr<SerializedFile> Open(std::vector<uint8_t>& bytes)
    {
        auto file = std::make_unique<SerializedFile>();
        // The whole file is handed over as one block, so the list holds a single pointer. Callers
        // declare the vector before the file, so the bytes outlive the reader opened on them.
        uint8_t* blocks[] = {bytes.data()};
        // A null result means the bytes were not accepted as a serialized file. Callers assert on
        // it before they read anything.
        if (!file->InitializeReadFromMemory("mainData", blocks, bytes.size(), 0, 0))
            return nullptr;
        return file;
    }
};
} // namespace

// Walks the slots of the manager context rather than the objects in the file, so an object at an
// ID that should be empty fails just as a missing one does. Slot 0 is looked up at ID 1, slot 1 at
// ID 2, and so on.
TEST_F(MainDataBuilder, EachGlobalManagerSitsAtItsSlotPlusOne)
{
    EXPECT_IN_FORKED_CHILD({
        InitializeDataBuilderEngine();
        std::vector<uint8_t> bytes = BuildMainData();
        std::unique_ptr<SerializedFile> file = Open(bytes);
        ASSERT_NE(file, nullptr);
        int written = 0;
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        {
            // The expected class comes from the running engine's own context, so the test needs no
            // second list of managers to keep in step.
            const int classID = GetManagerContext().m_ManagerClassIDs[slot];
            // Two kinds of slot stay out of the file: those from kGlobalManagerCount upwards, and
            // those for which the context has no class, marked by -1.
            if (slot >= kGlobalManagerCount || classID == -1)
            {
                EXPECT_FALSE(file->IsAvailable(slot + 1)) << slot;
                continue;
            }
            EXPECT_EQ(file->GetClassID(slot + 1), classID) << slot;
            // Counted because the loop alone could pass on an empty file: if each slot had class
            // -1, it would expect nothing to be available. The minimum after the loop rules that
            // out.
            ++written;
        }
        // The essential managers at least, and the scripting manager.
        EXPECT_GE(written, 6);
        EXPECT_EQ(file->GetClassID(kMonoManager + 1), MonoManager::GetClassIDStatic());
    });
}

// The names are compared by index, so their order is part of the rule: engine first, placeholder
// second, game scripts third. The middle name must merely differ from the other two, which leaves
// it free to change. The object that ReadObject creates is destroyed by the test once the names
// are copied out.
TEST_F(MainDataBuilder, TheScriptingManagerListsTheEngineAPlaceholderAndTheGameScripts)
{
    EXPECT_IN_FORKED_CHILD({
        InitializeDataBuilderEngine();
        std::vector<uint8_t> bytes = BuildMainData();
        std::unique_ptr<SerializedFile> file = Open(bytes);
        ASSERT_NE(file, nullptr);
        Object* object = nullptr;
        file->ReadObject(kMonoManager + 1, 0, kCreateObjectDefault, false, &object, nullptr);
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->GetClassID(), MonoManager::GetClassIDStatic());
        const std::vector<std::string> names = static_cast<MonoManager*>(object)->GetAssemblyNames();
        ASSERT_EQ(names.size(), 3u);
        EXPECT_EQ(names[0], "TovakEngine.dll");
        EXPECT_NE(names[1], "TovakEngine.dll");
        EXPECT_NE(names[1], "Assembly-CSharp.dll");
        EXPECT_EQ(names[2], "Assembly-CSharp.dll");
        DestroySingleObject(object);
    });
}

// The object count is compared with one taken after the engine has started, so objects made by
// that start cancel out and BuildMainData has to leave the total as it found it. The player
// settings slot, which is not in the omitted list, must still be present; a file that had lost
// everything would otherwise pass.
TEST_F(MainDataBuilder, LeftOutSlotsAreAbsentAndNothingStaysAlive)
{
    EXPECT_IN_FORKED_CHILD({
        InitializeDataBuilderEngine();
        const int before = Object::FindAllDerivedObjects(Object::GetClassIDStatic(), nullptr, false);
        MainDataOptions options;
        options.omittedSlots = {kTagManager, kBuildSettings};
        std::vector<uint8_t> bytes = BuildMainData(options);
        EXPECT_EQ(Object::FindAllDerivedObjects(Object::GetClassIDStatic(), nullptr, false), before);
        std::unique_ptr<SerializedFile> file = Open(bytes);
        ASSERT_NE(file, nullptr);
        EXPECT_FALSE(file->IsAvailable(kTagManager + 1));
        EXPECT_FALSE(file->IsAvailable(kBuildSettings + 1));
        EXPECT_TRUE(file->IsAvailable(kPlayerSettings + 1));
    });
}

TEST(DataBuilderProgram, BadCommandLinesEndWithStatusTwo)
{
    const std::string program = BuildFolderProgram("TovakDataBuilder");
    // Checked first so that a program that was not built is reported as such and not as a wrong
    // exit status.
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    // In order: no arguments, an unknown option, --data without its value, a slot number that is
    // refused, and a slot that is not a number. The last two give --data a value, so that the slot
    // is what gets them refused.
    for (const char* arguments : {"", "--bogus", "--data", "--data x --omit-slot 23", "--data x --omit-slot a"})
        EXPECT_EQ(RunProgram("'" + program + "' " + arguments).status, 2) << arguments;
}

TEST(DataBuilderProgram, ThePlayerRunsTheDemoLevelsScriptAndQuitsWithStatusZero)
{
    ASSERT_TRUE(std::filesystem::exists(BuildFolderProgram("TovakPlayer")));
    TestTempFolder bundle;
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    // The builder decodes its PNG picture with the PNG decoder only.
    EXPECT_EQ(built.output.find("Not a JPEG file"), std::string::npos) << built.output;

    // One frame more than the 60 the script's report needs, so the run goes past that report
    // before it ends.
    const std::string command = DemoPlayerCommand(bundle, "--frames 61");
    const ProgramRun run = RunProgram(command);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Initialize engine version: 3.5.6f4\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Begin MonoManager ReloadAssembly\n"), std::string::npos) << run.output;
    // The terminate callback in the log shows that the player left by its normal shutdown, which
    // the exit status alone would not tell.
    EXPECT_NE(run.output.find("-> applicationWillTerminate()\n"), std::string::npos) << run.output;
    // A check for absence passes for any text that is not printed, so the spelling here has to
    // stay letter for letter that of the message.
    EXPECT_EQ(run.output.find("intialization failed"), std::string::npos) << run.output;
    // Level 0's script runs: it logs, moves its transform and counts runs in the preferences.
    EXPECT_NE(run.output.find("DemoMover: started, run 1\n"), std::string::npos) << run.output;
    // The search text stops just before the z value, so it fixes x and y at 0.0 and leaves z open.
    const size_t frame = run.output.find("DemoMover: frame 60, position (0.0, 0.0, ");
    ASSERT_NE(frame, std::string::npos) << run.output;
    // 44 is the length of the compared text, which ends in a z of 0.0. The comparison must come
    // out unequal: a script that ran but did not move its transform would print exactly this.
    EXPECT_NE(run.output.compare(frame, 44, "DemoMover: frame 60, position (0.0, 0.0, 0.0"), 0) << run.output;
    // Its coroutine downloads the streaming asset through the URL loading layer, once, before frame 60.
    const std::string downloaded = "DemoMover: downloaded 16 bytes: Welcome to Tovak\n";
    // The 16 bytes are the length of "Welcome to Tovak"; the line break belongs to the log. The
    // second search starts one character after the hit and must find nothing, which proves the
    // single download.
    const size_t download = run.output.find(downloaded);
    ASSERT_NE(download, std::string::npos) << run.output;
    EXPECT_LT(download, frame);
    EXPECT_EQ(run.output.find(downloaded, download + 1), std::string::npos);
    // The social script's sign-in fails (no account on this host), the result arrives through
    // the queue, and it reports and loads a score on the in-process platform, all before frame 60.
    size_t social = 0;
    // Each search starts at the hit before it, so the lines must come in this order. In the score
    // line the number after # is the rank: 400 is the highest and gets rank 1 although it is
    // listed last, then 300 gets 2, 255 gets 3, 55 gets 4 and 10 gets 5.
    for (const char* line : {"Failed to authenticate local user No Game Center account is signed in on this host.\n",
                             "DemoSocial: Game Center sign-in False; using the local platform\n",
                             "DemoSocial: Leaderboard01 (High Scores): 300#2 255#3 55#4 10#5 400#1\n"})
    {
        const size_t at = run.output.find(line, social);
        ASSERT_NE(at, std::string::npos) << line << run.output;
        EXPECT_EQ(run.output.find(line, at + 1), std::string::npos) << line;
        social = at;
    }
    // After the loop social holds the position of the last line. The three are in order, so this
    // one comparison places them all before frame 60.
    EXPECT_LT(social, frame);
    EXPECT_EQ(run.output.find("GameCenter is not supported"), std::string::npos);
    // The engine assembly carries the coroutine dispatcher the host looks up.
    EXPECT_EQ(run.output.find("Mono Class SetupCoroutine"), std::string::npos) << run.output;
    // The screen it reports, and where the main camera (behind and above, pitched down) sees
    // it: centred in x, at the depth of its point along the camera's view.
    EXPECT_NE(run.output.find("DemoMover: screen 480x320, dpi 160\n"), std::string::npos) << run.output;
    // A full mip chain from 64 down to 1 is 64, 32, 16, 8, 4, 2, 1, which makes 7 levels.
    EXPECT_NE(run.output.find("DemoMover: texture 64x64, 7 mip levels\n"), std::string::npos) << run.output;
    // Cuts out the one line of frame 60, so that the searches for numbers below cannot run on into
    // later output.
    const std::string report = run.output.substr(frame, run.output.find('\n', frame) - frame);
    // 240.0 is half of the 480 pixel width, the centre in x.
    const size_t screen = report.find(", screen (240.0, ");
    ASSERT_NE(screen, std::string::npos) << report;
    // The depth is the last number of the line: rfind finds the last comma and space, and 2 steps
    // over them. stof stops by itself at the closing bracket.
    const float z = std::stof(report.substr(report.rfind(", ") + 2));
    // 20 is the length of the searched text, so the parse starts at the first character of z.
    const float position = std::stof(report.substr(report.find("position (0.0, 0.0, ") + 20));
    const float pitch = DemoLevel::kCameraPitchDegrees * kPI / 180.0f;
    const Vector3f camera = DemoLevel::kCameraPosition;
    // The depth is the offset from camera to point, projected on the view direction (0, -sin, cos)
    // of a camera pitched down. With a camera at height 2 and z -4, pitched 30 degrees, a point at
    // z 1 would lie at 2 * 0.5 + 5 * 0.866 = 5.33. The tolerance is just above 0.1, since both
    // numbers are read from text with one decimal and each may be off by 0.05.
    EXPECT_NEAR(z, -camera.y * -std::sin(pitch) + (position - camera.z) * std::cos(pitch), 0.11f) << report;
    EXPECT_GT(position, 0.0f) << report;

    // The second run uses the same bundle folder, so the run counter must go on to 2, which shows
    // that the preferences outlive the process. The other screen size must reach the script as
    // well.
    const ProgramRun again = RunProgram(DemoPlayerCommand(bundle, "--frames 61 --screen 568x320"));
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_NE(again.output.find("DemoMover: started, run 2\n"), std::string::npos) << again.output;
    EXPECT_NE(again.output.find("DemoMover: screen 568x320, dpi 160\n"), std::string::npos) << again.output;
}

TEST(DataBuilderProgram, TheDemoStaysOnGameCenterWhenTheSettingsSignAPlayerIn)
{
    ASSERT_TRUE(std::filesystem::exists(BuildFolderProgram("TovakPlayer")));
    TestTempFolder bundle;
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    const std::string settings = bundle.Join("device.settings");
    {
        // The inner scope closes the stream, so the line is on disk before the player starts and
        // reads the settings.
        std::ofstream out(settings);
        out << "gameCenterPlayer = Demo\n";
    }
    const ProgramRun run =
        RunProgram("TOVAK_DEVICE_SETTINGS='" + settings + "' " + DemoPlayerCommand(bundle, "--frames 61"));
    EXPECT_EQ(run.status, 0) << run.output;
    // Each result reaches the script through the queue; the kept score comes back ranked.
    size_t at = 0;
    // The searches are chained as above, so sign-in comes before the score. Here the board holds
    // the 400 alone, hence rank 1 and no other entries.
    for (const char* line : {"User authenticated (>iOS5)\n", "DemoSocial: Game Center sign-in True\n",
                             "DemoSocial: Leaderboard01 (Leaderboard01): 400#1\n"})
    {
        at = run.output.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << run.output;
    }
    // Neither the fallback nor a failed sign-in may show up; finding the expected lines would not
    // exclude them.
    EXPECT_EQ(run.output.find("using the local platform"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Failed to authenticate"), std::string::npos) << run.output;
}

TEST(DataBuilderProgram, TheDemoSchedulesAReminderAndHearsItArrive)
{
    ASSERT_TRUE(std::filesystem::exists(BuildFolderProgram("TovakPlayer")));
    TestTempFolder bundle;
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    // The reminder is due two seconds after the script starts, on the run loop's clock; on a fixed
    // step of 1/30 s that is 60 frames of the 150, however long the machine takes for them.
    const ProgramRun run = RunProgram(DemoPlayerCommand(bundle, "--frames 150 --frame-time 0.033333"));
    // 150 steps of 0.033333 s make about 5 s, so a reminder due at 2 s has some 3 s left to arrive
    // before the run ends.
    EXPECT_EQ(run.status, 0) << run.output;
    size_t at = 0;
    // The lines must come in this order, and none may be repeated after its first hit. The failed
    // remote registration does not stop the local reminder from arriving.
    for (const char* line : {"DemoNotifications: scheduled 1\n",
                             "DemoNotifications: remote registration failed: Remote notifications are not available on "
                             "this host.\n",
                             "DemoNotifications: received 'Demo reminder' (badge 3)\n"})
    {
        at = run.output.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << run.output;
        EXPECT_EQ(run.output.find(line, at + 1), std::string::npos) << line;
    }
}

TEST(DataBuilderProgram, TheDemoVibratesOpensAnAddressAndPausesForItsMovie)
{
    ASSERT_TRUE(std::filesystem::exists(BuildFolderProgram("TovakPlayer")));
    TestTempFolder bundle;
    const ProgramRun built = BuildDemoBundle(bundle);
    ASSERT_EQ(built.status, 0) << built.output;
    EXPECT_EQ(std::filesystem::file_size(bundle.Join("Data/Raw/intro.mp4")), 64u);
    // The movie pauses the player for a second of the run loop's clock; those refreshes run no
    // engine frame, so the run still ends after 300 of them.
    const ProgramRun run = RunProgram("timeout 120 env " + DemoPlayerCommand(bundle, "--frames 300"));
    // The timeout command ends a player that hangs after 120 seconds with status 124, which fails
    // here instead of blocking the test. env allows the command to begin with NAME=value settings,
    // which timeout would take for a program name.
    EXPECT_EQ(run.status, 0) << run.output;
    size_t at = 0;
    // The order shows the pause around the movie: the script hears of the pause before its own
    // line about the request, and the resume comes before the quit at frame 300.
    for (const char* line : {"-> vibrate\n", "-> openURL: https://tovak.invalid/help\n", "DemoMedia: paused True\n",
                             "DemoMedia: movie requested True\n", "DemoMedia: paused False\n",
                             "DemoMover: quit after frame 300\n"})
    {
        at = run.output.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << run.output;
    }
}

TEST_F(MainDataBuilder, ThePhysicsSettingsAreTheKitsAndNotTheNoKitAnswers)
{
    // The bytes are built while the engine's kit is up, and that kit is shut down before the
    // recording one is installed. ClearCalls drops what InitializePhysics recorded, so the map
    // holds the calls from the read onwards, the last value winning for each parameter. One that
    // was not set reads as 0 and fails, since no expected value is 0. The sleep velocities reach
    // the kit squared: 0.15 becomes 0.0225 and 0.14 becomes 0.0196.
    EXPECT_IN_FORKED_CHILD({
        InitializeDataBuilderEngine();
        ASSERT_NE(GetPhysicsSDK(), nullptr);
        std::vector<uint8_t> bytes = BuildMainData();
        CleanupDataBuilderEngine();
        EXPECT_EQ(GetPhysicsSDK(), nullptr);

        // Read back on a recording kit: what the read applies is what the file holds.
        FakePhysicsKit kit;
        kit.Install();
        InitializePhysics();
        std::unique_ptr<SerializedFile> file = Open(bytes);
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(file->GetClassID(kPhysicsManager + 1), PhysicsManager::GetClassIDStatic());
        kit.ClearCalls();
        Object* object = nullptr;
        file->ReadObject(kPhysicsManager + 1, 0, kCreateObjectDefault, false, &object, nullptr);
        ASSERT_NE(object, nullptr);
        std::map<int, float> applied;
        for (const FakePhysicsKit::Call& call : kit.Calls("NxPhysicsSDK::setParameter"))
            applied[static_cast<int>(call.args[0])] = static_cast<float>(call.args[1]);
        EXPECT_FLOAT_EQ(applied[NX_SKIN_WIDTH], 0.01f);
        EXPECT_FLOAT_EQ(applied[NX_DEFAULT_SLEEP_LIN_VEL_SQUARED], 0.15f * 0.15f);
        EXPECT_FLOAT_EQ(applied[NX_DEFAULT_SLEEP_ANG_VEL_SQUARED], 0.14f * 0.14f);
        EXPECT_FLOAT_EQ(applied[NX_BOUNCE_THRESHOLD], -2.0f);
        EXPECT_FLOAT_EQ(applied[NX_MAX_ANGULAR_VELOCITY], 7.0f);
        DestroySingleObject(object);
        CleanupPhysics();
    });
}

// Render settings and lights are level-0 objects like any other the builder writes: they read
// back from the file with their values.
TEST_F(MainDataBuilder, RenderSettingsAndLightsReadBackWithTheirValues)
{
    // The source objects are destroyed before the file is opened, so the values read back can come
    // from the bytes alone. The local IDs 200 and 201 given in sceneObjects are the ones to read
    // by. Floats are compared exactly, because storing and loading must not change them.
    EXPECT_IN_FORKED_CHILD({
        InitializeDataBuilderEngine();
        auto* settings = static_cast<RenderSettings*>(
            CreateObjectOfClass(RenderSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        auto* light = static_cast<Light*>(
            CreateObjectOfClass(Light::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(settings, nullptr);
        ASSERT_NE(light, nullptr);
        settings->ResetDefaults();
        settings->SetUseFog(true);
        settings->SetFogMode(2);
        settings->SetFogDensity(0.25f);
        settings->SetLinearFogEnd(120.0f);
        settings->SetFogColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f));
        settings->SetAmbientLight(ColorRGBAf(0.4f, 0.3f, 0.2f, 1.0f));
        settings->SetHaloStrength(0.75f);
        light->ResetDefaults();
        light->SetType(kLightSpot);
        light->SetColor(ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
        light->SetIntensity(2.0f);
        light->SetRange(7.0f);
        light->SetSpotAngle(45.0f);
        light->SetDrawHalo(true);
        light->SetCullingMask(0x0Fu);
        MainDataOptions options;
        options.sceneObjects = {{200, settings}, {201, light}};
        std::vector<uint8_t> bytes = BuildMainData(options);
        DestroySingleObject(settings);
        DestroySingleObject(light);
        std::unique_ptr<SerializedFile> file = Open(bytes);
        ASSERT_NE(file, nullptr);

        Object* object = nullptr;
        file->ReadObject(200, 0, kCreateObjectDefault, false, &object, nullptr);
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->GetClassID(), RenderSettings::GetClassIDStatic());
        const auto* readSettings = static_cast<RenderSettings*>(object);
        EXPECT_TRUE(readSettings->GetUseFog());
        EXPECT_EQ(readSettings->GetFogMode(), 2);
        EXPECT_EQ(readSettings->GetFogDensity(), 0.25f);
        EXPECT_EQ(readSettings->GetLinearFogEnd(), 120.0f);
        EXPECT_EQ(readSettings->GetFogColor(), ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f));
        EXPECT_EQ(readSettings->GetAmbientLight(), ColorRGBAf(0.4f, 0.3f, 0.2f, 1.0f));
        EXPECT_EQ(readSettings->GetHaloStrength(), 0.75f);
        DestroySingleObject(object);

        object = nullptr;
        file->ReadObject(201, 0, kCreateObjectDefault, false, &object, nullptr);
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->GetClassID(), Light::GetClassIDStatic());
        const auto* readLight = static_cast<Light*>(object);
        EXPECT_EQ(readLight->GetType(), kLightSpot);
        EXPECT_EQ(readLight->GetColor(), ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
        EXPECT_EQ(readLight->GetIntensity(), 2.0f);
        EXPECT_EQ(readLight->GetRange(), 7.0f);
        EXPECT_EQ(readLight->GetSpotAngle(), 45.0f);
        EXPECT_TRUE(readLight->GetDrawHalo());
        EXPECT_EQ(readLight->GetCullingMask(), 0x0Fu);
        DestroySingleObject(object);
    });
}
