/*
 * Records objects reported as broken, one entry per ID. When a new entry's object is found, an
 * observer on it removes the entry as the object announces its destruction. The observer carries
 * the list's address, so a list passed in must outlive that registration.
 */
#include "Runtime/BaseClasses/InvalidObjectList.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectNotifications.h"
#include "Runtime/BaseClasses/PPtr.h"

#include <algorithm>

namespace
{
void OnInvalidObjectDestroyed(Object* target, void* userData)
{
    if (target != nullptr)
        RemoveInvalidObject(*static_cast<InvalidObjectList*>(userData), target->GetInstanceID());
}
} // namespace

InvalidObjectList& GetInvalidObjectList()
{
    // Never deleted, so observers holding its address stay valid during exit.
    static InvalidObjectList* list = new InvalidObjectList();
    return *list;
}

void AddInvalidObject(InvalidObjectList& list, int instanceID, const char* reason)
{
    const bool known = std::any_of(list.begin(), list.end(),
                                   [instanceID](const InvalidObjectRecord& r) { return r.instanceID == instanceID; });
    // The first reason stays, and no second observer is added.
    if (known)
        return;
    list.push_back({instanceID, reason != nullptr ? reason : ""});
    ObjectNotifications* notifications = GetObjectNotifications();
    if (notifications == nullptr)
        return;
    if (Object* object = InstanceIdToObject(instanceID))
        notifications->AddObserver("OnDestroyedComponent", &OnInvalidObjectDestroyed, &list, object);
}

void RemoveInvalidObject(InvalidObjectList& list, int instanceID)
{
    list.remove_if([instanceID](const InvalidObjectRecord& r) { return r.instanceID == instanceID; });
}
