/*
 * Forwards the script-side MonoBehaviour calls for delayed invocation, coroutines and the GUI
 * layout flag to the native behaviour. Apart from the empty constructor, the functions resolve the
 * managed self through Receiver and then call either a free invoke function or a method of the
 * behaviour. Raises must come before any owning local exists, which fixes the order of checks,
 * receiver and string conversion. The table at the end pairs managed names with these functions
 * and must be registered before scripts can call them.
 */
#include "Runtime/ExportGenerated/MonoBehaviourBindings.h"

#include <mono/metadata/object.h>

#include <string>

#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
// Every raise below happens before any string is made: the raise skips this frame's destructors.
[[gnu::always_inline]] inline MonoBehaviour& Receiver(MonoObject* self)
{
    return ScriptingReceiver<MonoBehaviour>(self);
}

bool IsValidRepeatRate(float rate)
{
    // Zero means no repeat and is accepted; any other rate must be strictly above 0.00001. So 0
    // and 0.02 pass, while 0.00001 itself and -1 are refused.
    return rate == 0.0f || rate > 0.00001f;
}

// A script's constructor has no native work: the engine binds the instance itself.
void MonoBehaviour_CUSTOM_INTERNAL_CALL_MonoBehaviour(MonoObject*)
{
}

void MonoBehaviour_CUSTOM_Internal_CancelInvokeAll(MonoObject* self)
{
    CancelAllInvokes(Receiver(self));
}

MonoBoolean MonoBehaviour_CUSTOM_Internal_IsInvokingAll(MonoObject* self)
{
    // One pending invocation of whatever method is enough for 1; the question is about any, not
    // all.
    return IsInvokingAny(Receiver(self)) ? 1 : 0;
}

void MonoBehaviour_CUSTOM_Invoke(MonoObject* self, MonoString* methodName, float time)
{
    // The last argument is the repeat rate, and 0 makes this a single call.
    InvokeDelayed(Receiver(self), methodName, time, 0.0f);
}

void MonoBehaviour_CUSTOM_InvokeRepeating(MonoObject* self, MonoString* methodName, float time, float repeatRate)
{
    // NaN fails both tests and is refused too.
    if (!IsValidRepeatRate(repeatRate))
        RaiseTovakException("Invoke repeat rate has to be larger than 0.00001F)");
    // The rate was tested before the receiver is resolved, so a bad rate raises its own message
    // even on a dead object. A rate of exactly 0 gets here and makes the same call as Invoke.
    InvokeDelayed(Receiver(self), methodName, time, repeatRate);
}

void MonoBehaviour_CUSTOM_CancelInvoke(MonoObject* self, MonoString* methodName)
{
    CancelInvoke(Receiver(self), methodName);
}

MonoBoolean MonoBehaviour_CUSTOM_IsInvoking(MonoObject* self, MonoString* methodName)
{
    return IsInvoking(Receiver(self), methodName) ? 1 : 0;
}

// The receiver is resolved before the name is converted, so a dead one raises with no string
// alive.
MonoObject* MonoBehaviour_CUSTOM_StartCoroutine(MonoObject* self, MonoString* methodName, MonoObject* value)
{
    MonoBehaviour& behaviour = Receiver(self);
    const std::string name = ScriptingStringToUTF8(methodName);
    // Only a character pointer is passed, so the local string has to stay alive until the call
    // returns.
    return behaviour.StartCoroutineByNameManaged(name.c_str(), value);
}

MonoObject* MonoBehaviour_CUSTOM_StartCoroutine_Auto(MonoObject* self, MonoObject* routine)
{
    // A null routine raises before the receiver is looked at, so it wins over a dead receiver when
    // both are wrong.
    if (routine == nullptr)
        RaiseNullReferenceExceptionFormat("(null)");
    return Receiver(self).StartCoroutineManaged(routine);
}

void MonoBehaviour_CUSTOM_StopCoroutine(MonoObject* self, MonoString* methodName)
{
    // Same order as in StartCoroutine: resolve first, convert second, so that a raise cannot leak
    // the string.
    MonoBehaviour& behaviour = Receiver(self);
    const std::string name = ScriptingStringToUTF8(methodName);
    behaviour.StopCoroutineByName(name.c_str());
}

void MonoBehaviour_CUSTOM_StopAllCoroutines(MonoObject* self)
{
    Receiver(self).StopAllCoroutines();
}

MonoBoolean MonoBehaviour_Get_Custom_PropUseGUILayout(MonoObject* self)
{
    return Receiver(self).GetUseGUILayout() ? 1 : 0;
}

void MonoBehaviour_Set_Custom_PropUseGUILayout(MonoObject* self, MonoBoolean value)
{
    Receiver(self).SetUseGUILayout(value != 0);
}

// Each name must match the managed declaration exactly, and each function's parameters must match
// its managed signature, with self first for instance methods.
const ScriptingInternalCall kMonoBehaviourInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.MonoBehaviour::.ctor", &MonoBehaviour_CUSTOM_INTERNAL_CALL_MonoBehaviour),
    MakeScriptingInternalCall("TovakEngine.MonoBehaviour::Internal_CancelInvokeAll",
                              &MonoBehaviour_CUSTOM_Internal_CancelInvokeAll),
    MakeScriptingInternalCall("TovakEngine.MonoBehaviour::Internal_IsInvokingAll",
                              &MonoBehaviour_CUSTOM_Internal_IsInvokingAll),
    MakeScriptingInternalCall("TovakEngine.MonoBehaviour::Invoke", &MonoBehaviour_CUSTOM_Invoke),
    MakeScriptingInternalCall("TovakEngine.MonoBehaviour::InvokeRepeating", &MonoBehaviour_CUSTOM_InvokeRepeating),
    MakeScriptingInternalCall("TovakEngine.MonoBehaviour::CancelInvoke", &MonoBehaviour_CUSTOM_CancelInvoke),
    MakeScriptingInternalCall("TovakEngine.MonoBehaviour::IsInvoking", &MonoBehaviour_CUSTOM_IsInvoking),
    MakeScriptingInternalCall("TovakEngine.MonoBehaviour::StartCoroutine", &MonoBehaviour_CUSTOM_StartCoroutine),
    MakeScriptingInternalCall("TovakEngine.MonoBehaviour::StartCoroutine_Auto",
                              &MonoBehaviour_CUSTOM_StartCoroutine_Auto),
    MakeScriptingInternalCall("TovakEngine.MonoBehaviour::StopCoroutine", &MonoBehaviour_CUSTOM_StopCoroutine),
    MakeScriptingInternalCall("TovakEngine.MonoBehaviour::StopAllCoroutines",
                              &MonoBehaviour_CUSTOM_StopAllCoroutines),
    MakeScriptingInternalCall("TovakEngine.MonoBehaviour::get_useGUILayout",
                              &MonoBehaviour_Get_Custom_PropUseGUILayout),
    MakeScriptingInternalCall("TovakEngine.MonoBehaviour::set_useGUILayout",
                              &MonoBehaviour_Set_Custom_PropUseGUILayout),
};
} // namespace

std::span<const ScriptingInternalCall> GetMonoBehaviourInternalCalls()
{
    return kMonoBehaviourInternalCalls;
}

void RegisterMonoBehaviourInternalCalls()
{
    AddScriptingInternalCalls(kMonoBehaviourInternalCalls);
}
