/*
 * Keeps a terrain's heights as a square grid of 16-bit samples and derives from it what rendering
 * and physics need. The side is 16 x 2^levels + 1 samples, covered by a pyramid of patches, each
 * of 17 x 17 vertices, with an error and a height range per patch. An edit first changes the
 * samples, then the physics height field and its colliders, then the patch data, and at last tells
 * the owner, so whoever is notified finds everything up to date. Reads of single heights clamp to
 * the edge or step into a neighbouring terrain.
 */
#include "Runtime/Graphics/Heightmap/Heightmap.h"

#include "Platform/PhysicsKit/NxMeshes.h"
#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Export/PowerOfTwo.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/VertexBufferData.h"
#include "Runtime/Geometry/VectorKernels.h"
#include "Runtime/Graphics/Heightmap/TerrainCollider.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cmath>

namespace
{
// A patch error still to compute.
constexpr float kUncomputed = std::numeric_limits<float>::infinity();
// The smallest grid is thus 33 samples wide.
constexpr int kSmallestLevels = 1;
// The size an inconsistent grid falls back to when its stored width is no valid size either.
constexpr int kFallbackSize = 33;

// Picks the level count whose grid suits a requested size, by rounding size / 17 up to a power of
// two. 513 gives 30, then 32, so 5 levels and 513 samples again; 100 gives 5, then 8, so 3 levels
// and 129 samples. The result can also be smaller than asked: 140 gives 8 and 129 samples as well.
int LevelsForSize(int size)
{
    const std::uint32_t patches = size > 0 ? static_cast<std::uint32_t>(size / (Heightmap::kPatchSize)) : 0u;
    return std::max(HighestBitIndex(NextPowerOfTwo(patches)), kSmallestLevels);
}

// The extra sample closes the last patch: adjacent patches share their border samples.
int SizeForLevels(int levels)
{
    return 16 * (1 << levels) + 1;
}

// u x (size - 1), kept where its integer part exists: NaN goes to 0 and far values to a sample
// beyond the edge, which the clamped reads then treat as the edge.
float GridCoordinate(float u, int size)
{
    const float f = u * static_cast<float>(size - 1);
    if (std::isnan(f))
        return 0.0f;
    return std::clamp(f, -1.0f, static_cast<float>(size));
}

// The sums are formed in 64 bits so that a large base plus a large width cannot wrap and pass. An
// empty block is accepted, even one that starts just behind the last sample.
bool BlockInside(int xBase, int yBase, int width, int height, int gridWidth, int gridHeight)
{
    return xBase >= 0 && yBase >= 0 && width >= 0 && height >= 0 &&
           static_cast<long long>(xBase) + width <= gridWidth && static_cast<long long>(yBase) + height <= gridHeight;
}
} // namespace

Heightmap::Heightmap(TerrainData* owner) : m_Owner(owner), m_Scale(1.0f, 1.0f, 1.0f)
{
}

Heightmap::~Heightmap()
{
    ReleaseHeightField();
    m_Users.Clear();
}

// Samples with the same x lie together, y running fastest. The grid must not be empty, since there
// would be no edge to clamp to.
int Heightmap::Clamped(int x, int y) const
{
    x = std::clamp(x, 0, m_Width - 1);
    y = std::clamp(y, 0, m_Height - 1);
    return x * m_Height + y;
}

// World height: the stored sample as a fraction of kMaxHeight, times the height scale. An empty
// grid reads as 0.
float Heightmap::GetHeight(int x, int y) const
{
    if (m_Heights.empty())
        return 0.0f;
    return static_cast<float>(m_Heights[Clamped(x, y)]) * m_Scale.y / static_cast<float>(kMaxHeight);
}

// Interpolates on the triangle that contains the point, not bilinearly. With h00 = 0, h10 = 4 and
// h11 = 8, the point tx = 0.75, ty = 0.25 lies in the first triangle and gets 0 + 3 + 1 = 4. At
// the far edge the reads of ix + 1 and iy + 1 rely on GetHeight's clamping.
float Heightmap::GetInterpolatedHeight(float u, float v) const
{
    const float fx = GridCoordinate(u, m_Width);
    const float fy = GridCoordinate(v, m_Height);
    const int ix = static_cast<int>(fx);
    const int iy = static_cast<int>(fy);
    const float tx = fx - static_cast<float>(ix);
    const float ty = fy - static_cast<float>(iy);
    const float h00 = GetHeight(ix, iy);
    const float h10 = GetHeight(ix + 1, iy);
    const float h01 = GetHeight(ix, iy + 1);
    const float h11 = GetHeight(ix + 1, iy + 1);
    // The cell's diagonal runs from (ix, iy) to (ix + 1, iy + 1).
    if (tx > ty)
        return h00 + tx * (h10 - h00) + ty * (h11 - h10);
    return h00 + tx * (h11 - h01) + ty * (h01 - h00);
}

