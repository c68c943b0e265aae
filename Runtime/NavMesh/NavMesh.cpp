/*
 * Turns stored tile data into a live mesh and a query on it, and takes both down again. Reading
 * the asset clears m_BuiltFromCurrentData, and AfterLoad builds only while that flag is still
 * clear, so a mesh already built from the same data is kept. Each build starts with
 * DestroyNavMeshData, which lets the crowd go before the mesh does.
 */
#include "Runtime/NavMesh/NavMesh.h"

#include "External/NavLib/Mesh/Source/NavMeshQuery.h"
#include "External/NavLib/Mesh/Source/TiledNavMesh.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/NavMesh/CrowdManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr int kNavMeshQueryNodes = 2048;
}

NavMesh::NavMesh(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

NavMesh::~NavMesh()
{
    DestroyNavMeshData();
}

template <class TransferFunction>
void NavMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_MeshData, "m_MeshData");
    transfer.Align();
    transfer.Transfer(m_Heightmaps, "m_Heightmaps");
    // The mesh no longer matches what was read.
    if (transfer.IsReading())
        m_BuiltFromCurrentData = false;
}

IMPLEMENT_OBJECT_SERIALIZE(NavMesh)

void NavMesh::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    // The settings may have built it already when they were awakened first.
    if (!m_BuiltFromCurrentData)
        LoadNavMeshData();
}

void NavMesh::DestroyNavMeshData()
{
    // The crowd's members have to leave while the mesh still exists, so this comes before Destroy.
    if (m_Mesh != nullptr)
        if (CrowdManager* manager = GetCrowdManager())
            manager->InvalidateNavMesh(m_Mesh);
    TiledNavMesh::Destroy(m_Mesh);
    NavMeshQuery::Destroy(m_Query);
    m_Mesh = nullptr;
    m_Query = nullptr;
}

void NavMesh::LoadNavMeshData()
{
    DestroyNavMeshData();
    // Set before the data is tried, so empty or unusable data also counts as built and AfterLoad
    // does not try it a second time.
    m_BuiltFromCurrentData = true;
    m_QueryExtents = Vector3f(1.0f, 1.0f, 1.0f);
    if (m_MeshData.empty())
        return;
    m_Mesh = TiledNavMesh::Create();
    NavStatus status = m_Mesh != nullptr ? m_Mesh->InitFromTileSet(m_MeshData.data(), m_MeshData.size()) : kNavFailure;
    if (!NavStatusFailed(status))
    {
        m_Query = NavMeshQuery::Create();
        status = m_Query != nullptr ? m_Query->Init(m_Mesh, kNavMeshQueryNodes) : kNavFailure;
    }
    if (NavStatusFailed(status))
    {
        ErrorString("Creating NavMesh failed");
        DestroyNavMeshData();
        return;
    }
    // The extents follow the first tile's agent size: radius 0.5 and height 2 give (0.5, 2, 0.5).
    // Without a filled first tile they stay at 1.
    const MeshTileSlot* first = m_Mesh->GetMaxTiles() > 0 ? m_Mesh->GetTile(0) : nullptr;
    if (first != nullptr && first->header != nullptr)
        m_QueryExtents = Vector3f(first->header->walkableRadius, first->header->walkableHeight,
                                  first->header->walkableRadius);
}

void RegisterNavMeshClass()
{
    RegisterClassAfterBase<NavMesh>(&RegisterNamedObjectClass, false);
}

void RegisterNavMeshCallbacks()
{
    RegisterClassCallbacks(NavMesh::GetClassIDStatic(), &RegisterNavMeshClass, nullptr, nullptr);
}
