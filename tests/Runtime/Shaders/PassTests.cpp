// Passes: light modes, channel completion, support, application and grab passes.
#include "External/shaderlang/Library/PropertyValues.h"
#include "External/shaderlang/Library/properties.h"
#include "External/shaderlang/ShaderErrors.h"
#include "External/shaderlang/ShaderLibraryFixture.h"
#include "External/shaderlang/ShaderTags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/Program.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace ShaderLang;

namespace
{
// Hands out fresh render textures and keeps every one it made until the test ends.
class TestRenderBufferManager : public RenderBufferManager
{
public:
    struct Request
    {
        int width, height, depth, format;
    };

    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int format, int, int, int) override
    {
        // Recorded before the decision below, so a request that gets no texture still counts.
        requests.push_back({width, height, depthFormat, format});
        if (!giveTextures)
            return nullptr;
        // The textures are owned here, and releasing one only notes its pointer. Tests can
        // therefore still compare a released texture's address or read its ID.
        made.push_back(std::make_unique<RenderTexture>(kMemTexture, kCreateObjectDefault));
        made.back()->SetWidth(width);
        made.back()->SetHeight(height);
        made.back()->SetColorFormat(format);
        return made.back().get();
    }
    void ReleaseTempBuffer(RenderTexture* texture) override { released.push_back(texture); }

    // Set to false to act like a pool that can't provide a texture.
    bool giveTextures = true;
    std::vector<Request> requests;
    std::vector<RenderTexture*> released;
    std::vector<std::unique_ptr<RenderTexture>> made;
};

// A pass is reference counted and destroyed by its last Release, so the smart pointer gives up one
// reference and must not delete.
struct PassDeleter
{
    void operator()(Pass* pass) const { pass->Release(); }
};
using PassPtr = std::unique_ptr<Pass, PassDeleter>;

class PassTest : public ShaderLibraryTest
{
protected:
    // What is reset here is global and would leak into later tests. The grab textures are
    // forgotten while the test's pool still exists, because Pass keeps pointers to textures which
    // that pool owns.
    void TearDown() override
    {
        Pass::ForgetGrabTextures();
        SetRenderBufferManager(nullptr);
        GetRenderManager().SetCurrentCamera(nullptr);
        SetSceneFogMode(0);
        RenderTexture::SetEnabled(true);
        ShaderLibraryTest::TearDown();
    }

    // The pointer takes over the single reference that a new pass starts with, so no Retain is
    // needed.
    static PassPtr MakePass(int kind = Pass::kNormalPass) { return PassPtr(new Pass(kind)); }

    static void SetTag(Pass& pass, const char* tag, const char* value)
    {
        // Tag names and values are both turned into IDs by the same lookup, so a tag is stored as
        // a pair of numbers.
        pass.GetTags()[GetTagID(tag)] = GetTagID(value);
    }

    static std::vector<TextureStage> Stages(const std::vector<const char*>& names)
    {
        std::vector<TextureStage> stages;
        for (const char* name : names)
        {
            TextureStage stage;
            // A stage refers to its texture by name index only. Whether an environment exists for
            // it is decided by the sheet handed in later.
            stage.textureName = Name(name).index;
            stages.push_back(stage);
        }
        return stages;
    }

public:
    // A usable program with one variant; its table gets the texture parameters named.
    Program* MakeProgram(const std::vector<const char*>& textureParams = {})
    {
        auto* program = new Program(1);
        auto* variant = new SubProgram("ok", m_Errors);
        // The position in the list becomes the parameter's index, which the channel tests rely on
        // to work out the coordinate target.
        for (size_t i = 0; i < textureParams.size(); ++i)
            variant->GetParams(0).AddTextureParam(static_cast<int>(i), textureParams[i], 2);
        program->AddSubProgram(variant, ShaderKeywordSet());
        return program;
    }

    // What attaching returns must go on to AddProgramChannels, or the pass would not learn what
    // the program reads. The Release drops the creation reference and leaves the program to the
    // pass, so callers must not release it again. This helper and MakeProgram are public because
    // lambdas in a test body, which belongs to a derived class, can't reach protected members
    // through a PassTest reference.
    void AttachProgram(Pass& pass, int slot, Program* program)
    {
        pass.AddProgramChannels(pass.GetState().AttachProgram(slot, program));
        program->Release();
    }

protected:
    ShaderErrors m_Errors;
};
} // namespace

