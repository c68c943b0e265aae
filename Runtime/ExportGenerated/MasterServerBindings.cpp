/*
 * Connects the managed MasterServer and Ping classes to the native network code. MasterServer
 * calls go to one shared interface and keep nothing here; host records are copied out into new
 * managed objects. A Ping object instead holds a counted native record, whose pointer sits in its
 * m_Ptr field. Construction stores the record and queues it with the network manager, the getters
 * read through it, and destruction clears the field before giving up the reference.
 */
#include "Runtime/ExportGenerated/NetworkManagerBindings.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
// The interface must exist before a MasterServer call arrives, since its pointer is dereferenced
// at once.
MasterServerInterface& Master()
{
    return *GetMasterServerInterfacePtr();
}

MonoString* MasterServer_Get_Custom_PropIpAddress()
{
    return ScriptingAddressText(Master().GetAddress(), false);
}

void MasterServer_Set_Custom_PropIpAddress(MonoString* value)
{
    // Starts from the current address, so that parts the new text does not set are kept.
    SystemAddress address = Master().GetAddress();
    SetScriptingAddressText(address, value);
    Master().SetAddress(address);
}

int MasterServer_Get_Custom_PropPort()
{
    return Master().GetAddress().port;
}

void MasterServer_Set_Custom_PropPort(int value)
{
    SystemAddress address = Master().GetAddress();
    // Only the port is replaced, and the cast keeps its low 16 bits: 25000 stays 25000, while
    // 70000 would become 4464.
    address.port = static_cast<uint16_t>(value);
    Master().SetAddress(address);
}

void MasterServer_CUSTOM_RequestHostList(MonoString* gameType)
{
    Master().QueryHostList(ScriptingStringToStdString(gameType));
}

// For a value-type field value points to the value; for a reference field it is the reference.
void SetField(MonoObject* object, MonoClass* klass, const char* name, void* value)
{
    // A name the class does not have is skipped, which leaves the rest of the object to be filled
    // as usual.
    if (MonoClassField* field = mono_class_get_field_from_name(klass, name))
        mono_field_set_value(object, field, value);
}

// A new array of new entries, their constructor not run; the host list itself is kept.
MonoArray* MasterServer_CUSTOM_PollHostList()
{
    // Held as a local list, so its size and records stay fixed while the managed objects are being
    // allocated.
    const std::vector<HostRecord> hosts = Master().PollHostList();
    MonoClass* hostData = GetCommonScriptingClassesPtr()->hostData;
    MonoDomain* domain = mono_domain_get();
    MonoArray* array = mono_array_new(domain, hostData, hosts.size());
    for (size_t i = 0; i < hosts.size(); ++i)
    {
        const HostRecord& host = hosts[i];
        MonoObject* entry = mono_object_new(domain, hostData);
        // Mono copies as many bytes as the managed field is wide, so flags and numbers first go
        // into locals of that width whose address can be passed. The strings below are references
        // and are passed directly.
        MonoBoolean nat = host.useNat != 0 ? 1 : 0;
        MonoBoolean password = host.passwordProtected ? 1 : 0;
        int32_t players = host.connectedPlayers, limit = host.playerLimit, port = host.port;
        SetField(entry, hostData, "m_Nat", &nat);
        SetField(entry, hostData, "m_GameType", CreateScriptingStringFromStd(host.gameType));
        SetField(entry, hostData, "m_GameName", CreateScriptingStringFromStd(host.gameName));
        SetField(entry, hostData, "m_ConnectedPlayers", &players);
        SetField(entry, hostData, "m_PlayerLimit", &limit);
        SetField(entry, hostData, "m_IP", CreateScriptingStringArray(host.ip));
        SetField(entry, hostData, "m_Port", &port);
        SetField(entry, hostData, "m_PasswordProtected", &password);
        SetField(entry, hostData, "m_Comment", CreateScriptingStringFromStd(host.comment));
        SetField(entry, hostData, "m_GUID", CreateScriptingStringFromStd(host.guid));
        // The Mono macro is used so that the garbage collector's write barrier sees the stored
        // reference.
        mono_array_setref(array, i, entry);
    }
    return array;
}

void MasterServer_CUSTOM_RegisterHost(MonoString* gameType, MonoString* gameName, MonoString* comment)
{
    Master().RegisterHost(ScriptingStringToStdString(gameType), ScriptingStringToStdString(gameName),
                          ScriptingStringToStdString(comment));
}

void MasterServer_CUSTOM_UnregisterHost()
{
    Master().UnregisterHost();
}

void MasterServer_CUSTOM_ClearHostList()
{
    Master().ClearHostList();
}

int MasterServer_Get_Custom_PropUpdateRate()
{
    return Master().GetUpdateRate();
}

void MasterServer_Set_Custom_PropUpdateRate(int value)
{
    Master().SetUpdateRate(value);
}

MonoBoolean MasterServer_Get_Custom_PropDedicatedServer()
{
    return Master().GetDedicatedServer() ? 1 : 0;
}

void MasterServer_Set_Custom_PropDedicatedServer(MonoBoolean value)
{
    Master().SetDedicatedServer(value != 0);
}

