#pragma once

#include "Runtime/BaseClasses/LabelledAllocator.h"
#include "Runtime/BaseClasses/Object.h"

#include <vector>

// The objects of the instance-ID map listed by class ID, so that a search by class visits only
// the lists of the classes derived from the one asked for instead of the whole map. An object
// keeps its class list and slot, which makes removal a swap with the list's last entry. Guarded
// like the map: changes under the object-creation lock, reads on the main thread.
class ObjectClassIndex
{
public:
    struct Entry
    {
        int instanceID;
        Object* object;
    };
    using EntryList = std::vector<Entry, LabelledAllocator<Entry>>;

    // The object enters under its instance ID (the key the map files it under); an object that
    // is already listed is not listed twice.
    void Add(Object& object, int instanceID);
    // Nothing for an object that is not listed.
    void Remove(Object& object);
    // Forgets every list; objects still alive keep stale slots, which no longer match and are
    // ignored (such an object can be added again).
    void Clear();

    // Calls visit(const EntryList&) for each non-empty list of a class derived from classID
    // (the class itself included), in ascending class-ID order.
    template <class Visit>
    void ForEachDerivedList(int classID, Visit&& visit) const;
    // The entries of every class derived from classID appended to out, ascending by instance ID
    // when sorted. Callers that need the objects avoid one map lookup per candidate this way.
    void CollectDerived(int classID, std::vector<Entry>& out, bool sorted) const;

    // The class an object is listed under, which is its own class (taken once it was made);
    // -1 while it is not listed.
    static int ListedClassID(const Object& object) { return object.m_IndexedClassID; }

private:
    bool IsListed(const Object& object) const;

    using ClassLists = std::vector<EntryList, LabelledAllocator<EntryList>>;
    ClassLists m_Lists;
};

ObjectClassIndex& GetObjectClassIndex();

// Object::IsDerivedFrom for hot paths: a listed object's class is read from its listing, so only
// an object outside the map costs the virtual call.
inline bool IsObjectDerivedFrom(const Object& object, int classID)
{
    const int listed = ObjectClassIndex::ListedClassID(object);
    return listed >= 0 ? Object::IsClassDerivedFrom(listed, classID) : object.IsDerivedFrom(classID);
}

template <class Visit>
void ObjectClassIndex::ForEachDerivedList(int classID, Visit&& visit) const
{
    const int count = static_cast<int>(m_Lists.size());
    for (int listClassID = 0; listClassID < count; ++listClassID)
    {
        const EntryList& list = m_Lists[static_cast<size_t>(listClassID)];
        if (!list.empty() && Object::IsClassDerivedFrom(listClassID, classID))
            visit(list);
    }
}
