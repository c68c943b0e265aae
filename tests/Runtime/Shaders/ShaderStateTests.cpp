// Pass render state: building it from parsed text, applying it, and whether a device runs it.
#include "External/shaderlang/Library/properties.h"
#include "External/shaderlang/ParserShader.h"
#include "External/shaderlang/ParserShaderState.h"
#include "External/shaderlang/ShaderErrors.h"
#include "External/shaderlang/ShaderLibraryFixture.h"
#include "External/shaderlang/ShaderParser.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDeviceStates.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/Program.h"
#include "Runtime/Shaders/ShaderState.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace ShaderLang;

namespace
{
class ShaderStateTest : public ShaderLibraryTest
{
protected:
    void TearDown() override
    {
        // The scene fog mode outlives a single test, so it is set back to 0 to keep one test's fog
        // out of the next.
        SetSceneFogMode(0);
        ShaderLibraryTest::TearDown();
    }

    // The render state of the first pass of a one-pass shader text.
    ParserShaderState ParsePassState(const std::string& passBody)
    {
        const std::string text = "Shader \"Test\" { SubShader { Pass { " + passBody + " } } }";
        ShaderErrors errors;
        // The parse tree is kept in the fixture, and each call replaces the one before it. Callers
        // get the pass state by value.
        m_Parsed = ParseShaderText(text.data(), text.size(), kGfxRendererOpenGLES20, errors);
        EXPECT_NE(m_Parsed, nullptr) << passBody;
        EXPECT_FALSE(errors.HasErrors()) << passBody;
        if (m_Parsed == nullptr)
            return ParserShaderState::CreateDefault();
        // The cast is unchecked. It holds because the text built above always has an ordinary Pass
        // as its first entry.
        return static_cast<const ParserPass&>(*m_Parsed->subShaders[0]->passes[0]).state;
    }

    // Returns a program with one variant, listed under the empty keyword set. The caller owns the
    // single reference and must release it. The text "unsupported" makes the device refuse the
    // variant.
    Program* MakeProgram(bool usable)
    {
        auto* program = new Program(1);
        ShaderErrors errors;
        program->AddSubProgram(new SubProgram(usable ? "ok" : "unsupported", errors), ShaderKeywordSet());
        return program;
    }

    std::unique_ptr<ParserShader> m_Parsed;
};

// Reads the descriptor back from the device's raster object, so the state must have been through
// BuildRenderState first.
const GfxRasterState& Raster(const ShaderState& state)
{
    return state.m_RasterState->sourceState;
}
} // namespace

TEST_F(ShaderStateTest, OffsetUnitsBecomeAnIntegerBias)
{
    struct Case
    {
        float units;
        int bias;
    };
    // Fractions are cut towards zero, so 1.7 gives 1 and -1.5 gives -1. Values beyond the int
    // range stop at its ends and NaN gives 0, because converting them directly would be undefined
    // in C++.
    const Case cases[] = {
        {1.7f, 1},
        {-1.5f, -1},
        {0.0f, 0},
        {3.0e9f, INT_MAX},
        {-3.0e9f, INT_MIN},
        {std::numeric_limits<float>::infinity(), INT_MAX},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.units);
        ParserShaderState parsed = ParserShaderState::CreateDefault();
        parsed.offsetUnits = c.units;
        // The factor stays a float and is passed on unchanged, unlike the units.
        parsed.offsetFactor = 2.0f;
        ShaderState state;
        std::vector<int> used;
        Pass::BuildRenderState(state, parsed, used);
        EXPECT_EQ(Raster(state).depthBias, c.bias);
        EXPECT_EQ(Raster(state).slopeScaledDepthBias, 2.0f);
    }

    ShaderState fromText;
    std::vector<int> used;
    // In the text the factor comes first and the units second.
    Pass::BuildRenderState(fromText, ParsePassState("Offset 2, 1.7"), used);
    EXPECT_EQ(Raster(fromText).depthBias, 1);
    EXPECT_EQ(Raster(fromText).slopeScaledDepthBias, 2.0f);
    // A digit string past the float range parses as infinity.
    ShaderState huge;
    // Sixty nines are about 1e60, far above the largest float of about 3.4e38.
    Pass::BuildRenderState(huge, ParsePassState("Offset 0, " + std::string(60, '9')), used);
    EXPECT_EQ(Raster(huge).depthBias, INT_MAX);
}

