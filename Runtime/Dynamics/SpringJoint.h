#pragma once

#include "Runtime/Dynamics/Joint.h"

namespace Tovak
{

// Keeps the two anchors within a distance range with a spring (a kit distance joint).
class SpringJoint : public Joint
{
    DECLARE_OBJECT_CLASS(SpringJoint, Joint, 145)
    DECLARE_OBJECT_SERIALIZE()
public:
    SpringJoint(MemoryLabel label, ObjectCreationMode mode);

    void ResetDefaults() override;
    void SetAxis(const Vector3f& axis) override;
    void SetAnchor(const Vector3f& anchor) override;
    void ApplyDescriptor() override;

    float GetSpring() const { return m_Spring; }
    float GetDamper() const { return m_Damper; }
    float GetMinDistance() const { return m_MinDistance; }
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetSpring(float spring);
    void SetDamper(float damper);
    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);

private:
    // The smaller of the two distances is always the minimum.
    void WriteDistances(NxDistanceJointDesc& desc) const;

    float m_MinDistance;
    float m_MaxDistance;
    float m_Spring;
    float m_Damper;
};

} // namespace Tovak

void RegisterSpringJointCallbacks();
