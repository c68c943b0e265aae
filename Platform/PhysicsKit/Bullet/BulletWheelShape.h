#pragma once

#include "Platform/PhysicsKit/Bullet/BulletActor.h"
#include "Platform/PhysicsKit/NxWheelShape.h"

#include <memory>

// The Bullet kit's wheel (NxWheelShapeDesc): kept beside the actor's compound, never in it.
class BulletWheelShape : public NxWheelShape, public BulletShapeCore
{
public:
    BulletWheelShape(BulletActor& actor, const NxWheelShapeDesc& desc);

    NxShape& AsShape() override { return *this; }
    bool IsCollisionChild() const override { return false; }
    // A sphere of the radius, for anything that asks for a Bullet shape.
    std::unique_ptr<btCollisionShape> MakeCollisionShape() const override;
    float Volume() const override { return 0.0f; }

    NxShapeType getType() const override { return NX_SHAPE_WHEEL; }
    NxActor& getActor() const override { return m_Actor; }
    void setUserData(void* data) override { state.userData = data; }
    void* getUserData() const override { return state.userData; }
    void setGroup(NxCollisionGroup group) override { state.group = group; }
    NxCollisionGroup getGroup() const override { return state.group; }
    void setMaterial(NxMaterialIndex index) override { state.materialIndex = index; }
    NxMaterialIndex getMaterial() const override { return state.materialIndex; }
    void setFlag(NxShapeFlag flag, bool value) override;
    bool getFlag(NxShapeFlag flag) const override { return (state.shapeFlags & flag) != 0; }
    void setLocalPose(const NxMat34& pose) override;
    NxMat34 getLocalPose() const override { return state.localPose; }
    void setGlobalPose(const NxMat34& pose) override;
    NxMat34 getGlobalPose() const override;
    // The sphere of the radius around the centre.
    void getWorldBounds(NxBounds3& bounds) const override;
    NxCCDSkeleton* getCCDSkeleton() const override { return nullptr; }
    // A wheel is hit by no query.
    bool raycast(const NxRay&, float, uint32_t, NxRaycastHit&, bool) const override { return false; }
    bool checkOverlapSphere(const NxSphere&) const override { return false; }
    NxBoxShape* isBox() override { return nullptr; }
    NxSphereShape* isSphere() override { return nullptr; }
    NxCapsuleShape* isCapsule() override { return nullptr; }
    NxConvexShape* isConvexMesh() override { return nullptr; }
    NxTriangleMeshShape* isTriangleMesh() override { return nullptr; }
    NxHeightFieldShape* isHeightField() override { return nullptr; }
    NxWheelShape* isWheel() override { return this; }

    void setRadius(float radius) override;
    float getRadius() const override { return m_Desc.radius; }
    void setSuspensionTravel(float travel) override;
    float getSuspensionTravel() const override { return m_Desc.suspensionTravel; }
    void setSuspension(const NxSpringDesc& spring) override;
    NxSpringDesc getSuspension() const override { return m_Desc.suspension; }
    void setLongitudalTireForceFunction(const NxTireFunctionDesc& function) override;
    NxTireFunctionDesc getLongitudalTireForceFunction() const override { return m_Desc.longitudalTireForceFunction; }
    void setLateralTireForceFunction(const NxTireFunctionDesc& function) override;
    NxTireFunctionDesc getLateralTireForceFunction() const override { return m_Desc.lateralTireForceFunction; }
    void setInverseWheelMass(float inverseMass) override;
    float getInverseWheelMass() const override { return m_Desc.inverseWheelMass; }
    void setWheelFlags(uint32_t flags) override { m_Desc.wheelFlags = flags; }
    uint32_t getWheelFlags() const override { return m_Desc.wheelFlags; }
    void setMotorTorque(float torque) override;
    float getMotorTorque() const override { return m_Desc.motorTorque; }
    void setBrakeTorque(float torque) override;
    float getBrakeTorque() const override { return m_Desc.brakeTorque; }
    void setSteerAngle(float angle) override;
    float getSteerAngle() const override { return m_Desc.steerAngle; }
    void setAxleSpeed(float speed) override;
    float getAxleSpeed() const override { return m_AxleSpeed; }
    NxShape* getContact(NxWheelContactData& contact) const override;

    // One step of dt, in two passes over an actor's wheels: each finds its ground, then each
    // pushes with its share of the actor among the grounded wheels.
    void FindGround();
    bool IsGrounded() const { return m_Ground != nullptr; }
    void Push(float dt, int groundedWheels);
    // A released shape under the wheel leaves it in the air.
    void ForgetShape(const NxShape& shape);

private:
    bool Accept(bool valid, const char* message) const;

    BulletActor& m_Actor;
    NxWheelShapeDesc m_Desc;
    float m_AxleSpeed = 0.0f;
    // The ground of the last step, and where the ray met it.
    NxShape* m_Ground = nullptr;
    NxWheelContactData m_Contact;
    float m_HitDistance = 0.0f;
};

std::unique_ptr<BulletShapeCore> MakeBulletWheelShape(BulletActor& actor, const NxShapeDesc& desc);
