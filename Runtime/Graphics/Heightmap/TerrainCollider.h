#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Utilities/LinkedList.h"

#include <vector>

class TerrainData;

// A kit height-field shape on the heightmap of the terrain data, at the terrain's world position
// and never rotated or scaled, and, while the world plays, one static capsule per tree.
class TerrainCollider : public Collider
{
    DECLARE_OBJECT_CLASS(TerrainCollider, Collider, 154)
    DECLARE_OBJECT_SERIALIZE()
public:
    TerrainCollider(MemoryLabel label, ObjectCreationMode mode);
    ~TerrainCollider() override;

    static void InitializeClass();

    void Create(Rigidbody* ignore) override;
    void ScaleChanged() override {}
    void Cleanup() override;
    void TransformChanged(int mask) override;
    void UpdateStaticPose() override;

    TerrainData* GetTerrainData() const;
    void SetTerrainData(PPtr<TerrainData> terrainData);
    bool GetCreateTreeColliders() const { return m_CreateTreeColliders; }
    void SetCreateTreeColliders(bool value) { m_CreateTreeColliders = value; }
    const Vector3f& GetCachedInvSize() const { return m_CachedInvSize; }
    const std::vector<NxShape*>& GetTreeShapes() const { return m_TreeShapes; }

private:
    void CreateTreeColliders();
    void ReleaseTreeColliders();

    PPtr<TerrainData> m_TerrainData;
    bool m_CreateTreeColliders;
    LinkedListElement<TerrainCollider> m_HeightmapUser;
    std::vector<NxShape*> m_TreeShapes;
    Vector3f m_CachedInvSize;
};

void RegisterTerrainColliderCallbacks();
