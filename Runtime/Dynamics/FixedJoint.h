#pragma once

#include "Runtime/Dynamics/Joint.h"

namespace Tovak
{

// Welds the two bodies: a D6 joint with all six motions locked. Anchor and axis are not saved.
class FixedJoint : public Joint
{
    DECLARE_OBJECT_CLASS(FixedJoint, Joint, 138)
    DECLARE_OBJECT_SERIALIZE()
public:
    FixedJoint(MemoryLabel label, ObjectCreationMode mode) : Joint(label, mode) {}

    void SetAxis(const Vector3f& axis) override;
    void SetAnchor(const Vector3f& anchor) override;
    void ApplyDescriptor() override;
};

} // namespace Tovak

void RegisterFixedJointCallbacks();
