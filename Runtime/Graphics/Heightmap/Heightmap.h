#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <limits>
#include <vector>

class Mesh;
class NxHeightField;
struct NxHeightFieldDesc;
struct NxHeightFieldSample;
class TerrainCollider;
class TerrainData;

// What the terrain renderer hands the heightmap about one terrain: its neighbours in the order
// +z, +x, -z, -x (null where there is none) and its terrain data.
struct TerrainNeighbors
{
    enum Side
    {
        kPositiveZ = 0,
        kPositiveX = 1,
        kNegativeZ = 2,
        kNegativeX = 3,
    };
    const TerrainNeighbors* neighbors[4] = {nullptr, nullptr, nullptr, nullptr};
    TerrainData* terrainData = nullptr;
};

// The height grid of a terrain: 16-bit samples at (x, y), x along world x and y along world z,
// per-patch level-of-detail errors and height ranges for the renderer, and the kit height field
// the terrain colliders stand on.
class Heightmap
{
public:
    static constexpr int kMaxHeight = 32766;
    static constexpr int kPatchSize = 17;
    // The largest sample count per side a heightmap takes (8 levels).
    static constexpr int kMaxResolution = 4097;

    explicit Heightmap(TerrainData* owner);
    virtual ~Heightmap();
    // A second virtual slot, empty.
    virtual void Reserved() {}
    Heightmap(const Heightmap&) = delete;
    Heightmap& operator=(const Heightmap&) = delete;

    static const char* GetTypeString() { return "Heightmap"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Queries.
    float GetHeight(int x, int y) const;
    float GetInterpolatedHeight(float u, float v) const;
    // Normalised heights of the block, row j holding the second index; false, and nothing
    // written, when the block leaves the grid.
    bool GetHeights(int xBase, int yBase, int width, int height, float* out) const;
    Vector3f GetSize() const;
    static int GetAdjustedSize(int size);
    Vector3f ComputeNormal(int x, int y) const;
    Vector3f ComputeNormalWithNeighbors(int x, int y, const TerrainNeighbors* terrain) const;
    Vector3f GetInterpolatedNormal(float u, float v) const;
    float GetSteepness(float u, float v) const;
    int GetPatchIndex(int px, int py, int level) const;
    int GetPatchCount() const { return GetPatchIndex(0, 0, m_Levels) + 1; }
    // Patches the grid lacks have error 0 and a flat box at their place.
    float GetPatchError(int px, int py, int level) const;
    AABB GetPatchBounds(int px, int py, int level) const;
    NxMaterialIndex GetMaterialIndex() const;
    // Made on the first request; null when the kit refuses it.
    NxHeightField* GetHeightField();
    // Clamped like GetHeight, across the neighbouring terrains where the grid ends.
    float GetHeightWithNeighbors(int x, int y, const TerrainNeighbors* terrain) const;

    // Changes.
    // Refused, with an error, when the adjusted size exceeds kMaxResolution.
    void SetResolution(int size);
    void SetSize(const Vector3f& size);
    // Stores the block of height rows of width normalised values; false, and nothing changed,
    // when the block leaves the grid.
    bool SetHeights(int xBase, int yBase, int width, int height, const float* values, bool delayLodUpdate);
    void RecomputeInvalidPatchErrors(std::vector<int>& outPatches);
    void RebuildHeightField();
    void RebuildColliders();

    // For the terrain renderer.
    void FillPatchMesh(Mesh& mesh, int px, int py, int level, const TerrainNeighbors* terrain) const;
    // The strip is the terrain's shared one for the patch's edge mask.
    static void SetPatchIndices(Mesh& mesh, const std::uint16_t* strip, std::uint32_t count);

    // A sample's stored value, after quantisation: 0..32766.
    static std::int16_t QuantizeHeight(float value);

    // Users: the terrain colliders holding a shape on the height field, most recent first.
    void AddUser(LinkedListElement<TerrainCollider>& node);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetLevels() const { return m_Levels; }
    const Vector3f& GetScale() const { return m_Scale; }
    std::int16_t GetRawHeight(int x, int y) const { return m_Heights[Clamped(x, y)]; }
    const std::vector<float>& GetPrecomputedErrors() const { return m_PrecomputedError; }
    const std::vector<float>& GetMinMaxPatchHeights() const { return m_MinMaxPatchHeights; }
    PPtr<PhysicMaterial> GetDefaultPhysicMaterial() const { return m_DefaultPhysicMaterial; }
    void SetDefaultPhysicMaterial(PPtr<PhysicMaterial> material) { m_DefaultPhysicMaterial = material; }
    NxHeightField* PeekHeightField() const { return m_HeightField; }

private:
    int Clamped(int x, int y) const;
    bool IsPatchInside(int px, int py, int level) const;
    void ResetGrid(int levels);
    // A loaded grid must agree with its sizes, or readers index past the vectors.
    bool IsConsistent() const;
    void CheckAfterRead();
    void UpdatePatchErrors(int x, int y, int w, int h, bool delay);
    float ComputePatchError(int px, int py, int level) const;
    void ComputePatchMinMax(int px, int py, int level);
    NxHeightFieldSample MakeSample(std::int16_t height) const;
    void CreateHeightField();
    void ReleaseHeightField();
    void TellOwner(int flags);

    TerrainData* m_Owner;
    std::vector<std::int16_t> m_Heights;
    std::vector<float> m_PrecomputedError;
    std::vector<float> m_MinMaxPatchHeights;
    LinkedList<TerrainCollider> m_Users;
    int m_Width = 0;
    int m_Height = 0;
    int m_Levels = 0;
    Vector3f m_Scale;
    PPtr<PhysicMaterial> m_DefaultPhysicMaterial;
    NxHeightField* m_HeightField = nullptr;
};

template <class TransferFunction>
void Heightmap::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Heights, "m_Heights");
    transfer.Align();
    transfer.Transfer(m_PrecomputedError, "m_PrecomputedError");
    transfer.Transfer(m_MinMaxPatchHeights, "m_MinMaxPatchHeights");
    transfer.Transfer(m_DefaultPhysicMaterial, "m_DefaultPhysicMaterial");
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Levels, "m_Levels");
    transfer.Transfer(m_Scale, "m_Scale");
    if (transfer.IsReading())
        CheckAfterRead();
}
