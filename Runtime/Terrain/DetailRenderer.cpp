/*
 * Draws a terrain's detail patches around a camera, building their meshes on demand and caching
 * them per render mode. Render works out the patch range within view distance, has GetPatchRender
 * fetch or build each entry, tests it against distance and frustum, and queues a renderer for each
 * visible mesh. A frame counter stamped on the entries shows which ones went unused; these leave
 * the cache at the end of the frame. Their meshes wait in a retired list until the next render or
 * reload, because queued renderers may still refer to them.
 */
#include "Runtime/Terrain/DetailRenderer.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kHideAndDontSave = 13;
constexpr float kCutoff = 0.375f;
constexpr size_t kPoolChunkSize = 32 * 1024;

// Indexed by render mode, as m_Materials and m_Patches are, so the order has to follow the mode
// constants.
const char* const kShaderNames[DetailRenderer::kModeCount] = {
    "Hidden/TerrainEngine/Details/BillboardWavingDoublePass",
    "Hidden/TerrainEngine/Details/Vertexlit",
    "Hidden/TerrainEngine/Details/WavingDoublePass",
};

// Names are looked up per use: a cached ID would outlive a reset of the name registry.
struct DetailProperties
{
    FastPropertyName mainTex, cutoff, maxDistanceSqr, cameraPosition, waveAndDistance, wavingTint, cameraRight, cameraUp;
    DetailProperties()
    {
        mainTex.Init("_MainTex");
        cutoff.Init("_Cutoff");
        maxDistanceSqr.Init("_maxDistanceSqr");
        cameraPosition.Init("_CameraPosition");
        waveAndDistance.Init("_WaveAndDistance");
        wavingTint.Init("_WavingTint");
        cameraRight.Init("_CameraRight");
        cameraUp.Init("_CameraUp");
    }
};

// Inserts one entry into a map with a measuring allocator, so the pool's block size includes the
// tree links the library adds to each node, not just the pair.
size_t MapNodeSize()
{
    using Meter = std::map<int, DetailPatchRender, std::less<int>, NodeSizeMeter<std::pair<const int, DetailPatchRender>>>;
    return MeasureNodeSize<Meter>([](Meter& map) { map.emplace(0, DetailPatchRender()); });
}

// A patch index range around a centre, worked out in floating point so that an infinite or NaN
// range never reaches an int conversion.
void PatchRange(float centre, float half, int n, int& low, int& high)
{
    const float last = static_cast<float>(n - 1);
    // The comparison is false for NaN, which gives 0, and infinity becomes the last patch. With 16
    // patches, centre 4 and half 9 give -5 .. 13, clamped to 0 .. 13. A centre far outside
    // collapses to the edge patch, which the distance test can still reject.
    const auto clampToGrid = [last](float value) { return value > 0.0f ? std::min(value, last) : 0.0f; };
    low = static_cast<int>(clampToGrid(centre - half));
    high = static_cast<int>(clampToGrid(centre + half));
}
} // namespace

// One pool serves the maps of all renderers and is created on first use, so its node size is
// measured once.
MemoryPool& DetailRenderer::GetNodePool()
{
    static MemoryPool pool("mempoolalloc", MapNodeSize(), kPoolChunkSize, kMemTerrain);
    return pool;
}

DetailRenderer::DetailRenderer(PPtr<TerrainData> terrainData, const Vector3f& position, int lightmapIndex)
    : m_TerrainData(terrainData), m_TerrainSize(0.0f, 0.0f, 0.0f), m_LightmapIndex(lightmapIndex),
      m_Patches{PatchMap(PoolNodeAllocator<std::pair<const int, DetailPatchRender>>(&GetNodePool())),
                PatchMap(PoolNodeAllocator<std::pair<const int, DetailPatchRender>>(&GetNodePool())),
                PatchMap(PoolNodeAllocator<std::pair<const int, DetailPatchRender>>(&GetNodePool()))},
      m_Position(position)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    const DetailProperties properties;
    for (int mode = 0; mode < kModeCount; ++mode)
    {
        // A missing mapper or shader leaves the material null. That mode is then not drawn, while
        // the others carry on.
        Shader* shader = mapper != nullptr ? mapper->FindShader(kShaderNames[mode]) : nullptr;
        m_Materials[mode] = shader != nullptr ? Tovak::Material::CreateMaterialFromShader(shader, kHideAndDontSave) : nullptr;
    }
    for (Tovak::Material* material : m_Materials)
        if (material != nullptr)
            material->SetFloat(properties.cutoff, kCutoff);
}