TEST_F(ShaderStateTest, BuildMapsTheParsedStateOntoDescriptors)
{
    const ParserShaderState parsed = ParsePassState(
        "Blend SrcAlpha OneMinusSrcAlpha, One Zero BlendOp Max, Sub ColorMask RB ZWrite Off ZTest Greater "
        "Cull Front AlphaTest GEqual [_Cutoff] Lighting On SeparateSpecular On ColorMaterial Emission "
        "Color [_Color] Material { Diffuse (1, [_Half], 0, 1) Shininess [_Shininess] Ambient [_Color] } "
        "Fog { Mode Exp2 Density 0.25 }");
    ShaderState state;
    // Starts the list with a name already in it, to show that building appends and does not clear.
    std::vector<int> used = {Name("_Earlier").index};
    m_Device.ClearCalls();
    Pass::BuildRenderState(state, parsed, used);
    // Building creates exactly three device objects, in this order, and applies nothing.
    EXPECT_EQ(m_Device.GetSlots(),
              (std::vector<int>{GfxSlot::CreateBlendState, GfxSlot::CreateDepthState, GfxSlot::CreateRasterState}));

    const GfxBlendState& blend = state.m_BlendState->sourceState;
    EXPECT_EQ(blend.srcBlend, kBlendSrcAlpha);
    EXPECT_EQ(blend.dstBlend, kBlendOneMinusSrcAlpha);
    EXPECT_EQ(blend.srcBlendAlpha, kBlendOne);
    EXPECT_EQ(blend.dstBlendAlpha, kBlendZero);
    EXPECT_EQ(blend.blendOp, kBlendOpMax);
    EXPECT_EQ(blend.blendOpAlpha, kBlendOpSub);
    // RB sets the bits 8 and 2, which makes 10; green and alpha stay masked out.
    EXPECT_EQ(blend.renderTargetWriteMask, 8 | 2);
    // The alpha test function is part of the blend descriptor, while its reference value stays in
    // the ShaderState.
    EXPECT_EQ(blend.alphaTest, kFuncGEqual);
    EXPECT_EQ(blend.alphaToMask, 0);
    EXPECT_EQ(state.m_DepthState->sourceState.depthWrite, 0);
    EXPECT_EQ(state.m_DepthState->sourceState.depthFunc, kFuncGreater);
    EXPECT_EQ(Raster(state).cullMode, kCullFront);

    EXPECT_TRUE(state.m_Lighting);
    EXPECT_TRUE(state.m_SeparateSpecular);
    EXPECT_EQ(state.m_ColorMaterial, 1);
    EXPECT_EQ(state.m_FogMode, kFogExp2);
    // A name of -1 marks a literal value. A property reference carries the index of its name
    // instead, and its value is 0 here.
    EXPECT_EQ(state.m_FogDensity.name, -1);
    EXPECT_FLOAT_EQ(state.m_FogDensity.val, 0.25f);
    EXPECT_EQ(state.m_AlphaTestRef.name, Name("_Cutoff").index);
    EXPECT_EQ(state.m_AlphaTestRef.val, 0.0f);
    // [_Color] names a whole vector, so the index sits on the vector and its four components have
    // none.
    EXPECT_EQ(state.m_Color.name, Name("_Color").index);
    for (const FloatVal& component : state.m_Color.val)
        EXPECT_EQ(component.name, -1);
    // The opposite case: Diffuse is written component by component, so the vector has no name, the
    // second component refers to _Half and the first is the literal 1.
    EXPECT_EQ(state.m_Diffuse.name, -1);
    EXPECT_EQ(state.m_Diffuse.val[1].name, Name("_Half").index);
    EXPECT_FLOAT_EQ(state.m_Diffuse.val[0].val, 1.0f);

    // Each referenced name once, after those already listed.
    const std::vector<int> expected = {Name("_Earlier").index, Name("_Shininess").index, Name("_Color").index,
                                       Name("_Half").index, Name("tovak_FogStart").index, Name("tovak_FogEnd").index,
                                       Name("tovak_FogColor").index, Name("_Cutoff").index};
    // The order follows the build, not the text. _Color is used by both Color and Ambient but is
    // listed once. The fog text sets only the density, so start, end and colour bring in their
    // tovak_ names, while the literal density adds none.
    EXPECT_EQ(used, expected);

    // Equal descriptors share the device's objects.
    ShaderState again;
    // Pointer equality shows that a second build from the same parsed state gets the existing
    // device objects.
    Pass::BuildRenderState(again, parsed, used);
    EXPECT_EQ(again.m_BlendState, state.m_BlendState);
    EXPECT_EQ(again.m_RasterState, state.m_RasterState);
}

