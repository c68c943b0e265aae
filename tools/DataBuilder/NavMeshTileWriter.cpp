/*
 * Packs navigation tiles into the binary form that TiledNavMesh loads, and derives damaged copies
 * of such data. A set is a header followed, for each tile, by a reference, a byte size and the
 * tile's block. Building a block runs in a fixed order: polygon neighbours, off-mesh connections
 * as extra polygons, detail meshes, bounds, then the bounding volume tree, which needs the final
 * bounds. FirstTileLayout walks the same block order with fixed record sizes, so a layout change
 * has to be made in both places; the damaged copies are patched at its offsets.
 */
#include "tools/DataBuilder/NavMeshTileWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "External/NavLib/Mesh/Source/NavMath.h"
#include "External/NavLib/Mesh/Source/TiledNavMesh.h"

namespace
{
// Vertices and cell lines are computed separately and may differ by rounding; a vertex this close
// still counts as on the line.
constexpr float kBorderTolerance = 1e-4f;

// Copies the object's bytes as they lie in memory, padding and byte order included, so T has to be
// trivially copyable.
template <class T>
void Append(std::vector<std::uint8_t>& out, const T& value)
{
    const std::size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &value, sizeof(T));
}

struct CellBounds
{
    float minX, maxX, minZ, maxZ;
};

// Gives the tile's square in the grid, whatever its vertices cover: tile x = 1 with origin 0 and
// width 32 spans 32 to 64. Tile y counts along world z.
CellBounds TileCell(const NavWriterTileSet& set, const NavWriterTile& tile)
{
    CellBounds cell;
    cell.minX = set.params.origin[0] + static_cast<float>(tile.x) * set.params.tileWidth;
    cell.maxX = cell.minX + set.params.tileWidth;
    cell.minZ = set.params.origin[2] + static_cast<float>(tile.y) * set.params.tileHeight;
    cell.maxZ = cell.minZ + set.params.tileHeight;
    return cell;
}

bool Near(float a, float b)
{
    return std::fabs(a - b) <= kBorderTolerance;
}

// The border side of an edge with both ends on one of the cell's lines, or -1.
int BorderSide(const float* a, const float* b, const CellBounds& cell)
{
    // Sides count in eighths of a turn from +x towards +z, so the straight ones are even. The odd
    // numbers are corners and come only from PointSide.
    if (Near(a[0], cell.maxX) && Near(b[0], cell.maxX))
        return 0;
    if (Near(a[2], cell.maxZ) && Near(b[2], cell.maxZ))
        return 2;
    if (Near(a[0], cell.minX) && Near(b[0], cell.minX))
        return 4;
    if (Near(a[2], cell.minZ) && Near(b[2], cell.minZ))
        return 6;
    return -1;
}

// The neighbour cell that holds the point, or 0xFF for the tile's own.
std::uint8_t PointSide(const float* p, const CellBounds& cell)
{
    // A point exactly on a line counts as inside. Past maxX and below minZ gives dx = 1 and dz =
    // -1, so kSides[2][0], side 7.
    const int dx = p[0] < cell.minX ? -1 : (p[0] > cell.maxX ? 1 : 0);
    const int dz = p[2] < cell.minZ ? -1 : (p[2] > cell.maxZ ? 1 : 0);
    static constexpr std::uint8_t kSides[3][3] = {{5, 4, 3}, {6, kNavSideInside, 2}, {7, 0, 1}};
    return kSides[dx + 1][dz + 1];
}

struct BVItem
{
    std::uint16_t bmin[3];
    std::uint16_t bmax[3];
    int index;
};

