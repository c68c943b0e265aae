/*
 * Checks in child processes that the exit calls end with the right code or signal, and that an
 * installed hook gets the requests instead and lets the caller carry on.
 */
#include "Platform/UIKit/ProcessExit.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <vector>

namespace
{
// At namespace scope because the hook lambda captures nothing.
std::vector<std::pair<ProcessExitKind, int>> s_Requests;

TEST(ProcessExit, EachKindEndsTheProcessItsOwnWay)
{
    // In this style the child starts the test binary anew instead of continuing from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(PlatformExitProcess(kProcessExitNormal, 3), ::testing::ExitedWithCode(3), "");
    // Immediate: exit handlers do not run (the handler would change the status).
    EXPECT_EXIT(
        {
            std::atexit([] { std::_Exit(9); });
            PlatformExitProcess(kProcessExitImmediate, 1);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(PlatformAbortProcess(), ::testing::KilledBySignal(SIGABRT), "");
}

TEST(ProcessExit, AnInstalledHookRunsInsteadAndReturns)
{
    s_Requests.clear();
    SetProcessExitHook([](ProcessExitKind kind, int status) { s_Requests.emplace_back(kind, status); });
    PlatformExitProcess(kProcessExitNormal, 0);
    PlatformExitProcess(kProcessExitImmediate, 1);
    PlatformAbortProcess();
    // The hook serves the whole process; left in place, it would swallow later exit requests.
    SetProcessExitHook(nullptr);
    const std::vector<std::pair<ProcessExitKind, int>> expected = {
        {kProcessExitNormal, 0}, {kProcessExitImmediate, 1}, {kProcessExitAbort, kProcessAbortStatus}};
    EXPECT_EQ(s_Requests, expected);
}
} // namespace
