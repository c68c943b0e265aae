/*
 * Checks how engine messages are numbered, bound to component classes and delivered. Identifier
 * records register themselves; the handler sorts them by name and gives them IDs, classes register
 * callbacks per message, and InitializeMessageHandlers turns those into a table by class and
 * message that sending consults. This order matters: a callback can be placed only once its
 * message has an ID, and it takes effect only when the tables are built. Tests in the Messages
 * suite read tables that already exist, while those that register callbacks or records of their
 * own run in fresh processes.
 */
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Scripting/ScriptingHost.h"
#include "GameObjectTestSupport.h"
#include "TestSupport/FakeScriptingHost.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
class Messages : public GameObjectTest
{
};

// Stand-in for the script component class, only ever registered inside a fresh process.
class FakeScriptComponent : public RecordingComponent
{
    // Takes class ID 114, the one for which the fallback test registers its handler for all
    // messages.
    DECLARE_OBJECT_CLASS(MonoBehaviour, RecordingComponent, 114)
public:
    FakeScriptComponent(MemoryLabel label, ObjectCreationMode mode) : RecordingComponent(label, mode) {}
};

class FakeDerivedScriptComponent : public FakeScriptComponent
{
    // Has its own class ID but derives from the fake script class, so tests can tell an inherited
    // fallback handler from a callback registered for 207 itself.
    DECLARE_OBJECT_CLASS(FakeDerivedScriptComponent, FakeScriptComponent, 207)
public:
    FakeDerivedScriptComponent(MemoryLabel label, ObjectCreationMode mode) : FakeScriptComponent(label, mode) {}
};

void RegisterFakeScriptComponentClass()
{
    // The base's registration function is passed along so that the base class is registered first,
    // whatever order the class callbacks are run in.
    RegisterClassAfterBase<FakeScriptComponent>(&RegisterComponentClass, false);
}
void RegisterFakeDerivedScriptComponentClass()
{
    // Names the fake script class as the base, which in turn names the component class;
    // registering 207 alone is enough to bring in the whole chain.
    RegisterClassAfterBase<FakeDerivedScriptComponent>(&RegisterFakeScriptComponentClass, false);
}

// The object model of every test process plus the fake script classes, before any message
// table is built.
void InitializeWithScriptClasses()
{
    // The steps build on each other: the class callbacks must be complete before
    // InitializeAllClasses uses them, and the messages are numbered last. The tables are not built
    // here, so a caller can still register callbacks and then call InitializeMessageHandlers.
    RegisterAllClasses();
    // ID 114 is replaced, whereas the test classes below are added under IDs of their own.
    ReplaceClassCallbacks(114, &RegisterFakeScriptComponentClass, nullptr, nullptr);
    RegisterClassCallbacks(217, &RegisterTestComponentClass, nullptr, nullptr);
    RegisterClassCallbacks(218, &RegisterTestDerivedComponentClass, nullptr, nullptr);
    RegisterClassCallbacks(219, &RegisterTestOtherComponentClass, nullptr, nullptr);
    RegisterClassCallbacks(207, &RegisterFakeDerivedScriptComponentClass, nullptr, nullptr);
    Object::InitializeAllClasses();
    GetMessageHandler().InitializeMessageIdentifiers();
}

void InitializeTestOtherComponentClass()
{
    // Class 219 does not otherwise handle this message, so support for it shows that this function
    // has run and that the tables were built afterwards.
    RegisterMessageCallback(219, kOnLayersChanged, &RecordingComponent::RecordMessage);
}

void AddComponentDuringMessage(RecordingComponent& self, int)
{
    // The hook is cleared first, because a message that reaches self during the add would
    // otherwise enter this function again and add yet another component.
    self.onMessage = nullptr;
    auto* added = static_cast<TestComponent*>(CreateObjectOfClass(217, 0, kMemBaseObject, kCreateObjectDefault));
    self.GetGameObject()->AddComponentInternal(*added);
}
} // namespace

