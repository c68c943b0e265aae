#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InvalidObjectList.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/RemapTransfer.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "GameObjectTestSupport.h"
#include "TestSupport/FakeGameObjectUtilities.h"
#include "TestSupport/FakePersistentStore.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
class GameObjects : public GameObjectTest
{
};

constexpr int kOwnershipLinkMeta = 65601;

struct RecordingIDs : GenerateIDFunctor
{
    int GenerateInstanceID(int instanceID, int metaFlags) override
    {
        seen.push_back({instanceID, metaFlags});
        return instanceID;
    }
    std::vector<std::pair<int, int>> seen;
};

std::vector<std::string> ChildNames(const TypeTree& node)
{
    std::vector<std::string> names;
    for (const TypeTree& child : node.m_Children)
        names.push_back(child.m_Name);
    return names;
}
} // namespace

TEST_F(GameObjects, RegisteredClasses)
{
    struct Expected
    {
        int classID;
        const char* name;
        int base;
    };
    for (const Expected& e : {Expected{1, "GameObject", 18}, Expected{2, "Component", 18}})
    {
        const RTTI* record = Object::ClassIDToRTTI(e.classID);
        ASSERT_NE(record, nullptr) << e.name;
        EXPECT_EQ(record->className, e.name);
        EXPECT_EQ(Object::BaseClassIDOf(e.classID), e.base);
        EXPECT_FALSE(record->isAbstract);
    }
    EXPECT_EQ(Object::ClassIDToRTTI(1)->size, static_cast<int>(sizeof(GameObject)));
    EXPECT_EQ(Object::ClassIDToRTTI(2)->size, static_cast<int>(sizeof(Component)));
}

TEST_F(GameObjects, NewGameObjectAndTheFirstComponents)
{
    GameObject* gameObject = Make<GameObject>();
    EXPECT_EQ(gameObject->GetComponentCount(), 0);
    EXPECT_EQ(gameObject->GetTag(), 0);
    EXPECT_STREQ(gameObject->GetName(), "");
    EXPECT_FALSE(gameObject->IsActive());
    EXPECT_FALSE(gameObject->IsDestroying());
    EXPECT_EQ(gameObject->GetSupportedMessagesMask(), 0);
    EXPECT_FALSE(gameObject->GetActiveListNode().IsInList());
    gameObject->SetLayer(9);
    gameObject->ResetDefaults();
    EXPECT_EQ(gameObject->GetLayer(), 0u);

    // Inactive: the component is awakened with mode 0, not 8.
    TestComponent* first = Attach<TestComponent>(*gameObject);
    EXPECT_EQ(first->afterLoadModes, (std::vector<int>{0}));

    gameObject->Activate();
    TestComponent* second = Attach<TestComponent>(*gameObject);
    EXPECT_EQ(second->afterLoadModes, (std::vector<int>{8}));
    EXPECT_EQ(gameObject->GetComponentCount(), 2);
    EXPECT_EQ(gameObject->GetComponentPtrAtIndex(1), second);
    EXPECT_EQ(gameObject->GetComponentClassIDAtIndex(1), 217);
}

TEST_F(GameObjects, AddComponentInternalSteps)
{
    GameObject* gameObject = MakeGameObject("Holder");
    gameObject->SetHideFlags(2);
    gameObject->Activate();
    TestComponent* existing = Attach<TestComponent>(*gameObject);
    existing->received.clear();
    existing->receivedData.clear();

    TestComponent* added = Make<TestComponent>();
    added->supportedMessages = kWillRenderObjectSupported;
    bool checkedDuringAwake = false;
    added->onAfterLoad = [&](RecordingComponent& self, int) {
        // Appended, hidden like its game object and linked before it wakes; told of its addition
        // only afterwards.
        checkedDuringAwake = true;
        EXPECT_EQ(gameObject->GetComponentCount(), 2);
        EXPECT_EQ(self.GetHideFlags(), 2);
        EXPECT_EQ(self.GetGameObject(), gameObject);
        EXPECT_TRUE(self.received.empty());
    };
    gameObject->AddComponentInternal(*added);
    EXPECT_TRUE(checkedDuringAwake);

    // OnDidAddComponent reaches every component, the new one included, with the component as data.
    for (TestComponent* component : {existing, added})
    {
        ASSERT_EQ(component->received, (std::vector<int>{kOnDidAddComponent.messageID}));
        EXPECT_EQ(component->receivedData[0].type, 2);
        EXPECT_EQ(component->receivedData[0].GetPointer(), added);
    }
    // The refreshed mask is told to every component.
    EXPECT_EQ(gameObject->GetSupportedMessagesMask(), kWillRenderObjectSupported);
    EXPECT_EQ(existing->maskChanges, (std::vector<int>{kWillRenderObjectSupported}));
    EXPECT_EQ(added->maskChanges, (std::vector<int>{kWillRenderObjectSupported}));
}

