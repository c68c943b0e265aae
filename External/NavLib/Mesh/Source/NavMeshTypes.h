#pragma once

#include <cstdint>

// The stored records of a baked navigation mesh, read in place from the tile data: a tile is a
// 104-byte header followed by its sections with no padding between them.

// A polygon of a tile: salt, tile slot and polygon index packed by the mesh's bit counts; 0 is
// no polygon.
using PolyRef = std::uint32_t;

constexpr std::uint32_t kNavMeshTileSetMagic = 0x4D534554u;
constexpr std::int32_t kNavMeshTileSetVersion = 1;
constexpr std::uint32_t kNavMeshMagic = 0x444E4156u;
constexpr std::int32_t kNavMeshVersion = 13;

constexpr int kNavMaxVertsPerPoly = 6;
constexpr int kNavMaxAreas = 32;
constexpr std::uint16_t kNavExternalLink = 0x8000;
constexpr std::uint32_t kNavNullLink = 0xFFFFFFFFu;
constexpr std::uint8_t kNavSideInside = 0xFF;

// Polygon types (high two bits of the area byte).
constexpr std::uint8_t kNavPolyTypeGround = 0;
constexpr std::uint8_t kNavPolyTypeOffMeshConnection = 1;

// Off-mesh connection state flags, kept in vertex slot 4 of the connection polygon.
constexpr std::uint16_t kOffMeshActive = 1;
constexpr std::uint16_t kOffMeshOccupied = 2;
constexpr std::uint16_t kOffMeshUserIdSet = 4;
constexpr std::uint16_t kOffMeshCostOverride = 8;
constexpr std::uint8_t kOffMeshBidirectional = 1;

// Tile flag bit 0: heights from the detail mesh take the highest matching triangle.
constexpr std::uint32_t kNavTileHighestDetailHeight = 1;
// Slot flag bit 0: the mesh owns the tile data and frees it.
constexpr int kNavTileFreeData = 1;

struct NavMeshParams
{
    float origin[3];
    float tileWidth;
    float tileHeight;
    std::int32_t maxTiles;
    std::int32_t maxPolys;
};
static_assert(sizeof(NavMeshParams) == 28);

struct NavMeshTileSetHeader
{
    std::uint32_t magic;
    std::int32_t version;
    std::int32_t tileCount;
    NavMeshParams params;
};
static_assert(sizeof(NavMeshTileSetHeader) == 40);

struct NavMeshTileHeader
{
    std::uint32_t magic;
    std::int32_t version;
    std::int32_t x;
    std::int32_t y;
    std::int32_t layer;
    std::uint32_t userId;
    std::int32_t polyCount;
    std::int32_t vertCount;
    std::int32_t maxLinkCount;
    std::int32_t detailMeshCount;
    std::int32_t detailVertCount;
    std::int32_t detailTriCount;
    std::int32_t bvNodeCount;
    std::int32_t offMeshConCount;
    std::int32_t offMeshBase;
    std::uint32_t flags;
    float walkableHeight;
    float walkableRadius;
    float walkableClimb;
    float bmin[3];
    float bmax[3];
    float bvQuantFactor;
};
static_assert(sizeof(NavMeshTileHeader) == 104);

struct NavMeshPoly
{
    std::uint32_t firstLink;
    std::uint16_t verts[kNavMaxVertsPerPoly];
    std::uint16_t neis[kNavMaxVertsPerPoly];
    std::uint32_t flags;
    std::uint8_t vertCount;
    std::uint8_t areaAndType;
    std::uint16_t unused;

    std::uint8_t GetArea() const { return areaAndType & 0x3F; }
    std::uint8_t GetType() const { return static_cast<std::uint8_t>(areaAndType >> 6); }
    void SetArea(std::uint8_t area) { areaAndType = static_cast<std::uint8_t>((areaAndType & 0xC0) | (area & 0x3F)); }
    void SetType(std::uint8_t type) { areaAndType = static_cast<std::uint8_t>((areaAndType & 0x3F) | (type << 6)); }
};
static_assert(sizeof(NavMeshPoly) == 36);

struct NavMeshLink
{
    PolyRef ref;
    std::uint32_t next;
    std::uint8_t edge;
    std::uint8_t side;
    std::uint8_t bmin;
    std::uint8_t bmax;
};
static_assert(sizeof(NavMeshLink) == 12);

struct NavMeshDetailMesh
{
    std::uint32_t vertBase;
    std::uint32_t triBase;
    std::uint16_t vertCount;
    std::uint16_t triCount;
};
static_assert(sizeof(NavMeshDetailMesh) == 12);

struct NavMeshBVNode
{
    std::uint16_t bmin[3];
    std::uint16_t bmax[3];
    std::int32_t i;
};
static_assert(sizeof(NavMeshBVNode) == 16);

struct NavMeshOffMeshConnection
{
    float pos[6];
    float rad;
    float costOverride;
    std::uint16_t poly;
    std::uint8_t flags;
    std::uint8_t side;
    std::uint32_t userId;
};
static_assert(sizeof(NavMeshOffMeshConnection) == 40);

// One tile slot of the mesh: the tile's sections point into its data.
struct MeshTileSlot
{
    std::uint32_t salt;
    std::uint32_t linksFreeList;
    NavMeshTileHeader* header;
    NavMeshPoly* polys;
    float* verts;
    NavMeshLink* links;
    NavMeshDetailMesh* detailMeshes;
    float* detailVerts;
    std::uint16_t* detailTris;
    NavMeshBVNode* bvTree;
    NavMeshOffMeshConnection* offMeshCons;
    unsigned char* data;
    int dataSize;
    int flags;
    MeshTileSlot* next;
};

// The state flags and link type of an off-mesh connection polygon live in its vertex slots 4, 5.
inline std::uint16_t& OffMeshStateFlags(NavMeshPoly& poly)
{
    return poly.verts[4];
}
inline std::uint16_t OffMeshStateFlags(const NavMeshPoly& poly)
{
    return poly.verts[4];
}
inline std::uint16_t OffMeshLinkType(const NavMeshPoly& poly)
{
    return poly.verts[5];
}
