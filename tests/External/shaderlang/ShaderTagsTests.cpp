/*
 * Checks that tag names get IDs counted up from zero, regardless of case, and that cleanup empties
 * the dictionary they share.
 */
#include "External/shaderlang/Library/ShaderLibrary.h"
#include "External/shaderlang/ShaderTags.h"

#include <gtest/gtest.h>

TEST(ShaderTags, IDsInOrderOfFirstUseIgnoringCase)
{
    // The dictionary outlives a single test, so tags left by an earlier one would shift the IDs
    // expected here.
    ShaderLang::CleanupShaderTags();
    EXPECT_EQ(0, ShaderLang::GetTagID("RenderType"));
    EXPECT_EQ(1, ShaderLang::GetTagID("Opaque"));
    EXPECT_EQ(0, ShaderLang::GetTagID("RENDERTYPE"));
    EXPECT_EQ(1, ShaderLang::GetTagID("opaque"));
    EXPECT_EQ(2, ShaderLang::GetTagID(""));
    EXPECT_EQ(3, ShaderLang::GetTagID("RenderTypes"));
    // The spelling first registered is kept, although RENDERTYPE was looked up later.
    EXPECT_EQ("RenderType", ShaderLang::GetTagName(0));
    EXPECT_EQ("", ShaderLang::GetTagName(2));
    EXPECT_EQ("<unknown tag>", ShaderLang::GetTagName(4));
    EXPECT_EQ("<unknown tag>", ShaderLang::GetTagName(-1));
    ShaderLang::CleanupShaderTags();
    EXPECT_EQ("<unknown tag>", ShaderLang::GetTagName(0));
}

TEST(ShaderTags, ShaderLibraryShutdownEmptiesTheDictionary)
{
    ShaderLang::CleanupShaderTags();
    ShaderLang::InitShaderLang();
    EXPECT_EQ(0, ShaderLang::GetTagID("Queue"));
    ShaderLang::CleanupShaderLang();
    EXPECT_EQ("<unknown tag>", ShaderLang::GetTagName(0));
}
