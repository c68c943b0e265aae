/*
 * Defines the fake kit's cooked meshes and the shapes that refer to them. A mesh keeps its parsed
 * data and a plain user count, which each shape raises when built and lowers when destroyed, so a
 * mesh must outlive its shapes. A shape keeps a copy of its descriptor for saving and derives its
 * extents from the mesh's box, which feeds the bounds code shared by the other fake shapes.
 */
#pragma once

#include "Platform/PhysicsKit/Fake/FakePhysicsKit.h"
#include "Platform/PhysicsKit/KitCooking.h"

// Meshes of the fake SDK: what was cooked, as parsed from the stream, and how many shapes use it.
template <class Interface, class Data>
class FakeMeshOf : public Interface
{
public:
    explicit FakeMeshOf(Data cooked) : data(std::move(cooked)) {}
    uint32_t getReferenceCount() const override { return users; }
    uint32_t getCount(uint32_t, int internalArray) const override
    {
        // Any array other than the vertex one is answered with the triangle count; the first
        // argument is ignored.
        return internalArray == NX_ARRAY_VERTICES ? data.VertexCount() : TriangleCount();
    }
    uint32_t TriangleCount() const;
    // The box of the points (zero for none).
    NxBounds3 Bounds() const;

    Data data;
    uint32_t users = 0;
};

using FakeTriangleMesh = FakeMeshOf<NxTriangleMesh, CookedTriangleMesh>;
using FakeConvexMesh = FakeMeshOf<NxConvexMesh, CookedConvexMesh>;

// Shapes on fake meshes: their bounds are the mesh's box.
template <class Base, class Mesh, class Desc>
class FakeMeshShapeOf : public FakeShapeOf<Base>
{
public:
    FakeMeshShapeOf(NxActor& actor, const Desc& desc, Mesh& mesh)
        : FakeShapeOf<Base>(actor, desc), m_Mesh(mesh), m_Desc(desc)
    {
        ++m_Mesh.users;
    }
    ~FakeMeshShapeOf() override { --m_Mesh.users; }
    NxShapeType getType() const override { return m_Desc.type; }
    Mesh& GetMesh() const { return m_Mesh; }
    void saveToDesc(Desc& desc) const
    {
        // The copy must come first: the lines below overwrite the fields that may have changed on
        // the shape since it was created.
        desc = m_Desc;
        desc.localPose = this->m_LocalPose;
        desc.group = this->m_Group;
        desc.materialIndex = this->m_Material;
        desc.shapeFlags = this->m_Flags;
        desc.userData = this->m_UserData;
    }

protected:
    NxVec3 LocalExtents() const override
    {
        // Centred on the shape frame: the box's largest reach along each axis.
        const NxBounds3 box = m_Mesh.Bounds();
        // Extents are symmetric about the shape's origin, so an off-centre mesh gets a wider box
        // than its own: x from -3 to 1 gives 3, hence -3 to 3.
        return NxVec3(std::max(std::fabs(box.min.x), std::fabs(box.max.x)),
                      std::max(std::fabs(box.min.y), std::fabs(box.max.y)),
                      std::max(std::fabs(box.min.z), std::fabs(box.max.z)));
    }

private:
    Mesh& m_Mesh;
    Desc m_Desc;
};

class FakeConvexShape : public FakeMeshShapeOf<NxConvexShape, FakeConvexMesh, NxConvexShapeDesc>
{
public:
    using FakeMeshShapeOf::FakeMeshShapeOf;
    NxConvexShape* isConvexMesh() override { return this; }
    NxConvexMesh& getConvexMesh() const override { return GetMesh(); }
    void saveToDesc(NxConvexShapeDesc& desc) const override { FakeMeshShapeOf::saveToDesc(desc); }
};

class FakeTriangleMeshShape : public FakeMeshShapeOf<NxTriangleMeshShape, FakeTriangleMesh, NxTriangleMeshShapeDesc>
{
public:
    using FakeMeshShapeOf::FakeMeshShapeOf;
    NxTriangleMeshShape* isTriangleMesh() override { return this; }
    NxTriangleMesh& getTriangleMesh() const override { return GetMesh(); }
    void saveToDesc(NxTriangleMeshShapeDesc& desc) const override { FakeMeshShapeOf::saveToDesc(desc); }
};
