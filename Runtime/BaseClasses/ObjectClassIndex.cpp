#include "Runtime/BaseClasses/ObjectClassIndex.h"

#include <algorithm>

bool ObjectClassIndex::IsListed(const Object& object) const
{
    const int32_t slot = object.m_IndexSlot;
    const int32_t classID = object.m_IndexedClassID;
    if (slot < 0 || classID < 0 || static_cast<size_t>(classID) >= m_Lists.size())
        return false;
    const EntryList& list = m_Lists[static_cast<size_t>(classID)];
    // A slot from before Clear may name another object's entry.
    return static_cast<size_t>(slot) < list.size() && list[static_cast<size_t>(slot)].object == &object;
}

void ObjectClassIndex::Add(Object& object, int instanceID)
{
    if (IsListed(object))
        return;
    const int classID = object.GetClassID();
    // No class derives from a negative ID, so no search could find the object.
    if (classID < 0)
        return;
    if (static_cast<size_t>(classID) >= m_Lists.size())
        m_Lists.resize(static_cast<size_t>(classID) + 1);
    EntryList& list = m_Lists[static_cast<size_t>(classID)];
    object.m_IndexedClassID = classID;
    object.m_IndexSlot = static_cast<int32_t>(list.size());
    list.push_back(Entry{instanceID, &object});
}

void ObjectClassIndex::Remove(Object& object)
{
    const bool listed = IsListed(object);
    const int32_t slot = object.m_IndexSlot;
    const int32_t classID = object.m_IndexedClassID;
    object.m_IndexSlot = -1;
    object.m_IndexedClassID = -1;
    if (!listed)
        return;
    EntryList& list = m_Lists[static_cast<size_t>(classID)];
    if (static_cast<size_t>(slot) + 1 != list.size())
    {
        list[static_cast<size_t>(slot)] = list.back();
        list[static_cast<size_t>(slot)].object->m_IndexSlot = slot;
    }
    list.pop_back();
}

void ObjectClassIndex::CollectDerived(int classID, std::vector<Entry>& out, bool sorted) const
{
    const size_t first = out.size();
    ForEachDerivedList(classID, [&](const EntryList& list) { out.insert(out.end(), list.begin(), list.end()); });
    if (!sorted)
        return;
    // A class's list is in creation order until a removal swaps an entry in, and objects made at
    // run time get ever lower IDs: often one of the two orders already.
    const auto begin = out.begin() + static_cast<std::ptrdiff_t>(first);
    const auto byID = [](const Entry& a, const Entry& b) { return a.instanceID < b.instanceID; };
    if (std::is_sorted(begin, out.end(), byID))
        return;
    if (std::is_sorted(begin, out.end(), [](const Entry& a, const Entry& b) { return a.instanceID > b.instanceID; }))
        std::reverse(begin, out.end());
    else
        std::sort(begin, out.end(), byID);
}

void ObjectClassIndex::Clear()
{
    ClassLists().swap(m_Lists);
}

ObjectClassIndex& GetObjectClassIndex()
{
    // Never destroyed: objects may outlive every static destructor.
    static ObjectClassIndex* index = new ObjectClassIndex();
    return *index;
}
