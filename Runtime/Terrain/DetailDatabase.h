#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/RandomGenerator.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <cstdint>
#include <vector>

class Mesh;
class TerrainData;
class Texture2D;
class TreeDatabase;

enum DetailRenderMode
{
    kDetailBillboardGrass = 0,
    kDetailVertexLitMesh = 1,
    kDetailWavingGrassMesh = 2,
};

// One square of the detail grid: for each of its layers the prototype drawn there and a block of
// samples x samples instance counts (row y, then column x), layer after layer.
struct DetailPatch
{
    AABB bounds;
    // Set when a layer write changed a sample; not stored.
    bool dirty = false;
    std::vector<std::uint8_t> layerIndices;
    std::vector<std::uint8_t> numberOfObjects;

    static const char* GetTypeString() { return "DetailPatch"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

template <>
struct SerializeTraits<DetailPatch>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMayContainPPtr = false;
    static const char* GetTypeString() { return DetailPatch::GetTypeString(); }
    template <class TransferFunction>
    static void Transfer(DetailPatch& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// A kind of detail object (a grass billboard or a small mesh) with its size and colour ranges,
// and the geometry cached for it (not stored).
struct DetailPrototype
{
    PPtr<GameObject> prototype;
    PPtr<Texture2D> prototypeTexture;
    float minWidth = 1.0f;
    float maxWidth = 2.0f;
    float minHeight = 1.0f;
    float maxHeight = 2.0f;
    float noiseSpread = 10.0f;
    float bendFactor = 1.0f;
    ColorRGBAf healthyColor = ColorRGBAf(67.0f / 255.0f, 249.0f / 255.0f, 42.0f / 255.0f, 1.0f);
    ColorRGBAf dryColor = ColorRGBAf(205.0f / 255.0f, 188.0f / 255.0f, 26.0f / 255.0f, 1.0f);
    float lightmapFactor = 1.0f;
    int renderMode = kDetailWavingGrassMesh;
    int usePrototypeMesh = 0;

    std::vector<Vector3f> vertices;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uvs;
    std::vector<ColorRGBA32> colors;
    std::vector<std::uint16_t> triangles;

    static const char* GetTypeString() { return "DetailPrototype"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The plain arrays of one patch mesh, as the generation pass writes them (tangents only for
// billboards).
struct DetailPatchGeometry
{
    std::vector<Vector3f> vertices;
    std::vector<Vector3f> normals;
    std::vector<ColorRGBA32> colors;
    std::vector<Vector2f> uvs;
    std::vector<Vector2f> uvs2;
    std::vector<Vector4f> tangents;
    std::vector<std::uint16_t> indices;
    int vertexCount = 0;
    int indexCount = 0;
    float maxHalfWidth = 0.0f;
    float maxHeight = 0.0f;
};

// The ordered-dither threshold (1 .. 64) of a sample.
int DetailDitherValue(int x, int y);

// The detail objects of a terrain: a square grid of patches with per-layer densities, the
// prototypes they draw with their cached geometry and texture atlas, and the waving-grass
// settings. The tree database's lists are stored inside its record.
class DetailDatabase
{
public:
    DetailDatabase(TerrainData* owner, TreeDatabase* treeDatabase);
    ~DetailDatabase();
    DetailDatabase(const DetailDatabase&) = delete;
    DetailDatabase& operator=(const DetailDatabase&) = delete;

    static const char* GetTypeString() { return "DetailDatabase"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void SetPrototypesDirty() { m_PrototypesDirty = true; }
    bool ArePrototypesDirty() const { return m_PrototypesDirty; }
    void UpdateDetailPrototypesIfDirty();
    // Rebuilds every prototype's cached geometry and the texture atlas.
    void RefreshPrototypes();
    // Replaces the list, refreshes it and tells the users (8).
    void SetDetailPrototypes(const std::vector<DetailPrototype>& prototypes);
    // Loading thread: packs the stored atlas textures into a new atlas, uploaded later.
    void SetupPreloadTextureAtlas();

    // The layer operations take a rectangle (xBase, yBase, width, height) in detail samples of the
    // whole terrain and width x height values, row by row.
    void SetLayers(int xBase, int yBase, int width, int height, int layer, const int* values);
    // Writes only the samples the layer covers; the caller zeroes the array.
    void GetLayer(int xBase, int yBase, int width, int height, int layer, int* out) const;
    // The prototype indices the touching patches use, ascending; with a null array only counted.
    int GetSupportedLayers(int xBase, int yBase, int width, int height, int* out) const;
    void SetDetailResolution(int detailResolution, int resolutionPerPatch);
    void ResetDirtyDetails();
    bool IsPatchDirty(int x, int y) const;
    bool IsPatchEmpty(int x, int y) const;
    void RemoveDetailPrototype(int index);
    static void RemoveLayerIndex(DetailPatch& patch, int samples, int position);
    // Loaded grids are checked before their first use: a patch list that is not patch count²
    // long empties the grid (an error names the asset); a patch whose blocks do not match its
    // layers loses its layers.
    void ValidateLoadedPatches();

    // One mesh of the instances of every prototype of the render mode in patch (x, y), placed on
    // the heightmap of a terrain of the size; null when there is nothing to draw.
    Mesh* BuildPatchMesh(int x, int y, const Vector3f& size, int renderMode, float density);
    void ComputePatchVertexCount(const DetailPatch& patch, int renderMode, float density, int& vertexCount,
                                 int& indexCount) const;
    // Writes at most the counted vertices and indices into the arrays; false outside the grid.
    bool GeneratePatchGeometry(int x, int y, const Vector3f& size, int renderMode, float density, int vertexCount,
                               int indexCount, DetailPatchGeometry& out);
    void GeneratePatchMesh(Mesh& mesh, int x, int y, const Vector3f& size, int renderMode, float density,
                           int vertexCount, int indexCount);
    static void ExpandBoundsForBillboards(Mesh& mesh, float maxHalfWidth, float maxHeight);

    std::vector<DetailPatch>& GetPatches() { return m_Patches; }
    const std::vector<DetailPatch>& GetPatches() const { return m_Patches; }
    std::vector<DetailPrototype>& GetDetailPrototypes() { return m_DetailPrototypes; }
    const std::vector<DetailPrototype>& GetDetailPrototypes() const { return m_DetailPrototypes; }
    std::vector<PPtr<Texture2D>>& GetPreloadTextureAtlasData() { return m_PreloadTextureAtlasData; }
    const std::vector<PPtr<Texture2D>>& GetPreloadTextureAtlasData() const { return m_PreloadTextureAtlasData; }
    std::vector<Vector3f>& GetRandomRotations() { return m_RandomRotations; }
    int GetPatchCount() const { return m_PatchCount; }
    int GetPatchSamples() const { return m_PatchSamples; }
    // Stores the grid's sizes as they are, with patchCount² empty patches: for writers of whole
    // assets.
    void SetStoredGrid(int patchCount, int patchSamples);
    const ColorRGBAf& GetWavingGrassTint() const { return m_WavingGrassTint; }
    float GetWavingGrassStrength() const { return m_WavingGrassStrength; }
    float GetWavingGrassAmount() const { return m_WavingGrassAmount; }
    float GetWavingGrassSpeed() const { return m_WavingGrassSpeed; }
    // Plain writes: nobody is told.
    void SetWavingGrassTint(const ColorRGBAf& tint) { m_WavingGrassTint = tint; }
    void SetWavingGrassStrength(float value) { m_WavingGrassStrength = value; }
    void SetWavingGrassAmount(float value) { m_WavingGrassAmount = value; }
    void SetWavingGrassSpeed(float value) { m_WavingGrassSpeed = value; }
    // Null once something else destroyed it (as the player's shutdown does with every object).
    Texture2D* GetAtlasTexture() const;
    const std::vector<Rectf>& GetAtlasRects() const { return m_AtlasRects; }
    TerrainData* GetOwner() const { return m_Owner; }

private:
    // Calls visit(patch, px, py, x0, x1, y0, y1) for every patch the rectangle touches with its
    // non-empty local sample range [x0, x1) x [y0, y1).
    template <class Visit>
    void ForEachTouchingPatch(int xBase, int yBase, int width, int height, Visit visit) const;
    int ContextInstanceID() const;
    // Null outside the grid or when the list does not match the patch count.
    const DetailPatch* FindPatch(int x, int y) const;
    // The geometry of every prototype; textures[i] is what goes into the atlas for it.
    void UpdatePrototypeMeshData(std::vector<Texture2D*>& textures);
    void RemapPrototypeUVs(const std::vector<Rectf>& rects);
    // The prototype a layer draws in the mode, or null when the layer has nothing for it.
    const DetailPrototype* LayerPrototype(std::uint8_t layerIndex, int renderMode) const;

    bool m_PrototypesDirty = true;
    std::vector<DetailPatch> m_Patches;
    std::vector<DetailPrototype> m_DetailPrototypes;
    TerrainData* m_Owner;
    TreeDatabase* m_TreeDatabase;
    int m_PatchCount = 0;
    int m_PatchSamples = 8;
    std::vector<Vector3f> m_RandomRotations;
    Texture2D* m_AtlasTexture = nullptr;
    // 0 while the atlas made on the loading thread has no ID yet.
    int m_AtlasInstanceID = 0;
    ColorRGBAf m_WavingGrassTint = ColorRGBAf(0.7f, 0.6f, 0.5f, 0.0f);
    float m_WavingGrassStrength = 0.5f;
    float m_WavingGrassAmount = 0.5f;
    float m_WavingGrassSpeed = 0.5f;
    RandomGenerator m_Random;
    std::vector<PPtr<Texture2D>> m_PreloadTextureAtlasData;
    std::vector<Rectf> m_AtlasRects;
};
