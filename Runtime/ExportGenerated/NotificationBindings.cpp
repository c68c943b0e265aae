/*
 * Connects the managed notification classes to the simulated platform's notification service. A
 * managed LocalNotification or RemoteNotification owns a native object through its handle field:
 * property calls read or write that object, and Destroy frees it and clears the field. Received
 * notifications are copied out of the queues into new wrappers, while scheduling, presenting and
 * cancelling pass a wrapper's native notification to the service. The code copes with a missing
 * application, platform class or handle by returning a default or doing nothing, but a null
 * managed object raises, except in Destroy. Three tables at the end list the calls by managed
 * class.
 */
#include "Runtime/ExportGenerated/NotificationBindings.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/PlatformClasses.h"
#include "Platform/UIKit/SimulatedApplication.h"
#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"
#include "PlatformDependent/iPhonePlayer/NotificationValueConversion.h"
#include "PlatformDependent/iPhonePlayer/ReceivedNotificationQueues.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingClassUtility.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
// A managed LocalNotification's own platform notification; none when the platform has no local
// notifications.
struct LocalNotificationHandle
{
    // Empty when the platform class was not available at creation, so a handle that exists does
    // not prove there is a notification; NotificationOf covers both cases.
    std::unique_ptr<PlatformLocalNotification> notification;
};

// --- Handles in the managed objects' m_NativeHandle fields

template <class Handle>
Handle* HandleOf(MonoObject* self, const char* className)
{
    // The cast is not checked at run time. Handle must be the type stored for that class:
    // LocalNotificationHandle for "LocalNotification", RemoteNotificationRecord for
    // "RemoteNotification".
    return static_cast<Handle*>(GetNativePointerOfClass(self, className));
}

void SetHandleOf(MonoObject* self, const char* className, void* handle)
{
    // mono_field_set_value takes the address of the value for a field that is not a reference,
    // hence &handle: passing handle itself would copy the first bytes of the native object into
    // the field. An old handle is overwritten, not freed, so a caller that replaces one must
    // delete it first.
    if (MonoClassField* field = FindFirstInstanceFieldOfClass(self, className))
        mono_field_set_value(self, field, &handle);
}

// The notification of a LocalNotification; null when it holds none. A null object raises.
PlatformLocalNotification* NotificationOf(MonoObject* self)
{
    // The raise has to come before the handle lookup, and it must not return, because the code
    // below goes on to use self.
    if (self == nullptr)
        RaiseNullReferenceException();
    LocalNotificationHandle* handle = HandleOf<LocalNotificationHandle>(self, "LocalNotification");
    return handle != nullptr ? handle->notification.get() : nullptr;
}

// For remote notifications the handle is the record itself, with no holder struct in between. The
// result is null when the object has no handle, for example after Destroy, and the getters below
// check for that.
RemoteNotificationRecord* RecordOf(MonoObject* self)
{
    if (self == nullptr)
        RaiseNullReferenceException();
    return HandleOf<RemoteNotificationRecord>(self, "RemoteNotification");
}

LocalNotificationHandle* CreateLocalNotificationHandle()
{
    auto* handle = new LocalNotificationHandle;
    // The handle is made either way. Without the class it stays empty, and the property calls then
    // give their defaults and ignore writes.
    if (IsPlatformClassAvailable("UILocalNotification"))
        handle->notification = std::make_unique<PlatformLocalNotification>();
    return handle;
}

MonoClass* EngineClass(const char* name)
{
    // The manager's own lookup comes first; the search by namespace and name serves both when
    // there is no manager and when the manager does not find the class. The result can still be
    // null, so callers must check it.
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        if (MonoClass* klass = static_cast<MonoManager*>(manager)->FindEngineClassByName(name, true))
            return klass;
    return FindClassInAnyAssembly("TovakEngine", name);
}

