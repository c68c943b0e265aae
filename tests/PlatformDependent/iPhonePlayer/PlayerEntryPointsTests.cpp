/*
 * Checks that player startup runs its steps in a fixed order, stops at the first one that fails or
 * is missing, prints that step's line and exits with status 1. The steps are swapped for recorders
 * that add their name and arguments to a shared list, and one of them can be told to fail. An exit
 * hook collects the statuses, so the test process lives on. The fixture puts the previous steps
 * back afterwards. Exit without a hook and the joining of bundle paths are tested on their own.
 */
#include "Classes/RegisterMonoModules.h"
#include "PlatformDependent/iPhonePlayer/PlayerEntryPoints.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> s_Ran;
std::string s_FailStep;
std::vector<int> s_ExitStatuses;

// Records before comparing, so a failing step counts among those that ran. The name includes the
// arguments, so the step to fail must be given in full, as in "engine /b/Data /b".
bool Step(const std::string& name)
{
    s_Ran.push_back(name);
    return name != s_FailStep;
}

PlayerStartupSteps RecordingSteps()
{
    PlayerStartupSteps steps;
    steps.initializeScripting = [](const std::string& managed) { return Step("mono " + managed); };
    steps.initEngineNoGraphics = [](const std::string& data, const std::string& bundle) {
        return Step("engine " + data + " " + bundle);
    };
    // Orientation, motion and input return nothing, so they cannot stop the startup.
    steps.applyOrientationSettings = [] { Step("orientation"); };
    steps.createGfxDevice = [] { return Step("gfx device"); };
    steps.initEngineGraphics = [] { return Step("gfx"); };
    // Recorded although no test expects it: a call at launch would show up as an extra entry.
    steps.startMotionUpdates = [] { Step("motion"); };
    steps.initInput = [] { Step("input"); };
    return steps;
}

class PlayerInitApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Ran.clear();
        s_FailStep.clear();
        s_ExitStatuses.clear();
        m_Saved = GetPlayerStartupSteps();
        SetPlayerStartupSteps(RecordingSteps());
        // The hook returns, so PlayerInitApplication carries on after the exit request and its
        // false result can be checked.
        SetPlayerExitHook([](int status) { s_ExitStatuses.push_back(status); });
        RegisterScriptingModules();
    }
    void TearDown() override
    {
        SetPlayerExitHook(nullptr);
        SetPlayerStartupSteps(m_Saved);
    }
    PlayerStartupSteps m_Saved;
};

TEST_F(PlayerInitApplicationTest, RunsTheStepsInOrderWithoutMotionAtLaunch)
{
    LogCapture log;
    // The path ends in a slash: the engine step gets it unchanged, while the Data path is joined
    // with a single separator.
    EXPECT_TRUE(PlayerInitApplication("/app/Game.app/"));
    const std::vector<std::string> expected = {
        "mono /app/Game.app/Data/Managed",
        "engine /app/Game.app/Data /app/Game.app/",
        "orientation",
        "gfx device",
        "gfx",
        "input",
    };
    EXPECT_EQ(s_Ran, expected);
    EXPECT_TRUE(s_ExitStatuses.empty());
    EXPECT_EQ(log.Console(), "");
}

TEST_F(PlayerInitApplicationTest, EachFailurePrintsItsLineAndEndsWithStatusOne)
{
    struct Case
    {
        const char* step;
        const char* line;
        // Counts the failing step too. For "gfx device" that is mono, engine, orientation and gfx
        // device, so 4.
        size_t stepsRun;
    };
    const Case cases[] = {
        {"mono /b/Data/Managed", "   mono intialization failed\n", 1},
        {"engine /b/Data /b", "   engine intialization failed\n", 2},
        {"gfx device", "   gfx device intialization failed\n", 4},
        {"gfx", "   gfx intialization failed\n", 5},
    };
    for (const Case& c : cases)
    {
        // SetUp runs once for the whole test, so each case clears the records itself.
        s_Ran.clear();
        s_ExitStatuses.clear();
        s_FailStep = c.step;
        LogCapture log;
        EXPECT_FALSE(PlayerInitApplication("/b"));
        EXPECT_EQ(log.Console(), c.line);
        EXPECT_EQ(s_ExitStatuses, std::vector<int>{1}) << c.step;
        EXPECT_EQ(s_Ran.size(), c.stepsRun) << c.step;
    }
}

TEST_F(PlayerInitApplicationTest, AMissingStepFailsInsteadOfBeingSkipped)
{
    PlayerStartupSteps steps = RecordingSteps();
    // A null step must be reported like one that returned false, with the same line and status.
    steps.createGfxDevice = nullptr;
    SetPlayerStartupSteps(steps);
    LogCapture log;
    EXPECT_FALSE(PlayerInitApplication("/b"));
    EXPECT_EQ(log.Console(), "   gfx device intialization failed\n");
    EXPECT_EQ(s_ExitStatuses, std::vector<int>{1});
}

TEST(PlayerExit, EndsTheProcessWithTheStatusWithoutAHook)
{
    // The exit happens in a child process that the death test watches, so the test run itself
    // continues.
    EXPECT_EXIT(PlayerExit(1), ::testing::ExitedWithCode(1), "");
}

TEST(JoinBundlePath, ExactlyOneSeparator)
{
    EXPECT_EQ(JoinBundlePath("/a", "Data"), "/a/Data");
    // Slashes on both sides of the joint collapse into one. A lone "/" stays the root, and an
    // empty base adds no separator, so the result stays relative.
    EXPECT_EQ(JoinBundlePath("/a//", "/Data"), "/a/Data");
    EXPECT_EQ(JoinBundlePath("/", "Data"), "/Data");
    EXPECT_EQ(JoinBundlePath("", "Data"), "Data");
}
} // namespace
