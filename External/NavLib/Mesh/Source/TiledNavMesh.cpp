/*
 * Stores baked navigation tiles in a fixed array of slots and joins their polygons into one graph.
 * A tile set is read by InitFromTileSet, which sizes the mesh through Init and hands each record
 * to AddTile. AddTile checks the data, claims a slot, points the slot's sections into the data and
 * builds links inside the tile and to its neighbours. Polygon references pack salt, slot and
 * polygon index, and the lookups compare the salt to reject references to a slot's earlier use.
 * Connection setters write into the tile data, and those that affect routes or costs also bump a
 * change counter.
 */
#include "External/NavLib/Mesh/Source/TiledNavMesh.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "External/NavLib/Mesh/Source/NavAlloc.h"
#include "External/NavLib/Mesh/Source/NavMath.h"
#include "External/NavLib/Mesh/Source/NavQueryFilter.h"

namespace
{
constexpr int kMaxTilesPerCell = 32;
constexpr int kMaxNearestCandidates = 128;
constexpr int kMaxOppositePolys = 4;

int OppositeSide(int side)
{
    // Sides run from 0 to 7 around the tile in eighths of a turn, so adding 4 faces the other way:
    // 1 gives 5, and 6 gives 10 & 7 = 2.
    return (side + 4) & 7;
}

std::uint32_t ComputeTileHash(int x, int y, int mask)
{
    const std::uint32_t h1 = 0x8DA6B343u;
    const std::uint32_t h2 = 0xD8163841u;
    // Unsigned arithmetic lets negative coordinates and overflow wrap with a defined result.
    // Different cells can share a bucket, so the lookups still compare coordinates.
    const std::uint32_t n = h1 * static_cast<std::uint32_t>(x) + h2 * static_cast<std::uint32_t>(y);
    return n & static_cast<std::uint32_t>(mask);
}

// Quantised box coordinates; NaN and out-of-range values land on the range's ends instead of
// making the conversion undefined.
std::uint16_t QuantizeCoordinate(float value)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= 65535.0f)
        return 0xFFFF;
    return static_cast<std::uint16_t>(value);
}

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

std::uint8_t PortalByte(float t)
{
    // A NaN ends at 0.
    t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
    // The fraction is cut, not rounded: 0.5 gives 127.5 and is stored as 127.
    return static_cast<std::uint8_t>(t * 255.0f);
}

// The index must come from this tile's own free list through AllocateLink. Links are pushed at the
// front, so a polygon's list runs in the reverse order of these calls.
void PushLink(MeshTileSlot& tile, NavMeshPoly& poly, std::uint32_t index, PolyRef target, std::uint8_t edge,
              std::uint8_t side, std::uint8_t bmin, std::uint8_t bmax)
{
    NavMeshLink& link = tile.links[index];
    link.ref = target;
    link.edge = edge;
    link.side = side;
    link.bmin = bmin;
    link.bmax = bmax;
    link.next = poly.firstLink;
    poly.firstLink = index;
}
} // namespace

// Turns an edge into a pair of (position along the border, height) points, ordered by position.
// Sides 0 and 4 run along z, sides 2 and 6 along x. An edge from z 8 to z 3 on side 0 gives
// bmin[0] = 3 and bmax[0] = 8. Corner sides leave all zeros.
void CalcSlabEndPoints(const float* va, const float* vb, float* bmin, float* bmax, int side)
{
    bmin[0] = bmin[1] = bmax[0] = bmax[1] = 0.0f;
    if (side == 0 || side == 4)
    {
        const bool ordered = va[2] < vb[2];
        const float* lo = ordered ? va : vb;
        const float* hi = ordered ? vb : va;
        bmin[0] = lo[2];
        bmin[1] = lo[1];
        bmax[0] = hi[2];
        bmax[1] = hi[1];
    }
    else if (side == 2 || side == 6)
    {
        const bool ordered = va[0] < vb[0];
        const float* lo = ordered ? va : vb;
        const float* hi = ordered ? vb : va;
        bmin[0] = lo[0];
        bmin[1] = lo[1];
        bmax[0] = hi[0];
        bmax[1] = hi[1];
    }
}

// The coordinate across the border, which is the one CalcSlabEndPoints leaves out: two edges can
// only face each other when these values nearly agree.
float GetSlabCoord(const float* va, int side)
{
    if (side == 0 || side == 4)
        return va[0];
    if (side == 2 || side == 6)
        return va[2];
    return 0.0f;
}

bool OverlapSlabs(const float* amin, const float* amax, const float* bmin, const float* bmax, float px, float py)
{
    // Both ranges are shrunk by px at each end so that edges meeting only at a corner don't count:
    // 0 to 2 and 2 to 4 with px 0.01 give 2.01 > 1.99. The zero ranges of corner sides fail here
    // as well, so those sides get no edge links.
    const float minx = std::fmax(amin[0] + px, bmin[0] + px);
    const float maxx = std::fmin(amax[0] - px, bmax[0] - px);
    if (minx > maxx)
        return false;
    // Each edge becomes a line, height = d * position + k. With a positive px, a range that passed
    // the test above is at least 2 * px long, so neither division is by zero.
    const float ad = (amax[1] - amin[1]) / (amax[0] - amin[0]);
    const float ak = amin[1] - ad * amin[0];
    const float bd = (bmax[1] - bmin[1]) / (bmax[0] - bmin[0]);
    const float bk = bmin[1] - bd * bmin[0];
    const float aminy = ad * minx + ak;
    const float amaxy = ad * maxx + ak;
    const float bminy = bd * minx + bk;
    const float bmaxy = bd * maxx + bk;
    const float dmin = bminy - aminy;
    const float dmax = bmaxy - amaxy;
    // Height differences of opposite sign at the two ends mean that the edges cross within the
    // shared range.
    if (dmin * dmax < 0.0f)
        return true;
    // Without a crossing, the edges still match if either end of the shared range has a height gap
    // of at most 2 * py. Squares are compared to avoid taking absolute values: with py 0.5, a gap
    // of 1.0 still passes.
    const float threshold = (py * 2.0f) * (py * 2.0f);
    return dmin * dmin <= threshold || dmax * dmax <= threshold;
}

TiledNavMesh* TiledNavMesh::Create()
{
    void* memory = NavAlloc(sizeof(TiledNavMesh));
    if (memory == nullptr)
        return nullptr;
    // The object is built in memory from NavAlloc, so it must be released through Destroy, which
    // runs the destructor by hand and then calls NavFree; plain delete would use the wrong
    // allocator.
    return new (memory) TiledNavMesh();
}

void TiledNavMesh::Destroy(TiledNavMesh* mesh)
{
    if (mesh == nullptr)
        return;
    mesh->~TiledNavMesh();
    NavFree(mesh);
}

TiledNavMesh::~TiledNavMesh()
{
    // The null test covers a mesh whose Init never ran or failed to allocate its slots. Only data
    // flagged kNavTileFreeData is freed; for other tiles the caller keeps ownership.
    for (int i = 0; i < m_MaxTiles && m_Tiles != nullptr; ++i)
    {
        if (m_Tiles[i].flags & kNavTileFreeData)
        {
            NavFree(m_Tiles[i].data);
            m_Tiles[i].data = nullptr;
            m_Tiles[i].dataSize = 0;
        }
    }
    NavFree(m_PosLookup);
    NavFree(m_Tiles);
}

