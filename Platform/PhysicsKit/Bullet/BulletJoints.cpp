/*
 * Turns the kit's revolute, distance and D6 joint descriptors into Bullet constraints and looks
 * after them through a scene's step. createJoint checks the descriptor, CreateBulletJoint makes
 * the joint, and Build creates its constraint and adds it to the world if there is one. StepJoints
 * runs BeforeStep for motors and drives, and in its other pass tests the solver's feedback against
 * the break limits and runs AfterStep for projection. A joint that breaks loses its constraint but
 * stays in m_Joints, with an entry in m_PendingBreaks until ReportJointBreaks asks the user
 * whether to release it.
 */
#include "Platform/PhysicsKit/Bullet/BulletJoints.h"

#include "Platform/PhysicsKit/Bullet/BulletActor.h"
#include "Platform/PhysicsKit/Bullet/BulletPhysicsKit.h"
#include "Platform/PhysicsKit/KitJoint.h"

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
btVector3 ToBt(const NxVec3& v)
{
    return btVector3(v.x, v.y, v.z);
}

btTransform ToBt(const NxMat34& pose)
{
    const auto& m = pose.M.m;
    return btTransform(btMatrix3x3(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]),
                       ToBt(pose.t));
}

// ERP and CFM of a soft row from spring k and damper c over the step dt.
void SoftRow(float dt, float k, float c, float& erp, float& cfm)
{
    // With dt 0.02, k 1000 and c 10 the denominator is 30, so erp is 20 / 30 = 0.67 and cfm 1 / 30
    // = 0.033. With k and c both 0 the division is skipped and both results are 0.
    const float denominator = dt * k + c;
    erp = denominator > 0.0f ? dt * k / denominator : 0.0f;
    cfm = denominator > 0.0f ? 1.0f / denominator : 0.0f;
}

// The joint frame of one slot (origin the anchor, x the axis, y the normal) in the Bullet body's
// space; the world slot's frame is in world space, for the fixed body at the origin.
btTransform SlotFrame(const NxJointDesc& desc, int slot)
{
    btVector3 x = ToBt(desc.localAxis[slot]).normalized();
    btVector3 y = ToBt(desc.localNormal[slot]);
    // Takes the part along x out of the normal, so that a slanted normal still gives a square
    // frame: x (1, 0, 0) with normal (0.6, 0.8, 0) leaves (0, 0.8, 0), normalized below to (0, 1,
    // 0).
    y -= x * x.dot(y);
    // A normal that is zero or parallel to the axis leaves nothing to normalize, so some direction
    // square to x is taken instead. X serves as the helper axis unless x lies close to it, where
    // the cross product would shrink towards zero; then Y does.
    if (y.length2() < 1e-12f)
        y = x.cross(std::fabs(x.x()) < 0.9f ? btVector3(1, 0, 0) : btVector3(0, 1, 0));
    y.normalize();
    const btVector3 z = x.cross(y);
    // The constructor takes its values row by row, so this order makes x, y and z the columns.
    const btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    const btTransform inActor(basis, ToBt(desc.localAnchor[slot]));
    NxActor* actor = desc.actor[slot];
    if (actor == nullptr)
        return inActor;
    // Bullet puts a body's origin at its centre of mass, while the descriptor's frame is relative
    // to the actor. With an unturned mass frame at (0, 0.5, 0), an anchor at (0, 2, 0) becomes (0,
    // 1.5, 0).
    NxMat34 massLocal;
    massLocal.M = actor->getCMassLocalOrientation();
    massLocal.t = actor->getCMassLocalPosition();
    return ToBt(NxInverse(massLocal)) * inActor;
}

// The world slot is a body of the joint's own, never in the world: Bullet's shared fixed body
// would keep constraint references past the SDK's allocator.
btRigidBody& SlotBody(const NxJointDesc& desc, int slot, btRigidBody& world)
{
    // The cast is unchecked, so the actor must be a BulletActor.
    NxActor* actor = desc.actor[slot];
    return actor != nullptr ? static_cast<BulletActor*>(actor)->GetBody() : world;
}

// One row along the line between the two world anchors: hard or soft bounds at the enabled
// minimum and maximum distance.
class DistanceConstraint : public btTypedConstraint
{
public:
    // The pivots are in each body's own space, measured from its centre of mass, as SlotFrame
    // gives them.
    DistanceConstraint(btRigidBody& a, btRigidBody& b, const btVector3& pivotA, const btVector3& pivotB)
        : btTypedConstraint(CONTACT_CONSTRAINT_TYPE, a, b), m_PivotA(pivotA), m_PivotB(pivotB)
    {
    }