// Appends the tree over items imin to imax - 1 in depth-first order, parent before children. A
// leaf's i is its polygon index; an inner node's i is minus the number of nodes in its subtree,
// itself included, which tells a reader how far to skip when the box is missed. Three items give
// five nodes: the root gets -5 and its right child, node 2, gets -3. The range must not be empty,
// because a count of 0 would split without end.
void Subdivide(std::vector<BVItem>& items, int imin, int imax, std::vector<NavMeshBVNode>& nodes)
{
    const int icur = static_cast<int>(nodes.size());
    nodes.push_back(NavMeshBVNode{});
    const int count = imax - imin;
    if (count == 1)
    {
        NavMeshBVNode& node = nodes[static_cast<std::size_t>(icur)];
        std::memcpy(node.bmin, items[static_cast<std::size_t>(imin)].bmin, sizeof(node.bmin));
        std::memcpy(node.bmax, items[static_cast<std::size_t>(imin)].bmax, sizeof(node.bmax));
        node.i = items[static_cast<std::size_t>(imin)].index;
        return;
    }
    std::uint16_t bmin[3] = {0xFFFF, 0xFFFF, 0xFFFF}, bmax[3] = {0, 0, 0};
    for (int i = imin; i < imax; ++i)
        for (int k = 0; k < 3; ++k)
        {
            bmin[k] = std::min(bmin[k], items[static_cast<std::size_t>(i)].bmin[k]);
            bmax[k] = std::max(bmax[k], items[static_cast<std::size_t>(i)].bmax[k]);
        }
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (bmax[k] - bmin[k] > bmax[axis] - bmin[axis])
            axis = k;
    // Ordering by lower bound along the longest side puts nearby polygons into the same half, and
    // splitting by count keeps the depth near log2 of the item count.
    std::sort(items.begin() + imin, items.begin() + imax,
              [axis](const BVItem& a, const BVItem& b) { return a.bmin[axis] < b.bmin[axis]; });
    const int split = imin + count / 2;
    Subdivide(items, imin, split, nodes);
    Subdivide(items, split, imax, nodes);
    // Fetched only now, because the recursive calls grow nodes and may move its storage, which
    // would leave an earlier reference dangling.
    NavMeshBVNode& node = nodes[static_cast<std::size_t>(icur)];
    std::memcpy(node.bmin, bmin, sizeof(bmin));
    std::memcpy(node.bmax, bmax, sizeof(bmax));
    node.i = -(static_cast<int>(nodes.size()) - icur);
}

// Rounds lower bounds down, as QuantizeCeil rounds upper bounds up, so within the 16-bit range the
// stored box still encloses the real one: 12.7 to 18.2 becomes 12 to 19. The clamp precedes the
// cast because converting an out-of-range float is undefined.
std::uint16_t QuantizeFloor(float v)
{
    v = std::floor(v);
    return static_cast<std::uint16_t>(std::clamp(v, 0.0f, 65535.0f));
}

std::uint16_t QuantizeCeil(float v)
{
    v = std::ceil(v);
    return static_cast<std::uint16_t>(std::clamp(v, 0.0f, 65535.0f));
}
} // namespace

