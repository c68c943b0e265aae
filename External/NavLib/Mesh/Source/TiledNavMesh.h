#pragma once

#include <cstddef>
#include <cstdint>

#include "External/NavLib/Mesh/Source/NavMeshTypes.h"
#include "External/NavLib/Mesh/Source/NavStatus.h"

class QueryFilter;

// A baked navigation mesh: tiles on a horizontal grid, each kept in place in its own copy of the
// stored bytes, its polygons linked to each other, to neighbour tiles and to off-mesh
// connections. Hands out the polygon references every query uses, and owns the run-time state of
// the off-mesh connections. Main thread only.
class TiledNavMesh
{
public:
    // Through the library's allocation hooks; null when allocation fails.
    static TiledNavMesh* Create();
    static void Destroy(TiledNavMesh* mesh);

    TiledNavMesh() = default;
    ~TiledNavMesh();
    TiledNavMesh(const TiledNavMesh&) = delete;
    TiledNavMesh& operator=(const TiledNavMesh&) = delete;

    // Reads a stored tile set of length bytes. Every tile is checked whole before it is added; a
    // failure leaves the tiles added so far, for the caller to destroy.
    NavStatus InitFromTileSet(const void* bytes, std::size_t length);
    NavStatus Init(const NavMeshParams& params, int tileCapacity);
    // lastRef 0 takes any free slot; outRef may be null. With flags bit 0 the mesh frees the data
    // once the tile is added (not when adding fails).
    NavStatus AddTile(unsigned char* data, int dataSize, int flags, PolyRef lastRef, PolyRef* outRef);

    const NavMeshParams& GetParams() const { return m_Params; }
    int GetMaxTiles() const { return m_MaxTiles; }
    // The tile count read from the tile set.
    int GetTileCount() const { return m_TileCount; }
    // No bounds check: 0 <= i < GetMaxTiles().
    MeshTileSlot* GetTile(int i) { return &m_Tiles[i]; }
    const MeshTileSlot* GetTile(int i) const { return &m_Tiles[i]; }

    MeshTileSlot* GetTileAt(int x, int y, int layer) const;
    // The tiles at (x, y) of any layer, in chain order; the count found, at most max.
    int GetTilesAt(int x, int y, MeshTileSlot** out, int max) const;
    // Side 0 is +x, counting toward +z: 0 (x+1, y), 1 (x+1, y+1), 2 (x, y+1), ..., 7 (x+1, y-1).
    int GetNeighbourTilesAt(int x, int y, int side, MeshTileSlot** out, int max) const;
    void CalcTileLoc(const float* pos, int* outX, int* outY) const;

    PolyRef EncodePolyId(std::uint32_t salt, std::uint32_t tile, std::uint32_t poly) const;
    void DecodePolyRef(PolyRef ref, std::uint32_t& salt, std::uint32_t& tile, std::uint32_t& poly) const;
    std::uint32_t DecodePolyIdPoly(PolyRef ref) const { return ref & m_PolyMask; }
    PolyRef GetPolyRefBase(const MeshTileSlot* tile) const;
    NavStatus GetTileAndPolyByRef(PolyRef ref, const MeshTileSlot** outTile, const NavMeshPoly** outPoly) const;
    void GetTileAndPolyByRefUnsafe(PolyRef ref, const MeshTileSlot** outTile, const NavMeshPoly** outPoly) const;
    bool IsValidPolyRef(PolyRef ref) const;

    // With a filter, only the polygons that pass it are reported.
    int QueryPolygonsInTile(const MeshTileSlot* tile, const float* qmin, const float* qmax, PolyRef* out, int max,
                            const QueryFilter* filter = nullptr) const;
    PolyRef FindNearestPolyInTile(const MeshTileSlot* tile, const float* center, const float* extents,
                                  float* outNearest) const;
    void ClosestPointOnPolyInTile(const MeshTileSlot* tile, int polyIndex, const float* pos, float* out) const;

