/*
 * Connects the managed raycast hit to the native texture coordinate calculation. The single
 * binding unwraps the collider, passes the hit data on and writes the result through the caller's
 * pointer.
 */
#include "Runtime/ExportGenerated/RaycastHitBindings.h"

#include <mono/metadata/object.h>

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/ExportGenerated/PhysicsBindingSupport.h"
#include "Runtime/Math/Vector2f.h"

namespace
{
// A dead or null collider counts as none; no exception.
void RaycastHit_CUSTOM_INTERNAL_CALL_CalculateRaycastTexCoord(Vector2f* output, MonoObject* collider, const Vector2f* uv,
                                                              const Vector3f* point, int face, int channel)
{
    // Only the collider may be missing. The output, uv and point pointers are dereferenced
    // unchecked, so the managed side has to pass real addresses for them.
    auto* native = static_cast<Collider*>(ScriptingObjectToPhysicsClass(collider, kScriptingCollider));
    *output = CalculateRaycastTexCoord(native, uv->x, uv->y, *point, static_cast<uint32_t>(face), channel);
}

const ScriptingInternalCall kRaycastHitInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.RaycastHit::INTERNAL_CALL_CalculateRaycastTexCoord",
                              &RaycastHit_CUSTOM_INTERNAL_CALL_CalculateRaycastTexCoord),
};
} // namespace

std::span<const ScriptingInternalCall> GetRaycastHitInternalCalls()
{
    return kRaycastHitInternalCalls;
}
