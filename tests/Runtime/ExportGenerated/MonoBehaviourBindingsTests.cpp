// The Behaviour, MonoBehaviour and Coroutine internal calls, driven from scripts that derive from
// the engine assembly's MonoBehaviour.
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Classes/RegisterAllInternalCalls.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/ExportGenerated/BehaviourBindings.h"
#include "Runtime/ExportGenerated/CoroutineBindings.h"
#include "Runtime/ExportGenerated/MonoBehaviourBindings.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Scripting/ScriptingThreadAttach.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"
#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"
#include "tests/TestSupport/FreshProcess.h"
#include "tests/TestSupport/LogCapture.h"
#include "tests/TestSupport/ManagedPins.h"

namespace
{
using MonoBehaviourTesting::Scripts;

// C# source that each test loads. Invoker wraps the delayed calls and Runner the coroutines; their
// public methods exist so that native code can call them by name. Those that may raise turn the
// exception into "type: message" text, so the test can compare it as a string. Fire adds its
// instance ID to tell two Invokers apart, and fire differs from it only in case. Loop and Run
// never end by themselves, so only a stop or the end of their behaviour finishes them.
const char* const kSource = R"(
using System.Collections;
using TovakEngine;
public class Invoker : MonoBehaviour
{
    void Fire() { Trace.Add("Fire" + GetInstanceID()); }
    void fire() { Trace.Add("fire"); }
    void Tick() { Trace.Add("Tick"); }
    IEnumerator Loop() { while (true) { Trace.Add("loop"); yield return null; } }
    public string Repeat(string name, float time, float rate)
    {
        try { InvokeRepeating(name, time, rate); return "ok"; }
        catch (System.Exception e) { return e.GetType().FullName + ": " + e.Message; }
    }
    public string Once(string name, float time)
    {
        try { Invoke(name, time); return "ok"; }
        catch (System.Exception e) { return e.GetType().FullName + ": " + e.Message; }
    }
    public bool Pending(string name) { return IsInvoking(name); }
    public bool AnyPending() { return IsInvoking(); }
    public void Cancel(string name) { CancelInvoke(name); }
    public void CancelAll() { CancelInvoke(); }
}
public class Runner : MonoBehaviour
{
    IEnumerator Run() { while (true) { Trace.Add("run"); yield return null; } }
    IEnumerator Echo(object value) { Trace.Add("echo " + value); yield return null; Trace.Add("echo done"); }
    IEnumerator Once() { Trace.Add("once"); yield return null; }
    public string Outcome(Coroutine started) { return started == null ? "null" : "started"; }
    public string ByName(string name) { return Outcome(StartCoroutine(name)); }
    public string ByNameWith(string name, object value) { return Outcome(StartCoroutine(name, value)); }
    public string Routine() { return Outcome(StartCoroutine(Run())); }
    public string NullRoutine()
    {
        try { return Outcome(StartCoroutine((IEnumerator)null)); }
        catch (System.Exception e) { return e.GetType().FullName + ": " + e.Message; }
    }
    public void StopByName(string name) { StopCoroutine(name); }
    public void StopAll() { StopAllCoroutines(); }
    public bool Layout(bool change, bool value) { if (change) useGUILayout = value; return useGUILayout; }
    public bool Enabled(bool change, bool value) { if (change) enabled = value; return enabled; }
    public static void Print(object message) { print(message); }
    // The constructor checks no receiver: a script made with new is never bound and reads as dead.
    public static bool MadeWithNewIsDead() { return new Runner() == null; }
}
)";