// A new managed object of the engine class, its constructor not run, holding the handle.
MonoObject* NewWrapper(const char* className, void* handle)
{
    MonoClass* klass = EngineClass(className);
    // On a null return the handle has not been taken over and still belongs to the caller, which
    // both callers rely on to free it.
    if (klass == nullptr)
        return nullptr;
    // mono_object_new only allocates the object. As no constructor runs, the handle stored next is
    // the first one it gets and there is no earlier one to free.
    MonoObject* object = mono_object_new(mono_domain_get(), klass);
    SetHandleOf(object, className, handle);
    return object;
}

MonoObject* NewLocalNotificationWrapper(const PlatformLocalNotification& notification)
{
    auto* handle = new LocalNotificationHandle;
    // The wrapper gets its own copy, so a script that changes it alters neither the queue nor the
    // service's schedule, and the source may go away at once.
    handle->notification = std::make_unique<PlatformLocalNotification>(notification);
    MonoObject* wrapper = NewWrapper("LocalNotification", handle);
    // No managed object took the handle, so nothing else would ever free it.
    if (wrapper == nullptr)
        delete handle;
    return wrapper;
}

// Keeps "not set" and "set to an empty text" apart: the first becomes a managed null, the second
// an empty string. OptionalText is the reverse direction.
MonoString* OptionalString(const std::optional<std::string>& text)
{
    return text ? CreateScriptingStringFromStd(*text) : nullptr;
}

std::optional<std::string> OptionalText(MonoString* text)
{
    if (text == nullptr)
        return std::nullopt;
    return ScriptingStringToStdString(text);
}

// Null when there is no shared application. It is looked up afresh on each call and not kept, so
// callers test the result every time.
SimulatedNotificationService* Service()
{
    SimulatedApplication* application = GetSharedApplication();
    return application != nullptr ? &application->GetNotificationService() : nullptr;
}

// --- Calendars

struct CalendarTables
{
    // Holds all the numbers from 0 to 10 whatever the system version; its size is the range limit
    // for the repeatCalendar setter.
    std::vector<int> numbers;
    // Holds only the calendars this system version has, so a number can be in range and still have
    // no entry here.
    std::map<int, std::string> identifiers;
    // The reverse of identifiers, filled with the same entries, for the repeatCalendar getter.
    std::map<std::string, int> byIdentifier;
};

// Built on first use, once the simulated system version is known; 7 to 10 exist from 4.0.
const CalendarTables& GetCalendarTables()
{
    // A function-local static is initialised once, even with several threads calling, so the
    // version seen on the first call decides the tables for the rest of the run.
    static const CalendarTables tables = [] {
        // The position is the calendar's number, as scripts see it: 0 is gregorian, 6 is japanese
        // and 10 is iso8601. Reordering the list would change the meaning of values scripts
        // already use.
        static const char* const kIdentifiers[] = {"gregorian", "buddhist", "chinese", "hebrew",
                                                   "islamic",   "islamic-civil", "japanese", "roc",
                                                   "persian",   "indian",  "iso8601"};
        CalendarTables made;
        const bool modern = IsSystemVersionInRange("4.0", "99999");
        for (int number = 0; number < 11; ++number)
        {
            made.numbers.push_back(number);
            // The number has already been added to numbers, so on an older system 8 passes the
            // setter's range test but finds no identifier and is ignored.
            if (number >= 7 && !modern)
                continue;
            made.identifiers[number] = kIdentifiers[number];
            made.byIdentifier[kIdentifiers[number]] = number;
        }
        return made;
    }();
    return tables;
}

// --- LocalNotification

void LocalNotification_CUSTOM_InitWrapper(MonoObject* self)
{
    if (self == nullptr)
        RaiseNullReferenceException();
    // The field is overwritten without looking at what it held, so this belongs to the
    // construction of a new object, once per object.
    SetHandleOf(self, "LocalNotification", CreateLocalNotificationHandle());
}

