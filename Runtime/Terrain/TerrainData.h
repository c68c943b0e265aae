#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Graphics/Heightmap/Heightmap.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/TreeDatabase.h"

#include <set>

// The argument of "OnTerrainChanged": what changed in a terrain data asset.
enum TerrainChangedFlags
{
    kHeightsChanged = 1,
    kTreesChanged = 2,
    kHeightsChangedDelayedLOD = 4,
    kPrototypesChanged = 8,
    kDetailLayersChanged = 16,
    kDataWillBeDestroyed = 256,
};

// The steps of the two after-loads, as the test observer hears them.
enum TerrainDataStep
{
    kStepSplatRecalculateBasemapUnregistered,
    kStepDetailSetPrototypesDirty,
    kStepDetailSetupPreloadTextureAtlas,
    kStepSplatAfterLoad,
    kStepDetailUpdatePrototypesIfDirty,
    kStepTreeRefreshPrototypes,
    kStepHeightmapRebuildHeightField,
    kStepSplatRegisterBasemap,
    kStepSplatRecalculateBasemapIfDirty,
};

// The terrain asset (class 156): heightmap, splat layers, detail objects and trees, and the game
// objects that use it, which hear of its changes through "OnTerrainChanged".
class TerrainData : public NamedObject
{
    DECLARE_OBJECT_CLASS(TerrainData, NamedObject, 156)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Tests listen to every instance: the steps in order, and the flags before users hear them.
    class Observer
    {
    public:
        virtual ~Observer() = default;
        virtual void OnStep(TerrainData& data, TerrainDataStep step) = 0;
        virtual void OnNotifyUsers(TerrainData& data, int flags) = 0;
    };
    // The previous observer; null removes it. Read from the loading thread too.
    static Observer* SetObserver(Observer* observer);

    TerrainData(MemoryLabel label, ObjectCreationMode mode);
    ~TerrainData() override;

    void AfterLoad(int mode) override;
    void AfterLoadOnLoadingThread() override;

    SplatDatabase& GetSplatDatabase() { return m_SplatDatabase; }
    const SplatDatabase& GetSplatDatabase() const { return m_SplatDatabase; }
    TreeDatabase& GetTreeDatabase() { return m_TreeDatabase; }
    const TreeDatabase& GetTreeDatabase() const { return m_TreeDatabase; }
    DetailDatabase& GetDetailDatabase() { return m_DetailDatabase; }
    const DetailDatabase& GetDetailDatabase() const { return m_DetailDatabase; }
    Heightmap& GetHeightmap() { return m_Heightmap; }
    const Heightmap& GetHeightmap() const { return m_Heightmap; }

    // Users, by the game object's instance ID (0 for null).
    void AddUser(GameObject* user);
    void RemoveUser(GameObject* user);
    bool HasUser(GameObject* user) const;
    const std::set<int>& GetUsers() const { return m_Users; }
    // "OnTerrainChanged" with the flags to every user that resolves, in ascending ID order.
    void NotifyUsers(int flags);

private:
    void Step(TerrainDataStep step);

    SplatDatabase m_SplatDatabase;
    TreeDatabase m_TreeDatabase;
    DetailDatabase m_DetailDatabase;
    Heightmap m_Heightmap;
    std::set<int> m_Users;
};

Object* CreateTerrainDataObject(MemoryLabel label, ObjectCreationMode mode);
void RegisterTerrainDataCallbacks();
