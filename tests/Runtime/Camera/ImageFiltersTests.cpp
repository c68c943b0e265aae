/*
 * Checks how a camera's image filters are ordered, chained through temporary textures and blitted,
 * using a recording device and a texture pool that keeps count. A filter's callback records the
 * source and destination it was given; the tests compare these with the pool's requests and the
 * surfaces the device bound. Prepare takes the targets, the filter stages run the callbacks, and
 * at the end all textures must be back in the pool. The later tests call the blit functions
 * directly and read the quads from the recorded calls.
 */
#include "Runtime/Camera/SceneTestSupport.h"

#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/ShaderSceneSupport.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "External/shaderlang/Library/PropertyValues.h"
#include "TestSupport/LogCapture.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <set>

namespace
{
using Call = RecordingGfxDevice::Call;

// Hands out a surface per creation, remembers the bound targets and can sample top-down.
class FilterDevice : public RecordingGfxDevice
{
public:
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int format,
                                                 std::uint32_t flags) override
    {
        RecordingGfxDevice::CreateRenderColorSurface(texture, width, height, format, flags);
        // The base call is made for its recording; the handle returned is a distinct surface, so
        // tests can tell textures apart by what was bound.
        return &m_Surfaces.emplace_back();
    }
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int depthFormat) override
    {
        RecordingGfxDevice::CreateRenderDepthSurface(texture, width, height, depthFormat);
        // Depth format 0 yields no surface, which is how a texture without depth is recognised
        // when it is bound.
        return depthFormat == 0 ? nullptr : &m_Surfaces.emplace_back();
    }
    bool SetRenderTargets(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int face) override
    {
        RecordingGfxDevice::SetRenderTargets(count, colors, depth, face);
        // The bound surfaces are remembered because code that asks the device for its active
        // surfaces must get back what it last set, for example to keep a depth buffer across a
        // blit.
        m_Color = colors[0];
        m_Depth = depth;
        targets.emplace_back(colors[0], depth);
        return true;
    }
    RenderSurfaceHandle GetActiveRenderColorSurface(int) const override { return m_Color; }
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override { return m_Depth; }
    void SetTextureCoordsBottomUp(bool bottomUp) { m_TextureCoordsBottomUp = bottomUp ? 1 : 0; }

    // Returns the arguments of each call to one device entry, in call order; the size of the
    // result is the number of calls.
    std::vector<std::vector<double>> Slot(int slot) const
    {
        std::vector<std::vector<double>> values;
        for (const Call& call : GetCalls())
            if (call.slot == slot)
                values.push_back(call.values);
        return values;
    }

    // Each binding in order as a colour and depth pair, cleared by a test when the earlier ones
    // don't matter.
    std::vector<std::pair<RenderSurfaceHandle, RenderSurfaceHandle>> targets;

private:
    // A deque, because handles point at its elements and growing it at the end leaves them where
    // they are; a vector would move them.
    std::deque<RenderSurfaceBase> m_Surfaces;
    RenderSurfaceHandle m_Color = nullptr;
    RenderSurfaceHandle m_Depth = nullptr;
};

// Records every request; hands a released texture out again first, whatever was asked, so a
// texture used after its release shows up as one handed to two users.
class FilterPool : public RenderBufferManager
{
public:
    struct Request
    {
        int depthFormat;
        int format;
        int readWrite;
    };

    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int format, int, int,
                                 int readWrite) override
    {
        // Logged before the refusal is decided, so a refused request counts too. With refuseAfter
        // at 2 the first two succeed and the third and later ones get null; -1 turns refusal off.
        requests.push_back({depthFormat, format, readWrite});
        if (refuseAfter >= 0 && static_cast<int>(requests.size()) > refuseAfter)
            return nullptr;
        // The filters ask with -1 for both sizes instead of giving pixels; this pool answers with
        // 480 by 320.
        EXPECT_EQ(width, -1);
        EXPECT_EQ(height, -1);
        RenderTexture* texture;
        if (!free.empty())
        {
            // Released textures are reused in the order they came back, which makes a too early
            // release show up at the next request.
            texture = free.front();
            free.erase(free.begin());
        }
        else
        {
            made.push_back(std::make_unique<RenderTexture>(kMemTexture, kCreateObjectDefault));
            texture = made.back().get();
            // The texture is built with make_unique, so it needs its instance ID assigned by hand.
            Object::AllocateInstanceID(*texture);
            texture->SetWidth(480);
            texture->SetHeight(320);
        }
        // Reused textures take on the depth format asked for now. The colour format is not
        // applied, so tests read it from the request.
        texture->SetDepthFormat(depthFormat);
        taken.insert(texture);
        return texture;
    }
    void ReleaseTempBuffer(RenderTexture* texture) override
    {
        if (texture == nullptr)
            return;
        // A second release, or one of a foreign texture, erases nothing and fails here.
        EXPECT_EQ(taken.erase(texture), 1u) << "released a texture that was not taken";
        free.push_back(texture);
    }

    int refuseAfter = -1;
    std::vector<Request> requests;
    std::set<RenderTexture*> taken;
    std::vector<RenderTexture*> free;
    // Owns the textures, while taken and free just point at them. The first one made is the first
    // target in a fresh pool.
    std::vector<std::unique_ptr<RenderTexture>> made;
};

