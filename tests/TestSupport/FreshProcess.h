#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

// The class registry, the instance-ID counter and the manager table are process-wide and fixed
// once initialised, so cases that need them empty run in a re-executed child process. Failures
// inside the child print there and turn into a non-zero exit code.
#define EXPECT_IN_FRESH_PROCESS(...)                                                   \
    do                                                                                 \
    {                                                                                  \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                \
        auto freshProcessBody = [&]() __VA_ARGS__;                                     \
        EXPECT_EXIT(                                                                   \
            {                                                                          \
                freshProcessBody();                                                    \
                std::exit(::testing::Test::HasFailure() ? 1 : 0);                      \
            },                                                                         \
            ::testing::ExitedWithCode(0), "");                                         \
    } while (false)
