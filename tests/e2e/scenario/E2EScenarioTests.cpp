/*
 * Checks how scenario text becomes a touch script and how a run's printed lines are judged, using
 * literal strings throughout, so no player is started. ConvertE2EScenario turns steps into an
 * E2EInput: touch events stamped with frame numbers, plus expectations, checkpoints, preferences
 * and store lines that keep what the later checks need. FirstUnmetE2EExpectation then walks those
 * expectations over output lines and answers with an index and a reason. E2EStartLoads reads the
 * same kind of output for timings, and the position, store and wildcard helpers are tried on their
 * own. The tests share only a constant position table, so they can run in any order.
 */
#include "e2e/scenario/E2EScenario.h"

#include <gtest/gtest.h>

namespace
{
// Design coordinates have their origin at the screen's centre with y pointing up, while touch
// events use points counted from the top left. (0, -100) therefore becomes 480 420 in a script,
// and (200, 50) becomes 680 270. The second name has a space in it on purpose, as a tap has to
// take the whole rest of its line as the name.
const std::map<std::string, std::pair<double, double>> kPositions = {{"Title/StartButton", {0.0, -100.0}},
                                                                     {"Home/Slot Panel/Enter", {200.0, 50.0}}};

TEST(E2EScenario, TapsWaitsAndExpectationsBecomeTheInputScript)
{
    E2EInput input;
    std::string error;
    // The conversion is asserted, not just expected, because the checks after it index into what
    // it filled in.
    ASSERT_TRUE(ConvertE2EScenario("# title\nexpect probe: level Title\nwait 1.0\ntap 0 0\n# home\n## a remark\n"
                                   "tap Title/StartButton\nexpect probe: level Home\n",
                                   kPositions, 0.033333, input, error))
        << error;
    // wait 1.0 is 30 frames at 0.033333 s; a tap ends two frames after it began.
    EXPECT_EQ(input.inputScript, "31 touch began 0 480 320\n33 touch ended 0\n"
                                 "34 touch began 0 480 420\n36 touch ended 0\n");
    // The count stands one past the last touch event (36), at the frame where a further step would
    // begin.
    EXPECT_EQ(input.frames, 37);
    ASSERT_EQ(input.expectations.size(), 2u);
    EXPECT_EQ(input.expectations[0].stage, "title");
    EXPECT_EQ(input.expectations[1].stage, "home");
    EXPECT_EQ(input.expectations[1].line, 8);
}

// A checkpoint stands at the last frame before the next step's events, in its stage.
TEST(E2EScenario, CheckpointsTakeTheFrameBeforeTheNextStep)
{
    E2EInput input;
    std::string error;
    ASSERT_TRUE(ConvertE2EScenario("checkpoint boot\n# title\nwait 1\ncheckpoint title golden\ntap 0 0\n"
                                   "checkpoint pressed\n",
                                   kPositions, 0.033333, input, error))
        << error;
    ASSERT_EQ(input.checkpoints.size(), 3u);
    // No step comes before this checkpoint, and the first event of a script may fall on frame 1.
    // The frame before that would be 0, so the result is held at 1.
    EXPECT_EQ(input.checkpoints[0].frame, 1);
    EXPECT_FALSE(input.checkpoints[0].golden);
    EXPECT_EQ(input.checkpoints[1].name, "title");
    EXPECT_EQ(input.checkpoints[1].stage, "title");
    EXPECT_EQ(input.checkpoints[1].line, 4);
    EXPECT_EQ(input.checkpoints[1].frame, 30); // the tap begins at 31
    EXPECT_TRUE(input.checkpoints[1].golden);
    EXPECT_EQ(input.checkpoints[2].frame, 33); // the touch ended at 33
}

// Every case must be refused with its exact message, so rewording a usage text in the converter
// means changing it here too. A tap target with a '/' is looked up as a button name, which gives
// the "no button" error; "Start" has none and gets the usage text instead. A state step is read in
// groups of field, op and number, so a trailing field alone spoils the whole step.
TEST(E2EScenario, AStepItCannotTakeNamesItsLine)
{
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"wait 1\njump 3\n", "scenario line 2: unknown step 'jump'"},
        {"tap Title/Missing\n", "scenario line 1: no button 'Title/Missing' in the positions file"},
        {"tap Start\n", "scenario line 1: expected 'tap <panel>/<button>' or 'tap <x> <y>'"},
        {"tap 1 2 3\n", "scenario line 1: expected 'tap <panel>/<button>' or 'tap <x> <y>'"},
        {"wait soon\n", "scenario line 1: expected 'wait <seconds>'"},
        {"wait -1\n", "scenario line 1: expected 'wait <seconds>'"},
        {"expect\n", "scenario line 1: expected 'expect <probe text>'"},
        {"absent\n", "scenario line 1: expected 'absent <probe text>'"},
        {"state gold ~ 3\n", "scenario line 1: expected 'state <field> =|<|>|+|- <number>'"},
        {"state gold + lots\n", "scenario line 1: expected 'state <field> =|<|>|+|- <number>'"},
        {"state gold - 3 energy\n", "scenario line 1: expected 'state <field> =|<|>|+|- <number>'"},
        {"state gold - 3 energy ! 2\n", "scenario line 1: expected 'state <field> =|<|>|+|- <number>'"},
        {"pref int lastSlot seven\n", "scenario line 1: expected 'pref int|float|string <key> <value>'"},
        {"pref int lastSlot 1.5\n", "scenario line 1: expected 'pref int|float|string <key> <value>'"},
        {"pref bool lastSlot 1\n", "scenario line 1: expected 'pref int|float|string <key> <value>'"},
        {"saved home/flag\n", "scenario line 1: expected 'saved <path> = <text>' or 'saved <path> +|- <number>'"},
        {"saved home/energyMax + more\n",
         "scenario line 1: expected 'saved <path> = <text>' or 'saved <path> +|- <number>'"},
        {"stored device.infoPage float\n", "scenario line 1: expected 'stored <key> int' or 'stored <key> = <integer>'"},
        {"stored device.infoPage = 0.5\n", "scenario line 1: expected 'stored <key> int' or 'stored <key> = <integer>'"},
        {"preconditions now\n", "scenario line 1: unknown step 'preconditions'"},
        {"checkpoint\n", "scenario line 1: expected 'checkpoint <name> [golden]' (a name of letters, digits, '-' and '_')"},
        {"checkpoint ../title\n",
         "scenario line 1: expected 'checkpoint <name> [golden]' (a name of letters, digits, '-' and '_')"},
        {"checkpoint title silver\n",
         "scenario line 1: expected 'checkpoint <name> [golden]' (a name of letters, digits, '-' and '_')"},
        {"checkpoint title\nwait 1\ncheckpoint title\n", "scenario line 3: checkpoint 'title' stands at line 1 already"},
    };
    for (const auto& c : cases)
    {
        // A new input and error for each case keep an earlier case's result from passing as this
        // one's.
        E2EInput input;
        std::string error;
        EXPECT_FALSE(ConvertE2EScenario(c.text, kPositions, 0.033333, input, error)) << c.text;
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(input.inputScript.empty());
    }
}