NavStatus TiledNavMesh::Init(const NavMeshParams& params, int tileCapacity)
{
    if (tileCapacity <= 0)
        return kNavFailure | kNavInvalidParam;
    m_Params = params;
    VectorCopy(m_Origin, params.origin);
    m_TileWidth = params.tileWidth;
    m_TileHeight = params.tileHeight;
    m_MaxTiles = tileCapacity;
    // There is about one bucket for every four slots. Fewer than four slots divide to 0, and the
    // fallback below keeps at least one bucket so that the mask stays valid.
    m_LookupSize = static_cast<int>(NextPow2(static_cast<std::uint32_t>(tileCapacity / 4)));
    if (m_LookupSize == 0)
        m_LookupSize = 1;
    m_LookupMask = m_LookupSize - 1;

    m_Tiles = static_cast<MeshTileSlot*>(NavAlloc(sizeof(MeshTileSlot) * static_cast<std::size_t>(m_MaxTiles)));
    if (m_Tiles == nullptr)
        return kNavFailure | kNavOutOfMemory;
    std::memset(static_cast<void*>(m_Tiles), 0, sizeof(MeshTileSlot) * static_cast<std::size_t>(m_MaxTiles));
    m_PosLookup = static_cast<MeshTileSlot**>(NavAlloc(sizeof(MeshTileSlot*) * static_cast<std::size_t>(m_LookupSize)));
    if (m_PosLookup == nullptr)
        return kNavFailure | kNavOutOfMemory;
    std::memset(m_PosLookup, 0, sizeof(MeshTileSlot*) * static_cast<std::size_t>(m_LookupSize));

    m_NextFree = nullptr;
    // Going backwards leaves slot 0 at the head of the free list, so slots are handed out in
    // ascending order. Salts start at 1, which keeps polygon 0 of slot 0 from getting the
    // reference 0.
    for (int i = m_MaxTiles - 1; i >= 0; --i)
    {
        m_Tiles[i].salt = 1;
        m_Tiles[i].next = m_NextFree;
        m_NextFree = &m_Tiles[i];
    }

    // Negative maxima count as their unsigned values: they leave too few salt bits.
    m_TileBits = Ilog2(NextPow2(static_cast<std::uint32_t>(params.maxTiles)));
    m_PolyBits = Ilog2(NextPow2(static_cast<std::uint32_t>(params.maxPolys)));
    // Tile and polygon widths come from the params, not from tileCapacity, and the salt gets what
    // is left of 32 bits. With 10 tile bits and 12 polygon bits, 10 bits remain, the fewest
    // accepted below. A refusal there comes after the arrays were allocated; the destructor
    // releases them.
    const int saltBits = 32 - static_cast<int>(m_TileBits) - static_cast<int>(m_PolyBits);
    m_SaltBits = saltBits < 31 ? static_cast<std::uint32_t>(saltBits < 0 ? 0 : saltBits) : 31u;
    m_SaltMask = NavBitMask(m_SaltBits);
    m_TileMask = NavBitMask(m_TileBits);
    m_PolyMask = NavBitMask(m_PolyBits);
    if (saltBits < 10)
        return kNavFailure | kNavInvalidParam;
    return kNavSuccess;
}

NavStatus TiledNavMesh::InitFromTileSet(const void* bytes, std::size_t length)
{
    if (bytes == nullptr || length < sizeof(NavMeshTileSetHeader))
        return kNavFailure | kNavInvalidParam;
    const unsigned char* blob = static_cast<const unsigned char*>(bytes);
    NavMeshTileSetHeader header;
    // Copied out because the caller's bytes need not be aligned for the header's fields.
    std::memcpy(&header, blob, sizeof(header));
    if (header.magic != kNavMeshTileSetMagic)
        return kNavFailure | kNavWrongMagic;
    if (header.version != kNavMeshTileSetVersion)
        return kNavFailure | kNavWrongVersion;
    // An empty set succeeds without calling Init, so the mesh has no slots: AddTile then refuses
    // tiles and GetTileAt finds none.
    if (header.tileCount == 0)
    {
        m_TileCount = 0;
        return kNavSuccess;
    }
    // Every record takes at least its 8-byte head, which bounds the slot array by the blob.
    const std::size_t remaining = length - sizeof(header);
    if (header.tileCount < 0 || static_cast<std::size_t>(header.tileCount) > remaining / 8)
        return kNavFailure | kNavInvalidParam;

    NavStatus status = Init(header.params, header.tileCount);
    if (NavStatusFailed(status))
        return status;

    std::size_t offset = sizeof(header);
    for (int i = 0; i < header.tileCount; ++i)
    {
        // The offset never passes length, so this unsigned subtraction can't wrap. The record's
        // own data size is tested against the rest in the same way before it is used.
        if (length - offset < 8)
            return kNavFailure | kNavInvalidParam;
        PolyRef tileRef;
        std::int32_t dataSize;
        std::memcpy(&tileRef, blob + offset, 4);
        std::memcpy(&dataSize, blob + offset + 4, 4);
        offset += 8;
        if (dataSize < 0 || static_cast<std::size_t>(dataSize) > length - offset)
            return kNavFailure | kNavInvalidParam;
        // Records without a reference or without data are stepped over, though m_TileCount still
        // includes them.
        if (tileRef == 0 || dataSize == 0)
        {
            offset += static_cast<std::size_t>(dataSize);
            continue;
        }
        unsigned char* data = static_cast<unsigned char*>(NavAlloc(static_cast<std::size_t>(dataSize)));
        if (data == nullptr)
            return kNavFailure | kNavOutOfMemory;
        std::memcpy(data, blob + offset, static_cast<std::size_t>(dataSize));
        offset += static_cast<std::size_t>(dataSize);
        // Passing the stored reference puts the tile back into the same slot with the same salt,
        // so polygon references saved with the set stay valid. Without it, tiles would take
        // whichever slot is free next.
        status = AddTile(data, dataSize, kNavTileFreeData, tileRef, nullptr);
        if (NavStatusFailed(status))
        {
            // AddTile stores the data pointer only after its last possible failure, so a refused
            // buffer still belongs to this function and the destructor won't free it again. Tiles
            // added earlier stay in the mesh.
            NavFree(data);
            return status;
        }
    }
    m_TileCount = header.tileCount;
    return kNavSuccess;
}

