#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>

class Behaviour;

// The node by which a behaviour sits in one update list; it unlinks itself when destroyed, so a
// behaviour freed during a pass never leaves a dangling link behind.
using ListNode = LinkedListElement<Behaviour>;

// A component that can be switched on and off and that, while enabled on an active game object,
// sits in the update lists its concrete class chooses.
class Behaviour : public Tovak::Component
{
    DECLARE_OBJECT_CLASS(Behaviour, Tovak::Component, 8)
    DECLARE_OBJECT_SERIALIZE()
public:
    Behaviour(MemoryLabel label, ObjectCreationMode mode);

    void AfterLoad(int mode) override;
    // Leaves the lists whatever the mode; the game object keeps m_Enabled.
    void Deactivate(int mode) override;

    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void SetEnabled(bool enabled);
    virtual void AddToUpdateLists() = 0;
    virtual void RemoveFromUpdateLists() = 0;

    bool GetEnabled() const { return m_Enabled != 0; }
    bool IsAddedToManager() const { return m_IsAdded != 0; }
    void UpdateEnabledState(bool active);

private:
    uint8_t m_Enabled;
    uint8_t m_IsAdded;
};

void RegisterBehaviourClass();
void RegisterBehaviourCallbacks();