    // Without the spring flag m_Erp and m_Cfm go unused, and the row keeps the solver's own
    // values.
    void Configure(const NxDistanceJointDesc& desc, float dt)
    {
        m_UseMin = (desc.flags & NX_DJF_MIN_DISTANCE_ENABLED) != 0;
        m_UseMax = (desc.flags & NX_DJF_MAX_DISTANCE_ENABLED) != 0;
        m_Min = desc.minDistance;
        m_Max = desc.maxDistance;
        m_Soft = (desc.flags & NX_DJF_SPRING_ENABLED) != 0;
        if (m_Soft)
            SoftRow(dt, desc.spring.spring, desc.spring.damper, m_Erp, m_Cfm);
    }

    void buildJacobian() override {}
    void getInfo1(btConstraintInfo1* info) override
    {
        // The solver asks for the row count before the row itself, so getInfo2 relies on the
        // length and direction measured here.
        Measure();
        info->m_numConstraintRows = Active() ? 1 : 0;
        info->nub = Active() ? 5 : 6;
    }
    void getInfo2(btConstraintInfo2* info) override
    {
        // Only the rotation is applied, which gives the lever arm from each centre of mass to its
        // anchor in world axes.
        const btVector3 a = m_rbA.getCenterOfMassTransform().getBasis() * m_PivotA;
        const btVector3 b = m_rbB.getCenterOfMassTransform().getBasis() * m_PivotB;
        // The direction points from anchor A to anchor B, and the row measures A's anchor velocity
        // minus B's along it. A positive value therefore closes the distance, and a positive
        // impulse pulls the bodies together.
        const btVector3 n = m_Direction;
        btVector3* j1 = reinterpret_cast<btVector3*>(info->m_J1linearAxis);
        btVector3* a1 = reinterpret_cast<btVector3*>(info->m_J1angularAxis);
        btVector3* j2 = reinterpret_cast<btVector3*>(info->m_J2linearAxis);
        btVector3* a2 = reinterpret_cast<btVector3*>(info->m_J2angularAxis);
        *j1 = n;
        *a1 = a.cross(n);
        *j2 = -n;
        *a2 = -b.cross(n);
        const bool stretched = m_UseMax && m_Length > m_Max;
        const float bound = stretched ? m_Max : m_Min;
        const float erp = m_Soft ? m_Erp : info->erp;
        // The speed the row aims for: at 60 steps per second and erp 0.2, a length of 2.5 against
        // a maximum of 2 gives 60 x 0.2 x 0.5 = 6 units per second of closing. Below the minimum
        // the difference is negative and drives the anchors apart.
        info->m_constraintError[0] = info->fps * erp * (m_Length - bound);
        if (m_Soft)
            info->cfm[0] = m_Cfm;
        const bool equal = m_UseMin && m_UseMax && m_Min == m_Max;
        // Past the maximum the row may only pull (0 to infinity), below the minimum only push
        // (-infinity to 0), so it does not hold back bodies already returning. Equal bounds act as
        // a rod that does both.
        info->m_lowerLimit[0] = equal || !stretched ? -SIMD_INFINITY : 0.0f;
        info->m_upperLimit[0] = equal || stretched ? SIMD_INFINITY : 0.0f;
    }
    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0.0f; }

private:
    void Measure()
    {
        const btVector3 pa = m_rbA.getCenterOfMassTransform() * m_PivotA;
        const btVector3 pb = m_rbB.getCenterOfMassTransform() * m_PivotB;
        const btVector3 d = pb - pa;
        m_Length = d.length();
        // Anchors that coincide have no direction between them, so a fixed one stands in and the
        // division by zero is avoided.
        m_Direction = m_Length > 1e-6f ? d / m_Length : btVector3(1, 0, 0);
    }
    bool Active() const
    {
        // A rod needs its row even when the length is exact, or nothing would stop the next
        // movement. With different bounds the row exists only outside the range, and the bodies
        // move freely within it.
        if (m_UseMin && m_UseMax && m_Min == m_Max)
            return true;
        return (m_UseMax && m_Length > m_Max) || (m_UseMin && m_Length < m_Min);
    }

    btVector3 m_PivotA;
    btVector3 m_PivotB;
    btVector3 m_Direction{1, 0, 0};
    float m_Length = 0.0f;
    float m_Min = 0.0f;
    float m_Max = 0.0f;
    bool m_UseMin = false;
    bool m_UseMax = false;
    bool m_Soft = false;
    float m_Erp = 0.0f;
    float m_Cfm = 0.0f;
};

