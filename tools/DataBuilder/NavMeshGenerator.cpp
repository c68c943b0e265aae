/*
 * Turns a height function into square tiles of quad polygons for the tile writer. Each tile first
 * gets a full grid of corner vertices, then one quad for each cell that passes the centre and
 * slope tests. Quads refer to the shared corners by index, and the writer later finds neighbouring
 * polygons through those indices. Tiles come out row by row along x, even when no cell in them is
 * walkable.
 */
#include "tools/DataBuilder/NavMeshGenerator.h"

#include <cmath>

#include "External/NavLib/Mesh/Source/NavMath.h"

namespace
{
// The slope of a triangle in degrees from the horizontal.
float SlopeDegrees(const float* a, const float* b, const float* c)
{
    float e0[3], e1[3];
    VectorSub(e0, b, a);
    VectorSub(e1, c, a);
    const float n[3] = {e0[1] * e1[2] - e0[2] * e1[1], e0[2] * e1[0] - e0[0] * e1[2], e0[0] * e1[1] - e0[1] * e1[0]};
    const float length = VectorLength(n);
    // Equal corners or three in a line give a zero normal; 90 degrees makes such a triangle fail
    // any lower limit.
    if (length <= 0.0f)
        return 90.0f;
    return std::acos(std::fabs(n[1]) / length) * (180.0f / 3.14159265358979f);
}
} // namespace

NavWriterTileSet GenerateNavMeshTileSet(const NavHeightField& field, const NavGeneratorSettings& settings)
{
    NavWriterTileSet set;
    const float tileSize = settings.cellSize * static_cast<float>(settings.cellsPerTile);
    // The small allowance keeps a rounding excess from adding a tile: 128 / 32 gives 4, and so
    // does a quotient of 4.00005.
    const int tilesX = static_cast<int>(std::ceil(field.sizeX / tileSize - 1e-4f));
    const int tilesZ = static_cast<int>(std::ceil(field.sizeZ / tileSize - 1e-4f));
    set.params.origin[0] = field.originX;
    set.params.origin[1] = 0.0f;
    set.params.origin[2] = field.originZ;
    set.params.tileWidth = tileSize;
    set.params.tileHeight = tileSize;
    set.params.maxTiles = tilesX * tilesZ;
    set.params.maxPolys = settings.cellsPerTile * settings.cellsPerTile;
    const int cells = settings.cellsPerTile;
    const float cs = settings.cellSize;
    for (int ty = 0; ty < tilesZ; ++ty)
    {
        for (int tx = 0; tx < tilesX; ++tx)
        {
            NavWriterTile tile;
            tile.x = tx;
            tile.y = ty;
            tile.bvTree = settings.bvTree;
            tile.walkableHeight = settings.walkableHeight;
            tile.walkableRadius = settings.walkableRadius;
            tile.walkableClimb = settings.walkableClimb;
            const float x0 = field.originX + static_cast<float>(tx) * tileSize;
            const float z0 = field.originZ + static_cast<float>(ty) * tileSize;
            // The grid covers the whole tile, so height is also asked for points past the field's
            // far edge.
            for (int k = 0; k <= cells; ++k)
                for (int i = 0; i <= cells; ++i)
                {
                    const float x = x0 + cs * static_cast<float>(i), z = z0 + cs * static_cast<float>(k);
                    tile.verts.insert(tile.verts.end(), {x, field.height(x, z), z});
                }
            // Corners run row by row: with 16 cells, i = 1 and k = 2 give 2 * 17 + 1 = 35.
            // Sixteen-bit indices allow at most 255 cells a side.
            const auto at = [cells](int i, int k) { return static_cast<std::uint16_t>(k * (cells + 1) + i); };
            const auto vertex = [&tile](std::uint16_t v) { return &tile.verts[static_cast<std::size_t>(v) * 3]; };
            for (int k = 0; k < cells; ++k)
            {
                for (int i = 0; i < cells; ++i)
                {
                    const float cx = x0 + cs * (static_cast<float>(i) + 0.5f);
                    const float cz = z0 + cs * (static_cast<float>(k) + 0.5f);
                    if (cx > field.originX + field.sizeX || cz > field.originZ + field.sizeZ)
                        continue;
                    const std::uint16_t c00 = at(i, k), c01 = at(i, k + 1), c11 = at(i + 1, k + 1), c10 = at(i + 1, k);
                    if (SlopeDegrees(vertex(c00), vertex(c01), vertex(c11)) > settings.maxSlopeDegrees ||
                        SlopeDegrees(vertex(c00), vertex(c11), vertex(c10)) > settings.maxSlopeDegrees)
                        continue;
                    NavWriterPolygon quad;
                    quad.verts = {c00, c01, c11, c10};
                    quad.detailVerts = {cx, field.height(cx, cz), cz};
                    // Indices 0 to 3 are the quad's corners and 4 is the centre, so four triangles
                    // fan around it.
                    quad.detailTris = {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4};
                    tile.polys.push_back(quad);
                }
            }
            set.tiles.push_back(tile);
        }
    }
    return set;
}