TEST_F(PassTest, LightModeFromTags)
{
    struct Case
    {
        const char* lightMode; // null: no tag
        bool lighting;
        const char* requireOptions;
        int mode;
        int options;
        bool error;
    };
    // The table covers three rules. Names match without regard to case. An unknown name gives mode
    // 0 with an error, even where lighting is on. Without a tag, lighting alone decides between 1
    // and 0, with no message.
    const Case cases[] = {
        {"ForwardBase", false, nullptr, 4, 0, false},  {"forwardadd", false, nullptr, 5, 0, false},
        {"SHADOWCOLLECTOR", false, nullptr, 9, 0, false}, {"bogus", true, nullptr, 0, 0, true},
        {nullptr, true, nullptr, 1, 0, false},         {nullptr, false, nullptr, 0, 0, false},
        {"Vertex", false, "softvegetation", 1, 1, false}, {nullptr, false, "NoVegetation", 0, 0, false},
    };
    for (const Case& c : cases)
    {
        // The tag may be null, and a null pointer can't be used as trace text.
        SCOPED_TRACE(c.lightMode ? c.lightMode : "(none)");
        PassPtr pass = MakePass();
        pass->GetState().m_Lighting = c.lighting;
        if (c.lightMode)
            SetTag(*pass, "LightMode", c.lightMode);
        if (c.requireOptions)
            SetTag(*pass, "RequireOptions", c.requireOptions);
        LogCapture log;
        EXPECT_EQ(pass->ComputeLightMode(), c.mode);
        // The mode sits in the upper 16 bits and the options in the lower: Vertex with soft
        // vegetation gives (1 << 16) | 1 = 65537.
        EXPECT_EQ(pass->GetLightModeAndOptions(), (c.mode << 16) | c.options);
        if (c.error)
        {
            // The text is built from the tag, so a row may only expect an error if its tag isn't
            // null.
            EXPECT_EQ(log.Count(std::string("Invalid lightMode: ") + c.lightMode), 1u);
            EXPECT_EQ(log.CountInConsole("(Filename: pass Line: 494)"), 1);
        }
        else
            EXPECT_EQ(log.Count(), 0u);
    }
}

TEST_F(PassTest, ConstructionAndSharing)
{
    // Held by a raw pointer, because the test moves the count by hand: 1, then 2, back to 1, and
    // the last Release destroys the pass.
    auto* pass = new Pass(Pass::kGrabPass);
    EXPECT_EQ(pass->GetKind(), Pass::kGrabPass);
    EXPECT_EQ(pass->GetRefCount(), 1);
    // The value -1 marks a grab pass without a name, which is told apart from a named one when
    // applied.
    EXPECT_EQ(pass->GetGrabTextureName(), -1);
    EXPECT_TRUE(pass->GetName().empty());
    EXPECT_EQ(pass->GetChannelAssigns().GetTargetMap(), 0u);
    EXPECT_EQ(pass->GetState().m_FogMode, 0);
    EXPECT_EQ(pass->GetState().m_BlendState, nullptr);
    pass->Retain();
    pass->Release();
    EXPECT_EQ(pass->GetRefCount(), 1);
    pass->Release();
}

