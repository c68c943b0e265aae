#pragma once

#include "Runtime/BaseClasses/InstanceIDTable.h"

#include <cstdint>

class Object;

using InstanceIDToObjectMap = InstanceIDTable;

constexpr int kInstanceIDMapEmptyKey = InstanceIDTable::kEmptyKey;
// Never entered either: it marked erased entries once, and IDs refused then stay refused.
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
