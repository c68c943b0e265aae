#pragma once

#include "Runtime/BaseClasses/LabelledAllocator.h"

#include <sparsehash/dense_hash_map>

#include <bit>
#include <cstdint>
#include <functional>
#include <utility>

class Object;

// Neighbouring IDs (a file's objects, objects created in a row) share cache lines and pages: an
// aligned group of 64 even IDs keeps its order within the group, and the groups are spread by a
// mix of the remaining bits, so no spacing of IDs (a file's local IDs choose some) piles groups
// onto one bucket. A fully random spread costs a memory miss on every insert and lookup of a load.
struct InstanceIDHash
{
    static constexpr unsigned kGroupBits = 6;

    size_t operator()(int instanceID) const
    {
        // The odd IDs go far from their even neighbours.
        const uint32_t value = std::rotr(static_cast<uint32_t>(instanceID), 1);
        uint32_t group = value >> kGroupBits;
        group ^= group >> 16;
        group *= 0x7FEB352Du;
        group ^= group >> 15;
        group *= 0x846CA68Bu;
        group ^= group >> 16;
        return (static_cast<size_t>(group) << kGroupBits) | (value & ((1u << kGroupBits) - 1));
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
