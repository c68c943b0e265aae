#include "Runtime/Dynamics/RaycastHit.h"

#include "Platform/PhysicsKit/NxConversions.h"
#include "Platform/PhysicsKit/NxShape.h"
#include "Runtime/Graphics/Heightmap/TerrainCollider.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Vector2f.h"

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
    out.distance = hit.t * sweepLength;
    out.u = 0.0f;
    out.v = 0.0f;
    out.collider = hit.hitShape != nullptr ? static_cast<Collider*>(hit.hitShape->getUserData()) : nullptr;
}

// The mesh and terrain colliders bring their surfaces' coordinates; every other collider has
// none.
Vector2f CalculateRaycastTexCoord(Collider* collider, float, float, const Vector3f& point, uint32_t, int)
{
    // A terrain is textured across its whole extent, seen from above.
    if (collider != nullptr && collider->IsDerivedFrom(TerrainCollider::GetClassIDStatic()) &&
        collider->GetGameObject() != nullptr)
    {
        const auto& terrain = static_cast<TerrainCollider&>(*collider);
        const Vector3f origin = collider->GetTransform().GetPosition();
        const Vector3f& inverseSize = terrain.GetCachedInvSize();
        return Vector2f((point.x - origin.x) * inverseSize.x, (point.z - origin.z) * inverseSize.z);
    }
    return Vector2f(0.0f, 0.0f);
}