TEST_F(GameObjects, RemoveComponentAtIndexOnlyDetaches)
{
    GameObject* gameObject = MakeGameObject();
    gameObject->Activate();
    TestComponent* a = Attach<TestComponent>(*gameObject);
    TestOtherComponent* b = Attach<TestOtherComponent>(*gameObject);
    TestComponent* c = Attach<TestComponent>(*gameObject);
    a->supportedMessages = kHasCollisionStay;
    gameObject->RefreshSupportedMessages();
    const size_t aMessages = a->received.size();

    gameObject->RemoveComponentAtIndex(0);
    EXPECT_EQ(a->GetGameObject(), nullptr);
    EXPECT_EQ(a->deactivateModes.size(), 0u);
    EXPECT_EQ(a->willDestroyCalls, 0);
    EXPECT_EQ(a->received.size(), aMessages);
    ASSERT_EQ(gameObject->GetComponentCount(), 2);
    EXPECT_EQ(gameObject->GetComponentPtrAtIndex(0), b);
    EXPECT_EQ(gameObject->GetComponentIndex(c), 1);
    EXPECT_EQ(gameObject->GetComponentIndex(a), -1);
    EXPECT_EQ(gameObject->GetSupportedMessagesMask(), 0);

    gameObject->RemoveComponentAtIndex(5);
    EXPECT_EQ(gameObject->GetComponentCount(), 2);
}

TEST_F(GameObjects, SetLayerRangeAndMessages)
{
    LogCapture log;
    GameObject* gameObject = MakeGameObject();
    TestComponent* component = Attach<TestComponent>(*gameObject);
    component->received.clear();
    const std::string rangeError =
        "A game object can only be in one layer. The layer needs to be in the range [0...31]";

    gameObject->SetLayer(7);
    for (uint32_t bad : {32u, static_cast<uint32_t>(-1)})
    {
        gameObject->SetLayer(bad);
        EXPECT_EQ(gameObject->GetLayer(), 7u) << bad;
    }
    EXPECT_EQ(log.Count(rangeError), 2u);
    EXPECT_EQ(log.CountInConsole("(Filename: Runtime/BaseClasses/GameObject Line: 528)"), 2);
    EXPECT_EQ(component->received, (std::vector<int>{kOnLayersChanged.messageID}));

    // Also sent when nothing changes.
    component->received.clear();
    gameObject->SetLayer(5);
    gameObject->SetLayer(5);
    gameObject->SetLayer(31);
    EXPECT_EQ(gameObject->GetLayer(), 31u);
    EXPECT_EQ(component->received.size(), 3u);

    // Any 16-bit tag is taken unchecked.
    component->received.clear();
    gameObject->SetTag(65535);
    EXPECT_EQ(gameObject->GetTag(), 65535);
    EXPECT_EQ(component->received, (std::vector<int>{kOnLayersChanged.messageID}));
    EXPECT_EQ(log.Count(), 2u);

    gameObject->SetIsStatic(true);
    EXPECT_FALSE(gameObject->GetIsStatic());
    EXPECT_FALSE(gameObject->GetIsStaticBatchable());
}

