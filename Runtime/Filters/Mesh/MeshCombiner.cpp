/*
 * Joins the geometry of several meshes into one, either in a single call or in two steps for a
 * static batch. The single call measures its instances, turns strips into lists when the input is
 * mixed, and only then clears the output and writes vertex channels and indices. For a static
 * batch the vertex step comes first, because it clears the output, and the index step then sets
 * the sub-meshes from offsets that the caller supplies. Both routes shift indices by where an
 * instance's vertices start in the output.
 */
#include "Runtime/Filters/Mesh/MeshCombiner.h"

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/TriangleStrips.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cstring>

// Shared by the static batch vertex check and the index step. The extern declaration in the header
// gives this const pointer external linkage; without it the definition would be private to this
// translation unit.
const char* const kStaticBatchMeshGone = "Static batching: a mesh of the batch no longer exists.";

namespace
{
// Turns a channel number into its place in a channel mask, so channel 3 gives 8. The number must
// lie between 0 and 31, since a wider shift of a 32-bit value is undefined.
constexpr std::uint32_t Bit(int channel)
{
    return 1u << channel;
}

template <class T>
using TempArray = MeshArray<T>;

// Every element starts as a copy of value, which lets callers pick the default that a vertex keeps
// when its mesh lacks the channel.
template <class T>
TempArray<T> MakeTempArray(std::size_t count, const T& value)
{
    return TempArray<T>(count, value, LabelledAllocator<T>(kMemGeometryTemp));
}

GeometryIntList MakeTempList()
{
    return GeometryIntList(LabelledAllocator<int>(kMemGeometryTemp));
}

// Returns true for a refusal, so callers leave on true. The total arrives as size_t and is
// compared before anything narrows it to a 32-bit count or a 16-bit index offset.
bool RefuseVertexCount(std::size_t total)
{
    if (total <= Mesh::kMaxVertexCount)
        return false;
    ErrorString(FormatString("Combined mesh would have %d vertices; a mesh may not have more than 65535 vertices.",
                             static_cast<int>(total))
                    .c_str());
    return true;
}

// Gives typed access to one channel: the first element sits at the channel's offset and each next
// one a stride further on. T has to match the stored format, as nothing here checks it.
// CombineMeshes also writes its output through this helper, although the vertex data is passed as
// const.
template <class T>
StrideIterator<T> Channel(const VertexData& data, int channel)
{
    const ChannelInfo& info = data.GetChannel(channel);
    // An absent channel yields an iterator without a pointer, which callers must test for before
    // indexing.
    if (!info.IsValid())
        return StrideIterator<T>();
    return StrideIterator<T>(data.GetDataPtr() + info.offset, info.stride);
}

// Copies a channel of count vertices into out, or fills it with the default when source lacks it.
template <class T>
void CopyOrFill(const VertexData& source, int channel, StrideIterator<T> out, std::uint32_t count, const T& fill)
{
    StrideIterator<T> in = Channel<T>(source, channel);
    // The fill value is written as it is. Callers that rotate the result afterwards check for the
    // channel first, so that defaults are not rotated.
    for (std::uint32_t v = 0; v < count; ++v)
        out[static_cast<int>(v)] = in.GetPointer() != nullptr ? in[static_cast<int>(v)] : fill;
}

// The upper 3x3 with each column scaled to unit length (a zero column stays zero).
Matrix3x3f ColumnNormalized(const Matrix4x4f& m)
{
    // Removes scale but keeps direction: a column (0, 3, 0) becomes (0, 1, 0) and (-2, 0, 0)
    // becomes (-1, 0, 0), so a mirrored axis stays mirrored.
    Matrix3x3f out(m);
    for (int column = 0; column < 3; ++column)
    {
        const Vector3f axis =
            NormalizeVector3OrZero(Vector3f(out.Get(0, column), out.Get(1, column), out.Get(2, column)));
        out.Get(0, column) = axis.x;
        out.Get(1, column) = axis.y;
        out.Get(2, column) = axis.z;
    }
    return out;
}

// The sign is tested before the cast, so a negative index is never compared as a huge unsigned
// one.
bool IsValidSubMesh(const Mesh& mesh, int index)
{
    return index >= 0 && static_cast<std::uint32_t>(index) < mesh.GetSubMeshCount();
}
} // namespace

