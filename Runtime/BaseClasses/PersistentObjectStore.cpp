/*
 * Keeps the one installed store, null at first; setting another deletes nothing.
 */
#include "Runtime/BaseClasses/PersistentObjectStore.h"

namespace
{
PersistentObjectStore* s_Store = nullptr;
} // namespace

PersistentObjectStore* GetPersistentObjectStore()
{
    return s_Store;
}

void SetPersistentObjectStore(PersistentObjectStore* store)
{
    s_Store = store;
}