// An instance method of the behaviour's script, with its arguments.
MonoObject* Call(MonoBehaviour* behaviour, const char* method, std::vector<void*> arguments = {})
{
    // The lookup goes by name and argument count on the object's own class, so two overloads with
    // the same count could not be told apart. Arguments follow the Mono rule: a value type is
    // passed as the address of its value, a string or other object as the object pointer itself.
    MonoObject* instance = behaviour->GetInstance();
    MonoMethod* found =
        mono_class_get_method_from_name(mono_object_get_class(instance), method, static_cast<int>(arguments.size()));
    EXPECT_NE(found, nullptr) << method;
    // The expectation above only records the failure, as a function that returns a value cannot
    // use ASSERT, so it must leave before invoking a null method.
    if (found == nullptr)
        return nullptr;
    MonoObject* exception = nullptr;
    // With an exception slot given, a managed exception comes back here instead of ending the
    // process, and the next line reports it under the method's name.
    MonoObject* result = mono_runtime_invoke(found, instance, arguments.data(), &exception);
    EXPECT_EQ(exception, nullptr) << method;
    return result;
}

// The result must be a managed string, since the cast does not check the type.
std::string Text(MonoObject* result)
{
    return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(result));
}

bool Bool(MonoObject* result)
{
    // Mono returns a bool boxed, so it is unboxed first. Null reads as false; for a missing
    // method, Call has already recorded the failure by then.
    return result != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(result)) != 0;
}

MonoString* Name(const char* text)
{
    return CreateScriptingString(text);
}

std::string Repeat(MonoBehaviour* invoker, const char* name, float time, float rate)
{
    // The two floats are passed by address. They are this function's own parameters and stay valid
    // until the invoke returns.
    return Text(Call(invoker, "Repeat", {Name(name), &time, &rate}));
}

bool Pending(MonoBehaviour* invoker, const char* name)
{
    return Bool(Call(invoker, "Pending", {Name(name)}));
}

// Compares the native tables with the managed declarations in both directions: an extern without a
// registration and a registration without an extern both make the sets differ.
TEST(MonoBehaviourBindingTables, EveryManagedExternIsRegisteredInItsArea)
{
    // The managed side of the comparison needs a working runtime, so a failed start ends the test
    // with its error text.
    ASSERT_TRUE(MonoTestRuntime::Get().Error().empty()) << MonoTestRuntime::Get().Error();
    // The counts are fixed on purpose: a call added to or removed from a table has to be matched
    // here as well as in the managed classes.
    EXPECT_EQ(GetBehaviourInternalCalls().size(), 2u);
    EXPECT_EQ(GetMonoBehaviourInternalCalls().size(), 13u);
    EXPECT_EQ(GetCoroutineInternalCalls().size(), 1u);
    // Joins the names of the three tables into one set, because the managed externs are also
    // gathered for the three classes together.
    std::set<std::string> registered = RegisteredInternalCallNames(GetBehaviourInternalCalls());
    for (const std::string& name : RegisteredInternalCallNames(GetMonoBehaviourInternalCalls()))
        registered.insert(name);
    for (const std::string& name : RegisteredInternalCallNames(GetCoroutineInternalCalls()))
        registered.insert(name);
    EXPECT_EQ(ExternMembersOf({"Behaviour", "MonoBehaviour", "Coroutine"}), registered);
    EXPECT_TRUE(registered.count("TovakEngine.MonoBehaviour::.ctor"));

    // Behaviour and MonoBehaviour are areas of their own; the Coroutine call sits in the base classes.
    std::vector<std::string> areas;
    bool coroutineInBaseClasses = false;
    for (const InternalCallArea& area : GetInternalCallAreas())
    {
        // Areas are recognised by the address of their table function, so the names collected are
        // those given at registration.
        if (area.calls == &GetBehaviourInternalCalls || area.calls == &GetMonoBehaviourInternalCalls)
            areas.push_back(area.name);
        // An area can have a null table function, so it is checked before the call. The flag keeps
        // its value once true, whatever entries follow.
        if (std::string(area.name) == "base classes" && area.calls != nullptr)
            for (const InternalCallEntry& call : area.calls())
                coroutineInBaseClasses =
                    coroutineInBaseClasses || std::string(call.name) == "TovakEngine.Coroutine::ReleaseCoroutine";
    }
    // A vector keeps order, so this also checks that the Behaviour area is listed before the
    // MonoBehaviour one, with each present exactly once.
    EXPECT_EQ(areas, (std::vector<std::string>{"behaviour", "MonoBehaviour"}));
    EXPECT_TRUE(coroutineInBaseClasses);
}

