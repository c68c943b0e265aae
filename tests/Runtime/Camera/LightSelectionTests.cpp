/*
 * Places lights around one box-shaped object and checks which of them reach it and whether each
 * becomes the main light, a pixel light, a vertex light or part of the spherical harmonics. The
 * fixture runs the order the code needs: end the old culling, rank the main light, set up the
 * camera data, start a new search, then compute the object's light block. The resulting blocks are
 * inspected directly or sent to a fake device, whose recorded shader values and calls are compared
 * with hand-worked numbers. The last test joins this path to the light probes of the scene.
 */
#include "Runtime/Camera/SceneTestSupport.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/MemoryBlock.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Threads/JobScheduler.h"
#include "tools/DataBuilder/LightProbeCells.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Shared scene: a camera at z = -10 looking along +z with its far plane at 100, and a node whose
// box reaches one unit each way from the origin. A light at depth z therefore has view depth z +
// 10.
class LightSelectionTest : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        m_Settings = NewTestObject<RenderSettings>();
        SetManagerInContext(kRenderSettings, m_Settings);
        // Black ambient light keeps the harmonics at zero, so a non-zero sh value in a test comes
        // from a light unless the test passes its own ambient colour.
        m_Settings->SetAmbientLight(ColorRGBAf(0, 0, 0, 0));
        m_Camera = NewCamera("Cam");
        m_Camera->GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, -10.0f));
        m_Camera->SetFar(100.0f);
        m_Renderer.layer = 0;
        m_Node.renderer = &m_Renderer;
        m_Node.transformInfo.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        m_Node.transformInfo.localAABB = m_Node.transformInfo.worldAABB;
    }
    void TearDown() override
    {
        // The order matters: the light manager lives inside m_Settings, so culling is ended and
        // the scene torn down before the settings are destroyed. The shader keywords are global
        // and are reset so that VERTEXLIGHT_ON cannot leak into another test.
        Manager().EndLightCulling();
        SceneFixture::TearDown();
        DestroySingleObject(m_Settings);
        SetManagerInContext(kRenderSettings, nullptr);
        GlobalShaderKeywords.Reset();
    }
    LightManager& Manager() { return m_Settings->GetLightManager(); }

    // Every light has range 20, which the distances in the tests are chosen around.
    // TransformChanged is called by hand after the move, and tests that rotate a light later call
    // it again.
    Light* NewLight(int type, const Vector3f& position, float intensity, int renderMode = kLightRenderModeAuto)
    {
        Tovak::GameObject* gameObject = CreateGameObject("L", "Transform", "Light", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        Light* light = gameObject->QueryComponent<Light>();
        light->SetType(type);
        light->SetRange(20.0f);
        light->SetIntensity(intensity);
        light->SetRenderMode(renderMode);
        gameObject->QueryComponent<Transform>()->SetPosition(position);
        light->TransformChanged();
        return light;
    }
    // Can be called repeatedly within a test, since it ends the previous search before starting
    // the next. The search runs synchronously, so the active lights are ready on return.
    void Cull()
    {
        Manager().EndLightCulling();
        // Render modes set after a light was listed reach the main-light ranking here.
        Manager().RecalculateMainLight();
        SetupShadowCameraData(*m_Camera, m_Camera->GetPosition(), m_Data);
        Manager().StartLightCulling(m_Data, false);
    }
    // Runs a fresh cull and returns the new block inside m_Output, located by its offset. The
    // tests finish reading one block before asking for the next, so they do not depend on the
    // storage staying in place.
    const ForwardLightsBlock& Forward(int pixelLightCount, bool lightmapped = false, bool noPixelLights = false,
                                      const ColorRGBAf& ambient = ColorRGBAf(0, 0, 0, 0))
    {
        Cull();
        const size_t offset = CalculateForwardLights(Manager(), m_Node, lightmapped, false, false, pixelLightCount,
                                                     noPixelLights, ambient, m_Output, m_Scratch);
        return *m_Output.At<ForwardLightsBlock>(offset);
    }
    // Copies the light pointers out, so that the list can be compared as a whole, including its
    // order.
    static std::vector<const Light*> Pixel(const ForwardLightsBlock& block)
    {
        return std::vector<const Light*>(block.GetLights(), block.GetLights() + block.pixelCount);
    }
    static std::vector<const Light*> Vertex(const ForwardLightsBlock& block)
    {
        return std::vector<const Light*>(block.GetVertexLights(), block.GetVertexLights() + block.vertexCount);
    }
    // Reads back the vector the fake device holds for a built-in name, which shows what the setup
    // functions really sent to the shaders.
    Vector4f Builtin(const char* name)
    {
        int index = -1;
        EXPECT_TRUE(BuiltinShaderParamNames::FindVector(name, index)) << name;
        return m_Device.GetBuiltinParamValues().vectors[index];
    }

    RenderSettings* m_Settings = nullptr;
    Camera* m_Camera = nullptr;
    FakeRenderer m_Renderer;
    VisibleNode m_Node;
    ShadowCameraData m_Data;
    MemoryBlock m_Output{64};
    MemoryBlock m_Scratch{16};
};

