// The detail database's prototypes (their cached geometry and texture atlas) and the patch meshes
// it builds from them: counts, placement, determinism, bounds and the budget.
#include "Runtime/Terrain/DetailDatabase.h"

#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Export/PerlinNoise.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/ShaderAssetFixture.h"
#include "Runtime/Terrain/TerrainData.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

namespace
{
// Turns detail prototypes into cached quads or copied meshes whose uvs lie in a shared atlas, then
// scatters them into patch meshes and reads those back. A typical patch test sets the prototypes,
// writes instance counts into a rectangle of samples, builds the patch for one render mode and
// density, and compares vertices, channels or bounds. The prototypes have to be set before the
// counts, because a layer write whose index is past the prototype list is refused. The fixture
// owns the terrain data, textures, prefabs and built meshes, so the tests leave destruction to it.
constexpr const char* kTexturedShader =
    "Shader \"Test/Textured\" { Properties { _MainTex (\"M\", 2D) = \"white\" {} } SubShader { Pass { } } }";

class DetailPatchMeshTest : public ShaderAssetTest
{
protected:
    // The base fixture is set up first and torn down last. The terrain is 32 units wide with 16
    // samples across, so a sample covers 2 units and a patch of 8 samples covers 16.
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        EnsureGameObjectTestsInitialized();
        m_Data = NewTestObject<TerrainData>();
        m_Data->GetHeightmap().SetResolution(33);
        m_Data->GetHeightmap().SetSize(Vector3f(32.0f, 4.0f, 32.0f));
        // 2 x 2 patches of 8 x 8 samples.
        Details().SetDetailResolution(16, 8);
        m_Blade = NewTexture(4, 4);
    }
    // Built meshes and prefabs go first, then the terrain data, and the textures its prototypes
    // refer to only after it. A mesh or texture destroyed by a test itself would be destroyed a
    // second time here.
    void TearDown() override
    {
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
        for (Tovak::GameObject* object : m_Objects)
            DestroyObjectImmediate(object, true);
        DestroySingleObject(m_Data);
        for (Object* object : m_Owned)
            DestroySingleObject(object);
        ShaderAssetTest::TearDown();
    }
    DetailDatabase& Details() { return m_Data->GetDetailDatabase(); }
    Texture2D* NewTexture(int width, int height)
    {
        Texture2D* texture = NewTestObject<Texture2D>();
        texture->ResetDefaults();
        texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1);
        std::vector<ColorRGBA32> pixels(static_cast<size_t>(width) * height, ColorRGBA32(200, 100, 50, 255));
        texture->SetPixels32(0, pixels.data(), pixels.size());
        m_Owned.push_back(texture);
        return texture;
    }
    // Width and height ranges are chosen together: the widest blade has a half width of 1.5 and
    // the lowest is 2 high, so height exceeds half width for any blade. The bounds test relies on
    // that. Healthy and dry colour are both white, so a blend between them stays white.
    DetailPrototype Billboard() const
    {
        DetailPrototype prototype;
        prototype.prototypeTexture = m_Blade;
        prototype.renderMode = kDetailBillboardGrass;
        prototype.minWidth = 1.0f;
        prototype.maxWidth = 3.0f;
        prototype.minHeight = 2.0f;
        prototype.maxHeight = 5.0f;
        prototype.healthyColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        prototype.dryColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        return prototype;
    }
    // A game object drawing a mesh of the vertex count (triangles over consecutive vertices) with
    // the number of materials.
    Tovak::GameObject* MeshPrefab(int vertexCount, int materials)
    {
        // The component names form a variable argument list that the trailing nullptr ends.
        Tovak::GameObject* object = CreateGameObject("Detail Prefab", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        m_Objects.push_back(object);
        Mesh* mesh = CreateMeshFromCode(0);
        m_Meshes.push_back(mesh);
        std::vector<Vector3f> vertices(static_cast<size_t>(vertexCount));
        std::vector<Vector2f> uvs(static_cast<size_t>(vertexCount));
        for (int i = 0; i < vertexCount; ++i)
        {
            // The vertices lie on one straight line, so the triangles have no area; the tests need
            // only their counts and channels.
            vertices[static_cast<size_t>(i)] = Vector3f(0.01f * i, 0.5f, 0.0f);
            uvs[static_cast<size_t>(i)] = Vector2f(0.5f, 0.25f);
        }
        mesh->SetVertices(vertices.data(), static_cast<std::uint32_t>(vertexCount));
        mesh->SetUV(0, uvs.data(), static_cast<std::uint32_t>(vertexCount));
        std::vector<std::uint16_t> triangles;
        // Vertices left over after the last full triangle stay unindexed. With 200 vertices the
        // last triangle starts at 195, giving 66 triangles and 198 indices; vertices 198 and 199
        // belong to none. With 6 vertices all are used.
        for (int i = 0; i + 2 < vertexCount; i += 3)
            for (int k = 0; k < 3; ++k)
                triangles.push_back(static_cast<std::uint16_t>(i + k));
        mesh->SetIndices(triangles.data(), static_cast<std::uint32_t>(triangles.size()), 0, Mesh::k16BitIndices);
        object->QueryComponent<MeshFilter>()->SetSharedMeshFromMesh(mesh);
        Renderer* renderer = object->QueryComponent<Renderer>();
        renderer->SetMaterialCount(materials);
        Shader* shader = MakeShader(kTexturedShader);
        for (int i = 0; i < materials; ++i)
        {
            // Each slot gets a material of its own, but all show the same blade texture. A mesh
            // prototype has no prototypeTexture set, so this _MainTex is where its atlas entry
            // comes from.
            Tovak::Material* material = Tovak::Material::CreateMaterialFromShader(shader, 0);
            FastPropertyName mainTex;
            mainTex.Init("_MainTex");
            material->SetTexture(mainTex, m_Blade);
            renderer->SetMaterial(material, i);
        }
        return object;
    }
    // Gives every sample of the rectangle the same count. Counts are clamped to 0..255 on writing,
    // so 255 is the densest a sample can be, and the layer must exist in the current prototype
    // list.
    void Fill(int layer, int x, int y, int width, int height, int value)
    {
        const std::vector<int> values(static_cast<size_t>(width) * height, value);
        Details().SetLayers(x, y, width, height, layer, values.data());
    }
    // Returns null when the patch yields no instances, which several tests expect. Any mesh that
    // is built is recorded for TearDown, so callers may drop the result. The size passed is the
    // one given to the heightmap in SetUp.
    Mesh* Build(int x, int y, int mode, float density)
    {
        Mesh* mesh = Details().BuildPatchMesh(x, y, Vector3f(32.0f, 4.0f, 32.0f), mode, density);
        if (mesh != nullptr)
            m_Meshes.push_back(mesh);
        return mesh;
    }
    static std::vector<Vector3f> Positions(const Mesh& mesh)
    {
        std::vector<Vector3f> out(mesh.GetVertexCount());
        // Taking the address of the first element is only valid when there is one, so a mesh
        // without vertices returns the empty list.
        if (!out.empty())
            mesh.GetVertices(&out[0].x);
        return out;
    }

    TerrainData* m_Data = nullptr;
    // Shared by the billboards and the prefab materials; m_Owned holds it for destruction.
    Texture2D* m_Blade = nullptr;
    std::vector<Object*> m_Owned;
    std::vector<Mesh*> m_Meshes;
    std::vector<Tovak::GameObject*> m_Objects;
};

