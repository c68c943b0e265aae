#pragma once

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Shaders/ChannelAssigns.h"

#include <algorithm>
#include <cstdint>

// Draws one sub-mesh (the index clamped into the mesh's sub-meshes) from an uploaded buffer;
// bufferChannels -1 stands for the channels the mesh uploaded.
// Inline, as the draw of an unchanged mesh is meant to cost little more than the device draw.
// The sub-mesh at the index clamped into 0 .. count - 1 from both sides (a script may pass any
// number, a file any unsigned value); the mesh must have a sub-mesh.
inline const SubMesh& GetSubMeshClamped(const Mesh& mesh, int subMesh)
{
    const MeshArray<SubMesh>& ranges = mesh.GetSubMeshes();
    // An index in range is the common case: decided by a branch, the sub-mesh's address does not
    // wait on the count, and for a constant index the test is the emptiness test already made.
    const std::size_t index = static_cast<std::uint32_t>(subMesh);
    if (index < ranges.size()) [[likely]]
        return ranges[index];
    return ranges[subMesh < 0 ? 0 : ranges.size() - 1];
}

inline void DrawVBOSubMesh(VBO& buffer, Mesh& mesh, const ChannelAssigns& channels, int subMesh,
                           std::uint32_t missing, int bufferChannels = -1)
{
    if (mesh.GetSubMeshes().empty())
        return;
    const SubMesh& range = GetSubMeshClamped(mesh, subMesh);
    (void)bufferChannels; // the device takes no uploaded-channel mask
    buffer.DrawVBO(channels, range.firstByte, range.indexCount, static_cast<int>(range.isTriStrip),
                   static_cast<int>(range.triangleCount), range.firstVertex, range.vertexCount, missing);
}
// DrawSubMesh's path for a mesh whose buffer is not up to date (or lost): uploads, then draws.
// Out of line, so that the draw of an unchanged mesh stays small enough to inline.
void DrawSubMeshAfterUpload(const ChannelAssigns& channels, Mesh& mesh, int subMesh);

// Uploads what changed and draws one sub-mesh; a mesh without indices draws nothing.
inline void DrawSubMesh(const ChannelAssigns& channels, Mesh& mesh, int subMesh)
{
    std::uint32_t missing = 0;
    if (subMesh == 0)
    {
        // The first sub-mesh's range is kept beside the ready word: one line holds the draw.
        if (const Mesh::DrawState* state = mesh.GetUpToDateDrawState(channels.GetSourceMap(), missing))
        {
            const SubMeshDrawRange& range = state->firstSubMesh;
            state->buffer->DrawVBO(channels, range.firstByte, range.indexCount, static_cast<int>(range.isTriStrip),
                                   static_cast<int>(range.triangleCount), range.firstVertex, range.vertexCount,
                                   missing);
            return;
        }
    }
    else if (VBO* buffer = mesh.GetUpToDateVBO(channels.GetSourceMap(), missing))
    {
        const SubMesh& range = GetSubMeshClamped(mesh, subMesh);
        buffer->DrawVBO(channels, range.firstByte, range.indexCount, static_cast<int>(range.isTriStrip),
                        static_cast<int>(range.triangleCount), range.firstVertex, range.vertexCount, missing);
        return;
    }
    DrawSubMeshAfterUpload(channels, mesh, subMesh);
}
// Draws one sub-mesh, or all of them for -1, under the matrix, in the current camera's view;
// the device's view and world matrices are put back afterwards.
void DrawMeshWithTransformType(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMesh,
                               int transformType);
void DrawMeshNow(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMesh);
void DrawMeshNowAtPose(const ChannelAssigns& channels, Mesh& mesh, const Vector3f& position,
                       const Quaternionf& rotation, int subMesh);
