/*
 * Keeps a fixed table of navigation layers and serializes it slot by slot under generated names.
 * Path queries pull the costs through GetNavMeshLayerCosts when they start, so a changed cost
 * counts from the next search on. The crowd manager, if there is one, has changes pushed to it by
 * SetLayerCost instead. The table itself is found through the manager slot, which can be empty, so
 * callers need a null check or a fallback.
 */
#include "Runtime/NavMesh/NavMeshLayers.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/NavMesh/CrowdManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>

namespace
{
// Type-tree meta flags: a field the user may not edit, and one also hidden.
constexpr int kNotEditable = 16;
constexpr int kHiddenNotEditable = 17;
} // namespace

template <class TransferFunction>
void NavMeshLayerData::Transfer(TransferFunction& transfer)
{
    // The edit flags come from the editType held before this transfer, since editType itself goes
    // last. With editType 2 the name gets kNotEditable and the cost gets 0.
    transfer.Transfer(name, "name", (editType & 1) != 0 ? 0 : kNotEditable);
    transfer.Align();
    transfer.Transfer(cost, "cost", (editType & 2) != 0 ? 0 : kNotEditable);
    transfer.Transfer(editType, "editType", kHiddenNotEditable);
}

NavMeshLayers::NavMeshLayers(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
}

void NavMeshLayers::ResetDefaults()
{
    // Every slot is reset first, because the three built-in layers below then overwrite slots 0 to
    // 2.
    for (NavMeshLayerData& layer : m_Layers)
        layer = NavMeshLayerData{"", 1.0f, 3};
    m_Layers[0] = NavMeshLayerData{"Default", 1.0f, 2};
    m_Layers[1] = NavMeshLayerData{"Not Walkable", 1.0f, 0};
    m_Layers[2] = NavMeshLayerData{"Jump", 2.0f, 2};
}

template <class TransferFunction>
void NavMeshLayers::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    for (int i = 0; i < kLayerCount; ++i)
    {
        char name[64];
        // Slots 3 to 31 count from zero again: index 3 is "User Layer 0" and index 31 is "User
        // Layer 28".
        if (i < 3)
            std::snprintf(name, sizeof(name), "Built-in Layer %d", i);
        else
            std::snprintf(name, sizeof(name), "User Layer %d", i - 3);
        transfer.Transfer(m_Layers[i], name);
    }
}

IMPLEMENT_OBJECT_SERIALIZE(NavMeshLayers)

float NavMeshLayers::GetLayerCost(int index) const
{
    // The unsigned cast lets one comparison reject negatives too: -1 becomes a huge value.
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(kLayerCount))
    {
        ErrorString("Index out of bounds");
        return 0.0f;
    }
    return m_Layers[index].cost;
}

void NavMeshLayers::SetLayerCost(int index, float cost)
{
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(kLayerCount))
    {
        ErrorString("Index out of bounds");
        return;
    }
    m_Layers[index].cost = cost;
    if (CrowdManager* manager = GetCrowdManager())
        manager->UpdateLayerCost(index, cost);
}

int NavMeshLayers::GetNavMeshLayerFromName(const std::string& name) const
{
    for (int i = 0; i < kLayerCount; ++i)
        if (m_Layers[i].name == name)
            return i;
    return -1;
}

NavMeshLayers* GetNavMeshLayers()
{
    // The class ID is compared before the downcast, so a manager of another class in the slot also
    // yields null.
    GameManager* manager = GetManagerPtrFromContext(kNavMeshLayers);
    return manager != nullptr && manager->GetClassID() == NavMeshLayers::GetClassIDStatic()
               ? static_cast<NavMeshLayers*>(manager)
               : nullptr;
}

void GetNavMeshLayerCosts(float* costs)
{
    // The caller's array must have room for kLayerCount floats.
    const NavMeshLayers* layers = GetNavMeshLayers();
    for (int i = 0; i < NavMeshLayers::kLayerCount; ++i)
        costs[i] = layers != nullptr ? layers->GetLayer(i).cost : 1.0f;
}

void RegisterNavMeshLayersClass()
{
    RegisterClassAfterBase<NavMeshLayers>(&RegisterGlobalGameManagerClass, false);
}

void RegisterNavMeshLayersCallbacks()
{
    RegisterClassCallbacks(NavMeshLayers::GetClassIDStatic(), &RegisterNavMeshLayersClass, nullptr, nullptr);
}