TEST_F(LightSelectionTest, ActiveLightSearchClassifiesDirectionalSpotAndPoint)
{
    Light* sun = NewLight(kLightDirectional, Vector3f(0, 0, 0), 1.0f);
    Light* point = NewLight(kLightPoint, Vector3f(0, 0, 5), 1.0f);
    Light* behind = NewLight(kLightPoint, Vector3f(0, 0, -60), 1.0f);
    Light* masked = NewLight(kLightPoint, Vector3f(0, 0, 5), 1.0f);
    // With an empty culling mask the light matches no layer and is left out of the list
    // altogether, hence four entries for five lights. Lights that are merely out of view stay
    // listed with visible set to false.
    masked->SetCullingMask(0);
    // A spot beyond the far plane, pointing further away.
    Light* farSpot = NewLight(kLightSpot, Vector3f(0, 0, 150), 1.0f);
    Cull();
    EXPECT_TRUE(Manager().IsCullingStarted());
    EXPECT_TRUE(Manager().IsCullingDone());
    const std::vector<ActiveLight>& active = Manager().GetActiveLights();
    ASSERT_EQ(active.size(), 4u);
    EXPECT_EQ(active[0].light, sun);
    EXPECT_TRUE(active[0].visible);
    // A directional light has no position, so it gets depth minus infinity and unbounded extents.
    // Distance can neither hide it nor order it behind another light.
    EXPECT_EQ(active[0].viewDepth, -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isinf(active[0].bounds.m_Extent.x));
    EXPECT_EQ(active[1].light, point);
    EXPECT_TRUE(active[1].visible);
    // The point light at z = 5 is 5 + 10 = 15 units from the camera, and its bounds extend by its
    // range of 20.
    EXPECT_FLOAT_EQ(active[1].viewDepth, 15.0f);
    EXPECT_EQ(active[1].bounds.m_Extent, Vector3f(20.0f, 20.0f, 20.0f));
    EXPECT_EQ(active[2].light, behind);
    // This light reaches from z = -80 to -40, entirely behind the camera at -10.
    EXPECT_FALSE(active[2].visible);
    EXPECT_EQ(active[3].light, farSpot);
    EXPECT_FALSE(active[3].visible);
    // The spot's depth is 150 + 10 = 160, past the far plane at 100, and its cone points further
    // away, so no part of it comes back into view.
    EXPECT_FLOAT_EQ(active[3].viewDepth, 160.0f);

    Manager().EndLightCulling();
    EXPECT_FALSE(Manager().IsCullingStarted());
    EXPECT_FALSE(Manager().IsCullingDone());
    EXPECT_TRUE(Manager().GetActiveLights().empty());
}

