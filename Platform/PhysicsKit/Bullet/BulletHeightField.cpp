/*
 * Turns a kit height field into a Bullet terrain shape and maps Bullet's hits on it back to kit
 * shapes, faces and materials. Refresh copies the samples into the order Bullet reads, and
 * MakeShape wraps a terrain over that copy in a compound that moves its corner to the shape's
 * origin. The shapes point into the BulletHeightFieldData that made them, so it must outlive them.
 * Holes are left out in two ways: contacts and sweeps have their triangles filtered as Bullet
 * lists them, while ray hits are checked afterwards by ResolveRayHit. The free functions find
 * which kit shape a reported part, index or wrapper belongs to.
 */
#include "Platform/PhysicsKit/Bullet/BulletHeightField.h"

#include "Platform/PhysicsKit/Bullet/BulletActor.h"

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>

namespace
{
// Bullet's triangle order within a cell, with its quad-edge flip on: part 2x + 0 is the
// triangle (x, z), (x, z + 1), (x + 1, z + 1) (our triangle 1), part 2x + 1 the one with the
// corner (x + 1, z) (our triangle 0).
int OurTriangle(int partId)
{
    // Part 6 is column x = 3 and gives 1; part 7 is the same x and gives 0.
    return 1 - (partId & 1);
}

// Bullet's terrain over our heights; hole triangles never reach the contact and sweep
// callbacks.
class KitTerrainShape : public btHeightfieldTerrainShape
{
public:
    // Bullet keeps the heights pointer without copying, and the data reference is read at each
    // triangle query. The 1 makes Y the up axis, and the true turns on the quad-edge flip that
    // OurTriangle depends on.
    KitTerrainShape(const BulletHeightFieldData& data, int rows, int columns, const int16_t* heights, float heightScale,
                    float minHeight, float maxHeight)
        : btHeightfieldTerrainShape(rows, columns, heights, heightScale, minHeight, maxHeight, 1, true), m_Data(data)
    {
    }

    void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                             const btVector3& aabbMax) const override
    {
        // Stands between Bullet and the real callback and passes on only solid triangles. It lives
        // on the stack, which is enough because the triangles are all delivered before
        // processAllTriangles returns.
        struct SkipHoles : btTriangleCallback
        {
            SkipHoles(const BulletHeightFieldData& source, btTriangleCallback& target) : data(source), inner(target) {}
            void processTriangle(btVector3* triangle, int partId, int triangleIndex) override
            {
                if (!data.IsHoleTriangle(partId, triangleIndex))
                    inner.processTriangle(triangle, partId, triangleIndex);
            }
            const BulletHeightFieldData& data;
            btTriangleCallback& inner;
        } filter(m_Data, *callback);
        btHeightfieldTerrainShape::processAllTriangles(&filter, aabbMin, aabbMax);
    }

private:
    const BulletHeightFieldData& m_Data;
};

// Bullet's compound does not own its children: this one keeps the terrain it shifts.
class TerrainHolder : public btCompoundShape
{
public:
    // The false leaves out the compound's bounding tree, which a single child does not need.
    // Adding the child reads its bounds, so the terrain must already have its scaling.
    explicit TerrainHolder(std::unique_ptr<KitTerrainShape> terrain, const btTransform& offset)
        : btCompoundShape(false), m_Terrain(std::move(terrain))
    {
        addChildShape(offset, m_Terrain.get());
    }

private:
    std::unique_ptr<KitTerrainShape> m_Terrain;
};
} // namespace

const BulletTriangleSource* TriangleSourceOf(const NxShape& shape)
{
    // NxShape does not derive from BulletShapeCore, so this is a cast across to the other base of
    // the concrete shape; it gives null for a shape without that base.
    const auto* core = dynamic_cast<const BulletShapeCore*>(&shape);
    return core != nullptr ? core->GetTriangleSource() : nullptr;
}

