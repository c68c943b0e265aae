/*
 * Draws a mesh at once under a given matrix or pose. The entry points build a world matrix and
 * pass it to one shared routine, which switches the device to the current camera's view, draws one
 * sub-mesh or all of them, and puts the earlier view and world back.
 */
#include "Runtime/Filters/Mesh/MeshDrawing.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/ChannelAssigns.h"

#include <algorithm>

namespace
{
// A camera looks down -Z of camera space: world-to-camera is the flip of z after the inverse of
// the camera's placement.
bool GetCurrentWorldToCamera(Matrix4x4f& out)
{
    const Camera* camera = GetRenderManager().GetCurrentCameraPtr();
    // Without a current camera out is left alone, and the caller keeps the view the device already
    // has.
    if (camera == nullptr)
        return false;
    out = camera->GetWorldToCameraMatrix();
    return true;
}
} // namespace

void DrawSubMeshAfterUpload(const ChannelAssigns& channels, Mesh& mesh, int subMesh)
{
    std::uint32_t missing = 0;
    // The mesh may have no buffer to give, in which case nothing is drawn.
    VBO* buffer = mesh.GetVBO(channels.GetSourceMap(), missing);
    if (buffer != nullptr)
        DrawVBOSubMesh(*buffer, mesh, channels, subMesh, missing, -1);
}

void DrawMeshWithTransformType(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMesh,
                               int transformType)
{
    GfxDevice& device = GetGfxDevice();
    // Held as copies, since the device's own matrices are overwritten below.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    Matrix4x4f view;
    if (GetCurrentWorldToCamera(view))
        device.SetViewMatrix(view);
    // Has to follow the view change, which would otherwise reset this world matrix.
    device.SetWorldMatrixAndType(matrix, transformType);
    // The value -1 selects all sub-meshes, drawn in index order.
    if (subMesh == -1)
    {
        for (int i = 0; i < static_cast<int>(mesh.GetSubMeshCount()); ++i)
            DrawSubMesh(channels, mesh, i);
    }
    else
        DrawSubMesh(channels, mesh, subMesh);
    // Setting the view resets the world, so the world goes back second.
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

void DrawMeshNow(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMesh)
{
    DrawMeshWithTransformType(channels, mesh, matrix, subMesh, 2);
}

void DrawMeshNowAtPose(const ChannelAssigns& channels, Mesh& mesh, const Vector3f& position,
                       const Quaternionf& rotation, int subMesh)
{
    // The formula expects a unit quaternion. For z = w = 0.7071 the first column is (0, 1, 0), a
    // quarter turn that takes x to y.
    const float x = rotation.x, y = rotation.y, z = rotation.z, w = rotation.w;
    const float x2 = 2.0f * x, y2 = 2.0f * y, z2 = 2.0f * z;
    Matrix4x4f m;
    const float columns[4][4] = {{1.0f - (y * y2 + z * z2), x * y2 + w * z2, x * z2 - w * y2, 0.0f},
                                 {x * y2 - w * z2, 1.0f - (x * x2 + z * z2), y * z2 + w * x2, 0.0f},
                                 {x * z2 + w * y2, y * z2 - w * x2, 1.0f - (x * x2 + y * y2), 0.0f},
                                 {position.x, position.y, position.z, 1.0f}};
    // The table is written column by column, hence the swapped subscripts.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            m.Get(r, c) = columns[c][r];
    DrawMeshWithTransformType(channels, mesh, m, subMesh, 1);
}
