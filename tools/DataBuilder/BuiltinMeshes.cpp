/*
 * Generates primitive meshes (box, plane, sprite quad and capsule) from arithmetic alone. Each
 * builder collects positions, normals, texture coordinates and 16-bit triangle indices in local
 * vectors, then hands them to one shared routine that copies them into an engine mesh. A builder
 * returns null when the mesh object cannot be created. Winding and normals are worked out
 * separately, so a change to one has to be matched in the other.
 */
#include "tools/DataBuilder/BuiltinMeshes.h"

#include "Runtime/Filters/Mesh/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// A named, empty mesh in its default state, or null when creation fails; callers test for null
// before building any geometry.
Mesh* NewMesh(const char* name)
{
    Mesh* mesh =
        static_cast<Mesh*>(CreateObjectOfClass(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    mesh->ResetDefaults();
    mesh->SetName(name);
    return mesh;
}

// The three vertex arrays must be equally long: the count is taken from the positions and used to
// read the normals and texture coordinates too. AfterLoad comes last, when vertices and triangles
// are complete.
void Fill(Mesh& mesh, const std::vector<Vector3f>& positions, const std::vector<Vector3f>& normals,
          const std::vector<Vector2f>& uvs, const std::vector<std::uint16_t>& indices)
{
    const std::uint32_t count = static_cast<std::uint32_t>(positions.size());
    mesh.SetVertices(positions.data(), count);
    mesh.SetNormals(normals.data(), count);
    mesh.SetUV(0, uvs.data(), count);
    mesh.SetTrianglesU16(indices.data(), static_cast<std::uint32_t>(indices.size()), 0, false);
    mesh.AfterLoad(0);
}
} // namespace

Mesh* CreateBuiltinCubeMesh()
{
    return CreateBoxMesh("Cube", 1.0f, 1.0f, 1.0f);
}

// Extents should be positive: one negative extent mirrors the box, so its triangles face inward
// while the normals still point outward.
Mesh* CreateBoxMesh(const char* name, float sizeX, float sizeY, float sizeZ, float centreX, float centreY, float centreZ)
{
    Mesh* mesh = NewMesh(name);
    if (mesh == nullptr)
        return nullptr;
    // Per face: the outward normal and two axes u, v with u x v = normal.
    struct Face
    {
        Vector3f normal, u, v;
    };
    const Face faces[6] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    // Corners in units of u and v, counter-clockwise. Since u x v is the normal, the triangles 0,
    // 1, 2 and 0, 2, 3 both face outward.
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uvs;
    std::vector<std::uint16_t> indices;
    for (const Face& face : faces)
    {
        // Faces share no vertices, because each corner needs a different normal per face: 24
        // vertices and 36 indices in all.
        const std::uint16_t first = static_cast<std::uint16_t>(positions.size());
        for (const auto& corner : corners)
        {
            // The corner on a unit cube, scaled and moved afterwards. On the +x face, corner (-1,
            // -1) gives (0.5, -0.5, -0.5); with sizeX 4 and centreX 1 its x becomes 1 + 0.5 * 4 =
            // 3.
            const Vector3f unit = (face.normal + face.u * corner[0] + face.v * corner[1]) * 0.5f;
            positions.emplace_back(centreX + unit.x * sizeX, centreY + unit.y * sizeY, centreZ + unit.z * sizeZ);
            normals.push_back(face.normal);
            uvs.emplace_back((corner[0] + 1.0f) * 0.5f, (corner[1] + 1.0f) * 0.5f);
        }
        for (int k : {0, 1, 2, 0, 2, 3})
            indices.push_back(static_cast<std::uint16_t>(first + k));
    }
    Fill(*mesh, positions, normals, uvs, indices);
    return mesh;
}

Mesh* CreateBuiltinPlaneMesh()
{
    Mesh* mesh = NewMesh("Plane");
    if (mesh == nullptr)
        return nullptr;
    constexpr int kCells = 10;
    constexpr int kSide = kCells + 1;
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uvs;
    for (int j = 0; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i)
        {
            // The 5 is half of kCells; a different cell count needs a different offset to keep the
            // plane centred.
            positions.emplace_back(static_cast<float>(i) - 5.0f, 0.0f, static_cast<float>(j) - 5.0f);
            normals.emplace_back(0.0f, 1.0f, 0.0f);
            uvs.emplace_back(static_cast<float>(i) / kCells, static_cast<float>(j) / kCells);
        }
    std::vector<std::uint16_t> indices;
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i)
        {
            // The cell's corners: a and b on its near row, d and c one row further along z. Cell
            // (0, 0) has a = 0, b = 1, d = 11, c = 12.
            const std::uint16_t a = static_cast<std::uint16_t>(j * kSide + i);
            const std::uint16_t b = static_cast<std::uint16_t>(a + 1);
            const std::uint16_t d = static_cast<std::uint16_t>(a + kSide);
            const std::uint16_t c = static_cast<std::uint16_t>(d + 1);
            // Going a, c, b turns the face to +y: (1, 0, 1) x (1, 0, 0) = (0, 1, 0). The order a,
            // b, c would face down.
            for (std::uint16_t index : {a, c, b, a, d, c})
                indices.push_back(index);
        }
    Fill(*mesh, positions, normals, uvs, indices);
    return mesh;
}

