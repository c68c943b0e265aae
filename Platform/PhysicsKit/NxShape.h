#pragma once

#include "Platform/PhysicsKit/NxCallbacks.h"
#include "Platform/PhysicsKit/NxMath.h"
#include "Platform/PhysicsKit/NxMaterial.h"

#include <cmath>
#include <cstdint>

class NxActor;
class NxBoxShape;
class NxSphereShape;
class NxCapsuleShape;
class NxConvexShape;
class NxTriangleMeshShape;
class NxHeightFieldShape;
class NxWheelShape;
struct NxSpringDesc;
struct NxTireFunctionDesc;
struct NxWheelContactData;

class NxCCDSkeleton;
class NxConvexMesh;
class NxTriangleMesh;

using NxCollisionGroup = uint16_t;

enum NxShapeFlag
{
    // The three trigger flags of NxTriggerFlag together.
    NX_TRIGGER_ENABLE = 7,
    NX_SF_DISABLE_RAYCASTING = 64,
    NX_SF_DYNAMIC_DYNAMIC_CCD = 8192,
};

enum NxShapeType
{
    NX_SHAPE_PLANE = 0,
    NX_SHAPE_SPHERE = 1,
    NX_SHAPE_BOX = 2,
    NX_SHAPE_CAPSULE = 3,
    NX_SHAPE_WHEEL = 4,
    NX_SHAPE_CONVEX = 5,
    NX_SHAPE_MESH = 6,
    NX_SHAPE_HEIGHTFIELD = 7,
};

// What a shape is made from; each kind adds its sizes.
struct NxShapeDesc
{
    explicit NxShapeDesc(NxShapeType shapeType) : type(shapeType) {}
    virtual ~NxShapeDesc() = default;

    NxShapeType type;
    NxMat34 localPose;
    uint32_t shapeFlags = 0;
    NxCollisionGroup group = 0;
    NxMaterialIndex materialIndex = 0;
    NxCCDSkeleton* ccdSkeleton = nullptr;
    void* userData = nullptr;

    virtual bool isValid() const
    {
        return localPose.t.isFinite() && localPose.M.isFinite() && materialIndex != 0xffff && group < 32;
    }
};

struct NxBoxShapeDesc : NxShapeDesc
{
    NxBoxShapeDesc() : NxShapeDesc(NX_SHAPE_BOX) {}
    NxVec3 dimensions = NxVec3(1.0f, 1.0f, 1.0f);
    bool isValid() const override
    {
        return NxShapeDesc::isValid() && dimensions.isFinite() && dimensions.x >= 0.0f && dimensions.y >= 0.0f &&
               dimensions.z >= 0.0f;
    }
};

struct NxSphereShapeDesc : NxShapeDesc
{
    NxSphereShapeDesc() : NxShapeDesc(NX_SHAPE_SPHERE) {}
    float radius = 1.0f;
    bool isValid() const override { return NxShapeDesc::isValid() && std::isfinite(radius) && radius > 0.0f; }
};

enum NxCapsuleShapeFlag
{
    // The capsule stands for a segment swept along its axis (a ray-like probe).
    NX_SWEPT_SHAPE = 1,
};

// Mesh flags of convex and triangle-mesh shapes.
enum NxMeshShapeFlag
{
    NX_MESH_SMOOTH_SPHERE_COLLISIONS = 1,
};

// A cylinder of the given height between the two hemisphere centres, along local Y.
struct NxCapsuleShapeDesc : NxShapeDesc
{
    NxCapsuleShapeDesc() : NxShapeDesc(NX_SHAPE_CAPSULE) {}
    float radius = 1.0f;
    float height = 1.0f;
    uint32_t flags = 0;
    bool isValid() const override
    {
        return NxShapeDesc::isValid() && std::isfinite(radius) && radius > 0.0f && std::isfinite(height) &&
               height >= 0.0f;
    }
};

// A shape made from a cooked convex mesh; the mesh must outlive it.
struct NxConvexShapeDesc : NxShapeDesc
{
    NxConvexShapeDesc() : NxShapeDesc(NX_SHAPE_CONVEX) {}
    NxConvexMesh* meshData = nullptr;
    uint32_t meshFlags = 0;
    bool isValid() const override { return NxShapeDesc::isValid() && meshData != nullptr; }
};

// A shape made from a cooked triangle mesh; the mesh must outlive it.
struct NxTriangleMeshShapeDesc : NxShapeDesc
{
    NxTriangleMeshShapeDesc() : NxShapeDesc(NX_SHAPE_MESH) {}
    NxTriangleMesh* meshData = nullptr;
    uint32_t meshFlags = 0;
    uint32_t meshPagingMode = 0;
    bool isValid() const override { return NxShapeDesc::isValid() && meshData != nullptr; }
};

