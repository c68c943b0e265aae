/*
 * Converts the kit's ray and sweep hits into the engine's hit structure, and works out texture
 * coordinates for a hit on request. The conversions find the collider through the shape's user
 * data and leave it null when the hit has no shape. Texture coordinates come from the triangle's
 * corners for a mesh collider and from the hit position for a terrain; whatever cannot be resolved
 * gives (0, 0).
 */
#include "Runtime/Dynamics/RaycastHit.h"

#include "Platform/PhysicsKit/NxConversions.h"
#include "Platform/PhysicsKit/NxShape.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/VertexBufferData.h"
#include "Runtime/Graphics/Heightmap/TerrainCollider.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Vector2f.h"

#include <vector>

void ConvertRaycastHit(const NxRaycastHit& hit, RaycastHit& out)
{
    out.point = FromNx(hit.worldImpact);
    out.normal = FromNx(hit.worldNormal);
    out.faceID = hit.faceID;
    out.distance = hit.distance;
    out.u = hit.u;
    out.v = hit.v;
    out.collider = hit.shape != nullptr ? static_cast<Collider*>(hit.shape->getUserData()) : nullptr;
}

void ConvertSweepHit(const NxSweepQueryHit& hit, float sweepLength, RaycastHit& out)
{
    out.point = FromNx(hit.point);
    out.normal = FromNx(hit.normal);
    out.faceID = hit.faceID;
    // The kit reports a sweep hit as a fraction of the motion, so t 0.25 over a sweep of 8 gives a
    // distance of 2. The length passed in must be the one the sweep was run with.
    out.distance = hit.t * sweepLength;
    out.u = 0.0f;
    out.v = 0.0f;
    out.collider = hit.hitShape != nullptr ? static_cast<Collider*>(hit.hitShape->getUserData()) : nullptr;
}

namespace
{
constexpr int kMeshColliderClassID = 64;

// Channel 1 reads the second coordinates when the mesh has them, else the first.
Vector2f MeshTexCoord(MeshCollider& collider, float u, float v, uint32_t triangle, int channel)
{
    const Vector2f none(0.0f, 0.0f);
    Mesh* mesh = collider.GetSharedMesh().Resolve();
    int corners[3];
    if (mesh == nullptr || !mesh->GetTriangleVertexIndices(triangle, corners))
        return none;
    const uint32_t available = mesh->GetAvailableChannels();
    const bool second = (available & (1u << kShaderChannelTexCoord1)) != 0;
    const bool first = (available & (1u << kShaderChannelTexCoord0)) != 0;
    int index = -1;
    // Channel 1 on a mesh with only the first set falls through to index 0; a channel such as 2
    // matches neither branch and gives (0, 0).
    if (channel == 1 && second)
        index = 1;
    else if ((channel == 0 || channel == 1) && first)
        index = 0;
    if (index < 0)
        return none;
    // The whole channel is copied to read three entries, so the cost of one lookup grows with the
    // mesh's vertex count.
    std::vector<Vector2f> uvs(mesh->GetVertexCount());
    mesh->GetUV(index, uvs.data());
    for (int corner : corners)
        if (corner < 0 || static_cast<size_t>(corner) >= uvs.size())
            return none;
    const Vector2f& t0 = uvs[corners[0]];
    const Vector2f& t1 = uvs[corners[1]];
    const Vector2f& t2 = uvs[corners[2]];
    // u and v weigh the second and third corners, and the first takes the rest: u 0.25 and v 0.5
    // leave 0.25 for t0, and u = v = 0 returns t0 itself.
    const float w = 1.0f - u - v;
    return Vector2f(u * t1.x + v * t2.x + w * t0.x, u * t1.y + v * t2.y + w * t0.y);
}
} // namespace

// The mesh and terrain colliders bring their surfaces' coordinates; every other collider has
// none.
Vector2f CalculateRaycastTexCoord(Collider* collider, float u, float v, const Vector3f& point, uint32_t triangle,
                                  int channel)
{
    if (collider != nullptr && collider->IsDerivedFrom(kMeshColliderClassID))
        return MeshTexCoord(*static_cast<MeshCollider*>(collider), u, v, triangle, channel);
    // A terrain is textured across its whole extent, seen from above.
    if (collider != nullptr && collider->IsDerivedFrom(TerrainCollider::GetClassIDStatic()) &&
        collider->GetGameObject() != nullptr)
    {
        const auto& terrain = static_cast<TerrainCollider&>(*collider);
        const Vector3f origin = collider->GetTransform().GetPosition();
        const Vector3f& inverseSize = terrain.GetCachedInvSize();
        // Only the terrain's position is taken off, not its rotation or scale. With origin x 100
        // and an inverse size of 1/200, a hit at x 150 gives 0.25; height plays no part.
        return Vector2f((point.x - origin.x) * inverseSize.x, (point.z - origin.z) * inverseSize.z);
    }
    return Vector2f(0.0f, 0.0f);
}