struct FilterCall
{
    Tovak::Component* component;
    RenderTexture* source;
    RenderTexture* destination;
    // Copied during the callback, because the texture may have changed hands by the time a test
    // looks.
    float sourceTexelHeight;
};

// Swaps in the filter device and the pool for each test and builds one camera whose extra
// components pose as effects. Nothing about those components matters but their order on the
// object.
class ImageFiltersTest : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // Some messages are reported once; forgetting them here lets a test count exactly one
        // whatever ran before it.
        ForgetImageFilterReportsForTests();
        SetGfxDevice(&m_Filters);
        GfxCapabilities& caps = GetGraphicsCaps();
        caps.hasRenderToTexture = true;
        caps.hasNPOTRenderTextures = true;
        caps.maxRenderTextureSize = 2048;
        for (bool& supported : caps.supportsRenderTextureFormat)
            supported = true;
        SetRenderBufferManager(&m_Pool);
        // Filter callbacks are plain function pointers without a context argument, so they reach
        // the running test through statics, which TearDown clears.
        s_Calls = &m_Calls;
        s_Pool = &m_Pool;
        Tovak::GameObject* gameObject =
            CreateGameObject("Cam", "Transform", "Camera", "RenderEventRecorder", "Skybox", "OcclusionPortal", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        m_Camera = gameObject->QueryComponent<Camera>();
        // Transform and Camera sit at 0 and 1, so indices 2 to 4 become effects 0 to 2 in
        // component order.
        for (int i = 2; i < 5; ++i)
            m_Effects.push_back(static_cast<Tovak::Component*>(gameObject->GetComponentPtrAtIndex(i)));
        GetRenderManager().SetCurrentCamera(m_Camera);
    }
    void TearDown() override
    {
        // Unbinds whatever a filter left active while the filter device is still installed; the
        // device and the pool are taken away after the base teardown.
        m_Filters.SetActiveRenderTexture(nullptr);
        SceneFixture::TearDown();
        SetGfxDevice(nullptr);
        SetRenderBufferManager(nullptr);
        s_Calls = nullptr;
        s_Pool = nullptr;
        s_Material = nullptr;
    }

    ImageFilters& Filters() { return m_Camera->GetRenderLoop().GetImageFilters(); }

    // Every texture a callback sees must be held from the pool (or be the stage's own target).
    static void Record(Tovak::Component* component, RenderTexture* source, RenderTexture* destination)
    {
        for (RenderTexture* texture : {source, destination})
            if (std::count(s_Pool->free.begin(), s_Pool->free.end(), texture) != 0)
                ADD_FAILURE() << "a filter got a texture that is back in the pool";
        // Source and destination must differ, since a texture can't be read while it is drawn
        // into. Null is let through because a refused texture followed by the back buffer gives
        // null for both.
        EXPECT_TRUE(source == nullptr || source != destination);
        EXPECT_TRUE(IsRunningImageFilter());
        s_Calls->push_back({component, source, destination, source != nullptr ? source->GetTexelHeight() : 0.0f});
    }
    // No test sets s_Material, so the blit draws no quad; what counts here is which target it
    // binds. Pass -1 asks for all passes.
    static void RecordAndBlit(Tovak::Component* component, RenderTexture* source, RenderTexture* destination)
    {
        Record(component, source, destination);
        ImageFilters::Blit(source, destination, s_Material, -1, true);
    }

    // The arguments come in a different order from the fields: ImageFilter takes toLDR before
    // afterOpaque, so mind the swap when adding a flag.
    ImageFilter Effect(int index, bool afterOpaque = false, bool toLDR = false, ImageFilterCallback callback = &Record)
    {
        return ImageFilter{m_Effects[index], callback, toLDR, afterOpaque};
    }

    FilterDevice m_Filters;
    FilterPool m_Pool;
    Camera* m_Camera = nullptr;
    std::vector<Tovak::Component*> m_Effects;
    std::vector<FilterCall> m_Calls;
    static inline std::vector<FilterCall>* s_Calls = nullptr;
    static inline FilterPool* s_Pool = nullptr;
    static inline Tovak::Material* s_Material = nullptr;
};

