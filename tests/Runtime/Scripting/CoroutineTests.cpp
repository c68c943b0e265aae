/*
 * Tests when coroutines resume, end and fail, by running C# routines and comparing the order of
 * their trace entries. LoadRoutines loads the scripts and checks that the engine's yield classes
 * were found; a test then starts routines by method name on a behaviour and moves time on with
 * PlayerLoop or with single delayed-call passes. Reading the trace also empties it, so an
 * expectation covers what happened since the last read. Starting returns null when the routine
 * finished in its first step or could not start, and non-null while it still waits.
 */
#include "Runtime/Scripting/Coroutine.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <string>

#include "Runtime/Camera/RenderManagerHooks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"
#include "tests/TestSupport/FreshProcess.h"
#include "tests/TestSupport/LogCapture.h"
#include "tests/TestSupport/RecordingGfxDevice.h"

namespace
{
using MonoBehaviourTesting::Scripts;

// A typical routine adds one entry before its yield and one after it, so the trace shows which
// side has been reached. The static fields inner and operation are filled from native code through
// SetStatic, which lets a test choose the very object a routine yields.
const char* const kCoroutineSource = R"(
using System.Collections;
using TovakEngine;
public class Probe : MonoBehaviour
{
    void Awake() { Trace.Add("Awake"); }
    void OnEnable() { Trace.Add("OnEnable"); }
    IEnumerator Start() { Trace.Add("Start"); yield return null; Trace.Add("AfterNull"); }
    void FixedUpdate() { Trace.Add("FixedUpdate"); }
    void Update() { Trace.Add("Update"); }
    void LateUpdate() { Trace.Add("LateUpdate"); }
}
public class EndOfFrame : MonoBehaviour
{
    IEnumerator Run() { while (true) { yield return new WaitForEndOfFrame(); Trace.Add("EndOfFrame"); } }
}
public class Routines : MonoBehaviour
{
    public static Coroutine inner;
    public static AsyncOperation operation;
    IEnumerator WaitOperation() { Trace.Add("op0"); yield return operation; Trace.Add("op1"); }
    IEnumerator WaitOperationToo() { Trace.Add("too0"); yield return operation; Trace.Add("too1"); }
    IEnumerator Quick() { Trace.Add("quick"); yield break; }
    IEnumerator Seconds() { Trace.Add("s0"); yield return new WaitForSeconds(0); Trace.Add("s1"); }
    IEnumerator Fixed() { yield return new WaitForFixedUpdate(); Trace.Add("fixed"); }
    IEnumerator Inner() { Trace.Add("inner0"); yield return null; Trace.Add("inner1"); }
    IEnumerator WaitInner() { Trace.Add("wait0"); yield return inner; Trace.Add("wait1"); }
    IEnumerator WaitInnerToo() { Trace.Add("too0"); yield return inner; Trace.Add("too1"); }
    IEnumerator Finished() { Trace.Add("fin0"); yield return inner; Trace.Add("fin1"); }
    IEnumerator Nested() { Trace.Add("outer0"); yield return StartCoroutine(Inner()); Trace.Add("outer1"); }
    IEnumerator Loop() { while (true) { Trace.Add("loop"); yield return null; } }
    IEnumerator Throws() { Trace.Add("t0"); yield return null; throw new System.Exception("boom"); }
    int NotARoutine() { return 1; }
}
)";

// The yield classes are the engine assembly's own, found by the scripting manager.
bool LoadRoutines(Scripts& scripts)
{
    if (!scripts.Load(kCoroutineSource))
        return false;
    const CommonScriptingClasses& common = scripts.Player().Manager().GetCommonClasses();
    return common.coroutine != nullptr && common.iEnumerator != nullptr && common.waitForSeconds != nullptr &&
           common.waitForFixedUpdate != nullptr && common.waitForEndOfFrame != nullptr &&
           common.asyncOperation != nullptr;
}

// The runtime keeps statics per domain, hence the vtable for the current one. For a reference
// field the object pointer itself is the value; a pointer-sized field such as m_Ptr takes the
// address of the pointer instead.
void SetStatic(Scripts& scripts, const char* name, MonoObject* value)
{
    MonoClass* routines = scripts.Class("", "Routines");
    MonoClassField* field = mono_class_get_field_from_name(routines, name);
    mono_field_static_set_value(mono_class_vtable(mono_domain_get(), routines), field, value);
}

// Setting done changes what the operation reports but resumes nobody. A waiting coroutine goes on
// when the test calls InvokeCoroutine, or at the next frame's pass if the operation was already
// done when it was yielded.
class ManualOperation : public AsyncOperation
{
public:
    bool IsDone() override { return done; }
    float GetProgress() override { return done ? 1.0f : 0.0f; }
    bool done = false;
};