// The shared life of a Bullet joint: the constraint built from the stored descriptor, in the
// world while the joint is whole, with feedback for breaking.
template <class Stored, class Desc>
class BulletJointOf : public Stored, public BulletJointLink
{
public:
    // Does not build the constraint: MakeConstraint belongs to the derived class, which does not
    // exist yet at this point. Whoever creates the joint calls Build afterwards.
    BulletJointOf(BulletScene& scene, const Desc& desc) : Stored(scene, desc, scene.GetReporter()), m_Bullet(scene) {}
    ~BulletJointOf() override { RemoveFromWorld(); }

    NxJoint& AsJoint() override { return *this; }
    btTypedConstraint* GetConstraint() override { return m_Constraint.get(); }
    void Disable() override
    {
        // The world holds a plain pointer to the constraint, so it must let go before the
        // constraint is destroyed. The broken state then keeps Build from making another.
        RemoveFromWorld();
        m_Constraint.reset();
        this->m_State = NX_JS_BROKEN;
    }
    bool Uses(const BulletActor& actor) const override
    {
        return this->m_Desc.actor[0] == &actor || this->m_Desc.actor[1] == &actor;
    }
    bool ExceedsBreakLimits(float& force) override
    {
        if (m_Constraint == nullptr)
            return false;
        // The force is handed out even when it is the torque that breaks the joint. A limit of
        // FLT_MAX means that this load never breaks it.
        force = m_Feedback.m_appliedForceBodyA.length();
        const float torque = m_Feedback.m_appliedTorqueBodyA.length();
        const bool forceBreaks = this->m_Desc.maxForce < FLT_MAX && force > this->m_Desc.maxForce;
        const bool torqueBreaks = this->m_Desc.maxTorque < FLT_MAX && torque > this->m_Desc.maxTorque;
        return forceBreaks || torqueBreaks;
    }
    void BeforeStep(float) override {}
    void AfterStep(float) override {}
    void AddToWorld() override
    {
        // Repeated calls add the constraint once only. Without a world it waits until
        // AddJointsToWorld calls again.
        if (m_Constraint == nullptr || m_InWorld || !m_Bullet.HasWorld())
            return;
        // The joined bodies do not collide with each other.
        m_Bullet.AddConstraintToWorld(*m_Constraint);
        m_InWorld = true;
    }
    // Its constraint goes; the joint stays as a broken one until the engine releases it.
    void Forget(const BulletActor& actor) override
    {
        // The constraint refers to the actor's body, so it goes before the slot is cleared. An
        // empty slot normally means the world, but the broken state stops a later Build from tying
        // the other body to it.
        Disable();
        for (NxActor*& slot : this->m_Desc.actor)
            if (slot == &actor)
                slot = nullptr;
    }

    void Build()
    {
        RemoveFromWorld();
        m_Constraint.reset();
        if (this->m_State == NX_JS_BROKEN)
            return;
        m_Constraint = MakeConstraint();
        // Cleared so that the break test does not see loads left from the previous constraint.
        m_Feedback = btJointFeedback();
        m_Constraint->setJointFeedback(&m_Feedback);
        m_Constraint->enableFeedback(true);
        AddToWorld();
        // A sleeping body would not respond to the new constraint, so the joined actors are woken;
        // an empty slot has nothing to wake.
        for (int slot = 0; slot < 2; ++slot)
            if (this->m_Desc.actor[slot] != nullptr)
                SlotBody(this->m_Desc, slot, WorldBody()).activate(true);
    }

protected:
    // MakeConstraint copies the settings into the constraint, so a changed descriptor takes effect
    // by building a new one.
    void DescChanged() override { Build(); }
    virtual std::unique_ptr<btTypedConstraint> MakeConstraint() = 0;
    float StepLength() const
    {
        float step;
        uint32_t iterations;
        NxTimeStepMethod method;
        m_Bullet.getTiming(step, iterations, method);
        return step;
    }
    void RemoveFromWorld()
    {
        if (m_Constraint != nullptr && m_InWorld)
            m_Bullet.RemoveConstraintFromWorld(*m_Constraint);
        m_InWorld = false;
    }