TEST_F(PassTest, ExplicitBindingsAreCompleted)
{
    PropertySheet sheet;
    sheet.GetOrCreateTexEntry(Name("_Plain"));
    sheet.GetOrCreateTexEntry(Name("_Reflect")).texEnv->SetTexGenMode(kTexGenCubeReflect);

    PassPtr plain = MakePass();
    // Bind takes the source first and then the target. Target 4 stands for texture coordinates in
    // general; GetChannels replaces it by one target per stage that needs coordinates, here with
    // source 3.
    plain->GetChannelAssigns().Bind(3, 4);
    plain->GetChannelAssigns().Bind(2, 2);
    plain->SetTextureStages(Stages({"_Plain", "_Reflect", "_NotInSheet", "_Plain"}));
    const std::uint32_t sources = plain->GetChannels(&sheet);
    const ChannelAssigns& channels = plain->GetChannelAssigns();
    // Stage i uses target 5 + i, so the two _Plain stages give 5 and 8. The reflecting stage 1
    // generates its coordinates, and stage 2 has no environment, so neither gets a target.
    // Position, target 1, is added although nobody bound it.
    EXPECT_EQ(channels.GetTargetMap(), (1u << 1) | (1u << 2) | (1u << 5) | (1u << 8));
    EXPECT_EQ(channels.GetSourceForTarget(5), 3);
    EXPECT_EQ(channels.GetSourceForTarget(8), 3);
    EXPECT_EQ(channels.GetSourceForTarget(4), -1);
    // The result is a mask of sources: position 0, colour 2 and texture coordinates 3.
    EXPECT_EQ(sources, (1u << 0) | (1u << 2) | (1u << 3));

    // Without a texture-coordinate binding only the position joins.
    PassPtr colorOnly = MakePass();
    colorOnly->GetChannelAssigns().Bind(2, 2);
    colorOnly->SetTextureStages(Stages({"_Plain"}));
    colorOnly->GetChannels(&sheet);
    EXPECT_EQ(colorOnly->GetChannelAssigns().GetTargetMap(), (1u << 1) | (1u << 2));

    // A vertex program reads the texture coordinates itself.
    PassPtr programmed = MakePass();
    programmed->GetChannelAssigns().Bind(3, 4);
    // An unrelated binding, to show that it stays while the general target 4 is removed without
    // being spread over the stages. Position isn't added either, since the vertex program declares
    // its own inputs.
    programmed->GetChannelAssigns().Bind(5, 14);
    AttachProgram(*programmed, ShaderState::kVertexSlot, MakeProgram());
    programmed->SetTextureStages(Stages({"_Plain"}));
    programmed->GetChannels(&sheet);
    EXPECT_EQ(programmed->GetChannelAssigns().GetTargetMap(), 1u << 14);
}

TEST_F(PassTest, FixedFunctionDefaultsFollowTexGen)
{
    PropertySheet sheet;
    // Each mode gets a stage of its own, so bit 5 + i of the target map tells how mode i was
    // handled. The object mode in stage 2 needs neither a normal nor coordinates, because it is
    // generated from the position alone.
    const int modes[] = {kTexGenNone, kTexGenSphereMap, kTexGenObject, kTexGenEyeLinear, kTexGenCubeReflect,
                         kTexGenCubeNormal};
    std::vector<const char*> names = {"_T0", "_T1", "_T2", "_T3", "_T4", "_T5"};
    for (size_t i = 0; i < names.size(); ++i)
        sheet.GetOrCreateTexEntry(Name(names[i])).texEnv->SetTexGenMode(modes[i]);
    names.push_back("_Missing"); // no environment at all counts like "every other value"

    PassPtr pass = MakePass();
    pass->SetTextureStages(Stages(names));
    const std::uint32_t sources = pass->GetChannels(&sheet);
    const ChannelAssigns& channels = pass->GetChannelAssigns();
    // Position; the normal for the sphere and cube stages; texture coordinates for stages 0, 3, 6.
    EXPECT_EQ(channels.GetTargetMap(), (1u << 1) | (1u << 3) | (1u << 5) | (1u << 8) | (1u << 11));
    // Source 1 is the normal. Three stages ask for it, but it is bound once.
    EXPECT_EQ(channels.GetSourceForTarget(3), 1);
    EXPECT_EQ(sources, (1u << 0) | (1u << 1) | (1u << 3));

    // A cube-reflect stage alone: the normal and no coordinate.
    PropertySheet cube;
    cube.GetOrCreateTexEntry(Name("_Cube")).texEnv->SetTexGenMode(kTexGenCubeReflect);
    PassPtr reflect = MakePass();
    reflect->SetTextureStages(Stages({"_Cube"}));
    reflect->GetChannels(&cube);
    EXPECT_EQ(reflect->GetChannelAssigns().GetTargetMap(), (1u << 1) | (1u << 3));

    // Lighting and colour material.
    PassPtr lit = MakePass();
    lit->GetState().m_Lighting = true;
    lit->GetState().m_ColorMaterial = 2;
    // No stages means that no environment is looked up, so the sheet may be null. Lighting brings
    // the normal and colour material brings the vertex colour.
    lit->GetChannels(nullptr);
    EXPECT_EQ(lit->GetChannelAssigns().GetTargetMap(), (1u << 1) | (1u << 2) | (1u << 3));
}

