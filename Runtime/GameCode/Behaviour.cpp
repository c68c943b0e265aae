/*
 * Keeps a behaviour's place in the update lists in step with its enabled flag and the active state
 * of its game object. Loading, enabling and deactivating all end in UpdateEnabledState, which
 * compares the wanted state with m_IsAdded and calls the list hooks only on a change. Class
 * registration also supplies the callbacks that create and destroy the update managers.
 */
#include "Runtime/GameCode/Behaviour.h"

#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
constexpr int kEnabledMetaFlags = 0x101;
} // namespace

Behaviour::Behaviour(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode), m_Enabled(1), m_IsAdded(0)
{
}

template <class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kEnabledMetaFlags);
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(Behaviour)

void Behaviour::UpdateEnabledState(bool active)
{
    const bool shouldRun = active && m_Enabled != 0;
    // An unchanged state ends here, so loading an active, enabled behaviour twice calls
    // AddToUpdateLists once.
    if (shouldRun == (m_IsAdded != 0))
        return;
    // Stored first: the list hooks may re-enter (a Start scheduled from AddToUpdateLists can
    // disable the behaviour) and must see the decision already made.
    m_IsAdded = shouldRun ? 1 : 0;
    if (shouldRun)
        AddToUpdateLists();
    else
        RemoveFromUpdateLists();
}

void Behaviour::SetEnabled(bool enabled)
{
    if ((m_Enabled != 0) == enabled)
        return;
    m_Enabled = enabled ? 1 : 0;
    UpdateEnabledState(IsActive());
}

void Behaviour::AfterLoad(int mode)
{
    Component::AfterLoad(mode);
    // Loading can change m_Enabled without going through SetEnabled, so list membership is worked
    // out again.
    UpdateEnabledState(IsActive());
}

void Behaviour::Deactivate(int)
{
    UpdateEnabledState(false);
}

void RegisterBehaviourClass()
{
    RegisterClassAfterBase<Behaviour>(&RegisterComponentClass, true);
}

void RegisterBehaviourCallbacks()
{
    RegisterClassCallbacks(Behaviour::GetClassIDStatic(), &RegisterBehaviourClass, &CreateBehaviourManagers,
                           &DestroyBehaviourManagers);
}
