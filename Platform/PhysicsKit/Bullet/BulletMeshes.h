#pragma once

#include "Platform/PhysicsKit/KitCooking.h"
#include "Platform/PhysicsKit/NxMath.h"
#include "Platform/PhysicsKit/NxMeshes.h"

#include <memory>

class btBvhTriangleMeshShape;
class btConvexHullShape;
class btTriangleIndexVertexArray;

// Cooked data over Bullet, owned by the SDK. The Bullet shape built here (with its tree) is
// shared: every kit shape on a mesh wraps it in a Bullet shape of its own, so the shapes stay
// distinct for the pair filtering while the cooked data exists once.
class BulletTriangleMesh : public NxTriangleMesh
{
public:
    explicit BulletTriangleMesh(CookedTriangleMesh data);
    ~BulletTriangleMesh() override;
    uint32_t getReferenceCount() const override { return m_Users; }
    uint32_t getCount(uint32_t submeshIndex, int internalArray) const override;

    btBvhTriangleMeshShape& GetShape() const { return *m_Shape; }
    // The corners of a triangle in the mesh's frame; false past the last triangle.
    bool GetTriangle(int index, NxVec3 out[3]) const;
    void AddUser() { ++m_Users; }
    void RemoveUser() { --m_Users; }

private:
    CookedTriangleMesh m_Data;
    std::unique_ptr<btTriangleIndexVertexArray> m_Array;
    std::unique_ptr<btBvhTriangleMeshShape> m_Shape;
    uint32_t m_Users = 0;
};

class BulletConvexMesh : public NxConvexMesh
{
public:
    explicit BulletConvexMesh(CookedConvexMesh data);
    ~BulletConvexMesh() override;
    uint32_t getReferenceCount() const override { return m_Users; }
    uint32_t getCount(uint32_t submeshIndex, int internalArray) const override;

    btConvexHullShape& GetShape() const { return *m_Shape; }
    float GetVolume() const { return m_Volume; }
    void AddUser() { ++m_Users; }
    void RemoveUser() { --m_Users; }

private:
    CookedConvexMesh m_Data;
    std::unique_ptr<btConvexHullShape> m_Shape;
    float m_Volume;
    uint32_t m_Users = 0;
};