TEST_F(PassTest, FragmentProgramTexturesGetCoordinates)
{
    PropertySheet sheet;
    sheet.GetOrCreateTexEntry(Name("_Sphere")).texEnv->SetTexGenMode(kTexGenSphereMap);
    PassPtr pass = MakePass();
    // Without fixed stages, the fragment program's texture parameters take their place. _MainTex
    // and _Detail have no environment and get coordinates at 5 and 7, while _Sphere at index 1
    // brings the normal and leaves target 6 unset.
    AttachProgram(*pass, ShaderState::kFragmentSlot, MakeProgram({"_MainTex", "_Sphere", "_Detail"}));
    const std::uint32_t sources = pass->GetChannels(&sheet);
    EXPECT_EQ(pass->GetChannelAssigns().GetTargetMap(), (1u << 1) | (1u << 3) | (1u << 5) | (1u << 7));
    EXPECT_EQ(sources, (1u << 0) | (1u << 1) | (1u << 3));
}

TEST_F(PassTest, StagesPastTheLastCoordinateUnitBindNothing)
{
    // Stage 29 would need target 5 + 29 = 34, which a 32-bit map can't hold, so the loop over the
    // stages has to stop at the last coordinate unit.
    std::vector<const char*> names(30, "_Tex");
    PropertySheet sheet;
    sheet.GetOrCreateTexEntry(Name("_Tex"));

    PassPtr fixed = MakePass();
    fixed->SetTextureStages(Stages(names));
    EXPECT_EQ(fixed->GetChannels(&sheet), (1u << 0) | (1u << 3));
    EXPECT_EQ(fixed->GetChannelAssigns().GetTargetMap(), (1u << 1) | 0x1FE0u); // targets 5..12
    // Target 13 is the first one past the eight units, and 28 is one that stage 23 would have
    // reached.
    EXPECT_EQ(fixed->GetChannelAssigns().GetSourceForTarget(13), -1);
    EXPECT_EQ(fixed->GetChannelAssigns().GetSourceForTarget(28), -1);

    PassPtr bound = MakePass();
    bound->GetChannelAssigns().Bind(4, 4);
    // Target 20 lies where stage 15 would land, at 5 + 15. Its source must still be 1 afterwards,
    // which shows that the extra stages didn't overwrite an explicit binding.
    bound->GetChannelAssigns().Bind(1, 20);
    bound->SetTextureStages(Stages(names));
    bound->GetChannels(&sheet);
    EXPECT_EQ(bound->GetChannelAssigns().GetTargetMap(), (1u << 1) | 0x1FE0u | (1u << 20));
    EXPECT_EQ(bound->GetChannelAssigns().GetSourceForTarget(20), 1);

    std::vector<const char*> params(30, "_Tex");
    PassPtr programmed = MakePass();
    // The same limit has to hold on the third path, where the units come from program parameters
    // and not from stages.
    AttachProgram(*programmed, ShaderState::kFragmentSlot, MakeProgram(params));
    programmed->GetChannels(&sheet);
    EXPECT_EQ(programmed->GetChannelAssigns().GetTargetMap(), (1u << 1) | 0x1FE0u);
}

