/*
 * Gives scripts frustum plane extraction, a box test against planes, and access to the occlusion
 * area and portal components. The two geometry calls are static and work directly on the memory of
 * managed arrays and structs, which is why the record sizes are asserted first. The component
 * calls resolve self through ScriptingReceiver and forward to one getter or setter. Each managed
 * class has its own table and its own span function.
 */
#include "Runtime/ExportGenerated/CullingBindings.h"

#include <mono/metadata/object.h>

#include <iterator>
#include <type_traits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

// The managed Plane and Bounds have the native records' members in the same order and widths.
static_assert(sizeof(Plane) == 16 && std::is_trivially_copyable_v<Plane>);
// Six floats. Bounds arrives as a pointer to the managed struct and is read in place, so a change
// of size on either side must fail here and not at run time.
static_assert(sizeof(AABB) == 24 && std::is_trivially_copyable_v<AABB>);

std::uint32_t ScriptPlaneTestMask(std::int64_t count)
{
    // The usual frustum; the loop below would arrive at the same 0x3F.
    if (count == 6)
        return 0x3Fu;
    std::uint32_t mask = 0;
    // Sets one bit per plane: a count of 4 gives 0xF, and a count of 40 stops at 32 bits with
    // 0xFFFFFFFF. Zero or a negative count leaves the mask empty. The limit also keeps the shift
    // below the width of the type.
    for (std::uint32_t i = 0; i < 32 && static_cast<std::int64_t>(i) < count; ++i)
        mask |= 1u << i;
    return mask;
}

namespace
{
// Only an array of six planes is written: a shorter one (reached through reflection) would be
// written past its end.
void GeometryUtility_CUSTOM_INTERNAL_CALL_Internal_ExtractPlanes(MonoArray* planes, const Matrix4x4f* matrix)
{
    // Null and short arrays are left as they are without an exception; longer ones are accepted.
    if (planes == nullptr || mono_array_length(planes) < 6)
        return;
    // The planes go straight into the array's own storage at 16 bytes each, so the six take up the
    // first 96 bytes.
    ExtractProjectionPlanes(*matrix, reinterpret_cast<Plane*>(mono_array_addr_with_size(planes, sizeof(Plane), 0)));
}

MonoBoolean GeometryUtility_CUSTOM_INTERNAL_CALL_TestPlanesAABB(MonoArray* planes, const AABB* bounds)
{
    const std::int64_t count = planes != nullptr ? static_cast<std::int64_t>(mono_array_length(planes)) : 0;
    const std::uint32_t mask = ScriptPlaneTestMask(count);
    // With no planes there is nothing to reject the box, so it counts as inside. Leaving here also
    // keeps a null array away from the address calculation below.
    if (mask == 0)
        return 1;
    const Plane* first = reinterpret_cast<const Plane*>(mono_array_addr_with_size(planes, sizeof(Plane), 0));
    return IntersectAABBFrustum(*bounds, first, mask) ? 1 : 0;
}

// The area's fields only; nothing else hears of a change.
template <auto Getter>
void OcclusionArea_GetVector(MonoObject* self, Vector3f* value)
{
    *value = (ScriptingReceiver<OcclusionArea>(self).*Getter)();
}

// The member function is a template argument, so each property gets a plain function of its own
// that fits a table row.
template <auto Setter>
void OcclusionArea_SetVector(MonoObject* self, const Vector3f* value)
{
    (ScriptingReceiver<OcclusionArea>(self).*Setter)(*value);
}

MonoBoolean OcclusionPortal_Get_Custom_PropOpen(MonoObject* self)
{
    return ScriptingReceiver<OcclusionPortal>(self).GetOpen() ? 1 : 0;
}

void OcclusionPortal_Set_Custom_PropOpen(MonoObject* self, MonoBoolean value)
{
    // A managed boolean arrives as a number, and anything but zero opens the portal.
    ScriptingReceiver<OcclusionPortal>(self).SetOpen(value != 0);
}

const ScriptingInternalCall kGeometryUtilityInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.GeometryUtility::INTERNAL_CALL_Internal_ExtractPlanes",
                              &GeometryUtility_CUSTOM_INTERNAL_CALL_Internal_ExtractPlanes),
    MakeScriptingInternalCall("TovakEngine.GeometryUtility::INTERNAL_CALL_TestPlanesAABB",
                              &GeometryUtility_CUSTOM_INTERNAL_CALL_TestPlanesAABB),
};
static_assert(std::size(kGeometryUtilityInternalCalls) == 2);

const ScriptingInternalCall kOcclusionAreaInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.OcclusionArea::INTERNAL_get_center", &OcclusionArea_GetVector<&OcclusionArea::GetCenter>),
    MakeScriptingInternalCall("TovakEngine.OcclusionArea::INTERNAL_set_center", &OcclusionArea_SetVector<&OcclusionArea::SetCenter>),
    MakeScriptingInternalCall("TovakEngine.OcclusionArea::INTERNAL_get_size", &OcclusionArea_GetVector<&OcclusionArea::GetSize>),
    MakeScriptingInternalCall("TovakEngine.OcclusionArea::INTERNAL_set_size", &OcclusionArea_SetVector<&OcclusionArea::SetSize>),
};
static_assert(std::size(kOcclusionAreaInternalCalls) == 4);

const ScriptingInternalCall kOcclusionPortalInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.OcclusionPortal::get_open", &OcclusionPortal_Get_Custom_PropOpen),
    MakeScriptingInternalCall("TovakEngine.OcclusionPortal::set_open", &OcclusionPortal_Set_Custom_PropOpen),
};
// Each table has its own count check, so a row that is added or lost must be matched here.
static_assert(std::size(kOcclusionPortalInternalCalls) == 2);
} // namespace

std::span<const ScriptingInternalCall> GetGeometryUtilityInternalCalls()
{
    return kGeometryUtilityInternalCalls;
}

std::span<const ScriptingInternalCall> GetOcclusionAreaInternalCalls()
{
    return kOcclusionAreaInternalCalls;
}

std::span<const ScriptingInternalCall> GetOcclusionPortalInternalCalls()
{
    return kOcclusionPortalInternalCalls;
}
