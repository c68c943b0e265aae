/*
 * Checks the 64-bit keyword mask and the name registry that hands out its bit positions. A name
 * gets an index from the registry, and a ShaderKeywordSet turns that index into a bit. The
 * registry is shared by the whole process, so the test that fills it clears it before and after.
 * When it is full it returns 64, an index the set ignores.
 */
#include "Runtime/Shaders/ShaderKeywords.h"

#include <gtest/gtest.h>

#include <string>

TEST(ShaderKeywordSet, BitsAndSetOperations)
{
    ShaderKeywordSet set;
    set.Enable(0);
    set.Enable(63);
    set.Enable(5);
    set.Disable(5);
    EXPECT_TRUE(set.IsEnabled(0));
    EXPECT_TRUE(set.IsEnabled(63));
    EXPECT_FALSE(set.IsEnabled(5));
    EXPECT_EQ(2, set.Count());

    // Indices outside 0..63 address no bit.
    for (int outside : {-1, 64, 65, 1000, -64})
    {
        ShaderKeywordSet copy = set;
        copy.Enable(outside);
        EXPECT_EQ(set, copy) << outside;
        copy.Disable(outside);
        EXPECT_EQ(set, copy) << outside;
        EXPECT_FALSE(copy.IsEnabled(outside)) << outside;
    }

    // Here set holds bits 0 and 63, and other holds bits 0, 1 and 63. The common part is
    // 0x8000000000000001, and bit 1 (0x2) is what other has beyond set.
    const ShaderKeywordSet other(0x8000000000000003ull);
    EXPECT_EQ(0x8000000000000001ull, set.And(other).GetMask());
    EXPECT_EQ(0x2ull, other.AndNot(set).GetMask());
    EXPECT_EQ(3, other.Count());
    EXPECT_EQ(0, ShaderKeywordSet().Count());
}

TEST(ShaderKeywords, RegistryHoldsSixtyFourKeywords)
{
    CleanupShaderKeywords();
    EXPECT_EQ(6, GetShaderKeywordIndex("SHADOWS_DEPTH"));
    // The order of this list is the expected numbering, so SPOT is 0 and HDR_LIGHT_PREPASS_ON is
    // 18.
    const char* builtins[] = {"SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE", "SHADOWS_OFF",
                              "SHADOWS_DEPTH", "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT",
                              "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE", "LIGHTMAP_OFF", "LIGHTMAP_ON",
                              "DIRLIGHTMAP_OFF", "DIRLIGHTMAP_ON", "VERTEXLIGHT_ON", "SOFTPARTICLES_ON",
                              "HDR_LIGHT_PREPASS_ON"};
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(i, GetShaderKeywordIndex(builtins[i])) << builtins[i];

    // The 45 new keywords after the built-in ones take 19..63; the 46th is not stored.
    for (int i = 0; i < 45; ++i)
        EXPECT_EQ(19 + i, GetShaderKeywordIndex("KEYWORD_" + std::to_string(i)));
    EXPECT_EQ(64, GetShaderKeywordIndex("ONE_TOO_MANY"));
    EXPECT_EQ(64, GetShaderKeywordIndex("ONE_TOO_MANY"));
    EXPECT_EQ(63, GetShaderKeywordIndex("KEYWORD_44"));
    // Keywords are case-sensitive.
    EXPECT_EQ(64, GetShaderKeywordIndex("spot"));

    CleanupShaderKeywords();
    // After the clean-up the added names are gone, so the first new one takes 19 again.
    EXPECT_EQ(19, GetShaderKeywordIndex("ONE_TOO_MANY"));
    CleanupShaderKeywords();
}

TEST(ShaderKeywords, GlobalSetStartsEmpty)
{
    EXPECT_EQ(0u, GlobalShaderKeywords.GetMask());
}
