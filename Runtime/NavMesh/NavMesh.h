#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>
#include <vector>

class NavMeshQuery;
class QueryFilter;
class TerrainData;
class TiledNavMesh;

// A terrain whose heightmap gives ground heights to the agents walking over it.
struct HeightmapData
{
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    PPtr<TerrainData> terrainData;

    static const char* GetTypeString() { return "HeightmapData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "position");
        transfer.Transfer(terrainData, "terrainData");
    }
};

// A polygon path computed on an asset, with the points it runs between.
struct NavMeshPath
{
    static constexpr int kMaxPolygons = 256;
    enum Status
    {
        kPathComplete = 0,
        kPathPartial = 1,
        kPathInvalid = 2,
    };

    std::uint32_t stamp = 0;
    int status = kPathInvalid;
    std::uint32_t polygons[kMaxPolygons] = {};
    int polygonCount = 0;
    Vector3f source = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f target = Vector3f(0.0f, 0.0f, 0.0f);
};

// The answer of a point query; the same layout on the managed side.
struct NavMeshHit
{
    Vector3f position;
    Vector3f normal;
    float distance;
    int mask;
    int hit;
};
static_assert(sizeof(NavMeshHit) == 36);

// A level's baked navigation data (class 194): the stored tile set, made into a mesh with a query
// of its own whenever the asset is loaded, and the terrains the bake took heights from.
class NavMesh : public NamedObject
{
    DECLARE_OBJECT_CLASS(NavMesh, NamedObject, 194)
    DECLARE_OBJECT_SERIALIZE()
public:
    NavMesh(MemoryLabel label, ObjectCreationMode mode);
    ~NavMesh() override;

    void AfterLoad(int mode) override;

    // Rebuilds mesh, query and extents from the stored data; "Creating NavMesh failed" when the
    // data does not make one. Marks the mesh as built from the data read last.
    void LoadNavMeshData();
    // Tells the crowd manager first, then frees mesh and query.
    void DestroyNavMeshData();
    // True between a build from the data and the next read of the asset.
    bool IsMeshBuiltFromCurrentData() const { return m_BuiltFromCurrentData; }

    TiledNavMesh* GetNavMesh() const { return m_Mesh; }
    NavMeshQuery* GetNavMeshQuery() const { return m_Query; }
    const Vector3f& GetQueryExtents() const { return m_QueryExtents; }

    // Queries on the asset's own query and extents; without a mesh nothing is found and the
    // outputs stay as they were.
    int CalculatePolygonPath(const Vector3f& source, const Vector3f& target, const QueryFilter& filter,
                             NavMeshPath& path) const;
    int CalculatePathCorners(const NavMeshPath& path, Vector3f* corners, int maxCorners) const;
    bool SamplePosition(const Vector3f& source, NavMeshHit& hit, const QueryFilter& filter, float maxDistance) const;
    // True when something blocked the ray.
    bool Raycast(const Vector3f& source, const Vector3f& target, NavMeshHit& hit, const QueryFilter& filter) const;
    bool DistanceToEdge(const Vector3f& source, NavMeshHit& hit, const QueryFilter& filter) const;

    const std::vector<std::uint8_t>& GetMeshData() const { return m_MeshData; }
    void SetMeshData(std::vector<std::uint8_t> data) { m_MeshData = std::move(data); }
    std::vector<HeightmapData>& GetHeightmaps() { return m_Heightmaps; }
    const std::vector<HeightmapData>& GetHeightmaps() const { return m_Heightmaps; }

private:
    std::vector<std::uint8_t> m_MeshData;
    std::vector<HeightmapData> m_Heightmaps;
    Vector3f m_QueryExtents = Vector3f(1.0f, 1.0f, 1.0f);
    TiledNavMesh* m_Mesh = nullptr;
    NavMeshQuery* m_Query = nullptr;
    bool m_BuiltFromCurrentData = false;
};

void RegisterNavMeshClass();
void RegisterNavMeshCallbacks();
