#include "Platform/PhysicsKit/Bullet/BulletPhysicsKit.h"

#include "Platform/PhysicsKit/KitJoint.h"

#include <algorithm>

NxJoint* BulletScene::createJoint(const NxJointDesc& desc)
{
    if (const char* problem = NxJointDescProblem(desc))
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, problem);
        return nullptr;
    }
    KIT_REPORT(m_Reporter, NXE_INVALID_OPERATION, "NxScene::createJoint: joints are not simulated yet");
    return nullptr;
}

void BulletScene::releaseJoint(NxJoint& joint)
{
    auto found = std::find_if(m_Joints.begin(), m_Joints.end(), [&](const auto& j) { return j.get() == &joint; });
    if (found == m_Joints.end())
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_OPERATION, "NxScene::releaseJoint: not a joint of this scene");
        return;
    }
    m_Joints.erase(found);
}
