#include "Runtime/Dynamics/RaycastHit.h"

#include "Platform/PhysicsKit/NxConversions.h"
#include "Platform/PhysicsKit/NxShape.h"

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
