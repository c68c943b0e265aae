/*
 * Drives messages from native code to script methods and compares what the scripts saw. A test
 * loads ReceiverScene, posts records of object name, method name and argument to the shared queue,
 * and calls DispatchQueuedSendMessages, which looks up each target and invokes the method.
 * Delivered messages show up in the scene's trace, and undeliverable ones on the log's console.
 * Reading the trace also empties it, so each comparison covers only the deliveries since the
 * previous read.
 */
#include "PlatformDependent/iPhonePlayer/PluginMessageQueue.h"

#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"
#include "tests/TestSupport/FreshProcess.h"
#include "tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <mono/metadata/loader.h>

#include <string>
#include <thread>
#include <utility>
#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

namespace
{
using MonoBehaviourTesting::Scripts;

// The managed side of the tests. Describe writes the runtime type next to the value, so an
// argument converted to the wrong type fails even when its digits match. Floats are written as
// whole hundredths, 2.5 as Single:250, which keeps the culture's decimal separator out of the
// text. Label is virtual so that the trace tells which object was reached. ChildReceiver declares
// no methods of its own, so a message to Child also shows that private methods of the base class
// are found.
const char* const kReceiverSource = R"(
using TovakEngine;
using System.Runtime.CompilerServices;
public class Receiver : MonoBehaviour
{
    [MethodImpl(MethodImplOptions.InternalCall)] static extern void PostFollowUp();

    static string Describe(object value)
    {
        if (value == null)
            return "null";
        object[] array = value as object[];
        if (array != null)
        {
            string text = "[";
            for (int i = 0; i < array.Length; ++i)
                text += (i > 0 ? "," : "") + Describe(array[i]);
            return text + "]";
        }
        if (value is float)
            return "Single:" + ((int)((float)value * 100)).ToString();
        return value.GetType().Name + ":" + value.ToString();
    }
    protected virtual string Label { get { return "Target"; } }
    void Take(object value) { Trace.Add(Label + " " + Describe(value)); }
    // Null, the argument of no kind, reaches only methods without parameters.
    void Bare() { Trace.Add(Label + " bare"); }
    void Chain() { Trace.Add("chain"); PostFollowUp(); }
}
public class ChildReceiver : Receiver
{
    protected override string Label { get { return "Child"; } }
}
)";

// The kind and the value must be set together, because the kind selects the field that is read:
// the record of kind 7 further down also carries an intValue, yet arrives as no argument.
PluginMessageArgument Integer(int value)
{
    PluginMessageArgument argument;
    argument.kind = PluginMessageArgument::kInteger;
    argument.intValue = value;
    return argument;
}

// The leaf wrapped in the given number of one-element arrays.
PluginMessageArgument Nested(int levels, PluginMessageArgument leaf)
{
    // Wraps from the inside out: Nested(2, Integer(7)) becomes [7] and then [[7]], and zero levels
    // return the leaf as it came.
    for (int i = 0; i < levels; ++i)
    {
        PluginMessageArgument array;
        array.kind = PluginMessageArgument::kArray;
        // The leaf is moved into the array first and only then given the array as its new value,
        // so no level is copied.
        array.array.push_back(std::move(leaf));
        leaf = std::move(array);
    }
    return leaf;
}

// The default argument has no kind and is delivered as null, which fits a method without
// parameters.
PluginMessageRecord Message(const char* object, const char* method, PluginMessageArgument argument = {})
{
    return PluginMessageRecord{object, method, std::move(argument)};
}

// Called by the script's Chain method while the queue is being drained. It posts to that same
// queue, with the value 2 to tell its message from the one posted beforehand.
void PostFollowUp()
{
    GetSendMessageQueue().Post(Message("Target", "Take", Integer(2)));
}

// A scene of an active "Target" root and a "Child" below it, each with a receiver script.
class ReceiverScene
{
public:
    // The scripts are loaded first because NewBehaviour creates instances of their classes.
    bool Load()
    {
        if (!m_Scripts.Load(kReceiverSource))
            return false;
        // Mono finds the function by this class and method name, which must match the extern
        // declaration in the script source. It has to be registered before Chain runs, or the call
        // cannot be resolved.
        AddScriptingInternalCall("Receiver::PostFollowUp", reinterpret_cast<const void*>(&PostFollowUp));
        m_Target = AddReceiver(CreateGameObject("Target", "Transform", nullptr), "Receiver");
        Tovak::GameObject* child = AddReceiver(CreateGameObject("Child", "Transform", nullptr), "ChildReceiver");
        // The null checks come before the dereferences, and AddReceiver also returns null for an
        // object without a transform, so SetParent is reached only with two transforms.
        return m_Target != nullptr && child != nullptr &&
               GetTransformOf(*child)->SetParent(GetTransformOf(*m_Target));
    }
    std::string Trace() { return m_Scripts.Trace(); }

private:
    // Hands a null object on as null, so Load can test creation and transform in one place at its
    // end.
    Tovak::GameObject* AddReceiver(Tovak::GameObject* gameObject, const char* script)
    {
        if (gameObject == nullptr || GetTransformOf(*gameObject) == nullptr)
            return nullptr;
        gameObject->AddComponentInternal(*m_Scripts.NewBehaviour(script));
        return gameObject;
    }

    Scripts m_Scripts;
    Tovak::GameObject* m_Target = nullptr;
};
} // namespace