TEST_F(GameObjects, QueriesReadStoredClassIDsAndResolveOnlyTheAnswer)
{
    FakePersistentStore store;
    GameObject* gameObject = MakeGameObject();
    TestDerivedComponent* derived = Attach<TestDerivedComponent>(*gameObject);
    TestComponent* base = Attach<TestComponent>(*gameObject);
    TestOtherComponent* other = Attach<TestOtherComponent>(*gameObject);
    // A pair of a persistent component that is not loaded yet.
    GameObject::ComponentPair unloaded;
    unloaded.classID = 217;
    unloaded.component.SetInstanceID(1000);
    gameObject->GetComponentContainer().push_back(unloaded);

    EXPECT_EQ(gameObject->QueryComponentExactClassID(217), base);
    EXPECT_EQ(gameObject->QueryComponentByClassID(217), derived);
    EXPECT_EQ(gameObject->QueryComponent<TestComponent>(), derived);
    EXPECT_EQ(gameObject->QueryComponentExactClassID(218), derived);
    EXPECT_EQ(gameObject->QueryComponentByClassID(219), other);
    EXPECT_EQ(gameObject->QueryComponentByClassID(2), derived);
    EXPECT_EQ(gameObject->QueryComponentExactClassID(2), nullptr);
    EXPECT_EQ(gameObject->QueryTransform(), nullptr);
    EXPECT_EQ(gameObject->CountDerivedComponents(217), 3);
    EXPECT_EQ(gameObject->CountDerivedComponents(218), 1);
    EXPECT_EQ(gameObject->CountDerivedComponents(2), 4);
    EXPECT_EQ(gameObject->GetComponentIndex(other), 2);
    EXPECT_EQ(gameObject->GetComponentIndex(Make<TestComponent>()), -1);
    EXPECT_TRUE(store.loads.empty());

    // A message only TestOtherComponent handles does not load the persistent pair; one its
    // stored class handles does.
    other->received.clear();
    MessageData data = MessageData::Int(3);
    gameObject->SendMessage(kOnTransformChanged, data);
    EXPECT_EQ(other->received, (std::vector<int>{kOnTransformChanged.messageID}));
    EXPECT_TRUE(store.loads.empty());
    gameObject->SendMessage(kOnLayersChanged);
    EXPECT_EQ(store.loads, (std::vector<int>{1000}));

    gameObject->GetComponentContainer().pop_back();
}

// An entry whose stored class is not the object's: lookups and dispatch go by the object's own
// class, and reading the game object drops the entry with an error naming both classes.
TEST_F(GameObjects, MismatchedComponentEntriesAreNeverTakenForTheStoredClass)
{
    GameObject* gameObject = MakeGameObject("Mixed");
    TestComponent* base = Attach<TestComponent>(*gameObject);
    TestOtherComponent* other = Make<TestOtherComponent>();
    other->SetGameObjectInternal(gameObject);
    GameObject::ComponentPair lying;
    lying.classID = 217;
    lying.component = CachedPPtr<Component>(other);
    gameObject->GetComponentContainer().insert(gameObject->GetComponentContainer().begin(), lying);

    EXPECT_EQ(gameObject->QueryComponentExactClassID(217), base);
    EXPECT_EQ(gameObject->QueryComponentByClassID(217), base);
    // TestComponent handles OnLayersChanged; the other class does not and must not be handed it.
    other->received.clear();
    base->received.clear();
    gameObject->SendMessage(kOnLayersChanged);
    EXPECT_TRUE(other->received.empty());
    EXPECT_EQ(base->received, (std::vector<int>{kOnLayersChanged.messageID}));

    LogCapture log;
    gameObject->AfterLoad(1);
    EXPECT_EQ(log.Count("Game object 'Mixed' lists a component as TestComponent, but it is a TestOtherComponent; the "
                        "entry is dropped."),
              1u);
    ASSERT_EQ(gameObject->GetComponentCount(), 1);
    EXPECT_EQ(gameObject->GetComponentPtrAtIndex(0), base);
    other->SetGameObjectInternal(nullptr);
}

TEST_F(GameObjects, SupportedMessageMask)
{
    GameObject* gameObject = MakeGameObject();
    TestComponent* a = Attach<TestComponent>(*gameObject);
    TestOtherComponent* b = Attach<TestOtherComponent>(*gameObject);
    a->supportedMessages = kHasCollisionStay;
    b->supportedMessages = kWillRenderObjectSupported;

    // Inactive: stale and nobody is told.
    gameObject->RefreshSupportedMessages();
    EXPECT_EQ(gameObject->GetSupportedMessagesMask(), -1);
    EXPECT_TRUE(a->maskChanges.empty());
    // A reader that finds it stale recomputes and stores it.
    EXPECT_EQ(gameObject->GetSupportedMessages(), 17);
    EXPECT_EQ(gameObject->GetSupportedMessagesMask(), 17);

    gameObject->Activate();
    gameObject->RefreshSupportedMessages();
    EXPECT_EQ(gameObject->GetSupportedMessagesMask(), 17);
    // Unchanged from the stored 17: no notification.
    EXPECT_TRUE(a->maskChanges.empty());
    b->supportedMessages = kHasCollisionEnterExit;
    gameObject->RefreshSupportedMessages();
    EXPECT_EQ(a->maskChanges, (std::vector<int>{3}));
    EXPECT_EQ(b->maskChanges, (std::vector<int>{3}));
    // The value before the refresh is what counts, not the stale mark in between.
    gameObject->RefreshSupportedMessages();
    EXPECT_EQ(a->maskChanges.size(), 1u);

    gameObject->WillDestroyGameObject();
    a->maskChanges.clear();
    gameObject->RefreshSupportedMessages();
    EXPECT_EQ(gameObject->GetSupportedMessagesMask(), -1);
    EXPECT_TRUE(a->maskChanges.empty());
}

