#pragma once

#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Utilities/LinkedList.h"

class NxActor;
class Transform;

// What the physics manager needs of a simulated body: its kit actor, its transform, how it is
// drawn (m_Interpolate: 0 none, 1 interpolate, 2 extrapolate) and whether its pose was pushed
// to the kit this step (m_PosePushed), in which case the kit's pose is not written back.
class PhysicsBody
{
public:
    virtual NxActor* GetActor() = 0;
    virtual Transform* GetBodyTransform() = 0;
    virtual int GetInterpolate() const = 0;
    virtual bool GetPosePushed() const = 0;

protected:
    ~PhysicsBody() = default;
};

using PhysicsBodyNode = LinkedListElement<PhysicsBody>;

// A node of the manager's list of bodies drawn between fixed steps. It starts reset: the fixed
// step records the pose and clears the flag, interpolation skips nodes still reset.
struct InterpolationInfo
{
    explicit InterpolationInfo(PhysicsBody* owner) : node(this), body(owner) {}

    LinkedListElement<InterpolationInfo> node;
    Vector3f position;
    Quaternionf rotation;
    PhysicsBody* body;
    int disabled = 1;
};
