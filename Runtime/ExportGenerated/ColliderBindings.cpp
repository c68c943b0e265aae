#include "Runtime/ExportGenerated/ColliderBindings.h"

#include <mono/metadata/object.h>

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/ExportGenerated/PhysicsBindingSupport.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
Collider& Receiver(MonoObject* self)
{
    auto* collider = static_cast<Collider*>(ScriptingObjectToPhysicsClass(self, kScriptingCollider));
    if (collider == nullptr)
        RaiseNullReferenceException();
    return *collider;
}

MonoObject* Collider_Get_Custom_PropAttachedRigidbody(MonoObject* self)
{
    Rigidbody* body = Receiver(self).GetRigidbody();
    return body != nullptr ? ToMonoObject(GetOrCreateScriptingWrapper(body)) : nullptr;
}

const ScriptingInternalCall kColliderInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Collider::get_attachedRigidbody", &Collider_Get_Custom_PropAttachedRigidbody),
};
} // namespace

std::span<const ScriptingInternalCall> GetColliderInternalCalls()
{
    return kColliderInternalCalls;
}
