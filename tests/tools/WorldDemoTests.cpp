// The world demo bundle as `scripts/play --world-demo` writes and runs it.
#include "Runtime/Graphics/Textures/PNGTestSupport.h"
#include "TestSupport/TestTempFolder.h"
#include "tools/BuilderPrograms.h"
#include "tools/DemoBundle.h"
#include "tests/TestSupport/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
size_t CountWorldDemoText(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}
} // namespace

// Three runs over one sandbox and one preferences file: each loads and restores the game data and
// prints its lines and no other script line; each run's save is in the preferences for the next,
// which shows the restored state (the first run's stamp, the experience each run adds).
TEST(WorldDemo, RunsLoadRestoreAndSaveTheGameData)
{
    TestTempFolder bundle;
    const ProgramRun build = BuildWorldDemoBundle(bundle);
    ASSERT_EQ(build.status, 0) << build.output;
    EXPECT_TRUE(std::filesystem::is_regular_file(bundle.Join("Info.plist")));
    EXPECT_TRUE(std::filesystem::is_regular_file(bundle.Join("Data/resources.assets")));
    EXPECT_TRUE(std::filesystem::exists(bundle.Join("Data/Managed/Assembly-CSharp.dll")));
    std::string firstStamp;
    for (int run = 1; run <= 3; ++run)
    {
        SCOPED_TRACE(run);
        const ProgramRun play = RunProgram(
            DemoPlayerCommand(bundle, "--frames 5" + (run == 1 ? " --capture '" + bundle.Join("frames") + "'" : "")));
        EXPECT_EQ(play.status, 0) << play.output;
        const size_t loaded = play.output.find("game data: loaded\n");
        const size_t restored = play.output.find("game data: restored (day 0, hour 0, 0 news, 0 rivals)\n");
        ASSERT_NE(loaded, std::string::npos) << play.output;
        ASSERT_NE(restored, std::string::npos) << play.output;
        EXPECT_LT(loaded, restored);
        // The first run's castle-AI days save troop 0 as the player's.
        EXPECT_NE(play.output.find(run == 1 ? "troops: 45 (kind 0: 0, kind 1: 45), Post 01 has 4 neighbours\n"
                                            : "troops: 45 (kind 0: 1, kind 1: 44), Post 01 has 4 neighbours\n"),
                  std::string::npos)
            << play.output;
        // The castle AI's simulated days; from the second run on they start from the saved orders.
        EXPECT_NE(play.output.find("castle ai: strength troop 0 = "), std::string::npos) << play.output;
        EXPECT_NE(play.output.find("castle ai: day 24 kind-1 stock "), std::string::npos) << play.output;
        EXPECT_EQ(play.output.find("castle ai: restored pending ") != std::string::npos, run > 1) << play.output;
        EXPECT_NE(play.output.find("units: side 0 5, side 1 17, upgrade price slot 0 level 1 = 40\n"), std::string::npos)
            << play.output;
        EXPECT_NE(play.output.find("balance: regeneration every 10 min, cooldown 2.5 days\n"), std::string::npos)
            << play.output;
        EXPECT_NE(play.output.find("parts: 12 (kind 0: 4, kind 1: 3, kind 2: 5)\n"), std::string::npos) << play.output;
        // The start table's six parts, then each run's added one restored by the next.
        EXPECT_NE(play.output.find("owned: " + std::to_string(5 + run) + " items\n"), std::string::npos) << play.output;
        EXPECT_NE(play.output.find("skills: 75 entries\n"), std::string::npos) << play.output;
        EXPECT_NE(play.output.find("time check: ok\n"), std::string::npos) << play.output;
        // Both runs come within one regeneration interval of the first run's stamp.
        EXPECT_NE(play.output.find("regeneration: preview 0, granted 0\n"), std::string::npos) << play.output;
        // Every script log entry names the log binding's file: these are the only ones.
        EXPECT_NE(play.output.find("home: currency A 20, currency B 500, energy 30/30, main 100/-/-, side 200/210/220\n"),
                  std::string::npos)
            << play.output;
        // The device on this host's processors at 480 x 320, and the three units on the ground.
        EXPECT_NE(play.output.find("device: tier 2, large False, quality Good\n"), std::string::npos) << play.output;
        for (const char* built : {"built kind 0 id 0 at (0, 0, 0)\n", "built kind 2 id 0 at (2, 0, 1)\n",
                                  "built kind 2 id 1 at (-2, 0, 1)\n"})
            EXPECT_NE(play.output.find(built), std::string::npos) << built << play.output;
        EXPECT_NE(play.output.find("hero: mounted weapon 1/100, trail sets 5 (133, 133, 133, 133, 133 samples)\n"),
                  std::string::npos)
            << play.output;
        EXPECT_NE(play.output.find("effects: attached 15 + 2\n"), std::string::npos) << play.output;
        // The stamp the first run made and saved comes back in the second.
        const size_t stamp = play.output.find("home: regeneration stamp ");
        ASSERT_NE(stamp, std::string::npos) << play.output;
        const std::string stampLine = play.output.substr(stamp, play.output.find('\n', stamp) - stamp);
        if (run == 1)
            firstStamp = stampLine;
        else
            EXPECT_EQ(stampLine, firstStamp);
        EXPECT_NE(play.output.find("profile: level 1, experience " + std::to_string(25 * (run - 1)) +
                                   "/60, attack 15, defence 4, life 170, energy 29, critical 5\n"),
                  std::string::npos)
            << play.output;
        EXPECT_EQ(play.output.find("profile: level up to 2, points 3\n") != std::string::npos, run == 3) << play.output;
        // (the store demo's purchases may already report within these frames).
        EXPECT_EQ(CountWorldDemoText(play.output, "ExportGenerated/DebugBindings.cpp"),
                  (run == 3 ? 20u : 19u) + CountWorldDemoText(play.output, "store demo: item ") +
                      CountWorldDemoText(play.output, "castle ai: "))
            << play.output;
        EXPECT_EQ(play.output.find("Exception"), std::string::npos) << play.output;
        // Every behaviour in the bundle's files reads back whole: a script written without the
        // fields its class declares reads past the end of its object.
        EXPECT_EQ(play.output.find("is corrupted!"), std::string::npos) << play.output;
        std::ifstream prefs(bundle.Join("prefs.plist"), std::ios::binary);
        const std::string stored((std::istreambuf_iterator<char>(prefs)), std::istreambuf_iterator<char>());
        EXPECT_NE(stored.find("castle.save.0"), std::string::npos) << stored;
    }
    // Landscape from the first frame: the camera's dark green above the horizon, the ground
    // below it in the lower corners.
    std::ifstream file(bundle.Join("frames/frame-000001.png"), std::ios::binary);
    const DecodedPNG frame = DecodePNG(std::vector<std::uint8_t>((std::istreambuf_iterator<char>(file)),
                                                                 std::istreambuf_iterator<char>()));
    ASSERT_EQ(frame.width, 480);
    ASSERT_EQ(frame.height, 320);
    const std::uint8_t* sky = &frame.rgba[0];
    EXPECT_EQ(sky[0], 60);
    EXPECT_EQ(sky[1], 90);
    EXPECT_EQ(sky[2], 60);
    const std::uint8_t* ground = &frame.rgba[(319 * 480 + 479) * 4];
    EXPECT_FALSE(ground[0] == 60 && ground[1] == 90 && ground[2] == 60);
}