// Follows InvokeRepeating and Invoke from the script to the native queue. A rate of 0.00001 is
// itself refused, so the limit is exclusive, while exactly 0 is let through and means a single
// call: two later runs of the queue leave one Fire in the trace.
TEST(MonoBehaviourInvokeBindings, RepeatRatesNamesAndMissingMethods)
{
    // The missing name is queued with a delay of 5 seconds. At 4 seconds it is still pending, and
    // at 6 it has left the queue with no trace entry and no log message. The case check works the
    // same way: cancelling Fire leaves fire pending, and only the exact name removes it.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kSource));
        MonoBehaviour* invoker = scripts.Behaviour("Invoker");
        scripts.RunDelayedCalls();

        // A refused rate raises before anything is queued; NaN fails both tests.
        const std::string refused = "TovakEngine.TovakException: Invoke repeat rate has to be larger than 0.00001F)";
        for (float rate : {0.000001f, 0.00001f, -1.0f, std::nanf("")})
        {
            // Taken afresh for each rate, so an entry left behind is blamed on the rate that
            // caused it.
            const size_t queued = scripts.Calls().GetCalls().size();
            EXPECT_EQ(Repeat(invoker, "Fire", 0.0f, rate), refused) << rate;
            EXPECT_EQ(scripts.Calls().GetCalls().size(), queued) << rate;
        }
        EXPECT_FALSE(Bool(Call(invoker, "AnyPending")));

        // Rate 0 calls once.
        EXPECT_EQ(Repeat(invoker, "Fire", 0.0f, 0.0f), "ok");
        scripts.RunDelayedCalls();
        scripts.RunDelayedCalls();
        EXPECT_EQ(scripts.Trace(), "Fire" + std::to_string(invoker->GetInstanceID()) + ";");

        // Names match byte for byte.
        float time = 5.0f;
        EXPECT_EQ(Text(Call(invoker, "Once", {Name("fire"), &time})), "ok");
        EXPECT_FALSE(Pending(invoker, "Fire"));
        EXPECT_TRUE(Pending(invoker, "fire"));
        Call(invoker, "Cancel", {Name("Fire")});
        EXPECT_TRUE(Pending(invoker, "fire"));
        Call(invoker, "Cancel", {Name("fire")});
        EXPECT_FALSE(Bool(Call(invoker, "AnyPending")));

        // A name the script lacks stays queued until due, then runs silently.
        LogCapture log;
        const double now = scripts.Time().GetCurTime();
        EXPECT_EQ(Text(Call(invoker, "Once", {Name("Missing"), &time})), "ok");
        scripts.RunDelayedCallsAt(now + 4.0);
        EXPECT_TRUE(Pending(invoker, "Missing"));
        scripts.RunDelayedCallsAt(now + 6.0);
        EXPECT_FALSE(Pending(invoker, "Missing"));
        EXPECT_EQ(scripts.Trace(), "");
        EXPECT_EQ(log.Count(), 0u);
    });
}