TEST_F(Messages, BuiltInRecordsInRegistrationOrder)
{
    struct Expected
    {
        const char* name;
        // A set of bits: 1 sends the message to scripts, and a value such as 5 contains that bit
        // together with another one.
        int options;
        // 0 means that the message carries no parameter.
        int parameter;
        // Null when no script type is named, which is not the same as an empty name.
        const char* scriptParameter;
    };
    // The row order is part of the expectation: row i is compared with the record registered at
    // position i, so a new built-in message in the middle would shift every row after it.
    const Expected table[] = {
        {"OnTriggerEnter", 1, 56, nullptr},
        {"OnTriggerExit", 1, 56, nullptr},
        {"OnTriggerStay", 1, 56, nullptr},
        {"OnCollisionEnter", 1, 100004, nullptr},
        {"OnCollisionExit", 1, 100004, nullptr},
        {"OnCollisionStay", 1, 100004, nullptr},
        {"OnJointBreak", 1, 100002, nullptr},
        {"OnTransformChanged", 0, 100000, nullptr},
        {"OnParticleCollision", 1, 1, nullptr},
        {"OnDidModifyMeshValidity", 0, 0, nullptr},
        {"OnDidModifyMeshDelete", 0, 0, nullptr},
        {"OnDidModifyMeshBounds", 0, 0, nullptr},
        {"OnDidModifyMesh", 0, 0, nullptr},
        {"OnLayersChanged", 0, 0, nullptr},
        {"OnDestroyedComponent", 2, 0, nullptr},
        {"OnDidAddComponent", 0, 2, nullptr},
        {"OnBecameVisible", 1, 0, nullptr},
        {"OnBecameInvisible", 1, 0, nullptr},
        {"OnWillRenderObject", 5, 0, nullptr},
        {"OnPreCull", 5, 0, nullptr},
        {"OnPostRender", 5, 0, nullptr},
        {"OnPreRender", 5, 0, nullptr},
        {"OnControllerColliderHit", 1, 100003, nullptr},
        {"ForceRecreateCollider", 0, 0, nullptr},
        {"ShiftLightmapIndex", 1, 100000, nullptr},
        {"OnServerInitialized", 1, 100000, "NetworkPlayer"},
        {"OnPlayerConnected", 1, 100000, "NetworkPlayer"},
        {"OnConnectedToServer", 1, 0, nullptr},
        {"OnPlayerDisconnected", 1, 100000, "NetworkPlayer"},
        {"OnDisconnectedFromServer", 1, 100000, "NetworkDisconnection"},
        {"OnFailedToConnect", 1, 100000, "NetworkConnectionError"},
        {"OnFailedToConnectToMasterServer", 1, 100000, "NetworkConnectionError"},
        {"OnDisconnectedFromMasterServer", 1, 100000, "NetworkDisconnection"},
        {"OnMasterServerEvent", 1, 100000, "MasterServerEvent"},
        {"OnLevelWasLoaded", 1, 100000, nullptr},
        {"OnApplicationPause", 1, 100001, nullptr},
        {"OnApplicationFocus", 1, 100001, nullptr},
        {"OnApplicationQuit", 1, 0, nullptr},
        {"OnTerrainChanged", 1, 100000, "TerrainChangedFlags"},
        {"SetLightmapIndex", 1, 100000, nullptr},
    };
    const std::vector<MessageIdentifier*>& registered = MessageIdentifier::GetAllRegisteredMessages();
    // Further records may follow the 40 built-in ones, so the size is only a lower bound. ASSERT
    // ends the test here, since the loop would otherwise read past the end of a shorter vector.
    ASSERT_GE(registered.size(), 40u);
    for (size_t i = 0; i < 40; ++i)
    {
        const MessageIdentifier& record = *registered[i];
        const Expected& e = table[i];
        EXPECT_STREQ(record.messageName, e.name) << i;
        EXPECT_EQ(record.options, e.options) << e.name;
        EXPECT_EQ(record.parameterClassID, e.parameter) << e.name;
        if (e.scriptParameter == nullptr)
            EXPECT_EQ(record.scriptParameterName, nullptr) << e.name;
        else
            EXPECT_STREQ(record.scriptParameterName, e.scriptParameter) << e.name;
    }
}