// Every count, index and section of a tile, before anything points into it.
NavStatus TiledNavMesh::CheckTileData(const unsigned char* data, int dataSize) const
{
    constexpr NavStatus kBad = kNavFailure | kNavInvalidParam;
    // Eight bytes cover magic and version, so a foreign or outdated tile gets its own status even
    // when it is shorter than a full header.
    if (data == nullptr || dataSize < 8)
        return kBad;
    const NavMeshTileHeader* header = reinterpret_cast<const NavMeshTileHeader*>(data);
    if (header->magic != kNavMeshMagic)
        return kNavFailure | kNavWrongMagic;
    if (header->version != kNavMeshVersion)
        return kNavFailure | kNavWrongVersion;
    if (dataSize < static_cast<int>(sizeof(NavMeshTileHeader)))
        return kBad;
    const std::int32_t counts[] = {header->polyCount,       header->vertCount,      header->maxLinkCount,
                                   header->detailMeshCount, header->detailVertCount, header->detailTriCount,
                                   header->bvNodeCount,     header->offMeshConCount, header->offMeshBase};
    // Negative counts must go first: they could cancel out in the size sum below and would become
    // huge when cast to size_t.
    for (std::int32_t count : counts)
        if (count < 0)
            return kBad;
    // Summed in 64 bits because 32 would overflow: 100 million polygons alone need 3.6 billion
    // bytes. Data longer than the sum is accepted.
    const std::int64_t sectionBytes =
        static_cast<std::int64_t>(sizeof(NavMeshTileHeader)) + 12LL * header->vertCount + 36LL * header->polyCount +
        12LL * header->maxLinkCount + 12LL * header->detailMeshCount + 12LL * header->detailVertCount +
        8LL * header->detailTriCount + 16LL * header->bvNodeCount + 40LL * header->offMeshConCount;
    if (sectionBytes > dataSize)
        return kBad;
    // Polygon indices must fit the reference's polygon bits.
    if (static_cast<std::uint64_t>(header->polyCount) > static_cast<std::uint64_t>(m_PolyMask) + 1)
        return kBad;
    if (static_cast<std::int64_t>(header->offMeshBase) + header->offMeshConCount > header->polyCount)
        return kBad;
    // Detail mesh i describes polygon i, as the triangle check below relies on, so there can't be
    // more of them than polygons.
    if (header->detailMeshCount > header->polyCount)
        return kBad;

    // The sections are walked in the same order and with the same sizes as in AddTile; a change to
    // the layout must be made in both places and in the sum above.
    const unsigned char* at = data + sizeof(NavMeshTileHeader);
    at += 12 * static_cast<std::size_t>(header->vertCount);
    const NavMeshPoly* polys = reinterpret_cast<const NavMeshPoly*>(at);
    at += 36 * static_cast<std::size_t>(header->polyCount) + 12 * static_cast<std::size_t>(header->maxLinkCount);
    const NavMeshDetailMesh* detailMeshes = reinterpret_cast<const NavMeshDetailMesh*>(at);
    at += 12 * static_cast<std::size_t>(header->detailMeshCount) + 12 * static_cast<std::size_t>(header->detailVertCount);
    const std::uint16_t* detailTris = reinterpret_cast<const std::uint16_t*>(at);
    at += 8 * static_cast<std::size_t>(header->detailTriCount);
    const NavMeshBVNode* bvNodes = reinterpret_cast<const NavMeshBVNode*>(at);
    at += 16 * static_cast<std::size_t>(header->bvNodeCount);
    const NavMeshOffMeshConnection* cons = reinterpret_cast<const NavMeshOffMeshConnection*>(at);

    for (int i = 0; i < header->polyCount; ++i)
    {
        const NavMeshPoly& poly = polys[i];
        const int type = poly.GetType();
        if (type > kNavPolyTypeOffMeshConnection || poly.GetArea() >= kNavMaxAreas)
            return kBad;
        // Ground polygons have 3 to 6 vertices, connections exactly 2. That leaves vertex slots 4
        // and 5 of a connection unused as vertices, so they can hold its state flags and link
        // type.
        if (type == kNavPolyTypeGround ? (poly.vertCount < 3 || poly.vertCount > kNavMaxVertsPerPoly)
                                       : poly.vertCount != 2)
            return kBad;
        for (int j = 0; j < poly.vertCount; ++j)
        {
            if (poly.verts[j] >= header->vertCount)
                return kBad;
            // A neighbour entry has three forms: 0 is no neighbour, the high bit marks a tile
            // border with the side in the low byte, and other values are a polygon index plus one,
            // so 5 means polygon 4.
            const std::uint16_t nei = poly.neis[j];
            if (nei & kNavExternalLink)
            {
                if ((nei & 0xFF) > 7)
                    return kBad;
            }
            else if (nei != 0 && nei - 1 >= header->polyCount)
                return kBad;
        }
    }
    for (int i = 0; i < header->detailMeshCount; ++i)
    {
        const NavMeshDetailMesh& detail = detailMeshes[i];
        if (static_cast<std::int64_t>(detail.vertBase) + detail.vertCount > header->detailVertCount ||
            static_cast<std::int64_t>(detail.triBase) + detail.triCount > header->detailTriCount)
            return kBad;
        const int polyVerts = polys[i].vertCount;
        for (int t = 0; t < detail.triCount; ++t)
        {
            // A triangle takes four values, of which the first three are corners. A corner below
            // the polygon's vertex count is one of its own vertices, and higher ones count into
            // its detail vertices: with 4 polygon vertices, corner 6 is detail vertex 2.
            const std::uint16_t* tri = &detailTris[(static_cast<std::size_t>(detail.triBase) + t) * 4];
            for (int k = 0; k < 3; ++k)
                if (tri[k] >= polyVerts && tri[k] - polyVerts >= detail.vertCount)
                    return kBad;
        }
    }
    for (int i = 0; i < header->bvNodeCount; ++i)
    {
        const std::int32_t index = bvNodes[i].i;
        // A leaf holds a polygon index; a negative value is the distance to skip when the box
        // misses. Node 3 of 8 may hold -5, which lands just past the last node, but not -6. This
        // keeps the walk in QueryPolygonsInTile moving forward and inside the array.
        if (index >= 0 ? index >= header->polyCount : i - static_cast<std::int64_t>(index) > header->bvNodeCount)
            return kBad;
    }
    for (int i = 0; i < header->offMeshConCount; ++i)
    {
        const NavMeshOffMeshConnection& con = cons[i];
        if (con.poly >= header->polyCount || polys[con.poly].GetType() != kNavPolyTypeOffMeshConnection)
            return kBad;
        if (con.side > 7 && con.side != kNavSideInside)
            return kBad;
    }
    return kNavSuccess;
}

