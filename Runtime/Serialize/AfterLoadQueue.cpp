/*
 * Collects the instance IDs of objects and later runs their AfterLoad hooks, one class group after
 * another. Add picks the list, and AwakeAll walks the lists in ListIndex order, turning each ID
 * back into an object just before its hook. Running the hooks leaves the lists filled, so Init
 * must come before the queue is used for a new batch.
 */
#include "Runtime/Serialize/AfterLoadQueue.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"

#include <algorithm>

namespace
{
constexpr int kGameObjectClassID = 1;
constexpr int kComponentClassID = 2;
constexpr int kRigidbodyClassID = 54;
constexpr int kMonoBehaviourClassID = 114;
constexpr int kTerrainDataClassID = 156;
} // namespace

AfterLoadQueue::AfterLoadQueue()
    : m_Lists{EntryList(LabelledAllocator<Entry>(kMemSerialization)), EntryList(LabelledAllocator<Entry>(kMemSerialization)),
              EntryList(LabelledAllocator<Entry>(kMemSerialization)), EntryList(LabelledAllocator<Entry>(kMemSerialization)),
              EntryList(LabelledAllocator<Entry>(kMemSerialization))}
{
}

AfterLoadQueue::~AfterLoadQueue() = default;

void AfterLoadQueue::Init()
{
    for (EntryList& list : m_Lists)
        list.clear();
}

void AfterLoadQueue::Reserve(size_t count)
{
    // Each list gets room for the full count, because the split between classes is not known yet.
    for (EntryList& list : m_Lists)
        list.reserve(count);
}

void AfterLoadQueue::Add(Object* object)
{
    if (object == nullptr)
    {
        // A null object still takes an entry; its ID 0 makes AwakeAll pass over it.
        m_Lists[kOther].push_back({0, -1});
        return;
    }
    const int classID = object->GetClassID();
    ListIndex list = kOther;
    // The exact class IDs are tested before the component test, so a class with its own list goes
    // there even when it derives from component.
    if (classID == kMonoBehaviourClassID)
        list = kMonoBehaviour;
    else if (classID == kTerrainDataClassID)
        list = kTerrainData;
    else if (classID == kRigidbodyClassID)
        list = kRigidbody;
    else if (classID == kGameObjectClassID || Object::IsDerivedFromClass(*object, kComponentClassID))
        list = kGameObjectAndComponents;
    m_Lists[list].push_back({object->GetInstanceID(), classID});
}

void AfterLoadQueue::AwakeAll(int mode)
{
    for (EntryList& list : m_Lists)
    {
        // By index: a hook may queue more objects.
        for (size_t i = 0; i < list.size(); ++i)
        {
            // Copied out first, since a hook that queues objects can reallocate the list. Objects
            // added to this list or a later one still run in this pass.
            const int instanceID = list[i].instanceID;
            if (instanceID == 0)
                continue;
            if (Object* object = PPtrToAnyObject(instanceID))
                InvokeAfterLoad(*object, mode);
        }
    }
}

void AfterLoadQueue::SortAndAwakeAll(int mode)
{
    const auto byID = [](const Entry& a, const Entry& b) { return a.instanceID < b.instanceID; };
    // A file's objects mostly arrive in ID order already.
    for (EntryList& list : m_Lists)
        if (!std::is_sorted(list.begin(), list.end(), byID))
            std::sort(list.begin(), list.end(), byID);
    AwakeAll(mode);
}

void InvokeAfterLoad(Object& object, int mode)
{
    object.AfterLoad(mode);
}