TEST_F(Messages, IDsFollowByteOrderOfNames)
{
    const MessageHandler& handler = GetMessageHandler();
    // 40 built-in records less OnDestroyedComponent, which the handler does not number, leave 39
    // messages with the IDs 0 to 38.
    EXPECT_EQ(handler.GetMessageCount(), 39);
    // Samples from both ends of the sorted names: F comes before O and O before S, and
    // SetLightmapIndex precedes ShiftLightmapIndex because e sorts before h.
    const std::pair<const MessageIdentifier*, int> ids[] = {
        {&kForceRecreateCollider, 0}, {&kOnApplicationFocus, 1},  {&kOnApplicationPause, 2},
        {&kOnWillRenderObject, 36},   {&kSetLightmapIndex, 37},   {&kShiftLightmapIndex, 38},
    };
    // Goes round in both directions, from ID to name and from name to ID, so the two lookups
    // cannot disagree for these messages.
    for (const auto& [record, id] : ids)
    {
        EXPECT_EQ(record->messageID, id) << record->messageName;
        EXPECT_STREQ(handler.GetMessageName(id), record->messageName);
        EXPECT_EQ(handler.MessageNameToIndex(record->messageName), id);
    }
    // Strictly smaller, not just sorted: two equal neighbours would mean that one name had
    // received two IDs.
    for (int id = 1; id < handler.GetMessageCount(); ++id)
        EXPECT_LT(std::strcmp(handler.GetMessageName(id - 1), handler.GetMessageName(id)), 0) << id;

    // Delivered by the notification manager, so the handler has no ID for it.
    EXPECT_EQ(handler.MessageNameToIndex("OnDestroyedComponent"), -1);

    const MessageIdentifier copy = handler.GetMessageIdentifier(kOnJointBreak.messageID);
    EXPECT_STREQ(copy.messageName, "OnJointBreak");
    EXPECT_EQ(copy.messageID, kOnJointBreak.messageID);
    EXPECT_EQ(handler.GetMessageParameterClassID(kOnJointBreak.messageID), 100002);
    // 39 is one past the last ID. A bad ID gives a record with ID -1, or an empty name, instead of
    // reading outside the table.
    EXPECT_EQ(handler.GetMessageIdentifier(39).messageID, -1);
    EXPECT_STREQ(handler.GetMessageName(-1), "");
}

// The notification manager numbers its own messages from 0 when it is created, separately from the
// handler. Its ID 0 for OnDestroyedComponent thus coincides with the handler's ID 0 for
// ForceRecreateCollider, and an ID means something only together with its owner.
TEST(MessagesFresh, NotificationManagerNumbersItsMessages)
{
    // The observer callback is a plain function pointer, so the lambda cannot capture and reaches
    // the calls vector through a static pointer. Destroying the watched object is what posts the
    // one recorded notification; the post for the other object and the observer of an unknown name
    // have no effect. The manager is destroyed last, because destroying components posts through
    // it, and its destruction also clears its place in the manager table.
    EXPECT_IN_FRESH_PROCESS({
        InitializeWithScriptClasses();
        EXPECT_EQ(kOnDestroyedComponent.messageID, -1);
        auto* manager =
            static_cast<NotificationManager*>(CreateObjectOfClass(52, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->GetMessageCount(), 1);
        EXPECT_EQ(kOnDestroyedComponent.messageID, 0);
        // Not in the manager table yet.
        EXPECT_EQ(GetNotificationManager(), nullptr);
        SetManagerInContext(kNotificationManager, manager);
        EXPECT_EQ(GetNotificationManager(), manager);

        // Observers per (message, target): only the target's posts reach them.
        std::vector<std::pair<Object*, void*>> calls;
        static std::vector<std::pair<Object*, void*>>* s_Calls;
        s_Calls = &calls;
        auto record = [](Object* target, void* userData) { s_Calls->push_back({target, userData}); };
        Object* watched = CreateObjectOfClass(217, 0, kMemBaseObject, kCreateObjectDefault);
        Object* other = CreateObjectOfClass(217, 0, kMemBaseObject, kCreateObjectDefault);
        int token = 0;
        manager->AddObserver(kOnDestroyedComponent, record, &token, watched);
        manager->AddObserver("NoSuchMessage", record, &token, other);
        manager->PostNotification(kOnDestroyedComponent, other);
        EXPECT_TRUE(calls.empty());
        DestroySingleObject(watched);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].first, watched);
        EXPECT_EQ(calls[0].second, &token);
        // A message the handler numbers is not the notification manager's.
        manager->PostNotification(kOnLayersChanged, other);
        EXPECT_EQ(calls.size(), 1u);
        DestroySingleObject(other);
        DestroySingleObject(manager);
        EXPECT_EQ(GetNotificationManager(), nullptr);
    });
}