TEST_F(PassTest, SupportCreatesTheStageSetupOnce)
{
    struct Case
    {
        const char* what;
        // Lambdas without captures convert to a plain function pointer, so the fixture and the
        // pass are passed in as arguments.
        void (*setup)(PassTest&, Pass&);
        bool vertexColor;
    };
    // The last column tells whether the device is told to expect a vertex colour. Any one of
    // lighting, a bound colour, colour material or a vertex program is enough.
    const Case cases[] = {
        {"plain", [](PassTest&, Pass&) {}, false},
        {"lighting", [](PassTest&, Pass& p) { p.GetState().m_Lighting = true; }, true},
        {"colour bound", [](PassTest&, Pass& p) { p.GetChannelAssigns().Bind(2, 2); }, true},
        {"colour material", [](PassTest&, Pass& p) { p.GetState().m_ColorMaterial = 1; }, true},
        {"vertex program",
         [](PassTest& t, Pass& p) { t.AttachProgram(p, ShaderState::kVertexSlot, t.MakeProgram()); }, true},
    };
    PropertySheet sheet;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PassPtr pass = MakePass();
        pass->SetTextureStages(Stages({"_A", "_B"}));
        pass->GetState().m_SeparateSpecular = true;
        // The pass must be complete before the first IsSupported, because the stage setup is made
        // in that call and then kept.
        c.setup(*this, *pass);
        m_Device.ClearCalls();
        EXPECT_TRUE(pass->IsSupported(&sheet));
        // The repeated call must find the existing setup, so the count of creations stays at one.
        EXPECT_TRUE(pass->IsSupported(&sheet));
        ASSERT_EQ(m_Device.CountSlot(GfxSlot::CreateTextureCombiners), 1);
        const RecordingGfxDevice::Call& call = m_Device.GetCalls()[0];
        // The recorded arguments are the stage count, the vertex colour flag and the separate
        // specular flag, in that order.
        EXPECT_EQ(call.values[0], 2);
        // The device gets a pointer into the pass's own stage list and not a copy, so the list
        // must stay in place during the call.
        EXPECT_EQ(call.pointers[0], pass->GetTextureStages().data());
        EXPECT_EQ(call.pointers[1], &sheet);
        EXPECT_EQ(call.values[1], c.vertexColor);
        EXPECT_EQ(call.values[2], 1);
        EXPECT_NE(pass->GetTextureCombiners(), nullptr);
        m_Device.ClearCalls();
        // This was the last reference, so the pass is destroyed and has to give its setup back to
        // the device.
        pass.reset();
        EXPECT_EQ(m_Device.CountSlot(GfxSlot::DeleteTextureCombiners), 1);
    }

    // Makes the device refuse the setup; a pass without one can't be drawn and counts as
    // unsupported.
    m_Device.textureCombinersAnswer = nullptr;
    PassPtr refused = MakePass();
    EXPECT_FALSE(refused->IsSupported(&sheet));

    // Unsupported render state: no setup is asked for.
    PassPtr blended = MakePass();
    // Render state is checked before the stages, so a failed program ends the check without asking
    // the device to make anything that would have to be deleted again.
    blended->GetState().m_ProgramFailed = true;
    m_Device.ClearCalls();
    EXPECT_FALSE(blended->IsSupported(&sheet));
    EXPECT_EQ(m_Device.CountSlot(GfxSlot::CreateTextureCombiners), 0);
    EXPECT_FALSE(MakePass(Pass::kReservedPass)->IsSupported(&sheet));

    // Grab passes need render textures and some non-power-of-two support.
    GfxCapabilities& caps = GetGraphicsCaps();
    PassPtr grab = MakePass(Pass::kGrabPass);
    caps.hasRenderToTexture = true;
    // Partial support, 1, is already enough for a grab. Only 0 rules it out.
    caps.npot = 1;
    EXPECT_TRUE(grab->IsSupported(nullptr));
    caps.npot = 0;
    EXPECT_FALSE(grab->IsSupported(nullptr));
    caps.npot = 2;
    // The capabilities would allow the grab at this point, so the switch alone must turn it down.
    // TearDown turns it on again.
    RenderTexture::SetEnabled(false);
    EXPECT_FALSE(grab->IsSupported(nullptr));
}

// A stage setup means something only to the device that made it: another device never gets it
// to apply or delete, and makes its own.
TEST_F(PassTest, StageSetupBelongsToTheDeviceThatMadeIt)
{
    PropertySheet sheet;
    PassPtr pass = MakePass();
    pass->SetTextureStages(Stages({"_A"}));
    ASSERT_TRUE(pass->IsSupported(&sheet));

    RecordingGfxDevice other;
    SetGfxDevice(&other);
    // Applied before IsSupported has run for the new device: the setup made by the first device is
    // skipped and not handed over.
    pass->ApplyPass(&sheet);
    EXPECT_EQ(other.CountSlot(GfxSlot::SetTextureCombiners), 0);
    EXPECT_TRUE(pass->IsSupported(&sheet));
    EXPECT_EQ(other.CountSlot(GfxSlot::CreateTextureCombiners), 1);
    SetGfxDevice(&m_Device);
    // The pass now holds a setup made by the other device. Destroying it while the first one is
    // active must not send a delete for something that device never made.
    m_Device.ClearCalls();
    pass.reset();
    EXPECT_EQ(m_Device.CountSlot(GfxSlot::DeleteTextureCombiners), 0);

    // The reverse case: the setup comes from the first device, and the pass dies while the other
    // is active.
    PassPtr made = MakePass();
    ASSERT_TRUE(made->IsSupported(&sheet));
    SetGfxDevice(&other);
    other.ClearCalls();
    made.reset();
    EXPECT_EQ(other.CountSlot(GfxSlot::DeleteTextureCombiners), 0);
    // The other device is a local object, so the global pointer has to leave it before the test
    // ends.
    SetGfxDevice(&m_Device);
}