// Gives heights as fractions of 0..1 without the height scale, unlike GetHeight. The output runs x
// fastest while the grid runs y fastest, so the block is transposed on the way. A null output is
// accepted for an empty block.
bool Heightmap::GetHeights(int xBase, int yBase, int width, int height, float* out) const
{
    if (!BlockInside(xBase, yBase, width, height, m_Width, m_Height) || (out == nullptr && width * height != 0))
        return false;
    const float normalize = 1.0f / static_cast<float>(kMaxHeight);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            out[j * width + i] = static_cast<float>(m_Heights[(xBase + i) * m_Height + yBase + j]) * normalize;
    return true;
}

Vector3f Heightmap::GetSize() const
{
    // A grid of n samples spans n - 1 intervals. The height is the one that a sample of kMaxHeight
    // stands for.
    return Vector3f(static_cast<float>(m_Width - 1) * m_Scale.x, m_Scale.y, static_cast<float>(m_Height - 1) * m_Scale.z);
}

int Heightmap::GetAdjustedSize(int size)
{
    // Saturated where 16 x 2^levels + 1 leaves the int range.
    const long long adjusted = 16ll * (1ll << LevelsForSize(size)) + 1;
    return adjusted > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(adjusted);
}

Vector3f Heightmap::ComputeNormal(int x, int y) const
{
    return ComputeNormalWithNeighbors(x, y, nullptr);
}

// Takes the slope along each axis from the eight surrounding samples, the middle ones weighted
// double. If heights rise by 1 per sample along x at scale 1, the two sides differ by 8 and the
// vector is (-8, 5, 0), about (-0.85, 0.53, 0) once normalized. Flat ground gives straight up. At
// a border without a neighbour the clamped reads repeat the edge sample.
Vector3f Heightmap::ComputeNormalWithNeighbors(int x, int y, const TerrainNeighbors* terrain) const
{
    const auto h = [&](int a, int b) {
        return terrain != nullptr ? GetHeightWithNeighbors(a, b, terrain) : GetHeight(a, b);
    };
    Vector3f n;
    n.x = -((h(x + 1, y - 1) + 2.0f * h(x + 1, y) + h(x + 1, y + 1)) -
            (h(x - 1, y - 1) + 2.0f * h(x - 1, y) + h(x - 1, y + 1))) /
          m_Scale.x;
    n.y = 5.0f;
    n.z = -((h(x - 1, y + 1) + 2.0f * h(x, y + 1) + h(x + 1, y + 1)) -
            (h(x - 1, y - 1) + 2.0f * h(x, y - 1) + h(x + 1, y - 1))) /
          m_Scale.z;
    return NormalizeVector3Safe(n);
}

// Bilinear blend of the normals at the cell's four corners. The blend of unit vectors is shorter
// than 1 where they differ, so it is normalized again.
Vector3f Heightmap::GetInterpolatedNormal(float u, float v) const
{
    const float fx = GridCoordinate(u, m_Width);
    const float fy = GridCoordinate(v, m_Height);
    const int ix = static_cast<int>(fx);
    const int iy = static_cast<int>(fy);
    const float tx = fx - static_cast<float>(ix);
    const float ty = fy - static_cast<float>(iy);
    const Vector3f top = tx * ComputeNormal(ix + 1, iy + 1) + (1.0f - tx) * ComputeNormal(ix, iy + 1);
    const Vector3f bottom = tx * ComputeNormal(ix + 1, iy) + (1.0f - tx) * ComputeNormal(ix, iy);
    return NormalizeVector3Safe(top * ty + bottom * (1.0f - ty));
}