// Added as 2, 0, 1 the filters must come out as 0, 1, 2: the place of the component on its object
// decides, not the order of adding.
TEST_F(ImageFiltersTest, FiltersKeepComponentOrderAndRemoveEveryEntryOfAnEffect)
{
    ImageFilters& filters = Filters();
    filters.AddImageFilter(Effect(2));
    filters.AddImageFilter(Effect(0));
    filters.AddImageFilter(Effect(1));
    filters.AddImageFilter(Effect(1, true));
    std::vector<Tovak::Component*> order;
    for (const ImageFilter& filter : filters.GetFinalFilters())
        order.push_back(filter.component);
    EXPECT_EQ(order, (std::vector<Tovak::Component*>{m_Effects[0], m_Effects[1], m_Effects[2]}));
    ASSERT_EQ(filters.GetAfterOpaqueFilters().size(), 1u);

    // The same effect twice, removed once: none of it is left in either list.
    filters.AddImageFilter(Effect(1));
    // An entry matches by component and callback, whatever its flags. This one call therefore
    // removes both final entries and the after-opaque one.
    filters.RemoveImageFilter(Effect(1));
    order.clear();
    for (const ImageFilter& filter : filters.GetFinalFilters())
        order.push_back(filter.component);
    EXPECT_EQ(order, (std::vector<Tovak::Component*>{m_Effects[0], m_Effects[2]}));
    EXPECT_TRUE(filters.GetAfterOpaqueFilters().empty());
    // Another callback of the same component is a different filter.
    filters.RemoveImageFilter(Effect(0, false, false, &RecordAndBlit));
    EXPECT_EQ(filters.GetFinalFilters().size(), 2u);
}

// With one filter no texture is needed beyond the camera's two targets, as the filter writes to
// the destination itself.
TEST_F(ImageFiltersTest, OneFinalFilterDrawsFromTheFirstTargetStraightIntoTheDestination)
{
    m_Camera->AddImageFilter(Effect(0, false, false, &RecordAndBlit));
    m_Camera->Render(kRenderFlagSetRenderTarget, nullptr, "");

    ASSERT_EQ(m_Pool.requests.size(), 2u);
    // The first target carries the scene's depth and the second is requested without any.
    EXPECT_EQ(m_Pool.requests[0].depthFormat, 2);
    EXPECT_EQ(m_Pool.requests[1].depthFormat, 0);
    EXPECT_EQ(m_Pool.requests[0].format, kRTFormatARGB32);
    ASSERT_EQ(m_Calls.size(), 1u);
    EXPECT_EQ(m_Calls[0].source, m_Pool.made[0].get());
    EXPECT_EQ(m_Calls[0].destination, nullptr);
    // The render gives both targets back itself, so no explicit release is needed after
    // Camera::Render.
    EXPECT_TRUE(m_Pool.taken.empty());
    EXPECT_EQ(Filters().GetFirstTargetTexture(), nullptr);
    EXPECT_EQ(Filters().GetSecondTargetTexture(), nullptr);
    // The filter's blit went to the back buffer.
    EXPECT_EQ(m_Filters.GetActiveRenderTexture(), nullptr);
}