TEST_F(PassTest, ApplyRunsTheRenderStateThenTheStages)
{
    PropertySheet sheet;
    PassPtr pass = MakePass();
    // Makes the stage setup; without this call the list below would have no SetTextureCombiners at
    // its end.
    EXPECT_TRUE(pass->IsSupported(&sheet));
    m_Device.ClearCalls();
    // Without a vertex program the pass answers with its own bindings, and the caller uses them to
    // feed the geometry.
    EXPECT_EQ(pass->ApplyPass(&sheet), &pass->GetChannelAssigns());
    EXPECT_EQ(m_Device.GetSlots(),
              (std::vector<int>{GfxSlot::DisableFog, GfxSlot::SetShaders, GfxSlot::SetFFLighting,
                                GfxSlot::SetColorFromProperty, GfxSlot::SetBlendStateFromProperty,
                                GfxSlot::SetDepthState, GfxSlot::SetRasterState, GfxSlot::IsShaderActive,
                                GfxSlot::SetTextureCombiners}));
    // Indexes 7 and 8 count into the list above: IsShaderActive, which decides about the stages,
    // and SetTextureCombiners. They have to move along if a call is added before them.
    EXPECT_EQ(m_Device.GetCalls()[7].values[0], 2);
    EXPECT_EQ(m_Device.GetCalls()[8].pointers[1], &sheet);

    // An active GPU program does the stages itself; the vertex variant's bindings are used.
    PassPtr programmed = MakePass();
    AttachProgram(*programmed, ShaderState::kVertexSlot, MakeProgram());
    SubProgram* variant = programmed->GetState().GetProgram(ShaderState::kVertexSlot)->GetVariant(0);
    EXPECT_TRUE(programmed->IsSupported(&sheet));
    m_Device.shaderActive = true;
    m_Device.ClearCalls();
    EXPECT_EQ(programmed->ApplyPass(&sheet), &variant->GetChannels());
    EXPECT_EQ(m_Device.CountSlot(GfxSlot::SetTextureCombiners), 0);
    EXPECT_EQ(m_Device.CountSlot(GfxSlot::SetMaterialFromProperties), 1);

    m_Device.ClearCalls();
    // A reserved pass leaves the device alone and has no bindings to offer, hence null.
    EXPECT_EQ(MakePass(Pass::kReservedPass)->ApplyPass(&sheet), nullptr);
    EXPECT_TRUE(m_Device.GetCalls().empty());
}

TEST_F(PassTest, StageTexEnvTakesTheStageMatrix)
{
    PropertySheet sheet;
    TestTexture texture(3, 2, 4, 4);
    sheet.SetTexture(Name("_MainTex"), &texture);
    TextureStage stage;
    stage.textureName = Name("_MainTex").index;
    stage.matrixName = Name("_Rotation").index;
    TextureStage plain;
    plain.textureName = Name("_MainTex").index;
    PassPtr pass = MakePass();
    // Both stages use the same texture, and therefore the same environment in the sheet. Only the
    // second names a matrix.
    pass->SetTextureStages({plain, stage});

    // Stage 0 has to be asked first, since asking for stage 1 writes its matrix into the
    // environment they share.
    TexEnv* texEnv = pass->GetStageTexEnv(0, &sheet);
    EXPECT_EQ(texEnv, sheet.FindTexEnv(Name("_MainTex")));
    EXPECT_TRUE(texEnv->IsIdentityMatrix());
    EXPECT_EQ(pass->GetStageTexEnv(1, &sheet), texEnv);
    EXPECT_EQ(texEnv->GetMatrixName(), Name("_Rotation").index);
    EXPECT_FALSE(texEnv->IsIdentityMatrix());
    // The index is checked against the two stages, so 2 gives null and reads nothing past the
    // list.
    EXPECT_EQ(pass->GetStageTexEnv(2, &sheet), nullptr);
}

