/*
 * Holds a joint as one descriptor and sends each change of its settings through the same path. A
 * setter logs the call, copies the stored descriptor, edits the copy and hands it to Apply, which
 * checks it as a whole, stores it and calls DescChanged. A kit derives from these templates,
 * overrides DescChanged to rebuild its constraint, and may override the two note hooks to record
 * calls. The user data and the joint state stay outside that path.
 */
#pragma once

#include "Platform/PhysicsKit/KitStore.h"
#include "Platform/PhysicsKit/NxJoint.h"

#include <string>
#include <type_traits>
#include <vector>

// The joint state both kits keep the same way: the full descriptor the joint was created or
// last loaded with, validated before any change (a refusal is reported and keeps the joint as
// it was). A kit builds its constraint from the descriptor in DescChanged.
template <class Interface, class Desc>
class StoredJoint : public Interface
{
public:
    // Stores the descriptor unchecked and does not call DescChanged, since a virtual call made
    // here could not reach a derived class. A kit has to build its first constraint itself.
    StoredJoint(NxScene& scene, const Desc& desc, const KitReporter& reporter)
        : m_Scene(scene), m_Desc(desc), m_Reporter(reporter)
    {
    }

    NxJointType getType() const override { return m_Desc.getType(); }
    NxScene& getScene() const override { return m_Scene; }
    NxJointState getState() override { return m_State; }
    // Written straight into the descriptor, with no check, note or rebuild. A later loadFromDesc
    // replaces it with the userData of the descriptor it is given.
    void setUserData(void* data) override { m_Desc.userData = data; }
    void* getUserData() const override { return m_Desc.userData; }
    void setBreakable(float maxForce, float maxTorque) override
    {
        // Noted before Apply runs, so a recording also holds the calls that are then refused.
        Note("setBreakable", {maxForce, maxTorque});
        Desc desc = m_Desc;
        desc.maxForce = maxForce;
        desc.maxTorque = maxTorque;
        Apply(desc);
    }
    void getBreakable(float& maxForce, float& maxTorque) const override
    {
        maxForce = m_Desc.maxForce;
        maxTorque = m_Desc.maxTorque;
    }
    void saveToDesc(Desc& desc) override
    {
        Note("saveToDesc", {});
        desc = m_Desc;
    }
    void loadFromDesc(const Desc& desc) override
    {
        NoteDesc("loadFromDesc", desc);
        Apply(desc);
    }

    NxD6Joint* isD6Joint() override
    {
        // The branch must be if constexpr: for an Interface that is not a D6 joint, returning this
        // would not compile. NxD6Joint itself counts as its own base, so the plain interface
        // passes too.
        if constexpr (std::is_base_of_v<NxD6Joint, Interface>)
            return this;
        return nullptr;
    }
    NxRevoluteJoint* isRevoluteJoint() override
    {
        if constexpr (std::is_base_of_v<NxRevoluteJoint, Interface>)
            return this;
        return nullptr;
    }
    NxDistanceJoint* isDistanceJoint() override
    {
        if constexpr (std::is_base_of_v<NxDistanceJoint, Interface>)
            return this;
        return nullptr;
    }

    const Desc& GetDesc() const { return m_Desc; }
    // Apply does not touch the state, so a joint that was given another one keeps it when a new
    // descriptor is loaded, unless the kit sets it again.
    void SetState(NxJointState state) { m_State = state; }

protected:
    // Stores a valid descriptor and rebuilds; false (reported) for an invalid one.
    bool Apply(const Desc& desc)
    {
        // The check returns null for a good descriptor and otherwise the text to report.
        if (const char* problem = NxJointDescProblem(desc))
        {
            KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, problem);
            return false;
        }
        // Stored before the call below, because DescChanged takes no argument and reads the new
        // values from m_Desc.
        m_Desc = desc;
        DescChanged();
        return true;
    }
    virtual void DescChanged() {}
    // The recording kit logs every call; the simulating kit ignores them.
    virtual void Note(const char* name, std::vector<double> args) { (void)name, (void)args; }
    virtual void NoteDesc(const char* name, const Desc& desc) { (void)name, (void)desc; }

    NxScene& m_Scene;
    Desc m_Desc;
    KitReporter m_Reporter;
    NxJointState m_State = NX_JS_SIMULATING;
};

template <class Interface = NxRevoluteJoint>
class StoredRevoluteJoint : public StoredJoint<Interface, NxRevoluteJointDesc>
{
    using Base = StoredJoint<Interface, NxRevoluteJointDesc>;

public:
    using Base::Base;
    void setLimits(const NxJointLimitPairDesc& limits) override
    {
        // Only the two limit values are noted, while the whole pair goes into the descriptor.
        this->Note("setLimits", {limits.low.value, limits.high.value});
        NxRevoluteJointDesc desc = this->m_Desc;
        desc.limit = limits;
        this->Apply(desc);
    }
    void setMotor(const NxMotorDesc& motor) override
    {
        this->Note("setMotor", {motor.velTarget, motor.maxForce, double(motor.freeSpin)});
        NxRevoluteJointDesc desc = this->m_Desc;
        desc.motor = motor;
        this->Apply(desc);
    }
    void setSpring(const NxSpringDesc& spring) override
    {
        this->Note("setSpring", {spring.spring, spring.damper, spring.targetValue});
        NxRevoluteJointDesc desc = this->m_Desc;
        desc.spring = spring;
        this->Apply(desc);
    }
    uint32_t getFlags() override { return this->m_Desc.flags; }
    // Replaces the whole flag word. To switch one bit, combine it with getFlags first.
    void setFlags(uint32_t flags) override
    {
        // The cast is required: an integer variable in a braced list of doubles is a narrowing
        // conversion and does not compile.
        this->Note("setFlags", {double(flags)});
        NxRevoluteJointDesc desc = this->m_Desc;
        desc.flags = flags;
        this->Apply(desc);
    }
};

template <class Interface = NxD6Joint>
class StoredD6Joint : public StoredJoint<Interface, NxD6JointDesc>
{
    using Base = StoredJoint<Interface, NxD6JointDesc>;

public:
    using Base::Base;
    // Every drive setter checks the full descriptor and calls DescChanged, so setting position and
    // then orientation rebuilds twice. Changing both with one loadFromDesc rebuilds once.
    void setDrivePosition(const NxVec3& position) override
    {
        this->Note("setDrivePosition", {position.x, position.y, position.z});
        NxD6JointDesc desc = this->m_Desc;
        desc.drivePosition = position;
        this->Apply(desc);
    }
    void setDriveOrientation(const NxQuat& orientation) override
    {
        this->Note("setDriveOrientation", {orientation.x, orientation.y, orientation.z, orientation.w});
        NxD6JointDesc desc = this->m_Desc;
        desc.driveOrientation = orientation;
        this->Apply(desc);
    }
    void setDriveLinearVelocity(const NxVec3& velocity) override
    {
        this->Note("setDriveLinearVelocity", {velocity.x, velocity.y, velocity.z});
        NxD6JointDesc desc = this->m_Desc;
        desc.driveLinearVelocity = velocity;
        this->Apply(desc);
    }
    void setDriveAngularVelocity(const NxVec3& velocity) override
    {
        this->Note("setDriveAngularVelocity", {velocity.x, velocity.y, velocity.z});
        NxD6JointDesc desc = this->m_Desc;
        desc.driveAngularVelocity = velocity;
        this->Apply(desc);
    }
};

template <class Interface = NxDistanceJoint>
using StoredDistanceJoint = StoredJoint<Interface, NxDistanceJointDesc>;