// The cameras add a marker to the trace, so the trace shows where rendering happened.
class TracingCameras : public RenderManagerHooks
{
public:
    explicit TracingCameras(Scripts& scripts) : m_Scripts(scripts) {}
    Rectf GetWindowRect() override { return Rectf(); }
    void GetCameras(std::vector<int>&) override {}
    void RenderCameras() override
    {
        // Add is static, so it is invoked with a null instance. It writes to the same trace as the
        // scripts, which puts the rendering in order with their messages.
        MonoMethod* add = mono_class_get_method_from_name(m_Scripts.Class("", "Trace"), "Add", 1);
        void* arguments[] = {mono_string_new(mono_domain_get(), "Render")};
        mono_runtime_invoke(add, nullptr, arguments, nullptr);
    }
    bool CameraExists(int) override { return false; }
    Rectf GetNormalizedViewportRect(int) override { return Rectf(); }
    void SetNormalizedViewportRect(int, const Rectf&) override {}
    bool IsOrthographic(int) override { return false; }
    Rectf GetPixelRect(int) override { return Rectf(); }
    Matrix4x4f GetProjectionMatrix(int) override { return Matrix4x4f(); }
    void SetProjectionMatrix(int, const Matrix4x4f&) override {}
    void ResetProjectionMatrix(int) override {}

private:
    Scripts& m_Scripts;
};

// Start runs at the beginning of the first loop, not during AfterLoad, which yields just Awake and
// OnEnable. AfterNull lands in the second frame between Update and LateUpdate. The endless
// EndOfFrame routine waits again after each entry, so it adds one per frame, even in the first
// frame with its two renderings.
TEST(CoroutinePlayerLoop, ProbeMessagesOverThreeFrames)
{
    // The device and the cameras are locals registered by address, so both registrations are
    // cleared before the block ends and the objects go away.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(LoadRoutines(scripts));
        RecordingGfxDevice device;
        SetGfxDevice(&device);
        TracingCameras cameras(scripts);
        SetRenderManagerHooks(&cameras);

        MonoBehaviour* probe = scripts.Behaviour("Probe");
        probe->AfterLoad(kAfterLoadDefault);
        MonoBehaviour* endOfFrame = scripts.Behaviour("EndOfFrame");
        endOfFrame->AfterLoad(kAfterLoadDefault);
        EXPECT_NE(endOfFrame->StartCoroutineByName("Run", nullptr), nullptr);
        EXPECT_EQ(scripts.Trace(), "Awake;OnEnable;");

        // The first frame renders twice; only the first rendering is followed by the end of frame.
        PlayerLoop();
        EXPECT_EQ(scripts.Trace(), "Start;FixedUpdate;Update;LateUpdate;Render;EndOfFrame;Render;");
        // "yield return null" from Start resumes after the next frame's Update.
        PlayerLoop();
        EXPECT_EQ(scripts.Trace(), "FixedUpdate;Update;AfterNull;LateUpdate;Render;EndOfFrame;");
        // No fixed step is due in the third frame.
        PlayerLoop();
        EXPECT_EQ(scripts.Trace(), "Update;LateUpdate;Render;EndOfFrame;");

        SetRenderManagerHooks(nullptr);
        SetGfxDevice(nullptr);
    });
}

