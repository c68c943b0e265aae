#pragma once

#include "External/NavLib/Mesh/Source/NavMeshTypes.h"
#include "External/NavLib/Mesh/Source/NavStatus.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"

class NavMesh;

// The level's navigation settings (class 196, manager-table slot 22): which navigation data the
// level uses. Its after-load hands that data's mesh to the crowd manager.
class NavMeshSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(NavMeshSettings, LevelGameManager, 196)
    DECLARE_OBJECT_SERIALIZE()
public:
    NavMeshSettings(MemoryLabel label, ObjectCreationMode mode);

    void AfterLoad(int mode) override;

    // Loaded on first use; null without one.
    NavMesh* GetNavMesh() const;
    void SetNavMesh(NavMesh* navMesh);

    // The connection operations on the data's mesh; 0 and no change without data or mesh.
    NavStatus SetOffMeshLinkUserId(PolyRef ref, int instanceID);
    NavStatus SetOffMeshLinkActivated(PolyRef ref, bool activated);
    NavStatus SetOffMeshLinkOccupied(PolyRef ref, bool occupied);
    NavStatus SetOffMeshLinkCostOverride(PolyRef ref, float cost);

private:
    PPtr<NavMesh> m_NavMesh;
};

// Null when the level has none.
NavMeshSettings* GetNavMeshSettings();

void RegisterNavMeshSettingsClass();
void RegisterNavMeshSettingsCallbacks();
