#include "Runtime/Animation/AnimationManager.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Input/TimeManager.h"

AnimationManager::AnimationManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

AnimationManager::~AnimationManager()
{
    m_Animations.Clear();
    m_FixedAnimations.Clear();
}

void AnimationManager::Link(LinkedListElement<Animation>& node, bool physics)
{
    (physics ? m_FixedAnimations : m_Animations).PushBack(node);
}

void AnimationManager::UpdateAnimations()
{
    const TimeManager* time = GetTimeManagerPtr();
    const double now = time != nullptr ? time->GetCurTime() : 0.0;
    List& list = time != nullptr && time->IsUsingFixedTimeStep() ? m_FixedAnimations : m_Animations;
    // Each component goes back before it runs: whatever it (or an event handler) does to any
    // link, the walk only ever takes the first link of what is left, and one added meanwhile
    // lands behind the walk.
    List pending;
    pending.AppendAll(list);
    while (!pending.IsEmpty())
    {
        LinkedListElement<Animation>& node = *pending.begin().GetNode();
        list.PushBack(node);
        node.GetData()->UpdateAnimation(now);
    }
}

AnimationManager* GetAnimationManagerPtr()
{
    return static_cast<AnimationManager*>(GetManagerPtrFromContext(kAnimationManager));
}

void UpdateAllAnimations()
{
    if (AnimationManager* manager = GetAnimationManagerPtr())
        manager->UpdateAnimations();
}

namespace
{
void RegisterAnimationManagerClass()
{
    RegisterClassAfterBase<AnimationManager>(&RegisterGlobalGameManagerClass, false);
}
} // namespace

void RegisterAnimationManagerCallbacks()
{
    RegisterClassCallbacks(AnimationManager::GetClassIDStatic(), &RegisterAnimationManagerClass, nullptr, nullptr);
}
