/*
 * Checks when a behaviour joins or leaves the manager lists, in what order a pass calls the
 * members, and what changes made during a pass do. The fixture creates the managers before a test
 * and destroys them afterwards. Add attaches a behaviour that logs to m_Log, and Pass clears that
 * log, runs one update and returns a copy, so expectations compare whole call sequences.
 * Membership needs both an active game object and the enabled flag.
 */
#include "BehaviourTestSupport.h"

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Log = std::vector<std::string>;

class Behaviours : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        CreateBehaviourManagers();
    }
    void TearDown() override
    {
        // Tear-down mirrors set-up in reverse, so the managers still exist while the base fixture
        // cleans up.
        GameObjectTest::TearDown();
        DestroyBehaviourManagers();
    }

    // An enabled behaviour on an active game object, in the lists of key.
    TestBehaviour* Add(const char* name, int key = 0, GameObject* gameObject = nullptr)
    {
        if (gameObject == nullptr)
        {
            gameObject = MakeGameObject(name);
            gameObject->Activate();
        }
        TestBehaviour* behaviour = NewTestBehaviour();
        Own(behaviour);
        // The fields come before AddComponentInternal: on an active game object that call already
        // runs the list hook, which reads key.
        behaviour->name = name;
        behaviour->key = key;
        behaviour->log = &m_Log;
        gameObject->AddComponentInternal(*behaviour);
        return behaviour;
    }
    Log Pass()
    {
        m_Log.clear();
        GetBehaviourManager().Update();
        return m_Log;
    }

    Log m_Log;
};

TEST_F(Behaviours, EnableStateDecidesListMembership)
{
    GameObject* gameObject = MakeGameObject("Inactive");
    TestBehaviour* behaviour = Add("a", 0, gameObject);
    EXPECT_FALSE(behaviour->IsAddedToManager());

    // Disabled on an inactive game object: the flag changes, the lists do not.
    behaviour->SetEnabled(false);
    behaviour->SetEnabled(true);
    EXPECT_TRUE(behaviour->GetEnabled());
    EXPECT_FALSE(behaviour->InLists());
    EXPECT_EQ(behaviour->addCalls, 0);

    gameObject->Activate();
    EXPECT_TRUE(behaviour->InLists());
    EXPECT_EQ(behaviour->addCalls, 1);
    // The decision is stored before the list hook runs.
    EXPECT_EQ(behaviour->addedWhileFlagSet, std::vector<bool>{true});
    // Enabling what is already enabled must not run the hook a second time, hence the count stays
    // at 1.
    behaviour->SetEnabled(true);
    EXPECT_EQ(behaviour->addCalls, 1);

    for (int mode : {kNormalDeactivate, kDeactivateKeptAcrossLevelLoad, kDeactivateDestroyingComponent,
                     kDeactivateDestroyingGameObject})
    {
        // Puts the behaviour back after the previous round's Deactivate; in the first round it is
        // still listed from Activate.
        behaviour->AfterLoad(kAfterLoadActivated);
        ASSERT_TRUE(behaviour->InLists()) << mode;
        behaviour->Deactivate(mode);
        EXPECT_FALSE(behaviour->InLists()) << mode;
        EXPECT_FALSE(behaviour->IsAddedToManager()) << mode;
        // Deactivation takes the behaviour out of the lists but leaves the enabled flag alone,
        // which is what lets a later activation bring it back.
        EXPECT_TRUE(behaviour->GetEnabled()) << mode;
    }
}

TEST_F(Behaviours, DeactivationKeepsEnabledAndReactivationAppendsToPending)
{
    GameObject* first = MakeGameObject("first");
    first->Activate();
    TestBehaviour* a = Add("a", 0, first);
    Add("b");
    EXPECT_EQ(Pass(), (Log{"a.Update", "b.Update"}));

    first->Deactivate(kNormalDeactivate);
    EXPECT_TRUE(a->GetEnabled());
    EXPECT_EQ(Pass(), (Log{"b.Update"}));
    // Joining again appends to the list of key 0, so a now runs behind b instead of in its old
    // place.
    first->Activate();
    EXPECT_EQ(Pass(), (Log{"b.Update", "a.Update"}));
}

TEST_F(Behaviours, SerializedEnabledFlag)
{
    TestBehaviour* behaviour = NewTestBehaviour();
    Own(behaviour);
    TypeTree tree;
    GenerateTypeTree(*behaviour, tree);
    EXPECT_EQ(tree.m_Name, "Base");
    ASSERT_EQ(tree.m_Children.size(), 2u);
    EXPECT_EQ(tree.m_Children.front().m_Name, "m_GameObject");
    const TypeTree& enabled = tree.m_Children.back();
    EXPECT_EQ(enabled.m_Name, "m_Enabled");
    EXPECT_EQ(enabled.m_Type, "UInt8");
    // The two alignment bits are masked out to compare the remaining flags exactly; the next line
    // checks the node's own alignment bit.
    EXPECT_EQ(enabled.m_MetaFlag & ~(kAlignBytesFlag | kAnyChildUsesAlignBytesFlag), 0x101);
    EXPECT_NE(enabled.m_MetaFlag & kAlignBytesFlag, 0);

    // Link-less: one byte padded to four.
    EXPECT_EQ(WriteObject(*behaviour, kIgnoreOwnershipLinks), (std::vector<uint8_t>{1, 0, 0, 0}));
    // With the ownership link included the size grows from 4 to 12 bytes, so m_GameObject accounts
    // for 8.
    EXPECT_EQ(WriteObject(*behaviour).size(), 12u);

    // Read from a file with m_Enabled 0: stays out of the lists after AfterLoad.
    GameObject* gameObject = MakeGameObject("Loaded");
    gameObject->Activate();
    TestBehaviour* loaded = NewTestBehaviour();
    Own(loaded);
    // The returned 4 counts the flag byte and its three padding bytes as consumed.
    EXPECT_EQ(ReadObject({0, 0, 0, 0}, *loaded, kIgnoreOwnershipLinks), 4u);
    EXPECT_FALSE(loaded->GetEnabled());
    gameObject->AddComponentInternal(*loaded);
    EXPECT_FALSE(loaded->InLists());
    EXPECT_EQ(loaded->addCalls, 0);
}

