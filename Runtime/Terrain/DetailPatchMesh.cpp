// The detail database's patch meshes: a count pass that sizes them and a generation pass that
// scatters the instances of one render mode over the patch's samples.
#include "Runtime/Terrain/DetailDatabase.h"

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Export/PerlinNoise.h"
#include "Runtime/Terrain/TerrainData.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace
{
// Shared by the layers of one patch in one render mode. It stays under 65536, so a vertex number
// still fits the 16-bit indices that GeneratePatchGeometry writes.
constexpr int kVertexBudget = 50000;
// Spaces the seeds of patches with consecutive numbers, so the same sample in two neighbouring
// patches starts from a different seed.
constexpr std::uint32_t kSeedStride = 1013;
// Keeps the low 23 bits of a draw, 0 to 8388607, a range a float holds exactly before it is scaled
// by kUnitRandom.
constexpr std::uint32_t kRandomMantissa = 0x7FFFFF;
// One unit above 2^-23, so the largest mantissa reaches 1.
const float kUnitRandom = std::bit_cast<float>(0x34000001u);
constexpr float kFullTurn = 6.2831855f;
constexpr int kHideAndDontSave = 13;
constexpr int kAfterLoadFromCode = 4;
// The billboard mask has one bit more than the mesh mask, and GeneratePatchMesh fills one more
// channel for billboards, the tangents.
constexpr std::uint32_t kBillboardChannels = 63;
constexpr std::uint32_t kMeshChannels = 31;

// The 8 x 8 ordered-dither matrix, 1 .. 64.
constexpr std::uint8_t kDither[8][8] = {
    {1, 33, 9, 41, 3, 35, 11, 43},  {49, 17, 57, 25, 51, 19, 59, 27}, {13, 45, 5, 37, 15, 47, 7, 39},
    {61, 29, 53, 21, 63, 31, 55, 23}, {4, 36, 12, 44, 2, 34, 10, 42},  {52, 20, 60, 28, 50, 18, 58, 26},
    {16, 48, 8, 40, 14, 46, 6, 38},  {64, 32, 56, 24, 62, 30, 54, 22}};

// x is multiplied by the half width and y by the full height, so the quad's lower edge stays at
// the instance's ground point. Corner m goes with uv and colour m of the prototype.
const Vector2f kBillboardCorners[4] = {Vector2f(-1.0f, 0.0f), Vector2f(-1.0f, 1.0f), Vector2f(1.0f, 1.0f),
                                       Vector2f(1.0f, 0.0f)};

// Instances at a sample of value v: at least 0, whatever the density.
int InstancesAt(float density, int value, int lx, int ly)
{
    // The dither adds between 1/128 and 127/128 before truncation, so fractions become a spread
    // pattern instead of being lost. Density 0.5 and value 3 give 1.5: dither 32 adds 0.492 and
    // yields 1, dither 33 adds 0.508 and yields 2, so half the samples get each and the average
    // stays 1.5. At density 1 the result is exactly the value, at density 0 it is 0.
    const float instances = density * static_cast<float>(value) + (static_cast<float>(DetailDitherValue(lx, ly)) - 0.5f) / 64.0f;
    return instances > 0.0f ? static_cast<int>(instances) : 0;
}

float ClampDensity(float density)
{
    // NaN falls to 0 too.
    return density > 0.0f ? std::min(density, 1.0f) : 0.0f;
}

ColorRGBA32 ToColor32(const ColorRGBAf& color)
{
    // Clamping comes before the integer conversion because converting a float outside the int
    // range is undefined; NaN fails the comparison and becomes 0. Adding 0.5 rounds to nearest:
    // 0.5 gives 127.5 + 0.5 = 128.
    const auto channel = [](float value) {
        const float clamped = value > 0.0f ? std::min(value, 1.0f) : 0.0f;
        return static_cast<std::uint8_t>(static_cast<int>(clamped * 255.0f + 0.5f));
    };
    return ColorRGBA32(channel(color.r), channel(color.g), channel(color.b), channel(color.a));
}

// Treats 255 as one, so white leaves the other colour unchanged. The products are computed as int
// and the division truncates: 128 * 128 / 255 is 64.
ColorRGBA32 MultiplyColors(const ColorRGBA32& a, const ColorRGBA32& b)
{
    return ColorRGBA32(static_cast<std::uint8_t>(a.r * b.r / 255), static_cast<std::uint8_t>(a.g * b.g / 255),
                       static_cast<std::uint8_t>(a.b * b.b / 255), static_cast<std::uint8_t>(a.a * b.a / 255));
}
} // namespace