    btRigidBody& WorldBody()
    {
        // Made on first use and kept across rebuilds. Mass 0 makes it immovable, and without a
        // motion state it starts at the identity pose, which is what lets SlotFrame return world
        // frames unchanged.
        if (m_WorldBody == nullptr)
            m_WorldBody = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, nullptr));
        return *m_WorldBody;
    }

    BulletScene& m_Bullet;
    // Declared before the constraint, which refers to it, so that it goes after it.
    std::unique_ptr<btRigidBody> m_WorldBody;
    // Null before the first Build and once the joint is broken, hence the null tests in the step
    // hooks and getters.
    std::unique_ptr<btTypedConstraint> m_Constraint;
    btJointFeedback m_Feedback;
    bool m_InWorld = false;
};

// Slot 0 becomes Bullet's body A and slot 1 its body B. All six axes start locked and the callers
// open those they need: 0 to 2 are the linear X, Y and Z, 3 to 5 the angular ones.
std::unique_ptr<btGeneric6DofSpring2Constraint> MakeSixDof(const NxJointDesc& desc, btRigidBody& world)
{
    auto constraint = std::make_unique<btGeneric6DofSpring2Constraint>(
        SlotBody(desc, 0, world), SlotBody(desc, 1, world), SlotFrame(desc, 0), SlotFrame(desc, 1), RO_XYZ);
    constraint->setLinearLowerLimit(btVector3(0, 0, 0));
    constraint->setLinearUpperLimit(btVector3(0, 0, 0));
    constraint->setAngularLowerLimit(btVector3(0, 0, 0));
    constraint->setAngularUpperLimit(btVector3(0, 0, 0));
    return constraint;
}

// Angle and velocity are those of the first body relative to the second, in Bullet's sense.
class BulletRevoluteJoint : public BulletJointOf<StoredRevoluteJoint<>, NxRevoluteJointDesc>
{
public:
    using BulletJointOf::BulletJointOf;

    float getAngle() override
    {
        auto* sixDof = SixDof();
        if (sixDof == nullptr)
            return 0.0f;
        // Brings the frames up to the bodies' present poses, as the angle would otherwise date
        // from the last evaluation. getAngle counts the angular axes from 0, so its 0 is the axis
        // that setLimit calls 3.
        sixDof->calculateTransforms();
        return sixDof->getAngle(0);
    }
    float getVelocity() override
    {
        auto* sixDof = SixDof();
        if (sixDof == nullptr)
            return 0.0f;
        sixDof->calculateTransforms();
        const btVector3 axis = sixDof->getAxis(0);
        const btVector3 relative = sixDof->getRigidBodyA().getAngularVelocity() -
                                   sixDof->getRigidBodyB().getAngularVelocity();
        return relative.dot(axis);
    }
    // Free spin: no motor force while the axis turns faster than the target in its direction.
    void BeforeStep(float) override
    {
        auto* sixDof = SixDof();
        if (sixDof == nullptr || (m_Desc.flags & NX_RJF_MOTOR_ENABLED) == 0)
            return;
        const float target = m_Desc.motor.velTarget;
        const float velocity = getVelocity();
        // Faster is judged in the target's own direction: with a target of -5, a velocity of -6 is
        // faster and -4 is not.
        const bool faster = target >= 0.0f ? velocity > target : velocity < target;
        // Written on each step, so that the full force returns as soon as the axis is no longer
        // too fast.
        sixDof->setMaxMotorForce(3, m_Desc.motor.freeSpin != 0 && faster ? 0.0f : m_Desc.motor.maxForce);
    }

protected:
    btGeneric6DofSpring2Constraint* SixDof() const
    {
        return static_cast<btGeneric6DofSpring2Constraint*>(m_Constraint.get());
    }
    std::unique_ptr<btTypedConstraint> MakeConstraint() override
    {
        auto constraint = MakeSixDof(m_Desc, WorldBody());
        // Bullet treats an axis whose low limit lies above its high one as free, so the 1 and -1
        // of the other branch let the hinge turn without limit.
        if (m_Desc.flags & NX_RJF_LIMIT_ENABLED)
        {
            constraint->setLimit(3, m_Desc.limit.low.value, m_Desc.limit.high.value);
            // The axis has a single bounce value for both ends, so the greater restitution serves
            // for both.
            constraint->setBounce(3, std::max(m_Desc.limit.low.restitution, m_Desc.limit.high.restitution));
        }
        else
            constraint->setLimit(3, 1.0f, -1.0f);
        if (m_Desc.flags & NX_RJF_MOTOR_ENABLED)
        {
            constraint->enableMotor(3, true);
            constraint->setTargetVelocity(3, m_Desc.motor.velTarget);
            constraint->setMaxMotorForce(3, m_Desc.motor.maxForce);
        }
        if (m_Desc.flags & NX_RJF_SPRING_ENABLED)
        {
            constraint->enableSpring(3, true);
            constraint->setStiffness(3, m_Desc.spring.spring);
            constraint->setDamping(3, m_Desc.spring.damper);
            constraint->setEquilibriumPoint(3, m_Desc.spring.targetValue);
        }
        return constraint;
    }
};

