#pragma once

#include "Runtime/BaseClasses/LabelledAllocator.h"
#include "Runtime/GameCode/Behaviour.h"

#include <functional>
#include <map>
#include <utility>

// Update lists by execution-order key. Each key has a main list, walked by a pass, and a pending
// list that collects behaviours added since; a pass first integrates every pending list, so a
// behaviour added during a pass runs from the next one. Main thread only.
class BaseBehaviourManager
{
public:
    using BehaviourList = LinkedList<Behaviour>;
    struct Lists
    {
        BehaviourList main;
        BehaviourList pending;
    };
    using ListMap = std::map<int, Lists*, std::less<int>, LabelledAllocator<std::pair<const int, Lists*>>>;

    BaseBehaviourManager();
    // Detaches every node still linked; the behaviours themselves are untouched.
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    virtual void Update() = 0;

    // Appends the node to the key's pending list, moving it out of any list it is in.
    void AddBehaviour(ListNode& node, int key);
    static void RemoveBehaviour(ListNode& node) { node.RemoveFromList(); }

    const ListMap& GetLists() const { return m_Lists; }

protected:
    // One pass: integration, then every key's main list in ascending key order. A behaviour
    // unlinked during the pass is not reached; each is called at most once.
    template <void (Behaviour::*Call)()>
    void CommonUpdate();

private:
    ListMap m_Lists;
};

class BehaviourManager final : public BaseBehaviourManager
{
public:
    void Update() override;
};

class FixedBehaviourManager final : public BaseBehaviourManager
{
public:
    void Update() override;
};

class LateBehaviourManager final : public BaseBehaviourManager
{
public:
    void Update() override;
};

class UpdateManager final : public BaseBehaviourManager
{
public:
    void Update() override;
};

// Null before CreateBehaviourManagers and after DestroyBehaviourManagers.
BehaviourManager* GetBehaviourManagerPtr();
FixedBehaviourManager* GetFixedBehaviourManagerPtr();
LateBehaviourManager* GetLateBehaviourManagerPtr();
UpdateManager* GetUpdateManagerPtr();
BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
UpdateManager& GetUpdateManager();

// The initialisation and clean-up callbacks of the behaviour class.
void CreateBehaviourManagers();
void DestroyBehaviourManagers();