float Heightmap::GetSteepness(float u, float v) const
{
    // Rounding can leave y slightly above 1, for which acos would give NaN.
    const float y = std::clamp(GetInterpolatedNormal(u, v).y, -1.0f, 1.0f);
    // Radians to degrees: y = 1 gives 0 and y = 0.5 gives 60.
    return std::acos(y) * 0.5f / 3.14159265f * 360.0f;
}

// Numbers the patches level by level, the finest first, x fastest within a level. With 2 levels,
// level 0 takes 0 to 15, level 1 takes 16 to 19 and level 2 is 20. The error array uses this index
// directly and the height range array uses twice the index.
int Heightmap::GetPatchIndex(int px, int py, int level) const
{
    int index = px + py * (1 << (m_Levels - level));
    for (int i = 0; i < level; ++i)
    {
        const int side = 1 << (m_Levels - i);
        index += side * side;
    }
    return index;
}

bool Heightmap::IsPatchInside(int px, int py, int level) const
{
    if (level < 0 || level > m_Levels)
        return false;
    const int patches = 1 << (m_Levels - level);
    if (px < 0 || py < 0 || px >= patches || py >= patches)
        return false;
    // The arrays are checked as well as the coordinates, because the callers index them without
    // further tests.
    const size_t index = static_cast<size_t>(GetPatchIndex(px, py, level));
    return index < m_PrecomputedError.size() && index * 2 + 1 < m_MinMaxPatchHeights.size();
}

float Heightmap::GetPatchError(int px, int py, int level) const
{
    if (!IsPatchInside(px, py, level))
        return 0.0f;
    return m_PrecomputedError[GetPatchIndex(px, py, level)];
}

AABB Heightmap::GetPatchBounds(int px, int py, int level) const
{
    if (!IsPatchInside(px, py, level))
    {
        // A renderer that kept its quadtree across a change of terrain data asks for patches the
        // grid lacks: a flat box where the patch would lie.
        const double s = level >= 0 && level < 30 ? static_cast<double>(16 << level) : 0.0;
        const Vector3f corner(static_cast<float>(px * s) * m_Scale.x, 0.0f, static_cast<float>(py * s) * m_Scale.z);
        const Vector3f far(static_cast<float>((px + 1.0) * s) * m_Scale.x, 0.0f,
                           static_cast<float>((py + 1.0) * s) * m_Scale.z);
        MinMaxAABB box;
        box.m_Min = corner;
        box.m_Max = far;
        return AABB(box);
    }
    const int s = 16 * (1 << level);
    const int index = GetPatchIndex(px, py, level);
    MinMaxAABB box;
    // The stored range is a fraction of the height scale, so it is multiplied back here.
    box.m_Min = Vector3f(static_cast<float>(px * s) * m_Scale.x, m_MinMaxPatchHeights[index * 2] * m_Scale.y,
                         static_cast<float>(py * s) * m_Scale.z);
    box.m_Max = Vector3f(static_cast<float>((px + 1) * s) * m_Scale.x, m_MinMaxPatchHeights[index * 2 + 1] * m_Scale.y,
                         static_cast<float>((py + 1) * s) * m_Scale.z);
    return AABB(box);
}

// Index 0 is the fallback when no material is set or it has no index of its own yet.
NxMaterialIndex Heightmap::GetMaterialIndex() const
{
    PhysicMaterial* material = m_DefaultPhysicMaterial.Resolve();
    if (material == nullptr || material->GetMaterialIndex() < 0)
        return 0;
    return static_cast<NxMaterialIndex>(material->GetMaterialIndex());
}

// Created on first request, so a terrain without physics users does not pay for one. Still null
// when there is no physics SDK.
NxHeightField* Heightmap::GetHeightField()
{
    if (m_HeightField == nullptr)
        CreateHeightField();
    return m_HeightField;
}