// Of the seven messages three fail. Nowhere does not exist, /Child fails because a leading slash
// starts at the roots and Child lies below Target, and Missing names no method. Target/Child and
// /Target show the two path forms that succeed. The failures do not stop the messages after them.
TEST(PluginMessageQueue, DeliversInPostingOrderAndReportsMissingTargetsAndReceivers)
{
    EXPECT_IN_FRESH_PROCESS({
        ReceiverScene scene;
        ASSERT_TRUE(scene.Load());
        PluginMessageQueue& queue = GetSendMessageQueue();
        LogCapture log;
        DispatchQueuedSendMessages();
        EXPECT_EQ(scene.Trace(), "");
        EXPECT_EQ(log.Console(), "");

        PluginMessageArgument text;
        text.kind = PluginMessageArgument::kString;
        PluginMessageArgument number;
        number.kind = PluginMessageArgument::kFloat;
        number.floatValue = 2.5f;
        PluginMessageArgument unknown;
        unknown.kind = 7;
        unknown.intValue = 3;
        queue.Post(Message("Target", "Take", Integer(1)));
        queue.Post(Message("Target", "Take", std::move(text)));
        queue.Post(Message("Nowhere", "Take", Integer(4)));
        queue.Post(Message("Target/Child", "Take", std::move(number)));
        queue.Post(Message("/Child", "Take", Integer(5)));
        queue.Post(Message("Target", "Missing"));
        queue.Post(Message("/Target", "Bare", std::move(unknown)));
        EXPECT_EQ(queue.GetCount(), 7);
        DispatchQueuedSendMessages();
        EXPECT_EQ(queue.GetCount(), 0);
        // An empty string arrives as the empty managed string.
        EXPECT_EQ(scene.Trace(), "Target Int32:1;Target String:;Child Single:250;Target bare;");
        EXPECT_EQ(log.Console(), "SendMessage: object Nowhere not found!\n"
                                 "SendMessage: object /Child not found!\n"
                                 "SendMessage: object Target does not have receiver for function Missing!\n");

        // Dropped, not kept for later.
        log.Clear();
        DispatchQueuedSendMessages();
        EXPECT_EQ(scene.Trace(), "");
        EXPECT_EQ(log.Console(), "");
    });
}

// Nine arrays around an integer still keep the integer. With ten, the tenth array is made but its
// element is null; with eleven, ten arrays are made and the last one holds null in place of the
// eleventh, hence the extra bracket around the nine. An element of unknown kind becomes null
// without affecting its neighbours. The closing loop steps down nine times from the outermost
// array to reach the tenth.
TEST(PluginMessageQueue, ArraysNestUpToTenLevelsAndDeeperOnesDoNotSpoilLaterMessages)
{
    EXPECT_IN_FRESH_PROCESS({
        ReceiverScene scene;
        ASSERT_TRUE(scene.Load());
        PluginMessageArgument pair;
        pair.kind = PluginMessageArgument::kArray;
        pair.array.push_back(Integer(6));
        pair.array.push_back(Nested(2, Integer(7)));
        PluginMessageArgument unknown;
        unknown.kind = 1;
        pair.array.push_back(unknown);
        PluginMessageArgument empty;
        empty.kind = PluginMessageArgument::kArray;
        GetSendMessageQueue().Post(Message("Target", "Take", std::move(pair)));
        GetSendMessageQueue().Post(Message("Target", "Take", std::move(empty)));
        GetSendMessageQueue().Post(Message("Target", "Take", Nested(9, Integer(8))));
        GetSendMessageQueue().Post(Message("Target", "Take", Nested(11, Integer(9))));
        GetSendMessageQueue().Post(Message("Target", "Take", Integer(10)));
        DispatchQueuedSendMessages();
        const std::string nine = "[[[[[[[[[";
        const std::string nineClosed = "]]]]]]]]]";
        // Eleven arrays: the eleventh, below the tenth level, is null.
        EXPECT_EQ(scene.Trace(), "Target [Int32:6,[[Int32:7]],null];Target [];Target " + nine + "Int32:8" + nineClosed +
                                     ";Target [" + nine + "null]" + nineClosed + ";Target Int32:10;");

        EXPECT_EQ(BuildSendMessageArgument(PluginMessageArgument{}), nullptr);
        // Ten arrays: the innermost holds null where the integer was.
        MonoArray* tenDeep = reinterpret_cast<MonoArray*>(BuildSendMessageArgument(Nested(10, Integer(1))));
        for (int level = 1; level < 10 && tenDeep != nullptr; ++level)
            tenDeep = mono_array_get(tenDeep, MonoArray*, 0);
        ASSERT_NE(tenDeep, nullptr);
        EXPECT_EQ(mono_array_get(tenDeep, MonoObject*, 0), nullptr);
    });
}

// A drain delivers only what was queued when it began. Chain posts the value 2 during the first
// drain, yet only 1 is traced and one message remains. Without that limit, a method that posts to
// itself would keep the drain from ending. The producer thread is joined before the last dispatch,
// so the result does not depend on timing.
TEST(PluginMessageQueue, MessagesPostedDuringDeliveryWaitForTheNextDrain)
{
    EXPECT_IN_FRESH_PROCESS({
        ReceiverScene scene;
        ASSERT_TRUE(scene.Load());
        PluginMessageQueue& queue = GetSendMessageQueue();
        queue.Post(Message("Target", "Chain"));
        queue.Post(Message("Target", "Take", Integer(1)));
        DispatchQueuedSendMessages();
        EXPECT_EQ(scene.Trace(), "chain;Target Int32:1;");
        EXPECT_EQ(queue.GetCount(), 1);
        DispatchQueuedSendMessages();
        EXPECT_EQ(scene.Trace(), "Target Int32:2;");
        EXPECT_EQ(queue.GetCount(), 0);

        // Another thread posts for the next drain.
        std::thread producer([&] { queue.Post(Message("Target", "Take", Integer(3))); });
        producer.join();
        DispatchQueuedSendMessages();
        EXPECT_EQ(scene.Trace(), "Target Int32:3;");
    });
}