// The mask repeats the matrix every 8 samples in both directions, and y picks the row: (9, 1)
// wraps to row 1, column 1, which is 17. Both passes reach it through InstancesAt with patch-local
// coordinates, so they agree on the count at a sample.
int DetailDitherValue(int x, int y)
{
    return kDither[y & 7][x & 7];
}

// Both passes filter layers through here, so they skip the same ones. A non-null result has at
// least one vertex, uv and colour lists of the same length, and triangle indices within the vertex
// list; callers index and divide on the strength of that. Normals are not checked, so a user has
// to cope with a short list.
const DetailPrototype* DetailDatabase::LayerPrototype(std::uint8_t layerIndex, int renderMode) const
{
    // Layers may name prototypes the list no longer has (a shorter list, or a loaded byte).
    if (layerIndex >= m_DetailPrototypes.size())
        return nullptr;
    const DetailPrototype& prototype = m_DetailPrototypes[layerIndex];
    // Rejecting an empty vertex list also keeps the vertex count usable as a divisor in both
    // passes.
    if (prototype.renderMode != renderMode || prototype.vertices.empty())
        return nullptr;
    // The billboard corners are four: any other shape has no place in that mode.
    if (renderMode == kDetailBillboardGrass && prototype.vertices.size() != 4)
        return nullptr;
    // Cached lists of one length each; a prototype whose lists disagree draws nothing.
    const size_t n = prototype.vertices.size();
    if (prototype.uvs.size() != n || prototype.colors.size() != n)
        return nullptr;
    // With each index below n, adding an instance's first vertex number cannot point past that
    // instance's own vertices.
    for (std::uint16_t index : prototype.triangles)
        if (index >= n)
            return nullptr;
    return &prototype;
}

// Gives the array sizes for GeneratePatchGeometry, which has to be called with the same patch,
// mode and density for them to fit. Both outputs are 0 when nothing is to be drawn or the patch
// data is too short.
void DetailDatabase::ComputePatchVertexCount(const DetailPatch& patch, int renderMode, float density, int& vertexCount,
                                             int& indexCount) const
{
    vertexCount = 0;
    indexCount = 0;
    const int s = m_PatchSamples;
    const size_t blockSize = static_cast<size_t>(s) * static_cast<size_t>(s);
    // The counts are stored as one s * s block per layer, in layer order. Checking the total
    // length once makes the block pointers below valid for each layer, including the skipped ones.
    if (s <= 0 || patch.numberOfObjects.size() < patch.layerIndices.size() * blockSize)
        return;
    density = ClampDensity(density);
    for (size_t layer = 0; layer < patch.layerIndices.size(); ++layer)
    {
        const DetailPrototype* prototype = LayerPrototype(patch.layerIndices[layer], renderMode);
        if (prototype == nullptr)
            continue;
        const int n = static_cast<int>(prototype->vertices.size());
        const std::uint8_t* block = &patch.numberOfObjects[layer * blockSize];
        // Summed in 64 bits because the budget limit is applied after the whole layer has been
        // added up.
        long long c = 0;
        for (int ly = 0; ly < s; ++ly)
            for (int lx = 0; lx < s; ++lx)
                if (const int v = block[static_cast<size_t>(ly) * s + lx]; v > 0)
                    c += InstancesAt(density, v, lx, ly);
        // Limits whole instances to the room left by earlier layers, so no instance is cut in
        // half. With 4-vertex prototypes a first layer can have 12500 instances; if it uses 12000,
        // that is 48000 vertices and the next such layer gets 2000 / 4 = 500. Earlier layers
        // therefore win when the budget runs short.
        c = std::min<long long>(c, (kVertexBudget - vertexCount) / n);
        vertexCount += static_cast<int>(c) * n;
        indexCount += static_cast<int>(c) * static_cast<int>(prototype->triangles.size());
    }
}

