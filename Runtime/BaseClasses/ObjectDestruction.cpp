/*
 * Deletes objects and holds the reason why immediate destruction is refused. DestroySingleObject
 * and UnloadObjectByInstanceId drop the file identity through MakeUnpersistent, then reach
 * DeleteObject inside the creation lock that DeleteObjectLocked takes. The reason is only stored
 * and reported here: no delete function tests it, so that is left to callers.
 */
#include "Runtime/BaseClasses/ObjectDestruction.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PersistentObjectStore.h"

namespace
{
int s_ImmediateDestructionBlocked = 0;

void MakeUnpersistent(int instanceID, int mode)
{
    if (PersistentObjectStore* store = GetPersistentObjectStore())
        store->MakeObjectUnpersistent(instanceID, mode);
}
} // namespace

void DestroySingleObject(Object* object)
{
    if (object == nullptr)
        return;
    if (object->IsPersistent())
        MakeUnpersistent(object->GetInstanceID(), 1);
    DeleteObjectLocked(object);
}

void DeleteObject(Object* object)
{
    if (object == nullptr)
        return;
    // The label is read first, because the object's members are gone once the destructor has run.
    const MemoryLabel label = object->GetMemoryLabel();
    object->~Object();
    FreeWithLabel(object, label);
}

void DeleteObjectLocked(Object* object)
{
    ObjectCreationLock lock;
    DeleteObject(object);
}

void UnloadObjectByInstanceId(int instanceID)
{
    MakeUnpersistent(instanceID, 0);
    // An ID that is not loaded finds null, which DeleteObject ignores.
    DeleteObjectLocked(FindObjectByInstanceId(instanceID));
}

void SetImmediateDestructionBlocked(int reason)
{
    s_ImmediateDestructionBlocked = reason;
}

int GetImmediateDestructionBlocked()
{
    return s_ImmediateDestructionBlocked;
}

const char* GetImmediateDestructionBlockedMessage()
{
    if (s_ImmediateDestructionBlocked == kDestructionBlockedByAnimationEvent)
        return "Destroying object immediately is not permitted during animation event callbacks. You must use "
               "Destroy instead.";
    // Any reason other than the animation event gets this text, even 0.
    return "Destroying object immediately is not permitted during physics trigger and contact callbacks. You must use "
           "Destroy instead.";
}

bool IsImmediateDestructionBlocked()
{
    return s_ImmediateDestructionBlocked != 0;
}