// The passes walk the same instance list and skip null meshes alike, which keeps vertex base, bind
// pose base and sub-mesh slot in step with the totals measured first. A change to what one pass
// skips or counts has to be made in the others too.
void CombineMeshes(const std::vector<CombineInstance>& instances, Mesh& out, bool mergeSubMeshes, bool useMatrices)
{
    out.ClearSkinCache();

    // Pass 1: what the output holds; strip bookkeeping while every sub-mesh so far is a strip.
    std::uint32_t channels = 0;
    std::size_t totalVertices = 0;
    std::size_t totalBindPoses = 0;
    std::uint32_t used = 0;
    bool hasSkin = false;
    // Strips survive only if every instance with a mesh refers to a strip; a single list turns the
    // whole output into lists, as a merged sub-mesh can have only one topology.
    bool allStrips = true;
    std::size_t stripLength = 0;
    for (const CombineInstance& instance : instances)
    {
        const Mesh* mesh = instance.mesh;
        if (mesh == nullptr)
            continue;
        // The output is cleared before the sources are copied, so a mesh used as both would lose
        // its data before it was read.
        if (mesh == &out)
        {
            ErrorString("Output mesh can't be the same as one of the input meshes!");
            return;
        }
        // The output gets a channel as soon as one input has it; vertices from the other inputs
        // are filled with a default.
        channels |= mesh->GetAvailableChannels();
        totalVertices += mesh->GetVertexCount();
        totalBindPoses += mesh->GetBindposes().size();
        ++used;
        // One mesh with both weights and bind poses is enough to give the output a skin.
        if (!mesh->GetBoneWeights().empty() && !mesh->GetBindposes().empty())
            hasSkin = true;
        // After the first list the strip length no longer matters. Checking the remaining sub-mesh
        // indices is left to pass 2, which visits all instances again.
        if (!allStrips)
            continue;
        if (!IsValidSubMesh(*mesh, instance.subMeshIndex))
        {
            ErrorString(FormatString("Submesh index out of range: %d!", instance.subMeshIndex).c_str());
            return;
        }
        const SubMesh& subMesh = mesh->GetSubMesh(static_cast<std::uint32_t>(instance.subMeshIndex));
        if (!subMesh.isTriStrip)
        {
            allStrips = false;
            continue;
        }
        if (subMesh.indexCount > 0)
        {
            // Room for the bridge between two strips: the last index and the next first index are
            // repeated, with one more after an odd length, so that the next strip starts at an
            // even position and keeps its winding. Lengths 5 and 4 take 5 + 3 + 4 = 12 indices,
            // the second strip starting at index 8.
            if (stripLength > 0)
                stripLength += (stripLength & 1) ? 3 : 2;
            stripLength += subMesh.indexCount;
        }
    }
    // 16-bit indices would wrap past this.
    if (RefuseVertexCount(totalVertices))
        return;

    // Pass 2 for mixed input: every strip becomes a triangle list, converted once.
    std::vector<GeometryIntList> converted;
    std::size_t listLength = 0;
    if (!allStrips)
    {
        converted.reserve(instances.size());
        for (const CombineInstance& instance : instances)
        {
            // A list is added even for a null mesh, so that converted[i] stays paired with
            // instances[i].
            converted.push_back(MakeTempList());
            const Mesh* mesh = instance.mesh;
            if (mesh == nullptr)
                continue;
            if (!IsValidSubMesh(*mesh, instance.subMeshIndex))
            {
                ErrorString("Submesh index out of range!");
                return;
            }
            const std::uint32_t index = static_cast<std::uint32_t>(instance.subMeshIndex);
            const SubMesh& subMesh = mesh->GetSubMesh(index);
            // Only strips are converted. A sub-mesh that is already a list leaves its entry empty
            // and is read straight from its mesh when the indices are written.
            if (subMesh.isTriStrip)
            {
                mesh->GetSubMeshTriangles(converted.back(), index);
                listLength += converted.back().size();
            }
            else
                listLength += subMesh.indexCount;
        }
    }

    // All refusals lie before this line, so a rejected call has not lost the old geometry.
    out.Clear(true);
    const std::uint32_t vertexCount = static_cast<std::uint32_t>(totalVertices);
    out.m_SubMeshes.assign(mergeSubMeshes ? 1 : used, SubMesh());
    out.ResizeVertices(vertexCount, channels, nullptr);
    const std::size_t indexCount = allStrips ? stripLength : listLength;
    // Two bytes per index. The length must equal what the index loop writes, bridges included,
    // because that loop does no bounds check.
    out.m_IndexBuffer.assign(indexCount * 2, 0);
    if (mergeSubMeshes)
    {
        // A list has one triangle per three indices, so 12 indices give 4. The count of a merged
        // strip has to wait until its indices are written, and is set at the end.
        SubMesh& merged = out.m_SubMeshes[0];
        merged.firstByte = 0;
        merged.indexCount = static_cast<std::uint32_t>(indexCount);
        merged.isTriStrip = allStrips ? 1 : 0;
        merged.triangleCount = allStrips ? 0 : static_cast<std::uint32_t>(indexCount / 3);
    }
    if (hasSkin)
    {
        // Vertices from meshes without weights keep this zeroed influence.
        out.m_Skin.assign(vertexCount, BoneInfluence{});
        out.m_BindPose.assign(totalBindPoses, Matrix4x4f());
    }

    // Channels, each instance at its running vertex offset.
    const VertexData& target = out.GetVertexData();
    // These iterators point into the output's own storage, so its vertices must not be resized
    // while they are in use. A channel that no input has gives an iterator without a pointer, and
    // its block below is skipped.
    StrideIterator<Vector3f> positions = Channel<Vector3f>(target, kShaderChannelVertex);
    StrideIterator<Vector3f> normals = Channel<Vector3f>(target, kShaderChannelNormal);
    StrideIterator<Vector4f> tangents = Channel<Vector4f>(target, kShaderChannelTangent);
    StrideIterator<Vector2f> uv0 = Channel<Vector2f>(target, kShaderChannelTexCoord0);
    StrideIterator<Vector2f> uv1 = Channel<Vector2f>(target, kShaderChannelTexCoord1);
    StrideIterator<ColorRGBA32> colors = Channel<ColorRGBA32>(target, kShaderChannelColor);
    std::uint32_t base = 0;
    std::size_t bindPoseBase = 0;
    for (const CombineInstance& instance : instances)
    {
        const Mesh* mesh = instance.mesh;
        if (mesh == nullptr)
            continue;
        const VertexData& source = mesh->GetVertexData();
        const std::uint32_t count = mesh->GetVertexCount();
        const int at = static_cast<int>(base);
        if (positions.GetPointer() != nullptr)
        {
            StrideIterator<Vector3f> in = Channel<Vector3f>(source, kShaderChannelVertex);
            // A missing source must not reach the strided transform, so such a mesh takes the fill
            // path and its vertices lie at the origin, whatever its matrix.
            if (in.GetPointer() == nullptr)
                CopyOrFill(source, kShaderChannelVertex, positions + at, count, Vector3f(0.0f, 0.0f, 0.0f));
            else if (useMatrices)
                TransformPoints3x4Strided(instance.transform, in.GetPointer(), static_cast<size_t>(in.GetStride()),
                                          (positions + at).GetPointer(), static_cast<size_t>(positions.GetStride()),
                                          count);
            else
                CopyOrFill(source, kShaderChannelVertex, positions + at, count, Vector3f(0.0f, 0.0f, 0.0f));
        }
        const Matrix3x3f rotation = ColumnNormalized(instance.transform);
        if (normals.GetPointer() != nullptr)
        {
            StrideIterator<Vector3f> out3 = normals + at;
            CopyOrFill(source, kShaderChannelNormal, out3, count, Vector3f(0.0f, 1.0f, 0.0f));
            // Only normals that came from the mesh are turned; the filled default stays (0, 1, 0)
            // under any matrix.
            if (useMatrices && source.HasChannel(kShaderChannelNormal))
                for (std::uint32_t v = 0; v < count; ++v)
                    out3[static_cast<int>(v)] = rotation.MultiplyVector3(out3[static_cast<int>(v)]);
        }
        if (tangents.GetPointer() != nullptr)
        {
            StrideIterator<Vector4f> out4 = tangents + at;
            CopyOrFill(source, kShaderChannelTangent, out4, count, Vector4f(1.0f, 0.0f, 0.0f, 1.0f));
            if (useMatrices && source.HasChannel(kShaderChannelTangent))
                for (std::uint32_t v = 0; v < count; ++v)
                {
                    // A reference into the output, so the turned vector is computed in full before
                    // it is overwritten. The w component holds a sign rather than a direction and
                    // passes through unchanged.
                    Vector4f& t = out4[static_cast<int>(v)];
                    const Vector3f xyz = rotation.MultiplyVector3(Vector3f(t.x, t.y, t.z));
                    t = Vector4f(xyz.x, xyz.y, xyz.z, t.w);
                }
        }
        if (uv0.GetPointer() != nullptr)
            CopyOrFill(source, kShaderChannelTexCoord0, uv0 + at, count, Vector2f(0.0f, 0.0f));
        if (uv1.GetPointer() != nullptr)
            CopyOrFill(source, kShaderChannelTexCoord1, uv1 + at, count, Vector2f(0.0f, 0.0f));
        if (colors.GetPointer() != nullptr)
        {
            StrideIterator<ColorRGBA32> outColors = colors + at;
            CopyOrFill(source, kShaderChannelColor, outColors, count, ColorRGBA32(255, 255, 255, 255));
            // The output's colours are in plain order after the clear.
            if (mesh->m_ColorsInDeviceOrder)
                for (std::uint32_t v = 0; v < count; ++v)
                    outColors[static_cast<int>(v)] = ConvertColorFromDeviceOrder(outColors[static_cast<int>(v)]);
        }
        if (hasSkin)
        {
            const MeshArray<BoneInfluence>& skin = mesh->GetBoneWeights();
            // Bone numbers index the mesh's own bind poses, which now follow those of earlier
            // instances. If 20 poses precede this mesh, its bone 3 becomes 23.
            const int raise = static_cast<int>(bindPoseBase);
            // The weight array may differ in length from the vertex count; taking the smaller
            // keeps the writes inside this instance's range.
            const std::size_t records = std::min<std::size_t>(skin.size(), count);
            for (std::size_t v = 0; v < records; ++v)
            {
                BoneInfluence influence = skin[v];
                for (int& bone : influence.boneIndex)
                    bone += raise;
                out.m_Skin[base + v] = influence;
            }
            const MeshArray<Matrix4x4f>& poses = mesh->GetBindposes();
            std::copy(poses.begin(), poses.end(), out.m_BindPose.begin() + static_cast<std::ptrdiff_t>(bindPoseBase));
        }
        // Advances for unskinned meshes as well, since totalBindPoses counted the poses of every
        // mesh.
        bindPoseBase += mesh->GetBindposes().size();
        base += count;
    }

    // Indices, offset by each instance's vertex base.
    std::uint16_t* indices = reinterpret_cast<std::uint16_t*>(out.m_IndexBuffer.data());
    // Counts indices, not bytes, across the whole buffer and through all sub-meshes.
    std::size_t position = 0;
    std::uint32_t subMeshSlot = 0;
    base = 0;
    for (std::size_t i = 0; i < instances.size(); ++i)
    {
        const Mesh* mesh = instances[i].mesh;
        if (mesh == nullptr)
            continue;
        const std::uint32_t sourceIndex = static_cast<std::uint32_t>(instances[i].subMeshIndex);
        // The sub-mesh index was checked by pass 1 if all inputs are strips, and by pass 2
        // otherwise.
        const SubMesh& sourceSubMesh = mesh->GetSubMesh(sourceIndex);
        const std::uint16_t* sourceIndices = mesh->GetSubMeshIndices(sourceIndex);
        const std::uint16_t offset = static_cast<std::uint16_t>(base);
        if (allStrips)
        {
            const std::uint32_t n = sourceSubMesh.indexCount;
            // The same condition as in the measuring pass: an empty strip adds no bridge. If the
            // two differed, the writes would not match the buffer's length.
            if (position > 0 && n > 0)
            {
                const bool odd = (position & 1) != 0;
                // Strip 0 1 2 followed by a strip 0 1 2 3 at vertex base 3 gives 0 1 2, then the
                // bridge 2 3 3, then 3 4 5 6. The second strip starts at index 6, which is even,
                // and the triangles across the bridge have a repeated corner and draw nothing.
                indices[position] = indices[position - 1];
                ++position;
                const std::uint16_t first = static_cast<std::uint16_t>(sourceIndices[0] + offset);
                indices[position++] = first;
                if (odd)
                    indices[position++] = first;
            }
            if (!mergeSubMeshes)
            {
                SubMesh& record = out.m_SubMeshes[subMeshSlot];
                // Taken after the bridge is written, so an unmerged sub-mesh starts at its own
                // first index and the bridge belongs to none.
                record.firstByte = static_cast<std::uint32_t>(2 * position);
                record.indexCount = n;
                record.isTriStrip = 1;
                record.triangleCount =
                    n > 0 ? static_cast<std::uint32_t>(CountTrianglesInStrip(sourceIndices, n)) : 0;
                record.firstVertex = base;
                record.vertexCount = mesh->GetVertexCount();
            }
            for (std::uint32_t k = 0; k < n; ++k)
                indices[position++] = static_cast<std::uint16_t>(sourceIndices[k] + offset);
        }
        else
        {
            const GeometryIntList& list = converted[i];
            // True when the source already is a triangle list and can be read directly; otherwise
            // the indices come from the list converted in pass 2.
            const bool fromList = !sourceSubMesh.isTriStrip;
            const std::size_t n = fromList ? sourceSubMesh.indexCount : list.size();
            if (!mergeSubMeshes)
            {
                SubMesh& record = out.m_SubMeshes[subMeshSlot];
                record.firstByte = static_cast<std::uint32_t>(2 * position);
                record.indexCount = static_cast<std::uint32_t>(n);
                record.isTriStrip = 0;
                record.triangleCount = static_cast<std::uint32_t>(n / 3);
                record.firstVertex = base;
                record.vertexCount = mesh->GetVertexCount();
            }
            for (std::size_t k = 0; k < n; ++k)
            {
                const int index = fromList ? sourceIndices[k] : list[k];
                // The sum is formed as int and then narrowed; the vertex limit checked earlier
                // keeps valid indices within 16 bits.
                indices[position++] = static_cast<std::uint16_t>(index + offset);
            }
        }
        // Moves on even for an empty sub-mesh, so slots follow the instances that have a mesh,
        // just as they were counted in used.
        ++subMeshSlot;
        base += mesh->GetVertexCount();
    }
    if (mergeSubMeshes)
    {
        SubMesh& merged = out.m_SubMeshes[0];
        merged.firstVertex = 0;
        merged.vertexCount = vertexCount;
        if (allStrips)
            merged.triangleCount = static_cast<std::uint32_t>(CountTrianglesInStrip(indices, position));
    }

    // The vertex and index storage was written directly, so the mesh is marked as changed here.
    // The bounds come last because they depend on the finished geometry.
    converted.clear();
    out.ClearSkinCache();
    out.SetChannelsDirty(out.GetAvailableChannels(), true);
    out.RecalculateBounds();
}

