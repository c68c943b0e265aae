/*
 * Exposes an LOD group's reference point, size and LOD count to scripts. Each binding turns the
 * managed self into the native LODGroup through Receiver, then makes a single getter or setter
 * call on it. The table at the end pairs those functions with their managed names, and
 * GetLODGroupInternalCalls hands it out as a span. The LOD count can be read but not written.
 */
#include "Runtime/ExportGenerated/LODGroupBindings.h"

#include <mono/metadata/object.h>

#include <iterator>

#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
[[gnu::always_inline]] inline LODGroup& Receiver(MonoObject* self) { return ScriptingReceiver<LODGroup>(self); }

// The vector crosses by pointer: the result is written into the caller's storage instead of being
// returned.
void LODGroup_CUSTOM_INTERNAL_get_localReferencePoint(MonoObject* self, Vector3f* value)
{
    *value = Receiver(self).GetLocalReferencePoint();
}

// The setters refresh the group's record in the LOD manager when it is registered.
void LODGroup_CUSTOM_INTERNAL_set_localReferencePoint(MonoObject* self, const Vector3f* value)
{
    Receiver(self).SetLocalReferencePoint(*value);
}

float LODGroup_Get_Custom_PropSize(MonoObject* self)
{
    return Receiver(self).GetSize();
}

void LODGroup_Set_Custom_PropSize(MonoObject* self, float value)
{
    Receiver(self).SetSize(value);
}

int LODGroup_Get_Custom_PropLodCount(MonoObject* self)
{
    return Receiver(self).GetLODCount();
}

const ScriptingInternalCall kLODGroupInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.LODGroup::INTERNAL_get_localReferencePoint",
                              &LODGroup_CUSTOM_INTERNAL_get_localReferencePoint),
    MakeScriptingInternalCall("TovakEngine.LODGroup::INTERNAL_set_localReferencePoint",
                              &LODGroup_CUSTOM_INTERNAL_set_localReferencePoint),
    MakeScriptingInternalCall("TovakEngine.LODGroup::get_size", &LODGroup_Get_Custom_PropSize),
    MakeScriptingInternalCall("TovakEngine.LODGroup::set_size", &LODGroup_Set_Custom_PropSize),
    MakeScriptingInternalCall("TovakEngine.LODGroup::get_lodCount", &LODGroup_Get_Custom_PropLodCount),
};
// Two accessor pairs plus the read-only count make 5, so adding a binding means changing this
// number as well.
static_assert(std::size(kLODGroupInternalCalls) == 5);
} // namespace

std::span<const ScriptingInternalCall> GetLODGroupInternalCalls()
{
    return kLODGroupInternalCalls;
}