TEST_F(Messages, MatrixAndInheritedCallbacks)
{
    const MessageHandler& handler = GetMessageHandler();
    // The handler's tables cover every concrete class.
    std::vector<int> concrete;
    Object::FindAllDerivedClasses(0, concrete, true);
    // The table is indexed by class ID, gaps included, so its size is the highest concrete ID plus
    // one: a highest ID of 300 would give 301 rows.
    EXPECT_EQ(handler.GetClassCount(), *std::max_element(concrete.begin(), concrete.end()) + 1);

    struct Case
    {
        int classID;
        const MessageIdentifier* message;
        bool supported;
    };
    // Class 218 supports what it inherits from 217, and 219 covers a component with a different
    // set of messages. IDs such as -1, which cannot index the table, must be answered with false.
    const Case cases[] = {
        {217, &kOnLayersChanged, true},      {218, &kOnLayersChanged, true},   {219, &kOnLayersChanged, false},
        {217, &kOnDidAddComponent, true},    {218, &kOnDidAddComponent, true}, {217, &kOnTransformChanged, false},
        {219, &kOnTransformChanged, true},   {2, &kOnLayersChanged, false},    {1, &kOnLayersChanged, false},
        {-1, &kOnLayersChanged, false},      {500, &kOnLayersChanged, false},  {217, &kOnDestroyedComponent, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(handler.IsSupported(c.classID, c.message->messageID), c.supported)
            << c.classID << " " << c.message->messageName;
        // Both queries agree here because support in these cases comes from registered callbacks;
        // the fallback for script classes has a test of its own.
        EXPECT_EQ(handler.HasMessageCallback(c.classID, c.message->messageID), c.supported)
            << c.classID << " " << c.message->messageName;
    }

    // The derived class's own callback takes precedence over the inherited one.
    GameObject* gameObject = MakeGameObject();
    TestComponent* base = Attach<TestComponent>(*gameObject);
    TestDerivedComponent* derived = Attach<TestDerivedComponent>(*gameObject);
    // One send reaches both components, and each records through the callback that was chosen for
    // its class.
    gameObject->SendMessage(kOnDidModifyMesh);
    EXPECT_TRUE(base->ownReceived.empty());
    // Only the last entry is compared, since attaching components may already have left earlier
    // ones.
    EXPECT_EQ(base->received.back(), kOnDidModifyMesh.messageID);
    EXPECT_EQ(derived->ownReceived, (std::vector<int>{kOnDidModifyMesh.messageID}));
}

TEST_F(Messages, DispatchToGameObjectsAndComponents)
{
    GameObject* gameObject = MakeGameObject();
    TestComponent* sender = Attach<TestComponent>(*gameObject);
    TestOtherComponent* other = Attach<TestOtherComponent>(*gameObject);
    // Attaching components sends messages too; without this the exact comparison below would also
    // see those.
    sender->received.clear();

    // The sender is a receiver too; a component that does not handle the message gets nothing.
    MessageData none;
    sender->SendMessage(kOnLayersChanged, none);
    EXPECT_EQ(sender->received, (std::vector<int>{kOnLayersChanged.messageID}));
    EXPECT_TRUE(other->received.empty());

    MessageData value = MessageData::Int(11);
    // Bypasses the game object and addresses one component, yet the class's table is still
    // consulted: the second call, with a message that 219 does not support, leaves the count at 1.
    SendMessageToComponent(*other, kOnTransformChanged, value);
    ASSERT_EQ(other->received, (std::vector<int>{kOnTransformChanged.messageID}));
    EXPECT_EQ(other->receivedData[0].GetInt(), 11);
    SendMessageToComponent(*other, kOnLayersChanged, value);
    EXPECT_EQ(other->received.size(), 1u);

    // A component added by a receiver during the send is reached by the same send.
    sender->onMessage = &AddComponentDuringMessage;
    // Cleared once more so that the record starts with the send under test.
    sender->received.clear();
    gameObject->SendMessage(kOnDidModifyMesh);
    // Sender, other and exactly one new component: the hook ran once. ASSERT guards the access to
    // index 2 that follows.
    ASSERT_EQ(gameObject->GetComponentCount(), 3);
    auto* added = static_cast<TestComponent*>(gameObject->GetComponentPtrAtIndex(2));
    // The component was created inside the hook and not through Make or Attach, so the test has to
    // hand it over itself.
    Own(added);
    EXPECT_EQ(added->received.back(), kOnDidModifyMesh.messageID);

    // Detached: nothing is sent.
    TestComponent* detached = Make<TestComponent>();
    MessageData empty;
    detached->SendMessage(kOnLayersChanged, empty);
    EXPECT_TRUE(detached->received.empty());

    // One component that supports the message is enough for a yes; here that is the one of class
    // 219. No component on the object handles OnPreCull.
    EXPECT_TRUE(gameObject->WillHandleMessage(kOnTransformChanged));
    EXPECT_FALSE(gameObject->WillHandleMessage(kOnPreCull));

    MessageData floatData = MessageData::Float(2.5f);
    // 2.5 has an exact binary form, so comparing for equality is sound.
    EXPECT_EQ(floatData.GetFloat(), 2.5f);
    EXPECT_TRUE(MessageData::Bool(true).GetBool());
    // A full pointer survives.
    int local = 0;
    EXPECT_EQ(MessageData::Pointer(&local, 1).GetPointer(), &local);
}

TEST(MessagesFresh, ASecondInitializationKeepsTheFirstOnesCallbacks)
{
    // The callback for 217 is registered before the first build and the one for 219 between the
    // two builds. The second build must add the new one without dropping the old one or what 218
    // inherits from it. A callback registered with parameter 0 is accepted although
    // OnTransformChanged carries 100000.
    EXPECT_IN_FRESH_PROCESS({
        InitializeWithScriptClasses();
        RegisterMessageCallback(217, kOnLayersChanged, &RecordingComponent::RecordMessage);
        InitializeMessageHandlers();
        RegisterMessageCallback(219, kOnTransformChanged, &RecordingComponent::RecordMessage, 0);
        InitializeMessageHandlers();
        const MessageHandler& handler = GetMessageHandler();
        EXPECT_TRUE(handler.IsSupported(217, kOnLayersChanged.messageID));
        EXPECT_TRUE(handler.IsSupported(218, kOnLayersChanged.messageID)); // still inherited
        EXPECT_TRUE(handler.IsSupported(219, kOnTransformChanged.messageID));
    });
}

// A callback states the parameter type it expects, and a wrong one costs the class its support for
// that message. 217 expects 100002 where the message has 100000 and is refused; 219 passes with 0,
// which skips the comparison, and with 100002 for OnJointBreak, which matches exactly.
TEST(MessagesFresh, ParameterMismatchLeavesTheBitClear)
{
    // The capture starts after the classes are set up, so it counts only what the callbacks cause.
    // The text naming 217 appears once, but the console shows two errors from that place, because
    // 218 inherits the callback and is reported as well. The last two registrations are rejected
    // at once, without another build, with one log entry each.
    EXPECT_IN_FRESH_PROCESS({
        InitializeWithScriptClasses();
        LogCapture log;
        RegisterMessageCallback(217, kOnTransformChanged, &RecordingComponent::RecordMessage, 100002);
        RegisterMessageCallback(219, kOnTransformChanged, &RecordingComponent::RecordMessage, 0);
        RegisterMessageCallback(219, kOnJointBreak, &RecordingComponent::RecordMessage, 100002);
        InitializeMessageHandlers();
        const MessageHandler& handler = GetMessageHandler();
        const std::string text = "The message: OnTransformChanged in the class with classID: 217 uses a parameter "
                                 "type that is different from the message's parameter type: 100002 != 100000.";
        EXPECT_EQ(log.Count(text), 1u);
        EXPECT_EQ(log.CountInConsole("(Filename: Runtime/BaseClasses/MessageHandler Line: 153)"), 2);
        EXPECT_FALSE(handler.IsSupported(217, kOnTransformChanged.messageID));
        // The derived class inherits the callback and the mismatch.
        EXPECT_FALSE(handler.IsSupported(218, kOnTransformChanged.messageID));
        EXPECT_TRUE(handler.IsSupported(219, kOnTransformChanged.messageID));
        EXPECT_TRUE(handler.IsSupported(219, kOnJointBreak.messageID));

        // Messages without an ID, or classes that are no components, have no cell.
        log.Clear();
        RegisterMessageCallback(219, kOnDestroyedComponent, &RecordingComponent::RecordMessage);
        RegisterMessageCallback(221, kOnLayersChanged, &RecordingComponent::RecordMessage);
        EXPECT_EQ(log.Count(), 2u);
    });
}

// The built-in records were registered before these, so they count as the first definition and
// win. OnLayersChanged differs in its parameter (0 against 100000), OnPlayerConnected in its
// script type, and OnPreCull in its options (5 against 1). The OnApplicationQuit record is
// identical and raises no complaint, which leaves three log entries.
TEST(MessagesFresh, ConflictingDefinitionsKeepTheFirst)
{
    // The records are static because the registry keeps pointers to them. They and the log capture
    // must exist before the initialization call, which compares and numbers the messages. A losing
    // record still receives the shared ID, so code that holds it can send the message, and the
    // count stays at 39.
    EXPECT_IN_FRESH_PROCESS({
        LogCapture log;
        static MessageIdentifier s_OtherParameter("OnLayersChanged", MessageIdentifier::kNoOptions, 100000);
        static MessageIdentifier s_OtherScriptType("OnPlayerConnected", MessageIdentifier::kSendToScripts, 100000,
                                                   "NetworkView");
        static MessageIdentifier s_OtherOptions("OnPreCull", MessageIdentifier::kSendToScripts);
        static MessageIdentifier s_Same("OnApplicationQuit", MessageIdentifier::kSendToScripts);
        InitializeWithScriptClasses();
        const std::string definitions = ". The parameter of one message has to be the same across all definitions of "
                                        "that message.";
        EXPECT_EQ(log.Count("There are conflicting definitions of the message: OnLayersChanged" + definitions), 1u);
        EXPECT_EQ(log.Count("There are conflicting definitions of the message: OnPlayerConnected" + definitions), 1u);
        EXPECT_EQ(log.Count("There are conflicting options of the message: OnPreCull"), 1u);
        EXPECT_EQ(log.Count(), 3u);
        for (int line : {55, 63, 70})
            EXPECT_EQ(log.CountInConsole("(Filename: Runtime/BaseClasses/MessageIdentifier Line: " +
                                         std::to_string(line) + ")"),
                      1)
                << line;
        // One entry per name, the first record's fields, and every record carries the ID.
        const MessageHandler& handler = GetMessageHandler();
        EXPECT_EQ(handler.GetMessageCount(), 39);
        EXPECT_EQ(handler.GetMessageParameterClassID(kOnLayersChanged.messageID), 0);
        EXPECT_EQ(s_OtherParameter.messageID, kOnLayersChanged.messageID);
        EXPECT_EQ(s_OtherOptions.messageID, kOnPreCull.messageID);
        EXPECT_EQ(handler.GetMessageIdentifier(kOnPreCull.messageID).options, 5);
    });
}

TEST(MessagesFresh, ScriptComponentsUseTheFallbackHandler)
{
    // The pair of functions registered for 114 serves as handler for each message marked for
    // scripts. Delivery does not ask the second function: the collision reaches the host before
    // any script method is known. WillHandleMessage does ask it, so its answer changes once the
    // method is inserted.
    EXPECT_IN_FRESH_PROCESS({
        InitializeWithScriptClasses();
        FakeScriptingHost host;
        RegisterAllMessagesHandler(114, &ScriptingHandleMessageFromEngine, &ScriptingWillHandleMessageFromEngine);
        RegisterMessageCallback(207, kOnLayersChanged, &RecordingComponent::RecordMessage);
        InitializeMessageHandlers();
        const MessageHandler& handler = GetMessageHandler();
        // Every script message and nothing else, for the class and for classes derived from it.
        for (int id = 0; id < handler.GetMessageCount(); ++id)
        {
            // The option bit alone decides whether the fallback applies, so the expectation is
            // taken from the record and needs no list of names.
            const bool toScripts = handler.GetMessageIdentifier(id).HasOption(MessageIdentifier::kSendToScripts);
            EXPECT_EQ(handler.IsSupported(114, id), toScripts) << handler.GetMessageName(id);
            // For the derived class, its own callback is added to the inherited fallback and does
            // not replace it. For that message WillHandleMessage says yes for class 207 without
            // any script method, as a direct callback needs no check of the instance.
            EXPECT_EQ(handler.IsSupported(207, id), toScripts || id == kOnLayersChanged.messageID)
                << handler.GetMessageName(id);
        }
        EXPECT_FALSE(handler.IsSupported(114, kOnTransformChanged.messageID));
        EXPECT_FALSE(handler.IsSupported(114, kOnDidAddComponent.messageID));

        auto* gameObject = static_cast<GameObject*>(CreateObjectOfClass(1, 0, kMemBaseObject, kCreateObjectDefault));
        auto* script =
            static_cast<FakeScriptComponent*>(CreateObjectOfClass(114, 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->AddComponentInternal(*script);
        // OnDidAddComponent is no script message.
        EXPECT_TRUE(host.handledMessages.empty());

        MessageData collision = MessageData::Pointer(nullptr, kMessageDataCollision);
        gameObject->SendMessage(kOnCollisionEnter, collision);
        ASSERT_EQ(host.handledMessages.size(), 1u);
        EXPECT_EQ(host.handledMessages[0].receiver, script);
        EXPECT_EQ(host.handledMessages[0].messageID, kOnCollisionEnter.messageID);
        EXPECT_EQ(host.handledMessages[0].dataType, kMessageDataCollision);

        // Whether this instance handles it is the per-instance check's answer.
        EXPECT_FALSE(gameObject->WillHandleMessage(kOnCollisionEnter));
        host.scriptMethods.insert(kOnCollisionEnter.messageID);
        EXPECT_TRUE(gameObject->WillHandleMessage(kOnCollisionEnter));
        EXPECT_TRUE(handler.WillHandleMessage(207, script, kOnLayersChanged.messageID));
        EXPECT_FALSE(handler.WillHandleMessage(114, script, kOnLayersChanged.messageID));
    });
}

// Start-up has two stages. InitializeEngine numbers the messages and makes the built-in tags and
// layers available, but the classes' initialize functions have not run yet, so 219 does not
// support OnLayersChanged. InitializeEngineGraphics runs them and builds the tables.
TEST(MessagesFresh, EngineStartUpNumbersMessagesAndBuildsTheTables)
{
    // The callbacks for 219 must be registered before InitializeEngine, which sets up the classes.
    // The ID is checked for -1 beforehand to show that start-up itself assigns it. After
    // CleanupEngine the list of records is empty, so messages cannot be numbered again in this
    // process, another reason for a fresh one.
    EXPECT_IN_FRESH_PROCESS({
        RegisterAllClasses();
        RegisterClassCallbacks(219, &RegisterTestOtherComponentClass, &InitializeTestOtherComponentClass, nullptr);
        EXPECT_EQ(kForceRecreateCollider.messageID, -1);
        ASSERT_TRUE(InitializeEngine());
        EXPECT_EQ(kForceRecreateCollider.messageID, 0);
        EXPECT_EQ(kShiftLightmapIndex.messageID, 38);
        EXPECT_EQ(StringToTag("Player"), 6);
        EXPECT_EQ(StringToLayer("Water"), 4);
        EXPECT_FALSE(GetMessageHandler().IsSupported(219, kOnLayersChanged.messageID));

        // The classes' InitializeClass functions register callbacks; the tables follow at once.
        ASSERT_TRUE(InitializeEngineGraphics());
        EXPECT_TRUE(GetMessageHandler().IsSupported(219, kOnLayersChanged.messageID));
        CleanupEngine();
        EXPECT_TRUE(MessageIdentifier::GetAllRegisteredMessages().empty());
    });
}