bool CheckStaticBatchVertices(const std::vector<MeshInstance>& instances)
{
    std::size_t total = 0;
    for (const MeshInstance& instance : instances)
    {
        if (instance.mesh == nullptr)
        {
            ErrorString(kStaticBatchMeshGone);
            return false;
        }
        // Summed as size_t, so the limit is tested on the full total.
        total += instance.mesh->GetVertexCount();
    }
    return !RefuseVertexCount(total);
}

// Each channel is gathered in a temporary array that starts out holding its default, and out is
// changed only after all sources have been read. Instances are laid out in list order, so one
// instance's vertices start at the sum of the vertex counts before it.
bool CombineMeshVerticesForStaticBatching(const std::vector<MeshInstance>& instances, const std::string& name,
                                          Mesh& out)
{
    if (!CheckStaticBatchVertices(instances))
        return false;
    // The tiling vector holds scale in x and y and offset in z and w, which makes this the
    // identity.
    const Vector4f noTiling(1.0f, 1.0f, 0.0f, 0.0f);
    std::size_t total = 0;
    std::uint32_t channels = Bit(kShaderChannelVertex);
    for (const MeshInstance& instance : instances)
    {
        total += instance.mesh->GetVertexCount();
        // Positions are always present; from the sources only these five further channels are
        // taken over, and other channels are dropped.
        channels |= instance.mesh->GetAvailableChannels() &
                    (Bit(kShaderChannelNormal) | Bit(kShaderChannelTangent) | Bit(kShaderChannelTexCoord0) |
                     Bit(kShaderChannelTexCoord1) | Bit(kShaderChannelColor));
        // A tiled instance needs somewhere to put its adjusted coordinates, even if no mesh has a
        // second UV set.
        if (!(instance.lightmapTilingOffset == noTiling))
            channels |= Bit(kShaderChannelTexCoord1);
    }
    const bool wantNormals = (channels & Bit(kShaderChannelNormal)) != 0;
    const bool wantTangents = (channels & Bit(kShaderChannelTangent)) != 0;
    const bool wantUV0 = (channels & Bit(kShaderChannelTexCoord0)) != 0;
    const bool wantUV1 = (channels & Bit(kShaderChannelTexCoord1)) != 0;
    const bool wantColors = (channels & Bit(kShaderChannelColor)) != 0;

    // Arrays of unwanted channels get length 0, and the matching setters at the end are passed a
    // count of 0.
    TempArray<Vector3f> positions = MakeTempArray(total, Vector3f(0.0f, 0.0f, 0.0f));
    TempArray<Vector3f> normals = MakeTempArray(wantNormals ? total : 0, Vector3f(0.0f, 1.0f, 0.0f));
    TempArray<Vector4f> tangents = MakeTempArray(wantTangents ? total : 0, Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
    TempArray<Vector2f> uv0 = MakeTempArray(wantUV0 ? total : 0, Vector2f(0.0f, 0.0f));
    TempArray<Vector2f> uv1 = MakeTempArray(wantUV1 ? total : 0, Vector2f(0.0f, 0.0f));
    TempArray<ColorRGBA32> colors = MakeTempArray(wantColors ? total : 0, ColorRGBA32(255, 255, 255, 255));

    std::size_t base = 0;
    for (const MeshInstance& instance : instances)
    {
        const VertexData& source = instance.mesh->GetVertexData();
        const std::uint32_t count = instance.mesh->GetVertexCount();
        StrideIterator<Vector3f> inPositions = Channel<Vector3f>(source, kShaderChannelVertex);
        if (inPositions.GetPointer() != nullptr)
            for (std::uint32_t v = 0; v < count; ++v)
                positions[base + v] = instance.matrix.MultiplyPoint3(inPositions[static_cast<int>(v)]);

        Matrix4x4f normalMatrix;
        // The inverse is worked out only when some direction channel will use it.
        if (wantNormals || wantTangents)
        {
            // A scale-0 instance inverts to all zeros; its normals then stay zero.
            InvertMatrix3x4(instance.matrix, normalMatrix);
            // The transposed inverse keeps normals perpendicular to their surface under uneven
            // scale. With scale (2, 1, 1) a normal along (1, 1, 0) turns to (0.5, 1, 0), which is
            // then brought back to unit length.
            normalMatrix.Transpose();
        }
        StrideIterator<Vector3f> inNormals = Channel<Vector3f>(source, kShaderChannelNormal);
        if (wantNormals && inNormals.GetPointer() != nullptr)
            for (std::uint32_t v = 0; v < count; ++v)
                normals[base + v] =
                    NormalizeVector3OrZero(normalMatrix.MultiplyVector3(inNormals[static_cast<int>(v)]));
        StrideIterator<Vector4f> inTangents = Channel<Vector4f>(source, kShaderChannelTangent);
        if (wantTangents && inTangents.GetPointer() != nullptr)
            for (std::uint32_t v = 0; v < count; ++v)
            {
                const Vector4f& t = inTangents[static_cast<int>(v)];
                const Vector3f xyz = NormalizeVector3OrZero(normalMatrix.MultiplyVector3(Vector3f(t.x, t.y, t.z)));
                tangents[base + v] = Vector4f(xyz.x, xyz.y, xyz.z, t.w);
            }
        StrideIterator<Vector2f> inUV0 = Channel<Vector2f>(source, kShaderChannelTexCoord0);
        if (wantUV0 && inUV0.GetPointer() != nullptr)
            for (std::uint32_t v = 0; v < count; ++v)
                uv0[base + v] = inUV0[static_cast<int>(v)];
        if (wantUV1)
        {
            StrideIterator<Vector2f> inUV1 = Channel<Vector2f>(source, kShaderChannelTexCoord1);
            // A mesh without a second UV set uses its first one as lightmap coordinates. If it has
            // neither, the zeros from the array remain.
            if (inUV1.GetPointer() == nullptr)
                inUV1 = inUV0;
            const Vector4f& tiling = instance.lightmapTilingOffset;
            const bool tiled = !(tiling == noTiling);
            if (inUV1.GetPointer() != nullptr)
                for (std::uint32_t v = 0; v < count; ++v)
                {
                    const Vector2f& uv = inUV1[static_cast<int>(v)];
                    // With tiling (0.5, 0.5, 0.25, 0) the coordinate (1, 1) becomes (0.75, 0.5).
                    uv1[base + v] = tiled ? Vector2f(uv.x * tiling.x + tiling.z, uv.y * tiling.y + tiling.w) : uv;
                }
        }
        StrideIterator<ColorRGBA32> inColors = Channel<ColorRGBA32>(source, kShaderChannelColor);
        if (wantColors && inColors.GetPointer() != nullptr)
            for (std::uint32_t v = 0; v < count; ++v)
                colors[base + v] = inColors[static_cast<int>(v)];
        base += count;
    }

    const std::uint32_t n = static_cast<std::uint32_t>(total);
    // No source is read after this point. The vertex storage is sized with all its channels before
    // the setters fill it.
    out.Clear(true);
    out.ResizeVertices(n, channels, nullptr);
    out.SetName(name.c_str());
    out.SetVertices(positions.data(), n);
    out.SetNormals(normals.data(), wantNormals ? n : 0);
    out.SetTangents(tangents.data(), wantTangents ? n : 0);
    out.SetColors32(colors.data(), wantColors ? n : 0);
    out.SetUV(0, uv0.data(), wantUV0 ? n : 0);
    out.SetUV(1, uv1.data(), wantUV1 ? n : 0);
    return true;
}

bool CombineMeshIndicesForStaticBatching(const std::vector<SubMeshInstance>& instances, bool generateStrips,
                                         Mesh& out)
{
    // Strips are kept only if the caller asks for them and every sub-mesh is a valid strip;
    // otherwise all sub-meshes are written as lists. This loop also rejects null meshes before out
    // is touched, which the loops below rely on.
    bool strips = generateStrips;
    for (const SubMeshInstance& instance : instances)
    {
        if (instance.mesh == nullptr)
        {
            ErrorString(kStaticBatchMeshGone);
            return false;
        }
        if (!IsValidSubMesh(*instance.mesh, instance.subMeshIndex) ||
            !instance.mesh->GetSubMesh(static_cast<std::uint32_t>(instance.subMeshIndex)).isTriStrip)
            strips = false;
    }

    // A strip of under two indices converts to no triangles: the size never goes negative.
    std::size_t scratchSize = 0;
    for (const SubMeshInstance& instance : instances)
    {
        if (!IsValidSubMesh(*instance.mesh, instance.subMeshIndex))
            continue;
        const SubMesh& subMesh = instance.mesh->GetSubMesh(static_cast<std::uint32_t>(instance.subMeshIndex));
        const long long n = subMesh.indexCount;
        // A strip of n indices has at most n - 2 triangles, so as a list it needs up to 3n - 6
        // entries: 5 indices give 9.
        const long long needed = (!strips && subMesh.isTriStrip) ? std::max(0LL, 3 * n - 6) : n;
        scratchSize = std::max<std::size_t>(scratchSize, static_cast<std::size_t>(needed));
    }
    // One buffer sized for the largest sub-mesh serves all instances in turn. The extra element is
    // for the index that flipping a strip adds.
    TempArray<std::uint16_t> scratch = MakeTempArray<std::uint16_t>(scratchSize + 1, 0);
    GeometryIntList list = MakeTempList();
    list.reserve(scratchSize + 1);

    out.SetSubMeshCount(static_cast<std::uint32_t>(instances.size()));
    for (std::size_t j = 0; j < instances.size(); ++j)
    {
        const SubMeshInstance& instance = instances[j];
        const std::uint32_t subMesh = static_cast<std::uint32_t>(instance.subMeshIndex);
        if (strips)
            instance.mesh->GetTriangleStrip(list, subMesh);
        else
            instance.mesh->GetSubMeshTriangles(list, subMesh);
        // The caller must supply the position at which this mesh's vertices were placed in out. It
        // is neither computed nor checked here, and it has to fit in 16 bits.
        const std::uint16_t offset = static_cast<std::uint16_t>(instance.vertexOffset);
        const std::size_t n = list.size();
        std::size_t count = 0;
        if (!instance.flipWinding)
        {
            for (std::size_t k = 0; k < n; ++k)
                scratch[count++] = static_cast<std::uint16_t>(list[k] + offset);
        }
        else if (strips)
        {
            // One more index at the front reverses every window of the strip.
            if (n > 0)
                scratch[count++] = static_cast<std::uint16_t>(list[0] + offset);
            // The strip 0 1 2 3 becomes 0 0 1 2 3. The window 0 0 1 draws nothing, and 0 1 2 now
            // starts at an odd position, where strips swap their winding.
            for (std::size_t k = 0; k < n; ++k)
                scratch[count++] = static_cast<std::uint16_t>(list[k] + offset);
        }
        else
        {
            // Reading a list backwards reverses each triangle: 0 1 2 3 4 5 becomes 5 4 3 2 1 0.
            // The triangles also come out in reverse order.
            for (std::size_t k = n; k > 0; --k)
                scratch[count++] = static_cast<std::uint16_t>(list[k - 1] + offset);
        }
        // Sub-mesh j belongs to instance j, and the strip flag must match the layout just written
        // to scratch.
        out.SetIndices(scratch.data(), static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(j),
                       Mesh::k16BitIndices | (strips ? Mesh::kStrip : 0));
    }
    return true;
}