TEST_F(GameObjects, HideFlagsNamesAndSerializedCopies)
{
    GameObject* gameObject = MakeGameObject("Crate");
    TestComponent* a = Attach<TestComponent>(*gameObject);
    TestOtherComponent* b = Attach<TestOtherComponent>(*gameObject);
    gameObject->SetHideFlags(5);
    EXPECT_EQ(a->GetHideFlags(), 5);
    EXPECT_EQ(b->GetHideFlags(), 5);

    EXPECT_STREQ(a->GetName(), "Crate");
    b->SetName("Barrel");
    EXPECT_STREQ(gameObject->GetName(), "Barrel");
    gameObject->SetName(nullptr);
    EXPECT_STREQ(a->GetName(), "");

    TestComponent* detached = Make<TestComponent>();
    EXPECT_STREQ(detached->GetName(), "TestComponent");
    detached->SetName("ignored");
    EXPECT_STREQ(detached->GetName(), "TestComponent");
    EXPECT_FALSE(detached->IsActive());
    gameObject->Activate();
    EXPECT_TRUE(a->IsActive());

    a->ClearAfterSerializedCopy();
    EXPECT_EQ(a->GetHideFlags(), 0);
    EXPECT_EQ(a->GetGameObject(), nullptr);
    gameObject->ClearAfterSerializedCopy();
    EXPECT_EQ(gameObject->GetHideFlags(), 0);
    EXPECT_EQ(gameObject->GetComponentCount(), 0);
}

TEST_F(GameObjects, TypeTreesOfGameObjectAndComponent)
{
    GameObject* gameObject = MakeGameObject();
    TypeTree tree;
    GenerateTypeTree(*gameObject, tree);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "GameObject");
    EXPECT_EQ(tree.m_Version, 3);
    EXPECT_EQ(ChildNames(tree), (std::vector<std::string>{"m_Component", "m_Layer", "m_Name", "m_Tag", "m_IsActive"}));
    struct Field
    {
        const char* path;
        const char* type;
        int metaFlags;
    };
    const Field fields[] = {
        {"m_Component", "vector", kOwnershipLinkMeta},
        // Nested nodes carry the flags of the fields around them.
        {"m_Component.Array.data", "pair", kOwnershipLinkMeta},
        {"m_Component.Array.data.first", "SInt32", kOwnershipLinkMeta},
        {"m_Component.Array.data.second", "PPtr<Component>", kOwnershipLinkMeta},
        {"m_Component.Array.data.second.m_FileID", "SInt32", kOwnershipLinkMeta},
        {"m_Component.Array.data.second.m_PathID", "SInt32", kOwnershipLinkMeta},
        {"m_Layer", "UInt32", 0},
        {"m_Name", "string", -1},
        {"m_Tag", "UInt16", 0},
        {"m_IsActive", "UInt8", 0},
    };
    for (const Field& field : fields)
    {
        const TypeTree* node = TypeTree::FindChildByPath(tree, field.path);
        ASSERT_NE(node, nullptr) << field.path;
        EXPECT_EQ(node->m_Type, field.type) << field.path;
        if (field.metaFlags >= 0)
        {
            EXPECT_EQ(node->m_MetaFlag & ~(kAlignBytesFlag | kAnyChildUsesAlignBytesFlag), field.metaFlags)
                << field.path;
        }
    }

    TypeTree linkless;
    GenerateTypeTree(*gameObject, linkless, kIgnoreOwnershipLinks);
    EXPECT_EQ(ChildNames(linkless), (std::vector<std::string>{"m_Layer", "m_Name", "m_Tag", "m_IsActive"}));

    TestComponent* component = Make<TestComponent>();
    TypeTree componentTree;
    GenerateTypeTree(*component, componentTree);
    EXPECT_EQ(componentTree.m_Type, "Component");
    ASSERT_EQ(ChildNames(componentTree), (std::vector<std::string>{"m_GameObject"}));
    EXPECT_EQ(componentTree.m_Children.front().m_Type, "PPtr<GameObject>");
    EXPECT_EQ(componentTree.m_Children.front().m_MetaFlag, kOwnershipLinkMeta);
    // Built once.
    EXPECT_EQ(&PPtr<GameObject>::GetTypeString(), &PPtr<GameObject>::GetTypeString());
    TypeTree componentLinkless;
    GenerateTypeTree(*component, componentLinkless, kIgnoreOwnershipLinks);
    EXPECT_TRUE(componentLinkless.m_Children.empty());
}