TEST_F(LightSelectionTest, AsynchronousSearchFillsItsOwnListUntilEnd)
{
    NewLight(kLightDirectional, Vector3f(0, 0, 0), 1.0f);
    // The asynchronous search runs on the job scheduler, so this must exist before
    // StartLightCulling is called with true.
    CreateJobScheduler(GetProcessorCount());
    SetupShadowCameraData(*m_Camera, m_Camera->GetPosition(), m_Data);
    Manager().StartLightCulling(m_Data, true);
    EXPECT_TRUE(Manager().IsCullingStarted());
    EXPECT_TRUE(Manager().IsCullingAsynchronous());
    // An asynchronous search is not reported as done before EndLightCulling, however quickly the
    // workers finish. Until then its results stay out of the list that GetActiveLights returns.
    EXPECT_FALSE(Manager().IsCullingDone());
    EXPECT_TRUE(Manager().GetActiveLights().empty());
    // Culling ends before the scheduler is destroyed, so that no job of this search is left when
    // its workers go away.
    Manager().EndLightCulling();
    EXPECT_FALSE(Manager().IsCullingStarted());
    EXPECT_FALSE(Manager().IsCullingAsynchronous());
    DestroyJobScheduler();
}

TEST_F(LightSelectionTest, SpotConeAndPointSphereDecideWhoReachesTheObject)
{
    // The object at the origin; one spot aimed at it from above, one aimed away.
    Light* towards = NewLight(kLightSpot, Vector3f(0, 5, 0), 1.0f);
    // A quarter turn about x takes the default direction +z to -y. From (0, 5, 0) the cone then
    // points straight down at the object, while the opposite turn below points it up and away.
    towards->GetGameObject()->QueryComponent<Transform>()->SetRotation(
        AxisAngleToQuaternion(Vector3f(1, 0, 0), 1.5707964f));
    towards->TransformChanged();
    Light* away = NewLight(kLightSpot, Vector3f(0, 5, 0), 1.0f);
    away->GetGameObject()->QueryComponent<Transform>()->SetRotation(
        AxisAngleToQuaternion(Vector3f(1, 0, 0), -1.5707964f));
    away->TransformChanged();
    // Its range of 20 ends at z = 10, and the object's box ends at z = 1, so the sphere misses it.
    Light* outOfRange = NewLight(kLightPoint, Vector3f(0, 0, 30), 1.0f);
    (void)outOfRange;
    Cull();
    // The mask 1u is the bit of layer 0, the layer given to the fake renderer.
    const int n = CollectLightsForObject(Manager(), m_Node, 1u, false, m_Scratch);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(m_Scratch.At<ObjectLight>(0)->light, towards);
    // The collected records are dropped here, so that the next calculation starts with empty
    // scratch memory.
    m_Scratch.Clear();

    // The fixed-function fallback: SH zeroed, every light a vertex light.
    const size_t offset = CalculateForwardLights(Manager(), m_Node, false, false, true, 2, false,
                                                 ColorRGBAf(1, 1, 1, 1), m_Output, m_Scratch);
    const ForwardLightsBlock& block = *m_Output.At<ForwardLightsBlock>(offset);
    EXPECT_EQ(block.sh[0], 0.0f);
    EXPECT_EQ(block.pixelCount, 0);
    EXPECT_EQ(Vertex(block), std::vector<const Light*>{towards});
}

TEST_F(LightSelectionTest, FallingAutomaticPointLightsSplitIntoPixelVertexAndSH)
{
    std::vector<Light*> lights;
    // Intensities fall from 1.0 to 0.4 in steps of 0.1 at one shared position, so distance does
    // not affect the ranking and the sorted order equals the creation order.
    for (int i = 0; i < 7; ++i)
        lights.push_back(NewLight(kLightPoint, Vector3f(0, 0, 2), 1.0f - 0.1f * static_cast<float>(i)));
    // Importances fall evenly, so every cross-fade between neighbours is about one half.
    for (int count : {5, 6, 7})
    {
        SCOPED_TRACE(count);
        for (int i = 0; i < 7; ++i)
            lights[i]->SetCullingMask(i < count ? ~0u : 0u);
        const ForwardLightsBlock& block = Forward(2);
        EXPECT_EQ(block.mainLight, nullptr);
        EXPECT_EQ(Pixel(block), (std::vector<const Light*>{lights[0], lights[1]}));
        // With equal steps d between importances the fade is d / (2d + 0.001), just under one
        // half. This is the share the last pixel light keeps.
        EXPECT_NEAR(block.fadeLastPixel, 0.5f, 1e-2f);
        EXPECT_EQ(block.vertexCount, 4);
        // lights[1] appears in both lists: it is the last pixel light, and its faded part is made
        // up by the vertex copy, so that it does not pop when the ranking changes.
        EXPECT_EQ(Vertex(block), (std::vector<const Light*>{lights[1], lights[2], lights[3], lights[4]}));
        // Five lights: k = 4 is the last record, no fade; six or more: light 5's fade.
        EXPECT_NEAR(block.fadeLastVertex, count == 5 ? 1.0f : 0.5f, 1e-2f);
        // Lights 0 to 4 fill the pixel and vertex lists. With a sixth light the harmonics are
        // still expected to be zero; the seventh is the first to bring light into them.
        const bool shHasLight = count == 7;
        EXPECT_EQ(block.sh[0] != 0.0f, shHasLight);
        // The calculation must give all its scratch memory back, since the same block serves the
        // next object.
        EXPECT_EQ(m_Scratch.GetUsedSize(), 0u);
    }
}

