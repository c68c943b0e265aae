/*
 * Finds objects by instance ID in one process-wide map and turns to the persistent store for those
 * not in memory. Lookups here go through FindObjectByInstanceId, which takes no lock itself: the
 * main thread calls it directly, other threads use the locked form. Before the map is created and
 * after it is destroyed, lookups give null and prefetches do nothing. Conversions between
 * file-local identifiers and IDs go straight to the store, and give 0 or a default identifier
 * without one.
 */
#include "Runtime/BaseClasses/InstanceIDMap.h"

#include "Runtime/BaseClasses/InstanceIDBatch.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectClassIndex.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PersistentObjectStore.h"
#include "Runtime/Threads/Thread.h"

#include <atomic>
#include <memory>

namespace
{
InstanceIDToObjectMap* s_InstanceIDMap = nullptr;
// Written under the object-creation lock, read without it on the main thread.
std::atomic<std::uint64_t> s_Removals{0};
} // namespace

std::uint64_t GetInstanceIDMapRemovalCount()
{
    // Relaxed order keeps the count itself atomic but orders no other memory, so a reading does
    // not show that another thread's map change is visible.
    return s_Removals.load(std::memory_order_relaxed);
}

void CountInstanceIDMapRemoval()
{
    s_Removals.fetch_add(1, std::memory_order_relaxed);
}

InstanceIDToObjectMap* GetInstanceIDMap()
{
    return s_InstanceIDMap;
}

void CreateInstanceIDMap()
{
    if (s_InstanceIDMap != nullptr)
        return;
    // The map never shrinks: a level's objects are destroyed and the next level's created at
    // the same rate, and a map shrunk in between grows back through every doubling.
    s_InstanceIDMap = new InstanceIDToObjectMap(kInstanceIDMapInitialSize);
}

void DestroyInstanceIDMap()
{
    // The map holds raw pointers, so deleting it destroys no object.
    delete s_InstanceIDMap;
    // Null makes later lookups return null instead of reading freed buckets, and lets
    // CreateInstanceIDMap make a new map.
    s_InstanceIDMap = nullptr;
    GetObjectClassIndex().Clear();
}

Object* FindObjectByInstanceId(int instanceID)
{
    // The map's reserved keys must never reach find().
    if (s_InstanceIDMap == nullptr || instanceID == kInstanceIDMapEmptyKey || instanceID == kInstanceIDMapDeletedKey)
        return nullptr;
    InstanceIDToObjectMap::const_iterator found = s_InstanceIDMap->find(instanceID);
    return found != s_InstanceIDMap->end() ? found->second : nullptr;
}

// Only the bucket's address is computed, so a reserved key does no harm here, but the map must not
// grow meanwhile, since growth replaces the bucket array.
void PrefetchInstanceIDMapSlotLocked(int instanceID)
{
    if (s_InstanceIDMap == nullptr)
        return;
    // The key's first probe: the hash spreads groups of IDs over a table far larger than the cache.
    __builtin_prefetch(s_InstanceIDMap->HomeBucket(instanceID), 1);
}

void PrefetchInstanceIDMapSlot(int instanceID)
{
    // Other threads change the map only under the lock, which the main thread's lookups go without.
    if (IsCurrentThread(Thread::mainThreadId))
        PrefetchInstanceIDMapSlotLocked(instanceID);
}

void PrefetchInstanceIDMapSlots(int first, int second)
{
    if (IsCurrentThread(Thread::mainThreadId))
    {
        PrefetchInstanceIDMapSlotLocked(first);
        PrefetchInstanceIDMapSlotLocked(second);
    }
}

Object* LookupInstanceIdMap(int instanceID)
{
    return FindObjectByInstanceId(instanceID);
}

Object* FindObjectByInstanceIdLocked(int instanceID)
{
    // Held until the lookup is done; it does not keep the object alive afterwards.
    ObjectCreationLock lock;
    return FindObjectByInstanceId(instanceID);
}

Object* LoadObjectByInstanceId(int instanceID)
{
    if (instanceID <= 0)
        return nullptr;
    PersistentObjectStore* store = GetPersistentObjectStore();
    return store != nullptr ? store->LoadObject(instanceID) : nullptr;
}

Object* GetObjectByInstanceIdThreadSafe(int instanceID)
{
    if (IsCurrentThread(Thread::mainThreadId))
        return PPtrToAnyObject(instanceID);
    if (Object* object = FindObjectByInstanceIdLocked(instanceID))
        return object;
    // Tested after the lookup because an ID such as -10 can name an object in memory but is not
    // loaded from a file.
    if (instanceID <= 0)
        return nullptr;
    PersistentObjectStore* store = GetPersistentObjectStore();
    return store != nullptr ? store->LoadObjectThreaded(instanceID) : nullptr;
}

void ClearIdsOfLiveObjects(int* instanceIDs, int count)
{
    // With only 6 in memory, {4, 6, 8} becomes {4, 0, 8}.
    for (int i = 0; i < count; ++i)
        if (FindObjectByInstanceId(instanceIDs[i]) != nullptr)
            instanceIDs[i] = 0;
}

bool IsObjectAvailableForInstanceId(int instanceID)
{
    if (FindObjectByInstanceId(instanceID) != nullptr)
        return true;
    PersistentObjectStore* store = GetPersistentObjectStore();
    return store != nullptr && store->IsObjectAvailable(instanceID);
}

Object* ResolveTaggedInstanceIdSlow(TaggedObjectSlot& slot)
{
    // The ID shares the slot with the pointer, so it is read before the slot is overwritten; when
    // no object comes back, null replaces the ID.
    Object* object = InstanceIdToObject(TaggedSlotInstanceID(slot));
    slot = reinterpret_cast<TaggedObjectSlot>(object);
    return object;
}

void LocalIdentifierToInstanceId(const LocalSerializedObjectIdentifier& local, int& instanceID)
{
    PersistentObjectStore* store = GetPersistentObjectStore();
    instanceID = store != nullptr ? store->FileLocalToInstanceID(local) : 0;
}

void LocalIdentifierToInstanceId(const LocalSerializedObjectIdentifier& local, int& instanceID, int declaredClassID)
{
    PersistentObjectStore* store = GetPersistentObjectStore();
    instanceID = store != nullptr ? store->FileLocalToInstanceIDOfClass(local, declaredClassID) : 0;
}

void InstanceIdToLocalIdentifier(int instanceID, LocalSerializedObjectIdentifier& local)
{
    PersistentObjectStore* store = GetPersistentObjectStore();
    local = store != nullptr ? store->InstanceIDToFileLocal(instanceID) : LocalSerializedObjectIdentifier();
}
