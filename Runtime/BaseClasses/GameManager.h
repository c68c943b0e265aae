#pragma once

#include "Runtime/BaseClasses/Object.h"

#include <cstdint>

class Ray;

// Base of the engine's managers. The hooks are what the player loop calls on the managers of the
// manager table; the physics manager implements the first eight, the network managers the last two.
class GameManager : public Object
{
    DECLARE_OBJECT_CLASS(GameManager, Object, 9)
public:
    GameManager(MemoryLabel label, ObjectCreationMode mode);
    // Clears every manager-table slot that holds this manager.
    ~GameManager() override;

    virtual void SyncControllersToTransforms();
    virtual void SyncBodiesToTransforms();
    virtual void PerFrameUpdate();
    virtual void FixedSimulationStep();
    virtual void InterpolateBodies();
    virtual void RecreateScene();
    virtual bool RaycastAny(const Ray& ray, float distance, uint32_t layerMask);
    virtual void SimulateImmediate(float timeStep);
    virtual void NetworkReset();
    virtual void NetworkUpdate();
};

// Managers that live for the whole run (manager-table slots 0 to 17).
class GlobalGameManager : public GameManager
{
    DECLARE_OBJECT_CLASS(GlobalGameManager, GameManager, 6)
    DECLARE_OBJECT_SERIALIZE()
public:
    GlobalGameManager(MemoryLabel label, ObjectCreationMode mode);

    // The registered class name of the concrete manager.
    const char* GetName() const override;
};

// Managers that belong to one scene (manager-table slots 18 to 22).
class LevelGameManager : public GameManager
{
    DECLARE_OBJECT_CLASS(LevelGameManager, GameManager, 3)
    DECLARE_OBJECT_SERIALIZE()
public:
    LevelGameManager(MemoryLabel label, ObjectCreationMode mode);

    const char* GetName() const override;
};

void RegisterGameManagerClass();
void RegisterGlobalGameManagerClass();
void RegisterLevelGameManagerClass();
void RegisterGameManagerCallbacks();
void RegisterGlobalGameManagerCallbacks();
void RegisterLevelGameManagerCallbacks();
