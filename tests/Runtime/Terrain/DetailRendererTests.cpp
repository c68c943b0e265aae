// The detail renderer's frames: which patches it takes, culls and hands the camera, the values of
// its property blocks, and the life of its cached patch meshes.
#include "Runtime/Terrain/DetailRenderer.h"

#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/FloatMath.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/ShaderAssetFixture.h"
#include "Runtime/Terrain/PropertyBlockValues.h"
#include "Runtime/Terrain/TerrainData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Calls DetailRenderer::Render directly and inspects what it leaves behind: the intermediate
// renderers in the camera's list and the per-mode patch caches. The fixture registers minimal
// shaders under the three detail shader names and fills a terrain with billboard grass. A test
// creates the renderer, places the camera and then asks for frames, in that order. Each frame
// deletes the renderers of the one before, so pointers into an earlier frame go stale, while
// cached patches and meshes live on inside the renderer.
std::string DetailShader(const char* name, const std::string& pass = "Pass { }")
{
    return std::string("Shader \"") + name +
           "\" { Properties { _MainTex (\"M\", 2D) = \"white\" {} _Cutoff (\"C\", Float) = 0.5 } SubShader { " + pass +
           " } }";
}

Quaternionf DetailPitchDown(float degrees)
{
    // Dividing by 360 gives half the angle in radians, as a quaternion needs: 90 degrees becomes
    // pi / 4, so x and w are both about 0.7071.
    const float half = degrees * kPI / 360.0f;
    return Quaternionf(std::sin(half), 0.0f, 0.0f, std::cos(half));
}

class DetailRendererTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        EnsureGameObjectTestsInitialized();
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
        m_Time = NewTestObject<TimeManager>();
        // The renderer has no time argument, so the clock reaches it through the manager context.
        SetManagerInContext(kTimeManager, m_Time);
        m_CameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        m_Camera = m_CameraObject->QueryComponent<Camera>();
        m_Camera->SetFov(60.0f);
        m_Camera->SetNear(0.3f);
        m_Camera->SetFar(1000.0f);
        MakeShader(DetailShader("Hidden/TerrainEngine/Details/BillboardWavingDoublePass", m_BillboardPass));
        MakeShader(DetailShader("Hidden/TerrainEngine/Details/Vertexlit"));
        MakeShader(DetailShader("Hidden/TerrainEngine/Details/WavingDoublePass"));

        // 64 x 64 units, 4 x 4 patches of 8 x 8 samples, every sample of every patch one blade.
        m_Data = NewTestObject<TerrainData>();
        m_Data->GetHeightmap().SetResolution(65);
        m_Data->GetHeightmap().SetSize(Vector3f(64.0f, 4.0f, 64.0f));
        DetailDatabase& details = m_Data->GetDetailDatabase();
        details.SetDetailResolution(32, 8);
        m_Blade = NewTestObject<Texture2D>();
        m_Blade->ResetDefaults();
        m_Blade->InitTexture(4, 4, kTexFormatRGBA32, 0, 1);
        DetailPrototype grass;
        grass.prototypeTexture = m_Blade;
        grass.renderMode = kDetailBillboardGrass;
        details.SetDetailPrototypes({grass});
        const std::vector<int> ones(32 * 32, 1);
        details.SetLayers(0, 0, 32, 32, 0, ones.data());
    }
    void TearDown() override
    {
        // This goes through m_Camera, so it must run before the camera object is destroyed.
        ClearEmitted();
        m_Renderer.reset();
        DestroyObjectImmediate(m_CameraObject, true);
        DestroySingleObject(m_Data);
        DestroySingleObject(m_Blade);
        // The flag is global, and a failed ASSERT can leave a test while the world is still
        // playing.
        SetIsWorldPlaying(false);
        // The context lets go of the clock before it is destroyed and so never holds a dead
        // pointer.
        SetManagerInContext(kTimeManager, nullptr);
        DestroySingleObject(m_Time);
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 128.0f, 128.0f));
        ShaderAssetTest::TearDown();
    }
    // The last constructor argument, 3, is the lightmap index that the emitted renderers must
    // report. The returned reference lasts until m_Renderer is replaced or reset.
    DetailRenderer& MakeRenderer(const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        m_Renderer = std::make_unique<DetailRenderer>(m_Data, position, 3);
        return *m_Renderer;
    }
    void ClearEmitted()
    {
        // The list holds plain pointers that nothing else here frees, so each renderer is deleted
        // before the list is emptied.
        for (IntermediateRenderer* renderer : m_Camera->GetIntermediateRenderers())
            delete renderer;
        m_Camera->GetIntermediateRenderers().clear();
    }
    void PlaceCamera(const Vector3f& position, float pitch)
    {
        Transform* transform = m_CameraObject->QueryComponent<Transform>();
        transform->SetPosition(position);
        transform->SetRotation(DetailPitchDown(pitch));
        // The player loop delivers this before the cameras render.
        m_Camera->OnTransformChanged();
    }
    // One frame: last frame's renderers are gone, as after the camera drew them.
    const std::vector<IntermediateRenderer*>& Frame(float distance, float density = 1.0f)
    {
        ClearEmitted();
        m_Renderer->Render(m_Camera, distance, 4, density);
        // The result is the camera's own list, not a copy: a reference kept from one call shows
        // the contents of the next.
        return m_Camera->GetIntermediateRenderers();
    }
    static std::vector<float> Property(const IntermediateRenderer& renderer, const char* name)
    {
        return BlockProperty(renderer.GetCustomPropertiesPtr(), name);
    }
    int CachedEntries() const
    {
        // Empty entries count as well, so zero means that every mode's cache is really cleared.
        int count = 0;
        for (int mode = 0; mode < DetailRenderer::kModeCount; ++mode)
            count += static_cast<int>(m_Renderer->GetPatches(mode).size());
        return count;
    }

    // SetUp builds the billboard shader from this text, so a derived fixture has to change it
    // before calling the base SetUp.
    std::string m_BillboardPass = "Pass { }";
    TimeManager* m_Time = nullptr;
    Tovak::GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    TerrainData* m_Data = nullptr;
    Texture2D* m_Blade = nullptr;
    std::unique_ptr<DetailRenderer> m_Renderer;
};