TEST(E2EScenario, ExpectationsAreMetOnlyInTheirOrder)
{
    // The initialisers fill kind, line, stage and text in declaration order and leave op, value
    // and also at their defaults. A member added ahead of text would shift these values.
    const std::vector<E2EExpectation> expected = {{E2EExpectation::kExpect, 1, "a", "probe: level Title"},
                                                  {E2EExpectation::kExpect, 2, "b", "probe: level Home"}};
    std::string why;
    EXPECT_EQ(FirstUnmetE2EExpectation(expected, {"x", "probe: level Title frame 3", "probe: level Home frame 9"}, why), -1);
    // The search never goes back: "level Title" is met by the second line, nothing is left after
    // it for "level Home", and so index 1 is reported although that text stands in the first line.
    EXPECT_EQ(FirstUnmetE2EExpectation(expected, {"probe: level Home frame 9", "probe: level Title frame 3"}, why), 1);
    EXPECT_EQ(why, "missing probe: level Home");
    EXPECT_EQ(FirstUnmetE2EExpectation(expected, {}, why), 0);

    std::map<std::string, std::pair<double, double>> positions;
    std::string error;
    // The last two words of a line are the coordinates and everything before them is the name,
    // which is how "Home/Slot Panel/Enter 200 50" keeps its space. The '#' line is skipped.
    ASSERT_TRUE(ParseE2EPositions("# level/prefab path x y\nTitle/StartButton 0 -100\nHome/Slot Panel/Enter 200 50\n",
                                  positions, error));
    EXPECT_EQ(positions.at("Title/StartButton"), std::make_pair(0.0, -100.0));
    EXPECT_EQ(positions.at("Home/Slot Panel/Enter"), std::make_pair(200.0, 50.0));
    EXPECT_FALSE(ParseE2EPositions("Title/StartButton 0\n", positions, error));
    EXPECT_EQ(error, "positions line 1: expected '<name> <x> <y>'");
}