TEST(DetailNoiseAndDither, DitherRowAndNoiseOfNonFiniteArguments)
{
    const int firstRow[8] = {1, 33, 9, 41, 3, 35, 11, 43};
    std::set<int> all;
    for (int x = 0; x < 8; ++x)
    {
        EXPECT_EQ(DetailDitherValue(x, 0), firstRow[x]);
        // The pattern repeats every 8 samples on both axes: column x + 8 of row 16 equals column x
        // of row 0.
        EXPECT_EQ(DetailDitherValue(x + 8, 16), firstRow[x]);
        for (int y = 0; y < 8; ++y)
            all.insert(DetailDitherValue(x, y));
    }
    // 64 distinct values with least 1 and greatest 64 mean that each number from 1 to 64 occurs
    // exactly once in the 8 x 8 block. A density threshold therefore keeps a predictable share of
    // samples.
    EXPECT_EQ(all.size(), 64u);
    EXPECT_EQ(*all.begin(), 1);
    EXPECT_EQ(*all.rbegin(), 64);
    // Infinity once reached an int conversion of NaN; any value is fine as long as it returns.
    const float inf = std::numeric_limits<float>::infinity();
    // 3.0e38 is still a finite float but far beyond the range of int, so it exercises the
    // conversion without being infinite or NaN.
    for (float x : {inf, -inf, std::nanf(""), 3.0e38f})
    {
        (void)PerlinNoise2D(x, 0.5f);
        (void)PerlinNoise2D(0.5f, x);
    }
    EXPECT_EQ(PerlinNoise2D(3.0e38f, 0.0f), 0.0f);
}