// Scatters the instances into plain arrays, with positions relative to the terrain's origin. The
// counts are upper limits taken from ComputePatchVertexCount; the numbers really written are
// returned in out. A false result leaves out untouched.
bool DetailDatabase::GeneratePatchGeometry(int x, int y, const Vector3f& size, int renderMode, float density,
                                           int vertexCount, int indexCount, DetailPatchGeometry& out)
{
    const DetailPatch* patch = FindPatch(x, y);
    const TerrainData* owner = m_Owner;
    if (patch == nullptr || owner == nullptr || vertexCount < 0 || indexCount < 0)
        return false;
    const int n = m_PatchCount;
    const int s = m_PatchSamples;
    const size_t blockSize = static_cast<size_t>(s) * static_cast<size_t>(s);
    if (patch->numberOfObjects.size() < patch->layerIndices.size() * blockSize)
        return false;
    // Has to match the clamp in the count pass, or the two passes would work out different
    // instance counts.
    density = ClampDensity(density);
    const bool billboard = renderMode == kDetailBillboardGrass;
    out.vertices.resize(static_cast<size_t>(vertexCount));
    out.normals.resize(static_cast<size_t>(vertexCount));
    out.colors.resize(static_cast<size_t>(vertexCount));
    out.uvs.resize(static_cast<size_t>(vertexCount));
    out.uvs2.resize(static_cast<size_t>(vertexCount));
    out.tangents.resize(billboard ? static_cast<size_t>(vertexCount) : 0);
    out.indices.resize(static_cast<size_t>(indexCount));
    // Start from zero because the billboard branch takes the maximum over its instances; mesh
    // modes leave both at 0.
    out.maxHalfWidth = 0.0f;
    out.maxHeight = 0.0f;

    const Heightmap& heightmap = owner->GetHeightmap();
    // Positions are normalised to 0 .. 1 over the whole terrain. With 4 patches of 8 samples there
    // are 32 samples per side and a cell is 1/32 wide.
    const float samplesPerSide = static_cast<float>(n) * static_cast<float>(s);
    const float toCell = 1.0f / samplesPerSide;
    const Vector3f up(0.0f, 1.0f, 0.0f);
    // Next free vertex and index. They run on across samples and layers, so all layers of the
    // patch end up in one mesh.
    int v = 0;
    int i = 0;
    for (size_t layer = 0; layer < patch->layerIndices.size(); ++layer)
    {
        const DetailPrototype* prototype = LayerPrototype(patch->layerIndices[layer], renderMode);
        if (prototype == nullptr)
            continue;
        const DetailPrototype& p = *prototype;
        const int vertsPer = static_cast<int>(p.vertices.size());
        const int indicesPer = static_cast<int>(p.triangles.size());
        const std::uint8_t* block = &patch->numberOfObjects[layer * blockSize];
        for (int ly = 0; ly < s; ++ly)
        {
            for (int lx = 0; lx < s; ++lx)
            {
                const size_t local = static_cast<size_t>(ly) * s + lx;
                int c = block[local];
                if (c <= 0)
                    continue;
                // The corner of the sample's cell. With 4 patches of 8 samples, patch 1 and sample
                // 2 give 0.25 + 2/32 = 0.3125, and the random offset then spreads instances up to
                // 0.34375.
                const float nx0 = static_cast<float>(x) / static_cast<float>(n) + static_cast<float>(lx) / samplesPerSide;
                const float nz0 = static_cast<float>(y) / static_cast<float>(n) + static_cast<float>(ly) / samplesPerSide;
                const auto k = static_cast<std::uint32_t>(layer * blockSize + local);
                // Seeding again for each sample makes its placement depend on the patch, layer and
                // sample position, not on how many draws came before. Rebuilding a patch puts its
                // plants back in the same places, and changing the value of one sample does not
                // shuffle the others.
                m_Random.SetSeed(k + (static_cast<std::uint32_t>(n) * static_cast<std::uint32_t>(x) +
                                      static_cast<std::uint32_t>(y)) *
                                         kSeedStride);
                // Keeps the running total within the budget. When no room is left c becomes 0, and
                // since the dither alone stays below 1, InstancesAt then returns 0.
                c = std::min(c, (kVertexBudget - v) / vertsPer);
                const int instances = InstancesAt(density, c, lx, ly);
                for (int instance = 0; instance < instances; ++instance)
                {
                    // The count pass sized the arrays: an instance that does not fit is not written.
                    if (v + vertsPer > vertexCount || i + indicesPer > indexCount)
                        break;
                    // The order of the draws is part of the result: x offset, z offset, then the
                    // angle for meshes. Swapping them or adding one in between would move existing
                    // plants.
                    const float nx = nx0 + static_cast<float>(m_Random.Next() & kRandomMantissa) * kUnitRandom * toCell;
                    const float nz = nz0 + static_cast<float>(m_Random.Next() & kRandomMantissa) * kUnitRandom * toCell;
                    const float h = heightmap.GetInterpolatedHeight(nx, nz);
                    const Vector3f position(size.x * nx, h, size.z * nz);
                    // One noise value sets both colour and size, so they vary together: 0 gives
                    // the dry colour at minimum size, 1 the healthy colour at maximum size.
                    // Sampling by position lets neighbouring instances get similar values.
                    const float t = PerlinNoiseNormalized(p.noiseSpread * position.x, p.noiseSpread * position.z);
                    const ColorRGBAf tint(p.dryColor.r + (p.healthyColor.r - p.dryColor.r) * t,
                                          p.dryColor.g + (p.healthyColor.g - p.dryColor.g) * t,
                                          p.dryColor.b + (p.healthyColor.b - p.dryColor.b) * t,
                                          p.dryColor.a + (p.healthyColor.a - p.dryColor.a) * t);
                    const ColorRGBA32 color = ToColor32(tint);
                    for (int m = 0; m < vertsPer; ++m)
                    {
                        // The vertices of an instance share its normalised terrain position here,
                        // whatever their own offset from the root.
                        out.uvs2[static_cast<size_t>(v + m)] = Vector2f(nx, nz);
                        out.uvs[static_cast<size_t>(v + m)] = p.uvs[static_cast<size_t>(m)];
                        out.colors[static_cast<size_t>(v + m)] = MultiplyColors(p.colors[static_cast<size_t>(m)], color);
                    }
                    if (billboard)
                    {
                        // Half of the interpolated width, because the corners run from -1 to 1.
                        // Widths 1 to 2 at t = 0.5 give 0.25 + 0.5 = 0.75, half of 1.5.
                        const float w = (p.maxWidth - p.minWidth) * 0.5f * t + p.minWidth * 0.5f;
                        const float g = (p.maxHeight - p.minHeight) * t + p.minHeight;
                        const Vector3f normal = heightmap.GetInterpolatedNormal(nx, nz);
                        for (int m = 0; m < 4; ++m)
                        {
                            const size_t at = static_cast<size_t>(v + m);
                            // The four vertices coincide at the root and the tangent carries each
                            // corner's offset, so the quad can be turned towards the camera when
                            // drawn. The positions alone do not show its size, which is why the
                            // largest half width and height are recorded below.
                            out.vertices[at] = position;
                            out.tangents[at] = Vector4f(kBillboardCorners[m].x * w, kBillboardCorners[m].y * g, 0.0f, 0.0f);
                            out.normals[at] = normal;
                        }
                        out.maxHalfWidth = std::max(out.maxHalfWidth, w);
                        out.maxHeight = std::max(out.maxHeight, g);
                    }
                    else
                    {
                        const float angle = static_cast<float>(m_Random.Next() & kRandomMantissa) * kUnitRandom * kFullTurn;
                        const Quaternionf rotation = AxisAngleToQuaternion(up, angle);
                        const float sx = t * p.maxWidth + (1.0f - t) * p.minWidth;
                        const float sy = t * p.maxHeight + (1.0f - t) * p.minHeight;
                        Matrix4x4f matrix;
                        // The width scales both x and z, so the mesh keeps its footprint's
                        // proportions while the height varies separately.
                        matrix.SetTRS(position, rotation, Vector3f(sx, sy, sx));
                        // Waving meshes take the normal of the ground beneath them, while
                        // vertex-lit meshes turn their own normals with the instance's rotation.
                        const Vector3f terrainNormal =
                            renderMode == kDetailWavingGrassMesh ? heightmap.GetInterpolatedNormal(nx, nz) : up;
                        for (int m = 0; m < vertsPer; ++m)
                        {
                            const size_t at = static_cast<size_t>(v + m);
                            out.vertices[at] = matrix.MultiplyPoint3(p.vertices[static_cast<size_t>(m)]);
                            // A quad has no normals of its own: it is lit as if facing up.
                            const Vector3f& normal = static_cast<size_t>(m) < p.normals.size() ? p.normals[static_cast<size_t>(m)] : up;
                            out.normals[at] = renderMode == kDetailVertexLitMesh ? RotateVectorByQuaternion(rotation, normal)
                                                                                 : terrainNormal;
                        }
                    }
                    // Moves the prototype's indices to this instance's vertices: index 2 of an
                    // instance starting at vertex 40 becomes 42. This has to happen before v is
                    // advanced.
                    for (int m = 0; m < indicesPer; ++m)
                        out.indices[static_cast<size_t>(i + m)] = static_cast<std::uint16_t>(p.triangles[static_cast<size_t>(m)] + v);
                    v += vertsPer;
                    i += indicesPer;
                }
            }
        }
    }
    // May be lower than the sizes passed in, so users of the arrays have to go by these counts and
    // not by the vector lengths.
    out.vertexCount = v;
    out.indexCount = i;
    return true;
}