// For the zero-second wait, two ways of moving on are set against each other: Calls().Update runs
// a pass within the current frame and must not resume the routine, while RunDelayedCalls stands
// for the next frame's pass and must.
TEST(Coroutines, YieldValuesDecideWhereTheCoroutineResumes)
{
    // In the nested case StartCoroutine runs Inner up to its own yield before Nested yields the
    // result, which gives "outer0;inner0;". One pass then finishes Inner, whose end resumes Nested
    // within that pass. The throwing routine starts with a non-null result because its exception
    // comes after the first yield.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(LoadRoutines(scripts));
        MonoBehaviour* behaviour = scripts.Behaviour("Routines");
        behaviour->AfterLoad(kAfterLoadDefault);
        scripts.RunDelayedCalls();
        scripts.Trace();

        // Finishing in the first step leaves nothing behind.
        EXPECT_EQ(behaviour->StartCoroutineByName("Quick", nullptr), nullptr);
        EXPECT_EQ(scripts.Trace(), "quick;");
        EXPECT_TRUE(behaviour->GetActiveCoroutines().IsEmpty());

        // WaitForSeconds(0) waits for the next frame's pass, not the current one.
        EXPECT_NE(behaviour->StartCoroutineByName("Seconds", nullptr), nullptr);
        EXPECT_EQ(scripts.Trace(), "s0;");
        scripts.Calls().Update(kRunDynamicFrameRate);
        EXPECT_EQ(scripts.Trace(), "");
        scripts.RunDelayedCalls();
        EXPECT_EQ(scripts.Trace(), "s1;");

        // WaitForFixedUpdate resumes only in the pass after a fixed step.
        EXPECT_NE(behaviour->StartCoroutineByName("Fixed", nullptr), nullptr);
        scripts.RunDelayedCalls(kRunDynamicFrameRate | kEndOfFrame);
        EXPECT_EQ(scripts.Trace(), "");
        scripts.Calls().Update(kRunFixedFrameRate);
        EXPECT_EQ(scripts.Trace(), "fixed;");

        // A coroutine that a script starts and yields: the outer one goes on when it ends.
        EXPECT_NE(behaviour->StartCoroutineByName("Nested", nullptr), nullptr);
        EXPECT_EQ(scripts.Trace(), "outer0;inner0;");
        scripts.RunDelayedCalls();
        EXPECT_EQ(scripts.Trace(), "inner1;outer1;");
        EXPECT_TRUE(behaviour->GetActiveCoroutines().IsEmpty());

        // An exception ends the coroutine after it is logged.
        LogCapture log;
        EXPECT_NE(behaviour->StartCoroutineByName("Throws", nullptr), nullptr);
        scripts.RunDelayedCalls();
        EXPECT_EQ(scripts.Trace(), "t0;");
        EXPECT_NE(log.Console().find("boom"), std::string::npos);
        scripts.RunDelayedCalls();
        EXPECT_TRUE(behaviour->GetActiveCoroutines().IsEmpty());
    });
}

// Inner is started through the managed variant because the test needs the object that a script
// would yield. WaitInner takes the one place for a waiter. WaitInnerToo adds its first entry, is
// refused at the yield and ends there, so its start returns null and no "too1" follows.
TEST(Coroutines, WaitingForAnotherCoroutine)
{
    // The managed object in inner outlives its routine, which lets Finished yield a coroutine that
    // is already over: both entries come from the start call itself, and null is returned.
    // ReleaseFromScript comes last, after the final use of that object.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(LoadRoutines(scripts));
        MonoBehaviour* behaviour = scripts.Behaviour("Routines");
        behaviour->AfterLoad(kAfterLoadDefault);
        scripts.RunDelayedCalls();
        scripts.Trace();

        MonoObject* inner = behaviour->StartCoroutineByNameManaged("Inner", nullptr);
        ASSERT_NE(inner, nullptr);
        SetStatic(scripts, "inner", inner);
        EXPECT_NE(behaviour->StartCoroutineByName("WaitInner", nullptr), nullptr);

        // Only one coroutine may wait for another: the second ends at once.
        LogCapture log;
        EXPECT_EQ(behaviour->StartCoroutineByName("WaitInnerToo", nullptr), nullptr);
        EXPECT_EQ(log.Count("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine "
                            "can wait for another coroutine!"),
                  1u);
        EXPECT_EQ(scripts.Trace(), "inner0;wait0;too0;");

        // Stopping by name leaves a coroutine that waits for another alone.
        behaviour->StopCoroutineByName("WaitInner");
        scripts.RunDelayedCalls();
        EXPECT_EQ(scripts.Trace(), "inner1;wait1;");

        // Yielding a coroutine that has finished goes on within the same step.
        EXPECT_EQ(behaviour->StartCoroutineByName("Finished", nullptr), nullptr);
        EXPECT_EQ(scripts.Trace(), "fin0;fin1;");
        Coroutine::ReleaseFromScript(GetCoroutineOfManagedObject(inner));
    });
}