TEST_F(DetailPatchMeshTest, PrototypesBecomeQuadsOrCopiedMeshesOrNothing)
{
    DetailPrototype quad = Billboard();
    DetailPrototype mesh;
    mesh.usePrototypeMesh = 1;
    mesh.prototype = MeshPrefab(6, 1);
    mesh.renderMode = kDetailVertexLitMesh;
    DetailPrototype twoMaterials = mesh;
    twoMaterials.prototype = MeshPrefab(6, 2);
    DetailPrototype missing;
    // An instance ID with no texture behind it stands for a reference whose asset is gone.
    missing.prototypeTexture = PPtr<Texture2D>::FromInstanceID(987654);
    LogCapture log;
    Details().SetDetailPrototypes({quad, mesh, twoMaterials, missing});
    EXPECT_TRUE(log.Entries().empty());

    const std::vector<DetailPrototype>& p = Details().GetDetailPrototypes();
    ASSERT_EQ(p[0].vertices.size(), 4u);
    // Vertex 1 is the top left corner and vertex 3 the bottom right, so the two triangles share
    // the diagonal from 0 to 2. The quad is one unit wide, centred on x, and stands on y = 0.
    EXPECT_EQ(p[0].vertices[1], Vector3f(-0.5f, 1.0f, 0.0f));
    EXPECT_EQ(p[0].vertices[3], Vector3f(0.5f, 0.0f, 0.0f));
    EXPECT_EQ(p[0].triangles, (std::vector<std::uint16_t>{0, 1, 2, 2, 3, 0}));
    EXPECT_EQ(p[0].colors[0], ColorRGBA32(160, 160, 160, 0));
    EXPECT_EQ(p[0].colors[2], ColorRGBA32(255, 255, 255, 255));
    EXPECT_TRUE(p[0].normals.empty());

    ASSERT_EQ(p[1].vertices.size(), 6u);
    EXPECT_EQ(p[1].triangles.size(), 6u);
    // No colour or normal channel: white and up.
    EXPECT_EQ(p[1].colors[5], ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(p[1].normals[5], Vector3f(0.0f, 1.0f, 0.0f));

    // Unusable prototypes keep their place in the list and lose only their geometry. Removing them
    // would shift the indices by which patch layers name their prototypes.
    for (size_t i : {2u, 3u})
    {
        EXPECT_TRUE(p[i].vertices.empty()) << i;
        EXPECT_TRUE(p[i].uvs.empty()) << i;
        EXPECT_TRUE(p[i].triangles.empty()) << i;
    }

    // The atlas holds the one texture both usable prototypes name; their uvs sit in its rect.
    Texture2D* atlas = Details().GetAtlasTexture();
    ASSERT_NE(atlas, nullptr);
    EXPECT_NE(atlas->GetInstanceID(), 0);
    EXPECT_EQ(atlas->GetHideFlags(), 13);
    EXPECT_TRUE(atlas->IsReadable());
    // One 4 x 4 texture packed once gives a 4 wide atlas, although two prototypes use it. Its rect
    // is then the whole atlas, which is why the uvs expected below equal the unpacked ones.
    EXPECT_EQ(atlas->GetDataWidth(), 4);
    EXPECT_FALSE(Details().ArePrototypesDirty());
    EXPECT_EQ(p[0].uvs[2], Vector2f(1.0f, 1.0f));
    EXPECT_EQ(p[1].uvs[0], Vector2f(0.5f, 0.25f));

    // The prototype with two materials scatters nothing, silently.
    Fill(2, 0, 0, 8, 8, 3);
    // The mode matches the one this prototype copied from the usable mesh, so the null result
    // comes from its empty geometry and not from a mismatch of modes.
    EXPECT_EQ(Build(0, 0, kDetailVertexLitMesh, 1.0f), nullptr);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(DetailPatchMeshTest, AnAtlasPackedOnTheLoadingThreadIsOnlyRegisteredOnTheMainThread)
{
    Texture2D* second = NewTexture(8, 4);
    // Written straight into the list, not through SetDetailPrototypes, so that the atlas is made
    // by the preload step and the geometry waits for RefreshPrototypes.
    Details().GetDetailPrototypes() = {Billboard(), Billboard()};
    Details().GetDetailPrototypes()[1].prototypeTexture = second;
    Details().GetPreloadTextureAtlasData() = {m_Blade, second};
    Details().SetupPreloadTextureAtlas();
    Texture2D* atlas = Details().GetAtlasTexture();
    ASSERT_NE(atlas, nullptr);
    // The pixels are packed at this point, but the texture has no instance ID and has not been
    // uploaded; registration is left to the refresh.
    EXPECT_EQ(atlas->GetInstanceID(), 0);
    EXPECT_FALSE(atlas->IsUploaded());
    // Copied by value, so the refresh cannot alter the rects that the uvs are compared with
    // afterwards.
    const std::vector<Rectf> rects = Details().GetAtlasRects();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_GT(rects[1].width, 0.0f);

    Details().RefreshPrototypes();
    EXPECT_EQ(Details().GetAtlasTexture(), atlas);
    EXPECT_NE(atlas->GetInstanceID(), 0);
    EXPECT_EQ(atlas->GetHideFlags(), 13);
    // Corner 2 of a quad has uv (1, 1) before packing, so in the atlas it must land on the far
    // corner of the second texture's rect. This shows that the refresh reuses the preloaded rects.
    const Vector2f top = Details().GetDetailPrototypes()[1].uvs[2];
    EXPECT_FLOAT_EQ(top.x, rects[1].x + rects[1].width);
    EXPECT_FLOAT_EQ(top.y, rects[1].y + rects[1].height);

    // An entry that is no texture stops the loading-thread atlas before anything is made.
    DestroySingleObject(m_Data);
    m_Data = NewTestObject<TerrainData>();
    // The first entry is valid, so the missing atlas shows that a single bad entry stops the whole
    // packing.
    Details().GetPreloadTextureAtlasData() = {m_Blade, PPtr<Texture2D>::FromInstanceID(987654)};
    Details().SetupPreloadTextureAtlas();
    EXPECT_EQ(Details().GetAtlasTexture(), nullptr);
}

TEST_F(DetailPatchMeshTest, DensityAndDitherDecideTheInstancesOfASample)
{
    Details().SetDetailPrototypes({Billboard()});
    Fill(0, 0, 0, 8, 8, 1);
    EXPECT_EQ(Build(0, 0, kDetailBillboardGrass, 0.0f), nullptr);
    // Only layers whose prototype has the requested render mode go into a mesh, so a grass layer
    // gives nothing here even at full density.
    EXPECT_EQ(Build(0, 0, kDetailVertexLitMesh, 1.0f), nullptr);

    Mesh* full = Build(0, 0, kDetailBillboardGrass, 1.0f);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->GetVertexCount(), 64u * 4u);
    EXPECT_EQ(full->GetIndexCount(), 64u * 6u);
    EXPECT_EQ(full->GetAvailableChannels(), 63u);

    // At half density only the samples whose dither value is 33 or more keep their instance; the
    // uv1 of each instance tells its sample.
    Mesh* half = Build(0, 0, kDetailBillboardGrass, 0.5f);
    ASSERT_NE(half, nullptr);
    // Values 33 to 64 are half of the 64, so 32 samples keep their single instance. In row 0, with
    // values 1, 33, 9, 41, 3, 35, 11, 43, these are the samples at x = 1, 3, 5 and 7.
    ASSERT_EQ(half->GetVertexCount(), 32u * 4u);
    std::vector<Vector2f> cells(half->GetVertexCount());
    half->GetUV(1, cells.data());
    std::set<std::pair<int, int>> samples;
    for (const Vector2f& uv : cells)
    {
        // uv1 spans the whole terrain from 0 to 1, and 16 samples lie across it. Truncation drops
        // the position within the sample: 0.21 * 16 = 3.36 gives sample 3. The set then merges the
        // four vertices of an instance into one entry.
        const auto sample = std::make_pair(static_cast<int>(uv.x * 16.0f), static_cast<int>(uv.y * 16.0f));
        EXPECT_GE(DetailDitherValue(sample.first, sample.second), 33);
        samples.insert(sample);
    }
    EXPECT_EQ(samples.size(), 32u);
}

TEST_F(DetailPatchMeshTest, TheSamePatchGivesTheSameMeshWhateverWasBuiltBetween)
{
    Details().SetDetailPrototypes({Billboard()});
    Fill(0, 0, 0, 16, 16, 3);
    Mesh* first = Build(1, 0, kDetailBillboardGrass, 1.0f);
    // Builds another patch at another density in between, so any random state carried over from
    // one build to the next would change the second mesh of patch (1, 0).
    Build(0, 1, kDetailBillboardGrass, 0.7f);
    Mesh* again = Build(1, 0, kDetailBillboardGrass, 1.0f);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Positions(*first), Positions(*again));
    const VertexData& a = first->GetVertexData();
    const VertexData& b = again->GetVertexData();
    // Equal sizes are required first, since the byte comparison reads that many bytes from both.
    // Comparing raw data covers every channel, not just positions.
    ASSERT_EQ(a.GetDataSize(), b.GetDataSize());
    EXPECT_EQ(std::memcmp(a.GetDataPtr(), b.GetDataPtr(), a.GetDataSize()), 0);
    // Patch (1, 0) covers x from 16 to 32 of the terrain.
    for (const Vector3f& p : Positions(*first))
    {
        // Blades may be up to 3 wide, yet no position leaves the patch, because the corner offsets
        // of a billboard travel in its tangents.
        EXPECT_GE(p.x, 16.0f);
        EXPECT_LE(p.x, 32.0f);
        EXPECT_LE(p.z, 16.0f);
    }
}