TEST_F(LightSelectionTest, RenderModesCookiesVisibilityAndLightmapping)
{
    // Important light with no pixel lights allowed: still a pixel light, unless the shader has
    // no additive pass.
    Light* important = NewLight(kLightPoint, Vector3f(0, 0, 2), 0.5f, kLightRenderModeImportant);
    const ForwardLightsBlock& block = Forward(0);
    EXPECT_EQ(Pixel(block), std::vector<const Light*>{important});
    // The last argument forbids pixel lights, so the important light moves to the vertex list and
    // is not lost.
    const ForwardLightsBlock& noAdd = Forward(0, false, true);
    EXPECT_EQ(noAdd.pixelCount, 0);
    EXPECT_EQ(Vertex(noAdd), std::vector<const Light*>{important});

    // A not-important directional light is never the main light; it goes into the SH.
    important->SetCullingMask(0);
    Light* dull = NewLight(kLightDirectional, Vector3f(0, 0, 0), 1.0f, kLightRenderModeNotImportant);
    const ForwardLightsBlock& sh = Forward(2);
    EXPECT_EQ(sh.mainLight, nullptr);
    EXPECT_EQ(sh.pixelCount + sh.vertexCount, 0);
    // Ambient is black here, so this non-zero value can come only from the directional light.
    EXPECT_NE(sh.sh[0], 0.0f);
    dull->SetCullingMask(0);

    // A pixel candidate outside the view is dropped entirely.
    NewLight(kLightPoint, Vector3f(0, 0, -25), 1.0f, kLightRenderModeImportant);
    // The object is moved to five units from the light, well within its range of 20, so the empty
    // result is not due to distance.
    m_Node.transformInfo.worldAABB = AABB(Vector3f(0, 0, -20), Vector3f(1, 1, 1));
    const ForwardLightsBlock& hidden = Forward(2);
    EXPECT_EQ(hidden.pixelCount + hidden.vertexCount, 0);
    EXPECT_EQ(hidden.sh[0], 0.0f);
}

TEST_F(LightSelectionTest, DirectionalCookieLightIsAPixelLightNeverMain)
{
    Light* cookieLight = NewLight(kLightDirectional, Vector3f(0, 0, 0), 1.0f);
    Texture2D* cookie = NewTestObject<Texture2D>();
    cookie->InitTexture(16, 16, kTexFormatRGBA32, 0, 1);
    m_Objects.push_back(cookie->GetInstanceID());
    // The cookie is what makes the difference: a plain automatic directional light like this one
    // would be ranked as the main light.
    cookieLight->SetCookie(cookie);
    const ForwardLightsBlock& block = Forward(2);
    EXPECT_EQ(block.mainLight, nullptr);
    EXPECT_EQ(Pixel(block), std::vector<const Light*>{cookieLight});
    EXPECT_EQ(block.vertexCount, 0);
}