// Three filters cost one request more than a single one. The images travel from first target to
// temporary, back to the first target and on to the destination, so a longer chain can swap the
// same two.
TEST_F(ImageFiltersTest, ThreeFinalFiltersAlternateTwoTexturesReusingTheFirstTarget)
{
    for (int i = 0; i < 3; ++i)
        m_Camera->AddImageFilter(Effect(i));
    TestRenderTexture destination(480, 320);
    m_Camera->SetTargetTexture(&destination);
    m_Camera->Render(kRenderFlagSetRenderTarget, nullptr, "");

    ASSERT_EQ(m_Pool.requests.size(), 3u);
    ASSERT_EQ(m_Calls.size(), 3u);
    RenderTexture* first = m_Pool.made[0].get();
    RenderTexture* temporary = m_Calls[0].destination;
    EXPECT_EQ(m_Calls[0].source, first);
    EXPECT_NE(temporary, first);
    EXPECT_EQ(m_Calls[1].source, temporary);
    EXPECT_EQ(m_Calls[1].destination, first);
    EXPECT_EQ(m_Calls[2].source, first);
    EXPECT_EQ(m_Calls[2].destination, &destination);
    EXPECT_TRUE(m_Pool.taken.empty());
    // The destination is a local, so the camera has to let go of it before it is destroyed.
    m_Camera->SetTargetTexture(nullptr);
}

TEST_F(ImageFiltersTest, AnHDRToLDRFilterMakesLaterTexturesLDRAndNeverHandsOutAReleasedSource)
{
    // After opaque: the second target is LDR.
    Filters().AddImageFilter(Effect(0, true, true));
    Filters().Prepare(false, true);
    ASSERT_EQ(m_Pool.requests.size(), 2u);
    // The scene is drawn in HDR into the first target; the filter converts while writing the
    // second, so that one can already be LDR.
    EXPECT_EQ(m_Pool.requests[0].format, kRTFormatHDR);
    EXPECT_EQ(m_Pool.requests[1].format, kRTFormatARGB32);
    Filters().ReleaseTargets();
    // Taken out so that the second half starts with final filters alone.
    Filters().RemoveImageFilter(Effect(0, true, true));

    // Final chain in HDR whose first filter turns it LDR: its HDR source goes back to the pool
    // at once, and the pool hands it out again for the next destination.
    Filters().AddImageFilter(Effect(0, false, true));
    Filters().AddImageFilter(Effect(1));
    Filters().AddImageFilter(Effect(2));
    // Clearing the log makes requests 0 and 1 the two targets and request 2 the first one made by
    // the chain.
    m_Pool.requests.clear();
    Filters().Prepare(true, true);
    RenderTexture* first = Filters().GetFirstTargetTexture();
    Filters().DoRender(nullptr, true, false, false, true);
    ASSERT_EQ(m_Calls.size(), 3u);
    EXPECT_EQ(m_Calls[0].source, first);
    EXPECT_EQ(m_Pool.requests[2].format, kRTFormatARGB32);
    EXPECT_EQ(m_Calls[1].source, m_Calls[0].destination);
    // The critical check: the pool is eager to hand out the released source again, and a release
    // at the wrong moment would make a filter read and write the same texture.
    EXPECT_NE(m_Calls[1].destination, m_Calls[1].source);
    EXPECT_EQ(m_Calls[2].destination, nullptr);
    EXPECT_TRUE(m_Pool.taken.empty());
}

// Prepare uses up the two requests that succeed, so the first filter's destination is refused. It
// still runs, with null, and the next filter gets that null as its source. Its own null
// destination is the one passed to DoRender.
TEST_F(ImageFiltersTest, AFilterWhoseDestinationCannotBeHadGetsNull)
{
    Filters().AddImageFilter(Effect(0));
    Filters().AddImageFilter(Effect(1));
    m_Pool.refuseAfter = 2;
    Filters().Prepare(true, false);
    Filters().DoRender(nullptr, true, false, false, false);
    ASSERT_EQ(m_Calls.size(), 2u);
    EXPECT_NE(m_Calls[0].source, nullptr);
    EXPECT_EQ(m_Calls[0].destination, nullptr);
    EXPECT_EQ(m_Calls[1].source, nullptr);
    EXPECT_TRUE(m_Pool.taken.empty());
}