double LocalNotification_CUSTOM_GetFireDate(MonoObject* self)
{
    PlatformLocalNotification* notification = NotificationOf(self);
    // 0.0 stands for a missing notification, for no date, and for a date that is itself 0.0;
    // scripts cannot tell these apart here.
    return notification != nullptr && notification->fireDate ? *notification->fireDate : 0.0;
}

void LocalNotification_CUSTOM_SetFireDate(MonoObject* self, double seconds)
{
    if (PlatformLocalNotification* notification = NotificationOf(self))
        notification->fireDate = seconds;
}

MonoString* LocalNotification_Get_Custom_PropTimeZone(MonoObject* self)
{
    PlatformLocalNotification* notification = NotificationOf(self);
    return notification != nullptr ? OptionalString(notification->timeZone) : nullptr;
}

// A name no time zone has gives none, as the platform makes none.
void LocalNotification_Set_Custom_PropTimeZone(MonoObject* self, MonoString* value)
{
    PlatformLocalNotification* notification = NotificationOf(self);
    if (notification == nullptr)
        return;
    std::optional<std::string> name = OptionalText(value);
    // The name is tested for presence before it is dereferenced. Both null and an unknown name
    // clear a zone that was set earlier rather than leaving it in place.
    notification->timeZone = name && IsKnownTimeZoneName(*name) ? name : std::nullopt;
}

int LocalNotification_Get_Custom_PropRepeatInterval(MonoObject* self)
{
    PlatformLocalNotification* notification = NotificationOf(self);
    return notification != nullptr ? notification->repeatInterval : 0;
}

void LocalNotification_Set_Custom_PropRepeatInterval(MonoObject* self, int value)
{
    if (PlatformLocalNotification* notification = NotificationOf(self))
        notification->repeatInterval = value;
}

int LocalNotification_Get_Custom_PropRepeatCalendar(MonoObject* self)
{
    PlatformLocalNotification* notification = NotificationOf(self);
    // The identifier is picked in order: the notification's own calendar, then the service's
    // current one, then "gregorian" when there is no service either.
    std::string identifier = "gregorian";
    if (notification != nullptr && notification->repeatCalendar)
        identifier = *notification->repeatCalendar;
    else if (SimulatedNotificationService* service = Service())
        identifier = service->currentCalendar;
    const CalendarTables& tables = GetCalendarTables();
    auto found = tables.byIdentifier.find(identifier);
    // An identifier missing from the table reads as 0, the number of gregorian. For example
    // "buddhist" gives 1, while "persian" gives 8 from 4.0 on and 0 on an older system.
    return found != tables.byIdentifier.end() ? found->second : 0;
}

void LocalNotification_Set_Custom_PropRepeatCalendar(MonoObject* self, int value)
{
    PlatformLocalNotification* notification = NotificationOf(self);
    const CalendarTables& tables = GetCalendarTables();
    // The cast to unsigned folds two tests into one: -1 becomes a huge number and is refused just
    // like 11. A refused value leaves the previous calendar unchanged and raises nothing.
    if (notification == nullptr || static_cast<unsigned>(value) >= tables.numbers.size())
        return;
    auto found = tables.identifiers.find(value);
    if (found != tables.identifiers.end())
        notification->repeatCalendar = found->second;
}

// Makes a getter and a setter for one optional text. Setting null removes the text, and it then
// reads back as null; Name is pasted into both function names, and field is the member they use.
#define NOTIFICATION_STRING_PROPERTY(Name, field)                                                          \
    MonoString* LocalNotification_Get_Custom_Prop##Name(MonoObject* self)                                    \
    {                                                                                                        \
        PlatformLocalNotification* notification = NotificationOf(self);                                      \
        return notification != nullptr ? OptionalString(notification->field) : nullptr;                     \
    }                                                                                                        \
    void LocalNotification_Set_Custom_Prop##Name(MonoObject* self, MonoString* value)                        \
    {                                                                                                        \
        if (PlatformLocalNotification* notification = NotificationOf(self))                                  \
            notification->field = OptionalText(value);                                                       \
    }