// A single-core device at 320 x 480 is tier 0; a 1136 x 640 screen gets black bars 88 pixels
// wide at the left and right around the demo's view.
TEST(WorldDemo, TheDeviceTierAndTheScreenFit)
{
    TestTempFolder bundle;
    const ProgramRun build = BuildWorldDemoBundle(bundle);
    ASSERT_EQ(build.status, 0) << build.output;
    const std::string device = bundle.WriteFile("device.txt", "processors = 1\n");
    const ProgramRun single =
        RunProgram("TOVAK_DEVICE_SETTINGS='" + device + "' " + DemoPlayerCommand(bundle, "--frames 2 --screen 320x480"));
    EXPECT_EQ(single.status, 0) << single.output;
    EXPECT_NE(single.output.find("device: tier 0, large False, quality Fastest\n"), std::string::npos) << single.output;

    const ProgramRun wide =
        RunProgram(DemoPlayerCommand(bundle, "--frames 2 --screen 1136x640 --capture '" + bundle.Join("wide") + "'"));
    EXPECT_EQ(wide.status, 0) << wide.output;
    EXPECT_NE(wide.output.find("device: tier 2, large True, quality Good\n"), std::string::npos) << wide.output;
    std::ifstream file(bundle.Join("wide/frame-000002.png"), std::ios::binary);
    const DecodedPNG frame = DecodePNG(std::vector<std::uint8_t>((std::istreambuf_iterator<char>(file)),
                                                                 std::istreambuf_iterator<char>()));
    ASSERT_EQ(frame.width, 1136);
    ASSERT_EQ(frame.height, 640);
    auto pixel = [&](int x, int y) { return &frame.rgba[(static_cast<size_t>(y) * 1136 + x) * 4]; };
    for (int x : {0, 86, 1049, 1135})
    {
        SCOPED_TRACE(x);
        EXPECT_EQ(pixel(x, 10)[0], 0);
        EXPECT_EQ(pixel(x, 10)[1], 0);
        EXPECT_EQ(pixel(x, 10)[2], 0);
    }
    for (int x : {90, 1045})
    {
        SCOPED_TRACE(x);
        EXPECT_EQ(pixel(x, 10)[1], 90);
    }
}