// The second target has no depth of its own, yet transparent objects are drawn there after the
// opaque filters. The blit must therefore pair its colour surface with the first target's depth,
// or they would not be hidden by the opaque scene.
TEST_F(ImageFiltersTest, BlitIntoTheStageDestinationKeepsTheSourceDepthSurface)
{
    Filters().AddImageFilter(Effect(0, true, false, &RecordAndBlit));
    Filters().AddImageFilter(Effect(1, false, false, &RecordAndBlit));
    Filters().Prepare(true, false);
    RenderTexture* first = Filters().GetFirstTargetTexture();
    RenderTexture* second = Filters().GetSecondTargetTexture();
    ASSERT_TRUE(RenderTexture::SetActive(first));
    // Drops the bindings made while preparing, so the last one left belongs to the stage.
    m_Filters.targets.clear();
    m_Camera->GetRenderLoop().RenderImageFiltersStage(nullptr, true);

    // Of the two filters just the after-opaque one runs in this stage; the final one stays for
    // later.
    ASSERT_EQ(m_Calls.size(), 1u);
    EXPECT_EQ(m_Calls[0].destination, second);
    ASSERT_FALSE(m_Filters.targets.empty());
    EXPECT_EQ(m_Filters.targets.back().first, second->GetColorSurfaceHandle());
    EXPECT_EQ(m_Filters.targets.back().second, first->GetDepthSurfaceHandle());
    EXPECT_EQ(Filters().GetFinalTarget(), second);
    // The transparent objects go on in the second target.
    EXPECT_EQ(m_Camera->GetCurrentTargetTexture(), second);

    // Outside a filter the same texture is bound with its own (absent) depth surface.
    RenderTexture::SetActive(nullptr);
    // The depth is borrowed for the filter stage only: bound by itself, the texture gets its own
    // depth handle, which is null.
    SetRenderTargetForFilter(second, 0);
    EXPECT_EQ(m_Filters.targets.back().second, second->GetDepthSurfaceHandle());
    // This test never reaches the final stage that would return the targets, so it does so itself.
    Filters().ReleaseTargets();
}

// Rendering twice shows that the error is not repeated each frame. The pool must see no request
// either, as the support check comes before any target is taken.
TEST_F(ImageFiltersTest, WithoutNPOTRenderTexturesFiltersAreSkippedWithOneError)
{
    GetGraphicsCaps().hasNPOTRenderTextures = false;
    m_Camera->AddImageFilter(Effect(0));
    LogCapture log;
    m_Camera->Render(kRenderFlagSetRenderTarget, nullptr, "");
    m_Camera->Render(kRenderFlagSetRenderTarget, nullptr, "");
    EXPECT_TRUE(m_Calls.empty());
    EXPECT_TRUE(m_Pool.requests.empty());
    EXPECT_EQ(log.Count("can't use image filters (npot-RT are not supported or RT are disabled completely)"), 1u);
}

// A multisampled back buffer resolves the scene itself: the camera draws to the screen, and the
// final stage copies the camera's rect of it into the first target for the filters.
TEST_F(ImageFiltersTest, WithAMultisampledBackBufferTheSceneIsGrabbedFromTheScreen)
{
    QualitySettings* quality = NewTestObject<QualitySettings>();
    quality->ResetDefaults();
    // All levels are changed, so the result does not depend on which one is current.
    for (QualitySetting& level : quality->GetQualitySettings())
        level.m_AntiAliasing = 4;
    GameManager* previous = GetManagerPtrFromContext(kQualitySettings);
    SetManagerInContext(kQualitySettings, quality);
    GetGraphicsCaps().hasMultiSample = true;
    // Sampling from the top down is the case where a render texture may need a flip, which makes
    // the check of the texel height below meaningful.
    m_Filters.SetTextureCoordsBottomUp(false);
    m_Camera->SetNormalizedViewportRect(Rectf(0.25f, 0.0f, 0.5f, 1.0f));
    m_Camera->AddImageFilter(Effect(0));
    m_Camera->Render(kRenderFlagSetRenderTarget, nullptr, "");

    ASSERT_EQ(m_Calls.size(), 1u);
    RenderTexture* first = m_Pool.made[0].get();
    EXPECT_EQ(m_Calls[0].source, first);
    EXPECT_EQ(m_Calls[0].destination, nullptr);
    // Grabbed the right way up: no flip for the filter.
    EXPECT_GT(m_Calls[0].sourceTexelHeight, 0.0f);
    const auto grabs = m_Filters.Slot(GfxSlot::GrabIntoRenderTexture);
    ASSERT_EQ(grabs.size(), 1u);
    // The grabbed rect is in pixels of the 480 by 320 screen: x = 0.25 * 480 = 120, width = 0.5 *
    // 480 = 240 and the full height of 320.
    EXPECT_EQ(grabs[0], (std::vector<double>{120, 0, 240, 320}));
    EXPECT_TRUE(m_Pool.taken.empty());

    // The previous manager goes back into the context first, so that it never points at the
    // destroyed settings.
    SetManagerInContext(kQualitySettings, previous);
    DestroySingleObject(quality);
}