// This line defines LocalNotification_Get_Custom_PropAlertBody and its setter, so a text search
// for the full names finds only their entries in the table below.
NOTIFICATION_STRING_PROPERTY(AlertBody, alertBody)
NOTIFICATION_STRING_PROPERTY(AlertAction, alertAction)
NOTIFICATION_STRING_PROPERTY(AlertLaunchImage, alertLaunchImage)
NOTIFICATION_STRING_PROPERTY(SoundName, soundName)
#undef NOTIFICATION_STRING_PROPERTY

MonoBoolean LocalNotification_Get_Custom_PropHasAction(MonoObject* self)
{
    PlatformLocalNotification* notification = NotificationOf(self);
    return notification != nullptr && notification->hasAction ? 1 : 0;
}

void LocalNotification_Set_Custom_PropHasAction(MonoObject* self, MonoBoolean value)
{
    if (PlatformLocalNotification* notification = NotificationOf(self))
        notification->hasAction = value != 0;
}

int LocalNotification_Get_Custom_PropApplicationIconBadgeNumber(MonoObject* self)
{
    PlatformLocalNotification* notification = NotificationOf(self);
    return notification != nullptr ? notification->applicationIconBadgeNumber : 0;
}

void LocalNotification_Set_Custom_PropApplicationIconBadgeNumber(MonoObject* self, int value)
{
    if (PlatformLocalNotification* notification = NotificationOf(self))
        notification->applicationIconBadgeNumber = value;
}

// Takes no object because the property is static: the value comes from the service, not from a
// notification.
MonoString* LocalNotification_Get_Custom_PropDefaultSoundName()
{
    SimulatedNotificationService* service = Service();
    return service != nullptr ? OptionalString(service->defaultSoundName) : nullptr;
}

// The conversion's platform values are gone before a failure raises.
bool UserInfoToManaged(const PlatformValue& userInfo, MonoObject*& result)
{
    // A failure is reported by the return value, so this frame and the conversion's locals have
    // ended by the time the caller raises.
    return HashtableFromPlatformDictionary(userInfo, result);
}

MonoObject* LocalNotification_Get_Custom_PropUserInfo(MonoObject* self)
{
    PlatformLocalNotification* notification = NotificationOf(self);
    if (notification == nullptr)
        return nullptr;
    MonoObject* result = nullptr;
    if (!UserInfoToManaged(notification->userInfo, result))
        RaiseTovakException("%s", kInvalidKeyValueTypeText);
    return result;
}

// The new value is built in a local and moved in only after both tests, so a refused value leaves
// the old user information intact. Returning false instead of raising lets that local be destroyed
// before the setter raises.
bool StoreUserInfo(PlatformLocalNotification& notification, MonoObject* value)
{
    PlatformValue converted;
    if (!PlatformValueFromScriptingObject(value, converted))
        return false;
    // The top level must be a dictionary or nothing at all; a value that converts to any other
    // kind is refused even though the conversion itself worked.
    if (!converted.IsNone() && converted.GetKind() != PlatformValue::kDictionary)
        return false;
    notification.userInfo = std::move(converted);
    return true;
}

// Null clears the user information.
void LocalNotification_Set_Custom_PropUserInfo(MonoObject* self, MonoObject* value)
{
    PlatformLocalNotification* notification = NotificationOf(self);
    if (notification == nullptr)
        return;
    if (!StoreUserInfo(*notification, value))
        RaiseTovakException("%s", kInvalidKeyValueTypeText);
}

// Also from the finalizer thread: it frees only the object's own handle.
void LocalNotification_CUSTOM_Destroy(MonoObject* self)
{
    // Unlike the other instance calls this one does not raise on null, and so it does not go
    // through NotificationOf.
    if (self == nullptr)
        return;
    delete HandleOf<LocalNotificationHandle>(self, "LocalNotification");
    // Clearing the field makes a second Destroy harmless, since deleting null does nothing, and
    // later property calls see no handle instead of a freed one.
    SetHandleOf(self, "LocalNotification", nullptr);
}