TEST_F(DetailPatchMeshTest, BillboardBoundsMakeRoomForTheLargestBlade)
{
    Details().SetDetailPrototypes({Billboard()});
    Fill(0, 0, 0, 8, 8, 2);
    Mesh* mesh = Build(0, 0, kDetailBillboardGrass, 1.0f);
    ASSERT_NE(mesh, nullptr);
    // The box around the bare positions is the baseline; the mesh bounds must exceed it by the
    // room the blades need.
    AABB vertexBounds;
    {
        const std::vector<Vector3f> positions = Positions(*mesh);
        MinMaxAABB box;
        for (const Vector3f& p : positions)
            box.Encapsulate(p);
        vertexBounds = AABB(box.GetCenter(), box.GetExtent());
    }
    std::vector<Vector4f> corners(mesh->GetVertexCount());
    mesh->GetTangents(corners.data());
    float halfWidth = 0.0f;
    float height = 0.0f;
    for (const Vector4f& corner : corners)
    {
        // The tangent's x is the signed sideways offset of a corner, hence the absolute value,
        // while y is its height above the root.
        halfWidth = std::max(halfWidth, std::fabs(corner.x));
        height = std::max(height, corner.y);
    }
    // Makes sure the larger of the two is the height, so the sideways checks below would fail if
    // the bounds grew by the half width alone.
    EXPECT_GT(height, halfWidth);
    const float e = std::max(halfWidth, height);
    const AABB& bounds = mesh->GetBounds();
    EXPECT_NEAR(bounds.m_Extent.x, vertexBounds.m_Extent.x + e, 1e-4f);
    EXPECT_NEAR(bounds.m_Extent.z, vertexBounds.m_Extent.z + e, 1e-4f);
    // Extent and centre both grow by half the height, so the box only extends upwards. For a
    // height of 5 both gain 2.5: the bottom stays where it was and the top rises by 5.
    EXPECT_NEAR(bounds.m_Extent.y, vertexBounds.m_Extent.y + height * 0.5f, 1e-4f);
    EXPECT_NEAR(bounds.m_Center.y, vertexBounds.m_Center.y + height * 0.5f, 1e-4f);
}