NavStatus TiledNavMesh::AddTile(unsigned char* data, int dataSize, int flags, PolyRef lastRef, PolyRef* outRef)
{
    if (m_Tiles == nullptr)
        return kNavFailure | kNavInvalidParam;
    const NavStatus checked = CheckTileData(data, dataSize);
    if (NavStatusFailed(checked))
        return checked;
    NavMeshTileHeader* header = reinterpret_cast<NavMeshTileHeader*>(data);
    // Tested before a slot is claimed, so a refused tile leaves the free list untouched. Layers
    // let several tiles share a cell, but each x, y and layer can be held only once.
    if (GetTileAt(header->x, header->y, header->layer) != nullptr)
        return kNavFailure;

    MeshTileSlot* tile = nullptr;
    // With no earlier reference the next free slot is taken and keeps its current salt; otherwise
    // the reference names both the slot and the salt.
    if (lastRef == 0)
    {
        if (m_NextFree == nullptr)
            return kNavFailure | kNavOutOfMemory;
        tile = m_NextFree;
        m_NextFree = tile->next;
        tile->next = nullptr;
    }
    else
    {
        const std::uint32_t tileIndex = (lastRef >> m_PolyBits) & m_TileMask;
        // The tile bits may be able to express more slots than were allocated, so the mask alone
        // doesn't bound the index.
        if (tileIndex >= static_cast<std::uint32_t>(m_MaxTiles))
            return kNavFailure | kNavOutOfMemory;
        const std::uint32_t salt = (lastRef >> (m_PolyBits + m_TileBits)) & m_SaltMask;
        // Salt 0 would make polygon 0 of slot 0 the reference 0, "no polygon".
        if (salt == 0)
            return kNavFailure | kNavInvalidParam;
        MeshTileSlot* target = &m_Tiles[tileIndex];
        MeshTileSlot* previous = nullptr;
        MeshTileSlot* walk = m_NextFree;
        // The free list is singly linked, so the predecessor is needed to cut the slot out. A slot
        // that isn't found here is already in use.
        while (walk != nullptr && walk != target)
        {
            previous = walk;
            walk = walk->next;
        }
        if (walk != target)
            return kNavFailure | kNavOutOfMemory;
        if (previous == nullptr)
            m_NextFree = target->next;
        else
            previous->next = target->next;
        tile = target;
        tile->salt = salt;
    }

    const std::uint32_t h = ComputeTileHash(header->x, header->y, m_LookupMask);
    // The next field serves the free list and the bucket chain in turn, so the slot must have left
    // the free list before this point.
    tile->next = m_PosLookup[h];
    m_PosLookup[h] = tile;

    // The sections are used in place, not copied. The data must therefore stay put and writable
    // while the tile is loaded: linking changes its polygons, links and connection vertices.
    unsigned char* at = data + sizeof(NavMeshTileHeader);
    tile->verts = reinterpret_cast<float*>(at);
    at += 12 * static_cast<std::size_t>(header->vertCount);
    tile->polys = reinterpret_cast<NavMeshPoly*>(at);
    at += 36 * static_cast<std::size_t>(header->polyCount);
    tile->links = reinterpret_cast<NavMeshLink*>(at);
    at += 12 * static_cast<std::size_t>(header->maxLinkCount);
    tile->detailMeshes = reinterpret_cast<NavMeshDetailMesh*>(at);
    at += 12 * static_cast<std::size_t>(header->detailMeshCount);
    tile->detailVerts = reinterpret_cast<float*>(at);
    at += 12 * static_cast<std::size_t>(header->detailVertCount);
    tile->detailTris = reinterpret_cast<std::uint16_t*>(at);
    at += 8 * static_cast<std::size_t>(header->detailTriCount);
    // A null tree makes QueryPolygonsInTile test each polygon instead.
    tile->bvTree = header->bvNodeCount > 0 ? reinterpret_cast<NavMeshBVNode*>(at) : nullptr;
    at += 16 * static_cast<std::size_t>(header->bvNodeCount);
    tile->offMeshCons = reinterpret_cast<NavMeshOffMeshConnection*>(at);

    // All links are chained into the tile's free list, 0 to 1 to 2 and so on, ending in
    // kNavNullLink. Links left in the data from an earlier load are discarded by this.
    tile->linksFreeList = header->maxLinkCount > 0 ? 0 : kNavNullLink;
    for (int i = 0; i < header->maxLinkCount; ++i)
        tile->links[i].next = i + 1 < header->maxLinkCount ? static_cast<std::uint32_t>(i + 1) : kNavNullLink;

    tile->header = header;
    m_TotalPolyCount += header->polyCount;
    // A minimum above the maximum means that no tile has set the bounds yet, so they start at this
    // tile's cell instead of being widened from their initial values.
    if (m_GridMinX > m_GridMaxX)
    {
        m_GridMinX = m_GridMaxX = header->x;
        m_GridMinY = m_GridMaxY = header->y;
    }
    m_GridMinX = header->x < m_GridMinX ? header->x : m_GridMinX;
    m_GridMaxX = header->x > m_GridMaxX ? header->x : m_GridMaxX;
    m_GridMinY = header->y < m_GridMinY ? header->y : m_GridMinY;
    m_GridMaxY = header->y > m_GridMaxY ? header->y : m_GridMaxY;
    tile->data = data;
    tile->dataSize = dataSize;
    tile->flags = flags;

    // This must run before the other link steps because it resets each polygon's firstLink; links
    // made earlier would be lost from the lists.
    LinkInternalEdges(*tile);
    LinkTileOffMeshConnections(*tile);

    MeshTileSlot* neighbours[kMaxTilesPerCell];
    int count = GetTilesAt(header->x, header->y, neighbours, kMaxTilesPerCell);
    for (int i = 0; i < count; ++i)
    {
        // The tile is already in its bucket, so the lookup returns it too. It is skipped here
        // because its inner links were made above.
        if (neighbours[i] == tile)
            continue;
        LinkNeighbourTileEdges(*tile, *neighbours[i], -1);
        LinkNeighbourTileEdges(*neighbours[i], *tile, -1);
        LinkNeighbourOffMeshConnections(*tile, *neighbours[i], -1);
        LinkNeighbourOffMeshConnections(*neighbours[i], *tile, -1);
    }
    for (int side = 0; side < 8; ++side)
    {
        count = GetNeighbourTilesAt(header->x, header->y, side, neighbours, kMaxTilesPerCell);
        for (int i = 0; i < count; ++i)
        {
            // Both directions are linked because a link lives in the tile it leaves from. If the
            // neighbour lies on side 0 of this tile, this tile lies on side 4 of the neighbour.
            LinkNeighbourTileEdges(*tile, *neighbours[i], side);
            LinkNeighbourTileEdges(*neighbours[i], *tile, OppositeSide(side));
            LinkNeighbourOffMeshConnections(*tile, *neighbours[i], side);
            LinkNeighbourOffMeshConnections(*neighbours[i], *tile, OppositeSide(side));
        }
    }
    if (outRef != nullptr)
        *outRef = GetPolyRefBase(tile);
    return kNavSuccess;
}

std::uint32_t TiledNavMesh::AllocateLink(MeshTileSlot& tile) const
{
    const std::uint32_t index = tile.linksFreeList;
    // A tile can hold at most maxLinkCount links. When they run out the callers drop the link and
    // carry on, so the tile still loads but with fewer ways through it.
    if (index == kNavNullLink)
        return kNavNullLink;
    tile.linksFreeList = tile.links[index].next;
    return index;
}

void TiledNavMesh::LinkInternalEdges(MeshTileSlot& tile)
{
    const PolyRef base = GetPolyRefBase(&tile);
    for (int i = 0; i < tile.header->polyCount; ++i)
    {
        NavMeshPoly& poly = tile.polys[i];
        poly.firstLink = kNavNullLink;
        if (poly.GetType() == kNavPolyTypeOffMeshConnection)
            continue;
        // Counting down makes up for PushLink adding at the front: the finished list runs in
        // ascending edge order.
        for (int j = poly.vertCount - 1; j >= 0; --j)
        {
            const std::uint16_t nei = poly.neis[j];
            if (nei == 0 || (nei & kNavExternalLink))
                continue;
            const std::uint32_t index = AllocateLink(tile);
            if (index == kNavNullLink)
                continue;
            // The base reference has its polygon bits at 0, so the index can be joined with OR.
            // Stored neighbours are one-based, hence nei - 1.
            PushLink(tile, poly, index, base | static_cast<PolyRef>(nei - 1), static_cast<std::uint8_t>(j),
                     kNavSideInside, 0, 0);
        }
    }
}