TEST_F(LightSelectionTest, LightmappedObjectKeepsMainLightOnly)
{
    Light* sun = NewLight(kLightDirectional, Vector3f(0, 0, 0), 1.0f);
    Light* baked = NewLight(kLightPoint, Vector3f(0, 0, 2), 1.0f);
    baked->SetActuallyLightmapped(true);
    baked->SetLightmapping(1);
    // Marked not important, so that it goes to the vertex list and does not compete with the baked
    // light for the single pixel slot.
    Light* vertex = NewLight(kLightPoint, Vector3f(0, 0, 2), 0.2f, kLightRenderModeNotImportant);
    Manager().RecalculateMainLight();
    ASSERT_EQ(Manager().GetMainLight(), sun);
    const ForwardLightsBlock& unlit = Forward(1);
    EXPECT_EQ(unlit.mainLight, sun);
    EXPECT_EQ(Pixel(unlit), std::vector<const Light*>{baked});
    EXPECT_EQ(Vertex(unlit), std::vector<const Light*>{vertex});

    // The same scene with the object lightmapped: the baked point light is left out, because its
    // light is already in the lightmap, and the vertex list is empty.
    const ForwardLightsBlock& lit = Forward(1, true);
    EXPECT_EQ(lit.mainLight, sun);
    // A realtime-only main light on a lightmapped object is considered again as a pixel light.
    EXPECT_EQ(Pixel(lit), std::vector<const Light*>{sun});
    EXPECT_EQ(lit.vertexCount, 0);
    EXPECT_EQ(lit.sh[3], 0.0f);
}

TEST_F(LightSelectionTest, CrossFadeRulesAndThePinnedQuirks)
{
    float fade = -1.0f;
    const float falling[4] = {3.0f, 2.0f, 1.0f, 0.0f};
    // A fade needs a neighbour on each side, so the first and the last position are refused.
    EXPECT_FALSE(CrossFadeFactor(falling, 4, 0, fade));
    EXPECT_FALSE(CrossFadeFactor(falling, 4, 3, fade));
    // (2 - 1) / (3 - 1 + 0.001) is about 0.4998. The small constant keeps the divisor above zero
    // when the neighbours are equal.
    ASSERT_TRUE(CrossFadeFactor(falling, 4, 1, fade));
    EXPECT_NEAR(fade, 0.5f, 1e-3f);
    const float apart[3] = {1001.0f, 1.0f, 0.5f};
    // The formula would give only about 0.5 / 1000 here. So small a factor is refused, and the
    // caller goes without a fade.
    EXPECT_FALSE(CrossFadeFactor(apart, 3, 1, fade));

    // The cut-off light is directional: it goes into the SH at 1 - f, yet the first vertex
    // light (another light) is still dimmed by 1 - fadeLastPixel. And fadeLastVertex is taken at
    // k = pixelCount + vertexCount - 1 = 2 of the sorted list although the main light was
    // skipped, so it is c's fade rather than d's.
    Light* sun = NewLight(kLightDirectional, Vector3f(0, 0, 0), 1.0f);
    sun->SetShadowType(1);
    Light* cut = NewLight(kLightDirectional, Vector3f(0, 0, 0), 0.5f);
    Light* c = NewLight(kLightPoint, Vector3f(0, 0, 2), 0.4f);
    Light* d = NewLight(kLightPoint, Vector3f(0, 0, 2), 0.1f);
    // The expected importances in sorted order: the shadowed sun is lifted from 1 to 16, the
    // second directional light counts with its plain intensity, and the point lights with 0.8 of
    // theirs at this distance.
    const float importance[4] = {16.0f, 0.5f, 0.4f * 0.8f, 0.1f * 0.8f};
    const ForwardLightsBlock& block = Forward(1);
    EXPECT_EQ(block.mainLight, sun);
    EXPECT_EQ(Pixel(block), std::vector<const Light*>{cut});
    EXPECT_EQ(Vertex(block), (std::vector<const Light*>{c, d}));
    // (0.5 - 0.32) / (16 - 0.32 + 0.001) is about 0.0115, so the cut-off pixel light keeps hardly
    // anything and most of it goes into the harmonics.
    const float f = (importance[1] - importance[2]) / (importance[0] - importance[2] + 0.001f);
    EXPECT_NEAR(block.fadeLastPixel, f, 1e-4f);
    EXPECT_NE(block.sh[0], 0.0f);
    // (0.32 - 0.08) / (0.5 - 0.08 + 0.001) is about 0.57.
    const float vertexFade = (importance[2] - importance[3]) / (importance[1] - importance[3] + 0.001f);
    EXPECT_NEAR(block.fadeLastVertex, vertexFade, 1e-4f);

    SetupForwardBaseLights(block);
    // Colours go to the shader at twice the intensity. The first vertex light gets 0.8 * (1 -
    // 0.0115), about 0.791, and the last one 0.2 * 0.57, about 0.114.
    EXPECT_NEAR(Builtin("tovak_LightColor0").x, 0.4f * 2.0f * (1.0f - f), 1e-4f);
    EXPECT_NEAR(Builtin("tovak_LightColor1").x, 0.1f * 2.0f * vertexFade, 1e-4f);
}

