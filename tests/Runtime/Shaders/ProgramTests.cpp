// Program variants, their selection by keywords, and channel bindings.
#include "External/shaderlang/ShaderErrors.h"
#include "External/shaderlang/ShaderLibraryFixture.h"
#include "Runtime/Shaders/ChannelAssigns.h"
#include "Runtime/Shaders/Program.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

using namespace ShaderLang;

namespace
{
using ProgramTest = ShaderLibraryTest;

// Builds a set from keyword names; an empty list gives a set with nothing enabled, which the tests
// use for the plain variant.
ShaderKeywordSet Keywords(std::initializer_list<const char*> names)
{
    ShaderKeywordSet set;
    for (const char* name : names)
        set.Enable(GetShaderKeywordIndex(name));
    return set;
}

// A program with one supported variant per keyword set, in order.
Program* MakeProgram(const std::vector<ShaderKeywordSet>& variants)
{
    auto* program = new Program(static_cast<int>(variants.size()));
    ShaderErrors errors;
    for (const ShaderKeywordSet& keywords : variants)
        program->AddSubProgram(new SubProgram("ok", errors), keywords);
    return program;
}
} // namespace

TEST_F(ProgramTest, VariantSelectionByScore)
{
    struct Case
    {
        const char* what;
        std::vector<std::vector<const char*>> variants;
        std::vector<const char*> enabled;
        int expected;
    };
    // A variant gains from each of its keywords that is enabled and loses more for each that is
    // not. With only A on, {A, B} has one match and one miss and falls below the empty variant.
    // With nothing on, {A, C} misses two and {B} one, so {B} wins though both are negative. Equal
    // scores go to the lower index.
    const Case cases[] = {
        {"shadow keyword on", {{}, {"SHADOWS_SCREEN"}}, {"SHADOWS_SCREEN"}, 1},
        {"shadow keyword off", {{}, {"SHADOWS_SCREEN"}}, {}, 0},
        {"only A enabled", {{"A"}, {"B"}}, {"A"}, 0},
        {"only B enabled", {{"A"}, {"B"}}, {"B"}, 1},
        {"both enabled, earlier wins", {{"A"}, {"B"}}, {"A", "B"}, 0},
        {"missing keyword costs 16", {{"A", "B"}, {}}, {"A"}, 1},
        {"every variant negative", {{"A", "C"}, {"B"}}, {}, 1},
        {"more matches win", {{"A"}, {"A", "B"}}, {"A", "B"}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<ShaderKeywordSet> variants;
        for (const std::vector<const char*>& names : c.variants)
        {
            ShaderKeywordSet set;
            for (const char* name : names)
                set.Enable(GetShaderKeywordIndex(name));
            variants.push_back(set);
        }
        // The enabled keywords are global and outlive a case. Without the reset, SHADOWS_SCREEN
        // from the first case would still be on in the second and select variant 1 instead of 0.
        GlobalShaderKeywords.Reset();
        for (const char* name : c.enabled)
            GlobalShaderKeywords.Enable(GetShaderKeywordIndex(name));
        Program* program = MakeProgram(variants);
        EXPECT_EQ(program->SelectVariant(), program->GetVariant(c.expected));
        program->Release();
    }
}

TEST_F(ProgramTest, SelectionIsCachedAgainstTheKeywordSet)
{
    Program* program = MakeProgram({Keywords({}), Keywords({"SHADOWS_SCREEN"})});
    // -1 means that nothing has been selected yet. The selection below expects variant 0, so
    // SHADOWS_SCREEN must be off when this test starts.
    EXPECT_EQ(program->GetCachedVariantIndex(), -1);
    EXPECT_EQ(program->SelectVariant(), program->GetVariant(0));
    EXPECT_EQ(program->GetCachedVariantIndex(), 0);
    EXPECT_EQ(program->GetCachedKeywords(), GlobalShaderKeywords);

    EXPECT_EQ(program->SelectVariant(), program->GetVariant(0));
    // Changing the global set makes it differ from the cached copy, so the next call has to select
    // again and store both the new index and the new keywords.
    GlobalShaderKeywords.Enable(GetShaderKeywordIndex("SHADOWS_SCREEN"));
    EXPECT_EQ(program->SelectVariant(), program->GetVariant(1));
    EXPECT_EQ(program->GetCachedVariantIndex(), 1);
    EXPECT_EQ(program->GetCachedKeywords(), GlobalShaderKeywords);
    program->Release();

    // With no variants, selection returns null and leaves the cached index at -1.
    Program empty(0);
    EXPECT_EQ(empty.SelectVariant(), nullptr);
    EXPECT_EQ(empty.GetCachedVariantIndex(), -1);
}

TEST_F(ProgramTest, UnsupportedVariantsMakeTheProgramUnusable)
{
    ShaderErrors errors;
    auto* program = new Program(4);
    EXPECT_FALSE(program->IsUsable());
    // A null subprogram is not counted as a variant and does not make the program usable.
    program->AddSubProgram(nullptr, ShaderKeywordSet());
    EXPECT_FALSE(program->IsUsable());

    auto* first = new SubProgram("ok", errors);
    first->GetChannels().Bind(0, 1);
    first->GetChannels().Bind(5, 7);
    program->AddSubProgram(first, Keywords({"SPOT"}));
    auto* second = new SubProgram("ok", errors);
    second->GetChannels().Bind(1, 3);
    program->AddSubProgram(second, Keywords({"SHADOWS_CUBE"}));
    EXPECT_TRUE(program->IsUsable());
    // The order of these three checks matters: the shadow answer stays false until
    // GetChannelsSourceMask has gone over the variants, and only then reflects SHADOWS_CUBE. The
    // mask itself joins the sources of both variants: bits 0 and 5 from the first, bit 1 from the
    // second, 0x23 together.
    EXPECT_FALSE(program->HasShadowVariants());
    EXPECT_EQ(program->GetChannelsSourceMask(), (1u << 0) | (1u << 5) | (1u << 1));
    EXPECT_TRUE(program->HasShadowVariants());

    // Neither of these two is kept, so the count stays at 2, yet the program is no longer usable
    // despite its two working variants.
    program->AddSubProgram(new SubProgram("unsupported", errors), ShaderKeywordSet());
    program->AddSubProgram(new SubProgram("none", errors), ShaderKeywordSet());
    EXPECT_FALSE(program->IsUsable());
    EXPECT_EQ(program->GetVariantCount(), 2);

    // Destruction hands each kept variant to the device.
    m_Device.ClearCalls();
    program->Release();
    EXPECT_EQ(m_Device.CountSlot(GfxSlot::DestroySubProgram), 2);
    EXPECT_EQ(m_Device.GetCalls()[0].pointers[0], first);
    EXPECT_EQ(m_Device.GetCalls()[1].pointers[0], second);
}

TEST(ChannelAssigns, DirectFlagFollowsTheConventionalPairs)
{
    ChannelAssigns channels;
    EXPECT_TRUE(channels.IsDirectlyWired());
    EXPECT_EQ(channels.GetSourceForTarget(5), -1);

    // Arguments are source, then target. Source 3 to target 5 is a conventional pair, whereas
    // target 6 belongs to source 4, so binding 3 to it clears the direct flag. Unbinding 6
    // restores the flag, which shows that it follows the current bindings.
    channels.Bind(3, 5);
    EXPECT_TRUE(channels.IsDirectlyWired());
    channels.Bind(3, 6);
    EXPECT_FALSE(channels.IsDirectlyWired());
    EXPECT_EQ(channels.GetTargetMap(), (1u << 5) | (1u << 6));
    channels.Unbind(6);
    EXPECT_TRUE(channels.IsDirectlyWired());
    EXPECT_EQ(channels.GetTargetMap(), 1u << 5);
    EXPECT_EQ(channels.GetSourceForTarget(6), -1);
    EXPECT_EQ(channels.GetSourceMap(), 1u << 3); // sources keep their bits

    const int conventional[][2] = {{0, 1}, {1, 3}, {2, 2}, {3, 5}, {4, 6}, {5, 7}};
    ChannelAssigns all;
    for (const auto& pair : conventional)
        all.Bind(pair[0], pair[1]);
    EXPECT_TRUE(all.IsDirectlyWired());
    all.Bind(4, 13);
    EXPECT_FALSE(all.IsDirectlyWired());
    // Targets 29 and -1 are out of range and ignored. If either had been recorded, unbinding 13
    // alone would not bring the direct flag back below.
    all.Bind(0, 29);
    all.Bind(0, -1);
    EXPECT_EQ(all.GetTargetMap() >> 29, 0u);
    all.Unbind(13);
    EXPECT_TRUE(all.IsDirectlyWired());

    EXPECT_EQ(GetShaderChannelFromName("texcoord1"), 4);
    EXPECT_EQ(GetShaderChannelFromName("Tangent"), 5);
    EXPECT_EQ(GetShaderChannelFromName("texcoord2"), -1);
}
