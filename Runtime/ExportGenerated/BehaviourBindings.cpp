/*
 * Lets managed code read and change a behaviour's enabled flag: both calls resolve the managed
 * object to its native Behaviour and forward to it, and one table serves the accessor and the
 * registration function alike.
 */
#include "Runtime/ExportGenerated/BehaviourBindings.h"

#include <mono/metadata/object.h>

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
[[gnu::always_inline]] inline Behaviour& Receiver(MonoObject* self) { return ScriptingReceiver<Behaviour>(self); }

MonoBoolean Behaviour_Get_Custom_PropEnabled(MonoObject* self)
{
    return Receiver(self).GetEnabled() ? 1 : 0;
}

// Through the virtual setter: a change enters or leaves the update lists.
void Behaviour_Set_Custom_PropEnabled(MonoObject* self, MonoBoolean value)
{
    Receiver(self).SetEnabled(value != 0);
}

// The runtime binds a managed extern method by this exact string, so a name must change together
// with its managed declaration.
const ScriptingInternalCall kBehaviourInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Behaviour::get_enabled", &Behaviour_Get_Custom_PropEnabled),
    MakeScriptingInternalCall("TovakEngine.Behaviour::set_enabled", &Behaviour_Set_Custom_PropEnabled),
};
} // namespace

std::span<const ScriptingInternalCall> GetBehaviourInternalCalls()
{
    return kBehaviourInternalCalls;
}

void RegisterBehaviourInternalCalls()
{
    AddScriptingInternalCalls(kBehaviourInternalCalls);
}