std::vector<std::uint8_t> WriteNavMeshTile(const NavWriterTileSet& set, const NavWriterTile& tile)
{
    const CellBounds cell = TileCell(set, tile);
    const int groundCount = static_cast<int>(tile.polys.size());
    const int conCount = static_cast<int>(tile.offMeshConnections.size());
    // A copy, because connection end points are appended to it. The lambda looks up the storage on
    // each call and so keeps working after the vector has grown.
    std::vector<float> verts = tile.verts;
    const auto vertex = [&verts](int i) { return &verts[static_cast<std::size_t>(i) * 3]; };

    std::vector<NavMeshPoly> polys(static_cast<std::size_t>(groundCount + conCount));
    int innerEdges = 0, borderEdges = 0;
    for (int p = 0; p < groundCount; ++p)
    {
        const NavWriterPolygon& source = tile.polys[static_cast<std::size_t>(p)];
        NavMeshPoly& poly = polys[static_cast<std::size_t>(p)];
        std::memset(&poly, 0, sizeof(poly));
        const int n = static_cast<int>(source.verts.size());
        poly.vertCount = static_cast<std::uint8_t>(n);
        poly.flags = source.flags;
        poly.SetArea(source.area);
        poly.SetType(kNavPolyTypeGround);
        for (int j = 0; j < n && j < kNavMaxVertsPerPoly; ++j)
            poly.verts[j] = source.verts[static_cast<std::size_t>(j)];
        for (int j = 0; j < n && j < kNavMaxVertsPerPoly; ++j)
        {
            const std::uint16_t a = source.verts[static_cast<std::size_t>(j)];
            const std::uint16_t b = source.verts[static_cast<std::size_t>((j + 1) % n)];
            int across = -1;
            for (int q = 0; q < groundCount && across < 0; ++q)
            {
                if (q == p)
                    continue;
                const std::vector<std::uint16_t>& other = tile.polys[static_cast<std::size_t>(q)].verts;
                // A shared edge runs the opposite way in the other polygon, so both need the same
                // winding and the same vertex indices; equal positions under different indices do
                // not match. With 17 corners a row, quads {0, 17, 18, 1} and {1, 18, 19, 2} meet
                // as 18 to 1 and 1 to 18.
                for (std::size_t k = 0; k < other.size(); ++k)
                    if (other[k] == b && other[(k + 1) % other.size()] == a)
                        across = q;
            }
            if (across >= 0)
            {
                // Stored plus one, which leaves 0 for no neighbour. A shared edge is counted
                // twice, once from either polygon.
                poly.neis[j] = static_cast<std::uint16_t>(across + 1);
                ++innerEdges;
                continue;
            }
            // An edge that has no neighbour here and does not lie on the cell's line keeps the 0
            // from the memset.
            const int side = BorderSide(vertex(a), vertex(b), cell);
            if (side >= 0)
            {
                poly.neis[j] = static_cast<std::uint16_t>(kNavExternalLink | side);
                ++borderEdges;
            }
        }
    }

    std::vector<NavMeshOffMeshConnection> cons(static_cast<std::size_t>(conCount));
    for (int c = 0; c < conCount; ++c)
    {
        const NavWriterOffMeshConnection& source = tile.offMeshConnections[static_cast<std::size_t>(c)];
        NavMeshOffMeshConnection& con = cons[static_cast<std::size_t>(c)];
        std::memset(&con, 0, sizeof(con));
        std::memcpy(con.pos, source.start, sizeof(source.start));
        std::memcpy(con.pos + 3, source.end, sizeof(source.end));
        con.rad = source.radius;
        con.costOverride = source.costOverride;
        con.poly = static_cast<std::uint16_t>(groundCount + c);
        con.flags = source.bidirectional ? kOffMeshBidirectional : 0;
        con.side = PointSide(source.end, cell);
        NavMeshPoly& poly = polys[static_cast<std::size_t>(groundCount + c)];
        std::memset(&poly, 0, sizeof(poly));
        const int first = static_cast<int>(verts.size() / 3);
        verts.insert(verts.end(), source.start, source.start + 3);
        verts.insert(verts.end(), source.end, source.end + 3);
        poly.verts[0] = static_cast<std::uint16_t>(first);
        poly.verts[1] = static_cast<std::uint16_t>(first + 1);
        // With vertCount 2 these slots hold no vertices and carry the state flags and link type
        // instead.
        poly.verts[4] = source.stateFlags;
        poly.verts[5] = source.linkType;
        poly.vertCount = 2;
        poly.flags = source.flags;
        poly.SetArea(source.area);
        poly.SetType(kNavPolyTypeOffMeshConnection);
    }

    std::vector<NavMeshDetailMesh> detailMeshes(static_cast<std::size_t>(groundCount));
    std::vector<float> detailVerts;
    std::vector<std::uint16_t> detailTris;
    for (int p = 0; p < groundCount; ++p)
    {
        const NavWriterPolygon& source = tile.polys[static_cast<std::size_t>(p)];
        NavMeshDetailMesh& detail = detailMeshes[static_cast<std::size_t>(p)];
        // Bases are running totals in vertices and triangles, not bytes; vertCount leaves out the
        // polygon's own corners.
        detail.vertBase = static_cast<std::uint32_t>(detailVerts.size() / 3);
        detail.triBase = static_cast<std::uint32_t>(detailTris.size() / 4);
        detail.vertCount = static_cast<std::uint16_t>(source.detailVerts.size() / 3);
        detailVerts.insert(detailVerts.end(), source.detailVerts.begin(), source.detailVerts.end());
        if (source.detailTris.empty())
        {
            // A fan from corner 0: a quad becomes (0, 1, 2) and (0, 2, 3). Each triangle takes
            // four values, the last one 0.
            for (std::size_t i = 1; i + 1 < source.verts.size(); ++i)
                detailTris.insert(detailTris.end(),
                                  {0, static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i + 1), 0});
        }
        else
        {
            for (std::size_t i = 0; i + 2 < source.detailTris.size(); i += 3)
                detailTris.insert(detailTris.end(),
                                  {source.detailTris[i], source.detailTris[i + 1], source.detailTris[i + 2], 0});
        }
        detail.triCount = static_cast<std::uint16_t>(detailTris.size() / 4 - detail.triBase);
    }

    NavMeshTileHeader header;
    std::memset(&header, 0, sizeof(header));
    header.magic = kNavMeshMagic;
    header.version = kNavMeshVersion;
    header.x = tile.x;
    header.y = tile.y;
    header.layer = tile.layer;
    header.polyCount = groundCount + conCount;
    header.vertCount = static_cast<std::int32_t>(verts.size() / 3);
    header.detailMeshCount = groundCount;
    header.detailVertCount = static_cast<std::int32_t>(detailVerts.size() / 3);
    header.detailTriCount = static_cast<std::int32_t>(detailTris.size() / 4);
    header.offMeshConCount = conCount;
    header.offMeshBase = groundCount;
    header.flags = tile.tileFlags;
    header.walkableHeight = tile.walkableHeight;
    header.walkableRadius = tile.walkableRadius;
    header.walkableClimb = tile.walkableClimb;
    // A tile without vertices keeps its flat cell as the box; otherwise the first vertex replaces
    // it and the rest widen it. Connection end points do not count, since the loop below reads
    // tile.verts and not the extended copy.
    VectorSet(header.bmin, cell.minX, 0.0f, cell.minZ);
    VectorSet(header.bmax, cell.maxX, 0.0f, cell.maxZ);
    bool first = true;
    const auto grow = [&](const float* v) {
        if (first)
        {
            VectorCopy(header.bmin, v);
            VectorCopy(header.bmax, v);
            first = false;
        }
        VectorMin(header.bmin, v);
        VectorMax(header.bmax, v);
    };
    for (std::size_t i = 0; i < tile.verts.size() / 3; ++i)
        grow(&tile.verts[i * 3]);
    for (std::size_t i = 0; i < detailVerts.size() / 3; ++i)
        grow(&detailVerts[i * 3]);
    const float range = std::max({header.bmax[0] - header.bmin[0], header.bmax[1] - header.bmin[1],
                                  header.bmax[2] - header.bmin[2], 1e-3f});
    // At most 100 steps per unit, and fewer for ranges above 650 so that values stay within 65000
    // and fit 16 bits: a range of 1000 gives 65. The 1e-3 in the range keeps a tile of no extent
    // from dividing by zero.
    header.bvQuantFactor = std::min(100.0f, 65000.0f / range);

    std::vector<NavMeshBVNode> nodes;
    if (tile.bvTree && groundCount > 0)
    {
        std::vector<BVItem> items(static_cast<std::size_t>(groundCount));
        for (int p = 0; p < groundCount; ++p)
        {
            float bmin[3], bmax[3];
            const NavMeshPoly& poly = polys[static_cast<std::size_t>(p)];
            VectorCopy(bmin, vertex(poly.verts[0]));
            VectorCopy(bmax, bmin);
            for (int j = 1; j < poly.vertCount; ++j)
            {
                VectorMin(bmin, vertex(poly.verts[j]));
                VectorMax(bmax, vertex(poly.verts[j]));
            }
            const NavWriterPolygon& source = tile.polys[static_cast<std::size_t>(p)];
            // Detail vertices may lie above or below the corners, so the box has to take them in.
            for (std::size_t k = 0; k + 2 < source.detailVerts.size(); k += 3)
            {
                VectorMin(bmin, &source.detailVerts[k]);
                VectorMax(bmax, &source.detailVerts[k]);
            }
            BVItem& item = items[static_cast<std::size_t>(p)];
            for (int k = 0; k < 3; ++k)
            {
                item.bmin[k] = QuantizeFloor((bmin[k] - header.bmin[k]) * header.bvQuantFactor);
                item.bmax[k] = QuantizeCeil((bmax[k] - header.bmin[k]) * header.bvQuantFactor);
            }
            item.index = p;
        }
        // The tree for n polygons has 2n - 1 nodes, 511 for 256 polygons.
        Subdivide(items, 0, groundCount, nodes);
    }
    header.bvNodeCount = static_cast<std::int32_t>(nodes.size());

    if (tile.linkCount >= 0)
    {
        header.maxLinkCount = tile.linkCount;
    }
    else
    {
        // Connections of other tiles may land here and leave a back link each.
        int incoming = 0;
        for (const NavWriterTile& other : set.tiles)
            if (&other != &tile)
                incoming += static_cast<int>(other.offMeshConnections.size());
        // An estimate of the room needed. A full tile of 16 x 16 quads has 960 inner edge sides
        // and 64 border edges, so without connections it gets 960 + 4 * 64 = 1216 links.
        header.maxLinkCount = innerEdges + 4 * borderEdges + 4 * conCount + 2 * incoming;
    }

    std::vector<std::uint8_t> out;
    Append(out, header);
    for (float v : verts)
        Append(out, v);
    for (const NavMeshPoly& poly : polys)
        Append(out, poly);
    // Links go out as zeros; only their room is reserved here.
    NavMeshLink emptyLink;
    std::memset(&emptyLink, 0, sizeof(emptyLink));
    for (int i = 0; i < header.maxLinkCount; ++i)
        Append(out, emptyLink);
    for (const NavMeshDetailMesh& detail : detailMeshes)
        Append(out, detail);
    for (float v : detailVerts)
        Append(out, v);
    for (std::uint16_t index : detailTris)
        Append(out, index);
    for (const NavMeshBVNode& node : nodes)
        Append(out, node);
    for (const NavMeshOffMeshConnection& con : cons)
        Append(out, con);
    return out;
}

