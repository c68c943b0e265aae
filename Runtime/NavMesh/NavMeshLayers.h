#pragma once

#include "Runtime/BaseClasses/GameManager.h"

#include <string>

// One navigation layer: its name (empty when unused), traversal cost and which of the two the
// user may edit (bit 0 name, bit 1 cost).
struct NavMeshLayerData
{
    std::string name;
    float cost = 1.0f;
    int editType = 3;

    static const char* GetTypeString() { return "NavMeshLayerData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The names and costs of the 32 navigation layers (class 126, manager-table slot 17).
class NavMeshLayers : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(NavMeshLayers, GlobalGameManager, 126)
    DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr int kLayerCount = 32;

    NavMeshLayers(MemoryLabel label, ObjectCreationMode mode);
    void ResetDefaults() override;

    // "Index out of bounds" and 0 outside 0 .. 31.
    float GetLayerCost(int index) const;
    // Also updates the agents of the crowd; "Index out of bounds" and no change outside 0 .. 31.
    void SetLayerCost(int index, float cost);
    // The lowest layer with exactly this name ("" finds the first unused one); -1 when none.
    int GetNavMeshLayerFromName(const std::string& name) const;
    const NavMeshLayerData& GetLayer(int index) const { return m_Layers[index]; }

private:
    NavMeshLayerData m_Layers[kLayerCount];
};

// Null when the slot is empty.
NavMeshLayers* GetNavMeshLayers();
// The 32 costs; 1.0 each when there are no layers.
void GetNavMeshLayerCosts(float* costs);

void RegisterNavMeshLayersClass();
void RegisterNavMeshLayersCallbacks();