void TiledNavMesh::LinkTileOffMeshConnections(MeshTileSlot& tile)
{
    const PolyRef base = GetPolyRefBase(&tile);
    for (int i = 0; i < tile.header->offMeshConCount; ++i)
    {
        NavMeshOffMeshConnection& con = tile.offMeshCons[i];
        NavMeshPoly& conPoly = tile.polys[con.poly];
        // Half sizes of the search box around an end point: the connection's radius sideways and
        // the tile's climb height up and down.
        const float extents[3] = {con.rad, tile.header->walkableClimb, con.rad};
        for (int j = 0; j < 2; ++j)
        {
            // Any other side value means that the end point lies in a neighbouring tile;
            // LinkNeighbourOffMeshConnections attaches it once both tiles are loaded.
            if (j == 1 && con.side != kNavSideInside)
                break;
            const float* point = &con.pos[j * 3];
            float nearest[3];
            const PolyRef ref = FindNearestPolyInTile(&tile, point, extents, nearest);
            if (ref == 0)
                continue;
            // The search uses a box, whose corners reach further than the radius: with radius 1 a
            // corner is about 1.41 away. This cuts the result down to the circle.
            if (Dist2DSqr(nearest, point) > con.rad * con.rad)
                continue;
            // The connection's own vertex is moved onto the polygon found, so the end points read
            // later lie on the mesh and not at the authored position.
            VectorCopy(&tile.verts[conPoly.verts[j] * 3], nearest);
            const std::uint32_t index = AllocateLink(tile);
            if (index != kNavNullLink)
                PushLink(tile, conPoly, index, ref, static_cast<std::uint8_t>(j), kNavSideInside, 0, 0);
            // The start polygon always gets a link into the connection. The end polygon gets one
            // only if the connection can be used both ways. Edge 0xFF marks a link that crosses no
            // polygon edge.
            if (j == 0 || (con.flags & kOffMeshBidirectional))
            {
                const std::uint32_t back = AllocateLink(tile);
                if (back != kNavNullLink)
                    PushLink(tile, tile.polys[DecodePolyIdPoly(ref)], back, base | con.poly, 0xFF, kNavSideInside, 0,
                             0);
            }
        }
    }
}

void TiledNavMesh::LinkNeighbourTileEdges(MeshTileSlot& tile, MeshTileSlot& target, int side)
{
    if (tile.header == nullptr || target.header == nullptr)
        return;
    for (int i = 0; i < tile.header->polyCount; ++i)
    {
        NavMeshPoly& poly = tile.polys[i];
        if (poly.GetType() == kNavPolyTypeOffMeshConnection)
            continue;
        for (int j = 0; j < poly.vertCount; ++j)
        {
            const std::uint16_t nei = poly.neis[j];
            if (!(nei & kNavExternalLink))
                continue;
            const int dir = nei & 0xFF;
            // Side -1 is used for tiles in the same cell and takes border edges of each direction;
            // otherwise only edges that face the neighbour count.
            if (side != -1 && dir != side)
                continue;
            const float* va = &tile.verts[poly.verts[j] * 3];
            const float* vb = &tile.verts[poly.verts[(j + 1) % poly.vertCount] * 3];
            PolyRef refs[kMaxOppositePolys];
            float intervals[kMaxOppositePolys * 2];
            const int found = FindOppositeEdgePolys(va, vb, target, OppositeSide(dir), refs, intervals, kMaxOppositePolys);
            for (int k = 0; k < found; ++k)
            {
                const std::uint32_t index = AllocateLink(tile);
                if (index == kNavNullLink)
                    break;
                std::uint8_t bmin = 0, bmax = 0;
                const int axis = (dir == 0 || dir == 4) ? 2 : ((dir == 2 || dir == 6) ? 0 : -1);
                if (axis >= 0)
                {
                    // The overlap comes in world coordinates and is stored as a fraction of this
                    // edge. An edge from 10 to 20 with an overlap from 12 to 16 gives 0.2 and 0.6,
                    // stored as 51 and 153. A zero-length edge counts as fully open.
                    const float span = vb[axis] - va[axis];
                    float tmin = span != 0.0f ? (intervals[k * 2] - va[axis]) / span : 0.0f;
                    float tmax = span != 0.0f ? (intervals[k * 2 + 1] - va[axis]) / span : 1.0f;
                    // An edge that runs towards lower coordinates has a negative span, which turns
                    // the two fractions around; they are put back in order so that bmin stays the
                    // lower one.
                    if (tmin > tmax)
                    {
                        const float swap = tmin;
                        tmin = tmax;
                        tmax = swap;
                    }
                    bmin = PortalByte(tmin);
                    bmax = PortalByte(tmax);
                }
                PushLink(tile, poly, index, refs[k], static_cast<std::uint8_t>(j), static_cast<std::uint8_t>(dir), bmin,
                         bmax);
            }
        }
    }
}

int TiledNavMesh::FindOppositeEdgePolys(const float* va, const float* vb, const MeshTileSlot& target, int side,
                                        PolyRef* refs, float* intervals, int max) const
{
    float amin[2], amax[2];
    CalcSlabEndPoints(va, vb, amin, amax, side);
    const float apos = GetSlabCoord(va, side);
    // The edge must be a border edge marked with exactly the side that faces the other tile.
    const std::uint16_t wanted = static_cast<std::uint16_t>(kNavExternalLink | side);
    const PolyRef base = GetPolyRefBase(&target);
    int n = 0;
    for (int i = 0; i < target.header->polyCount && n < max; ++i)
    {
        const NavMeshPoly& poly = target.polys[i];
        if (poly.GetType() == kNavPolyTypeOffMeshConnection)
            continue;
        for (int j = 0; j < poly.vertCount; ++j)
        {
            if (poly.neis[j] != wanted)
                continue;
            const float* vc = &target.verts[poly.verts[j] * 3];
            const float* vd = &target.verts[poly.verts[(j + 1) % poly.vertCount] * 3];
            const float bpos = GetSlabCoord(vc, side);
            // Edges on the same side can still lie on different planes; only those within 0.01 of
            // each other can join.
            if (std::fabs(apos - bpos) > 0.01f)
                continue;
            float bmin[2], bmax[2];
            CalcSlabEndPoints(vc, vd, bmin, bmax, side);
            if (!OverlapSlabs(amin, amax, bmin, bmax, 0.01f, target.header->walkableClimb))
                continue;
            refs[n] = base | static_cast<PolyRef>(i);
            // The stored interval is the part shared by both edges, without the margin used in the
            // overlap test.
            intervals[n * 2] = std::fmax(amin[0], bmin[0]);
            intervals[n * 2 + 1] = std::fmin(amax[0], bmax[0]);
            ++n;
            // A polygon is reported once, even if another of its edges would match too.
            break;
        }
    }
    return n;
}