std::vector<std::uint8_t> WriteNavMeshTileSet(const NavWriterTileSet& set)
{
    std::vector<std::uint8_t> out;
    NavMeshTileSetHeader header;
    header.magic = kNavMeshTileSetMagic;
    header.version = kNavMeshTileSetVersion;
    header.tileCount = static_cast<std::int32_t>(set.tiles.size());
    header.params = set.params;
    Append(out, header);
    const std::uint32_t tileBits = Ilog2(NextPow2(static_cast<std::uint32_t>(set.params.maxTiles)));
    const std::uint32_t polyBits = Ilog2(NextPow2(static_cast<std::uint32_t>(set.params.maxPolys)));
    for (std::size_t i = 0; i < set.tiles.size(); ++i)
    {
        const std::vector<std::uint8_t> data = WriteNavMeshTile(set, set.tiles[i]);
        // From the top bits down, a reference holds salt, tile slot and polygon, the last being 0
        // here. With 16 tiles and 256 polygons the lower parts take 4 and 8 bits, so slot 3 with
        // salt 1 gives 0x1300. The slot fits its bits only while the set holds no more than
        // maxTiles tiles.
        const std::uint32_t ref = (set.tiles[i].salt << (tileBits + polyBits)) | (static_cast<std::uint32_t>(i) << polyBits);
        Append(out, ref);
        Append(out, static_cast<std::int32_t>(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

namespace
{
// Where the first tile's parts start in a blob the writer made.
struct FirstTileLayout
{
    std::size_t record = sizeof(NavMeshTileSetHeader);
    // The 8 bytes are the record's reference and size.
    std::size_t data = sizeof(NavMeshTileSetHeader) + 8;
    NavMeshTileHeader header{};
    std::size_t polys = 0, detailMeshes = 0, detailTris = 0, bvNodes = 0, offMeshCons = 0;

    explicit FirstTileLayout(const std::vector<std::uint8_t>& blob)
    {
        std::memcpy(&header, blob.data() + data, sizeof(header));
        // The plain numbers are record sizes in bytes: 12 for a vertex, link, detail mesh or
        // detail vertex, 36 for a polygon, 8 for a detail triangle and 16 for a tree node. They
        // have to match what WriteNavMeshTile appends.
        std::size_t at = data + sizeof(header) + 12 * static_cast<std::size_t>(header.vertCount);
        polys = at;
        at += 36 * static_cast<std::size_t>(header.polyCount) + 12 * static_cast<std::size_t>(header.maxLinkCount);
        detailMeshes = at;
        at += 12 * static_cast<std::size_t>(header.detailMeshCount) + 12 * static_cast<std::size_t>(header.detailVertCount);
        detailTris = at;
        at += 8 * static_cast<std::size_t>(header.detailTriCount);
        bvNodes = at;
        at += 16 * static_cast<std::size_t>(header.bvNodeCount);
        offMeshCons = at;
    }
};

// The type of value sets how many bytes are replaced, so a one-byte field needs a std::uint8_t
// argument; a plain int would also overwrite the three bytes after it. The whole field has to lie
// inside the blob.
template <class T>
std::vector<std::uint8_t> Patched(const std::vector<std::uint8_t>& blob, std::size_t offset, T value)
{
    std::vector<std::uint8_t> copy = blob;
    std::memcpy(copy.data() + offset, &value, sizeof(T));
    return copy;
}
} // namespace

// Pairs each damaged copy with a name and a failure status, and starts from the valid bytes again
// for each one, so the changes do not add up. The input has to hold at least a full set header.
// Cases for parts the first tile lacks are left out, so the number of entries depends on the
// input.
std::vector<NavMalformedTileSet> MakeMalformedNavMeshTileSets(const std::vector<std::uint8_t>& valid)
{
    constexpr NavStatus kBad = kNavFailure | kNavInvalidParam;
    std::vector<NavMalformedTileSet> out;
    out.push_back({"truncated-set-header", std::vector<std::uint8_t>(valid.begin(), valid.begin() + 20), kBad});
    out.push_back({"wrong-set-magic", Patched(valid, 0, 0x12345678u), kNavFailure | kNavWrongMagic});
    out.push_back({"wrong-set-version", Patched(valid, 4, 2), kNavFailure | kNavWrongVersion});
    out.push_back({"negative-tile-count", Patched(valid, 8, -1), kBad});
    out.push_back({"tile-count-beyond-data", Patched(valid, 8, 0x7FFFFFFF), kBad});
    if (valid.size() < sizeof(NavMeshTileSetHeader) + 8 + sizeof(NavMeshTileHeader))
        return out;
    const FirstTileLayout tile(valid);
    const std::size_t h = tile.data;
    // The cut falls inside the tile header while the record still states the full size.
    out.push_back({"truncated-tile", std::vector<std::uint8_t>(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(h + 60)), kBad});
    out.push_back({"record-size-beyond-data", Patched(valid, tile.record + 4, 0x7FFFFFFF), kBad});
    out.push_back({"negative-record-size", Patched(valid, tile.record + 4, -8), kBad});
    out.push_back({"record-size-short-of-header", Patched(valid, tile.record + 4, 64), kBad});
    out.push_back({"wrong-tile-magic", Patched(valid, h, 0x11111111u), kNavFailure | kNavWrongMagic});
    out.push_back({"wrong-tile-version", Patched(valid, h + 4, 12), kNavFailure | kNavWrongVersion});
    // Header fields are addressed as word index times four, counted from the magic: 6 is the
    // polygon count, 7 vertices, 8 links, 9 detail meshes and 14 the off-mesh base.
    out.push_back({"poly-count-beyond-data", Patched(valid, h + 6 * 4, 0x01000000), kBad});
    out.push_back({"negative-vert-count", Patched(valid, h + 7 * 4, -3), kBad});
    out.push_back({"link-count-beyond-data", Patched(valid, h + 8 * 4, 0x10000000), kBad});
    out.push_back({"detail-count-beyond-polys", Patched(valid, h + 9 * 4, tile.header.polyCount + 1), kBad});
    out.push_back({"off-mesh-base-beyond-polys", Patched(valid, h + 14 * 4, tile.header.polyCount + 1), kBad});
    {
        // The last record keeps its slot and loses its salt; in slot 0 that would be the reference 0,
        // which is skipped rather than refused.
        const NavMeshTileSetHeader* set = reinterpret_cast<const NavMeshTileSetHeader*>(valid.data());
        const std::uint32_t bits = Ilog2(NextPow2(static_cast<std::uint32_t>(set->params.maxTiles))) +
                                   Ilog2(NextPow2(static_cast<std::uint32_t>(set->params.maxPolys)));
        std::size_t record = tile.record;
        // Steps over each record by its 8 leading bytes and its stated size, and stops at the
        // start of the last one.
        for (int i = 1; i < set->tileCount; ++i)
        {
            std::int32_t size;
            std::memcpy(&size, valid.data() + record + 4, 4);
            record += 8 + static_cast<std::size_t>(size);
        }
        std::uint32_t ref;
        std::memcpy(&ref, valid.data() + record, 4);
        // Drops the salt above the slot and polygon bits: with 4 + 8 bits, 0x1F00 for slot 15 and
        // salt 1 becomes 0x0F00.
        const std::uint32_t slotOnly = ref & NavBitMask(bits);
        if (slotOnly != 0)
            out.push_back({"salt-zero", Patched(valid, record, slotOnly), kBad});
    }
    if (tile.header.polyCount > 0)
    {
        const std::size_t poly = tile.polys;
        out.push_back({"vertex-index-out-of-range", Patched(valid, poly + 4, std::uint16_t{0xFFFF}), kBad});
        // Without the top bit the value is a polygon index plus one; with it, the low part is a
        // border side, so 0x8008 in the next case means side 8.
        out.push_back({"neighbour-out-of-range", Patched(valid, poly + 16, std::uint16_t{0x7FFF}), kBad});
        out.push_back({"border-side-beyond-7", Patched(valid, poly + 16, std::uint16_t{0x8008}), kBad});
        out.push_back({"seven-vertices", Patched(valid, poly + 32, std::uint8_t{7}), kBad});
        out.push_back({"two-vertex-ground-polygon", Patched(valid, poly + 32, std::uint8_t{2}), kBad});
        out.push_back({"area-beyond-cost-table", Patched(valid, poly + 33, std::uint8_t{40}), kBad});
        // The type sits in the top two bits of the byte it shares with the area: 3 << 6 is 0xC0.
        out.push_back({"polygon-type-3", Patched(valid, poly + 33, std::uint8_t{0xC0}), kBad});
    }
    if (tile.header.detailMeshCount > 0)
    {
        out.push_back({"detail-vertex-base-beyond", Patched(valid, tile.detailMeshes, 0x7FFFFFF0u), kBad});
        out.push_back({"detail-triangle-base-beyond", Patched(valid, tile.detailMeshes + 4, 0x7FFFFFF0u), kBad});
    }
    if (tile.header.detailTriCount > 0)
        out.push_back({"detail-triangle-index-out-of-range", Patched(valid, tile.detailTris, std::uint16_t{200}), kBad});
    if (tile.header.bvNodeCount > 0)
    {
        // A node's i follows 12 bytes of bounds. From 0 upwards it is a leaf's polygon index; a
        // negative value is a skip, which in the next case leads from the root to one past the end
        // of the nodes.
        out.push_back({"bv-leaf-beyond-polys", Patched(valid, tile.bvNodes + 12, tile.header.polyCount + 5), kBad});
        out.push_back({"bv-escape-beyond-nodes", Patched(valid, tile.bvNodes + 12, -(tile.header.bvNodeCount + 1)), kBad});
        // Negating this value overflows a 32-bit int. It is written as a subtraction because
        // 2147483648 does not fit an int literal.
        out.push_back({"bv-escape-int-min", Patched(valid, tile.bvNodes + 12, std::int32_t{-2147483647 - 1}), kBad});
    }
    if (tile.header.offMeshConCount > 0)
    {
        // The polygon index follows 24 bytes of end points, 4 of radius and 4 of cost. In the next
        // case index 0 is a ground polygon whenever the tile has one, since connections are
        // numbered last.
        out.push_back({"off-mesh-polygon-beyond", Patched(valid, tile.offMeshCons + 32, std::uint16_t{0xFFFF}), kBad});
        out.push_back({"off-mesh-on-ground-polygon", Patched(valid, tile.offMeshCons + 32, std::uint16_t{0}), kBad});
        out.push_back({"off-mesh-side-9", Patched(valid, tile.offMeshCons + 35, std::uint8_t{9}), kBad});
    }
    return out;
}
