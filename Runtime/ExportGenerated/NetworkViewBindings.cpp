/*
 * Gives scripts access to network views and their ids: each function here is the native end of one
 * managed call, and the table at the bottom pairs it with its managed name. Calls on a view first
 * turn the wrapper into a NetworkView reference, which raises for a null or dead object, and then
 * forward to the view. Calls on an id take the id by pointer and need no view, so they ask the
 * network manager or the id itself. Nothing is stored in this layer.
 */
#include "Runtime/ExportGenerated/NetworkManagerBindings.h"

#include <mono/metadata/object.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
// The view behind a wrapper; a null or dead one raises before anything happens.
NetworkView& ScriptingObjectToNetworkView(MonoObject* self)
{
    // The callers use the returned reference without a check, so this is the one place where a
    // missing view is caught, and the raise must not return.
    NetworkView* view = ScriptingObjectToObject<NetworkView>(self);
    if (view == nullptr)
        RaiseNullReferenceException();
    return *view;
}

void NetworkView_CUSTOM_Internal_RPC(MonoObject* self, MonoString* name, int mode, MonoArray* arguments)
{
    NetworkView& view = ScriptingObjectToNetworkView(self);
    // A MonoArray starts with a MonoObject, so the cast only changes the static type; the array
    // itself is passed on untouched.
    view.RPCCall(ScriptingStringToStdString(name), mode, reinterpret_cast<ScriptingObjectPtr>(arguments));
}

void NetworkView_CUSTOM_Internal_RPC_Target(MonoObject* self, MonoString* name, int target, MonoArray* arguments)
{
    // The view is resolved before the name is converted, so a dead wrapper raises before a
    // std::string exists in this call.
    NetworkView& view = ScriptingObjectToNetworkView(self);
    view.SendRPCToPlayer(ScriptingStringToStdString(name), target, reinterpret_cast<ScriptingObjectPtr>(arguments));
}

MonoObject* NetworkView_Get_Custom_PropObserved(MonoObject* self)
{
    return GetOrCreateScriptingWrapperOfType(ScriptingObjectToNetworkView(self).GetObserved(), nullptr);
}

// Any component or null; a wrapper of something else stores null.
void NetworkView_Set_Custom_PropObserved(MonoObject* self, MonoObject* value)
{
    NetworkView& view = ScriptingObjectToNetworkView(self);
    // The view is checked first, so a dead view raises even when the new value is null.
    view.SetObserved(ScriptingObjectToObject<Tovak::Component>(value));
}

int NetworkView_Get_Custom_PropStateSynchronization(MonoObject* self)
{
    return ScriptingObjectToNetworkView(self).GetStateSynchronization();
}

void NetworkView_Set_Custom_PropStateSynchronization(MonoObject* self, int value)
{
    ScriptingObjectToNetworkView(self).SetStateSynchronization(value);
}

// The id goes back through the caller's pointer rather than as a return value, and that storage is
// written only once the view has been found.
void NetworkView_CUSTOM_Internal_GetViewID(MonoObject* self, NetworkViewID* viewID)
{
    *viewID = ScriptingObjectToNetworkView(self).GetViewID();
}

void NetworkView_CUSTOM_INTERNAL_CALL_Internal_SetViewID(MonoObject* self, const NetworkViewID* viewID)
{
    ScriptingObjectToNetworkView(self).SetViewID(*viewID);
}

int NetworkView_Get_Custom_PropGroup(MonoObject* self)
{
    return ScriptingObjectToNetworkView(self).GetGroup();
}

void NetworkView_Set_Custom_PropGroup(MonoObject* self, int value)
{
    ScriptingObjectToNetworkView(self).SetGroup(value);
}

MonoBoolean NetworkView_CUSTOM_SetScope(MonoObject* self, int player, MonoBoolean relevant)
{
    // MonoBoolean is an integer type, so any nonzero value is folded to true on the way in and the
    // answer is made exactly 1 or 0 on the way out.
    return ScriptingObjectToNetworkView(self).SetScopeForPlayer(player, relevant != 0) ? 1 : 0;
}

