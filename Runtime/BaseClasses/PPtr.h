#pragma once

#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PersistentObjectStore.h"

#include <cstdint>
#include <string>

// Plain resolution: 0 gives null without asking the loader; an ID not in the map is loaded
// when it is positive.
inline Object* InstanceIdToObject(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* object = FindObjectByInstanceId(instanceID))
        return object;
    return LoadObjectByInstanceId(instanceID);
}

inline Object* PPtrToAnyObject(int instanceID)
{
    return InstanceIdToObject(instanceID);
}

// Typed resolution; an object of another class resolves to null rather than to a wrong type.
template <class T>
T* PPtrToObject(int instanceID)
{
    Object* object = InstanceIdToObject(instanceID);
    if (object == nullptr || !object->IsDerivedFrom(T::GetClassIDStatic()))
        return nullptr;
    return static_cast<T*>(object);
}

// Persistent pointer: the instance ID of the referenced object, resolved on each dereference.
template <class T>
class PPtr
{
public:
    PPtr() = default;
    PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : 0) {}
    static PPtr FromInstanceID(int instanceID)
    {
        PPtr p;
        p.m_InstanceID = instanceID;
        return p;
    }

    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }
    // Also live in memory for IDs the map holds, so no load is needed to answer.
    bool IsNull() const { return m_InstanceID == 0; }

    T* Resolve() const { return PPtrToObject<T>(m_InstanceID); }
    operator T*() const { return Resolve(); }
    T* operator->() const { return Resolve(); }
    T& operator*() const { return *Resolve(); }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }
    bool operator<(const PPtr& other) const { return m_InstanceID < other.m_InstanceID; }

    // "PPtr<" + class name + ">", built once per class.
    static const std::string& GetTypeString()
    {
        static const std::string name = std::string("PPtr<") + T::GetClassStringStatic() + ">";
        return name;
    }

private:
    int m_InstanceID = 0;
};

// Cached slot: either a resolved object pointer (bit 0 clear, null for none) or an unresolved
// instance ID tagged with bit 0. Instance IDs are even and objects at least 2-aligned, so one
// pointer-wide word holds either form.
using TaggedObjectSlot = uintptr_t;

inline TaggedObjectSlot MakeTaggedInstanceID(int instanceID)
{
    return instanceID == 0 ? 0 : static_cast<TaggedObjectSlot>(static_cast<intptr_t>(instanceID | 1));
}

inline bool IsTaggedInstanceID(TaggedObjectSlot slot)
{
    return (slot & 1u) != 0;
}

inline int TaggedSlotInstanceID(TaggedObjectSlot slot)
{
    return static_cast<int>(static_cast<intptr_t>(slot & ~static_cast<TaggedObjectSlot>(1)));
}

Object* ResolveTaggedInstanceIdSlow(TaggedObjectSlot& slot);

// Resolves a tagged ID in place (the slot then holds the object, or null when it is gone).
inline Object* ResolveTaggedInstanceId(TaggedObjectSlot& slot)
{
    if (!IsTaggedInstanceID(slot))
        return reinterpret_cast<Object*>(slot);
    return ResolveTaggedInstanceIdSlow(slot);
}

inline Object* PPtrResolveCached(TaggedObjectSlot& slot)
{
    return ResolveTaggedInstanceId(slot);
}

// A cached persistent pointer for the hottest links (a component's game object, a game
// object's components, transform parents and children).
template <class T>
class CachedPPtr
{
public:
    CachedPPtr() = default;
    CachedPPtr(T* object) : m_Slot(reinterpret_cast<TaggedObjectSlot>(static_cast<Object*>(object))) {}

    void SetInstanceID(int instanceID) { m_Slot = MakeTaggedInstanceID(instanceID); }
    int GetInstanceID() const
    {
        if (IsTaggedInstanceID(m_Slot))
            return TaggedSlotInstanceID(m_Slot);
        const Object* object = reinterpret_cast<const Object*>(m_Slot);
        return object != nullptr ? object->GetInstanceID() : 0;
    }
    bool IsResolved() const { return !IsTaggedInstanceID(m_Slot); }
    TaggedObjectSlot GetSlot() const { return m_Slot; }

    T* Resolve()
    {
        if (IsTaggedInstanceID(m_Slot))
        {
            Object* object = ResolveTaggedInstanceIdSlow(m_Slot);
            if (object != nullptr && !object->IsDerivedFrom(T::GetClassIDStatic()))
                m_Slot = 0;
        }
        return static_cast<T*>(reinterpret_cast<Object*>(m_Slot));
    }
    operator T*() { return Resolve(); }
    T* operator->() { return Resolve(); }

private:
    TaggedObjectSlot m_Slot = 0;
};

// Translation between instance IDs and the file-local form of the file being read; 0 and
// (0, 0) without a persistent manager.
void LocalIdentifierToInstanceId(const LocalSerializedObjectIdentifier& local, int& instanceID);
// For a reference declared to hold declaredClassID: 0 when the file shows it cannot.
void LocalIdentifierToInstanceId(const LocalSerializedObjectIdentifier& local, int& instanceID, int declaredClassID);
void InstanceIdToLocalIdentifier(int instanceID, LocalSerializedObjectIdentifier& local);
