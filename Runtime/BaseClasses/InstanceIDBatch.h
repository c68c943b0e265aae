#pragma once

#include <cstddef>

class Object;

// Enters objects read on the loading thread (null entries skipped) in the instance-ID map under
// one hold of the object-creation lock, with room for all of them made first. All or nothing:
// false, with none entered, when the map is missing or an object's ID cannot be stored (0 or one
// of the map's reserved keys).
bool RegisterInstanceIDBatch(Object* const* objects, size_t count);

// A hint that the ID is about to be entered or looked up: starts fetching its place in the
// instance-ID map. Does nothing off the main thread, whose lookups alone go without the lock.
void PrefetchInstanceIDMapSlot(int instanceID);
// The same for two IDs, with one look at the thread.
void PrefetchInstanceIDMapSlots(int first, int second);
// The same for a holder of the object-creation lock, on any thread.
void PrefetchInstanceIDMapSlotLocked(int instanceID);
