/*
 * Links a component to one baked off-mesh connection, addressed by a polygon reference. Loading
 * pushes the stored state into the mesh through the level's navigation settings, and the setters
 * forward later changes the same way. The component's own fields hold the wanted state, so it is
 * kept even when no settings exist to receive it.
 */
#include "Runtime/NavMesh/OffMeshLink.h"

#include "External/NavLib/Mesh/Source/TiledNavMesh.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/NavMesh/CrowdManager.h"
#include "Runtime/NavMesh/NavMeshSettings.h"
#include "Runtime/Serialize/ObjectTransfer.h"

OffMeshLink::OffMeshLink(MemoryLabel label, ObjectCreationMode mode) : Tovak::Component(label, mode)
{
}

template <class TransferFunction>
void OffMeshLink::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_End, "m_End");
    transfer.Transfer(m_NavPolyRef, "m_NavPolyRef", kMetaFlagHidden);
    transfer.Transfer(m_CostOverride, "m_CostOverride");
    transfer.Align();
    transfer.Transfer(m_BiDirectional, "m_BiDirectional");
    transfer.Transfer(m_Activated, "m_Activated");
}

IMPLEMENT_OBJECT_SERIALIZE(OffMeshLink)

void OffMeshLink::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    // Without a baked reference there is no connection to claim.
    if (m_NavPolyRef == kNotBaked)
        return;
    NavMeshSettings* settings = GetNavMeshSettings();
    if (settings == nullptr)
        return;
    settings->SetOffMeshLinkUserId(m_NavPolyRef, GetInstanceID());
    // Occupancy is not among the serialized fields, so a loaded link starts out free.
    settings->SetOffMeshLinkOccupied(m_NavPolyRef, false);
    settings->SetOffMeshLinkActivated(m_NavPolyRef, m_Activated);
    settings->SetOffMeshLinkCostOverride(m_NavPolyRef, m_CostOverride);
}

void OffMeshLink::SetActivated(bool activated)
{
    if (activated == m_Activated)
        return;
    // Without settings only the field changes; a later AfterLoad passes the stored value on.
    if (NavMeshSettings* settings = GetNavMeshSettings())
        settings->SetOffMeshLinkActivated(m_NavPolyRef, activated);
    m_Activated = activated;
}

void OffMeshLink::SetCostOverride(float cost)
{
    // A NaN compares unequal to itself, so it is forwarded on every call.
    if (cost == m_CostOverride)
        return;
    if (NavMeshSettings* settings = GetNavMeshSettings())
        settings->SetOffMeshLinkCostOverride(m_NavPolyRef, cost);
    m_CostOverride = cost;
}

Transform* OffMeshLink::GetStart() const
{
    return m_Start.Resolve();
}

Transform* OffMeshLink::GetEnd() const
{
    return m_End.Resolve();
}

void OffMeshLink::SetStart(Transform* start)
{
    m_Start = PPtr<Transform>(start);
}

void OffMeshLink::SetEnd(Transform* end)
{
    m_End = PPtr<Transform>(end);
}

bool OffMeshLink::GetOccupied() const
{
    // Reads the crowd manager's mesh, whereas the setters write through the mesh of the settings'
    // data.
    const CrowdManager* manager = GetCrowdManager();
    const TiledNavMesh* mesh = manager != nullptr ? manager->GetNavMesh() : nullptr;
    std::uint16_t flags = 0;
    // The flags count only if the lookup succeeded; a reference the mesh rejects reads as not
    // occupied.
    if (mesh == nullptr || NavStatusFailed(mesh->GetOffMeshConnectionFlags(m_NavPolyRef, &flags)))
        return false;
    return (flags & kOffMeshOccupied) != 0;
}

void RegisterOffMeshLinkClass()
{
    RegisterClassAfterBase<OffMeshLink>(&RegisterComponentClass, false);
}

void RegisterOffMeshLinkCallbacks()
{
    RegisterClassCallbacks(OffMeshLink::GetClassIDStatic(), &RegisterOffMeshLinkClass, nullptr, nullptr);
}