TEST_F(GameObjects, BinaryRoundTripAndLinklessCopies)
{
    GameObject* gameObject = MakeGameObject("Tower");
    TestComponent* a = Attach<TestComponent>(*gameObject);
    TestOtherComponent* b = Attach<TestOtherComponent>(*gameObject);
    gameObject->SetLayer(4);
    gameObject->SetTag(7);
    gameObject->Activate();

    const std::vector<uint8_t> bytes = WriteObject(*gameObject);
    // count, 2 pairs of (class ID, file ID, path ID), layer, name "Tower" aligned, tag, active.
    EXPECT_EQ(bytes.size(), 4u + 2 * 12 + 4 + (4 + 8) + 2 + 1);

    GameObject* copy = Make<GameObject>();
    EXPECT_EQ(ReadObject(bytes, *copy), bytes.size());
    ASSERT_EQ(copy->GetComponentCount(), 2);
    EXPECT_EQ(copy->GetComponentClassIDAtIndex(0), 217);
    EXPECT_EQ(copy->GetComponentClassIDAtIndex(1), 219);
    // The links come back unresolved and resolve to the same components.
    EXPECT_FALSE(copy->GetComponentContainer()[0].component.IsResolved());
    EXPECT_EQ(copy->GetComponentContainer()[0].component.GetInstanceID(), a->GetInstanceID());
    EXPECT_EQ(copy->GetComponentPtrAtIndex(1), b);
    EXPECT_EQ(copy->GetLayer(), 4u);
    EXPECT_STREQ(copy->GetName(), "Tower");
    EXPECT_EQ(copy->GetTag(), 7);
    EXPECT_TRUE(copy->IsActive());
    // Reading is not activation: nothing is linked into the active lists until AfterLoad.
    EXPECT_FALSE(copy->GetActiveListNode().IsInList());
    copy->AfterLoad(0);
    EXPECT_TRUE(copy->GetActiveListNode().IsInList());

    // Without links: no m_Component on the way out, an empty list on the way back.
    const std::vector<uint8_t> linkless = WriteObject(*gameObject, kIgnoreOwnershipLinks);
    EXPECT_EQ(linkless.size(), bytes.size() - (4u + 2 * 12));
    GameObject* linklessCopy = Make<GameObject>();
    EXPECT_EQ(ReadObject(linkless, *linklessCopy, kIgnoreOwnershipLinks), linkless.size());
    EXPECT_EQ(linklessCopy->GetComponentCount(), 0);
    EXPECT_STREQ(linklessCopy->GetName(), "Tower");

    const std::vector<uint8_t> componentBytes = WriteObject(*a);
    EXPECT_EQ(componentBytes.size(), 8u);
    TestComponent* componentCopy = Make<TestComponent>();
    ReadObject(componentBytes, *componentCopy);
    EXPECT_EQ(componentCopy->GetGameObjectInstanceID(), gameObject->GetInstanceID());
    EXPECT_TRUE(WriteObject(*a, kIgnoreOwnershipLinks).empty());
}