// The hero attacks with its blade before the drive: the trail switches on with the attack and off
// again, the effect shown at 1 s hides 2 s after, and the frames of the attack show the yellow
// ribbon that the first frame has none of.
TEST(WorldDemo, TheHeroSwingsATrailedBladeAndShowsAnEffect)
{
    TestTempFolder bundle;
    const ProgramRun build = BuildWorldDemoBundle(bundle);
    ASSERT_EQ(build.status, 0) << build.output;
    const ProgramRun play =
        RunProgram(DemoPlayerCommand(bundle, "--frames 110 --capture '" + bundle.Join("frames") + "'"));
    EXPECT_EQ(play.status, 0) << play.output;
    EXPECT_EQ(play.output.find("Exception"), std::string::npos) << play.output;
    const char* const expected[] = {"hero: attack variant ", "hero: trail on\n", "hero: trail off\n"};
    size_t at = 0;
    for (const char* line : expected)
    {
        const size_t found = play.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << "'" << line << "' after offset " << at << " in\n" << play.output;
        at = found + std::string(line).size();
    }
    auto secondsAfter = [&](const std::string& text) {
        const size_t found = play.output.find(text);
        return found == std::string::npos ? -1.0 : std::stod(play.output.substr(found + text.size()));
    };
    const double shown = secondsAfter("effect A0 shown at ");
    const double hidden = secondsAfter("effect A0 hidden at ");
    EXPECT_NEAR(shown, 1.0, 0.1) << play.output;
    // Four times its 0.5-s clip, within one frame of 1/30 s (and the logged figures' rounding).
    EXPECT_NEAR(hidden - shown, 2.0, 1.0 / 30.0 + 0.01) << play.output;

    // Bright yellow pixels in front of the hero, right of its shield: the ribbon's texture. The
    // slash crosses there about 1 s into the first attack, which starts at 0.25 s (frames 39 to 42).
    auto yellow = [&](int number) {
        char name[32];
        std::snprintf(name, sizeof(name), "frames/frame-%06d.png", number);
        std::ifstream file(bundle.Join(name), std::ios::binary);
        const DecodedPNG frame = DecodePNG(std::vector<std::uint8_t>((std::istreambuf_iterator<char>(file)),
                                                                     std::istreambuf_iterator<char>()));
        int count = 0;
        if (frame.width != 480 || frame.height != 320)
            return -1;
        for (int y = 100; y < 170; ++y)
            for (int x = 233; x < 265; ++x)
            {
                const std::uint8_t* p = &frame.rgba[(static_cast<size_t>(y) * 480 + x) * 4];
                if (p[0] > 170 && p[1] > 140 && p[2] < 110 && p[0] - p[2] > 90)
                    ++count;
            }
        return count;
    };
    EXPECT_EQ(yellow(1), 0);
    int most = 0;
    for (int number = 36; number <= 46; ++number)
        most = std::max(most, yellow(number));
    EXPECT_GT(most, 150);
}

