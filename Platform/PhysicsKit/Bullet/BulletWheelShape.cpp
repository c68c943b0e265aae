/*
 * Simulates wheels as rays cast down from the hub instead of rolling bodies. Once per step
 * StepWheels visits the awake, dynamic, non-kinematic actors: FindGround stores the shape, contact
 * and distance under each wheel, then Push turns these into one suspension and tire force on the
 * body and a new axle speed. All wheels of an actor must finish FindGround before the first Push,
 * because the number of grounded wheels sets each wheel's share of the body. The tuning setters
 * refuse bad values and store the others for the next step to read. The ground is kept as a raw
 * pointer, which ForgetWheelGround has to clear before the shape goes.
 */
#include "Platform/PhysicsKit/Bullet/BulletWheelShape.h"

#include "Platform/PhysicsKit/Bullet/BulletPhysicsKit.h"
#include "Platform/PhysicsKit/KitWheelModel.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
btVector3 Bt(const NxVec3& v)
{
    return btVector3(v.x, v.y, v.z);
}

NxVec3 Nx(const btVector3& v)
{
    return NxVec3(v.x(), v.y(), v.z());
}

// Matrices are stored as m[row][column], so a column of a pose is one of the shape's own axes in
// world space: column 1 is the wheel's up, column 2 its unsteered rolling direction.
btVector3 Column(const NxMat33& m, int column)
{
    return btVector3(m.m[0][column], m.m[1][column], m.m[2][column]);
}

// The closest solid shape that the wheel's layer meets: its own actor, triggers, actors without
// collision and ignored pairs are passed over.
struct GroundRayCallback : btCollisionWorld::RayResultCallback
{
    GroundRayCallback(BulletScene& owner, const BulletActor& own, NxShape& wheelShape)
        : scene(owner), self(own), wheel(wheelShape)
    {
    }

    // Replaces Bullet's own group and mask test, which is not called here. Objects without an
    // actor are turned away at this point, and addSingleResult relies on that: it uses the actor
    // pointer without a null check.
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const auto* actor = static_cast<const BulletActor*>(object->getUserPointer());
        return actor != nullptr && actor != &self && !actor->readActorFlag(NX_AF_DISABLE_COLLISION);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        const auto* actor = static_cast<const BulletActor*>(result.m_collisionObject->getUserPointer());
        // A hit that carries no local shape info is looked up as child 0.
        NxShape* shape = actor->ShapeOfChild(result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : 0);
        // Returning the old fraction leaves the ray at its present length, so ground behind a
        // passed-over shape can still be found. Storing the fraction first would let a trigger
        // hide the road beneath it.
        if (shape == nullptr || shape->getFlag(NX_TRIGGER_ENABLE) ||
            !scene.getGroupCollisionFlag(wheel.getGroup(), shape->getGroup()) ||
            (scene.getShapePairFlags(wheel, *shape) & NX_IGNORE_PAIR) != 0)
            return m_closestHitFraction;
        m_closestHitFraction = result.m_hitFraction;
        m_collisionObject = result.m_collisionObject;
        hitShape = shape;
        // A local normal is only rotated into world space; as a direction it must not pick up the
        // object's position.
        hitNormal = normalInWorldSpace ? result.m_hitNormalLocal
                                       : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        return m_closestHitFraction;
    }

    BulletScene& scene;
    const BulletActor& self;
    NxShape& wheel;
    NxShape* hitShape = nullptr;
    // Set together with hitShape, so it may be read only once hitShape is not null.
    btVector3 hitNormal;
};

// 1 / effective mass of the body at the point for a push along the direction.
float InverseMassAlong(const btRigidBody& body, const btVector3& point, const btVector3& direction)
{
    // The turning part grows with the square of the lever arm. With inverse mass 0.001, inverse
    // inertia 0.0005 and a push 1.5 off the centre of mass, the sum is 0.001 + 1.5 * 1.5 * 0.0005
    // = 0.002125. A push straight through the centre has a zero arm and leaves the plain inverse
    // mass.
    const btVector3 arm = (point - body.getCenterOfMassPosition()).cross(direction);
    return body.getInvMass() + arm.dot(body.getInvInertiaTensorWorld() * arm);
}
} // namespace