// A component whose data names a game object that does not list it (a damaged file, a copy's
// data read back) reaches that game object, but keeps no pointer to it: once it is gone the
// component has none, instead of one into freed memory.
TEST_F(GameObjects, ALinkToAGameObjectThatDoesNotListTheComponentIsNotKeptAsAPointer)
{
    GameObject* owner = MakeGameObject("Owner");
    TestComponent* listed = Attach<TestComponent>(*owner);
    TestComponent* stray = Make<TestComponent>();
    ReadObject(WriteObject(*listed), *stray);
    EXPECT_EQ(stray->GetGameObject(), owner);
    EXPECT_EQ(stray->GetGameObject(), owner);
    EXPECT_STREQ(stray->GetName(), "Owner");

    // A listed component read back the same way keeps its pointer.
    TestComponent* relisted = Make<TestComponent>();
    ReadObject(WriteObject(*listed), *relisted);
    owner->AddComponentInternal(*relisted);
    EXPECT_EQ(relisted->GetGameObject(), owner);

    // As the fixture does: the listed components first, then their game object.
    for (Object* object : {static_cast<Object*>(listed), static_cast<Object*>(relisted), static_cast<Object*>(owner)})
    {
        Forget(object);
        DestroySingleObject(object);
    }
    EXPECT_EQ(stray->GetGameObject(), nullptr);
    EXPECT_FALSE(stray->IsActive());
}

// A damaged file can list one component in two game objects. The one it names owns it and
// wakes it; the other's entry reaches it while it lives, and nothing once the owner has freed
// it, instead of a pointer into freed memory.
TEST_F(GameObjects, AnEntryForAnotherOwnersComponentKeepsNoPointerToIt)
{
    GameObject* owner = MakeGameObject("Owner");
    TestComponent* component = Attach<TestComponent>(*owner);
    GameObject* other = Make<GameObject>();
    ReadObject(WriteObject(*owner), *other);
    ASSERT_EQ(other->GetComponentCount(), 1);
    EXPECT_EQ(other->GetComponentPtrAtIndex(0), component);
    EXPECT_EQ(other->GetComponentPtrAtIndex(0), component);
    other->Activate();
    EXPECT_EQ(component->GetGameObject(), owner);

    Forget(component);
    DestroySingleObject(component);
    EXPECT_EQ(other->GetComponentPtrAtIndex(0), nullptr);
}

TEST_F(GameObjects, RemapVisitsOnlyTheOwnershipLinks)
{
    GameObject* gameObject = MakeGameObject("Named");
    TestComponent* a = Attach<TestComponent>(*gameObject);
    TestOtherComponent* b = Attach<TestOtherComponent>(*gameObject);

    RecordingIDs ids;
    RemapTransfer remap(ids, false);
    gameObject->TransferRemap(remap);
    EXPECT_EQ(ids.seen, (std::vector<std::pair<int, int>>{{a->GetInstanceID(), kOwnershipLinkMeta},
                                                           {b->GetInstanceID(), kOwnershipLinkMeta}}));
    // Without write-back the links keep their resolved pointers.
    EXPECT_TRUE(gameObject->GetComponentContainer()[0].component.IsResolved());

    RecordingIDs componentIDs;
    RemapTransfer componentRemap(componentIDs, true);
    a->TransferRemap(componentRemap);
    EXPECT_EQ(componentIDs.seen,
              (std::vector<std::pair<int, int>>{{gameObject->GetInstanceID(), kOwnershipLinkMeta}}));

    RecordingIDs none;
    RemapTransfer linkless(none, true, kIgnoreOwnershipLinks);
    gameObject->TransferRemap(linkless);
    a->TransferRemap(linkless);
    EXPECT_TRUE(none.seen.empty());
}