// With the content tool's store script the three purchases and the banner show in order.
TEST(WorldDemo, TheStoreBuysThreeItemsInTurnUnderTheBanner)
{
    TestTempFolder bundle;
    const ProgramRun build = BuildWorldDemoBundle(bundle);
    ASSERT_EQ(build.status, 0) << build.output;
    ASSERT_TRUE(std::filesystem::is_regular_file(bundle.Join("demo-store.txt")));
    const ProgramRun play = RunProgram(
        DemoPlayerCommand(bundle, "--frames 150 --ads served --store '" + bundle.Join("demo-store.txt") + "'"));
    EXPECT_EQ(play.status, 0) << play.output;
    const char* const expected[] = {
        "adView:initBanner:tovak-castle-banner\n", "adView:changePosition:80,270\n", "adView:showBanner\n",
        "tovak.castle.gems.small\n", "didReceiveResponse\n", "requestDidFinish\n", "Waitting for payment\n",
        "store demo: item 0 bought", "tovak.castle.gems.medium\n", "didReceiveResponse\n", "requestDidFinish\n",
        "Waitting for payment\n", "store demo: item 1 failed", "tovak.castle.gems.large\n", "didReceiveResponse\n",
        "requestDidFinish\n", "store demo: item 2 failed", "adView:hideBanner\n",
    };
    size_t at = 0;
    for (const char* line : expected)
    {
        const size_t found = play.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << "'" << line << "' after offset " << at << " in\n" << play.output;
        at = found + std::string(line).size();
    }
    // Item 2 was cancelled: no payment waited.
    const size_t third = play.output.find("tovak.castle.gems.large\n");
    EXPECT_EQ(play.output.find("Waitting for payment", third), std::string::npos) << play.output;
    EXPECT_EQ(play.output.find("Exception"), std::string::npos) << play.output;
}

// A table the data load needs is missing: the exception ends the boot script's start with its type
// and script stack in the log, and nothing after it is printed; the player runs on.
TEST(WorldDemo, AMissingTableEndsTheLoadInTheLog)
{
    TestTempFolder bundle;
    const std::filesystem::path tables = bundle.Join("tables");
    std::filesystem::create_directories(tables);
    for (const auto& item : std::filesystem::directory_iterator(TovakTestPaths::GameTablesDir()))
        if (item.path().filename() != "Troops.txt")
            std::filesystem::copy_file(item.path(), tables / item.path().filename());
    const ProgramRun build = RunProgram("'" + BuildFolderProgram("TovakDataBuilder") + "' --world-demo '" +
                                        bundle.Path() + "' --tables '" + tables.string() + "'");
    ASSERT_EQ(build.status, 0) << build.output;
    const ProgramRun play = RunProgram(DemoPlayerCommand(bundle, "--frames 3"));
    EXPECT_EQ(play.status, 0) << play.output;
    EXPECT_EQ(CountWorldDemoText(play.output, "NullReferenceException: The game table Troops is missing"), 1u)
        << play.output;
    EXPECT_NE(play.output.find("GameData.LoadAll"), std::string::npos) << play.output;
    EXPECT_EQ(play.output.find("game data: loaded"), std::string::npos) << play.output;
}

// A folder given relative to the working folder: the builder still finds the assemblies it copied
// there and writes the bundle.
TEST(WorldDemo, ARelativeFolderBuilds)
{
    TestTempFolder work;
    const ProgramRun build = RunProgram("cd '" + work.Path() + "' && '" + BuildFolderProgram("TovakDataBuilder") +
                                        "' --world-demo ./Bundle/");
    ASSERT_EQ(build.status, 0) << build.output;
    EXPECT_EQ(build.output.find("did not load"), std::string::npos) << build.output;
    EXPECT_TRUE(std::filesystem::is_regular_file(work.Join("Bundle/Data/resources.assets")));
}

// From 3 s of game time the hero runs into the wall across its path and halts in front of its near
// face (x = 2.8), then walks up to a worker, while the other worker walks off and rests idle. At 60
// frames a second its first attack still plays at frame 90: the run waits for it, whatever the pacing.
TEST(WorldDemo, TheHeroHaltsAtTheWallAndReachesItsTarget)
{
    TestTempFolder bundle;
    const ProgramRun build = BuildWorldDemoBundle(bundle);
    ASSERT_EQ(build.status, 0) << build.output;
    for (const int rate : {30, 60})
    {
        std::string command = DemoPlayerCommand(bundle, "--frames " + std::to_string(10 * rate));
        const std::string fixed = "TOVAK_FIXED_FRAME_RATE=30";
        command.replace(command.find(fixed), fixed.size(), "TOVAK_FIXED_FRAME_RATE=" + std::to_string(rate));
        const ProgramRun play = RunProgram(command);
        EXPECT_EQ(play.status, 0) << play.output;
        const std::string stopped = "hero stopped at x=";
        const size_t at = play.output.find(stopped);
        ASSERT_NE(at, std::string::npos) << rate << " fps\n" << play.output;
        const float x = std::stof(play.output.substr(at + stopped.size()));
        EXPECT_GT(x, 1.5f) << rate << " fps";
        EXPECT_LE(x, 2.8f) << rate << " fps";
        EXPECT_NE(play.output.find("hero reached target\n", at), std::string::npos) << rate << " fps\n" << play.output;
        EXPECT_NE(play.output.find("worker arrived, state 0\n"), std::string::npos) << rate << " fps\n" << play.output;
        EXPECT_EQ(play.output.find("Exception"), std::string::npos) << rate << " fps\n" << play.output;
    }
}