// Releases the cached and retired meshes; the materials have their own call, DestroyMaterials.
DetailRenderer::~DetailRenderer()
{
    ReloadAllDetails();
}

void DetailRenderer::DestroyMaterials()
{
    for (Tovak::Material*& material : m_Materials)
    {
        if (material != nullptr)
            DestroySingleObject(material);
        // Clearing the pointer makes a second call harmless, and Render skips modes whose material
        // is null.
        material = nullptr;
    }
}

// Destroys the mesh at once, unlike the end of Render, which retires it. The iterator is invalid
// afterwards, so a loop has to fetch the next one first.
void DetailRenderer::Erase(PatchMap& map, PatchMap::iterator entry)
{
    if (entry->second.mesh != nullptr)
    {
        DestroySingleObject(entry->second.mesh);
        --m_LiveMeshes;
    }
    map.erase(entry);
}

void DetailRenderer::DestroyRetiredMeshes()
{
    for (Mesh* mesh : m_RetiredMeshes)
        DestroySingleObject(mesh);
    // m_LiveMeshes counts retired meshes as well as cached ones, so they are subtracted here, when
    // they are destroyed, and not when they leave the cache.
    m_LiveMeshes -= static_cast<int>(m_RetiredMeshes.size());
    m_RetiredMeshes.clear();
}

void DetailRenderer::ReloadAllDetails()
{
    DestroyRetiredMeshes();
    for (PatchMap& map : m_Patches)
        while (!map.empty())
            Erase(map, map.begin());
}

// Drops the cached entries of changed patches in all modes, including entries recorded as empty,
// so the next GetPatchRender builds them from the current data. It reads the dirty state without
// resetting it.
void DetailRenderer::ReloadDirtyDetails()
{
    DestroyRetiredMeshes();
    TerrainData* data = m_TerrainData.Resolve();
    if (data == nullptr)
        return;
    const DetailDatabase& details = data->GetDetailDatabase();
    for (PatchMap& map : m_Patches)
    {
        for (auto entry = map.begin(); entry != map.end();)
        {
            // Taken before the erase, which invalidates just the erased iterator in a std::map.
            auto next = std::next(entry);
            if (details.IsPatchDirty(entry->second.x, entry->second.z))
                Erase(map, entry);
            entry = next;
        }
    }
}

// Needs terrain data that resolves and m_TerrainSize already set, as Render ensures. Density
// matters just while the mesh is being built; a cached mesh keeps the density it was built with
// until its entry is dropped.
DetailPatchRender& DetailRenderer::GetPatchRender(int x, int z, int mode, float density)
{
    TerrainData* data = m_TerrainData.Resolve();
    const int n = data->GetDetailDatabase().GetPatchCount();
    // Rows of n patches give each patch its own key: with 16 per side, x 3 and z 2 map to 35. The
    // subscript creates a blank entry when there is none.
    DetailPatchRender& entry = m_Patches[mode][z * n + x];
    if (!entry.isMeshBuilt)
    {
        entry.mesh = data->GetDetailDatabase().BuildPatchMesh(x, z, m_TerrainSize, mode, density);
        if (entry.mesh != nullptr)
            ++m_LiveMeshes;
        entry.x = x;
        entry.z = z;
        entry.isMeshBuilt = true;
        // Remembering that the build gave no mesh saves counting the patch's instances again each
        // frame.
        entry.isEmpty = entry.mesh == nullptr;
    }
    // Stamped for empty and culled entries too, so a patch in range stays cached while it is out
    // of view.
    entry.lastUsed = m_RenderCounter;
    return entry;
}