// Adjacent terrains share their border samples, so a step across skips the duplicate. On 33-sample
// grids, x = -1 becomes the neighbour's 31, since its 32 is our 0, and x = 33 becomes its 1.
// Without a neighbour the coordinate stays outside and GetHeight clamps it.
float Heightmap::GetHeightWithNeighbors(int x, int y, const TerrainNeighbors* terrain) const
{
    const Heightmap* map = this;
    const auto neighbor = [&](TerrainNeighbors::Side side) -> const TerrainNeighbors* {
        if (terrain == nullptr)
            return nullptr;
        const TerrainNeighbors* next = terrain->neighbors[side];
        return next != nullptr && next->terrainData != nullptr ? next : nullptr;
    };
    if (x < 0)
    {
        if (const TerrainNeighbors* next = neighbor(TerrainNeighbors::kNegativeX))
        {
            map = &next->terrainData->GetHeightmap();
            x += map->m_Width - 1;
            // The z step then starts from the terrain already reached, which is how a diagonal
            // neighbour is found.
            terrain = next;
        }
    }
    else if (x >= map->m_Width)
    {
        if (const TerrainNeighbors* next = neighbor(TerrainNeighbors::kPositiveX))
        {
            // Shifted by the width of the grid being left, so this must come before map changes;
            // on the negative side the width of the grid being entered counts.
            x += 1 - map->m_Width;
            map = &next->terrainData->GetHeightmap();
            terrain = next;
        }
    }
    if (y < 0)
    {
        if (const TerrainNeighbors* next = neighbor(TerrainNeighbors::kNegativeZ))
        {
            map = &next->terrainData->GetHeightmap();
            y += map->m_Height - 1;
        }
    }
    else if (y >= map->m_Height)
    {
        if (const TerrainNeighbors* next = neighbor(TerrainNeighbors::kPositiveZ))
        {
            y += 1 - map->m_Height;
            map = &next->terrainData->GetHeightmap();
        }
    }
    return map->GetHeight(x, y);
}

// Resizes the three arrays together, as their sizes must agree with the level count. All heights
// are lost; the zero errors and ranges are right for the flat grid that results. The scale is
// kept.
void Heightmap::ResetGrid(int levels)
{
    m_Levels = levels;
    m_Width = SizeForLevels(levels);
    m_Height = m_Width;
    m_Heights.assign(static_cast<size_t>(m_Width) * m_Height, 0);
    m_PrecomputedError.assign(static_cast<size_t>(GetPatchCount()), 0.0f);
    m_MinMaxPatchHeights.assign(static_cast<size_t>(GetPatchCount()) * 2, 0.0f);
}

// Flattens the terrain. The sample spacing stays, so the extent grows or shrinks with the grid:
// from 33 to 65 samples at spacing 1 it goes from 32 to 64. Call SetSize afterwards to restore an
// extent.
void Heightmap::SetResolution(int size)
{
    // Scripts pass any value: a huge grid would end the process when its samples cannot be had.
    const int adjusted = GetAdjustedSize(size);
    if (adjusted > kMaxResolution)
    {
        ErrorString(FormatString("Heightmap resolution %d is too large; the heightmap keeps %d.", size, m_Width).c_str());
        return;
    }
    ResetGrid(LevelsForSize(size));
    if (m_HeightField != nullptr)
        CreateHeightField();
    RebuildColliders();
    TellOwner(1);
}

void Heightmap::SetSize(const Vector3f& size)
{
    m_Scale.y = size.y;
    m_Scale.x = size.x / static_cast<float>(m_Width - 1);
    m_Scale.z = size.z / static_cast<float>(m_Height - 1);
    // Patch errors are world heights and depend on the new height scale, so the whole grid is
    // recomputed at once.
    UpdatePatchErrors(0, 0, m_Width, m_Height, false);
    if (m_HeightField != nullptr)
        CreateHeightField();
    RebuildColliders();
    TellOwner(1);
}

std::int16_t Heightmap::QuantizeHeight(float value)
{
    // Clamped before the conversion: NaN and the infinities have no integer value.
    const float q = value * static_cast<float>(kMaxHeight) + 0.5f;
    // Negated so that NaN, which fails the comparison, ends up here too and becomes 0 like the
    // negative values.
    if (!(q >= 1.0f))
        return 0;
    if (q >= static_cast<float>(kMaxHeight))
        return kMaxHeight;
    return static_cast<std::int16_t>(static_cast<int>(q));
}