namespace
{
class GrabPassTest : public PassTest
{
protected:
    void SetUp() override
    {
        PassTest::SetUp();
        SetRenderBufferManager(&m_Pool);
        // Grab textures are made at first grab: the device hands out a surface for any size.
        m_Device.colorSurfaceAnswer = &m_Surface;
        GetGraphicsCaps().hasNPOTRenderTextures = true;
        GetGraphicsCaps().hasRenderToTexture = true;
        GetGraphicsCaps().supportsRenderTextureFormat[0] = true;
        GetGraphicsCaps().maxRenderTextureSize = 1024;
        // Pixel rect (10.4, 20.6, 99.6, 50.2) of a 200 x 100 window.
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 200.0f, 100.0f));
        // The rect is a share of the window: 0.052 * 200 = 10.4, 0.206 * 100 = 20.6, 0.498 * 200 =
        // 99.6 and 0.502 * 100 = 50.2. None is whole, so the tests can see how they are rounded.
        m_Camera.SetNormalizedViewportRect(Rectf(0.052f, 0.206f, 0.498f, 0.502f));
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 2.0f, 0.3f, 100.0f);
        m_Camera.SetProjectionMatrix(projection);
        GetRenderManager().SetCurrentCamera(&m_Camera);
    }
    void TearDown() override
    {
        // The device may still point to m_Active, which dies with this fixture. The window rect
        // belongs to the global render manager and goes back to a common size.
        m_Device.SetActiveRenderTexture(nullptr);
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 128.0f, 128.0f));
        PassTest::TearDown();
    }

    RenderSurfaceBase m_Surface;
    RenderTexture m_Active{kMemTexture, kCreateObjectDefault};

    PassPtr MakeGrab(const char* name)
    {
        PassPtr pass = MakePass(Pass::kGrabPass);
        // Null leaves the name at -1, which gives an unnamed grab.
        if (name)
            pass->SetGrabTextureName(Name(name).index);
        return pass;
    }

    // Outlives TearDown as a member, so the base class can unset it as the global manager before
    // it is destroyed.
    TestRenderBufferManager m_Pool;
    Camera m_Camera{kMemBaseObject, kCreateObjectDefault};
};
} // namespace

TEST_F(GrabPassTest, NamedGrabsGrabOncePerCamera)
{
    // Two separate passes with one name, so what is remembered has to be kept by name and not
    // inside a pass.
    PassPtr first = MakeGrab("_Background");
    PassPtr second = MakeGrab("_Background");
    m_Device.ClearCalls();
    EXPECT_EQ(first->ApplyPass(nullptr), nullptr);
    EXPECT_EQ(second->ApplyPass(nullptr), nullptr);
    ASSERT_EQ(m_Pool.requests.size(), 1u);
    // The camera's 99.6 by 50.2 pixels are rounded to the nearest whole size, 100 by 50.
    EXPECT_EQ(m_Pool.requests[0].width, 100);
    EXPECT_EQ(m_Pool.requests[0].height, 50);
    EXPECT_EQ(m_Pool.requests[0].depth, 2);
    EXPECT_EQ(m_Pool.requests[0].format, 7);
    ASSERT_EQ(m_Device.CountSlot(GfxSlot::GrabIntoRenderTexture), 1);
    const RecordingGfxDevice::Call& grab =
        *std::find_if(m_Device.GetCalls().begin(), m_Device.GetCalls().end(),
                      [](const RecordingGfxDevice::Call& c) { return c.slot == GfxSlot::GrabIntoRenderTexture; });
    // The corner is rounded in the same way, not cut off: 10.4 becomes 10 and 20.6 becomes 21.
    EXPECT_EQ(grab.values, (std::vector<double>{10, 21, 100, 50}));
    EXPECT_EQ(m_Device.GetFrameStats().changes.renderTargetChanges, 1);

    RenderTexture* texture = m_Pool.made[0].get();
    EXPECT_EQ(texture->GetFilterMode(), 1);
    TexEnv* global = GlobalShaderProperties->FindTexEnv(Name("_Background"));
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->GetTextureID(), texture->GetTextureID());
    // Eye-linear generation feeds positions in eye space to the matrix, so that matrix has to hold
    // the camera's projection as well.
    EXPECT_EQ(global->GetTexGenMode(), kTexGenEyeLinear);
    EXPECT_FALSE(global->IsIdentityMatrix());
    Matrix4x4f toTexture;
    toTexture.SetZero();
    // Maps clip space from -1..1 to the texture's 0..1 as 0.5 * x + 0.5 * w: with w = 1, -1 gives
    // 0 and 1 gives 1. It stands to the left of the projection and so works on its result.
    toTexture.m_Data[0] = 0.5f;
    toTexture.m_Data[5] = 0.5f; // the device samples render textures without a flip
    toTexture.m_Data[10] = 0.5f;
    toTexture.m_Data[12] = toTexture.m_Data[13] = toTexture.m_Data[14] = 0.5f;
    toTexture.m_Data[15] = 1.0f;
    const Matrix4x4f expected = toTexture * m_Camera.GetProjectionMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(global->GetMatrix().m_Data[i], expected.m_Data[i]) << i;

    // Another name grabs again; the next camera starts over.
    MakeGrab("_Other")->ApplyPass(nullptr);
    EXPECT_EQ(m_Pool.requests.size(), 2u);
    Pass::ReleaseGrabTextures();
    // Both named textures go back in the order they were grabbed. Their names are forgotten too,
    // which is why the next apply makes a third request.
    EXPECT_EQ(m_Pool.released, (std::vector<RenderTexture*>{m_Pool.made[0].get(), m_Pool.made[1].get()}));
    first->ApplyPass(nullptr);
    EXPECT_EQ(m_Pool.requests.size(), 3u);
}