// Gives the child index within the actor's compound for a contact. When the wrapper is itself the
// kit shape's, or no kit shape is found, the reported index stands; for a nested triangle or
// terrain the index belongs to the inner shape, so the outer wrapper's is used.
int ContactChildIndex(const btCollisionObjectWrapper* wrap, int index)
{
    const btCollisionObjectWrapper* owner = FindKitShapeWrapper(wrap);
    return owner != nullptr && owner != wrap ? owner->m_index : index;
}

NxShape* ShapeOfLocalHit(const BulletActor& actor, int shapePart, int triangleIndex)
{
    // A negative part means the index names a compound child. Otherwise both numbers describe a
    // triangle and say nothing about the child, so the actor's first shape with a triangle source
    // is taken.
    if (shapePart < 0)
        return actor.ShapeOfChild(triangleIndex);
    for (uint32_t i = 0; i < actor.getNbShapes(); ++i)
        if (TriangleSourceOf(*actor.getShapes()[i]) != nullptr)
            return actor.getShapes()[i];
    return nullptr;
}

// Decides whether a ray hit counts and which face it struck. Primitives accept every hit with face
// 0; shapes of triangles may refuse one, as a height field does at a hole.
bool ResolveRayHitOn(const NxShape& shape, int shapePart, int triangleIndex, const NxVec3& worldPoint, uint32_t& face)
{
    face = 0;
    const BulletTriangleSource* triangles = TriangleSourceOf(shape);
    if (triangles == nullptr)
        return true;
    // The triangle source works in the shape's frame, so the world point is brought there by the
    // inverse of the shape's pose.
    return triangles->ResolveRayHit(shapePart, triangleIndex, NxMul(NxInverse(shape.getGlobalPose()), worldPoint), face);
}

const btCollisionObjectWrapper* FindKitShapeWrapper(const btCollisionObjectWrapper* wrap)
{
    const btCollisionObjectWrapper* found = nullptr;
    // The walk goes on to the root and keeps the last match, the outermost. Terrain and holder
    // both carry the kit shape's pointer, but only the holder's wrapper has the index within the
    // actor's compound; the terrain's index is its place in the holder.
    for (; wrap != nullptr; wrap = wrap->m_parent)
        if (wrap->getCollisionShape() != nullptr && wrap->getCollisionShape()->getUserPointer() != nullptr)
            found = wrap;
    return found;
}

BulletHeightFieldData::BulletHeightFieldData(const NxHeightFieldShapeDesc& desc)
    : m_Field(static_cast<KitHeightField*>(desc.heightField)),
      m_HeightScale(desc.heightScale),
      m_RowScale(desc.rowScale),
      m_ColumnScale(desc.columnScale),
      m_HighBits(desc.materialIndexHighBits),
      m_HoleMaterial(desc.holeMaterial)
{
    // Reads through m_Field at once, so the descriptor has to name a height field.
    Refresh();
}

// Copies the heights anew and finds their range. A shape made earlier keeps its old height range
// and the old pointer, which resize may invalidate, so shapes have to be made again after this.
void BulletHeightFieldData::Refresh()
{
    const uint32_t rows = m_Field->getNbRows();
    const uint32_t columns = m_Field->getNbColumns();
    const std::vector<NxHeightFieldSample>& samples = m_Field->GetSamples();
    m_Heights.resize(samples.size());
    // Starting from a real sample keeps 0 out of the range: heights from 100 to 140 give just
    // that. An empty field gives 0 and 0.
    m_Lowest = m_Highest = samples.empty() ? 0 : samples[0].height;
    for (uint32_t x = 0; x < rows; ++x)
    {
        for (uint32_t z = 0; z < columns; ++z)
        {
            const int16_t height = samples[static_cast<size_t>(x) * columns + z].height;
            // The samples run along z first, while Bullet wants x to run first. With 3 rows and 4
            // columns, sample (1, 2) moves from 1 * 4 + 2 = 6 to 2 * 3 + 1 = 7.
            m_Heights[static_cast<size_t>(z) * rows + x] = height;
            m_Lowest = std::min(m_Lowest, height);
            m_Highest = std::max(m_Highest, height);
        }
    }
}