TEST_F(Behaviours, KeysAscendAndInsertionOrderHoldsWithinAKey)
{
    // Added out of key order on purpose: -1 comes second but runs first, while the three at key 5
    // keep the order in which they were added.
    Add("zero", 0);
    Add("minus", -1);
    Add("first", 5);
    Add("second", 5);
    Add("third", 5);
    EXPECT_EQ(Pass(), (Log{"minus.Update", "zero.Update", "first.Update", "second.Update", "third.Update"}));
    // Unchanged from pass to pass.
    EXPECT_EQ(Pass(), (Log{"minus.Update", "zero.Update", "first.Update", "second.Update", "third.Update"}));
}

// Two passes run per case: the first shows how the change affects the pass in progress, the second
// shows the lists it leaves behind.
TEST_F(Behaviours, ChangesDuringAPass)
{
    struct Case
    {
        const char* what;
        // Run by "a" during its Update on the behaviours a, b and c (c starts disabled).
        std::function<void(TestBehaviour& a, TestBehaviour& b, TestBehaviour& c)> change;
        Log firstPass;
        Log secondPass;
    };
    const Case cases[] = {
        {"enable during the pass waits for the next one",
         [](TestBehaviour&, TestBehaviour&, TestBehaviour& c) { c.SetEnabled(true); },
         {"a.Update", "b.Update"},
         {"a.Update", "b.Update", "c.Update"}},
        {"disabled before its turn is skipped",
         [](TestBehaviour&, TestBehaviour& b, TestBehaviour&) { b.SetEnabled(false); },
         {"a.Update"},
         {"a.Update"}},
        {"disabled and re-enabled is skipped and rejoins at the end",
         [](TestBehaviour&, TestBehaviour& b, TestBehaviour&) {
             // Leaving and rejoining makes b a newcomer, so it misses the running pass just as a
             // freshly enabled behaviour does.
             b.SetEnabled(false);
             b.SetEnabled(true);
         },
         {"a.Update"},
         {"a.Update", "b.Update"}},
        {"self-disable stops only itself",
         [](TestBehaviour& a, TestBehaviour&, TestBehaviour&) { a.SetEnabled(false); },
         {"a.Update", "b.Update"},
         {"b.Update"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestBehaviour* a = Add("a");
        TestBehaviour* b = Add("b");
        TestBehaviour* late = Add("c");
        // Add returns an enabled, listed behaviour, so c has to be taken out before the first
        // pass.
        late->SetEnabled(false);
        // Limits the change to the first pass. Without it, the third case would take b out and put
        // it back again in the second pass, and b would be skipped there too.
        bool changed = false;
        a->onCall = [&](TestBehaviour& self, const char*) {
            if (!changed)
                c.change(self, *b, *late);
            changed = true;
        };
        EXPECT_EQ(Pass(), c.firstPass);
        EXPECT_EQ(Pass(), c.secondPass);
        // The behaviours outlive this round while a's hook refers to its local variables. Leaving
        // the lists keeps that hook from running later and keeps old calls out of the next case's
        // log.
        for (TestBehaviour* behaviour : {a, b, late})
            behaviour->SetEnabled(false);
    }
}

TEST_F(Behaviours, DestroyingOthersDuringAPassIsSafe)
{
    TestBehaviour* a = Add("a");
    TestBehaviour* b = Add("b");
    Add("c");
    a->onCall = [&](TestBehaviour&, const char*) {
        // b is set to null after its destruction, so a repeated call of the hook would return here
        // instead of destroying it twice.
        if (b == nullptr)
            return;
        // The node destructors unlink b before its memory goes.
        Forget(b);
        DestroySingleObject(b);
        b = nullptr;
    };
    EXPECT_EQ(Pass(), (Log{"a.Update", "c.Update"}));
}

TEST_F(Behaviours, EachManagerCallsItsOperation)
{
    Add("a");
    m_Log.clear();
    GetFixedBehaviourManager().Update();
    GetLateBehaviourManager().Update();
    // This manager also ends in Update, through m_LateUpdateNode. The last log entry therefore
    // comes from here; GetBehaviourManager is not run in this test.
    GetUpdateManager().Update();
    EXPECT_EQ(m_Log, (Log{"a.FixedUpdate", "a.LateUpdate", "a.Update"}));
}

TEST_F(Behaviours, DestroyingManagersDetachesNodes)
{
    TestBehaviour* a = Add("a", 3);
    EXPECT_EQ(GetBehaviourManager().GetLists().size(), 1u);
    a->SetEnabled(false);
    // A key stays once used.
    EXPECT_EQ(GetBehaviourManager().GetLists().size(), 1u);
    // Enabled again so that the nodes are linked when the managers go.
    a->SetEnabled(true);
    DestroyBehaviourManagers();
    EXPECT_EQ(GetBehaviourManagerPtr(), nullptr);
    EXPECT_EQ(GetUpdateManagerPtr(), nullptr);
    EXPECT_FALSE(a->InLists());
    // Removal after clean-up is a no-op.
    a->RemoveFromUpdateLists();
    // Restores the state that SetUp left, because TearDown destroys the managers again.
    CreateBehaviourManagers();
    EXPECT_NE(GetFixedBehaviourManagerPtr(), nullptr);
}
} // namespace