// --- RemoteNotification

MonoString* RemoteNotification_Get_Custom_PropAlertBody(MonoObject* self)
{
    RemoteNotificationRecord* record = RecordOf(self);
    // Without a record the text is empty, not null, which differs from the local notification's
    // texts.
    return CreateScriptingStringFromStd(record != nullptr ? record->alertBody : std::string());
}

MonoBoolean RemoteNotification_Get_Custom_PropHasAction(MonoObject* self)
{
    RemoteNotificationRecord* record = RecordOf(self);
    return record != nullptr && record->hasAction != 0 ? 1 : 0;
}

int RemoteNotification_Get_Custom_PropApplicationIconBadgeNumber(MonoObject* self)
{
    RemoteNotificationRecord* record = RecordOf(self);
    return record != nullptr ? record->applicationIconBadgeNumber : 0;
}

MonoString* RemoteNotification_Get_Custom_PropSoundName(MonoObject* self)
{
    RemoteNotificationRecord* record = RecordOf(self);
    return CreateScriptingStringFromStd(record != nullptr ? record->soundName : std::string());
}

MonoObject* RemoteNotification_Get_Custom_PropUserInfo(MonoObject* self)
{
    RemoteNotificationRecord* record = RecordOf(self);
    MonoObject* result = nullptr;
    // Without a record an empty value is converted instead. That temporary ends with the
    // condition, so it is gone before the raise below.
    if (!UserInfoToManaged(record != nullptr ? record->userInfo : PlatformValue(), result))
        RaiseTovakException("%s", kInvalidKeyValueTypeText);
    return result;
}

void RemoteNotification_CUSTOM_Destroy(MonoObject* self)
{
    if (self == nullptr)
        return;
    delete HandleOf<RemoteNotificationRecord>(self, "RemoteNotification");
    // As with local notifications, the cleared field is what keeps a repeated Destroy from freeing
    // the record twice.
    SetHandleOf(self, "RemoteNotification", nullptr);
}

// --- NotificationServices

int NotificationServices_Get_Custom_PropLocalNotificationCount()
{
    return GetLocalNotificationCount();
}

MonoObject* NewReceivedLocalNotification(int index)
{
    // The record is a copy owned here and freed on return; the wrapper makes its own copy of the
    // notification inside it. A null record gives a null result instead of raising.
    std::unique_ptr<LocalNotificationRecord> record = CopyLocalNotification(index);
    return record != nullptr ? NewLocalNotificationWrapper(record->notification) : nullptr;
}

MonoObject* NotificationServices_CUSTOM_GetLocalNotification(int index)
{
    // With two notifications received, 0 and 1 are accepted, while -1 and 2 raise.
    if (index < 0 || index >= GetLocalNotificationCount())
        RaiseTovakException("Index out of bounds.");
    return NewReceivedLocalNotification(index);
}

// A null notification raises, like every instance member of the class.
void NotificationServices_CUSTOM_ScheduleLocalNotification(MonoObject* notification)
{
    // The notification is resolved before the service, so a null argument raises even when there
    // is no application. A wrapper with no native notification is silently skipped.
    PlatformLocalNotification* native = NotificationOf(notification);
    SimulatedNotificationService* service = Service();
    if (native != nullptr && service != nullptr)
        service->Schedule(*native);
}

void NotificationServices_CUSTOM_PresentLocalNotificationNow(MonoObject* notification)
{
    PlatformLocalNotification* native = NotificationOf(notification);
    SimulatedNotificationService* service = Service();
    if (native != nullptr && service != nullptr)
        service->PresentNow(*native);
}

void NotificationServices_CUSTOM_CancelLocalNotification(MonoObject* notification)
{
    PlatformLocalNotification* native = NotificationOf(notification);
    SimulatedNotificationService* service = Service();
    if (native != nullptr && service != nullptr)
        service->Cancel(*native);
}