// Copies the generated arrays into the mesh. If generation fails the mesh is left as it was, since
// it is cleared after that check.
void DetailDatabase::GeneratePatchMesh(Mesh& mesh, int x, int y, const Vector3f& size, int renderMode, float density,
                                       int vertexCount, int indexCount)
{
    DetailPatchGeometry geometry;
    if (!GeneratePatchGeometry(x, y, size, renderMode, density, vertexCount, indexCount, geometry))
        return;
    const bool billboard = renderMode == kDetailBillboardGrass;
    const auto count = static_cast<std::uint32_t>(geometry.vertexCount);
    mesh.Clear(true);
    // The channels have to be allocated for the final vertex count before their pointers are
    // fetched for the copies below.
    mesh.ResizeVertices(count, billboard ? kBillboardChannels : kMeshChannels);
    const VertexData& data = mesh.GetVertexData();
    std::copy_n(geometry.vertices.begin(), count, data.GetVector3Channel(kShaderChannelVertex));
    std::copy_n(geometry.normals.begin(), count, data.GetVector3Channel(kShaderChannelNormal));
    std::copy_n(geometry.colors.begin(), count, data.GetColorChannel(kShaderChannelColor));
    std::copy_n(geometry.uvs.begin(), count, data.GetVector2Channel(kShaderChannelTexCoord0));
    std::copy_n(geometry.uvs2.begin(), count, data.GetVector2Channel(kShaderChannelTexCoord1));
    if (billboard)
        std::copy_n(geometry.tangents.begin(), count, data.GetVector4Channel(kShaderChannelTangent));
    mesh.SetIndices(geometry.indices.data(), static_cast<std::uint32_t>(geometry.indexCount), 0, Mesh::k16BitIndices);
    mesh.SetChannelsDirty(mesh.GetAvailableChannels(), true);
    // Needs the positions in place. For billboards the result covers the root points alone, so the
    // box is enlarged afterwards by the recorded sizes.
    mesh.RecalculateBounds();
    if (billboard)
        ExpandBoundsForBillboards(mesh, geometry.maxHalfWidth, geometry.maxHeight);
}