MonoObject* NetworkView_CUSTOM_INTERNAL_CALL_Find(const NetworkViewID* viewID)
{
    return GetOrCreateScriptingWrapperOfType(GetNetworkManager().ViewIDToNetworkView(*viewID), nullptr);
}

MonoBoolean NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_IsMine(const NetworkViewID* viewID)
{
    // Ownership is decided by the manager from the id alone, so this works for an id whether or
    // not the script holds a view for it.
    return GetNetworkManager().WasViewIdAllocatedByMe(*viewID) ? 1 : 0;
}

void NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_GetOwner(const NetworkViewID* viewID, int32_t* player)
{
    *player = GetNetworkManager().GetOwner(*viewID);
}

MonoString* NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_GetString(const NetworkViewID* viewID)
{
    return CreateScriptingStringFromStd(viewID->ToString());
}

MonoBoolean NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_Compare(const NetworkViewID* lhs, const NetworkViewID* rhs)
{
    return *lhs == *rhs ? 1 : 0;
}

MonoObject* NetworkMessageInfo_CUSTOM_NullNetworkView()
{
    return nullptr;
}

// Adjacent string literals are joined by the compiler, so name must be a literal: "get_group"
// becomes "TovakEngine.NetworkView::get_group".
#define VIEW_CALL(name, function) MakeScriptingInternalCall("TovakEngine.NetworkView::" name, &function)
#define ID_CALL(name, function) MakeScriptingInternalCall("TovakEngine.NetworkViewID::" name, &function)
const ScriptingInternalCall kNetworkViewInternalCalls[] = {
    VIEW_CALL("Internal_RPC", NetworkView_CUSTOM_Internal_RPC),
    VIEW_CALL("Internal_RPC_Target", NetworkView_CUSTOM_Internal_RPC_Target),
    VIEW_CALL("get_observed", NetworkView_Get_Custom_PropObserved),
    VIEW_CALL("set_observed", NetworkView_Set_Custom_PropObserved),
    VIEW_CALL("get_stateSynchronization", NetworkView_Get_Custom_PropStateSynchronization),
    VIEW_CALL("set_stateSynchronization", NetworkView_Set_Custom_PropStateSynchronization),
    VIEW_CALL("Internal_GetViewID", NetworkView_CUSTOM_Internal_GetViewID),
    VIEW_CALL("INTERNAL_CALL_Internal_SetViewID", NetworkView_CUSTOM_INTERNAL_CALL_Internal_SetViewID),
    VIEW_CALL("get_group", NetworkView_Get_Custom_PropGroup),
    VIEW_CALL("set_group", NetworkView_Set_Custom_PropGroup),
    VIEW_CALL("SetScope", NetworkView_CUSTOM_SetScope),
    VIEW_CALL("INTERNAL_CALL_Find", NetworkView_CUSTOM_INTERNAL_CALL_Find),
    ID_CALL("INTERNAL_CALL_Internal_IsMine", NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_IsMine),
    ID_CALL("INTERNAL_CALL_Internal_GetOwner", NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_GetOwner),
    ID_CALL("INTERNAL_CALL_Internal_GetString", NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_GetString),
    ID_CALL("INTERNAL_CALL_Internal_Compare", NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_Compare),
    MakeScriptingInternalCall("TovakEngine.NetworkMessageInfo::NullNetworkView", &NetworkMessageInfo_CUSTOM_NullNetworkView),
};
#undef VIEW_CALL
#undef ID_CALL
// Twelve view calls, four id calls and the single NetworkMessageInfo call; adding or removing an
// entry means changing this number too.
static_assert(std::size(kNetworkViewInternalCalls) == 17);
} // namespace

std::span<const ScriptingInternalCall> GetNetworkViewInternalCalls()
{
    // The span points into a constant array with static storage, so it stays valid for the whole
    // run.
    return kNetworkViewInternalCalls;
}
