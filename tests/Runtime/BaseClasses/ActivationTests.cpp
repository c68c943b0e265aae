/*
 * Checks how game objects enter and leave the active state and what their components are told on
 * the way. Recording components log the mode of each AfterLoad and Deactivate call, so the tests
 * compare whole call histories: 0 appears when a component is attached to an inactive object, 8
 * when its object is activated. Active objects sit in one of two linked lists, chosen by whether
 * they have a tag, and the tests follow that membership through activation, tag changes, loading
 * and destruction.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "GameObjectTestSupport.h"
#include "TestSupport/FakeGameObjectUtilities.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
// Adds a fake transform hierarchy to the game object fixture. Parent links are kept between
// transforms, so m_Transforms maps a game object to the transform that stands for it in the
// hierarchy.
class Activation : public GameObjectTest
{
protected:
    // A game object with a stand-in Transform: a pair of class 4, which is all the children walk
    // looks for.
    GameObject* MakeNode(const char* name)
    {
        GameObject* gameObject = MakeGameObject(name);
        TestComponent* transform = Make<TestComponent>();
        transform->SetGameObjectInternal(gameObject);
        GameObject::ComponentPair pair;
        pair.classID = 4;
        pair.component = CachedPPtr<Component>(transform);
        // The pair goes straight into the container, bypassing the normal way of adding a
        // component. The transform therefore gets no AfterLoad(0), and its history starts with the
        // 8 of the first activation.
        gameObject->GetComponentContainer().push_back(pair);
        m_Transforms[gameObject] = transform;
        return gameObject;
    }
    void Parent(GameObject* parent, GameObject* child)
    {
        // Both objects must come from MakeNode: for an unknown one, operator[] would insert a null
        // transform and link that instead.
        m_Hierarchy.children[m_Transforms[parent]].push_back(m_Transforms[child]);
    }
    TestComponent* TransformOf(GameObject* gameObject) { return m_Transforms[gameObject]; }

    static bool InList(LinkedList<GameObject>& list, const GameObject* gameObject)
    {
        for (GameObject* node : list)
            if (node == gameObject)
                return true;
        return false;
    }
    static const GameObject* Last(LinkedList<GameObject>& list)
    {
        // Stays null for an empty list. New members are appended, so the last node is the one that
        // joined most recently.
        const GameObject* last = nullptr;
        for (GameObject* node : list)
            last = node;
        return last;
    }
    static size_t Size(LinkedList<GameObject>& list)
    {
        size_t count = 0;
        for (GameObject* node : list)
            count += node != nullptr;
        return count;
    }

    FakeTransformHierarchy m_Hierarchy;
    std::map<GameObject*, TestComponent*> m_Transforms;
};
} // namespace

TEST_F(Activation, ActivateWakesComponentsAndJoinsTheList)
{
    ActiveGameObjectLists& lists = GetActiveGameObjectLists();
    GameObject* gameObject = MakeGameObject();
    TestComponent* a = Attach<TestComponent>(*gameObject);
    TestOtherComponent* b = Attach<TestOtherComponent>(*gameObject);
    // An activated component is told its game object again.
    a->SetGameObjectInternal(nullptr);

    gameObject->Activate();
    EXPECT_TRUE(gameObject->IsActive());
    // The 0 dates from attaching while the object was inactive, the 8 from Activate.
    EXPECT_EQ(a->afterLoadModes, (std::vector<int>{0, 8}));
    EXPECT_EQ(b->afterLoadModes, (std::vector<int>{0, 8}));
    EXPECT_EQ(a->GetGameObject(), gameObject);
    EXPECT_TRUE(InList(lists.untagged, gameObject));
    EXPECT_FALSE(InList(lists.tagged, gameObject));

    // Already active: nothing.
    gameObject->Activate();
    EXPECT_EQ(a->afterLoadModes.size(), 2u);

    gameObject->Deactivate(kDeactivateKeptAcrossLevelLoad);
    EXPECT_FALSE(gameObject->IsActive());
    // The argument of Deactivate is handed on to the components, which record it as 1 here.
    EXPECT_EQ(a->deactivateModes, (std::vector<int>{1}));
    EXPECT_EQ(b->deactivateModes, (std::vector<int>{1}));
    EXPECT_FALSE(gameObject->GetActiveListNode().IsInList());
    // Already inactive: nothing.
    gameObject->Deactivate(0);
    EXPECT_EQ(a->deactivateModes.size(), 1u);
}

TEST_F(Activation, DeactivateLeavesTheMaskAlone)
{
    GameObject* gameObject = MakeGameObject();
    gameObject->Activate();
    TestComponent* a = Attach<TestComponent>(*gameObject);
    a->supportedMessages = kHasCollisionStay;
    // The component's message set was changed after it was attached, so the mask has to be
    // gathered again before the test can show that Deactivate keeps it.
    gameObject->RefreshSupportedMessages();
    gameObject->Deactivate(0);
    EXPECT_EQ(gameObject->GetSupportedMessagesMask(), kHasCollisionStay);
}

TEST_F(Activation, PersistentGameObjectsStayInactive)
{
    LogCapture log;
    GameObject* gameObject = MakeGameObject("Prefab");
    TestComponent* a = Attach<TestComponent>(*gameObject);
    gameObject->SetPersistent(true);
    gameObject->Activate();
    EXPECT_FALSE(gameObject->IsActive());
    EXPECT_FALSE(gameObject->GetActiveListNode().IsInList());
    // The refusal comes before any component is woken, so the history still ends at the 0 from
    // attaching.
    EXPECT_EQ(a->afterLoadModes, (std::vector<int>{0}));
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "GameObjects stored in assets can not be made active! (Prefab)");
    EXPECT_EQ(entries[0].mode, kLogModeError);
    EXPECT_EQ(entries[0].objectInstanceID, gameObject->GetInstanceID());
    EXPECT_EQ(log.CountInConsole("(Filename: Runtime/BaseClasses/GameObject Line: 376)"), 1);
    gameObject->SetPersistent(false);
}

TEST_F(Activation, ComponentAddedWhileWakingIsAwakenedTwice)
{
    GameObject* gameObject = MakeGameObject();
    TestComponent* waker = Attach<TestComponent>(*gameObject);
    TestComponent* added = nullptr;
    waker->onAfterLoad = [&](RecordingComponent& self, int mode) {
        // The null check limits the hook to one addition, however often the waker is woken.
        if (mode != 8 || added != nullptr)
            return;
        added = Make<TestComponent>();
        // This grows the component container while Activate is still walking it. The loop goes on
        // to reach the new component, so it has to tolerate additions made from inside AfterLoad.
        self.GetGameObject()->AddComponentInternal(*added);
    };
    gameObject->Activate();
    ASSERT_NE(added, nullptr);
    // Once from the addition (the game object is active already), once from the activation loop.
    EXPECT_EQ(added->afterLoadModes, (std::vector<int>{8, 8}));
    EXPECT_EQ(waker->afterLoadModes, (std::vector<int>{0, 8}));
}

TEST_F(Activation, SetActiveRecursivelySetsEveryFlagFirst)
{
    ActiveGameObjectLists& lists = GetActiveGameObjectLists();
    GameObject* root = MakeNode("root");
    GameObject* left = MakeNode("left");
    GameObject* right = MakeNode("right");
    GameObject* leaf = MakeNode("leaf");
    Parent(root, left);
    Parent(root, right);
    Parent(left, leaf);
    std::vector<std::string> order;
    // The hooks read this by reference. It is switched off before the last step, where a subtree
    // is activated under an inactive root and the check on the whole hierarchy would fail.
    bool wholeHierarchy = true;
    for (GameObject* node : {root, left, right, leaf})
    {
        TestComponent* component = Attach<TestComponent>(*node);
        // The node is captured by value because the loop variable changes with each pass, while
        // order and the flag are shared by reference so that later resets reach the hooks.
        component->onAfterLoad = [&, node](RecordingComponent&, int mode) {
            if (mode != 8)
                return;
            order.push_back(node->GetName());
            // The whole hierarchy is active before any component is woken.
            for (GameObject* other : {root, left, right, leaf})
                EXPECT_TRUE(other->IsActive() || !wholeHierarchy) << other->GetName();
        };
    }

    root->SetActiveRecursively(true);
    // Children before parents, in child order.
    EXPECT_EQ(order, (std::vector<std::string>{"leaf", "left", "right", "root"}));
    for (GameObject* node : {root, left, right, leaf})
    {
        EXPECT_TRUE(InList(lists.untagged, node)) << node->GetName();
        EXPECT_EQ(TransformOf(node)->afterLoadModes, (std::vector<int>{8})) << node->GetName();
    }
    // Objects join the list in the order they are woken, so root ends up at the tail.
    EXPECT_EQ(Last(lists.untagged), root);

    // No test of the previous state: everything is woken again.
    order.clear();
    root->SetActiveRecursively(true);
    EXPECT_EQ(order.size(), 4u);
    EXPECT_EQ(TransformOf(leaf)->afterLoadModes, (std::vector<int>{8, 8}));

    // Deactivation does not test the previous state either: the second call sends mode 0 again,
    // although the nodes have already left the list.
    root->SetActiveRecursively(false);
    root->SetActiveRecursively(false);
    for (GameObject* node : {root, left, right, leaf})
    {
        EXPECT_FALSE(node->IsActive());
        EXPECT_FALSE(node->GetActiveListNode().IsInList());
        EXPECT_EQ(TransformOf(node)->deactivateModes, (std::vector<int>{0, 0})) << node->GetName();
    }

    // A subtree alone.
    wholeHierarchy = false;
    left->SetActiveRecursively(true);
    EXPECT_TRUE(leaf->IsActive());
    EXPECT_FALSE(root->IsActive());
    EXPECT_FALSE(right->IsActive());
}

TEST_F(Activation, WillDestroyGameObject)
{
    GameObject* inactive = MakeGameObject();
    TestComponent* a = Attach<TestComponent>(*inactive);
    TestOtherComponent* b = Attach<TestOtherComponent>(*inactive);
    inactive->WillDestroyGameObject();
    EXPECT_TRUE(inactive->IsDestroying());
    // An object that was never active gets no Deactivate call, yet its components are still told
    // about the destruction.
    EXPECT_TRUE(a->deactivateModes.empty());
    EXPECT_EQ(a->willDestroyCalls, 1);
    EXPECT_EQ(b->willDestroyCalls, 1);

    GameObject* active = MakeGameObject();
    TestComponent* c = Attach<TestComponent>(*active);
    active->Activate();
    active->WillDestroyGameObject();
    EXPECT_FALSE(active->IsActive());
    // An active object is also deactivated by its destruction, with mode 3 telling the components
    // the cause.
    EXPECT_EQ(c->deactivateModes, (std::vector<int>{3}));
    EXPECT_EQ(c->willDestroyCalls, 1);
    EXPECT_FALSE(active->GetActiveListNode().IsInList());
}

TEST_F(Activation, TagChangesMoveBetweenLists)
{
    ActiveGameObjectLists& lists = GetActiveGameObjectLists();
    GameObject* first = MakeGameObject();
    // The tag is set before activation, so this object goes directly into the tagged list. It
    // gives that list an earlier member, against which the later append can be seen.
    first->SetTag(3);
    first->Activate();
    GameObject* moving = MakeGameObject();
    moving->Activate();
    EXPECT_TRUE(InList(lists.untagged, moving));

    // Changing the tag of an active object between zero and nonzero unlinks it from one list and
    // appends it to the other.
    moving->SetTag(3);
    EXPECT_FALSE(InList(lists.untagged, moving));
    EXPECT_EQ(Last(lists.tagged), moving);
    EXPECT_TRUE(InList(lists.tagged, first));
    moving->SetTag(0);
    EXPECT_EQ(Last(lists.untagged), moving);
    EXPECT_FALSE(InList(lists.tagged, moving));

    GameObject* inactive = MakeGameObject();
    // A tag change on an inactive object stores the tag without linking the node; the list is
    // chosen on activation.
    inactive->SetTag(3);
    EXPECT_FALSE(inactive->GetActiveListNode().IsInList());

    // A game object read as active joins its list in AfterLoad; its components are not woken.
    GameObject* loaded = MakeGameObject();
    TestComponent* component = Attach<TestComponent>(*loaded);
    std::vector<uint8_t> bytes = WriteObject(*loaded);
    // The active flag is the last byte written, so patching it yields the data of an active object
    // without Activate ever running on the source.
    bytes.back() = 1; // m_IsActive
    GameObject* copy = Make<GameObject>();
    ReadObject(bytes, *copy);
    copy->AfterLoad(1);
    EXPECT_TRUE(InList(lists.untagged, copy));
    EXPECT_EQ(component->afterLoadModes, (std::vector<int>{0}));

    // Destroying an active game object leaves no node behind.
    const size_t before = Size(lists.untagged);
    Forget(copy);
    DestroySingleObject(copy);
    EXPECT_EQ(Size(lists.untagged), before - 1);
}