// Takes fractions of 0..1 with x fastest and stores them quantized. With delayLodUpdate the costly
// patch errors are left to RecomputeInvalidPatchErrors. False, with nothing changed, if the block
// leaves the grid or values are missing.
bool Heightmap::SetHeights(int xBase, int yBase, int width, int height, const float* values, bool delayLodUpdate)
{
    if (!BlockInside(xBase, yBase, width, height, m_Width, m_Height) || (values == nullptr && width * height != 0))
        return false;
    // The same block in the grid's own order for the height field. For width 2 and height 3, the
    // value at i = 1, j = 0 is read from values[1] and goes to block[3].
    std::vector<NxHeightFieldSample> block(static_cast<size_t>(width) * height);
    for (int i = 0; i < width; ++i)
    {
        for (int j = 0; j < height; ++j)
        {
            const std::int16_t sample = QuantizeHeight(values[j * width + i]);
            m_Heights[(xBase + i) * m_Height + yBase + j] = sample;
            block[static_cast<size_t>(i) * height + j] = MakeSample(sample);
        }
    }
    if (m_HeightField != nullptr)
    {
        // A height field row is one x, so the stride between rows is height samples of 4 bytes.
        // The colliders are rebuilt afterwards so that they see the new samples.
        m_HeightField->replaceSamples(static_cast<std::uint32_t>(xBase), static_cast<std::uint32_t>(yBase),
                                      static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                                      static_cast<std::uint32_t>(height) * 4u, block.data());
        RebuildColliders();
    }
    UpdatePatchErrors(xBase, yBase, width, height, delayLodUpdate);
    TellOwner(delayLodUpdate ? 4 : 1);
    return true;
}

// Visits the patches on all levels that the changed block touches, since a sample belongs to a
// patch on each level and, on a border, to several.
void Heightmap::UpdatePatchErrors(int x, int y, int w, int h, bool delay)
{
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int step = 1 << level;
        const int s = 16 * step;
        const int patches = 1 << (m_Levels - level);
        for (int py = 0; py < patches; ++py)
        {
            for (int px = 0; px < patches; ++px)
            {
                // The test reaches slightly past the patch, which costs a few extra patches but
                // misses none. On level 0, patch 1 holds samples 16 to 32; a change at 33 still
                // updates it, while patch 0 is skipped.
                if (17 * step + px * s < x || x + w < px * s || 17 * step + py * s < y || y + h < py * s)
                    continue;
                const int index = GetPatchIndex(px, py, level);
                // The range on the next line is computed even when the error is delayed, so
                // GetPatchBounds stays usable during a series of edits.
                m_PrecomputedError[index] = delay ? kUncomputed : ComputePatchError(px, py, level);
                ComputePatchMinMax(px, py, level);
            }
        }
    }
}

// Largest vertical distance between the real samples and the surface spanned by the patch's own 17
// x 17 samples. On level 1, heights 0, 3, 2 in a row keep 0 and 2, interpolate to 1 in between and
// give an error of 2. Level 0 uses all samples and so has none.
float Heightmap::ComputePatchError(int px, int py, int level) const
{
    if (level == 0)
        return 0.0f;
    const int step = 1 << level;
    const int x0 = 16 * step * px;
    const int y0 = 16 * step * py;
    float grid[kPatchSize][kPatchSize];
    for (int a = 0; a < kPatchSize; ++a)
        for (int b = 0; b < kPatchSize; ++b)
            grid[a][b] = GetHeight(x0 + a * step, y0 + b * step);
    const float inverseStep = 1.0f / static_cast<float>(step);
    float largest = 0.0f;
    for (int i = 0; i <= 16 * step; ++i)
    {
        const int a0 = i / step;
        // The last sample falls on grid index 16 with a weight of 0; the limit keeps the read
        // inside the array.
        const int a1 = std::min(a0 + 1, 16);
        const float ta = static_cast<float>(i % step) * inverseStep;
        for (int j = 0; j <= 16 * step; ++j)
        {
            const int b0 = j / step;
            const int b1 = std::min(b0 + 1, 16);
            const float tb = static_cast<float>(j % step) * inverseStep;
            const float low = grid[a0][b0] + (grid[a1][b0] - grid[a0][b0]) * ta;
            const float high = grid[a0][b1] + (grid[a1][b1] - grid[a0][b1]) * ta;
            const float interpolated = low + (high - low) * tb;
            largest = std::max(largest, std::fabs(GetHeight(x0 + i, y0 + j) - interpolated));
        }
    }
    return largest;
}