// A collision shape of an actor. Its user data is the engine's collider.
class NxShape
{
public:
    virtual ~NxShape() = default;
    virtual NxShapeType getType() const = 0;
    virtual NxActor& getActor() const = 0;
    virtual void setUserData(void* data) = 0;
    virtual void* getUserData() const = 0;
    virtual void setGroup(NxCollisionGroup group) = 0;
    virtual NxCollisionGroup getGroup() const = 0;
    virtual void setMaterial(NxMaterialIndex index) = 0;
    virtual NxMaterialIndex getMaterial() const = 0;
    virtual void setFlag(NxShapeFlag flag, bool value) = 0;
    virtual bool getFlag(NxShapeFlag flag) const = 0;
    // Relative to the actor frame; non-finite poses are refused with a report.
    virtual void setLocalPose(const NxMat34& pose) = 0;
    virtual NxMat34 getLocalPose() const = 0;
    // On a static actor this moves the actor.
    virtual void setGlobalPose(const NxMat34& pose) = 0;
    virtual NxMat34 getGlobalPose() const = 0;
    virtual void getWorldBounds(NxBounds3& bounds) const = 0;
    virtual NxCCDSkeleton* getCCDSkeleton() const = 0;
    // The first hit of the world ray (direction of unit length) within maxDistance: distance
    // from the origin, face 0, u = v = 0.
    virtual bool raycast(const NxRay& worldRay, float maxDistance, uint32_t hintFlags, NxRaycastHit& hit,
                         bool firstHit) const = 0;

    // Whether the sphere and the shape overlap (exact).
    virtual bool checkOverlapSphere(const NxSphere& worldSphere) const = 0;

    // Null unless the shape is of that kind.
    virtual NxBoxShape* isBox() = 0;
    virtual NxSphereShape* isSphere() = 0;
    virtual NxCapsuleShape* isCapsule() = 0;
    virtual NxConvexShape* isConvexMesh() = 0;
    virtual NxTriangleMeshShape* isTriangleMesh() = 0;
    virtual NxHeightFieldShape* isHeightField() = 0;
    virtual NxWheelShape* isWheel() = 0;
};

class NxBoxShape : public NxShape
{
public:
    virtual void setDimensions(const NxVec3& halfExtents) = 0;
    virtual NxVec3 getDimensions() const = 0;
};

class NxSphereShape : public NxShape
{
public:
    virtual void setRadius(float radius) = 0;
    virtual float getRadius() const = 0;
};

class NxCapsuleShape : public NxShape
{
public:
    virtual void setDimensions(float radius, float height) = 0;
    virtual void setRadius(float radius) = 0;
    virtual void setHeight(float height) = 0;
    virtual float getRadius() const = 0;
    virtual float getHeight() const = 0;
    virtual uint32_t getFlags() const = 0;
};

class NxConvexShape : public NxShape
{
public:
    virtual NxConvexMesh& getConvexMesh() const = 0;
    virtual void saveToDesc(NxConvexShapeDesc& desc) const = 0;
};

// Ray hits report the triangle's index in cooked order as the face and its barycentric (u, v):
// hit = (1 - u - v) V0 + u V1 + v V2.
class NxTriangleMeshShape : public NxShape
{
public:
    virtual NxTriangleMesh& getTriangleMesh() const = 0;
    virtual void saveToDesc(NxTriangleMeshShapeDesc& desc) const = 0;
};

class NxHeightFieldShape : public NxShape
{
};

class NxWheelShape : public NxShape
{
public:
    // Our wheel model (NxWheelShape.h): a ray-cast suspension, tire functions of slip and an axle.
    virtual void setRadius(float radius) = 0;
    virtual float getRadius() const = 0;
    virtual void setSuspensionTravel(float travel) = 0;
    virtual float getSuspensionTravel() const = 0;
    virtual void setSuspension(const NxSpringDesc& spring) = 0;
    virtual NxSpringDesc getSuspension() const = 0;
    virtual void setLongitudalTireForceFunction(const NxTireFunctionDesc& function) = 0;
    virtual NxTireFunctionDesc getLongitudalTireForceFunction() const = 0;
    virtual void setLateralTireForceFunction(const NxTireFunctionDesc& function) = 0;
    virtual NxTireFunctionDesc getLateralTireForceFunction() const = 0;
    virtual void setInverseWheelMass(float inverseMass) = 0;
    virtual float getInverseWheelMass() const = 0;
    virtual void setWheelFlags(uint32_t flags) = 0;
    virtual uint32_t getWheelFlags() const = 0;
    // Radians per second about the axle.
    virtual void setAxleSpeed(float speed) = 0;
    virtual float getAxleSpeed() const = 0;
    // The shape the wheel stood on in the last step (null in the air) and the contact then.
    virtual NxShape* getContact(NxWheelContactData& contact) const = 0;
    virtual void setMotorTorque(float torque) = 0;
    virtual float getMotorTorque() const = 0;
    virtual void setBrakeTorque(float torque) = 0;
    virtual float getBrakeTorque() const = 0;
    virtual void setSteerAngle(float angle) = 0;
    virtual float getSteerAngle() const = 0;
};