void NotificationServices_CUSTOM_CancelAllLocalNotifications()
{
    SimulatedNotificationService* service = Service();
    // Both the service's answer to the scheduled query and the platform class are required;
    // otherwise nothing is cancelled and scripts get no error.
    if (service != nullptr && service->respondsToScheduledQuery && IsPlatformClassAvailable("UILocalNotification"))
        service->CancelAll();
}

MonoArray* NotificationServices_Get_Custom_PropScheduledLocalNotifications()
{
    std::vector<PlatformLocalNotification> scheduled;
    SimulatedNotificationService* service = Service();
    // The list stays empty when there is no service or it does not support the query.
    if (service != nullptr && service->respondsToScheduledQuery)
        scheduled = service->GetScheduled();
    MonoClass* klass = EngineClass("LocalNotification");
    MonoArray* array = mono_array_new(mono_domain_get(), klass, klass != nullptr ? scheduled.size() : 0);
    if (klass == nullptr)
        return array;
    // mono_array_setref is used because the elements are references and the garbage collector must
    // be told of each store. Every element wraps a separate copy, so editing one does not change
    // what is scheduled.
    for (size_t i = 0; i < scheduled.size(); ++i)
        mono_array_setref(array, i, NewLocalNotificationWrapper(scheduled[i]));
    return array;
}

int NotificationServices_Get_Custom_PropRemoteNotificationCount()
{
    return GetRemoteNotificationCount();
}

MonoObject* NewReceivedRemoteNotification(int index)
{
    std::unique_ptr<RemoteNotificationRecord> record = CopyRemoteNotification(index);
    if (record == nullptr)
        return nullptr;
    // The wrapper's handle is the record's own address, so no second copy is made here. Until
    // release the unique_ptr still owns the record and frees it if no wrapper could be created.
    MonoObject* wrapper = NewWrapper("RemoteNotification", record.get());
    // Ownership passes to the managed object only now. Without the release the record would be
    // freed on return and the wrapper would keep a dangling handle.
    if (wrapper != nullptr)
        record.release();
    return wrapper;
}

MonoObject* NotificationServices_CUSTOM_GetRemoteNotification(int index)
{
    // The same range rule as for local notifications, checked against the remote queue's count.
    if (index < 0 || index >= GetRemoteNotificationCount())
        RaiseTovakException("Index out of bounds.");
    return NewReceivedRemoteNotification(index);
}

void NotificationServices_CUSTOM_ClearLocalNotifications()
{
    ClearLocalNotifications();
}

void NotificationServices_CUSTOM_ClearRemoteNotifications()
{
    ClearRemoteNotifications();
}

void NotificationServices_CUSTOM_RegisterForRemoteNotificationTypes(int types)
{
    // The reset comes before the request so that it cannot wipe anything the new registration puts
    // in place. It happens even when there is no service to register with.
    ResetRemoteNotificationRegistration();
    if (SimulatedNotificationService* service = Service())
        service->RegisterForRemoteNotifications(types);
}

void NotificationServices_CUSTOM_UnregisterForRemoteNotifications()
{
    ResetRemoteNotificationRegistration();
    if (SimulatedNotificationService* service = Service())
        service->UnregisterForRemoteNotifications();
}

int NotificationServices_Get_Custom_PropEnabledRemoteNotificationTypes()
{
    SimulatedNotificationService* service = Service();
    // 0 means no types enabled, and is also the answer when there is no service.
    return service != nullptr ? service->GetEnabledRemoteNotificationTypes() : 0;
}