std::unique_ptr<btCollisionShape> BulletHeightFieldData::MakeShape(void* userPointer) const
{
    const int rows = static_cast<int>(m_Field->getNbRows());
    const int columns = static_cast<int>(m_Field->getNbColumns());
    const float a = static_cast<float>(m_Lowest) * m_HeightScale;
    const float b = static_cast<float>(m_Highest) * m_HeightScale;
    // A negative height scale swaps the ends, so they are sorted again: -10 and 30 at a scale of
    // -0.5 become 5 and -15, and Bullet gets -15 as the minimum.
    auto terrain = std::make_unique<KitTerrainShape>(*this, rows, columns, m_Heights.data(), m_HeightScale,
                                                     std::min(a, b), std::max(a, b));
    // Y stays at 1 because the height scale was already given to the constructor. This must come
    // before the holder is made, which takes the terrain's bounds as they are then.
    terrain->setLocalScaling(btVector3(m_RowScale, 1.0f, m_ColumnScale));
    terrain->setUserPointer(userPointer);
    // Bullet centres the terrain on its bounds.
    const btVector3 shift(static_cast<float>(rows - 1) * m_RowScale * 0.5f, (a + b) * 0.5f,
                          static_cast<float>(columns - 1) * m_ColumnScale * 0.5f);
    // Moves sample (0, 0) to the shape's origin in x and z and restores true heights. With 5 rows
    // at a scale of 2, Bullet's x runs from -4 to 4, and the shift of 4 makes it 0 to 8.
    auto holder = std::make_unique<TerrainHolder>(std::move(terrain), btTransform(btQuaternion::getIdentity(), shift));
    holder->setUserPointer(userPointer);
    return holder;
}

uint8_t BulletHeightFieldData::SevenBitMaterial(uint32_t x, uint32_t z, int k) const
{
    // A cell is named by its lowest corner, so the last row and column begin no cell and give 0.
    if (x + 1 >= m_Field->getNbRows() || z + 1 >= m_Field->getNbColumns())
        return 0;
    const NxHeightFieldSample sample = m_Field->getSample(x, z);
    return static_cast<uint8_t>((k == 0 ? sample.materialIndex0 : sample.materialIndex1) & 127);
}

bool BulletHeightFieldData::IsHoleTriangle(int partId, int triangleIndex) const
{
    // Negative numbers do not name a terrain triangle, so they are never a hole.
    if (partId < 0 || triangleIndex < 0)
        return false;
    const uint32_t x = static_cast<uint32_t>(partId / 2);
    return SevenBitMaterial(x, static_cast<uint32_t>(triangleIndex), OurTriangle(partId)) == m_HoleMaterial;
}

NxMaterialIndex BulletHeightFieldData::GetTriangleMaterial(int partId, int triangleIndex) const
{
    if (partId < 0 || triangleIndex < 0)
        return m_HighBits;
    const uint32_t x = static_cast<uint32_t>(partId / 2);
    // The sample supplies the low seven bits and the descriptor the rest: high bits 0x80 with a
    // sample value of 5 give 0x85.
    return static_cast<NxMaterialIndex>(m_HighBits |
                                        SevenBitMaterial(x, static_cast<uint32_t>(triangleIndex), OurTriangle(partId)));
}