// Ping's one field is its native record, or null once the object let it go.
MonoClassField* RecordField(MonoObject* self)
{
    // The field is looked up on the object's own class. A null object gives a null field, which
    // makes Record return null and SetRecord do nothing.
    return self != nullptr ? mono_class_get_field_from_name(mono_object_get_class(self), "m_Ptr") : nullptr;
}

PingTime* Record(MonoObject* self)
{
    // Stays null if the object or field is missing, so callers treat that case like a ping already
    // destroyed.
    PingTime* record = nullptr;
    if (MonoClassField* field = RecordField(self))
        mono_field_get_value(self, field, &record);
    return record;
}

void SetRecord(MonoObject* self, PingTime* record)
{
    // The field holds a plain pointer value, not a managed reference, so Mono needs the address of
    // the variable.
    if (MonoClassField* field = RecordField(self))
        mono_field_set_value(self, field, &record);
}

// One reference for the object; the network manager's ping thread takes the second.
void Ping_CUSTOM_Construct(MonoObject* self, MonoString* address)
{
    PingTime* record = new PingTime(ScriptingStringToStdString(address));
    SetRecord(self, record);
    // Without a network manager the record is not queued, but the object still holds it and
    // releases it on destruction.
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->QueuePing(record);
}

// Also the finaliser's call, on the runtime's finaliser thread: the record's count is under its lock.
void Ping_CUSTOM_DestroyPing(MonoObject* self)
{
    PingTime* record = Record(self);
    if (record == nullptr)
        return;
    // Cleared before the release, so a second call, such as the finaliser after an explicit
    // destroy, finds null and does not release the same reference twice.
    SetRecord(self, nullptr);
    record->Release();
}

// Without a record the three getters still answer: not done, a time of -1 and an empty address.
MonoBoolean Ping_Get_Custom_PropIsDone(MonoObject* self)
{
    PingTime* record = Record(self);
    return record != nullptr && record->IsDone() ? 1 : 0;
}

int Ping_Get_Custom_PropTime(MonoObject* self)
{
    PingTime* record = Record(self);
    return record != nullptr ? record->GetTime() : -1;
}

MonoString* Ping_Get_Custom_PropIp(MonoObject* self)
{
    PingTime* record = Record(self);
    return CreateScriptingStringFromStd(record != nullptr ? record->GetIP() : std::string());
}

// The name has to be a string literal, because it is joined to the class prefix at compile time.
#define MASTER_CALL(name, function) MakeScriptingInternalCall("TovakEngine.MasterServer::" name, &function)
const ScriptingInternalCall kMasterServerInternalCalls[] = {
    MASTER_CALL("get_ipAddress", MasterServer_Get_Custom_PropIpAddress),
    MASTER_CALL("set_ipAddress", MasterServer_Set_Custom_PropIpAddress),
    MASTER_CALL("get_port", MasterServer_Get_Custom_PropPort),
    MASTER_CALL("set_port", MasterServer_Set_Custom_PropPort),
    MASTER_CALL("RequestHostList", MasterServer_CUSTOM_RequestHostList),
    MASTER_CALL("PollHostList", MasterServer_CUSTOM_PollHostList),
    MASTER_CALL("RegisterHost", MasterServer_CUSTOM_RegisterHost),
    MASTER_CALL("UnregisterHost", MasterServer_CUSTOM_UnregisterHost),
    MASTER_CALL("ClearHostList", MasterServer_CUSTOM_ClearHostList),
    MASTER_CALL("get_updateRate", MasterServer_Get_Custom_PropUpdateRate),
    MASTER_CALL("set_updateRate", MasterServer_Set_Custom_PropUpdateRate),
    MASTER_CALL("get_dedicatedServer", MasterServer_Get_Custom_PropDedicatedServer),
    MASTER_CALL("set_dedicatedServer", MasterServer_Set_Custom_PropDedicatedServer),
};
#undef MASTER_CALL
// Four properties with two entries each and five methods.
static_assert(std::size(kMasterServerInternalCalls) == 13);

#define PING_CALL(name, function) MakeScriptingInternalCall("TovakEngine.Ping::" name, &function)
// The managed constructor is itself an internal call, so Ping_CUSTOM_Construct runs on an object
// Mono has already allocated.
const ScriptingInternalCall kPingInternalCalls[] = {
    PING_CALL(".ctor", Ping_CUSTOM_Construct),
    PING_CALL("DestroyPing", Ping_CUSTOM_DestroyPing),
    PING_CALL("get_isDone", Ping_Get_Custom_PropIsDone),
    PING_CALL("get_time", Ping_Get_Custom_PropTime),
    PING_CALL("get_ip", Ping_Get_Custom_PropIp),
};
#undef PING_CALL
static_assert(std::size(kPingInternalCalls) == 5);
} // namespace

std::span<const ScriptingInternalCall> GetMasterServerInternalCalls()
{
    return kMasterServerInternalCalls;
}

std::span<const ScriptingInternalCall> GetPingInternalCalls()
{
    return kPingInternalCalls;
}
