#include "Runtime/GameCode/BehaviourManager.h"

#include "Runtime/Allocator/MemoryManager.h"

#include <new>

namespace
{
constexpr MemoryLabel kBehaviourListLabel = kMemBaseObject;

BehaviourManager* s_BehaviourManager = nullptr;
FixedBehaviourManager* s_FixedBehaviourManager = nullptr;
LateBehaviourManager* s_LateBehaviourManager = nullptr;
UpdateManager* s_UpdateManager = nullptr;

template <class T>
T* NewManager()
{
    void* memory = AllocateWithLabel(sizeof(T), alignof(T) > 16 ? alignof(T) : 16, kBehaviourListLabel);
    return new (memory) T();
}

template <class T>
void DeleteManager(T*& manager)
{
    if (manager == nullptr)
        return;
    manager->~T();
    FreeWithLabel(manager, kBehaviourListLabel);
    manager = nullptr;
}
} // namespace

BaseBehaviourManager::BaseBehaviourManager()
    : m_Lists(std::less<int>(), LabelledAllocator<std::pair<const int, Lists*>>(kBehaviourListLabel))
{
}

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (auto& [key, lists] : m_Lists)
    {
        if (lists == nullptr)
            continue;
        // The list destructors unlink every node, so later removals are no-ops.
        lists->~Lists();
        FreeWithLabel(lists, kBehaviourListLabel);
    }
    m_Lists.clear();
}

void BaseBehaviourManager::AddBehaviour(ListNode& node, int key)
{
    Lists*& lists = m_Lists[key];
    if (lists == nullptr)
        lists = new (AllocateWithLabel(sizeof(Lists), 16, kBehaviourListLabel)) Lists();
    lists->pending.PushBack(node);
}

template <void (Behaviour::*Call)()>
void BaseBehaviourManager::CommonUpdate()
{
    for (auto& [key, lists] : m_Lists)
    {
        BehaviourList& pending = lists->pending;
        while (!pending.IsEmpty())
            lists->main.PushBack(*pending.begin().GetNode());
    }

    for (auto& [key, lists] : m_Lists)
    {
        BehaviourList& main = lists->main;
        if (main.IsEmpty())
            continue;
        // The safe iterator: a stack-held head appended to the ring splits it into the nodes
        // still to visit (before the marker) and the nodes already re-appended (after it). Each
        // visited node moves behind the marker before it is called, so unlinking any node during
        // the call only shortens what is left, and nothing is allocated.
        ListNode marker;
        main.PushBack(marker);
        for (;;)
        {
            ListNode* node = main.begin().GetNode();
            if (node == &marker)
                break;
            main.PushBack(*node);
            // A null owner is the marker of an enclosing pass of the same list.
            if (Behaviour* behaviour = node->GetData())
                (behaviour->*Call)();
        }
        marker.RemoveFromList();
    }
}

void BehaviourManager::Update()
{
    CommonUpdate<&Behaviour::Update>();
}

void FixedBehaviourManager::Update()
{
    CommonUpdate<&Behaviour::FixedUpdate>();
}

void LateBehaviourManager::Update()
{
    CommonUpdate<&Behaviour::LateUpdate>();
}

void UpdateManager::Update()
{
    CommonUpdate<&Behaviour::Update>();
}

BehaviourManager* GetBehaviourManagerPtr()
{
    return s_BehaviourManager;
}
FixedBehaviourManager* GetFixedBehaviourManagerPtr()
{
    return s_FixedBehaviourManager;
}
LateBehaviourManager* GetLateBehaviourManagerPtr()
{
    return s_LateBehaviourManager;
}
UpdateManager* GetUpdateManagerPtr()
{
    return s_UpdateManager;
}
BehaviourManager& GetBehaviourManager()
{
    return *s_BehaviourManager;
}
FixedBehaviourManager& GetFixedBehaviourManager()
{
    return *s_FixedBehaviourManager;
}
LateBehaviourManager& GetLateBehaviourManager()
{
    return *s_LateBehaviourManager;
}
UpdateManager& GetUpdateManager()
{
    return *s_UpdateManager;
}

void CreateBehaviourManagers()
{
    if (s_BehaviourManager == nullptr)
        s_BehaviourManager = NewManager<BehaviourManager>();
    if (s_FixedBehaviourManager == nullptr)
        s_FixedBehaviourManager = NewManager<FixedBehaviourManager>();
    if (s_LateBehaviourManager == nullptr)
        s_LateBehaviourManager = NewManager<LateBehaviourManager>();
    if (s_UpdateManager == nullptr)
        s_UpdateManager = NewManager<UpdateManager>();
}

void DestroyBehaviourManagers()
{
    DeleteManager(s_BehaviourManager);
    DeleteManager(s_FixedBehaviourManager);
    DeleteManager(s_LateBehaviourManager);
    DeleteManager(s_UpdateManager);
}