TEST_F(DetailRendererTest, MaterialsComeFromTheDetailShadersWithTheCutoffAndTheAtlas)
{
    DetailRenderer& renderer = MakeRenderer();
    FastPropertyName cutoff;
    cutoff.Init("_Cutoff");
    for (int mode = 0; mode < DetailRenderer::kModeCount; ++mode)
    {
        Tovak::Material* material = renderer.GetMaterial(mode);
        ASSERT_NE(material, nullptr) << mode;
        EXPECT_EQ(material->GetHideFlags(), 13);
        // The shader's own default is 0.5, so 0.375 can only have been set on the material.
        EXPECT_FLOAT_EQ(material->GetFloat(cutoff), 0.375f);
    }
    // The far corners are about 77 units from here, so a view distance of 100 takes in the whole
    // terrain.
    PlaceCamera(Vector3f(32.0f, 10.0f, -5.0f), 30.0f);
    const std::vector<IntermediateRenderer*>& emitted = Frame(100.0f);
    ASSERT_FALSE(emitted.empty());
    FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    // Blades are drawn from the database's atlas, not from the prototype's own texture.
    EXPECT_EQ(renderer.GetMaterial(0)->GetTexture(mainTex), m_Data->GetDetailDatabase().GetAtlasTexture());
    for (const IntermediateRenderer* r : emitted)
    {
        EXPECT_EQ(r->GetMaterial(0).Resolve(), renderer.GetMaterial(0));
        EXPECT_EQ(r->GetLayer(), 4);
        EXPECT_EQ(r->GetLightmapIndexInt(), 3);
        EXPECT_FALSE(r->GetCastShadows());
        EXPECT_TRUE(r->GetReceiveShadows());
    }
    // Only the billboard mode has meshes: the other caches hold empty entries.
    for (int mode = 1; mode < DetailRenderer::kModeCount; ++mode)
        for (const auto& [key, entry] : renderer.GetPatches(mode))
            EXPECT_TRUE(entry.isEmpty && entry.mesh == nullptr && !entry.isVisible);
}

