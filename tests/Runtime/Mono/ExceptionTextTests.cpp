// Exception texts and stack traces of the runtime in every context scripts run in: the main
// thread, a managed thread, a native thread attached to the runtime (as the mixer and the other
// native callbacks attach theirs), the finaliser thread, and an exception raised by a binding.
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <string>
#include <thread>

#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Scripting/ScriptingThreadAttach.h"
#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"
#include "tests/TestSupport/FreshProcess.h"

namespace
{
using MonoBehaviourTesting::Scripts;

// First, Second and Third put three managed frames under the exception. Describe then formats it
// in four ways and returns one word for each that worked. A failing text check puts the offending
// text into the result, so the native comparison prints it. The reflection cases append "inner"
// once the original exception is found inside the one that Invoke wraps around it. Each public
// entry point takes no arguments and returns a string, except Throws and ReadsDead, which are
// reached through reflection.
const char* const kTextsSource = R"(
using System;
using System.Runtime.Serialization;
using System.Threading;
using TovakEngine;
public static class ExceptionTexts
{
    public static string finalised;
    static int Third(int n) { if (n >= 0) throw new InvalidOperationException("three calls deep"); return n; }
    static int Second(int n) { return Third(n) + 1; }
    static int First(int n) { return Second(n) + 1; }
    static string Describe(Exception e)
    {
        string text = e.ToString();
        string environment = Environment.StackTrace;
        string trace = new System.Diagnostics.StackTrace().ToString();
        string withFiles = new System.Diagnostics.StackTrace(e, true).ToString();
        return (text.Contains(e.GetType().Name) ? "text" : "no text: " + text) + " " +
               (environment.Contains("Describe") ? "environment" : "no environment: " + environment) + " " +
               (trace.Contains("Describe") ? "trace" : "no trace: " + trace) + " " +
               (withFiles != null ? "frames" : "no frames");
    }
    public static string Thrown()
    {
        try { First(3); return "not thrown"; }
        catch (Exception e) { return Describe(e); }
    }
    public static string OnManagedThread()
    {
        string result = null;
        Thread thread = new Thread(() => { result = Thrown(); });
        thread.Start();
        thread.Join();
        return result;
    }
    // A binding raises NullReferenceException for a wrapper without an object.
    public static string FromBinding()
    {
        Transform dead = (Transform)FormatterServices.GetUninitializedObject(typeof(Transform));
        try { Vector3 position = dead.position; return "not thrown " + position; }
        catch (Exception e) { return Describe(e); }
    }
    // Through reflection, as a test runner invokes its cases: the outer exception's text holds
    // the inner one's.
    public static string ThroughReflection()
    {
        try { typeof(ExceptionTexts).GetMethod("Throws").Invoke(null, null); return "not thrown"; }
        catch (Exception e) { return Describe(e) + (e.ToString().Contains("three calls deep") ? " inner" : " no inner"); }
    }
    public static void Throws() { First(5); }
    public static string BindingThroughReflection()
    {
        try { typeof(ExceptionTexts).GetMethod("ReadsDead").Invoke(null, null); return "not thrown"; }
        catch (Exception e) { return Describe(e) + (e.InnerException is NullReferenceException ? " inner" : " no inner"); }
    }
    public static void ReadsDead()
    {
        Transform dead = (Transform)FormatterServices.GetUninitializedObject(typeof(Transform));
        Vector3 position = dead.position;
        throw new Exception("not raised " + position);
    }
    // The collector scans stacks conservatively, so one dead object may still look referenced:
    // make a batch of them away from this frame and collect until one has been finalised.
    public static string InFinaliser()
    {
        finalised = null;
        for (int round = 0; round < 20 && finalised == null; ++round)
        {
            MakeGarbage();
            GC.Collect();
            GC.WaitForPendingFinalizers();
        }
        return finalised;
    }
    [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.NoInlining)]
    static void MakeGarbage() { for (int i = 0; i < 64; ++i) new Finalised(); }
}
class Finalised
{
    ~Finalised() { ExceptionTexts.finalised = ExceptionTexts.Thrown(); }
}
)";

// The words stand in the order in which Describe joins them: ToString, Environment.StackTrace, a
// fresh StackTrace and one made from the exception with file information. Changing a word in the
// script means changing it here.
const char kAllWork[] = "text environment trace frames";

// Runs a static method of ExceptionTexts that takes no arguments and returns a string. Failures
// come back as text instead of being asserted here, so the caller's comparison shows what went
// wrong, whichever thread made the call.
std::string CallStatic(Scripts& scripts, const char* name)
{
    MonoMethod* method = mono_class_get_method_from_name(scripts.Class("", "ExceptionTexts"), name, 0);
    if (method == nullptr)
        return std::string("no method ") + name;
    // With an exception slot passed, the runtime stores an escaped exception here instead of
    // treating it as unhandled, so it has to be looked at before the result.
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, nullptr, &exception);
    if (exception != nullptr)
        return std::string("raised ") + mono_class_get_name(mono_object_get_class(exception));
    // The cast holds because the methods called this way return strings. InFinaliser returns null
    // when no finaliser has run after its 20 rounds, and that arrives here as "null" and fails the
    // comparison.
    return result != nullptr ? ScriptingStringToUTF8(reinterpret_cast<MonoString*>(result)) : "null";
}

TEST(ExceptionTexts, FormatInEveryContextScriptsRunIn)
{
    // The body runs in a process of its own, so the main-thread mark, the loaded script and the
    // finaliser work do not mix with other tests. Loading comes first, since CallStatic looks its
    // class up in the loaded scripts.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kTextsSource));
        SetScriptingMainThread();
        EXPECT_EQ(CallStatic(scripts, "Thrown"), kAllWork);
        EXPECT_EQ(CallStatic(scripts, "OnManagedThread"), kAllWork);
        EXPECT_EQ(CallStatic(scripts, "FromBinding"), kAllWork);
        EXPECT_EQ(CallStatic(scripts, "InFinaliser"), kAllWork);
        EXPECT_EQ(CallStatic(scripts, "ThroughReflection"), std::string(kAllWork) + " inner");
        EXPECT_EQ(CallStatic(scripts, "BindingThroughReflection"), std::string(kAllWork) + " inner");

        // A native thread, attached for the call as the engine's native callbacks attach theirs.
        std::string attached;
        MonoDomain* domain = mono_domain_get();
        std::thread native([&] {
            // The scope has to exist before managed code runs on this thread, and it lasts until
            // the lambda ends. By then the managed string has been copied into a std::string,
            // which the main thread reads after the join. The domain is fetched on the main thread
            // beforehand.
            ScriptingThreadScope scope(domain);
            attached = CallStatic(scripts, "Thrown");
        });
        native.join();
        EXPECT_EQ(attached, kAllWork);
    });
}
} // namespace