TEST_F(ShaderStateTest, FogFollowsTheSceneOnlyWithoutAModeOfItsOwn)
{
    struct Case
    {
        int passMode;
        int sceneMode;
        int applied; // 0: fog disabled
    };
    // A pass mode of -1 takes the scene's mode, so {-1, 2} applies 2. Any other value wins over
    // the scene: {0, 3} keeps fog off, and {1, 0} applies mode 1 although the scene has no fog.
    const Case cases[] = {{-1, 0, 0}, {-1, 2, 2}, {0, 3, 0}, {1, 0, 1}, {3, 2, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.passMode * 10 + c.sceneMode);
        SetSceneFogMode(c.sceneMode);
        ShaderState state;
        state.m_FogMode = c.passMode;
        m_Device.ClearCalls();
        state.Apply(nullptr);
        // Index 0 relies on fog being the first thing Apply sends to the device.
        const RecordingGfxDevice::Call& fog = m_Device.GetCalls()[0];
        if (c.applied == 0)
            EXPECT_EQ(fog.slot, GfxSlot::DisableFog);
        else
        {
            ASSERT_EQ(fog.slot, GfxSlot::SetFogFromProperties);
            EXPECT_EQ(fog.values[0], c.applied);
            // The device receives the addresses of the state's own fields, not values already
            // looked up.
            EXPECT_EQ(fog.pointers[0], &state.m_FogStart);
            EXPECT_EQ(fog.pointers[3], &state.m_FogColor);
        }
    }

    std::vector<int> used;
    ShaderState fromText;
    Pass::BuildRenderState(fromText, ParsePassState("ZWrite On"), used);
    // A text without a Fog block must stay distinct from "Mode Off": the first gives -1 and
    // follows the scene, the second gives 0 and blocks it.
    EXPECT_EQ(fromText.m_FogMode, -1);
    ShaderState off;
    Pass::BuildRenderState(off, ParsePassState("Fog { Mode Off }"), used);
    EXPECT_EQ(off.m_FogMode, 0);
}

TEST_F(ShaderStateTest, ApplyOrderAndMaterial)
{
    PropertySheet sheet;
    ShaderState unlit;
    std::vector<int> used;
    Pass::BuildRenderState(unlit, ParserShaderState::CreateDefault(), used);
    m_Device.ClearCalls();
    // Without a vertex program there are no channel bindings to return, so the result is null.
    EXPECT_EQ(unlit.Apply(&sheet), nullptr);
    // The checks below pick calls by position, so a change in this order also shifts their
    // indices.
    EXPECT_EQ(m_Device.GetSlots(),
              (std::vector<int>{GfxSlot::DisableFog, GfxSlot::SetShaders, GfxSlot::SetFFLighting,
                                GfxSlot::SetColorFromProperty, GfxSlot::SetBlendStateFromProperty,
                                GfxSlot::SetDepthState, GfxSlot::SetRasterState}));
    const std::vector<RecordingGfxDevice::Call>& calls = m_Device.GetCalls();
    // Shaders are set even when there is no program: two nulls go to the device, along with the
    // property sheet.
    EXPECT_EQ(calls[1].pointers, (std::vector<const void*>{nullptr, nullptr, &sheet}));
    // An unlit state sends one colour in the fourth call; the lit state below sends its material
    // there.
    EXPECT_EQ(calls[3].pointers[0], &unlit.m_Color);
    EXPECT_EQ(calls[4].pointers, (std::vector<const void*>{unlit.m_BlendState, &unlit.m_AlphaTestRef, &sheet}));
    EXPECT_EQ(calls[5].pointers[0], unlit.m_DepthState);
    EXPECT_EQ(calls[6].pointers[0], unlit.m_RasterState);

    ShaderState lit;
    lit.m_Lighting = true;
    lit.m_SeparateSpecular = true;
    lit.m_ColorMaterial = 2;
    m_Device.ClearCalls();
    lit.Apply(&sheet);
    EXPECT_EQ(m_Device.GetSlots()[3], GfxSlot::SetMaterialFromProperties);
    // The values are lighting, separate specular and the colour material mode, in that order.
    EXPECT_EQ(m_Device.GetCalls()[2].values, (std::vector<double>{1, 1, 2}));
    EXPECT_EQ(m_Device.GetCalls()[3].pointers,
              (std::vector<const void*>{&lit.m_Ambient, &lit.m_Diffuse, &lit.m_Specular, &lit.m_Emission,
                                        &lit.m_Shininess, &sheet}));

    // A vertex program brings material colours too, and its variant's bindings come back.
    ShaderState programmed;
    Program* vertex = MakeProgram(true);
    Program* fragment = MakeProgram(true);
    programmed.AttachProgram(ShaderState::kVertexSlot, vertex);
    programmed.AttachProgram(ShaderState::kFragmentSlot, fragment);
    m_Device.ClearCalls();
    // The result points at the vertex variant's own channel bindings, so it depends on that
    // variant staying alive.
    EXPECT_EQ(programmed.Apply(&sheet), &vertex->GetVariant(0)->GetChannels());
    EXPECT_EQ(m_Device.GetCalls()[1].pointers,
              (std::vector<const void*>{vertex->GetVariant(0), fragment->GetVariant(0), &sheet}));
    EXPECT_EQ(m_Device.CountSlot(GfxSlot::SetMaterialFromProperties), 1);
    // Attaching took references of the state's own, so these calls give up only the test's.
    vertex->Release();
    fragment->Release();
}

