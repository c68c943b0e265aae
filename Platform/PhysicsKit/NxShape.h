#pragma once

#include "Platform/PhysicsKit/NxMath.h"
#include "Platform/PhysicsKit/NxMaterial.h"

#include <cstdint>

class NxActor;
class NxBoxShape;
class NxSphereShape;
class NxCapsuleShape;
class NxConvexShape;
class NxTriangleMeshShape;
class NxHeightFieldShape;
class NxWheelShape;

using NxCollisionGroup = uint16_t;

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
    virtual float getRadius() const = 0;
    virtual float getHeight() const = 0;
};

class NxConvexShape : public NxShape
{
};

class NxTriangleMeshShape : public NxShape
{
};

class NxHeightFieldShape : public NxShape
{
};

class NxWheelShape : public NxShape
{
public:
    virtual void setMotorTorque(float torque) = 0;
    virtual float getMotorTorque() const = 0;
    virtual void setBrakeTorque(float torque) = 0;
    virtual float getBrakeTorque() const = 0;
    virtual void setSteerAngle(float angle) = 0;
    virtual float getSteerAngle() const = 0;
};