class BulletDistanceJoint : public BulletJointOf<StoredDistanceJoint<>, NxDistanceJointDesc>
{
public:
    using BulletJointOf::BulletJointOf;

protected:
    std::unique_ptr<btTypedConstraint> MakeConstraint() override
    {
        // Only the frames' origins matter here, as the row follows the line between the anchors
        // and ignores their axes.
        auto constraint = std::make_unique<DistanceConstraint>(SlotBody(m_Desc, 0, WorldBody()), SlotBody(m_Desc, 1, WorldBody()),
                                                               SlotFrame(m_Desc, 0).getOrigin(),
                                                               SlotFrame(m_Desc, 1).getOrigin());
        constraint->Configure(m_Desc, StepLength());
        return constraint;
    }
};

class BulletD6Joint : public BulletJointOf<StoredD6Joint<>, NxD6JointDesc>
{
public:
    using BulletJointOf::BulletJointOf;

    // The slerp drive: a torque spring towards the drive orientation, clamped to its force limit.
    void BeforeStep(float) override
    {
        auto* sixDof = SixDof();
        if (sixDof == nullptr || (m_Desc.flags & NX_D6JOINT_SLERP_DRIVE) == 0 ||
            (m_Desc.slerpDrive.driveType & NX_D6JOINT_DRIVE_POSITION) == 0)
            return;
        sixDof->calculateTransforms();
        const btTransform& frameA = sixDof->getCalculatedTransformA();
        const btTransform& frameB = sixDof->getCalculatedTransformB();
        const NxQuat& d = m_Desc.driveOrientation;
        // The drive orientation is relative to slot 0's frame, so this is the world rotation that
        // slot 1's frame should reach, and the error below is the world rotation still missing.
        const btQuaternion target = frameA.getRotation() * btQuaternion(d.x, d.y, d.z, d.w).normalized();
        btQuaternion error = target * frameB.getRotation().inverse();
        // A quaternion and its negative are the same rotation. Keeping w at 0 or above picks the
        // shorter way round: 90 degrees rather than 270 the other way.
        if (error.w() < 0.0f)
            error = -error;
        const float angle = error.getAngle();
        // Near angle 0 the axis is ill defined, so the spring part drops out and only the damping
        // remains.
        const btVector3 axis = angle > 1e-6f ? error.getAxis() : btVector3(0, 0, 0);
        btRigidBody& a = sixDof->getRigidBodyA();
        btRigidBody& b = sixDof->getRigidBodyB();
        btVector3 torque = axis * (m_Desc.slerpDrive.spring * angle) -
                           (b.getAngularVelocity() - a.getAngularVelocity()) * m_Desc.slerpDrive.damping;
        const float limit = m_Desc.slerpDrive.forceLimit;
        // Shortens the torque but keeps its direction: a spring of 100 at 0.5 radians asks for 50
        // when nothing turns, which a limit of 20 cuts to 20.
        if (torque.length() > limit)
            torque *= limit / torque.length();
        // Equal and opposite torques leave the pair's total angular momentum unchanged. Both
        // bodies are woken, since a sleeping one would not turn.
        b.applyTorque(torque);
        a.applyTorque(-torque);
        a.activate();
        b.activate();
    }
    // Projection: the dynamic body of slot 1 (else slot 0) moved back within the limits, turned
    // back first when the angle is projected too.
    void AfterStep(float) override
    {
        auto* sixDof = SixDof();
        if (sixDof == nullptr || m_Desc.projectionMode == NX_JPM_NONE)
            return;
        sixDof->calculateTransforms();
        const int slot = m_Desc.actor[1] != nullptr && m_Desc.actor[1]->isDynamic() ? 1 : 0;
        if (m_Desc.actor[slot] == nullptr || !m_Desc.actor[slot]->isDynamic())
            return;
        btRigidBody& body = SlotBody(m_Desc, slot, WorldBody());
        // These are references into the constraint, so the second calculateTransforms call below
        // renews them in place, and the offset is then measured after the turn.
        const btTransform& frameA = sixDof->getCalculatedTransformA();
        const btTransform& frameB = sixDof->getCalculatedTransformB();
        // The whole offset is compared, permitted travel included. Where it lies within the
        // motions' limits, the clamping below changes nothing and the correction comes to zero.
        bool project = (frameB.getOrigin() - frameA.getOrigin()).length() > m_Desc.projectionDistance;
        if (m_Desc.projectionMode == NX_JPM_LINEAR_MINDIST)
        {
            const btQuaternion error = frameA.getRotation().inverse() * frameB.getRotation();
            if (std::fabs(error.getAngleShortestPath()) > m_Desc.projectionAngle)
            {
                project = true;
                ProjectAngles(*sixDof, slot, body);
                sixDof->calculateTransforms();
            }
        }
        if (!project)
            return;
        const btVector3 offset = frameB.getOrigin() - frameA.getOrigin();
        // The transpose of a rotation is its inverse, so this expresses the offset along the axes
        // of slot 0's frame, where the motions are defined.
        btVector3 local = frameA.getBasis().transpose() * offset;
        const NxD6JointMotion motions[3] = {m_Desc.xMotion, m_Desc.yMotion, m_Desc.zMotion};
        for (int i = 0; i < 3; ++i)
        {
            if (motions[i] == NX_D6JOINT_MOTION_LOCKED)
                local[i] = 0.0f;
            else if (motions[i] == NX_D6JOINT_MOTION_LIMITED)
                local[i] = std::clamp(local[i], -m_Desc.linearLimit.value, m_Desc.linearLimit.value);
        }
        // The permitted offset minus the present one. With X locked and 0.3 off along it, slot 1's
        // body moves by -0.3, or slot 0's by +0.3 when that is the one being moved.
        const btVector3 correction = frameA.getBasis() * local - offset;
        btTransform pose = body.getWorldTransform();
        pose.setOrigin(pose.getOrigin() + (slot == 1 ? correction : -correction));
        body.setWorldTransform(pose);
        // Besides the pose, this renews the interpolation pose and the world inertia tensor; the
        // velocities stay as they are.
        body.setCenterOfMassTransform(pose);
    }

protected:
    // Turns the body so that each relative angle (X, Y, Z in the constraint's order) lies within
    // its limits: locked axes back to 0, free axes as they are.
    static void ProjectAngles(btGeneric6DofSpring2Constraint& c, int slot, btRigidBody& body)
    {
        // Decomposed from the same matrix and in the same order as Bullet's own joint angles, so
        // the results can be held against the limits directly.
        const btMatrix3x3 current =
            c.getCalculatedTransformA().getBasis().transpose() * c.getCalculatedTransformB().getBasis();
        btVector3 angles;
        btGeneric6DofSpring2Constraint::matrixToEulerXYZ(current, angles);
        bool changed = false;
        for (int i = 0; i < 3; ++i)
        {
            const btRotationalLimitMotor2& limit = *c.getRotationalLimitMotor(i);
            if (limit.m_loLimit > limit.m_hiLimit)
                continue;
            const btScalar clamped = std::clamp(angles[i], limit.m_loLimit, limit.m_hiLimit);
            changed = changed || clamped != angles[i];
            angles[i] = clamped;
        }
        // Within the limits the pose is left alone, which spares it the rounding of being rebuilt
        // from angles.
        if (!changed)
            return;
        // The decomposition reads the matrix column by column: it is (Rx * Ry * Rz) transposed.
        const btMatrix3x3 relative = (btMatrix3x3(btQuaternion(btVector3(1, 0, 0), angles[0])) *
                                      btMatrix3x3(btQuaternion(btVector3(0, 1, 0), angles[1])) *
                                      btMatrix3x3(btQuaternion(btVector3(0, 0, 1), angles[2])))
                                         .transpose();
        // Only the basis changes, worked back from the wanted joint frame through the inverse of
        // the frame's offset in the body. The origin stays, so the anchor swings away and
        // AfterStep corrects the position afterwards.
        btTransform pose = body.getWorldTransform();
        if (slot == 1)
            pose.setBasis(c.getCalculatedTransformA().getBasis() * relative *
                          c.getFrameOffsetB().getBasis().transpose());
        else
            pose.setBasis(c.getCalculatedTransformB().getBasis() * relative.transpose() *
                          c.getFrameOffsetA().getBasis().transpose());
        body.setWorldTransform(pose);
        body.setCenterOfMassTransform(pose);
    }
    btGeneric6DofSpring2Constraint* SixDof() const
    {
        return static_cast<btGeneric6DofSpring2Constraint*>(m_Constraint.get());
    }
    void Motion(btGeneric6DofSpring2Constraint& c, int index, NxD6JointMotion motion, float low, float high)
    {
        // Equal limits lock an axis, and a low limit above the high one frees it.
        if (motion == NX_D6JOINT_MOTION_LOCKED)
            c.setLimit(index, 0.0f, 0.0f);
        else if (motion == NX_D6JOINT_MOTION_LIMITED)
            c.setLimit(index, low, high);
        else
            c.setLimit(index, 1.0f, -1.0f);
    }
    void Stop(btGeneric6DofSpring2Constraint& c, int index, const NxJointLimitSoftDesc& limit)
    {
        c.setBounce(index, limit.restitution);
        // Without a spring or damper the axis keeps Bullet's own stop settings, which makes for a
        // hard limit.
        if (limit.spring <= 0.0f && limit.damping <= 0.0f)
            return;
        float erp, cfm;
        SoftRow(StepLength(), limit.spring, limit.damping, erp, cfm);
        c.setParam(BT_CONSTRAINT_STOP_ERP, erp, index);
        c.setParam(BT_CONSTRAINT_STOP_CFM, cfm, index);
    }
    void Drive(btGeneric6DofSpring2Constraint& c, int index, const NxJointDriveDesc& drive, float position,
               float velocity)
    {
        // The two drive kinds are independent flags and may both act on one axis. The force limit
        // applies to the velocity motor only.
        if (drive.driveType & NX_D6JOINT_DRIVE_POSITION)
        {
            c.enableSpring(index, true);
            c.setStiffness(index, drive.spring);
            c.setDamping(index, drive.damping);
            c.setEquilibriumPoint(index, position);
        }
        if (drive.driveType & NX_D6JOINT_DRIVE_VELOCITY)
        {
            c.enableMotor(index, true);
            c.setTargetVelocity(index, velocity);
            c.setMaxMotorForce(index, drive.forceLimit);
        }
    }
    std::unique_ptr<btTypedConstraint> MakeConstraint() override
    {
        auto constraint = MakeSixDof(m_Desc, WorldBody());
        btGeneric6DofSpring2Constraint& c = *constraint;
        const float linear = m_Desc.linearLimit.value;
        // The kit's limit sphere stands as a box of the same half size.
        Motion(c, 0, m_Desc.xMotion, -linear, linear);
        Motion(c, 1, m_Desc.yMotion, -linear, linear);
        Motion(c, 2, m_Desc.zMotion, -linear, linear);
        Motion(c, 3, m_Desc.twistMotion, m_Desc.twistLimit.low.value, m_Desc.twistLimit.high.value);
        // The elliptical swing cone stands as two independent ranges.
        Motion(c, 4, m_Desc.swing1Motion, -m_Desc.swing1Limit.value, m_Desc.swing1Limit.value);
        Motion(c, 5, m_Desc.swing2Motion, -m_Desc.swing2Limit.value, m_Desc.swing2Limit.value);
        for (int i = 0; i < 3; ++i)
            Stop(c, i, m_Desc.linearLimit);
        // An axis has one set of stop settings, so twist takes its bounce and softness from the
        // low limit; the high one gives only its angle.
        Stop(c, 3, m_Desc.twistLimit.low);
        Stop(c, 4, m_Desc.swing1Limit);
        Stop(c, 5, m_Desc.swing2Limit);

        const NxQuat& d = m_Desc.driveOrientation;
        btVector3 euler(0, 0, 0);
        // The same decomposition that measures the joint's angles, so each component can serve
        // directly as the spring's target on its axis.
        btGeneric6DofSpring2Constraint::matrixToEulerXYZ(
            btMatrix3x3(btQuaternion(d.x, d.y, d.z, d.w).normalized()), euler);
        const NxVec3& p = m_Desc.drivePosition;
        const NxVec3& v = m_Desc.driveLinearVelocity;
        const NxVec3& w = m_Desc.driveAngularVelocity;
        Drive(c, 0, m_Desc.xDrive, p.x, v.x);
        Drive(c, 1, m_Desc.yDrive, p.y, v.y);
        Drive(c, 2, m_Desc.zDrive, p.z, v.z);
        // With the slerp drive the three angular axes get no drive of their own, as BeforeStep
        // applies one torque for all of them instead.
        if ((m_Desc.flags & NX_D6JOINT_SLERP_DRIVE) == 0)
        {
            Drive(c, 3, m_Desc.twistDrive, euler.x(), w.x);
            Drive(c, 4, m_Desc.swingDrive, euler.y(), w.y);
            Drive(c, 5, m_Desc.swingDrive, euler.z(), w.z);
        }
        return constraint;
    }
};