    // The connection's ends in travel order when entered from prevRef.
    NavStatus GetOffMeshConnectionPolyEndPoints(PolyRef prevRef, PolyRef polyRef, float* outStart,
                                                float* outEnd) const;
    NavStatus SetOffMeshConnectionActive(PolyRef ref, bool active);
    NavStatus SetOffMeshConnectionOccupied(PolyRef ref, bool occupied);
    NavStatus GetOffMeshConnectionFlags(PolyRef ref, std::uint16_t* outFlags) const;
    NavStatus GetOffMeshConnectionLinkType(PolyRef ref, std::uint16_t* outType) const;
    NavStatus SetOffMeshConnectionUserId(PolyRef ref, std::uint32_t id);
    NavStatus GetOffMeshConnectionUserId(PolyRef ref, std::uint32_t* outId) const;
    NavStatus SetOffMeshConnectionCostOverride(PolyRef ref, float cost);
    // The off-mesh connection record of a connection polygon, or null.
    const NavMeshOffMeshConnection* GetOffMeshConnectionByRef(PolyRef ref) const;

    // Moves on every change of a connection's active state or cost override; never 0.
    std::uint32_t GetChangeCounter() const { return m_ChangeCounter; }
    void SetChangeCounterForTest(std::uint32_t counter) { m_ChangeCounter = counter; }

    // Polygons over every tile added: no valid polygon walk visits more.
    int GetTotalPolyCount() const { return m_TotalPolyCount; }
    // The grid cells that hold tiles; false while there are none.
    bool GetTileGridBounds(int& minX, int& minY, int& maxX, int& maxY) const
    {
        minX = m_GridMinX;
        minY = m_GridMinY;
        maxX = m_GridMaxX;
        maxY = m_GridMaxY;
        return m_GridMinX <= m_GridMaxX;
    }

    std::uint32_t GetSaltBits() const { return m_SaltBits; }
    std::uint32_t GetTileBits() const { return m_TileBits; }
    std::uint32_t GetPolyBits() const { return m_PolyBits; }

private:
    NavStatus CheckTileData(const unsigned char* data, int dataSize) const;
    std::uint32_t AllocateLink(MeshTileSlot& tile) const;
    void LinkInternalEdges(MeshTileSlot& tile);
    void LinkTileOffMeshConnections(MeshTileSlot& tile);
    void LinkNeighbourTileEdges(MeshTileSlot& tile, MeshTileSlot& target, int side);
    void LinkNeighbourOffMeshConnections(MeshTileSlot& tile, MeshTileSlot& target, int side);
    int FindOppositeEdgePolys(const float* va, const float* vb, const MeshTileSlot& target, int side,
                              PolyRef* refs, float* intervals, int max) const;
    int OffMeshConnectionIndex(PolyRef ref, const MeshTileSlot** outTile) const;
    void BumpChangeCounter();

    NavMeshParams m_Params{};
    float m_Origin[3] = {0.0f, 0.0f, 0.0f};
    float m_TileWidth = 0.0f;
    float m_TileHeight = 0.0f;
    int m_MaxTiles = 0;
    int m_LookupSize = 0;
    int m_LookupMask = 0;
    int m_TileCount = 0;
    MeshTileSlot** m_PosLookup = nullptr;
    MeshTileSlot* m_NextFree = nullptr;
    MeshTileSlot* m_Tiles = nullptr;
    std::uint32_t m_SaltBits = 0;
    std::uint32_t m_TileBits = 0;
    std::uint32_t m_PolyBits = 0;
    std::uint32_t m_SaltMask = 0;
    std::uint32_t m_TileMask = 0;
    std::uint32_t m_PolyMask = 0;
    std::uint32_t m_ChangeCounter = 1;
    int m_GridMinX = 1, m_GridMinY = 1, m_GridMaxX = 0, m_GridMaxY = 0;
    int m_TotalPolyCount = 0;
};

// A mask of n low bits; all ones for 32.
inline std::uint32_t NavBitMask(std::uint32_t bits)
{
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
}

// Link-up helpers on the slab of a border edge: for sides 0 and 4 the pairs (z, y), for 2 and 6
// the pairs (x, y), ordered by the first value; the coordinate across the border.
void CalcSlabEndPoints(const float* va, const float* vb, float* bmin, float* bmax, int side);
float GetSlabCoord(const float* va, int side);
bool OverlapSlabs(const float* amin, const float* amax, const float* bmin, const float* bmax, float px, float py);
