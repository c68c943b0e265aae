#pragma once

#include "Runtime/BaseClasses/LabelledAllocator.h"

#include <cstddef>
#include <vector>

class Object;

// Objects whose AfterLoad is still to run, filed by class so that the hooks run list by list:
// other objects, rigid bodies, game objects and components, terrain data, script behaviours.
class AfterLoadQueue
{
public:
    struct Entry
    {
        int instanceID;
        int classID;
    };
    using EntryList = std::vector<Entry, LabelledAllocator<Entry>>;

    enum ListIndex
    {
        kOther = 0,
        kRigidbody,
        kGameObjectAndComponents,
        kTerrainData,
        kMonoBehaviour,
        kListCount
    };

    AfterLoadQueue();
    ~AfterLoadQueue();

    void Init();
    void Reserve(size_t count);
    void Add(Object* object);
    // Hooks in list order; entries whose object is gone (or ID 0) are skipped.
    void AwakeAll(int mode);
    // Each list sorted by instance ID first (not stable).
    void SortAndAwakeAll(int mode);

    const EntryList& GetList(ListIndex index) const { return m_Lists[index]; }

private:
    EntryList m_Lists[kListCount];
};

void InvokeAfterLoad(Object& object, int mode);