// Reads the same samples FillPatchMesh turns into vertices, so the range encloses the patch as
// drawn, not the samples that its level skips.
void Heightmap::ComputePatchMinMax(int px, int py, int level)
{
    const int step = 1 << level;
    const int x0 = 16 * step * px;
    const int y0 = 16 * step * py;
    float lowest = std::numeric_limits<float>::infinity();
    float highest = -std::numeric_limits<float>::infinity();
    for (int a = 0; a < kPatchSize; ++a)
    {
        for (int b = 0; b < kPatchSize; ++b)
        {
            const float h = GetHeight(x0 + a * step, y0 + b * step);
            lowest = std::min(lowest, h);
            highest = std::max(highest, h);
        }
    }
    const int index = GetPatchIndex(px, py, level);
    // With a height scale of 0 every world height is 0: the range is stored as 0 too.
    const bool flat = m_Scale.y == 0.0f;
    // Stored relative to the height scale, as GetPatchBounds expects.
    m_MinMaxPatchHeights[index * 2] = flat ? 0.0f : lowest / m_Scale.y;
    m_MinMaxPatchHeights[index * 2 + 1] = flat ? 0.0f : highest / m_Scale.y;
}

// Completes what delayed SetHeights calls left open and reports the patches it computed, by
// GetPatchIndex number. The list is cleared first, so it is empty when nothing was pending.
void Heightmap::RecomputeInvalidPatchErrors(std::vector<int>& outPatches)
{
    outPatches.clear();
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int patches = 1 << (m_Levels - level);
        for (int py = 0; py < patches; ++py)
        {
            for (int px = 0; px < patches; ++px)
            {
                const int index = GetPatchIndex(px, py, level);
                // Infinity compares equal to itself and does not occur as the error of finite
                // heights, so it serves as the mark.
                if (m_PrecomputedError[index] != kUncomputed)
                    continue;
                m_PrecomputedError[index] = ComputePatchError(px, py, level);
                ComputePatchMinMax(px, py, level);
                outPatches.push_back(index);
            }
        }
    }
}

NxHeightFieldSample Heightmap::MakeSample(std::int16_t height) const
{
    const NxMaterialIndex m = GetMaterialIndex();
    NxHeightFieldSample sample;
    sample.height = height;
    // The material takes the low seven bits and leaves the eighth for the flag that selects the
    // cell's diagonal. An index must therefore be below 128 to arrive unchanged.
    sample.materialIndex0 = static_cast<std::uint8_t>((m & 127) | kNxHeightFieldTessFlag);
    sample.materialIndex1 = static_cast<std::uint8_t>(m & 127);
    return sample;
}

// Builds the physics copy of the whole grid. An existing height field is reloaded in place, so its
// pointer stays the same for those who hold it. Without an SDK none is created.
void Heightmap::CreateHeightField()
{
    std::vector<NxHeightFieldSample> samples;
    samples.reserve(m_Heights.size());
    for (std::int16_t height : m_Heights)
        samples.push_back(MakeSample(height));
    NxHeightFieldDesc desc;
    // Rows are x and columns y, which matches the order of m_Heights, so the samples need no
    // reordering.
    desc.nbRows = static_cast<std::uint32_t>(m_Width);
    desc.nbColumns = static_cast<std::uint32_t>(m_Height);
    desc.sampleStride = 4;
    desc.convexEdgeThreshold = 4.0f;
    desc.samples = samples.data();
    if (m_HeightField != nullptr)
    {
        m_HeightField->loadFromDesc(desc);
        return;
    }
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    if (sdk != nullptr)
        m_HeightField = sdk->createHeightField(desc);
}

void Heightmap::ReleaseHeightField()
{
    if (m_HeightField == nullptr)
        return;
    if (NxPhysicsSDK* sdk = GetPhysicsSDK())
        sdk->releaseHeightField(*m_HeightField);
    // Cleared even without an SDK, so that a later GetHeightField builds a new one.
    m_HeightField = nullptr;
}

void Heightmap::RebuildHeightField()
{
    CreateHeightField();
    RebuildColliders();
}

void Heightmap::RebuildColliders()
{
    // Create relinks the collider at the front, so the next one is read first.
    LinkedListElement<TerrainCollider>* node = m_Users.begin().GetNode();
    // A relinked collider lands behind the walk, so the list's end is still reached and no
    // collider is met twice.
    LinkedListElement<TerrainCollider>* end = m_Users.end().GetNode();
    while (node != end)
    {
        LinkedListElement<TerrainCollider>* next = node->GetNext();
        node->GetData()->Create(nullptr);
        node = next;
    }
}

