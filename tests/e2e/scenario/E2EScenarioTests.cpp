#include "e2e/scenario/E2EScenario.h"

#include <gtest/gtest.h>

namespace
{
const std::map<std::string, std::pair<double, double>> kPositions = {{"Title/StartButton", {0.0, -100.0}}};

TEST(E2EScenario, TapsWaitsAndExpectationsBecomeTheInputScript)
{
    E2EInput input;
    std::string error;
    ASSERT_TRUE(ConvertE2EScenario("# title\nexpect probe: level Title\nwait 1.0\ntap 0 0\n# home\n"
                                   "tap Title/StartButton\nexpect probe: level Home\n",
                                   kPositions, 0.033333, input, error))
        << error;
    // wait 1.0 is 30 frames at 0.033333 s; a tap ends two frames after it began.
    EXPECT_EQ(input.inputScript, "31 touch began 0 480 320\n33 touch ended 0\n"
                                 "34 touch began 0 480 420\n36 touch ended 0\n");
    EXPECT_EQ(input.frames, 37);
    ASSERT_EQ(input.expectations.size(), 2u);
    EXPECT_EQ(input.expectations[0].stage, "title");
    EXPECT_EQ(input.expectations[1].stage, "home");
    EXPECT_EQ(input.expectations[1].line, 7);
}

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
    };
    for (const auto& c : cases)
    {
        E2EInput input;
        std::string error;
        EXPECT_FALSE(ConvertE2EScenario(c.text, kPositions, 0.033333, input, error)) << c.text;
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(input.inputScript.empty());
    }
}

TEST(E2EScenario, ExpectationsAreMetOnlyInTheirOrder)
{
    const std::vector<E2EExpectation> expected = {{1, "a", "probe: level Title"}, {2, "b", "probe: level Home"}};
    EXPECT_EQ(FirstMissingE2EExpectation(expected, {"x", "probe: level Title frame 3", "probe: level Home frame 9"}), -1);
    EXPECT_EQ(FirstMissingE2EExpectation(expected, {"probe: level Home frame 9", "probe: level Title frame 3"}), 1);
    EXPECT_EQ(FirstMissingE2EExpectation(expected, {}), 0);

    std::map<std::string, std::pair<double, double>> positions;
    std::string error;
    ASSERT_TRUE(ParseE2EPositions("# level/prefab path x y\nTitle/StartButton 0 -100\n", positions, error));
    EXPECT_EQ(positions.at("Title/StartButton"), std::make_pair(0.0, -100.0));
    EXPECT_FALSE(ParseE2EPositions("Title/StartButton 0\n", positions, error));
    EXPECT_EQ(error, "positions line 1: expected '<name> <x> <y>'");
}
} // namespace