TEST(E2EScenario, NamesWithSpacesPrefsAndWildcards)
{
    E2EInput input;
    std::string error;
    // A string preference takes the rest of the line after its key, so the value keeps its inner
    // space. Preferences add no frames, which is why the tap still begins at frame 1.
    ASSERT_TRUE(ConvertE2EScenario("pref string save.0 not base64!!\npref int lastSlot 7\ntap Home/Slot Panel/Enter\n",
                                   kPositions, 0.033333, input, error))
        << error;
    EXPECT_EQ(input.inputScript, "1 touch began 0 680 270\n3 touch ended 0\n");
    ASSERT_EQ(input.preferences.size(), 2u);
    EXPECT_EQ(input.preferences[0].key, "save.0");
    EXPECT_EQ(input.preferences[0].value, "not base64!!");
    EXPECT_EQ(input.preferences[1].type, "int");

    EXPECT_TRUE(E2ELineHolds("probe: state day 0 gold 5 own 1 slot 0", "probe: state * own 1 * slot 0"));
    // The pieces around each '*' must occur in the order of the text. Here "slot 0" comes before
    // "own 1", so the line is refused although it has both.
    EXPECT_FALSE(E2ELineHolds("probe: state day 0 slot 0 own 1", "probe: state * own 1 * slot 0"));
    EXPECT_TRUE(E2ELineHolds("probe: device 664a platform 8 editor false", "probe: device * platform 8 editor false"));
}