// A fixed joint's descriptor is a D6 one with every motion locked: the same class.
} // namespace

// The caller takes ownership of the result. Build is called on the concrete type once the
// constructor is done, and a joint type without a case gives null.
BulletJointLink* CreateBulletJoint(BulletScene& scene, const NxJointDesc& desc)
{
    BulletJointLink* joint = nullptr;
    switch (desc.getType())
    {
    case NX_JOINT_REVOLUTE: {
        auto* revolute = new BulletRevoluteJoint(scene, static_cast<const NxRevoluteJointDesc&>(desc));
        revolute->Build();
        joint = revolute;
        break;
    }
    case NX_JOINT_DISTANCE: {
        auto* distance = new BulletDistanceJoint(scene, static_cast<const NxDistanceJointDesc&>(desc));
        distance->Build();
        joint = distance;
        break;
    }
    case NX_JOINT_D6: {
        auto* sixDof = new BulletD6Joint(scene, static_cast<const NxD6JointDesc&>(desc));
        sixDof->Build();
        joint = sixDof;
        break;
    }
    }
    return joint;
}

NxJoint* BulletScene::createJoint(const NxJointDesc& desc)
{
    // Checked before anything is allocated, so a refused descriptor leaves the scene unchanged.
    if (const char* problem = NxJointDescProblem(desc))
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, problem);
        return nullptr;
    }
    BulletJointLink* link = CreateBulletJoint(*this, desc);
    if (link == nullptr)
        return nullptr;
    // The scene owns the joint from here on, and the pointer returned stays valid until
    // releaseJoint erases it.
    m_Joints.emplace_back(&link->AsJoint());
    return m_Joints.back().get();
}