TEST_F(GameObjects, CheckConsistencyRepairsLoadedComponents)
{
    LogCapture log;
    FakePersistentStore store;
    FakeGameObjectUtilities utilities;
    GameObject* gameObject = MakeGameObject();
    GameObject* elsewhere = MakeGameObject();
    GameObject::Container& pairs = gameObject->GetComponentContainer();
    auto addPair = [&](int classID, int instanceID) {
        GameObject::ComponentPair pair;
        pair.classID = classID;
        pair.component.SetInstanceID(instanceID);
        pairs.push_back(pair);
    };

    TestComponent* kept = Make<TestComponent>();
    kept->SetGameObjectInternal(gameObject);
    TestComponent* broken = Make<TestComponent>();
    broken->SetGameObjectInternal(nullptr);
    TestOtherComponent* foreign = Make<TestOtherComponent>();
    foreign->SetGameObjectInternal(elsewhere);

    addPair(217, 2000);                    // neither in memory nor in a file
    addPair(219, 2002);                    // the same, right after: the index must not advance
    addPair(217, kept->GetInstanceID());   // consistent
    addPair(219, foreign->GetInstanceID()); // belongs to another game object, listed twice
    addPair(219, foreign->GetInstanceID());
    addPair(218, 2004);                    // in a file, but the load fails
    addPair(217, broken->GetInstanceID()); // no game object
    store.loadable[2004] = [](int) { return nullptr; };

    gameObject->CheckConsistency();

    // Transform is a registered class, so the utility really attaches one at the end.
    ASSERT_EQ(gameObject->GetComponentCount(), 3);
    EXPECT_EQ(gameObject->GetComponentPtrAtIndex(0), kept);
    EXPECT_EQ(gameObject->GetComponentPtrAtIndex(1), broken);
    EXPECT_EQ(gameObject->GetComponentClassIDAtIndex(2), 4);
    Own(gameObject->GetComponentPtrAtIndex(2));
    EXPECT_EQ(broken->GetGameObject(), gameObject);
    EXPECT_EQ(foreign->GetGameObject(), elsewhere);
    EXPECT_EQ(foreign->GetHideFlags(), 13);

    EXPECT_EQ(log.Count("Component TestComponent could not be loaded when loading game object. Cleaning up!"), 1u);
    EXPECT_EQ(log.Count("Component TestOtherComponent could not be loaded when loading game object. Cleaning up!"),
              1u);
    EXPECT_EQ(log.Count("Failed to load component (TestOtherComponent)! Removing it!"), 2u);
    EXPECT_EQ(log.Count("Failed to load component (TestDerivedComponent)! Removing it!"), 1u);
    EXPECT_EQ(log.Count("Component (TestComponent) has a broken GameObject reference. Fixing!"), 1u);
    EXPECT_EQ(log.Count("Transform component could not be found on game object. Adding one!"), 1u);
    for (int line : {450, 484, 489, 495, 512})
        EXPECT_GE(log.CountInConsole("(Filename: Runtime/BaseClasses/GameObject Line: " + std::to_string(line) + ")"),
                  1)
            << line;
    for (const LogCapture::Entry& entry : log.Entries())
    {
        EXPECT_EQ(entry.mode, kLogModeError) << entry.message;
        EXPECT_EQ(entry.objectInstanceID, gameObject->GetInstanceID()) << entry.message;
    }

    // The Transform comes from the utility that attaches without requirement checks.
    ASSERT_EQ(utilities.adds.size(), 1u);
    EXPECT_EQ(utilities.adds[0].gameObject, gameObject);
    EXPECT_EQ(utilities.adds[0].classID, 4);
    EXPECT_FALSE(utilities.adds[0].checked);
    EXPECT_EQ(utilities.adds[0].script, nullptr);

    // With a Transform pair no Transform is asked for.
    addPair(4, kept->GetInstanceID());
    log.Clear();
    gameObject->CheckConsistency();
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(utilities.adds.size(), 1u);
    pairs.pop_back();
}

TEST_F(GameObjects, ComponentCheckConsistency)
{
    LogCapture log;
    GameObject* gameObject = MakeGameObject();
    TestComponent* listed = Attach<TestComponent>(*gameObject);
    listed->CheckConsistency();
    EXPECT_EQ(log.Count(), 0u);

    // Linked to a game object that does not list it: appended to that game object.
    TestOtherComponent* unlisted = Make<TestOtherComponent>();
    unlisted->SetGameObjectInternal(gameObject);
    unlisted->CheckConsistency();
    EXPECT_EQ(log.Count("CheckConsistency: GameObject does not reference component TestOtherComponent. Fixing."), 1u);
    EXPECT_EQ(log.CountInConsole("(Filename: Runtime/BaseClasses/GameObject Line: 912)"), 1);
    EXPECT_EQ(log.Entries()[0].objectInstanceID, gameObject->GetInstanceID());
    ASSERT_EQ(gameObject->GetComponentCount(), 2);
    EXPECT_EQ(gameObject->GetComponentPtrAtIndex(1), unlisted);
    EXPECT_EQ(unlisted->afterLoadModes, (std::vector<int>{0}));

    // No game object at all: reported invalid.
    TestComponent* orphan = Make<TestComponent>();
    orphan->CheckConsistency();
    const InvalidObjectList& invalid = GetInvalidObjectList();
    auto entry = std::find_if(invalid.begin(), invalid.end(), [&](const InvalidObjectRecord& record) {
        return record.instanceID == orphan->GetInstanceID();
    });
    ASSERT_NE(entry, invalid.end());
    EXPECT_EQ(entry->reason, "GameObject pointer is invalid");
    RemoveInvalidObject(GetInvalidObjectList(), orphan->GetInstanceID());
}

