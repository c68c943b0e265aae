/*
 * Runs ValidateChannelBinding over source and target pairs and checks the verdict together with
 * its error: none when allowed, exactly one when refused.
 */
#include "External/shaderlang/ShaderErrors.h"
#include "External/shaderlang/ValidateChannelBinding.h"

#include <gtest/gtest.h>

#include <string>

TEST(ValidateChannelBinding, FixedTargetsTakeTheirOwnSources)
{
    struct Case
    {
        int source;
        int target;
        bool allowed;
    };
    // Source 5 passes for target 8 and also for 13; source -1 passes for 13 and 28 but not for 1.
    const Case cases[] = {
        {0, 1, true},   {0, 2, false},  {0, 4, false},  {1, 3, true},  {1, 5, false}, {2, 2, true},
        {2, 1, false},  {3, 4, true},   {4, 12, true},  {5, 8, true},  {3, 3, false}, {5, 13, true},
        {-1, 13, true}, {-1, 28, true}, {-1, 1, false}, {6, 4, false}, {0, 29, false}, {3, 0, false},
    };
    for (const Case& c : cases)
    {
        ShaderErrors errors;
        EXPECT_EQ(c.allowed, ValidateChannelBinding(c.source, c.target, errors)) << c.source << " to " << c.target;
        if (c.allowed)
            EXPECT_TRUE(errors.IsEmpty());
        else
        {
            // ASSERT ends the test here, because begin() must not be dereferenced on an empty
            // list.
            ASSERT_EQ(1u, errors.GetCount());
            const ShaderError& error = *errors.GetErrors().begin();
            EXPECT_EQ("Invalid channel binding (" + std::to_string(c.source) + " to " + std::to_string(c.target) + ")",
                      error.message);
            EXPECT_EQ(0, error.line);
            EXPECT_FALSE(error.warning);
        }
    }
}