// Pose, flags, group, material and user data are copied into state, and their setters change only
// that copy. The same fields in m_Desc keep their values from creation, so current values must be
// read from state.
BulletWheelShape::BulletWheelShape(BulletActor& actor, const NxWheelShapeDesc& desc) : m_Actor(actor), m_Desc(desc)
{
    state.type = NX_SHAPE_WHEEL;
    state.localPose = desc.localPose;
    state.shapeFlags = desc.shapeFlags;
    state.group = desc.group;
    state.materialIndex = desc.materialIndex;
    state.userData = desc.userData;
}

std::unique_ptr<btCollisionShape> BulletWheelShape::MakeCollisionShape() const
{
    auto sphere = std::make_unique<btSphereShape>(m_Desc.radius);
    // The pointer is converted to NxShape before it becomes void*, since with two base classes the
    // addresses may differ. Whoever reads it back must cast to NxShape*, not to the wheel class.
    sphere->setUserPointer(const_cast<NxShape*>(static_cast<const NxShape*>(this)));
    return sphere;
}

// Reports a refused value and returns false, on which the setters leave the previous value in
// place.
bool BulletWheelShape::Accept(bool valid, const char* message) const
{
    if (!valid)
        KIT_REPORT(m_Actor.GetBulletScene().GetReporter(), NXE_INVALID_PARAMETER, message);
    return valid;
}

void BulletWheelShape::setFlag(NxShapeFlag flag, bool value)
{
    state.shapeFlags = value ? (state.shapeFlags | flag) : (state.shapeFlags & ~static_cast<uint32_t>(flag));
}

void BulletWheelShape::setLocalPose(const NxMat34& pose)
{
    if (Accept(pose.t.isFinite() && pose.M.isFinite(), "NxShape::setLocalPose: not finite"))
        state.localPose = pose;
}

void BulletWheelShape::setGlobalPose(const NxMat34& pose)
{
    if (!pose.t.isFinite() || !pose.M.isFinite())
        return;
    // Both branches solve global = actor * local. An actor that is not dynamic is moved itself,
    // taking its other shapes along; a dynamic one stays where it is and only the wheel's local
    // pose changes.
    if (!m_Actor.isDynamic())
        m_Actor.setGlobalPose(NxMul(pose, NxInverse(state.localPose)));
    else
        setLocalPose(NxMul(NxInverse(m_Actor.getGlobalPose()), pose));
}

NxMat34 BulletWheelShape::getGlobalPose() const
{
    return NxMul(m_Actor.getGlobalPose(), state.localPose);
}

// Suspension travel is not included, so the ground ray can reach below these bounds.
void BulletWheelShape::getWorldBounds(NxBounds3& bounds) const
{
    const NxVec3 c = getGlobalPose().t;
    const float r = m_Desc.radius;
    bounds.min = NxVec3(c.x - r, c.y - r, c.z - r);
    bounds.max = NxVec3(c.x + r, c.y + r, c.z + r);
}

void BulletWheelShape::setRadius(float radius)
{
    // The finite check is needed beside the comparison: NaN fails "> 0", but infinity would pass
    // it.
    if (Accept(std::isfinite(radius) && radius > 0.0f, "NxWheelShape::setRadius: not a positive radius"))
        m_Desc.radius = radius;
}

void BulletWheelShape::setSuspensionTravel(float travel)
{
    // Zero is allowed and gives a ray just as long as the radius.
    if (Accept(std::isfinite(travel) && travel >= 0.0f, "NxWheelShape::setSuspensionTravel: negative or not finite"))
        m_Desc.suspensionTravel = travel;
}