MonoArray* NotificationServices_Get_Custom_PropDeviceToken()
{
    const std::vector<uint8_t>* token = GetRemoteNotificationDeviceToken();
    // A missing token gives null, while a token that exists but has no bytes would give an empty
    // array.
    if (token == nullptr)
        return nullptr;
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_byte_class(), token->size());
    // The bytes are copied one by one into managed memory, so scripts may change the array without
    // touching the stored token. Bytes are not references, so the plain mono_array_set is enough.
    for (size_t i = 0; i < token->size(); ++i)
        mono_array_set(array, uint8_t, i, (*token)[i]);
    return array;
}

MonoString* NotificationServices_Get_Custom_PropRegistrationError()
{
    const std::string& error = GetRemoteNotificationRegistrationError();
    // An empty text is how the native side says there is no error; scripts see that as null.
    return error.empty() ? nullptr : CreateScriptingStringFromStd(error);
}

// Each macro puts the class name in front of a literal, so "Destroy" becomes
// "TovakEngine.LocalNotification::Destroy" here and the RemoteNotification name in the next one.
#define LOCAL_CALL(name, function) MakeScriptingInternalCall("TovakEngine.LocalNotification::" name, &function)
#define REMOTE_CALL(name, function) MakeScriptingInternalCall("TovakEngine.RemoteNotification::" name, &function)
#define SERVICES_CALL(name, function) MakeScriptingInternalCall("TovakEngine.NotificationServices::" name, &function)

// The part after the colons has to match the managed method's name exactly: properties use the
// get_ and set_ accessor names, while the fire date goes through plain methods.
const ScriptingInternalCall kLocalNotificationInternalCalls[] = {
    LOCAL_CALL("InitWrapper", LocalNotification_CUSTOM_InitWrapper),
    LOCAL_CALL("GetFireDate", LocalNotification_CUSTOM_GetFireDate),
    LOCAL_CALL("SetFireDate", LocalNotification_CUSTOM_SetFireDate),
    LOCAL_CALL("get_timeZone", LocalNotification_Get_Custom_PropTimeZone),
    LOCAL_CALL("set_timeZone", LocalNotification_Set_Custom_PropTimeZone),
    LOCAL_CALL("get_repeatInterval", LocalNotification_Get_Custom_PropRepeatInterval),
    LOCAL_CALL("set_repeatInterval", LocalNotification_Set_Custom_PropRepeatInterval),
    LOCAL_CALL("get_repeatCalendar", LocalNotification_Get_Custom_PropRepeatCalendar),
    LOCAL_CALL("set_repeatCalendar", LocalNotification_Set_Custom_PropRepeatCalendar),
    LOCAL_CALL("get_alertBody", LocalNotification_Get_Custom_PropAlertBody),
    LOCAL_CALL("set_alertBody", LocalNotification_Set_Custom_PropAlertBody),
    LOCAL_CALL("get_alertAction", LocalNotification_Get_Custom_PropAlertAction),
    LOCAL_CALL("set_alertAction", LocalNotification_Set_Custom_PropAlertAction),
    LOCAL_CALL("get_alertLaunchImage", LocalNotification_Get_Custom_PropAlertLaunchImage),
    LOCAL_CALL("set_alertLaunchImage", LocalNotification_Set_Custom_PropAlertLaunchImage),
    LOCAL_CALL("get_soundName", LocalNotification_Get_Custom_PropSoundName),
    LOCAL_CALL("set_soundName", LocalNotification_Set_Custom_PropSoundName),
    LOCAL_CALL("get_hasAction", LocalNotification_Get_Custom_PropHasAction),
    LOCAL_CALL("set_hasAction", LocalNotification_Set_Custom_PropHasAction),
    LOCAL_CALL("get_applicationIconBadgeNumber", LocalNotification_Get_Custom_PropApplicationIconBadgeNumber),
    LOCAL_CALL("set_applicationIconBadgeNumber", LocalNotification_Set_Custom_PropApplicationIconBadgeNumber),
    LOCAL_CALL("get_defaultSoundName", LocalNotification_Get_Custom_PropDefaultSoundName),
    LOCAL_CALL("get_userInfo", LocalNotification_Get_Custom_PropUserInfo),
    LOCAL_CALL("set_userInfo", LocalNotification_Set_Custom_PropUserInfo),
    LOCAL_CALL("Destroy", LocalNotification_CUSTOM_Destroy),
};