TEST_F(ShaderStateTest, AttachProgramKeepsAReferenceOrFails)
{
    ShaderState state;
    // Attaching null is allowed and means no program in that slot, which is not a failure.
    EXPECT_EQ(state.AttachProgram(ShaderState::kVertexSlot, nullptr), 0u);
    EXPECT_FALSE(state.m_ProgramFailed);

    Program* usable = MakeProgram(true);
    // The first argument picks the bit in the mask that AttachProgram returns: sources 5 and 0
    // give 32 + 1 = 33.
    usable->GetVariant(0)->GetChannels().Bind(5, 7);
    usable->GetVariant(0)->GetChannels().Bind(0, 1);
    EXPECT_EQ(state.AttachProgram(ShaderState::kVertexSlot, usable), (1u << 5) | 1u);
    // One reference belongs to the test and one to the state.
    EXPECT_EQ(usable->GetRefCount(), 2);
    EXPECT_EQ(state.GetProgram(ShaderState::kVertexSlot), usable);
    EXPECT_TRUE(state.IsSupported());
    EXPECT_FALSE(state.HasShadowVariants());

    Program* refused = MakeProgram(false);
    // The result 0 is the same as for a null program, so m_ProgramFailed is what tells a refusal
    // apart.
    EXPECT_EQ(state.AttachProgram(ShaderState::kFragmentSlot, refused), 0u);
    EXPECT_TRUE(state.m_ProgramFailed);
    // A refused program is not kept: the count stays at 1, the slot stays empty, and the caller
    // still has to release it.
    EXPECT_EQ(refused->GetRefCount(), 1);
    EXPECT_EQ(state.GetProgram(ShaderState::kFragmentSlot), nullptr);
    // One refused program makes the whole state unsupported, even with a usable vertex program
    // attached.
    EXPECT_FALSE(state.IsSupported());
    refused->Release();

    {
        ShaderState shadowed;
        auto* shadows = new Program(1);
        ShaderErrors errors;
        ShaderKeywordSet keywords;
        // The variant is listed under a shadow keyword, which is what HasShadowVariants reports;
        // the plain program above had none.
        keywords.Enable(GetShaderKeywordIndex("SHADOWS_DEPTH"));
        shadows->AddSubProgram(new SubProgram("ok", errors), keywords);
        shadowed.AttachProgram(ShaderState::kFragmentSlot, shadows);
        // The test's reference goes first, so the checks that follow read a program kept alive by
        // the state alone.
        shadows->Release();
        EXPECT_TRUE(shadowed.HasShadowVariants());
        EXPECT_EQ(shadows->GetRefCount(), 1);
    }

    usable->Release();
    EXPECT_EQ(usable->GetRefCount(), 1); // the state's reference
}

TEST_F(ShaderStateTest, SupportDependsOnTheBlendCapabilities)
{
    struct Case
    {
        const char* blend;
        bool colorFactors, separateAlpha, blendOps;
        bool supported;
    };
    // A separate alpha blend needs separateAlpha and Max needs blendOps, so "Max, Add" needs both.
    // SrcColor as a source factor and DstColor as a destination factor need colorFactors, while
    // DstColor as a source factor needs nothing.
    const Case cases[] = {
        {"Blend SrcAlpha OneMinusSrcAlpha", false, false, false, true},
        {"Blend SrcAlpha OneMinusSrcAlpha, One One", false, false, false, false},
        {"Blend SrcAlpha OneMinusSrcAlpha, One One", false, true, false, true},
        {"Blend One One BlendOp Max", false, false, false, false},
        {"Blend One One BlendOp Max", false, false, true, true},
        {"Blend One One BlendOp Max, Add", false, true, true, true},
        {"Blend SrcColor Zero", false, false, false, false},
        {"Blend SrcColor Zero", true, false, false, true},
        {"Blend One DstColor", false, false, false, false},
        {"Blend DstColor Zero", false, false, false, true},
    };
    GfxCapabilities& caps = GetGraphicsCaps();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.blend);
        // The three capabilities are written in every round, so no case inherits a setting from
        // the one before.
        caps.hasBlendSrcColor = c.colorFactors;
        caps.hasSeparateAlphaBlend = c.separateAlpha;
        caps.hasBlendOps = c.blendOps;
        ShaderState state;
        std::vector<int> used;
        Pass::BuildRenderState(state, ParsePassState(c.blend), used);
        EXPECT_EQ(state.IsSupported(), c.supported);
    }
}
