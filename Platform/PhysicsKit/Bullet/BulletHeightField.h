#pragma once

#include "Platform/PhysicsKit/KitHeightField.h"
#include "Platform/PhysicsKit/NxHeightFieldShapeDesc.h"

#include <cstdint>
#include <memory>
#include <vector>

class btCollisionShape;
class btTransform;
struct btCollisionObjectWrapper;

// A kit shape made of triangles (a child of an actor's compound whose hits carry Bullet's
// triangle part and index rather than the child's index).
class BulletTriangleSource
{
public:
    virtual ~BulletTriangleSource() = default;
    // Of a triangle met by a contact or a sweep: whether it is a hole, and its kit material.
    virtual bool IsHoleTriangle(int partId, int triangleIndex) const = 0;
    virtual NxMaterialIndex GetTriangleMaterial(int partId, int triangleIndex) const = 0;
    // A ray hit at the point (in the kit shape's frame) on what Bullet's ray cast names with
    // part and index: false on a hole, else the face the hit reports.
    virtual bool ResolveRayHit(int partId, int triangleIndex, const NxVec3& localPoint, uint32_t& face) const = 0;
};

// The kit shape of a contact's side: the outermost wrapper of the nesting whose shape carries a
// kit shape (the actor compound's child); its m_index is the child's index. Null without one.
const btCollisionObjectWrapper* FindKitShapeWrapper(const btCollisionObjectWrapper* wrap);

// The triangles behind a kit shape of this kit; null for primitives and for other kits' shapes.
const BulletTriangleSource* TriangleSourceOf(const NxShape& shape);
// The compound child a query's contact belongs to: the index it came with, or for a triangle of a
// concave child that child's index.
int ContactChildIndex(const btCollisionObjectWrapper* wrap, int index);
// The kit shape of a ray or sweep hit on the actor, from the hit's local shape part and index
// (-1 and 0 without them): the compound child the index names, or for a triangle (part 0 or
// more) the actor's shape of triangles.
NxShape* ShapeOfLocalHit(const class BulletActor& actor, int shapePart, int triangleIndex);
// A ray's hit at the world point on the shape, with the hit's local shape part and index: false
// on a hole, else the face it reports (0 on primitives).
bool ResolveRayHitOn(const NxShape& shape, int shapePart, int triangleIndex, const NxVec3& worldPoint, uint32_t& face);

// What a height-field shape hands Bullet: the samples' heights transposed into Bullet's order
// (data[z x rows + x]), the scales and the hole and material rules. Triangles split every cell
// along its diagonal from (x, z) to (x + 1, z + 1); triangle 0 is the one with its corner at
// (x + 1, z), triangle 1 the one at (x, z + 1). A ray hit reports face 2 x (z x (rows - 1) + x)
// + triangle, with u = v = 0. Bullet names a triangle as part 2x + (1 - triangle) and index z
// in contacts and sweeps, but as part x and index z in ray casts, where the hit point tells the
// two triangles apart.
class BulletHeightFieldData : public BulletTriangleSource
{
public:
    explicit BulletHeightFieldData(const NxHeightFieldShapeDesc& desc);

    KitHeightField& GetField() const { return *m_Field; }
    // Reads the field's samples again.
    void Refresh();
    // A new Bullet shape, the terrain placed so that sample (0, 0) lies at the origin at height
    // 0; every Bullet shape in it carries the user pointer.
    std::unique_ptr<btCollisionShape> MakeShape(void* userPointer) const;
    // The first hit of the world ray on the shape at the pose, holes passed.
    bool Raycast(const btTransform& pose, const NxRay& ray, float maxDistance, NxShape& shape, NxRaycastHit& hit) const;

    bool IsHoleTriangle(int partId, int triangleIndex) const override;
    NxMaterialIndex GetTriangleMaterial(int partId, int triangleIndex) const override;
    bool ResolveRayHit(int partId, int triangleIndex, const NxVec3& localPoint, uint32_t& face) const override;

private:
    // The 7-bit material of triangle k of cell (x, z); 0 outside the grid.
    uint8_t SevenBitMaterial(uint32_t x, uint32_t z, int k) const;

    KitHeightField* m_Field;
    float m_HeightScale;
    float m_RowScale;
    float m_ColumnScale;
    NxMaterialIndex m_HighBits;
    NxMaterialIndex m_HoleMaterial;
    std::vector<int16_t> m_Heights;
    int16_t m_Lowest = 0;
    int16_t m_Highest = 0;
};