void BulletWheelShape::setSuspension(const NxSpringDesc& spring)
{
    if (Accept(std::isfinite(spring.spring) && std::isfinite(spring.damper) && std::isfinite(spring.targetValue),
               "NxWheelShape::setSuspension: not finite"))
        m_Desc.suspension = spring;
}

void BulletWheelShape::setLongitudalTireForceFunction(const NxTireFunctionDesc& function)
{
    if (Accept(function.isValid(), "NxWheelShape::setLongitudalTireForceFunction: invalid function"))
        m_Desc.longitudalTireForceFunction = function;
}

void BulletWheelShape::setLateralTireForceFunction(const NxTireFunctionDesc& function)
{
    if (Accept(function.isValid(), "NxWheelShape::setLateralTireForceFunction: invalid function"))
        m_Desc.lateralTireForceFunction = function;
}

void BulletWheelShape::setInverseWheelMass(float inverseMass)
{
    if (Accept(std::isfinite(inverseMass) && inverseMass > 0.0f, "NxWheelShape::setInverseWheelMass: not positive"))
        m_Desc.inverseWheelMass = inverseMass;
}

void BulletWheelShape::setMotorTorque(float torque)
{
    if (Accept(std::isfinite(torque), "NxWheelShape::setMotorTorque: not finite"))
        m_Desc.motorTorque = torque;
}

void BulletWheelShape::setBrakeTorque(float torque)
{
    if (Accept(std::isfinite(torque) && torque >= 0.0f, "NxWheelShape::setBrakeTorque: negative or not finite"))
        m_Desc.brakeTorque = torque;
}

void BulletWheelShape::setSteerAngle(float angle)
{
    if (Accept(std::isfinite(angle), "NxWheelShape::setSteerAngle: not finite"))
        m_Desc.steerAngle = angle;
}

void BulletWheelShape::setAxleSpeed(float speed)
{
    if (Accept(std::isfinite(speed), "NxWheelShape::setAxleSpeed: not finite"))
        m_AxleSpeed = speed;
}

// In the air the caller's contact is left untouched, so the returned pointer must be tested before
// the data is used.
NxShape* BulletWheelShape::getContact(NxWheelContactData& contact) const
{
    if (m_Ground != nullptr)
        contact = m_Contact;
    return m_Ground;
}

// Clearing the pointer is enough: getContact and Push both check it before they read the stored
// contact.
void BulletWheelShape::ForgetShape(const NxShape& shape)
{
    if (m_Ground == &shape)
        m_Ground = nullptr;
}

void BulletWheelShape::FindGround()
{
    // Cleared first, so that a ray that misses leaves the wheel in the air and not on the last
    // step's ground.
    m_Ground = nullptr;
    const NxMat34 pose = getGlobalPose();
    const btVector3 centre = Bt(pose.t);
    const btVector3 up = Column(pose.M, 1).normalized();
    // The local pose puts the centre at the top of the suspension. Travel 0.2 and radius 0.3 give
    // a ray of 0.5, which ends where the tire's lowest point hangs with the spring fully extended.
    const float reach = m_Desc.suspensionTravel + m_Desc.radius;
    const btVector3 end = centre - up * reach;
    BulletScene& scene = m_Actor.GetBulletScene();
    GroundRayCallback ray(scene, m_Actor, *this);
    scene.GetQueryWorld().rayTest(centre, end, ray);
    if (ray.hitShape == nullptr)
        return;
    m_Ground = ray.hitShape;
    m_HitDistance = reach * ray.m_closestHitFraction;
    // Starts from a fresh contact so that no force or slip of the previous step stays in it until
    // Push fills those fields.
    m_Contact = NxWheelContactData();
    m_Contact.contactPoint = Nx(centre.lerp(end, ray.m_closestHitFraction));
    // Normalizing a zero-length normal would divide by zero, so the wheel's up axis stands in for
    // it.
    const btVector3 normal = ray.hitNormal.length2() > 0.0f ? ray.hitNormal.normalized() : up;
    m_Contact.contactNormal = Nx(normal);
}

