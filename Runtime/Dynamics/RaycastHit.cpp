#include "Runtime/Dynamics/RaycastHit.h"

#include "Platform/PhysicsKit/NxConversions.h"
#include "Platform/PhysicsKit/NxShape.h"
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
Vector2f CalculateRaycastTexCoord(Collider*, float, float, const Vector3f&, uint32_t, int)
{
    return Vector2f(0.0f, 0.0f);
}