// Attaches connections that are stored in target but end in tile. The caller's side points from
// tile to target, while a connection's side points from its own tile to its end, so the two are
// opposite: for side 0, connections with side 4 are taken.
void TiledNavMesh::LinkNeighbourOffMeshConnections(MeshTileSlot& tile, MeshTileSlot& target, int side)
{
    if (tile.header == nullptr || target.header == nullptr)
        return;
    // Other layers of the same cell take the connections whose end lies in that cell.
    const std::uint8_t wantedSide = side == -1 ? kNavSideInside : static_cast<std::uint8_t>(OppositeSide(side));
    const std::uint8_t linkSide = side == -1 ? kNavSideInside : wantedSide;
    const std::uint8_t backSide = side == -1 ? kNavSideInside : static_cast<std::uint8_t>(side);
    const PolyRef targetBase = GetPolyRefBase(&target);
    for (int i = 0; i < target.header->offMeshConCount; ++i)
    {
        NavMeshOffMeshConnection& con = target.offMeshCons[i];
        if (con.side != wantedSide)
            continue;
        NavMeshPoly& conPoly = target.polys[con.poly];
        const float extents[3] = {con.rad, target.header->walkableClimb, con.rad};
        // Only the second point is handled here; the start was already attached when the
        // connection's own tile was added.
        const float* point = &con.pos[3];
        float nearest[3];
        const PolyRef ref = FindNearestPolyInTile(&tile, point, extents, nearest);
        if (ref == 0)
            continue;
        if (Dist2DSqr(nearest, point) > con.rad * con.rad)
            continue;
        VectorCopy(&target.verts[conPoly.verts[1] * 3], nearest);
        const std::uint32_t index = AllocateLink(target);
        // The forward link goes into target, which owns the connection, and the way back goes into
        // tile. Each takes its link from its own tile's free list, so one can fail without the
        // other.
        if (index != kNavNullLink)
            PushLink(target, conPoly, index, ref, 1, linkSide, 0, 0);
        if (con.flags & kOffMeshBidirectional)
        {
            const std::uint32_t back = AllocateLink(tile);
            if (back != kNavNullLink)
                PushLink(tile, tile.polys[DecodePolyIdPoly(ref)], back, targetBase | con.poly, 0xFF, backSide, 0, 0);
        }
    }
}

MeshTileSlot* TiledNavMesh::GetTileAt(int x, int y, int layer) const
{
    if (m_PosLookup == nullptr)
        return nullptr;
    for (MeshTileSlot* tile = m_PosLookup[ComputeTileHash(x, y, m_LookupMask)]; tile != nullptr; tile = tile->next)
        if (tile->header != nullptr && tile->header->x == x && tile->header->y == y && tile->header->layer == layer)
            return tile;
    return nullptr;
}

int TiledNavMesh::GetTilesAt(int x, int y, MeshTileSlot** out, int max) const
{
    if (m_PosLookup == nullptr)
        return 0;
    int n = 0;
    for (MeshTileSlot* tile = m_PosLookup[ComputeTileHash(x, y, m_LookupMask)]; tile != nullptr; tile = tile->next)
    {
        // Tiles beyond max are dropped without notice. The order is that of the bucket chain,
        // newest first.
        if (tile->header != nullptr && tile->header->x == x && tile->header->y == y && n < max)
            out[n++] = tile;
    }
    return n;
}

