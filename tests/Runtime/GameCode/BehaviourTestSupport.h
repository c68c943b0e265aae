/*
 * Provides a behaviour that puts one node into each of four managers under the same key and
 * reports its callbacks as "name.method" strings. A manager's pass calls Update, FixedUpdate or
 * LateUpdate; these go through Record, which writes the log entry first and then runs onCall, so
 * whatever the hook triggers is logged after it. Set key before the list hook runs, because
 * AddToUpdateLists reads it then.
 */
#pragma once

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/BaseClasses/ObjectFactory.h"

#include <functional>
#include <string>
#include <vector>

// A behaviour in one list of each manager, recording its calls into a shared log. It is not
// registered: the tests make it directly.
class TestBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(TestBehaviour, Behaviour, 216)
public:
    TestBehaviour(MemoryLabel label, ObjectCreationMode mode)
        : Behaviour(label, mode), m_UpdateNode(this), m_FixedNode(this), m_LateNode(this), m_LateUpdateNode(this)
    {
    }

    void Update() override { Record("Update"); }
    void FixedUpdate() override { Record("FixedUpdate"); }
    void LateUpdate() override { Record("LateUpdate"); }
    void AddToUpdateLists() override
    {
        // Sampled before the nodes are linked, so a test can tell whether the flag was already set
        // when the hook was entered.
        addedWhileFlagSet.push_back(IsAddedToManager());
        ++addCalls;
        GetBehaviourManager().AddBehaviour(m_UpdateNode, key);
        GetFixedBehaviourManager().AddBehaviour(m_FixedNode, key);
        GetLateBehaviourManager().AddBehaviour(m_LateNode, key);
        GetUpdateManager().AddBehaviour(m_LateUpdateNode, key);
    }
    void RemoveFromUpdateLists() override
    {
        ++removeCalls;
        BaseBehaviourManager::RemoveBehaviour(m_UpdateNode);
        BaseBehaviourManager::RemoveBehaviour(m_FixedNode);
        BaseBehaviourManager::RemoveBehaviour(m_LateNode);
        BaseBehaviourManager::RemoveBehaviour(m_LateUpdateNode);
    }

    // Asks one node only; the two hooks link and unlink all four together, so it stands for the
    // rest.
    bool InLists() const { return m_UpdateNode.IsInList(); }

    std::string name;
    int key = 0;
    int addCalls = 0;
    int removeCalls = 0;
    std::vector<bool> addedWhileFlagSet;
    std::vector<std::string>* log = nullptr;
    std::function<void(TestBehaviour&, const char*)> onCall;

private:
    void Record(const char* what)
    {
        // Both the log and the hook are optional.
        if (log != nullptr)
            log->push_back(name + "." + what);
        if (onCall)
            onCall(*this, what);
    }

    ListNode m_UpdateNode;
    ListNode m_FixedNode;
    ListNode m_LateNode;
    ListNode m_LateUpdateNode;
};

inline TestBehaviour* NewTestBehaviour()
{
    auto* behaviour = static_cast<TestBehaviour*>(ProduceObject<TestBehaviour>(kMemBaseObject, kCreateObjectDefault));
    Object::AllocateInstanceID(*behaviour);
    return behaviour;
}