// The properties have getters only, and there is no InitWrapper: a record is attached when
// GetRemoteNotification builds the wrapper.
const ScriptingInternalCall kRemoteNotificationInternalCalls[] = {
    REMOTE_CALL("get_alertBody", RemoteNotification_Get_Custom_PropAlertBody),
    REMOTE_CALL("get_hasAction", RemoteNotification_Get_Custom_PropHasAction),
    REMOTE_CALL("get_applicationIconBadgeNumber", RemoteNotification_Get_Custom_PropApplicationIconBadgeNumber),
    REMOTE_CALL("get_soundName", RemoteNotification_Get_Custom_PropSoundName),
    REMOTE_CALL("get_userInfo", RemoteNotification_Get_Custom_PropUserInfo),
    REMOTE_CALL("Destroy", RemoteNotification_CUSTOM_Destroy),
};

// These functions take no self, as the class is used only through static members; a notification,
// where there is one, is an ordinary argument.
const ScriptingInternalCall kNotificationServicesInternalCalls[] = {
    SERVICES_CALL("get_localNotificationCount", NotificationServices_Get_Custom_PropLocalNotificationCount),
    SERVICES_CALL("GetLocalNotification", NotificationServices_CUSTOM_GetLocalNotification),
    SERVICES_CALL("ScheduleLocalNotification", NotificationServices_CUSTOM_ScheduleLocalNotification),
    SERVICES_CALL("PresentLocalNotificationNow", NotificationServices_CUSTOM_PresentLocalNotificationNow),
    SERVICES_CALL("CancelLocalNotification", NotificationServices_CUSTOM_CancelLocalNotification),
    SERVICES_CALL("CancelAllLocalNotifications", NotificationServices_CUSTOM_CancelAllLocalNotifications),
    SERVICES_CALL("get_scheduledLocalNotifications", NotificationServices_Get_Custom_PropScheduledLocalNotifications),
    SERVICES_CALL("get_remoteNotificationCount", NotificationServices_Get_Custom_PropRemoteNotificationCount),
    SERVICES_CALL("GetRemoteNotification", NotificationServices_CUSTOM_GetRemoteNotification),
    SERVICES_CALL("ClearLocalNotifications", NotificationServices_CUSTOM_ClearLocalNotifications),
    SERVICES_CALL("ClearRemoteNotifications", NotificationServices_CUSTOM_ClearRemoteNotifications),
    SERVICES_CALL("RegisterForRemoteNotificationTypes", NotificationServices_CUSTOM_RegisterForRemoteNotificationTypes),
    SERVICES_CALL("UnregisterForRemoteNotifications", NotificationServices_CUSTOM_UnregisterForRemoteNotifications),
    SERVICES_CALL("get_enabledRemoteNotificationTypes", NotificationServices_Get_Custom_PropEnabledRemoteNotificationTypes),
    SERVICES_CALL("get_deviceToken", NotificationServices_Get_Custom_PropDeviceToken),
    SERVICES_CALL("get_registrationError", NotificationServices_Get_Custom_PropRegistrationError),
};

#undef LOCAL_CALL
#undef REMOTE_CALL
#undef SERVICES_CALL
} // namespace

std::span<const ScriptingInternalCall> GetLocalNotificationInternalCalls()
{
    // This span and the two below view constant static arrays, so callers may keep them and must
    // not free them.
    return kLocalNotificationInternalCalls;
}

std::span<const ScriptingInternalCall> GetRemoteNotificationInternalCalls()
{
    return kRemoteNotificationInternalCalls;
}

std::span<const ScriptingInternalCall> GetNotificationServicesInternalCalls()
{
    return kNotificationServicesInternalCalls;
}