int TiledNavMesh::GetNeighbourTilesAt(int x, int y, int side, MeshTileSlot** out, int max) const
{
    // Even sides are the direct neighbours and odd sides the corners. Entries four apart are
    // negatives of each other, which OppositeSide relies on.
    static constexpr int kOffsets[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    if (side < 0 || side > 7)
        return 0;
    // Stored tile coordinates may sit at the ends of the int range: no tile lies beyond them.
    const std::int64_t nx = static_cast<std::int64_t>(x) + kOffsets[side][0];
    const std::int64_t ny = static_cast<std::int64_t>(y) + kOffsets[side][1];
    if (nx < INT_MIN || nx > INT_MAX || ny < INT_MIN || ny > INT_MAX)
        return 0;
    return GetTilesAt(static_cast<int>(nx), static_cast<int>(ny), out, max);
}

// Tile y is taken from the position's z. Floor is needed for positions below the origin: -5 at
// width 32 is about -0.16 and belongs to cell -1, while truncation would put it into cell 0.
void TiledNavMesh::CalcTileLoc(const float* pos, int* outX, int* outY) const
{
    *outX = static_cast<int>(std::floor((pos[0] - m_Origin[0]) / m_TileWidth));
    *outY = static_cast<int>(std::floor((pos[2] - m_Origin[2]) / m_TileHeight));
}

PolyRef TiledNavMesh::EncodePolyId(std::uint32_t salt, std::uint32_t tile, std::uint32_t poly) const
{
    // With 12 polygon bits and 10 tile bits, salt 1, tile 3 and polygon 5 give 0x400000 | 0x3000 |
    // 5 = 0x403005. Nothing is masked here, so each part must already fit its width.
    return (salt << (m_PolyBits + m_TileBits)) | (tile << m_PolyBits) | poly;
}

void TiledNavMesh::DecodePolyRef(PolyRef ref, std::uint32_t& salt, std::uint32_t& tile, std::uint32_t& poly) const
{
    salt = (ref >> (m_PolyBits + m_TileBits)) & m_SaltMask;
    tile = (ref >> m_PolyBits) & m_TileMask;
    poly = ref & m_PolyMask;
}

PolyRef TiledNavMesh::GetPolyRefBase(const MeshTileSlot* tile) const
{
    if (tile == nullptr)
        return 0;
    // The slot's index is its distance from the start of the array, so the pointer must refer to
    // one of this mesh's slots, not to a copy.
    const std::uint32_t index = static_cast<std::uint32_t>(tile - m_Tiles);
    return EncodePolyId(tile->salt, index, 0);
}

NavStatus TiledNavMesh::GetTileAndPolyByRef(PolyRef ref, const MeshTileSlot** outTile,
                                            const NavMeshPoly** outPoly) const
{
    if (ref == 0)
        return kNavFailure;
    std::uint32_t salt, it, ip;
    DecodePolyRef(ref, salt, it, ip);
    // The slot index is checked against the array before the slot is read.
    if (it >= static_cast<std::uint32_t>(m_MaxTiles))
        return kNavFailure | kNavInvalidParam;
    const MeshTileSlot& tile = m_Tiles[it];
    // A different salt means that the reference was made for another use of this slot. Such a
    // reference fails here instead of naming an unrelated polygon.
    if (tile.salt != salt || tile.header == nullptr)
        return kNavFailure | kNavInvalidParam;
    if (ip >= static_cast<std::uint32_t>(tile.header->polyCount))
        return kNavFailure | kNavInvalidParam;
    if (outTile != nullptr)
        *outTile = &tile;
    if (outPoly != nullptr)
        *outPoly = &tile.polys[ip];
    return kNavSuccess;
}

void TiledNavMesh::GetTileAndPolyByRefUnsafe(PolyRef ref, const MeshTileSlot** outTile,
                                             const NavMeshPoly** outPoly) const
{
    // Skips the tests of GetTileAndPolyByRef: the reference must already be known to be valid,
    // because a stale or zero one would index whatever slot and polygon its bits spell.
    std::uint32_t salt, it, ip;
    DecodePolyRef(ref, salt, it, ip);
    *outTile = &m_Tiles[it];
    *outPoly = &m_Tiles[it].polys[ip];
}

bool TiledNavMesh::IsValidPolyRef(PolyRef ref) const
{
    return !NavStatusFailed(GetTileAndPolyByRef(ref, nullptr, nullptr));
}

int TiledNavMesh::QueryPolygonsInTile(const MeshTileSlot* tile, const float* qmin, const float* qmax, PolyRef* out,
                                      int max, const QueryFilter* filter) const
{
    const auto passes = [tile, filter](PolyRef ref, int index) {
        return filter == nullptr || filter->PassFilter(ref, tile, &tile->polys[index]);
    };
    const NavMeshTileHeader& header = *tile->header;
    const PolyRef base = GetPolyRefBase(tile);
    int n = 0;
    if (tile->bvTree != nullptr)
    {
        const float* tbmin = header.bmin;
        const float* tbmax = header.bmax;
        // Clamped to the tile, a box wholly outside it would land on the border polygons.
        if (!OverlapBounds(qmin, qmax, tbmin, tbmax))
            return 0;
        const float factor = header.bvQuantFactor;
        std::uint16_t bmin[3], bmax[3];
        for (int k = 0; k < 3; ++k)
        {
            const float lo = Clamp(qmin[k], tbmin[k], tbmax[k]) - tbmin[k];
            const float hi = Clamp(qmax[k], tbmin[k], tbmax[k]) - tbmin[k];
            // The query box is widened to be on the safe side of rounding: the minimum is lowered
            // to an even number and the maximum raised to an odd one. Scaled values of 7.4 and 9.2
            // become 6 and 11.
            bmin[k] = static_cast<std::uint16_t>(QuantizeCoordinate(factor * lo) & 0xFFFE);
            bmax[k] = static_cast<std::uint16_t>(QuantizeCoordinate(factor * hi + 1.0f) | 1);
        }
        const NavMeshBVNode* node = tile->bvTree;
        const NavMeshBVNode* end = tile->bvTree + header.bvNodeCount;
        while (node < end)
        {
            const bool overlap = OverlapQuantBounds(bmin, bmax, node->bmin, node->bmax);
            const bool leaf = node->i >= 0;
            // Once the output is full the walk goes on but adds nothing, so a result equal to max
            // may be incomplete.
            if (leaf && overlap && n < max && passes(base | static_cast<PolyRef>(node->i), node->i))
                out[n++] = base | static_cast<PolyRef>(node->i);
            // Nodes are stored with a parent ahead of its subtree. Going to the next node enters
            // the subtree, while a missed inner node jumps past it: -6 moves six nodes on.
            if (overlap || leaf)
                ++node;
            else
                node += -static_cast<std::int64_t>(node->i);
        }
        return n;
    }
    for (int i = 0; i < header.polyCount; ++i)
    {
        const NavMeshPoly& poly = tile->polys[i];
        // Connections have only two vertices and no surface, so this scan leaves them out.
        if (poly.GetType() == kNavPolyTypeOffMeshConnection)
            continue;
        float bmin[3], bmax[3];
        // The box is built from the polygon's own vertices, since without a tree the tile stores
        // no bounds per polygon.
        VectorCopy(bmin, &tile->verts[poly.verts[0] * 3]);
        VectorCopy(bmax, bmin);
        for (int j = 1; j < poly.vertCount; ++j)
        {
            const float* v = &tile->verts[poly.verts[j] * 3];
            VectorMin(bmin, v);
            VectorMax(bmax, v);
        }
        if (OverlapBounds(qmin, qmax, bmin, bmax) && n < max && passes(base | static_cast<PolyRef>(i), i))
            out[n++] = base | static_cast<PolyRef>(i);
    }
    return n;
}

void TiledNavMesh::ClosestPointOnPolyInTile(const MeshTileSlot* tile, int polyIndex, const float* pos,
                                            float* out) const
{
    const NavMeshPoly& poly = tile->polys[polyIndex];
    const float* v0 = &tile->verts[poly.verts[0] * 3];
    // A starting value, so out is set even if no triangle gives a closer point, as with a
    // two-vertex polygon.
    VectorCopy(out, v0);
    float best = FLT_MAX;
    // The polygon is split into a fan around its first vertex: five vertices give triangles 0-1-2,
    // 0-2-3 and 0-3-4. Heights therefore follow these triangles, not the detail mesh.
    for (int i = 1; i + 1 < poly.vertCount; ++i)
    {
        float point[3];
        ClosestPtPointTriangle(point, pos, v0, &tile->verts[poly.verts[i] * 3], &tile->verts[poly.verts[i + 1] * 3]);
        const float d = VectorDistSqr(pos, point);
        if (d < best)
        {
            VectorCopy(out, point);
            best = d;
        }
    }
}

PolyRef TiledNavMesh::FindNearestPolyInTile(const MeshTileSlot* tile, const float* center, const float* extents,
                                            float* outNearest) const
{
    float bmin[3], bmax[3];
    VectorSub(bmin, center, extents);
    VectorAdd(bmax, center, extents);
    PolyRef polys[kMaxNearestCandidates];
    // Only the first 128 polygons touching the box are compared; in a denser area a closer one
    // beyond that isn't seen.
    const int count = QueryPolygonsInTile(tile, bmin, bmax, polys, kMaxNearestCandidates);
    PolyRef nearest = 0;
    float nearestDistance = FLT_MAX;
    for (int i = 0; i < count; ++i)
    {
        float point[3];
        ClosestPointOnPolyInTile(tile, static_cast<int>(DecodePolyIdPoly(polys[i])), center, point);
        const float d = VectorDistSqr(center, point);
        // On equal distances the polygon found first wins. If nothing is found, 0 is returned and
        // outNearest keeps its old content.
        if (d < nearestDistance)
        {
            if (outNearest != nullptr)
                VectorCopy(outNearest, point);
            nearestDistance = d;
            nearest = polys[i];
        }
    }
    return nearest;
}

NavStatus TiledNavMesh::GetOffMeshConnectionPolyEndPoints(PolyRef prevRef, PolyRef polyRef, float* outStart,
                                                          float* outEnd) const
{
    if (polyRef == 0)
        return kNavFailure;
    const MeshTileSlot* tile = nullptr;
    const NavMeshPoly* poly = nullptr;
    if (NavStatusFailed(GetTileAndPolyByRef(polyRef, &tile, &poly)))
        return kNavFailure | kNavInvalidParam;
    if (poly->GetType() != kNavPolyTypeOffMeshConnection)
        return kNavFailure;
    // By default the connection is crossed from vertex 0 to vertex 1. The link with edge 0 leads
    // to the polygon at the start; if the caller came from some other polygon, the crossing is
    // reversed. Without such a link the default order stays.
    int first = 0, second = 1;
    for (std::uint32_t i = poly->firstLink; i != kNavNullLink; i = tile->links[i].next)
    {
        if (tile->links[i].edge == 0)
        {
            if (tile->links[i].ref != prevRef)
            {
                first = 1;
                second = 0;
            }
            break;
        }
    }
    VectorCopy(outStart, &tile->verts[poly->verts[first] * 3]);
    VectorCopy(outEnd, &tile->verts[poly->verts[second] * 3]);
    return kNavSuccess;
}

namespace
{
NavMeshPoly* OffMeshPoly(const TiledNavMesh& mesh, PolyRef ref)
{
    const MeshTileSlot* tile = nullptr;
    const NavMeshPoly* poly = nullptr;
    if (NavStatusFailed(mesh.GetTileAndPolyByRef(ref, &tile, &poly)))
        return nullptr;
    if (poly->GetType() != kNavPolyTypeOffMeshConnection)
        return nullptr;
    // The lookup only hands out const pointers, but the tile data is writable, and the setters
    // below need to change the polygon's flags.
    return const_cast<NavMeshPoly*>(poly);
}
} // namespace

void TiledNavMesh::BumpChangeCounter()
{
    // Zero is skipped when the counter wraps, so after a bump it is never 0.
    if (++m_ChangeCounter == 0)
        m_ChangeCounter = 1;
}

NavStatus TiledNavMesh::SetOffMeshConnectionActive(PolyRef ref, bool active)
{
    NavMeshPoly* poly = OffMeshPoly(*this, ref);
    if (poly == nullptr)
        return kNavFailure;
    std::uint16_t& flags = OffMeshStateFlags(*poly);
    // Asking for the state the connection already has is reported as failure and doesn't bump the
    // counter, so the counter moves only on a real change.
    if (((flags & kOffMeshActive) != 0) == active)
        return kNavFailure;
    flags = static_cast<std::uint16_t>(active ? (flags | kOffMeshActive) : (flags & ~kOffMeshActive));
    BumpChangeCounter();
    return kNavSuccess;
}

NavStatus TiledNavMesh::SetOffMeshConnectionOccupied(PolyRef ref, bool occupied)
{
    NavMeshPoly* poly = OffMeshPoly(*this, ref);
    if (poly == nullptr)
        return kNavFailure;
    std::uint16_t& flags = OffMeshStateFlags(*poly);
    // Unlike the active flag, this leaves the change counter alone and succeeds even if nothing
    // changed: neither PassFilter nor GetTraversalCost looks at it.
    flags = static_cast<std::uint16_t>(occupied ? (flags | kOffMeshOccupied) : (flags & ~kOffMeshOccupied));
    return kNavSuccess;
}

NavStatus TiledNavMesh::GetOffMeshConnectionFlags(PolyRef ref, std::uint16_t* outFlags) const
{
    const NavMeshPoly* poly = OffMeshPoly(*this, ref);
    if (poly == nullptr)
        return kNavFailure;
    *outFlags = OffMeshStateFlags(*poly);
    return kNavSuccess;
}

NavStatus TiledNavMesh::GetOffMeshConnectionLinkType(PolyRef ref, std::uint16_t* outType) const
{
    const NavMeshPoly* poly = OffMeshPoly(*this, ref);
    if (poly == nullptr)
        return kNavFailure;
    *outType = OffMeshLinkType(*poly);
    return kNavSuccess;
}

// The connection's index in its tile, or -1.
int TiledNavMesh::OffMeshConnectionIndex(PolyRef ref, const MeshTileSlot** outTile) const
{
    const MeshTileSlot* tile = nullptr;
    const NavMeshPoly* poly = nullptr;
    if (NavStatusFailed(GetTileAndPolyByRef(ref, &tile, &poly)) || poly->GetType() != kNavPolyTypeOffMeshConnection)
        return -1;
    // Records are numbered from the tile's first connection polygon. The subtraction is signed and
    // 64-bit so that a polygon before offMeshBase gives a negative index and is refused.
    const std::int64_t index = static_cast<std::int64_t>(DecodePolyIdPoly(ref)) - tile->header->offMeshBase;
    if (index < 0 || index >= tile->header->offMeshConCount)
        return -1;
    *outTile = tile;
    return static_cast<int>(index);
}

const NavMeshOffMeshConnection* TiledNavMesh::GetOffMeshConnectionByRef(PolyRef ref) const
{
    const MeshTileSlot* tile = nullptr;
    const int index = OffMeshConnectionIndex(ref, &tile);
    return index < 0 ? nullptr : &tile->offMeshCons[index];
}

NavStatus TiledNavMesh::SetOffMeshConnectionUserId(PolyRef ref, std::uint32_t id)
{
    const MeshTileSlot* tile = nullptr;
    const int index = OffMeshConnectionIndex(ref, &tile);
    if (index < 0)
        return kNavFailure;
    NavMeshPoly& poly = tile->polys[DecodePolyIdPoly(ref)];
    // The flag tells an id that was set from whatever the record held when it was baked;
    // GetOffMeshConnectionUserId returns kNavValueNotSet until it is there.
    OffMeshStateFlags(poly) |= kOffMeshUserIdSet;
    tile->offMeshCons[index].userId = id;
    return kNavSuccess;
}

NavStatus TiledNavMesh::GetOffMeshConnectionUserId(PolyRef ref, std::uint32_t* outId) const
{
    const MeshTileSlot* tile = nullptr;
    const int index = OffMeshConnectionIndex(ref, &tile);
    if (index < 0)
        return kNavFailure;
    if (!(OffMeshStateFlags(tile->polys[DecodePolyIdPoly(ref)]) & kOffMeshUserIdSet))
        return kNavFailure | kNavValueNotSet;
    *outId = tile->offMeshCons[index].userId;
    return kNavSuccess;
}

NavStatus TiledNavMesh::SetOffMeshConnectionCostOverride(PolyRef ref, float cost)
{
    const MeshTileSlot* tile = nullptr;
    const int index = OffMeshConnectionIndex(ref, &tile);
    if (index < 0)
        return kNavFailure;
    NavMeshOffMeshConnection& con = tile->offMeshCons[index];
    // An unchanged cost counts as failure and leaves the counter alone. As clearing stores -1,
    // clearing again with -1 also ends here.
    if (cost == con.costOverride)
        return kNavFailure;
    std::uint16_t& flags = OffMeshStateFlags(tile->polys[DecodePolyIdPoly(ref)]);
    // Zero is a valid override and makes the connection free to cross. Negative values and NaN
    // take the other branch, which drops the flag so that GetTraversalCost goes back to the
    // filter's area cost.
    if (cost >= 0.0f)
    {
        flags |= kOffMeshCostOverride;
        con.costOverride = cost;
    }
    else
    {
        flags = static_cast<std::uint16_t>(flags & ~kOffMeshCostOverride);
        con.costOverride = -1.0f;
    }
    BumpChangeCounter();
    return kNavSuccess;
}
