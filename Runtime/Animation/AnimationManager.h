#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/LinkedList.h"

class Animation;

// Runs the animation components that are linked for updating: one list for the frame pass and
// one for the fixed steps (components that animate physics).
class AnimationManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(AnimationManager, GlobalGameManager, 71)
public:
    using List = LinkedList<Animation>;

    AnimationManager(MemoryLabel label, ObjectCreationMode mode);
    ~AnimationManager() override;

    // Appends the component's link to the chosen list (unlinking it from wherever it was).
    void Link(LinkedListElement<Animation>& node, bool physics);
    // The physics list inside a fixed step, else the normal list, at the current time.
    virtual void UpdateAnimations();

    List& GetList() { return m_Animations; }
    List& GetPhysicsList() { return m_FixedAnimations; }

private:
    List m_Animations;
    List m_FixedAnimations;
};

AnimationManager* GetAnimationManagerPtr();
// The player loop's entry.
void UpdateAllAnimations();
void RegisterAnimationManagerCallbacks();
