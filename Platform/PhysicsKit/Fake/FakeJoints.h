#pragma once

#include "Platform/PhysicsKit/Fake/FakePhysicsKit.h"
#include "Platform/PhysicsKit/KitJoint.h"

#include <optional>

// Recording joints: every call goes into the kit's log as "NxJoint::<call>" (descriptors of
// loadFromDesc and creation as copies); a test can script the state and the measured motion.
struct FakeJointScript
{
    virtual ~FakeJointScript() = default;
    std::optional<NxJointState> scriptedState;
};

template <class Stored, class Desc>
class FakeJointOf : public Stored, public FakeJointScript
{
public:
    FakeJointOf(FakeScene& scene, const Desc& desc) : Stored(scene, desc, scene.GetReporter()), m_Fake(scene) {}

    NxJointState getState() override { return scriptedState.value_or(Stored::getState()); }

protected:
    void Note(const char* name, std::vector<double> args) override
    {
        m_Fake.kit.Record(this, std::string("NxJoint::") + name, std::move(args));
    }
    void NoteDesc(const char* name, const Desc& desc) override
    {
        m_Fake.kit.Record(this, std::string("NxJoint::") + name, {}, desc);
    }

    FakeScene& m_Fake;
};

class FakeD6Joint : public FakeJointOf<StoredD6Joint<>, NxD6JointDesc>
{
public:
    using FakeJointOf::FakeJointOf;
};

class FakeRevoluteJoint : public FakeJointOf<StoredRevoluteJoint<>, NxRevoluteJointDesc>
{
public:
    using FakeJointOf::FakeJointOf;
    float getAngle() override { return scriptedAngle; }
    float getVelocity() override { return scriptedVelocity; }
    float scriptedAngle = 0.0f;
    float scriptedVelocity = 0.0f;
};

class FakeDistanceJoint : public FakeJointOf<StoredDistanceJoint<>, NxDistanceJointDesc>
{
public:
    using FakeJointOf::FakeJointOf;
};

// A free-standing joint carrying only user data, for scripted break reports.
class FakeJoint : public FakeD6Joint
{
public:
    FakeJoint(FakeScene& scene, void* userData) : FakeD6Joint(scene, MakeDesc(userData)) {}

private:
    static NxD6JointDesc MakeDesc(void* userData)
    {
        NxD6JointDesc desc;
        desc.userData = userData;
        return desc;
    }
};