TEST_F(GrabPassTest, UnnamedGrabsGrabEveryTime)
{
    m_Camera.SetHDR(true);
    // The grab follows the camera's HDR use: the format requested below is 9, where the plain
    // camera got 7.
    m_Camera.SetUsingHDR(true);
    m_Active.SetWidth(64);
    m_Active.SetHeight(32);
    // With a render texture active, the grab takes that texture's 64 by 32 size and not the 100 by
    // 50 of the camera's rect.
    m_Device.SetActiveRenderTexture(&m_Active);
    m_Device.SetTextureCoordsBottomUp(false);
    PassPtr first = MakeGrab(nullptr);
    PassPtr second = MakeGrab(nullptr);
    m_Device.ClearCalls();
    first->ApplyPass(nullptr);
    second->ApplyPass(nullptr);
    ASSERT_EQ(m_Pool.requests.size(), 2u);
    EXPECT_EQ(m_Pool.requests[1].width, 64);
    EXPECT_EQ(m_Pool.requests[1].height, 32);
    EXPECT_EQ(m_Pool.requests[1].format, 9);
    EXPECT_EQ(m_Device.CountSlot(GfxSlot::GrabIntoRenderTexture), 2);
    // The second unnamed grab returns the texture of the first, so at most one is held at a time.
    // The global _GrabTexture then refers to the newer one.
    EXPECT_EQ(m_Pool.released, (std::vector<RenderTexture*>{m_Pool.made[0].get()}));

    TexEnv* global = GlobalShaderProperties->FindTexEnv(Name("_GrabTexture"));
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->GetTextureID(), m_Pool.made[1]->GetTextureID());
    const Matrix4x4f& projection = m_Camera.GetProjectionMatrix();
    // Row 1 of M * P is -0.5 times row 1 of P plus 0.5 times its bottom row.
    EXPECT_FLOAT_EQ(global->GetMatrix().Get(1, 1), -0.5f * projection.Get(1, 1) + 0.5f * projection.Get(3, 1));

    // A readback that already flips cancels the turn, so the factor is +0.5 again. The environment
    // fetched above is reused, as each grab updates the same global entry.
    m_Device.readbackFlip = true;
    MakeGrab(nullptr)->ApplyPass(nullptr);
    EXPECT_FLOAT_EQ(global->GetMatrix().Get(1, 1), 0.5f * projection.Get(1, 1) + 0.5f * projection.Get(3, 1));

    Pass::ReleaseGrabTextures();
    // The third grab had already sent back the second texture, so the third is what remains to be
    // released.
    EXPECT_EQ(m_Pool.released.back(), m_Pool.made[2].get());
}

TEST_F(GrabPassTest, NothingWithoutACameraOrATexture)
{
    // The size and the projection both come from the camera, so without one the pass stops before
    // it asks for a texture or calls the device.
    GetRenderManager().SetCurrentCamera(nullptr);
    m_Device.ClearCalls();
    MakeGrab(nullptr)->ApplyPass(nullptr);
    EXPECT_TRUE(m_Pool.requests.empty());
    EXPECT_TRUE(m_Device.GetCalls().empty());

    GetRenderManager().SetCurrentCamera(&m_Camera);
    m_Pool.giveTextures = false;
    PassPtr named = MakeGrab("_Named");
    named->ApplyPass(nullptr);
    named->ApplyPass(nullptr);
    // A failed grab must not be remembered under its name. The second apply tries again, so a
    // texture that becomes available later can still be used.
    EXPECT_EQ(m_Pool.requests.size(), 2u);
    EXPECT_EQ(m_Device.CountSlot(GfxSlot::GrabIntoRenderTexture), 0);
    EXPECT_EQ(GlobalShaderProperties->FindTexEnv(Name("_Named")), nullptr);
    Pass::ReleaseGrabTextures();
    // The pool never gave out a texture, so there must be no null entry handed back to it.
    EXPECT_TRUE(m_Pool.released.empty());
}
