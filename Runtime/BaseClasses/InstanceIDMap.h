#pragma once

#include "Runtime/BaseClasses/LabelledAllocator.h"

#include <sparsehash/dense_hash_map>

#include <cstdint>
#include <functional>
#include <utility>

class Object;

// Robert Jenkins' 32-bit integer hash.
struct InstanceIDHash
{
    size_t operator()(int instanceID) const
    {
        uint32_t a = static_cast<uint32_t>(instanceID);
        a = (a + 0x7ED55D16u) + (a << 12);
        a = (a ^ 0xC761C23Cu) ^ (a >> 19);
        a = (a + 0x165667B1u) + (a << 5);
        a = (a + 0xD3A2646Cu) ^ (a << 9);
        a = (a + 0xFD7046C5u) + (a << 3);
        a = (a ^ 0xB55A4F09u) ^ (a >> 16);
        return a;
    }
};

using InstanceIDToObjectMap = google::dense_hash_map<int, Object*, InstanceIDHash, std::equal_to<int>,
                                                     LabelledAllocator<std::pair<const int, Object*>>>;

constexpr int kInstanceIDMapEmptyKey = -1;
constexpr int kInstanceIDMapDeletedKey = -2;
constexpr size_t kInstanceIDMapInitialSize = 0x20000;

// The process-wide map; null before Object::InitializeAllClasses and after class cleanup.
// Guarded by the object-creation lock, except for lookups on the main thread.
InstanceIDToObjectMap* GetInstanceIDMap();
void CreateInstanceIDMap();
void DestroyInstanceIDMap();

// Entries taken out of the map so far (objects destroyed). A caller keeping raw pointers across
// code that may destroy objects compares two readings instead of looking every pointer up again.
std::uint64_t GetInstanceIDMapRemovalCount();
void CountInstanceIDMapRemoval();

// Lookups without a load. The unlocked ones are for the main thread.
Object* FindObjectByInstanceId(int instanceID);
Object* LookupInstanceIdMap(int instanceID);
Object* FindObjectByInstanceIdLocked(int instanceID);
// Null for IDs <= 0; else the persistent manager reads the object from its file.
Object* LoadObjectByInstanceId(int instanceID);
// Found, or loaded for a positive ID.
Object* GetObjectByInstanceIdThreadSafe(int instanceID);
// Zeroes every ID that names an object in memory.
void ClearIdsOfLiveObjects(int* instanceIDs, int count);
bool IsObjectAvailableForInstanceId(int instanceID);
