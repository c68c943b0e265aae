/*
 * Connects a level's navigation data to the crowd manager and changes single off-mesh connections
 * in that data's mesh. After loading, the settings resolve their reference, build the mesh if
 * needed and hand it over with its height maps. The connection setters share one helper that looks
 * the mesh up on each call, so no mesh pointer is kept here that could go stale.
 */
#include "Runtime/NavMesh/NavMeshSettings.h"

#include "External/NavLib/Mesh/Source/TiledNavMesh.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/NavMesh/CrowdManager.h"
#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/Serialize/ObjectTransfer.h"

NavMeshSettings::NavMeshSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode)
{
}

template <class TransferFunction>
void NavMeshSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_NavMesh, "m_NavMesh");
}

IMPLEMENT_OBJECT_SERIALIZE(NavMeshSettings)

void NavMeshSettings::SetNavMesh(NavMesh* navMesh)
{
    // Only the reference changes; the crowd manager keeps its current mesh until AfterLoad hands
    // over a new one.
    m_NavMesh = PPtr<NavMesh>(navMesh);
}

NavMesh* NavMeshSettings::GetNavMesh() const
{
    return m_NavMesh.Resolve();
}

void NavMeshSettings::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    // Mode 0 in a playing world leaves the crowd manager's mesh alone; mode 0 outside play and
    // other modes go on.
    if (mode == 0 && IsWorldPlaying())
        return;
    CrowdManager* manager = GetCrowdManager();
    if (manager == nullptr)
        return;
    NavMesh* navMesh = GetNavMesh();
    if (navMesh == nullptr)
    {
        // Passing null replaces a mesh set earlier, which would otherwise stay in use.
        manager->SetNavMesh(nullptr, nullptr);
        return;
    }
    // Awakened before the asset (a lower instance ID in the same file): build its mesh now; its
    // own after-load then keeps it.
    if (navMesh->GetNavMesh() == nullptr && !navMesh->GetMeshData().empty() && !navMesh->IsMeshBuiltFromCurrentData())
        navMesh->LoadNavMeshData();
    // The mesh can still be null here, for example when the asset's mesh data is empty.
    manager->SetNavMesh(navMesh->GetNavMesh(), &navMesh->GetHeightmaps());
}

namespace
{
template <class Operation>
NavStatus OnMesh(const NavMeshSettings& settings, Operation operation)
{
    NavMesh* navMesh = settings.GetNavMesh();
    TiledNavMesh* mesh = navMesh != nullptr ? navMesh->GetNavMesh() : nullptr;
    return mesh != nullptr ? operation(*mesh) : 0;
}
} // namespace

NavStatus NavMeshSettings::SetOffMeshLinkUserId(PolyRef ref, int instanceID)
{
    return OnMesh(*this, [&](TiledNavMesh& mesh) {
        // A negative ID wraps modulo 2^32: -2 is passed as 4294967294.
        return mesh.SetOffMeshConnectionUserId(ref, static_cast<std::uint32_t>(instanceID));
    });
}

NavStatus NavMeshSettings::SetOffMeshLinkActivated(PolyRef ref, bool activated)
{
    return OnMesh(*this, [&](TiledNavMesh& mesh) { return mesh.SetOffMeshConnectionActive(ref, activated); });
}

NavStatus NavMeshSettings::SetOffMeshLinkOccupied(PolyRef ref, bool occupied)
{
    return OnMesh(*this, [&](TiledNavMesh& mesh) { return mesh.SetOffMeshConnectionOccupied(ref, occupied); });
}

NavStatus NavMeshSettings::SetOffMeshLinkCostOverride(PolyRef ref, float cost)
{
    return OnMesh(*this, [&](TiledNavMesh& mesh) { return mesh.SetOffMeshConnectionCostOverride(ref, cost); });
}

NavMeshSettings* GetNavMeshSettings()
{
    GameManager* manager = GetManagerPtrFromContext(kNavMeshSettings);
    // The class ID is compared before the static_cast, and a manager of a different class counts
    // as none.
    return manager != nullptr && manager->GetClassID() == NavMeshSettings::GetClassIDStatic()
               ? static_cast<NavMeshSettings*>(manager)
               : nullptr;
}

void RegisterNavMeshSettingsClass()
{
    RegisterClassAfterBase<NavMeshSettings>(&RegisterLevelGameManagerClass, false);
    InstallCrowdManagerLoopHook();
}

void RegisterNavMeshSettingsCallbacks()
{
    RegisterClassCallbacks(NavMeshSettings::GetClassIDStatic(), &RegisterNavMeshSettingsClass, &CreateCrowdManager,
                           &DestroyCrowdManager);
}