Mesh* CreateSpriteQuadMesh()
{
    Mesh* mesh = NewMesh("SpriteQuad");
    if (mesh == nullptr)
        return nullptr;
    const std::vector<Vector3f> positions = {{-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}};
    const std::vector<Vector3f> normals(4, Vector3f(0.0f, 0.0f, -1.0f));
    const std::vector<Vector2f> uvs = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    // Listed as 0, 2, 1 so that the cross product of the edges points to -z, like the normals: (1,
    // 1, 0) x (1, 0, 0) = (0, 0, -1).
    const std::vector<std::uint16_t> indices = {0, 2, 1, 0, 3, 2};
    Fill(*mesh, positions, normals, uvs, indices);
    return mesh;
}

// Indices have 16 bits, so 2 * (rings + 1) * (segments + 1) vertices must not exceed 65536; 12
// segments and 4 rings make 10 * 13 = 130.
Mesh* CreateCapsuleMesh(const char* name, float radius, float height, int segments, int rings)
{
    Mesh* mesh = NewMesh(name);
    if (mesh == nullptr)
        return nullptr;
    constexpr float kPi = 3.14159265358979323846f;
    // Fewer than three segments enclose no volume, and zero segments or rings would divide by zero
    // below.
    segments = std::max(segments, 3);
    rings = std::max(rings, 1);
    // Half the length of the cylinder: height 2 and radius 0.5 give 0.5. A height below twice the
    // radius gives 0, so the shape becomes a sphere of that radius.
    const float reach = std::max(0.0f, 0.5f * height - radius);
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uvs;
    // Rows from the bottom pole to the top one; the equator comes twice, once per hemisphere, and
    // the pair of them bounds the cylinder.
    int rows = 0;
    for (int half = 0; half < 2; ++half)
        for (int k = 0; k <= rings; ++k, ++rows)
        {
            // Runs from -90 to +90 degrees over both halves. The last row of the lower half and
            // the first of the upper both come to 0 and differ only in offset.
            const float latitude = (static_cast<float>(half * rings + k) / static_cast<float>(2 * rings) - 0.5f) * kPi;
            const float offset = half == 0 ? -reach : reach;
            // The column at s == segments repeats the first one's position, because the texture
            // coordinate there must be 1, not 0.
            for (int s = 0; s <= segments; ++s)
            {
                const float longitude = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
                const Vector3f normal(std::cos(latitude) * std::cos(longitude), std::sin(latitude),
                                      std::cos(latitude) * std::sin(longitude));
                normals.push_back(normal);
                positions.emplace_back(normal.x * radius, offset + normal.y * radius, normal.z * radius);
                const float v = height > 0.0f ? (positions.back().y + 0.5f * height) / height : 0.5f;
                uvs.emplace_back(static_cast<float>(s) / static_cast<float>(segments), v);
            }
        }
    std::vector<std::uint16_t> indices;
    const int stride = segments + 1;
    // Joins each row to the next, the two equators included, which forms the cylinder wall. All
    // vertices of a pole row coincide, so one triangle of each quad there has no area.
    for (int row = 0; row + 1 < rows; ++row)
        for (int s = 0; s < segments; ++s)
        {
            const std::uint16_t a = static_cast<std::uint16_t>(row * stride + s);
            const std::uint16_t b = static_cast<std::uint16_t>(a + 1);
            const std::uint16_t d = static_cast<std::uint16_t>(a + stride);
            const std::uint16_t c = static_cast<std::uint16_t>(d + 1);
            for (std::uint16_t index : {a, c, b, a, d, c})
                indices.push_back(index);
        }
    Fill(*mesh, positions, normals, uvs, indices);
    return mesh;
}