bool BulletHeightFieldData::ResolveRayHit(int partId, int triangleIndex, const NxVec3& localPoint, uint32_t& face) const
{
    if (partId < 0 || triangleIndex < 0)
        return false;
    // Bullet's terrain ray cast reports the plain cell x and z, not the doubled part number of the
    // contact path, so x is not halved here and the triangle within the cell is still unknown.
    const uint32_t x = static_cast<uint32_t>(partId);
    const uint32_t z = static_cast<uint32_t>(triangleIndex);
    const float tx = localPoint.x / m_RowScale - static_cast<float>(x);
    const float tz = localPoint.z / m_ColumnScale - static_cast<float>(z);
    // The cell is split along the diagonal from (x, z) to (x + 1, z + 1), and the larger offset
    // tells the side. With both scales 2, the point x = 5, z = 4.5 in cell (2, 2) has offsets 0.5
    // and 0.25, so it lies in triangle 0. A point on the diagonal counts as triangle 1.
    const int k = tx > tz ? 0 : 1;
    if (SevenBitMaterial(x, z, k) == m_HoleMaterial)
        return false;
    // Two faces per cell, with the cells counted along x first. With 5 rows, cell (2, 2) and
    // triangle 0 give 2 * (2 * 4 + 2) + 0 = 20.
    face = 2 * (z * (m_Field->getNbRows() - 1) + x) + static_cast<uint32_t>(k);
    return true;
}

// Casts a ray at this height field alone, at the given pose, without needing a scene. When it
// returns false, hit is unchanged.
bool BulletHeightFieldData::Raycast(const btTransform& pose, const NxRay& ray, float maxDistance, NxShape& shape,
                                    NxRaycastHit& hit) const
{
    // The negated comparison refuses a NaN distance along with a negative one; infinity passes and
    // is capped below.
    if (!ray.orig.isFinite() || !ray.dir.isFinite() || !(maxDistance >= 0.0f))
        return false;
    struct FirstSolidHit : btCollisionWorld::ClosestRayResultCallback
    {
        FirstSolidHit(const BulletHeightFieldData& source, const btVector3& from, const btVector3& to)
            : ClosestRayResultCallback(from, to), data(source)
        {
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
        {
            const btCollisionWorld::LocalShapeInfo* info = result.m_localShapeInfo;
            // Bullet gives only the fraction along the ray, so the point is worked out in world
            // space and brought into the field's frame, where ResolveRayHit expects it.
            const btVector3 local = pose.invXform(m_rayFromWorld.lerp(m_rayToWorld, result.m_hitFraction));
            uint32_t candidate = 0;
            if (info == nullptr ||
                !data.ResolveRayHit(info->m_shapePart, info->m_triangleIndex, NxVec3(local.x(), local.y(), local.z()),
                                    candidate))
                return m_closestHitFraction;
            // Stored only once the hit is accepted, so that face always belongs to the hit the
            // base class records next.
            face = candidate;
            return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
        }
        const BulletHeightFieldData& data;
        // Has to be set before the ray is cast, since every hit is converted with it.
        btTransform pose;
        uint32_t face = 0;
    };
    std::unique_ptr<btCollisionShape> bulletShape = MakeShape(&shape);
    const btVector3 from(ray.orig.x, ray.orig.y, ray.orig.z);
    // An unlimited distance would make the end point infinite and the hit points NaN. At 1e18 the
    // squared length of a unit direction's ray, 1e36, still fits in a float.
    const double reach = std::min(static_cast<double>(maxDistance), 1e18);
    const btVector3 to = from + btVector3(ray.dir.x, ray.dir.y, ray.dir.z) * static_cast<btScalar>(reach);
    btCollisionObject object;
    object.setCollisionShape(bulletShape.get());
    object.setWorldTransform(pose);
    FirstSolidHit result(*this, from, to);
    result.pose = pose;
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                    btTransform(btQuaternion::getIdentity(), to), &object, bulletShape.get(), pose,
                                    result);
    if (!result.hasHit())
        return false;
    // Clears whatever an earlier query left in the fields that are not set below.
    hit = NxRaycastHit();
    hit.shape = &shape;
    hit.worldImpact = NxVec3(result.m_hitPointWorld.x(), result.m_hitPointWorld.y(), result.m_hitPointWorld.z());
    const btVector3 normal = result.m_hitNormalWorld.normalized();
    hit.worldNormal = NxVec3(normal.x(), normal.y(), normal.z());
    hit.distance = (result.m_hitPointWorld - from).length();
    hit.faceID = result.face;
    return true;
}