// Shows that a repeat is scheduled from its previous due time and not from the frame that ran it.
// The call due at 2 runs late at 2.9, and the next still runs at 3.1 because it was due at 3.
// Counting from the late frame would have moved it to 3.9 and left the 3.1 frame empty.
TEST(MonoBehaviourInvokeBindings, RepeatsKeepTheirCadenceWhenAFrameComesLate)
{
    // The offset turns game time back into the clock value that RunDelayedCallsAt takes. It is
    // measured after the second frame, at clock 0.5, so a frame at game time start + t needs clock
    // t + 0.5.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kSource));
        MonoBehaviour* invoker = scripts.Behaviour("Invoker");
        // Two frames settle the time line; from then on game time is the clock minus a fixed offset.
        scripts.RunDelayedCallsAt(0.0);
        scripts.RunDelayedCallsAt(0.5);
        const double start = scripts.Time().GetCurTime();
        const double offset = 0.5 - start;

        // Due at 1, 2, 3, 4: the late frame at 2.9 does not move the next one to 3.9.
        EXPECT_EQ(Repeat(invoker, "Tick", 1.0f, 1.0f), "ok");
        const struct
        {
            // Seconds after the InvokeRepeating call.
            double time;
            // What this frame alone adds, since reading the trace also empties it.
            const char* trace;
        } frames[] = {{0.5, ""}, {1.2, "Tick;"}, {2.9, "Tick;"}, {3.1, "Tick;"}, {3.9, ""}, {4.05, "Tick;"}};
        for (const auto& frame : frames)
        {
            // The start cancels out: the frame listed as 1.2 is run at clock 1.7, which is game
            // time start + 1.2, after the first due time of start + 1.
            scripts.RunDelayedCallsAt(start + frame.time + offset);
            EXPECT_EQ(scripts.Trace(), frame.trace) << frame.time;
        }
        EXPECT_TRUE(Pending(invoker, "Tick"));
    });
}

// CancelInvoke without a name is limited in two ways: it removes invokes but not coroutines, and
// only those of the behaviour it is called on. Both Invokers queue the same method, so the
// instance ID in the trace shows whose call survived.
TEST(MonoBehaviourInvokeBindings, CancellingTouchesOnlyThisBehavioursInvokes)
{
    // Starting Loop runs its first step at once, hence the early "loop;"; the next step comes with
    // the following run, after the second behaviour's Fire. For the destroyed behaviour, the
    // managed object and its method are used directly, because Call would have to ask the deleted
    // native object for its instance. The object is pinned before the destruction so that the
    // pointer stays usable.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kSource));
        MonoBehaviour* first = scripts.Behaviour("Invoker");
        MonoBehaviour* second = scripts.Behaviour("Invoker");
        scripts.RunDelayedCalls();
        scripts.Trace();

        EXPECT_EQ(Repeat(first, "Fire", 0.0f, 0.0f), "ok");
        EXPECT_EQ(Repeat(second, "Fire", 0.0f, 0.0f), "ok");
        EXPECT_NE(first->StartCoroutineByName("Loop", nullptr), nullptr);
        EXPECT_EQ(scripts.Trace(), "loop;");
        Call(first, "CancelAll");
        EXPECT_FALSE(Bool(Call(first, "AnyPending")));
        EXPECT_TRUE(Bool(Call(second, "AnyPending")));
        // The other behaviour's invoke and this one's coroutine go on.
        scripts.RunDelayedCalls();
        EXPECT_EQ(scripts.Trace(), "Fire" + std::to_string(second->GetInstanceID()) + ";loop;");

        // A destroyed behaviour raises with an empty message.
        ManagedPins pins;
        MonoObject* instance = pins.Hold(first->GetInstance());
        DestroyObjectImmediate(first);
        MonoMethod* repeat = mono_class_get_method_from_name(mono_object_get_class(instance), "Repeat", 3);
        float zero = 0.0f;
        void* arguments[] = {Name("Fire"), &zero, &zero};
        EXPECT_EQ(Text(mono_runtime_invoke(repeat, instance, arguments, nullptr)), "System.NullReferenceException: ");
    });
}

