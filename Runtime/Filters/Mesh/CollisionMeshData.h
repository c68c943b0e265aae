#pragma once

class Mesh;

// The collision meshes a mesh shares with its colliders. No physics kit is linked yet, so
// nothing is ever cooked: every operation keeps the data empty.
class CollisionMeshData
{
public:
    CollisionMeshData() = default;
    CollisionMeshData(const CollisionMeshData&) = delete;
    CollisionMeshData& operator=(const CollisionMeshData&) = delete;
    ~CollisionMeshData() { Release(); }

    // Marks cooked meshes as no longer matching the geometry; nothing when none are cooked.
    void SetDirty()
    {
        if (m_Convex != nullptr || m_Triangle != nullptr)
            m_Dirty = true;
    }
    void CookOnLoadingThread(Mesh&) {}
    void AfterLoad(int) {}
    void Release()
    {
        m_Convex = nullptr;
        m_Triangle = nullptr;
    }
    bool IsDirty() const { return m_Dirty; }

private:
    void* m_Convex = nullptr;
    void* m_Triangle = nullptr;
    bool m_Dirty = false;
};