void BulletWheelShape::Push(float dt, int groundedWheels)
{
    const float radius = m_Desc.radius;
    // In the air there is no ground force: only motor and brake change the axle speed, and the
    // body gets no push.
    if (m_Ground == nullptr)
    {
        m_AxleSpeed = StepAxleSpeed(m_AxleSpeed, dt, m_Desc.motorTorque, m_Desc.brakeTorque, 0.0f, radius,
                                    m_Desc.inverseWheelMass);
        return;
    }
    const btRigidBody& body = m_Actor.GetBody();
    const NxMat34 pose = getGlobalPose();
    const btVector3 up = Column(pose.M, 1).normalized();
    const btVector3 ahead = Column(pose.M, 2).normalized();
    const btVector3 normal = Bt(m_Contact.contactNormal);
    const btVector3 point = Bt(m_Contact.contactPoint);

    // The rolling direction: +Z turned by the steer angle about the up axis, laid into the ground.
    const btVector3 steered = ahead.rotate(up, m_Desc.steerAngle);
    // On flat ground, normal (0,1,0) and steered (0,0,1) give side (1,0,0) and forward (0,0,1).
    // When the normal lies along the rolling direction the product vanishes; up then replaces the
    // normal, since normalizing a near-zero vector would give a useless axis.
    btVector3 side = normal.cross(steered);
    if (side.length2() < 1e-12f)
        side = up.cross(steered);
    side.normalize();
    const btVector3 forward = side.cross(normal).normalized();

    const btVector3 velocity = Bt(m_Actor.getPointVelocity(m_Contact.contactPoint));
    // Multiplying an inverse mass by the share lets each wheel answer for its part of the body:
    // with four grounded wheels each sees four times the inverse mass, a quarter of the load. The
    // lower bound of 1 keeps the factor from being zero.
    const float share = static_cast<float>(std::max(groundedWheels, 1));

    const float travel = m_Desc.suspensionTravel;
    // With travel 0.2, radius 0.3 and a hit at 0.4, the spring is compressed by 0.1. A hit at 0.5
    // gives 0, and one closer than the radius gives more than the full travel.
    const float compression = travel + radius - m_HitDistance;
    // The implicit push sees the body's whole response at the contact, turning included. This
    // step's gravity goes into the speed scaled by that response over the body's plain inverse
    // mass, so that wheels sharing a load evenly rest at the spring's own compression.
    const float inverseMassUp = InverseMassAlong(body, point, up);
    const float response = body.getInvMass() > 0.0f ? inverseMassUp / body.getInvMass() : 1.0f;
    // Positive while the body sinks towards the ground. Sinking at 0.5 with dt 0.02, response 1
    // and gravity -9.81 along up gives 0.5 + 0.1962 = 0.6962.
    const float compressionSpeed = -velocity.dot(up) - dt * response * body.getGravity().dot(up);
    const float suspension =
        SuspensionForce(m_Desc.suspension, travel, compression, compressionSpeed, dt, inverseMassUp * share);

    const float forwardSpeed = velocity.dot(forward);
    const float sidewaysSpeed = velocity.dot(side);
    // Motor and brake act first, so the slip sees this step's drive: a light wheel spun up by a
    // whole step of torque is caught by the ground within the same step.
    const float inverseWheelMass = m_Desc.inverseWheelMass;
    const float motor = m_Desc.motorTorque;
    const float brake = m_Desc.brakeTorque;
    const float driven = StepAxleSpeed(m_AxleSpeed, dt, motor, brake, 0.0f, radius, inverseWheelMass);
    // A held axle does not give way to the ground; a turning one shares the slip with the body.
    const float axleInverseMass = driven == 0.0f && brake > 0.0f ? 0.0f : 2.0f * inverseWheelMass;
    // The slip speed is the rim's speed less the body's: axle speed 40 at radius 0.3 over ground
    // passing at 10 gives 12 - 10 = 2. Body and axle both respond to this force, so their inverse
    // masses are added.
    const float longitudinal =
        LimitToSlipSpeed(LongitudinalTireForce(m_Desc.longitudalTireForceFunction,
                                               LongitudinalSlip(driven, radius, forwardSpeed)),
                         driven * radius - forwardSpeed, dt,
                         InverseMassAlong(body, point, forward) * share + axleInverseMass);
    const float lateralSlip = LateralSlip(sidewaysSpeed, forwardSpeed);
    // The axle has no part in sideways motion, so only the body's inverse mass counts here.
    const float lateral = LimitToSlipSpeed(LateralTireForce(m_Desc.lateralTireForceFunction, lateralSlip),
                                           sidewaysSpeed, dt, InverseMassAlong(body, point, side) * share);

    const btVector3 force = up * suspension + forward * longitudinal + side * lateral;
    // The final false is the wake-up argument: a push repeated every step would otherwise keep a
    // parked body from falling asleep.
    m_Actor.addForceAtPos(Nx(force), m_Contact.contactPoint, NX_FORCE, false);
    // Starts again from the old axle speed, not from driven, which already holds the motor and
    // brake; using driven would apply them twice.
    m_AxleSpeed = StepAxleSpeed(m_AxleSpeed, dt, motor, brake, longitudinal, radius, inverseWheelMass);
    // The slip the tire is left with after the ground's reaction.
    const float longitudinalSlip = LongitudinalSlip(m_AxleSpeed, radius, forwardSpeed);

    m_Contact.longitudalDirection = Nx(forward);
    m_Contact.lateralDirection = Nx(side);
    // Only the suspension part is reported, without the tire forces.
    m_Contact.contactForce = suspension;
    m_Contact.longitudalSlip = longitudinalSlip;
    m_Contact.lateralSlip = lateralSlip;
}