// The battle section on the level's battlefield, driven by the demo's input script at 30 frames a
// second: the hero's special strikes both troops in its cone, the hero kills the first and then
// the second, the input's taps, drag and pinch reach the hero and the camera rig, and then both
// sides' AIs take over, the defenders meeting the raiders, beside a trap, the hazard prop and a sweep.
// The script counts the player's frames, so the run steps the clock (--frame-time): the run loop's
// timers (the store's answers) and the loads then end on fixed frames, and the battle's frames stay
// where the script's are however busy the machine is.
TEST(WorldDemo, TheBattleSectionFightsTakesTheInputAndHandsOverToTheAIs)
{
    TestTempFolder bundle;
    const ProgramRun build = BuildWorldDemoBundle(bundle);
    ASSERT_EQ(build.status, 0) << build.output;
    const std::string script = std::string(TovakTestPaths::SourceDir()) + "/content/input/world-battle.txt";
    const ProgramRun play =
        RunProgram(DemoPlayerCommand(bundle, "--frames 1140 --frame-time 0.03333333333333333 --input '" + script + "'"));
    EXPECT_EQ(play.status, 0) << play.output;
    const std::string& out = play.output;
    const size_t begin = out.find("battle: hero ");
    ASSERT_NE(begin, std::string::npos) << out;
    int hero = 0, first = 0, second = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + begin, "battle: hero %d, troops %d and %d", &hero, &first, &second), 3) << out;
    const std::string h = std::to_string(hero), a = std::to_string(first), b = std::to_string(second);
    const std::string expected[] = {
        "hero: special skill 0-1\n",
        "hit: " + h + " -> " + a + " dealt 19.3 life 21.7\n",
        "hit: " + h + " -> " + b + " dealt 19.3 life 21.7\n",
        "hero: target " + a + "\n",
        "died: " + a + " side 1\n",
        "hero: experience +",
        "hero: next target " + b + "\n",
        "input: move to (",
        "camera: yaw ",
        "camera: fov ",
        "removed: " + a + "\n",
        "input: target " + b + "\n",
        "died: " + b + " side 1\n",
        "battle: ai battle, fortress ",
        "ai side 0: orders ",
        "ai side 1: orders ",
    };
    size_t at = begin;
    for (const std::string& line : expected)
    {
        const size_t found = out.find(line, at);
        ASSERT_NE(found, std::string::npos) << "'" << line << "' after offset " << at << " in\n" << out;
        at = found + line.size();
    }
    const size_t fov = out.find("camera: fov ");
    const float view = std::stof(out.substr(fov + 12));
    EXPECT_GE(view, 30.0f);
    EXPECT_LE(view, 60.0f);
    // The first tick: every raider runs for the zone (the hero is not steered) and every defender
    // is sent at an intruder.
    const size_t firstTick = out.find("ai side 0: orders ", begin);
    ASSERT_NE(firstTick, std::string::npos) << out;
    EXPECT_EQ(out.compare(firstTick, 20, "ai side 0: orders 4\n"), 0) << out.substr(firstTick, 200);
    const size_t holdTick = out.find("ai side 1: orders ", firstTick);
    ASSERT_NE(holdTick, std::string::npos) << out;
    EXPECT_EQ(out.compare(holdTick, 20, "ai side 1: orders 6\n"), 0) << out.substr(holdTick, 200);
    // The sides meet: a strike between a raider and a defender.
    const size_t ai = out.find("battle: ai battle, fortress ");
    EXPECT_NE(out.find("hit: ", ai), std::string::npos) << out;
    // The trap the hero steps on bursts four times; the prop strikes the hero's side; the sweep.
    const size_t placed = out.find("trap: placed type 0 at (", ai);
    ASSERT_NE(placed, std::string::npos) << out;
    EXPECT_EQ(CountWorldDemoText(out.substr(placed), "trap: burst type 0 at ("), 4u) << out.substr(placed);
    const size_t strike = out.find("prop: strike at (18, 0, 0), ", placed);
    EXPECT_NE(strike, std::string::npos) << out.substr(placed);
    EXPECT_NE(out.find("trap: sweep started\n", placed), std::string::npos) << out.substr(placed);
    EXPECT_EQ(out.find("Exception"), std::string::npos) << out;
}