// Two copies of Run are started, one by name and one from an enumerator, and both run up to their
// first yield during the start call, giving "run;run;". Only the first is known by name, so
// StopCoroutine leaves one "run;" per frame until StopAllCoroutines empties the list.
TEST(MonoBehaviourCoroutineBindings, StartStopAndInactiveObjects)
{
    // Echo takes a boxed 5: "echo 5" is traced at the start and "echo done" one run later, with
    // nothing in between from the null routine. Here the exception text ends in "(null)", unlike
    // the empty message of a destroyed receiver. For the inactive object the log names the method
    // only when it was started by name, so the two messages are counted separately.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kSource));
        MonoBehaviour* runner = scripts.Behaviour("Runner");
        scripts.RunDelayedCalls();

        // Stopping by name leaves the coroutine started from an enumerator.
        EXPECT_EQ(Text(Call(runner, "ByName", {Name("Run")})), "started");
        EXPECT_EQ(Text(Call(runner, "Routine")), "started");
        EXPECT_EQ(scripts.Trace(), "run;run;");
        Call(runner, "StopByName", {Name("Run")});
        scripts.RunDelayedCalls();
        EXPECT_EQ(scripts.Trace(), "run;");
        Call(runner, "StopAll");
        scripts.RunDelayedCalls();
        EXPECT_EQ(scripts.Trace(), "");
        EXPECT_TRUE(runner->GetActiveCoroutines().IsEmpty());

        // The value reaches the method; a null routine raises before anything starts.
        int five = 5;
        MonoObject* boxed = mono_value_box(mono_domain_get(), mono_get_int32_class(), &five);
        EXPECT_EQ(Text(Call(runner, "ByNameWith", {Name("Echo"), boxed})), "started");
        EXPECT_EQ(Text(Call(runner, "NullRoutine")), "System.NullReferenceException: (null)");
        scripts.RunDelayedCalls();
        EXPECT_EQ(scripts.Trace(), "echo 5;echo done;");

        // On an inactive game object: logged, null, and nothing runs once it is active.
        MonoBehaviour* inactive = scripts.Behaviour("Runner", false);
        LogCapture log;
        EXPECT_EQ(Text(Call(inactive, "ByName", {Name("Run")})), "null");
        EXPECT_EQ(Text(Call(inactive, "Routine")), "null");
        EXPECT_EQ(log.Count("Coroutine 'Run' couldn't be started because the the game object 'Runner' is inactive!"),
                  1u);
        EXPECT_EQ(log.Count("Coroutine couldn't be started because the the game object 'Runner' is inactive!"), 1u);
        inactive->GetGameObject()->Activate();
        scripts.RunDelayedCalls();
        scripts.RunDelayedCalls();
        EXPECT_EQ(scripts.Trace(), "");
    });
}

// Each property is read first, showing that both start as true, then set to false from the script.
// The new value is checked through the managed getter and again on the native object, so a setter
// that changed only one side would fail.
TEST(MonoBehaviourBindings, EnabledGUILayoutAndPrint)
{
    // Layout and Enabled write only when the first argument is true, so one method serves for
    // reading and for writing. MadeWithNewIsDead and Print are static and therefore invoked with a
    // null instance. Print must leave exactly one log entry with the script log mode.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kSource));
        MonoBehaviour* runner = scripts.Behaviour("Runner");
        bool change = false;
        bool value = false;
        EXPECT_TRUE(Bool(Call(runner, "Layout", {&change, &value})));
        EXPECT_TRUE(Bool(Call(runner, "Enabled", {&change, &value})));
        change = true;
        EXPECT_FALSE(Bool(Call(runner, "Layout", {&change, &value})));
        EXPECT_FALSE(runner->GetUseGUILayout());
        EXPECT_FALSE(Bool(Call(runner, "Enabled", {&change, &value})));
        EXPECT_FALSE(runner->GetEnabled());

        MonoMethod* madeWithNew = mono_class_get_method_from_name(scripts.Class("", "Runner"), "MadeWithNewIsDead", 0);
        MonoObject* exception = nullptr;
        MonoObject* dead = mono_runtime_invoke(madeWithNew, nullptr, nullptr, &exception);
        ASSERT_EQ(exception, nullptr);
        EXPECT_TRUE(Bool(dead));

        LogCapture log;
        MonoMethod* print = mono_class_get_method_from_name(scripts.Class("", "Runner"), "Print", 1);
        int answer = 42;
        void* arguments[] = {mono_value_box(mono_domain_get(), mono_get_int32_class(), &answer)};
        mono_runtime_invoke(print, nullptr, arguments, nullptr);
        const std::vector<LogCapture::Entry> entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, "42");
        EXPECT_EQ(entries[0].mode, kLogModeScriptLog);
    });
}