TEST_F(DetailPatchMeshTest, TheVertexBudgetCapsBothPassesAlike)
{
    DetailPrototype big;
    big.usePrototypeMesh = 1;
    big.prototype = MeshPrefab(200, 1);
    big.renderMode = kDetailWavingGrassMesh;
    Details().SetDetailPrototypes({big});
    Fill(0, 3, 3, 1, 1, 255);
    int vertices = 0;
    int indices = 0;
    Details().ComputePatchVertexCount(Details().GetPatches()[0], kDetailWavingGrassMesh, 1.0f, vertices, indices);
    // One sample with 255 instances of 200 vertices would need 51000 vertices. The budget cuts
    // this to 250 whole instances, exactly 50000.
    EXPECT_EQ(vertices, 50000);
    Mesh* mesh = Build(0, 0, kDetailWavingGrassMesh, 1.0f);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetVertexCount(), 50000u);
    // The mesh must hold exactly the indices counted beforehand, so counting and generation have
    // to stop at the same instance.
    EXPECT_EQ(mesh->GetIndexCount(), static_cast<std::uint32_t>(indices));
    EXPECT_EQ(mesh->GetAvailableChannels(), 31u);

    // Two layers over the budget: the generation pass stops at the counted totals.
    Details().SetDetailPrototypes({big, big});
    // Layer 0 still has its 255 instances from before. This adds 64 * 255 instances in layer 1,
    // over three million vertices if nothing capped them.
    Fill(1, 0, 0, 8, 8, 255);
    Details().ComputePatchVertexCount(Details().GetPatches()[0], kDetailWavingGrassMesh, 1.0f, vertices, indices);
    EXPECT_LE(vertices, 50000);
    mesh = Build(0, 0, kDetailWavingGrassMesh, 1.0f);
    ASSERT_NE(mesh, nullptr);
    EXPECT_LE(mesh->GetVertexCount(), static_cast<std::uint32_t>(vertices));
}