// Adds a real shader scene and a material with two passes, so the number of recorded quads tells
// how many passes a blit drew.
class BlitTest : public ImageFiltersTest
{
protected:
    void SetUp() override
    {
        ImageFiltersTest::SetUp();
        m_Shaders.Begin();
        LogCapture quiet;
        m_Material = Tovak::Material::CreateMaterialFromText(
            "Shader \"TwoPasses\" { Properties { _MainTex (\"Base\", 2D) = \"white\" {} } "
            "SubShader { Pass { SetTexture [_MainTex] { combine texture } } Pass { } } }",
            0);
        ASSERT_NE(m_Material, nullptr);
        // Marks the source as stored upside down; the flip shows when the device samples from the
        // top down.
        m_Source.texture.SetTexelSizeYFlipped(true);
    }
    void TearDown() override
    {
        // The shader scene was begun after the base setup, so it ends before the base teardown.
        m_Shaders.End();
        ImageFiltersTest::TearDown();
    }
    int Count(int slot) const { return static_cast<int>(m_Filters.Slot(slot).size()); }

    ShaderScene m_Shaders;
    Tovak::Material* m_Material = nullptr;
    TestRenderTexture m_Source{64, 32};
};

TEST_F(BlitTest, PassNumbersOutsideTheMaterialDrawNothing)
{
    LogCapture log;
    struct Case
    {
        int pass;
        int quads;
        bool error;
    };
    // Passes 0 and 1 exist. -1 draws both, which gives two quads, and 1 draws one. Past the end at
    // 2, or below -1, nothing is drawn and an error is logged.
    for (const Case& c : {Case{-1, 2, false}, Case{1, 1, false}, Case{2, 0, true}, Case{-2, 0, true}})
    {
        m_Filters.ClearCalls();
        log.Clear();
        ImageFilters::Blit(&m_Source, nullptr, m_Material, c.pass, true);
        EXPECT_EQ(Count(GfxSlot::ImmediateBegin), c.quads) << c.pass;
        EXPECT_EQ(log.Count("Invalid pass number for Graphics.Blit"), c.error ? 1u : 0u) << c.pass;
    }
    // The blit leaves its source behind in the material as _MainTex, so the material still refers
    // to it after the call.
    EXPECT_EQ(m_Material->GetTexture([] {
        FastPropertyName name;
        name.Init("_MainTex");
        return name;
    }()),
              &m_Source);

    // A null material draws nothing and says nothing.
    m_Filters.ClearCalls();
    log.Clear();
    ImageFilters::Blit(&m_Source, nullptr, nullptr, -1, true);
    EXPECT_EQ(Count(GfxSlot::ImmediateBegin), 0);
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(BlitTest, FullScreenQuadCornersAndTheFlipOfATopDownSource)
{
    struct Case
    {
        bool bottomUp;
        std::vector<double> v;
    };
    // Sampled bottom-up (both GL devices) a render texture is never flipped.
    for (const Case& c : {Case{true, {0, 1, 1, 0}}, Case{false, {1, 0, 0, 1}}})
    {
        // The texture is marked flipped in both cases, so the device's direction alone decides
        // whether v is turned over.
        m_Filters.SetTextureCoordsBottomUp(c.bottomUp);
        TestRenderTexture source(16, 16);
        source.texture.SetTexelSizeYFlipped(true);
        m_Filters.ClearCalls();
        ImageFilters::Blit(&source, nullptr, m_Material, 0, false);
        const auto coords = m_Filters.Slot(GfxSlot::ImmediateTexCoordAll);
        const auto vertices = m_Filters.Slot(GfxSlot::ImmediateVertex);
        ASSERT_EQ(coords.size(), 4u);
        ASSERT_EQ(vertices.size(), 4u);
        // Corners run lower left, upper left, upper right, lower right. Unflipped, v equals y and
        // reads 0, 1, 1, 0; flipped it is 1 - y, hence 1, 0, 0, 1, while u stays the same.
        const double corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(vertices[i], (std::vector<double>{corners[i][0], corners[i][1], 0.1f})) << i;
            EXPECT_EQ(coords[i][0], corners[i][0]) << i;
            EXPECT_EQ(coords[i][1], c.v[i]) << c.bottomUp << " corner " << i;
        }
        EXPECT_EQ(m_Filters.Slot(GfxSlot::ImmediateBegin), (std::vector<std::vector<double>>{{2}}));
    }
}

