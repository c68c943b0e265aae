#include "Runtime/ExportGenerated/CoroutineBindings.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

namespace
{
// The finaliser of the managed Coroutine, on the runtime's finaliser thread: it reads only the
// managed object (its own class's field, not the scripting manager's record) and queues the
// record for the main thread. The field is cleared so a second call queues nothing.
void Coroutine_CUSTOM_ReleaseCoroutine(MonoObject* self)
{
    if (self == nullptr)
        RaiseNullReferenceException();
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(self), "m_Ptr");
    if (field == nullptr)
        return;
    Coroutine* coroutine = nullptr;
    mono_field_get_value(self, field, &coroutine);
    if (coroutine == nullptr)
        return;
    Coroutine* cleared = nullptr;
    mono_field_set_value(self, field, &cleared);
    QueueCoroutineReleaseFromScript(coroutine);
}

const ScriptingInternalCall kCoroutineInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Coroutine::ReleaseCoroutine", &Coroutine_CUSTOM_ReleaseCoroutine),
};
} // namespace

std::span<const ScriptingInternalCall> GetCoroutineInternalCalls()
{
    return kCoroutineInternalCalls;
}

void RegisterCoroutineInternalCalls()
{
    AddScriptingInternalCalls(kCoroutineInternalCalls);
}