// Two paths lead back into a routine that yields an operation. If the operation is still running,
// the routine waits for InvokeCoroutine and a frame pass leaves it alone; if it is already done,
// the next pass resumes it without that call.
TEST(Coroutines, WaitingForAnAsynchronousOperation)
{
    // The counts follow the holders: 2 is the test plus the waiting coroutine, and 1 is the test
    // alone. The pointer is converted to AsyncOperation* before it goes into m_Ptr, so the field
    // holds the base-class address. The refused second waiter shows as "too1" in the next pass,
    // while "op1" still waits for InvokeCoroutine.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(LoadRoutines(scripts));
        MonoBehaviour* behaviour = scripts.Behaviour("Routines");
        behaviour->AfterLoad(kAfterLoadDefault);
        scripts.RunDelayedCalls();
        scripts.Trace();

        auto* operation = new ManualOperation();
        MonoClass* klass = scripts.Player().Manager().GetCommonClasses().asyncOperation;
        MonoObject* managed = mono_object_new(mono_domain_get(), klass);
        AsyncOperation* pointer = operation;
        mono_field_set_value(managed, mono_class_get_field_from_name(klass, "m_Ptr"), &pointer);
        SetStatic(scripts, "operation", managed);

        EXPECT_NE(behaviour->StartCoroutineByName("WaitOperation", nullptr), nullptr);
        EXPECT_TRUE(operation->HasCoroutineCallback());
        EXPECT_EQ(operation->GetReferenceCount(), 2);

        // A second yield of the same operation is reported and waits one frame instead.
        LogCapture log;
        EXPECT_NE(behaviour->StartCoroutineByName("WaitOperationToo", nullptr), nullptr);
        EXPECT_EQ(log.Count("This asynchronous operation is already being yielded from another coroutine. An "
                            "asynchronous operation can only be yielded once."),
                  1u);
        scripts.RunDelayedCalls();
        EXPECT_EQ(scripts.Trace(), "op0;too0;too1;");

        operation->done = true;
        operation->InvokeCoroutine();
        EXPECT_EQ(scripts.Trace(), "op1;");
        EXPECT_TRUE(behaviour->GetActiveCoroutines().IsEmpty());
        // The finished coroutine gave back its hold on the operation.
        EXPECT_EQ(operation->GetReferenceCount(), 1);

        // An operation that is already done resumes at the next frame's pass.
        EXPECT_NE(behaviour->StartCoroutineByName("WaitOperation", nullptr), nullptr);
        scripts.RunDelayedCalls();
        EXPECT_EQ(scripts.Trace(), "op0;op1;");
        EXPECT_EQ(operation->GetReferenceCount(), 1);
        operation->Release();
    });
}

// A routine that was stopped, by name or by deactivation, must add nothing in later passes and
// leave the active list empty. A failed start returns null, and the logged text depends on whether
// it was made by name and whether the game object is active.
TEST(Coroutines, StoppingAndStartFailures)
{
    // Loop and Seconds run to their first yield when started and once more in the single pass,
    // which gives "loop;s0;loop;s1;". By the time of the deactivation Seconds has finished, so
    // Loop is the one left to stop. On an inactive object even a null enumerator is reported with
    // the inactive text. NotARoutine and the null enumerator on the active object log the plain
    // text once between them.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(LoadRoutines(scripts));
        MonoBehaviour* behaviour = scripts.Behaviour("Routines");
        behaviour->AfterLoad(kAfterLoadDefault);
        scripts.RunDelayedCalls();
        scripts.Trace();

        // Stop by name cancels the pending continuation.
        EXPECT_NE(behaviour->StartCoroutineByName("Loop", nullptr), nullptr);
        behaviour->StopCoroutineByName("Loop");
        scripts.RunDelayedCalls();
        EXPECT_EQ(scripts.Trace(), "loop;");
        EXPECT_TRUE(behaviour->GetActiveCoroutines().IsEmpty());

        // Deactivation stops all; activating again does not restart them.
        EXPECT_NE(behaviour->StartCoroutineByName("Loop", nullptr), nullptr);
        EXPECT_NE(behaviour->StartCoroutineByName("Seconds", nullptr), nullptr);
        scripts.RunDelayedCalls();
        EXPECT_EQ(scripts.Trace(), "loop;s0;loop;s1;");
        behaviour->GetGameObject()->Deactivate(kNormalDeactivate);
        scripts.RunDelayedCalls();
        behaviour->GetGameObject()->Activate();
        scripts.RunDelayedCalls();
        EXPECT_EQ(scripts.Trace(), "");
        EXPECT_TRUE(behaviour->GetActiveCoroutines().IsEmpty());

        LogCapture log;
        EXPECT_EQ(behaviour->StartCoroutineByName("Missing", nullptr), nullptr);
        EXPECT_EQ(log.Count("Coroutine 'Missing' couldn't be started!"), 1u);
        // A method that returns no enumerator starts nothing.
        EXPECT_EQ(behaviour->StartCoroutineByName("NotARoutine", nullptr), nullptr);
        EXPECT_EQ(behaviour->StartCoroutineManaged(nullptr), nullptr);
        EXPECT_EQ(log.Count("Coroutine couldn't be started!"), 1u);

        behaviour->GetGameObject()->Deactivate(kNormalDeactivate);
        EXPECT_EQ(behaviour->StartCoroutineByName("Loop", nullptr), nullptr);
        EXPECT_EQ(log.Count("Coroutine 'Loop' couldn't be started because the the game object 'Routines' is "
                            "inactive!"),
                  1u);
        EXPECT_EQ(behaviour->StartCoroutineManaged(nullptr), nullptr);
        EXPECT_EQ(log.Count("Coroutine couldn't be started because the the game object 'Routines' is inactive!"), 1u);
        EXPECT_EQ(scripts.Trace(), "");
    });
}
} // namespace