// What the managed Coroutine's finaliser does, on a thread of its own attached to the runtime.
void FinalizeOnAnotherThread(MonoObject* handle)
{
    // ReleaseCoroutine takes no arguments and is looked up on the handle's own class, so the
    // handle must be a managed Coroutine object.
    MonoMethod* release = mono_class_get_method_from_name(mono_object_get_class(handle), "ReleaseCoroutine", 0);
    ASSERT_NE(release, nullptr);
    // Capturing by reference is fine because the join below keeps this function, and so its
    // locals, alive until the thread is done.
    std::thread finalizer([&] {
        // A thread must be attached to the Mono runtime before it runs managed code. If attaching
        // fails, the release is skipped.
        ScriptingThreadScope attached(mono_get_root_domain());
        if (attached.IsAttached())
            mono_runtime_invoke(release, handle, nullptr, nullptr);
    });
    // Waiting here guarantees that the release is already queued when the caller runs its next
    // frame, so the checks do not depend on thread timing.
    finalizer.join();
}

// Follows a coroutine record through its two owners, the scheduler and the managed object. The
// finaliser clears the managed handle and queues the record; the flag m_IsReferencedByManaged is
// dropped later, by PlayerLoop on the main thread. A record may be freed only when neither owner
// needs it any more, which the running, finished and still linked cases check in turn.
TEST(CoroutineReleaseQueue, FinalizerThreadOnlyQueuesAndTheFrameReleases)
{
    // Finalising the same handle twice queues nothing more, because the first pass has already cut
    // its link to the record. The running record may still be read after the frame, as the
    // scheduler holds it, but not after StopAllCoroutines. The last record is created by hand and
    // is not deleted here: queueing it passes ownership on, and the frame that frees it logs the
    // attached node once and empties the list.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kSource));
        MonoBehaviour* runner = scripts.Behaviour("Runner");
        scripts.RunDelayedCalls();
        LogCapture log;

        // A running coroutine: the finaliser thread changes nothing on the record; the frame
        // hands it to the scheduler, which frees it when it ends.
        MonoObject* running = runner->StartCoroutineByNameManaged("Run", nullptr);
        ASSERT_NE(running, nullptr);
        Coroutine* record = GetCoroutineOfManagedObject(running);
        ASSERT_NE(record, nullptr);
        FinalizeOnAnotherThread(running);
        EXPECT_EQ(GetCoroutineOfManagedObject(running), nullptr);
        EXPECT_TRUE(record->m_IsReferencedByManaged);
        FinalizeOnAnotherThread(running);
        PlayerLoop();
        EXPECT_FALSE(record->m_IsReferencedByManaged);
        EXPECT_FALSE(runner->GetActiveCoroutines().IsEmpty());
        runner->StopAllCoroutines();
        EXPECT_TRUE(runner->GetActiveCoroutines().IsEmpty());

        // A finished one, kept only for its managed object, goes at the next frame.
        MonoObject* finished = runner->StartCoroutineByNameManaged("Once", nullptr);
        ASSERT_NE(finished, nullptr);
        PlayerLoop();
        EXPECT_TRUE(runner->GetActiveCoroutines().IsEmpty());
        FinalizeOnAnotherThread(finished);
        PlayerLoop();
        EXPECT_EQ(log.Count("coroutine->m_Node.is_attached()"), 0u);

        // A record still linked when it is freed is reported and unlinked first.
        auto* linked = new Coroutine();
        linked->m_IsReferencedByManaged = true;
        runner->GetActiveCoroutines().PushBack(linked->m_Node);
        std::thread([linked] { QueueCoroutineReleaseFromScript(linked); }).join();
        EXPECT_FALSE(runner->GetActiveCoroutines().IsEmpty());
        PlayerLoop();
        EXPECT_EQ(log.Count("coroutine->m_Node.is_attached()"), 1u);
        EXPECT_TRUE(runner->GetActiveCoroutines().IsEmpty());
    });
}
} // namespace