TEST_F(DetailRendererTest, ThePropertyBlockCarriesDistanceWindAndOrientation)
{
    // Moving the terrain by 100 units separates the two spaces: a camera at world x 132 must show
    // up at terrain x 32.
    MakeRenderer(Vector3f(100.0f, 0.0f, 0.0f));
    PlaceCamera(Vector3f(132.0f, 10.0f, -5.0f), 0.0f);
    const std::vector<IntermediateRenderer*>& emitted = Frame(50.0f);
    ASSERT_FALSE(emitted.empty());
    const IntermediateRenderer& r = *emitted[0];
    // 50 squared is 2500. The same number returns as the reciprocal in the camera position's
    // fourth value.
    EXPECT_EQ(Property(r, "_maxDistanceSqr"), std::vector<float>{2500.0f});
    // In terrain space.
    EXPECT_EQ(Property(r, "_CameraPosition"), (std::vector<float>{32.0f, 10.0f, -5.0f, 1.0f / 2500.0f}));
    const std::vector<float> wave = Property(r, "_WaveAndDistance");
    ASSERT_EQ(wave.size(), 4u);
    EXPECT_FLOAT_EQ(wave[1], 0.5f * 0.4f);
    EXPECT_FLOAT_EQ(wave[2], 0.5f * 6.0f);
    EXPECT_FLOAT_EQ(wave[3], 2500.0f);
    EXPECT_EQ(Property(r, "_WavingTint"), (std::vector<float>{0.7f, 0.6f, 0.5f, 0.0f}));
    // Level camera looking down +z: up is y, right is x.
    const std::vector<float> up = Property(r, "_CameraUp");
    const std::vector<float> right = Property(r, "_CameraRight");
    ASSERT_EQ(up.size(), 4u);
    ASSERT_EQ(right.size(), 4u);
    EXPECT_NEAR(up[1], 1.0f, 1e-5f);
    // Only the axis matters here, so either sign of the right vector is accepted.
    EXPECT_NEAR(std::fabs(right[0]), 1.0f, 1e-5f);
    EXPECT_EQ(up[3], 0.0f);

    // Straight down the projected up vanishes: both vectors are zero.
    PlaceCamera(Vector3f(132.0f, 10.0f, 30.0f), 90.0f);
    // This call deletes the renderer behind r and refills the list behind emitted, so neither of
    // the old names may be used for the first frame any more.
    const std::vector<IntermediateRenderer*>& below = Frame(50.0f);
    ASSERT_FALSE(below.empty());
    EXPECT_EQ(Property(*below[0], "_CameraUp"), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(Property(*below[0], "_CameraRight"), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
}

TEST_F(DetailRendererTest, WindAdvancesOnlyWhileTheWorldPlays)
{
    DetailRenderer& renderer = MakeRenderer();
    PlaceCamera(Vector3f(32.0f, 10.0f, -5.0f), 30.0f);
    // Frames of a fixed 1/20 s, whatever the clock says.
    m_Time->SetCaptureFramerate(20);
    m_Time->Update();
    m_Time->Update();
    const float delta = m_Time->GetDeltaTime();
    // With a zero delta the wind time would stay at zero and the next check would pass without any
    // wind.
    ASSERT_GT(delta, 0.0f);
    SetIsWorldPlaying(true);
    Frame(50.0f);
    // With a delta of 0.05 the expected advance is 0.5 * 0.05 * 0.05 = 0.00125.
    EXPECT_FLOAT_EQ(renderer.GetWindTime(), 0.5f * delta * 0.05f);
    SetIsWorldPlaying(false);
    const float frozen = renderer.GetWindTime();
    Frame(50.0f);
    Frame(50.0f);
    EXPECT_EQ(renderer.GetWindTime(), frozen);
    // The counter also runs while the world stands still: one playing frame and two frozen ones.
    EXPECT_EQ(renderer.GetRenderCounter(), 3);
}

// The patch range around the camera, then the distance test: a camera beyond the terrain's
// corner takes only the corner patches into range, and a view distance of 0 draws only the patch
// whose bounds hold the camera.
TEST_F(DetailRendererTest, RangeAndDistanceDecideWhatIsDrawn)
{
    DetailRenderer& renderer = MakeRenderer();
    // Patches are 16 units wide. In plan the corner patch is 10 units away on both axes, 200
    // squared against a limit of 400; its neighbour is 26 and 10 away, 776 squared, and so out of
    // reach.
    PlaceCamera(Vector3f(-10.0f, 3.0f, -10.0f), 0.0f);
    Frame(20.0f);
    // The cache may also hold patches that are in range but too far to draw, so all entries get
    // the loose bound and only visible ones the tight bound.
    for (const auto& [key, entry] : renderer.GetPatches(0))
    {
        EXPECT_LE(entry.x, 2) << key;
        EXPECT_LE(entry.z, 2) << key;
        if (entry.isVisible)
        {
            EXPECT_EQ(entry.x + entry.z, 0) << key;
        }
    }
    EXPECT_TRUE(renderer.GetPatches(0).count(0) == 1 && renderer.GetPatches(0).at(0).isVisible);

    // Inside patch (1, 2), below the tops of its blades; the first frame there still draws the
    // corner patch that left the range.
    PlaceCamera(Vector3f(24.0f, 0.5f, 36.0f), 0.0f);
    Frame(0.0f);
    const std::vector<IntermediateRenderer*>& emitted = Frame(0.0f);
    ASSERT_EQ(emitted.size(), 1u);
    // Keys are z * 4 + x. Position (24, 36) over 16-unit patches gives x 1 and z 2, hence key 9.
    EXPECT_EQ(emitted[0]->GetMesh(), renderer.GetPatches(0).at(2 * 4 + 1).mesh);
    const std::vector<float> camera = Property(*emitted[0], "_CameraPosition");
    ASSERT_EQ(camera.size(), 4u);
    // The reciprocal of a squared distance of 0 is infinity, and the block passes it on unchanged.
    EXPECT_TRUE(std::isinf(camera[3]));

    // Non-finite distances and a terrain without area never reach an integer conversion.
    for (float distance : {std::numeric_limits<float>::infinity(), std::nanf(""), 1e30f})
        Frame(distance);
    // A width of 0 makes every patch 0 units wide, so a division by the patch size no longer gives
    // a finite number.
    m_Data->GetHeightmap().SetSize(Vector3f(0.0f, 4.0f, 64.0f));
    // The entries of the last frame are drawn once more, then nothing.
    Frame(50.0f);
    EXPECT_TRUE(Frame(50.0f).empty());
    ClearEmitted();
    // Frame always passes m_Camera, so the null camera needs a direct call.
    m_Renderer->Render(nullptr, 50.0f, 0, 1.0f);
    EXPECT_TRUE(m_Camera->GetIntermediateRenderers().empty());
}

TEST_F(DetailRendererTest, ALeavingEntryIsDrawnOnceMoreAndItsMeshLivesUntilTheNextFrame)
{
    DetailRenderer& renderer = MakeRenderer();
    PlaceCamera(Vector3f(4.0f, 3.0f, -2.0f), 10.0f);
    Frame(6.0f);
    ASSERT_TRUE(renderer.GetPatches(0).count(0) == 1);
    // Kept to recognise the mesh by address; it is compared but not dereferenced.
    Mesh* near = renderer.GetPatches(0).at(0).mesh;
    ASSERT_NE(near, nullptr);
    const int liveBefore = renderer.GetLiveMeshCount();
    // Each cached entry owns one live mesh, except the empty ones, whose mesh is null.
    EXPECT_EQ(liveBefore, static_cast<int>(renderer.GetPatches(0).size()) -
                              static_cast<int>(std::count_if(renderer.GetPatches(0).begin(), renderer.GetPatches(0).end(),
                                                             [](const auto& e) { return e.second.mesh == nullptr; })));

    // The camera jumps to the far corner: patch (0, 0) leaves the range but was visible, so it is
    // drawn in this frame with its mesh alive, and only then erased.
    PlaceCamera(Vector3f(60.0f, 3.0f, 60.0f), 10.0f);
    const std::vector<IntermediateRenderer*>& emitted = Frame(6.0f);
    bool drawnAgain = false;
    for (const IntermediateRenderer* r : emitted)
        drawnAgain = drawnAgain || r->GetMesh() == near;
    EXPECT_TRUE(drawnAgain);
    EXPECT_EQ(renderer.GetPatches(0).count(0), 0u);
    // The erased entry's mesh still counts, and patches built around the new position may add to
    // the number.
    EXPECT_GE(renderer.GetLiveMeshCount(), liveBefore);
    // The camera draws now; the next render destroys the mesh.
    std::vector<IntermediateRenderer*> kept = emitted;
    // Cleared without deleting: kept now owns these renderers, so they survive the next Render and
    // can show what became of their mesh. Frame would have deleted them first.
    m_Camera->GetIntermediateRenderers().clear();
    m_Renderer->Render(m_Camera, 6.0f, 4, 1.0f);
    for (IntermediateRenderer* r : kept)
    {
        // A renderer whose mesh has been destroyed reports null. That turns the flag, true until
        // now, to false, which is how the test sees that the mesh is gone.
        if (r->GetMesh() == nullptr)
            drawnAgain = false;
        delete r;
    }
    EXPECT_FALSE(drawnAgain);

    // Unlike a patch that leaves the range, a full reload frees the meshes at once, without
    // waiting for another frame.
    renderer.ReloadAllDetails();
    EXPECT_EQ(renderer.GetLiveMeshCount(), 0);
    EXPECT_EQ(CachedEntries(), 0);
}

TEST_F(DetailRendererTest, ADirtyPatchKeepsItsMeshUntilReloadDirtyDetails)
{
    DetailRenderer& renderer = MakeRenderer();
    PlaceCamera(Vector3f(32.0f, 10.0f, -5.0f), 30.0f);
    Frame(100.0f);
    ASSERT_EQ(renderer.GetPatches(0).count(1), 1u);
    Mesh* before = renderer.GetPatches(0).at(1).mesh;
    // The index into the database's patches is also the cache key: 1 is patch (1, 0).
    m_Data->GetDetailDatabase().GetPatches()[1].dirty = true;
    Frame(100.0f);
    // Rendering alone does not rebuild a dirty patch; the same address shows that the old mesh is
    // still in use.
    EXPECT_EQ(renderer.GetPatches(0).at(1).mesh, before);
    const size_t cached = renderer.GetPatches(0).size();
    renderer.ReloadDirtyDetails();
    EXPECT_EQ(renderer.GetPatches(0).count(1), 0u);
    EXPECT_EQ(renderer.GetPatches(0).size(), cached - 1);
    // The flags belong to the database and are cleared after the reload, which needs them to find
    // the patches to drop.
    m_Data->GetDetailDatabase().ResetDirtyDetails();
    Frame(100.0f);
    EXPECT_EQ(renderer.GetPatches(0).count(1), 1u);
}

class DetailRendererWithoutBillboards : public DetailRendererTest
{
protected:
    void SetUp() override
    {
        // Set first, because the base SetUp turns this text into the shader.
        m_BillboardPass = UnsupportedPass("");
        DetailRendererTest::SetUp();
    }
};

TEST_F(DetailRendererWithoutBillboards, AnUnsupportedBillboardShaderDropsOnlyThatMode)
{
    DetailRenderer& renderer = MakeRenderer();
    PlaceCamera(Vector3f(32.0f, 10.0f, -5.0f), 30.0f);
    EXPECT_TRUE(Frame(100.0f).empty());
    // A mode without a usable shader does not even gather patches, while the others still cache
    // theirs, though with no grass of their own they emit nothing.
    EXPECT_TRUE(renderer.GetPatches(0).empty());
    EXPECT_FALSE(renderer.GetPatches(1).empty());
}

TEST(DetailRendererPool, NodesComeFromOnePoolSizedForTheMapNode)
{
    MemoryPool& pool = DetailRenderer::GetNodePool();
    // A map node stores the int key beside the patch entry, so a block has to hold at least both.
    EXPECT_GE(pool.GetBlockSize(), sizeof(DetailPatchRender) + sizeof(int));
    EXPECT_EQ(&pool, &DetailRenderer::GetNodePool());
}
} // namespace