TEST(E2EScenario, ADragHoldsThenMovesInStepsAndLifts)
{
    E2EInput input;
    std::string error;
    // At 0.05 s a frame: the hold is 4 frames (0.2 s), 0.1 s of moving is 2 steps.
    ASSERT_TRUE(ConvertE2EScenario("drag 10 20 to 30 -20 over 0.1\ndrag Home/Slot Panel/Enter to 0 0\ntap 0 0\n",
                                   kPositions, 0.05, input, error))
        << error;
    // The touch goes down at frame 1, frames 2 to 5 are the hold, and the two steps fall on 6 and
    // 7, the first halfway at design (20, 0), which is point 500 320. The lift comes at 7 + 2 = 9,
    // and the next drag starts on 10. Its ten steps each cover a tenth of the way, 20 points left
    // and 5 down.
    EXPECT_EQ(input.inputScript, "1 touch began 0 490 300\n6 touch moved 0 500 320\n7 touch moved 0 510 340\n"
                                 "9 touch ended 0\n"
                                 // From the named button at (200, 50), ten steps in 0.5 s.
                                 "10 touch began 0 680 270\n15 touch moved 0 660 275\n16 touch moved 0 640 280\n"
                                 "17 touch moved 0 620 285\n18 touch moved 0 600 290\n19 touch moved 0 580 295\n"
                                 "20 touch moved 0 560 300\n21 touch moved 0 540 305\n22 touch moved 0 520 310\n"
                                 "23 touch moved 0 500 315\n24 touch moved 0 480 320\n26 touch ended 0\n"
                                 "27 touch began 0 480 320\n29 touch ended 0\n");
    EXPECT_EQ(input.frames, 30);

    const char* usage = "scenario line 1: expected 'drag <panel>/<button>|<x> <y> to <x> <y> [over <seconds>]'";
    // The moving time must be a positive number after the word "over", so a missing, zero or
    // differently named time gets the usage text.
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"drag 1 2\n", usage},
        {"drag 1 2 to 3\n", usage},
        {"drag 1 2 to 3 4 over\n", usage},
        {"drag 1 2 to 3 4 over 0\n", usage},
        {"drag 1 2 to 3 4 during 1\n", usage},
        {"drag Start to 3 4\n", usage},
        {"drag Home/Missing to 3 4\n", "scenario line 1: no button 'Home/Missing' in the positions file"},
    };
    for (const auto& c : cases)
    {
        // The input and error objects are reused from the successful conversion above, so only the
        // return value and the new message tell anything here.
        EXPECT_FALSE(ConvertE2EScenario(c.text, kPositions, 0.05, input, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

TEST(E2EScenario, StoreLinesReplaceTheProductsOutcomes)
{
    E2EInput input;
    std::string error;
    ASSERT_TRUE(ConvertE2EScenario("store outcome a purchasing state:7\n", kPositions, 0.033333, input, error)) << error;
    // The base's outcome line for product a is dropped and the scenario's is added after the
    // remaining lines, so it ends up behind product b's. Product lines and the outcomes of
    // products the scenario doesn't name pass through unchanged.
    EXPECT_EQ(E2EStoreText("product a\nproduct b\noutcome a purchasing purchased\noutcome b cancel\n", input.storeLines),
              "product a\nproduct b\noutcome b cancel\noutcome a purchasing state:7\n");
    EXPECT_FALSE(ConvertE2EScenario("store product a\n", kPositions, 0.033333, input, error));
    EXPECT_EQ(error, "scenario line 1: expected 'store outcome <id> <step>...'");
}

TEST(E2EScenario, AbsentOnceAndStateSteps)
{
    // Three state lines with a level line between each pair. Energy falls from 30 to 27 between
    // the first two, and its maximum rises from 30 to 130 between the last two, which gives the
    // '+' and '-' steps a difference to find. Editing a value here changes the answers of several
    // cases below.
    const std::vector<std::string> lines = {
        "adView:initBanner:x",
        "probe: state day 0 gold 500 gems 20 energy 30/30 own 0 garrison0 0 guide true slot 0",
        "probe: level Home frame 5",
        "probe: state day 0 gold 500 gems 20 energy 27/30 own 1 garrison0 12 guide true slot 0",
        "probe: level Campaign frame 9",
        "probe: state day 0 gold 500 gems 20 energy 27/130 own 1 garrison0 12 guide false slot 0",
    };
    // The number is the index of the first unmet step, or -1. In the last case the Story line
    // never comes, so the absent step's range runs to the end of the output; it catches the
    // Campaign line and is reported ahead of the missing Story because it stands earlier in the
    // list.
    const struct
    {
        const char* scenario;
        int unmet;
        const char* why;
    } cases[] = {
        {"once adView:initBanner:\nexpect level Home\nstate energy - 3\nstate energyMaximum + 100\n", -1, ""},
        {"state garrison0 > 0\nexpect level Campaign\n", -1, ""},
        // Each ordered step is met by a line after the one the step before it met.
        {"state guide = 0\nstate energy < 28\n", 1, "missing state energy < 28"},
        {"expect level Home\nstate energy - 4\n", 1, "missing state energy - 4"},
        // Every condition of one step holds in the same line.
        {"state energy - 3 garrison0 = 12 gold = 500\nexpect level Campaign\n", -1, ""},
        {"state energy - 3 gold < 500\n", 0, "missing state energy - 3 gold < 500"},
        {"once probe: state\n", 0, "3 lines with probe: state, expected exactly one"},
        // An absent step holds between the lines its neighbours met, not before or after.
        {"expect level Home\nabsent own 0\nexpect level Campaign\n", -1, ""},
        {"expect level Home\nabsent own 1\nexpect level Campaign\n", 1,
         "unexpected probe: state day 0 gold 500 gems 20 energy 27/30 own 1 garrison0 12 guide true slot 0"},
        {"expect level Campaign\nabsent guide true\n", -1, ""},
        {"expect level Home\nabsent level Campaign\nexpect level Story\n", 1, "unexpected probe: level Campaign frame 9"},
    };
    for (const auto& c : cases)
    {
        E2EInput input;
        std::string error, why;
        ASSERT_TRUE(ConvertE2EScenario(c.scenario, kPositions, 0.033333, input, error)) << error;
        EXPECT_EQ(FirstUnmetE2EExpectation(input.expectations, lines, why), c.unmet) << c.scenario;
        // The reason is compared only for a failing case, since a list that is met has none to
        // give.
        if (c.unmet >= 0)
        {
            EXPECT_EQ(why, c.why) << c.scenario;
        }
    }
}
// Each start press pairs with the next loading screen's removal: milliseconds by the lines'
// arrival, frames by the probe's frame lines before the two lines.
TEST(E2EScenario, StartLoadsCountFramesFromThePressToTheRemoval)
{
    const std::vector<std::string> lines = {
        "probe: level Title frame 2",
        "probe: frame 95",
        "probe: press 0,-100 on Menu/Start",
        "probe: frame 97",
        "probe: panel Loading Screen on",
        "probe: state day 0 gold 0 gems 0 energy 0/0 own 0 garrison0 0 guide true slot 0",
        "probe: level Home frame 99",
        "probe: frame 115",
        "probe: panel Home Panel on",
        "probe: panel Loading Screen off",
        // Another button's press and a removal without a start press before it count nothing.
        "probe: frame 200",
        "probe: press 10,10 on Home/Enter",
        "probe: frame 230",
        "probe: panel Loading Screen off",
        "probe: frame 4000",
        "probe: press 0,-100 on Menu/Start",
        "probe: frame 4017",
        "probe: panel Loading Screen off",
        // A press whose loading screen never went is left out.
        "probe: frame 4100",
        "probe: press 0,-100 on Menu/Start",
    };
    std::vector<double> seconds;
    // Each line arrives half a second after the one before, so a duration is half the distance
    // between two indices. Halves are exact in binary, which keeps the sums free of rounding.
    for (size_t i = 0; i < lines.size(); ++i)
        seconds.push_back(0.5 * static_cast<double>(i));
    const std::vector<E2EStartLoad> loads = E2EStartLoads(lines, seconds);
    ASSERT_EQ(loads.size(), 2u);
    // The press is at index 2 and the removal at index 9, so 7 x 0.5 s = 3500 ms. The latest frame
    // lines before them say 95 and 115, giving 20 frames.
    EXPECT_DOUBLE_EQ(loads[0].milliseconds, 3500.0);
    EXPECT_EQ(loads[0].frames, 20);
    // Press at index 15 and removal at 17 make 1000 ms, with frames 4000 and 4017. The removal at
    // index 13 doesn't count, because the first start press was already paired with the one at
    // index 9.
    EXPECT_DOUBLE_EQ(loads[1].milliseconds, 1000.0);
    EXPECT_EQ(loads[1].frames, 17);

    // Output without frame lines still gives the wall time.
    const std::vector<E2EStartLoad> unstamped =
        E2EStartLoads({"probe: press 0,-100 on Menu/Start", "probe: panel Loading Screen off"}, {1.0, 1.25});
    // The size is asserted first, as reading element 0 of an empty vector would be undefined
    // behaviour.
    ASSERT_EQ(unstamped.size(), 1u);
    EXPECT_DOUBLE_EQ(unstamped[0].milliseconds, 250.0);
    EXPECT_EQ(unstamped[0].frames, -1);
}
} // namespace
