#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

// The engine starts once per process, and these suites start it from nothing in every case: each
// case's engine runs in a child forked from the test process, which never starts the engine
// itself, so state the parent prepared (fixture folders) is the child's too. Failures inside the
// child print there and turn into a non-zero exit code. The child also says it reached the end of
// the body: the script runtime's abort handler can end the process with status 0 from another
// thread, before the body's checks ran.
#define EXPECT_IN_FORKED_CHILD(...)                                                    \
    do                                                                                 \
    {                                                                                  \
        GTEST_FLAG_SET(death_test_style, "fast");                                      \
        auto forkedChildBody = [&]() __VA_ARGS__;                                      \
        EXPECT_EXIT(                                                                   \
            {                                                                          \
                forkedChildBody();                                                     \
                std::fputs("forked child: body finished\n", stderr);                   \
                std::exit(::testing::Test::HasFailure() ? 1 : 0);                      \
            },                                                                         \
            ::testing::ExitedWithCode(0), "forked child: body finished");              \
    } while (false)
