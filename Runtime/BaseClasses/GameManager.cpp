/*
 * Supplies the base behaviour of the manager classes: the simulation, frame and network hooks are
 * empty, and a destroyed manager removes itself from the shared ManagerContext. GlobalGameManager
 * and LevelGameManager add a name taken from the class ID and a Transfer that forwards to the
 * base. For registration, the callbacks at the end fill the start-up table, and each registration
 * function passes on that of its direct base.
 */
#include "Runtime/BaseClasses/GameManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/ObjectTransfer.h"

GameManager::GameManager(MemoryLabel label, ObjectCreationMode) : Object(label)
{
}

GameManager::~GameManager()
{
    ManagerContext& context = GetManagerContext();
    // The scan does not stop at the first match, so a manager held in two slots leaves both. A
    // slot that already holds another manager is left alone, so a replacement survives the old
    // one's destruction.
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        if (context.m_Managers[slot] == this)
            context.m_Managers[slot] = nullptr;
}

void GameManager::SyncControllersToTransforms()
{
}

void GameManager::SyncBodiesToTransforms()
{
}

void GameManager::PerFrameUpdate()
{
}

void GameManager::FixedSimulationStep()
{
}

void GameManager::InterpolateBodies()
{
}

void GameManager::RecreateScene()
{
}

bool GameManager::RaycastAny(const Ray&, float, uint32_t)
{
    // Reports no hit, whatever the arguments.
    return false;
}

void GameManager::SimulateImmediate(float)
{
}

void GameManager::NetworkReset()
{
}

void GameManager::NetworkUpdate()
{
}

GlobalGameManager::GlobalGameManager(MemoryLabel label, ObjectCreationMode mode) : GameManager(label, mode)
{
}

const char* GlobalGameManager::GetName() const
{
    return Object::ClassIDToString(GetClassID()).c_str();
}

template <class TransferFunction>
void GlobalGameManager::Transfer(TransferFunction& transfer)
{
    // Adds no fields of its own, so the serialized data is just what the base transfers.
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(GlobalGameManager)

LevelGameManager::LevelGameManager(MemoryLabel label, ObjectCreationMode mode) : GameManager(label, mode)
{
}

const char* LevelGameManager::GetName() const
{
    return Object::ClassIDToString(GetClassID()).c_str();
}

template <class TransferFunction>
void LevelGameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(LevelGameManager)

void RegisterGameManagerClass()
{
    RegisterClassAfterBase<GameManager>(&RegisterObjectClass, true);
}

void RegisterGlobalGameManagerClass()
{
    RegisterClassAfterBase<GlobalGameManager>(&RegisterGameManagerClass, true);
}

void RegisterLevelGameManagerClass()
{
    RegisterClassAfterBase<LevelGameManager>(&RegisterGameManagerClass, true);
}

void RegisterGameManagerCallbacks()
{
    // The null arguments are the init and cleanup callbacks, which the table's walks skip.
    RegisterClassCallbacks(GameManager::GetClassIDStatic(), &RegisterGameManagerClass, nullptr, nullptr);
}

void RegisterGlobalGameManagerCallbacks()
{
    RegisterClassCallbacks(GlobalGameManager::GetClassIDStatic(), &RegisterGlobalGameManagerClass, nullptr, nullptr);
}

void RegisterLevelGameManagerCallbacks()
{
    RegisterClassCallbacks(LevelGameManager::GetClassIDStatic(), &RegisterLevelGameManagerClass, nullptr, nullptr);
}