// The cast is unchecked, so the caller must pass a descriptor that really is an NxWheelShapeDesc.
std::unique_ptr<BulletShapeCore> MakeBulletWheelShape(BulletActor& actor, const NxShapeDesc& desc)
{
    return std::make_unique<BulletWheelShape>(actor, static_cast<const NxWheelShapeDesc&>(desc));
}

void BulletScene::StepWheels(float dt)
{
    if (m_WheelCount == 0)
        return;
    std::vector<BulletWheelShape*> wheels;
    for (const auto& actor : m_Actors)
    {
        // The wheels of a skipped actor keep their axle speed, ground and contact from the last
        // step that ran, so getContact still answers for a sleeping vehicle.
        if (!actor->isDynamic() || actor->isSleeping() || actor->readBodyFlag(NX_BF_KINEMATIC))
            continue;
        wheels.clear();
        for (uint32_t i = 0; i < actor->getNbShapes(); ++i)
            if (NxWheelShape* wheel = actor->getShapes()[i]->isWheel())
                wheels.push_back(static_cast<BulletWheelShape*>(wheel));
        // Counting needs a pass of its own: if each wheel pushed right after its ray, the first
        // would not know how many others share the body.
        int grounded = 0;
        for (BulletWheelShape* wheel : wheels)
        {
            wheel->FindGround();
            grounded += wheel->IsGrounded() ? 1 : 0;
        }
        for (BulletWheelShape* wheel : wheels)
            wheel->Push(dt, grounded);
    }
}

void BulletScene::ForgetWheelGround(const NxShape& shape)
{
    if (m_WheelCount == 0)
        return;
    // Every actor is searched, sleeping ones included, because a wheel that is not being stepped
    // still holds its ground pointer.
    for (const auto& actor : m_Actors)
        for (uint32_t i = 0; i < actor->getNbShapes(); ++i)
            if (NxWheelShape* wheel = actor->getShapes()[i]->isWheel())
                static_cast<BulletWheelShape*>(wheel)->ForgetShape(shape);
}