TEST_F(BlitTest, MultiTapCoordinatesForNoneAndForMoreUnitsThanTheDeviceHas)
{
    FastPropertyName blurOffsets;
    blurOffsets.Init("_BlurOffsets");
    m_Filters.SetTextureCoordsBottomUp(false);
    m_Source.texture.SetTexelSizeYFlipped(true);
    // No offsets is a valid call: both passes still draw their four corners, 8 vertices, but
    // without texture coordinates.
    ImageFilters::BlitMultiTap(&m_Source, nullptr, m_Material, nullptr, 0);
    EXPECT_EQ(Count(GfxSlot::ImmediateTexCoord), 0);
    EXPECT_EQ(Count(GfxSlot::ImmediateVertex), 8);
    const Vector4f* none = m_Material->GetProperties().FindVector(blurOffsets);
    ASSERT_NE(none, nullptr);
    // The material's vector is written even without offsets, so values from an earlier blit can't
    // linger.
    EXPECT_EQ(*none, Vector4f(0.0f, 0.0f, 0.0f, 1.0f));

    std::vector<Vector2f> offsets;
    for (int i = 0; i < 10; ++i)
        offsets.emplace_back(static_cast<float>(i), 2.0f);
    m_Filters.ClearCalls();
    ImageFilters::BlitMultiTap(&m_Source, nullptr, m_Material, offsets.data(), static_cast<int>(offsets.size()));
    const auto coords = m_Filters.Slot(GfxSlot::ImmediateTexCoord);
    // Ten offsets are cut to the device's 8 texture units: 2 passes * 4 corners * 8 units = 64
    // coordinates. Going past the last unit is what the loop below rules out.
    ASSERT_EQ(coords.size(), 2u * 4u * 8u);
    for (const auto& coord : coords)
        EXPECT_LT(coord[0], 8);
    // Unit 3 at the first corner of a flipped source: (0 + 3 / 64, 1 - 2 / 32).
    EXPECT_FLOAT_EQ(coords[3][1], 3.0f / 64.0f);
    // Each recorded call holds unit, u and v. Offsets count in texels of the 64 by 32 source, so
    // (3, 2) gives u = 0.046875; on a flipped source the v offset is subtracted from 1, which
    // gives 0.9375.
    EXPECT_FLOAT_EQ(coords[3][2], 1.0f - 2.0f / 32.0f);
}

// A missing copy shader must be harmless: both calls return without a quad, and the second stays
// silent because the message is logged once.
TEST_F(BlitTest, CopyWithoutTheBuiltinShaderReportsOnceAndDrawsNothing)
{
    LogCapture log;
    ImageFilters::BlitCopy(&m_Source, nullptr);
    ImageFilters::BlitCopy(&m_Source, nullptr);
    EXPECT_EQ(Count(GfxSlot::ImmediateBegin), 0);
    EXPECT_EQ(log.Count("The built-in shader Internal-BlitCopy.shader is missing: image copies draw nothing"), 1u);
}
} // namespace