void DetailRenderer::Render(Camera* camera, float viewDistance, int layer, float density)
{
    // Last frame's renderers have drawn by now.
    DestroyRetiredMeshes();
    TerrainData* data = m_TerrainData.Resolve();
    if (IsWorldPlaying() && data != nullptr)
    {
        const TimeManager* time = GetTimeManagerPtr();
        // The wind phase accumulates instead of being computed from the clock, so a change of
        // strength alters its pace without a jump. It stands still while the world is not playing.
        m_WindTime += data->GetDetailDatabase().GetWavingGrassStrength() * (time != nullptr ? time->GetDeltaTime() : 0.0f) * 0.05f;
    }
    // Raised before any entry is stamped, so entries used in this call carry the new value and the
    // rest compare as older at the end.
    ++m_RenderCounter;
    if (data == nullptr || camera == nullptr || std::isnan(viewDistance))
        return;
    DetailDatabase& details = data->GetDetailDatabase();
    // Stored before the patch loop because GetPatchRender passes it to the mesh build.
    m_TerrainSize = data->GetHeightmap().GetSize();
    const int n = details.GetPatchCount();
    if (n <= 0)
        return;

    const DetailProperties properties;
    // Comes before the atlas is handed to the materials and before meshes are built from the
    // prototypes, so both use the updated state.
    details.UpdateDetailPrototypesIfDirty();
    for (Tovak::Material* material : m_Materials)
        if (material != nullptr && material->HasProperty(properties.mainTex))
            material->SetTexture(properties.mainTex, details.GetAtlasTexture());

    const Vector3f camera3 = camera->GetPosition();
    // Camera position relative to the terrain's origin, the space in which the patch meshes and
    // their bounds are stored.
    const Vector3f local = camera3 - m_Position;
    const float distanceSqr = viewDistance * viewDistance;

    // A terrain flat in x or z has no area to put details on.
    const bool drawable = m_TerrainSize.x > 0.0f && m_TerrainSize.z > 0.0f && std::isfinite(m_TerrainSize.x) &&
                          std::isfinite(m_TerrainSize.z);
    if (drawable)
    {
        // Turns the view distance into patches. On a terrain 200 wide with 16 patches, a distance
        // of 100 gives 1600 / 200 = 8, plus 1 of margin for rounding the centre; a camera at 50
        // has centre 4.
        const float r = viewDistance * static_cast<float>(n);
        const float hx = std::ceil(r / m_TerrainSize.x) + 1.0f;
        const float hz = std::ceil(r / m_TerrainSize.z) + 1.0f;
        const float cx = std::floor(local.x * static_cast<float>(n) / m_TerrainSize.x + 0.5f);
        const float cz = std::floor(local.z * static_cast<float>(n) / m_TerrainSize.z + 0.5f);
        int x0 = 0, x1 = 0, z0 = 0, z1 = 0;
        PatchRange(cx, hx, n, x0, x1);
        PatchRange(cz, hz, n, z0, z1);

        Plane planes[6];
        ExtractProjectionPlanes(camera->GetWorldToClipMatrix(), planes);
        Tovak::Material* billboard = m_Materials[kDetailBillboardGrass];
        const bool billboardSupported =
            billboard != nullptr && billboard->GetShader() != nullptr && billboard->GetShader()->IsSupported();
        const float clampedDensity = density > 0.0f ? std::min(density, 1.0f) : 0.0f;
        for (int z = z0; z <= z1; ++z)
        {
            for (int x = x0; x <= x1; ++x)
            {
                if (details.IsPatchEmpty(x, z))
                    continue;
                // Without a supported billboard shader mode 0 is skipped. Its entries then go
                // unstamped and leave the cache at the end.
                for (int mode = billboardSupported ? 0 : 1; mode < kModeCount; ++mode)
                {
                    DetailPatchRender& entry = GetPatchRender(x, z, mode, clampedDensity);
                    if (entry.isEmpty)
                    {
                        entry.isVisible = false;
                        continue;
                    }
                    const AABB& bounds = entry.mesh->GetBounds();
                    entry.isVisible = true;
                    // Distance is tested in terrain space, while the frustum planes are in world
                    // space, so the box is moved by m_Position for the second test.
                    if (bounds.SqrDistanceToPoint(local) > distanceSqr)
                        entry.isVisible = false;
                    else if (!IntersectAABBFrustumFull(AABB(bounds.m_Center + m_Position, bounds.m_Extent), planes))
                        entry.isVisible = false;
                }
            }
        }
    }

    // Billboards face the camera but stay upright.
    const Matrix4x4f& worldToCamera = camera->GetWorldToCameraMatrix();
    const Matrix4x4f cameraToWorld = camera->GetCameraToWorldMatrix();
    // Takes world up into camera space, drops its depth part and brings it back, which leaves the
    // part of up that lies in the screen plane. Looking straight up or down leaves nothing to
    // normalise, hence the fallback.
    Vector3f up = worldToCamera.MultiplyVector3(Vector3f(0.0f, 1.0f, 0.0f));
    up.z = 0.0f;
    up = NormalizeVector3OrFallback(cameraToWorld.MultiplyVector3(up));
    const Vector3f back = cameraToWorld.MultiplyVector3(Vector3f(0.0f, 0.0f, -1.0f));
    // For an unrolled camera this cross product is camera-space (0, 0, -1) x (0, 1, 0) = (1, 0,
    // 0), so the quads' width runs along the screen's horizontal.
    const Vector3f right = NormalizeVector3OrFallback(Cross(back, up));

    Matrix4x4f matrix;
    matrix.SetTranslate(m_Position);
    const ColorRGBAf& tint = details.GetWavingGrassTint();
    for (int mode = 0; mode < kModeCount; ++mode)
    {
        Tovak::Material* material = m_Materials[mode];
        MaterialPropertyBlock block;
        block.AddFloat(properties.maxDistanceSqr, distanceSqr);
        block.AddVector(properties.cameraPosition, Vector4f(local.x, local.y, local.z, 1.0f / distanceSqr));
        // Vertex-lit details get a wave amount of 0, so they share the block layout with the grass
        // modes but do not sway.
        block.AddVector(properties.waveAndDistance,
                        Vector4f(m_WindTime, details.GetWavingGrassSpeed() * 0.4f,
                                 mode == kDetailVertexLitMesh ? 0.0f : details.GetWavingGrassAmount() * 6.0f, distanceSqr));
        block.AddVector(properties.wavingTint, Vector4f(tint.r, tint.g, tint.b, tint.a));
        block.AddVector(properties.cameraRight, Vector4f(right.x, right.y, right.z, 0.0f));
        block.AddVector(properties.cameraUp, Vector4f(up.x, up.y, up.z, 0.0f));
        for (auto& [key, entry] : m_Patches[mode])
        {
            if (!entry.isVisible || entry.mesh == nullptr || material == nullptr)
                continue;
            // Handed over to AddIntermediateRenderer and not deleted here. It refers to the cached
            // mesh, so that mesh has to outlive the camera's drawing.
            auto* renderer = new IntermediateRenderer(matrix, entry.mesh, PPtr<Tovak::Material>(material), layer, false, true, 0);
            if (renderer == nullptr)
                continue;
            renderer->SetPropertyBlock(block);
            renderer->SetLightmapIndexInt(m_LightmapIndex);
            AddIntermediateRenderer(renderer, camera);
        }
    }

    // Entries this frame did not touch leave; their meshes go at the next render, after the
    // camera has drawn this frame's renderers of them.
    for (PatchMap& map : m_Patches)
    {
        for (auto entry = map.begin(); entry != map.end();)
        {
            auto next = std::next(entry);
            if (entry->second.lastUsed < m_RenderCounter)
            {
                // The mesh may have been queued just above, since an entry out of range keeps its
                // last visibility. Destroying it now would leave that renderer with a dead mesh.
                if (entry->second.mesh != nullptr)
                    m_RetiredMeshes.push_back(entry->second.mesh);
                map.erase(entry);
            }
            entry = next;
        }
    }
}