TEST_F(GameObjects, DestroyedComponentIsPostedToItsObservers)
{
    auto* notifications =
        static_cast<NotificationManager*>(CreateObjectOfClass(52, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(notifications, nullptr);
    SetManagerInContext(kNotificationManager, notifications);
    EXPECT_EQ(GetNotificationManager(), notifications);
    EXPECT_EQ(kOnDestroyedComponent.messageID, 0);

    // The invalid-object list observes through the installed manager and forgets the component.
    TestComponent* orphan = NewTestObject<TestComponent>();
    const int orphanID = orphan->GetInstanceID();
    orphan->CheckConsistency();
    auto listed = [&] {
        const InvalidObjectList& list = GetInvalidObjectList();
        return std::any_of(list.begin(), list.end(),
                           [&](const InvalidObjectRecord& r) { return r.instanceID == orphanID; });
    };
    EXPECT_TRUE(listed());
    DestroySingleObject(orphan);
    EXPECT_FALSE(listed());

    DestroySingleObject(notifications);
    EXPECT_EQ(GetNotificationManager(), nullptr);
    EXPECT_EQ(GetObjectNotifications(), nullptr);
}

// The Transform is remembered where it was found; every way the list can change under it (its
// own edits, edits of the container from outside, reading) still gives the list's real answer,
// and an entry that only claims the Transform class is never handed out.
TEST_F(GameObjects, TheRememberedTransformFollowsEveryChangeOfTheList)
{
    GameObject* gameObject = MakeGameObject("Kept");
    Attach<TestComponent>(*gameObject);
    TestOtherComponent* other = Attach<TestOtherComponent>(*gameObject);
    Transform* first = Attach<Transform>(*gameObject);
    GameObject::Container& list = gameObject->GetComponentContainer();
    ASSERT_EQ(gameObject->QueryTransform(), first);
    ASSERT_EQ(gameObject->QueryTransform(), first);
    EXPECT_EQ(gameObject->QueryComponentExactClassID(4), first);

    // From outside: an entry before it goes, so it moves down one place.
    list.erase(list.begin());
    EXPECT_EQ(gameObject->QueryTransform(), first);
    // Replaced in place by another Transform.
    Transform* second = Make<Transform>();
    list[1].component = CachedPPtr<Component>(second);
    EXPECT_EQ(gameObject->QueryTransform(), second);
    // An entry stored as a Transform that is not one, in front: skipped, as before.
    GameObject::ComponentPair lying;
    lying.classID = 4;
    lying.component = CachedPPtr<Component>(other);
    list.insert(list.begin(), lying);
    EXPECT_EQ(gameObject->QueryTransform(), second);
    list.erase(list.begin());
    // The entry's stored class changes.
    list[1].classID = 217;
    EXPECT_EQ(gameObject->QueryTransform(), nullptr);
    list[1].classID = 4;
    EXPECT_EQ(gameObject->QueryTransform(), second);

    // Its own edits: removed, then another one added.
    gameObject->RemoveComponentAtIndex(1);
    EXPECT_EQ(gameObject->QueryTransform(), nullptr);
    gameObject->AddComponentInternal(*first);
    EXPECT_EQ(gameObject->QueryTransform(), first);
    // The list swapped out and back, as destruction does.
    GameObject::Container detached;
    detached.swap(list);
    EXPECT_EQ(gameObject->QueryTransform(), nullptr);
    detached.swap(list);
    EXPECT_EQ(gameObject->QueryTransform(), first);

    // Read over with another game object's list, whose Transform comes first.
    GameObject* source = MakeGameObject("Source");
    second->SetGameObjectInternal(nullptr);
    source->AddComponentInternal(*second);
    source->GetComponentContainer().push_back(list.back());
    ReadObject(WriteObject(*source), *gameObject);
    EXPECT_EQ(gameObject->QueryTransform(), second);

    gameObject->GetComponentContainer().clear();
    EXPECT_EQ(gameObject->QueryTransform(), nullptr);
    source->GetComponentContainer().clear();
}