void BulletScene::releaseJoint(NxJoint& joint)
{
    auto found = std::find_if(m_Joints.begin(), m_Joints.end(), [&](const auto& j) { return j.get() == &joint; });
    if (found == m_Joints.end())
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_OPERATION, "NxScene::releaseJoint: not a joint of this scene");
        return;
    }
    // Pending breaks hold plain pointers, so those of this joint go before the joint is destroyed.
    std::erase_if(m_PendingBreaks, [&](const PendingBreak& b) { return b.joint == &joint; });
    m_Joints.erase(found);
}

void BulletScene::AddConstraintToWorld(btTypedConstraint& constraint)
{
    // The second argument turns off collisions between the two linked bodies.
    if (m_World != nullptr)
        m_World->addConstraint(&constraint, true);
}

void BulletScene::RemoveConstraintFromWorld(btTypedConstraint& constraint)
{
    if (m_World != nullptr)
        m_World->removeConstraint(&constraint);
}

void BulletScene::AddJointsToWorld()
{
    // The list holds the joints as NxJoint, and BulletJointLink is a separate base of the same
    // object, so reaching it takes a dynamic_cast.
    for (const auto& joint : m_Joints)
        dynamic_cast<BulletJointLink&>(*joint).AddToWorld();
}

void BulletScene::StepJoints(float dt, bool before)
{
    for (const auto& joint : m_Joints)
    {
        auto& link = dynamic_cast<BulletJointLink&>(*joint);
        if (before)
        {
            link.BeforeStep(dt);
            continue;
        }
        float force = 0.0f;
        // A joint already broken has no constraint and answers false here, so a break is queued
        // only once.
        if (link.ExceedsBreakLimits(force))
        {
            link.Disable();
            // Only queued here, because the user's answer may release the joint, which would
            // change m_Joints during this loop.
            m_PendingBreaks.push_back(PendingBreak{force, joint.get()});
            continue;
        }
        link.AfterStep(dt);
    }
}

void BulletScene::DetachJointsOf(BulletActor& actor)
{
    for (const auto& joint : m_Joints)
    {
        auto& link = dynamic_cast<BulletJointLink&>(*joint);
        // Must run while the actor's body still exists, since taking a constraint out of the world
        // touches both bodies. No break is queued, so the user is not notified.
        if (link.Uses(actor))
            link.Forget(actor);
    }
}

void BulletScene::ReportJointBreaks()
{
    std::vector<PendingBreak> breaks;
    // The list is taken over first, because releaseJoint erases from m_PendingBreaks and would
    // disturb a loop over it.
    breaks.swap(m_PendingBreaks);
    for (const PendingBreak& broken : breaks)
    {
        NxUserNotify* notify = getUserNotify();
        // An answer of true releases the joint; otherwise, or without a notify object, it stays in
        // the scene as a broken one.
        if (notify != nullptr && notify->onJointBreak(broken.force, *broken.joint))
            releaseJoint(*broken.joint);
    }
}