// Adds at the front, which RebuildColliders depends on: colliders relinked at the back would come
// up again in its walk.
void Heightmap::AddUser(LinkedListElement<TerrainCollider>& node)
{
    LinkedList<TerrainCollider>::InsertBefore(*m_Users.begin().GetNode(), node);
}

void Heightmap::TellOwner(int flags)
{
    if (m_Owner != nullptr)
        m_Owner->NotifyUsers(flags);
}

// Writes the patch's 17 x 17 vertices in terrain space, skipping 2^level samples between them.
// Neighbouring terrains affect the normals alone, so that the shading matches across the seam.
void Heightmap::FillPatchMesh(Mesh& mesh, int px, int py, int level, const TerrainNeighbors* terrain) const
{
    constexpr std::uint32_t kVertexCount = kPatchSize * kPatchSize;
    // Channels the mesh already has are kept and the three written here are added.
    const std::uint32_t channels = mesh.GetAvailableChannels() | (1u << kShaderChannelVertex) |
                                   (1u << kShaderChannelNormal) | (1u << kShaderChannelTexCoord0);
    mesh.ResizeVertices(kVertexCount, channels);
    const VertexData& data = mesh.GetVertexData();
    StrideIterator<Vector3f> positions = data.GetVector3Channel(kShaderChannelVertex);
    StrideIterator<Vector3f> normals = data.GetVector3Channel(kShaderChannelNormal);
    StrideIterator<Vector2f> uvs = data.GetVector2Channel(kShaderChannelTexCoord0);
    const int f = 1 << level;
    const float toU = 1.0f / static_cast<float>(m_Width - 1);
    const float toV = 1.0f / static_cast<float>(m_Height - 1);
    // Vertices run y fastest, and the strips given to SetPatchIndices must count them in this
    // order.
    int v = 0;
    for (int t = 0; t < kPatchSize; ++t)
    {
        for (int i = 0; i < kPatchSize; ++i, ++v)
        {
            // On level 1, patch 1, the vertex t = 2 reads sample (16 + 2) x 2 = 36.
            const int x = (16 * px + t) * f;
            const int y = (16 * py + i) * f;
            positions[v] = Vector3f(static_cast<float>(x) * m_Scale.x, GetHeight(x, y), static_cast<float>(y) * m_Scale.z);
            uvs[v] = Vector2f(static_cast<float>(x) * toU, static_cast<float>(y) * toV);
            normals[v] = ComputeNormalWithNeighbors(x, y, terrain);
        }
    }
    // Uses the stored range instead of scanning the vertices, so the patch data must be current.
    mesh.SetBounds(GetPatchBounds(px, py, level));
    mesh.SetChannelsDirty(mesh.GetAvailableChannels(), false);
}

// Sixteen-bit indices are enough for the 289 vertices of a patch.
void Heightmap::SetPatchIndices(Mesh& mesh, const std::uint16_t* strip, std::uint32_t count)
{
    mesh.SetIndices(strip, count, 0, Mesh::k16BitIndices | Mesh::kStrip | Mesh::kWholeMeshRange);
}

bool Heightmap::IsConsistent() const
{
    // Tested first, because the level count is used as a shift below; 12 levels already mean 65537
    // samples a side.
    if (m_Levels < kSmallestLevels || m_Levels > 12)
        return false;
    const int size = SizeForLevels(m_Levels);
    if (m_Width != size || m_Height != size)
        return false;
    const size_t patches = static_cast<size_t>(GetPatchCount());
    return m_Heights.size() == static_cast<size_t>(size) * size && m_PrecomputedError.size() == patches &&
           m_MinMaxPatchHeights.size() == patches * 2;
}

// Must run after loading and before other use, as most methods index the arrays by m_Width and
// m_Levels without checks. A damaged grid becomes flat.
void Heightmap::CheckAfterRead()
{
    if (IsConsistent())
        return;
    ErrorString(FormatString("Heightmap of terrain data '%s' is inconsistent and was reset.", m_Owner != nullptr ? m_Owner->GetName() : "").c_str());
    // A valid stored width survives even if the arrays do not fit it: 65 stays 65, while 100,
    // which would adjust to 129, falls back to 33.
    const int size = m_Width > 0 && m_Width <= kMaxResolution && GetAdjustedSize(m_Width) == m_Width ? m_Width : kFallbackSize;
    ResetGrid(LevelsForSize(size));
}