// Layers that name prototypes the list does not have, billboards that are no quad and blocks
// shorter than their layers give nothing instead of reading past the lists.
TEST_F(DetailPatchMeshTest, LayersWithoutAUsablePrototypeGiveNothing)
{
    // Three prototypes are needed for the write to layer 2 to be accepted. Shrinking the list
    // afterwards does not touch the patches, so this one keeps a layer index that names no
    // prototype.
    Details().SetDetailPrototypes({Billboard(), Billboard(), Billboard()});
    Fill(2, 0, 0, 8, 8, 4);
    Details().SetDetailPrototypes({Billboard()});
    EXPECT_EQ(Build(0, 0, kDetailBillboardGrass, 1.0f), nullptr);

    DetailPrototype notAQuad;
    notAQuad.usePrototypeMesh = 1;
    // Six vertices cannot be a billboard, which has to be a quad of four. Patch (1, 1) is used so
    // that the stale layer in patch (0, 0) plays no part.
    notAQuad.prototype = MeshPrefab(6, 1);
    notAQuad.renderMode = kDetailBillboardGrass;
    Details().SetDetailPrototypes({notAQuad});
    Fill(0, 8, 8, 8, 8, 4);
    EXPECT_EQ(Build(1, 1, kDetailBillboardGrass, 1.0f), nullptr);

    Details().SetDetailPrototypes({Billboard()});
    Fill(0, 0, 8, 8, 8, 4);
    // Patches are stored row by row, so patch (0, 1) in a grid two wide is at 1 * 2 + 0 = 2.
    DetailPatch& patch = Details().GetPatches()[2];
    ASSERT_FALSE(patch.layerIndices.empty());
    // One layer of 8 x 8 samples needs 64 counts, and 5 are left. ValidateLoadedPatches is not
    // called here, so the build itself has to notice the short block.
    patch.numberOfObjects.resize(5);
    EXPECT_EQ(Build(0, 1, kDetailBillboardGrass, 1.0f), nullptr);
    // Outside the grid.
    EXPECT_EQ(Build(2, 0, kDetailBillboardGrass, 1.0f), nullptr);
    EXPECT_EQ(Build(-1, 0, kDetailBillboardGrass, 1.0f), nullptr);
}
} // namespace
