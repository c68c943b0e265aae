#include "External/shaderlang/ShaderErrors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ShaderErrors, OrderedByLineThenMessageWithoutDuplicates)
{
    ShaderErrors errors;
    errors.AddShaderError("b", 5, false, false);
    errors.AddShaderError("a", 5, true, false);
    errors.AddShaderError("z", -1, true, false);
    errors.AddShaderError("c", 2, false, true);
    // Same line and message as a record already present: dropped, whatever its kind.
    errors.AddShaderError("b", 5, true, true);

    std::vector<std::string> order;
    for (const ShaderError& error : errors.GetErrors())
    {
        order.push_back(std::to_string(error.line) + error.message);
        EXPECT_EQ("", error.file);
    }
    EXPECT_EQ((std::vector<std::string>{"-1z", "2c", "5a", "5b"}), order);
    EXPECT_FALSE(errors.GetErrors().rbegin()->warning);
    EXPECT_TRUE(errors.HasErrors());

    // Only program errors survive; the one left is an error, not a warning.
    errors.RemoveNonProgramErrors();
    ASSERT_EQ(1u, errors.GetCount());
    EXPECT_EQ("c", errors.GetErrors().begin()->message);
    EXPECT_TRUE(errors.HasErrors());

    ShaderErrors warnings;
    warnings.AddShaderError("w", 1, true, false);
    EXPECT_FALSE(warnings.HasErrors());
    EXPECT_FALSE(ShaderErrors().HasErrors());
}
