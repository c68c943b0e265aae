/*
 * Gives tests a terrain data object that goes through the object system's class registration and
 * serialization, and that logs update flags in call order. Call the ensure function first: it
 * announces the class, then runs class initialization, and after that the class ID is known.
 */
#pragma once

#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/Heightmap/Heightmap.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Terrain/TerrainData.h"

#include <vector>

// Stands in for the terrain subsystem's terrain data: serializes its heightmap and records the
// flags its users would be told.
class TestTerrainData : public TerrainData
{
    DECLARE_OBJECT_CLASS(TestTerrainData, TerrainData, 291)
    DECLARE_OBJECT_SERIALIZE()
public:
    TestTerrainData(MemoryLabel label, ObjectCreationMode mode) : TerrainData(label, mode) {}
    void UpdateUsers(int flags) override { updateFlags.push_back(flags); }

    std::vector<int> updateFlags;
};

template <class TransferFunction>
void TestTerrainData::Transfer(TransferFunction& transfer)
{
    // Base fields go first, so the heightmap follows them in the stream.
    Super::Transfer(transfer);
    transfer.Transfer(m_Heightmap, "m_Heightmap");
}

inline void RegisterTestTerrainDataClass()
{
    RegisterClassAfterBase<TestTerrainData>(&RegisterTerrainDataClass, false);
}

inline void EnsureTestTerrainDataRegistered()
{
    // Repeated calls from several tests do nothing once the class is known.
    if (Object::IsClassRegistered(TestTerrainData::GetClassIDStatic()))
        return;
    // The limit of 300 covers the ID 291 declared above.
    RegisterMaximumClassID(300);
    RegisterClassCallbacks(TestTerrainData::GetClassIDStatic(), &RegisterTestTerrainDataClass, nullptr, nullptr);
    Object::InitializeAllClasses();
}
