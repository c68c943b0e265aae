#pragma once

#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>

class ChannelAssigns;
class Mesh;
class VBO;

// Draws one sub-mesh (the index clamped into the mesh's sub-meshes) from an uploaded buffer;
// bufferChannels -1 stands for the channels the mesh uploaded.
void DrawVBOSubMesh(VBO& buffer, Mesh& mesh, const ChannelAssigns& channels, int subMesh, std::uint32_t missing,
                    int bufferChannels = -1);
// Uploads what changed and draws one sub-mesh; a mesh without indices draws nothing.
void DrawSubMesh(const ChannelAssigns& channels, Mesh& mesh, int subMesh);
// Draws one sub-mesh, or all of them for -1, under the matrix, in the current camera's view;
// the device's view and world matrices are put back afterwards.
void DrawMeshWithTransformType(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMesh,
                               int transformType);
void DrawMeshNow(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMesh);
void DrawMeshNowAtPose(const ChannelAssigns& channels, Mesh& mesh, const Vector3f& position,
                       const Quaternionf& rotation, int subMesh);