// Returns null when the patch is missing or has nothing to draw in this mode. A returned mesh
// belongs to the caller, which has to destroy it, as DetailRenderer does.
Mesh* DetailDatabase::BuildPatchMesh(int x, int y, const Vector3f& size, int renderMode, float density)
{
    const DetailPatch* patch = FindPatch(x, y);
    if (patch == nullptr)
        return nullptr;
    int vertexCount = 0;
    int indexCount = 0;
    ComputePatchVertexCount(*patch, renderMode, density, vertexCount, indexCount);
    // Checked before the mesh is created, so an empty patch costs no object.
    if (vertexCount == 0 || indexCount == 0)
        return nullptr;
    Mesh* mesh = CreateMeshFromCode(kAfterLoadFromCode, kMemTerrain);
    if (mesh == nullptr)
        return nullptr;
    mesh->SetHideFlags(kHideAndDontSave);
    GeneratePatchMesh(*mesh, x, y, size, renderMode, density, vertexCount, indexCount);
    return mesh;
}

void DetailDatabase::ExpandBoundsForBillboards(Mesh& mesh, float maxHalfWidth, float maxHeight)
{
    // Used on both horizontal axes because the quad may face any direction; taking the height into
    // account leaves room for one that leans over.
    const float e = std::max(maxHalfWidth, maxHeight);
    AABB bounds = mesh.GetBounds();
    // Raising the centre by half the height while growing the extent by the same amount keeps the
    // bottom and lifts the top. Roots between y 10 and 12 with height 2 go from centre 11, extent
    // 1 to centre 12, extent 2, which spans 10 to 14.
    bounds.m_Extent += Vector3f(e, maxHeight * 0.5f, e);
    bounds.m_Center.y += maxHeight * 0.5f;
    mesh.SetBounds(bounds);
}