TEST_F(LightSelectionTest, SHOfAmbientAndOneDirectionalLightAgainstDoubleProjection)
{
    // Without lights only the ambient term is projected. The constant part of each shader vector,
    // w, must give back the 0.5 that went in, so projection and shader scaling have to cancel.
    const ForwardLightsBlock& ambient = Forward(2, false, false, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    SetSHConstants(ambient.sh);
    for (const char* name : {"tovak_SHAr", "tovak_SHAg", "tovak_SHAb"})
        EXPECT_NEAR(Builtin(name).w, 0.5f, 1e-5f) << name;

    Light* light = NewLight(kLightDirectional, Vector3f(0, 0, 0), 0.7f);
    light->SetColor(ColorRGBAf(0.2f, 0.4f, 0.8f, 1.0f));
    float sh[27] = {};
    AddLightToSH(m_Node, *light, sh, 1.0f);
    // The light faces +z, so the direction towards it is -z.
    const double x = 0.0, y = 0.0, z = -1.0;
    // The nine basis functions written out in double precision for the direction (x, y, z). At z =
    // -1 only entries 0, 2 and 6 are non-zero, so an error in sign or order shows up at once.
    const double basis[9] = {0.2820948, -0.48860252 * y, 0.48860252 * z, -0.48860252 * x, 1.0925485 * x * y,
                             -1.0925485 * y * z, 0.9461747 * (z * z - 1.0 / 3.0), -1.0925485 * x * z,
                             0.54627424 * (x * x - y * y)};
    const double color[3] = {0.2, 0.4, 0.8};
    // sh is stored by basis function first and colour channel second. The first value, for
    // example, is 0.2820948 * 0.2 * 0.7 * 2 * 2.956793, about 0.2335.
    for (int k = 0; k < 9; ++k)
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(sh[k * 3 + ch], basis[k] * color[ch] * 0.7 * 2.0 * 2.956793, 1e-5) << k << " " << ch;
}

TEST_F(LightSelectionTest, ForwardBaseSetupFillsSlotsAndSwitchesTheKeyword)
{
    Light* sun = NewLight(kLightDirectional, Vector3f(0, 0, 0), 1.0f);
    Light* a = NewLight(kLightPoint, Vector3f(1, 2, 3), 1.0f, kLightRenderModeNotImportant);
    Light* b = NewLight(kLightPoint, Vector3f(4, 5, 6), 0.5f, kLightRenderModeNotImportant);
    Manager().RecalculateMainLight();
    const int keyword = GetShaderKeywordIndex("VERTEXLIGHT_ON");
    const ForwardLightsBlock& block = Forward(2);
    ASSERT_EQ(Vertex(block), (std::vector<const Light*>{a, b}));
    SetupForwardBaseLights(block);
    EXPECT_TRUE(GlobalShaderKeywords.IsEnabled(keyword));
    // Each vector holds one coordinate of four lights, not one light's position: x is 1 for a and
    // 4 for b, and the two unused slots are zero.
    EXPECT_EQ(Builtin("tovak_4LightPosX0"), Vector4f(1, 4, 0, 0));
    EXPECT_EQ(Builtin("tovak_4LightPosZ0"), Vector4f(3, 6, 0, 0));
    // An unused slot gets attenuation 1, not 0, and contributes nothing because its colour is
    // black.
    EXPECT_FLOAT_EQ(Builtin("tovak_4LightAtten0").z, 1.0f);
    EXPECT_FLOAT_EQ(Builtin("tovak_LightColor0").x, 2.0f);
    EXPECT_FLOAT_EQ(Builtin("tovak_LightColor1").x, 1.0f);
    EXPECT_EQ(Builtin("tovak_LightColor2"), Vector4f(0, 0, 0, 0));
    // The sun shines along +z, so the vector towards it is (0, 0, -1). The w of 0 marks a
    // direction, not a position.
    EXPECT_EQ(Builtin("_WorldSpaceLightPos0"), Vector4f(0, 0, -1, 0));
    (void)sun;

    // No vertex lights: the keyword goes off and the vectors keep their values; no main light:
    // its colour is cleared.
    ForwardLightsBlock empty{};
    // The fades are set to 1, meaning no dimming, because the zeroed block would otherwise hold 0
    // for both.
    empty.fadeLastPixel = empty.fadeLastVertex = 1.0f;
    SetupForwardBaseLights(empty);
    EXPECT_FALSE(GlobalShaderKeywords.IsEnabled(keyword));
    // The old positions remain on the device. That is harmless for shaders that follow the
    // keyword, which is off.
    EXPECT_EQ(Builtin("tovak_4LightPosX0"), Vector4f(1, 4, 0, 0));
    EXPECT_EQ(Builtin("_LightColor0"), Vector4f(0, 0, 0, 0));
}

TEST_F(LightSelectionTest, FixedFunctionLightsFollowTheDeviceMaximum)
{
    std::vector<Light*> lights;
    // Light 0 is marked not important and the others important, so the list below shows that
    // render mode does not filter lights on this path.
    for (int i = 0; i < 6; ++i)
        lights.push_back(NewLight(kLightPoint, Vector3f(0, 0, 2), 1.0f - 0.1f * static_cast<float>(i),
                                  i == 0 ? kLightRenderModeNotImportant : kLightRenderModeImportant));
    for (int maxLights : {4, 8})
    {
        SCOPED_TRACE(maxLights);
        GetGraphicsCaps().maxLights = maxLights;
        // Six lights are offered: a device limit of 4 cuts them to four, and a limit of 8 leaves
        // all six.
        const int expected = maxLights == 4 ? 4 : 6;
        m_Device.ClearCalls();
        SetupVertexLights(6, lights.data());
        EXPECT_EQ(m_Device.CountSlot(GfxSlot::SetLight), expected);
        ASSERT_FALSE(m_Device.GetCalls().empty());
        EXPECT_EQ(m_Device.GetCalls().back().slot, GfxSlot::DisableLights);
        // DisableLights comes last and receives the first unused slot, so lights left over from an
        // earlier object are switched off.
        EXPECT_EQ(m_Device.GetCalls().back().values[0], expected);

        // Render mode and visibility do not matter to the vertex-lit list.
        Cull();
        const size_t offset = CalculateVertexLights(Manager(), m_Node, false, m_Output, m_Scratch);
        // The block for vertex-lit objects starts with its light count as a 32-bit integer.
        EXPECT_EQ(*m_Output.At<std::int32_t>(offset), expected);
    }

    m_Settings->SetAmbientLight(ColorRGBAf(0.4f, 0.6f, 0.8f, 0.3f));
    m_Device.ClearCalls();
    // Null entries are skipped without using up a slot: the two real lights go to slots 0 and 1,
    // and disabling starts at 2.
    Light* withGaps[4] = {nullptr, lights[0], nullptr, lights[1]};
    SetupVertexLightsWithAmbient(withGaps, 4);
    ASSERT_EQ(m_Device.GetSlots(), (std::vector<int>{GfxSlot::SetAmbient, GfxSlot::SetLight, GfxSlot::SetLight,
                                                     GfxSlot::DisableLights}));
    // The ambient colour is halved on its way to the device, 0.4 to 0.2, while alpha keeps its
    // 0.3.
    EXPECT_NEAR(m_Device.GetCalls()[0].values[0], 0.2, 1e-6);
    EXPECT_NEAR(m_Device.GetCalls()[0].values[3], 0.3, 1e-6);
    EXPECT_EQ(m_Device.GetCalls()[1].values[0], 0);
    EXPECT_EQ(m_Device.GetCalls()[2].values[0], 1);
    EXPECT_EQ(m_Device.GetCalls()[3].values[0], 2);
}
// Probes of the unit cell whose red level grows from 0 at the origin to 3 at (0, 0, 1).
TEST_F(LightSelectionTest, RendererUsingProbesGetsTheirInterpolatedLight)
{
    const std::vector<Vector3f> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::vector<LightProbeCoefficients> coefficients(4);
    for (int p = 0; p < 4; ++p)
        coefficients[static_cast<size_t>(p)].sh[0] = static_cast<float>(p);
    LightProbes* probes = NewTestObject<LightProbes>();
    probes->SetBakedData(positions, coefficients, LightProbeCells::InnerCells(positions, {{0, 1, 2, 3}}), {});
    LightmapSettings* lightmaps = NewTestObject<LightmapSettings>();
    lightmaps->SetLightProbes(probes);
    // The light calculation finds the probes through this registered object, so without it the
    // renderer's flag would have no effect.
    SetManagerInContext(kLightmapSettings, lightmaps);

    Tovak::GameObject* gameObject = CreateGameObject("Probed", "Transform", "TestRenderer", nullptr);
    m_Objects.push_back(gameObject->GetInstanceID());
    TestRenderer* renderer = gameObject->QueryComponent<TestRenderer>();
    renderer->SetUseLightProbes(true);
    m_Node.renderer = renderer;
    // The probes are sampled at the centre of the node's box, so moving the box moves the lookup.
    // The lambda returns plain floats, so nothing refers to the block once the next call replaces
    // it.
    const auto redAt = [&](const Vector3f& position) {
        m_Node.transformInfo.worldAABB = AABB(position, Vector3f(0.1f, 0.1f, 0.1f));
        const ForwardLightsBlock& block = Forward(2, false, false, ColorRGBAf(0.5f, 0, 0, 1));
        SetupForwardBaseLights(block);
        return std::pair<float, float>(block.sh[0], Builtin("tovak_SHAr").w);
    };
    // Dividing by the constant basis function 0.2820948 is the same as multiplying by 3.5449078,
    // so an ambient red of 0.5 adds about 1.772 to sh[0].
    const float ambient = 0.5f * 3.5449078f;
    const auto [low, lowVector] = redAt(Vector3f(0.1f, 0.1f, 0.1f));
    // The weights at this point are 0.7, 0.1, 0.1 and 0.1. Probe 0 has red 0, so the others add
    // 0.1 + 0.2 + 0.3 = 0.6 on top of the ambient term.
    EXPECT_NEAR(low, ambient + 0.1f * 1 + 0.1f * 2 + 0.1f * 3, 1e-4f);
    const auto [high, highVector] = redAt(Vector3f(0.0f, 0.0f, 0.9f));
    // Probe 3 has weight 0.9 and red 3, which adds 2.7; the remaining 0.1 falls on the black probe
    // 0.
    EXPECT_NEAR(high, ambient + 0.9f * 3, 1e-4f);
    EXPECT_GT(highVector, lowVector) << "tovak_SHAr follows the renderer through the probes";
    // The lookup was made on behalf of this renderer, so it now remembers cell 0 as the start of
    // its next walk.
    EXPECT_EQ(renderer->GetLastLightProbeTetIndex(), 0);

    // Without the flag: ambient only.
    renderer->SetUseLightProbes(false);
    EXPECT_NEAR(redAt(Vector3f(0.0f, 0.0f, 0.9f)).first, ambient, 1e-5f);
    // A probe set without cells adds nothing either.
    renderer->SetUseLightProbes(true);
    // The renderer still remembers cell 0, which no longer exists after this call. The lookup must
    // cope with the outdated index and leave the ambient term unchanged.
    probes->SetBakedData(positions, coefficients, {}, {});
    EXPECT_NEAR(redAt(Vector3f(0.0f, 0.0f, 0.9f)).first, ambient, 1e-5f);

    // The node goes back to the fixture's own renderer. The settings are then unregistered before
    // they are destroyed, and the probes they refer to go last, so no step leaves a pointer to a
    // destroyed object in use.
    m_Node.renderer = &m_Renderer;
    SetManagerInContext(kLightmapSettings, nullptr);
    DestroySingleObject(lightmaps);
    DestroySingleObject(probes);
}
} // namespace
