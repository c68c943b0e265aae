/*
 * Checks how a source file and line are picked out of stack trace text, and how a managed
 * exception becomes a log entry. The StackTraceLocation tests work on plain strings and need only
 * a known base folder. The ManagedStackTrace tests look up two managed methods, publish them
 * through the CommonScriptingClasses pointer, and run them directly or by way of
 * LogScriptingException. Logged output lands in two globals, filled by the console writer and log
 * callback that a test installs; SetUp empties both, so no test sees another's output.
 */
#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/exception.h>
#include <mono/metadata/object.h>

#include <string>

#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/TestSupport/MonoTestRuntime.h"

namespace
{
struct LocationCase
{
    const char* trace;
    int line;
    const char* file;
    // Expected return value: true in the rows where the first frame lies outside the project and
    // another location follows, even if that later one isn't chosen.
    bool laterFrame;
};

class StackTraceLocation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The base folder is process-wide state, so it is saved here and put back in TearDown.
        // Rows with "/bundle/Data" paths depend on the value set below.
        m_SavedBase = GetApplicationBaseFolder();
        SetApplicationBaseFolder("/bundle/Data");
    }
    void TearDown() override { SetApplicationBaseFolder(m_SavedBase); }
    std::string m_SavedBase;
};

TEST_F(StackTraceLocation, PicksProjectFrameOrFirstRelativeOne)
{
    const LocationCase cases[] = {
        {"Foo:Bar() (at Assets/Foo.cs:42)\n", 42, "Assets/Foo.cs", false},
        {"A:B() (at /usr/src/lib.cs:7)\nC:D() (at Scripts/Game.cs:13)\n", 13, "Scripts/Game.cs", true},
        {"A:B() (at /bundle/Data/x.cs:9)\nC:D() (at y.cs:3)\n", 9, "/bundle/Data/x.cs", false},
        // An outside frame with no relative one after it keeps the first location.
        {"A:B() (at /usr/src/lib.cs:7)\nC:D() (at /opt/o.cs:1)\n", 7, "/usr/src/lib.cs", true},
        {"A:B() (at src\\x.cs:5x)\n", 5, "src/x.cs", false},
        {"no location here\n", -1, "", false},
        {"", -1, "", false},
        {"A:B() (at nocolon\n", -1, "", false},
    };
    for (const LocationCase& c : cases)
    {
        // Starting from 99 and "stale" proves that rows without a location overwrite both outputs
        // with -1 and an empty string.
        int line = 99;
        std::string file = "stale";
        EXPECT_EQ(ExtractStackTraceLocation(c.trace, line, file), c.laterFrame) << c.trace;
        EXPECT_EQ(line, c.line) << c.trace;
        EXPECT_EQ(file, c.file) << c.trace;
    }
}

TEST_F(StackTraceLocation, ProjectFiles)
{
    // An empty path counts as a project file, as relative ones do; an absolute path must lie under
    // the base folder.
    EXPECT_TRUE(IsProjectFile(""));
    EXPECT_TRUE(IsProjectFile("Assets/a.cs"));
    EXPECT_TRUE(IsProjectFile("/bundle/Data/a.cs"));
    EXPECT_FALSE(IsProjectFile("/usr/a.cs"));
}

// Collects text across calls, so a test can search the whole output however many pieces it was
// written in.
std::string g_Console;
void CaptureConsole(const char* text, size_t length)
{
    g_Console.append(text, length);
}

struct Callback
{
    std::string message;
    std::string trace;
    LogType type = kLogTypeLog;
    // The other fields keep just the latest entry, so this count is what shows that one exception
    // was logged once.
    int calls = 0;
};
Callback g_Callback;
void RecordLog(const std::string& message, const std::string& trace, LogType type)
{
    g_Callback.message = message;
    g_Callback.trace = trace;
    g_Callback.type = type;
    ++g_Callback.calls;
}

// The managed utility through the build's engine assembly.
class ManagedStackTrace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MonoTestRuntime& runtime = MonoTestRuntime::Get();
        // A fatal failure in SetUp makes gtest skip the test body but still run TearDown.
        ASSERT_TRUE(runtime.Error().empty()) << runtime.Error();
        m_Runtime = &runtime;
        m_Common.extractStringFromExceptionInternal = runtime.FindMethod(
            "TovakEngine.StackTraceUtility:ExtractStringFromExceptionInternal(object,string&,string&)");
        m_Common.postprocessStacktrace =
            runtime.FindMethod("TovakEngine.StackTraceUtility:PostprocessStacktrace(string,bool)");
        ASSERT_NE(m_Common.extractStringFromExceptionInternal, nullptr);
        ASSERT_NE(m_Common.postprocessStacktrace, nullptr);
        // Hands out the address of a fixture member, so TearDown must reset the pointer before the
        // fixture is destroyed.
        SetCommonScriptingClassesPtr(&m_Common);
        g_Console.clear();
        g_Callback = Callback();
    }
    void TearDown() override
    {
        SetCommonScriptingClassesPtr(nullptr);
        SetConsoleWriter(nullptr);
        SetLogCallback(nullptr);
    }

    // Calls the static managed method with no target object. In the argument array a reference
    // type goes in as the object pointer itself and a value type as its address, hence trace but
    // &strip.
    std::string Postprocess(MonoString* trace)
    {
        mono_bool strip = 1;
        void* args[] = {trace, &strip};
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(m_Common.postprocessStacktrace, nullptr, args, &exception);
        EXPECT_EQ(exception, nullptr);
        return ScriptingStringToStdString(reinterpret_cast<MonoString*>(result));
    }

    // Builds a chain of three exceptions, "outer" around "middle" around "deep". They are
    // constructed but not thrown.
    MonoException* Nested()
    {
        MonoException* inner = mono_exception_from_name_msg(mono_get_corlib(), "System", "ArgumentException", "deep");
        MonoClass* invalid = mono_class_from_name(mono_get_corlib(), "System", "InvalidOperationException");
        MonoMethod* ctor = mono_class_get_method_from_name(invalid, ".ctor", 2);
        auto make = [&](const char* text, MonoException* innerException) {
            // mono_object_new only allocates, so the constructor has to be invoked separately to
            // store the message and inner exception.
            MonoObject* object = mono_object_new(mono_domain_get(), invalid);
            void* args[] = {CreateScriptingString(text), innerException};
            mono_runtime_invoke(ctor, object, args, nullptr);
            return reinterpret_cast<MonoException*>(object);
        };
        return make("outer", make("middle", inner));
    }

    MonoTestRuntime* m_Runtime = nullptr;
    CommonScriptingClasses m_Common;
};

TEST_F(ManagedStackTrace, PostprocessTurnsRuntimeLinesIntoLocations)
{
    EXPECT_EQ(Postprocess(nullptr), "");
    EXPECT_EQ(Postprocess(CreateScriptingString("\n  \n\n")), "");
    // The leading "at" and the bracketed offset go, "in file:line" becomes "(at file:line)", and
    // the wrapper line is dropped whole.
    const std::string processed =
        Postprocess(CreateScriptingString("  at Game.Unit.Update () [0x00012] in Scripts/Unit.cs:31 \n"
                                          "  at (wrapper managed-to-native) X:Y ()\n"));
    EXPECT_EQ(processed, "Game.Unit.Update () (at Scripts/Unit.cs:31)\n");
    int line = 0;
    std::string file;
    // Feeds the result to the native parser, because both sides must agree on the "(at file:line)"
    // form.
    ExtractStackTraceLocation(processed, line, file);
    EXPECT_EQ(line, 31);
    EXPECT_EQ(file, "Scripts/Unit.cs");
}

TEST_F(ManagedStackTrace, InnermostExceptionGivesTheMessage)
{
    MonoString* message = nullptr;
    MonoString* trace = nullptr;
    // The two string outputs are by-reference parameters, so the addresses of the pointers are
    // passed.
    void* args[] = {Nested(), &message, &trace};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(m_Common.extractStringFromExceptionInternal, nullptr, args, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(ScriptingStringToStdString(message), "ArgumentException: deep");
    const std::string text = ScriptingStringToStdString(trace);
    const size_t outer = text.find("InvalidOperationException: outer");
    const size_t middle = text.find("InvalidOperationException: middle");
    // Both markers must be present before their order is compared: npos is the largest size_t, so
    // a missing outer marker would satisfy the less-than check.
    ASSERT_NE(outer, std::string::npos) << text;
    ASSERT_NE(middle, std::string::npos) << text;
    // Each inner exception's marker and trace come before those of the exception around it.
    EXPECT_LT(middle, outer);

    // Null and non-exception arguments throw.
    for (MonoObject* bad : {static_cast<MonoObject*>(nullptr), reinterpret_cast<MonoObject*>(CreateScriptingString("x"))})
    {
        void* badArgs[] = {bad, &message, &trace};
        // Cleared on each pass so that the exception from the null argument can't stand in for the
        // one expected from the string.
        exception = nullptr;
        mono_runtime_invoke(m_Common.extractStringFromExceptionInternal, nullptr, badArgs, &exception);
        EXPECT_NE(exception, nullptr);
    }
}

TEST_F(ManagedStackTrace, LoggedEntryHasPrefixAndExceptionType)
{
    SetConsoleWriter(&CaptureConsole);
    SetLogCallback(&RecordLog);
    LogScriptingException(reinterpret_cast<MonoObject*>(Nested()), 0, "In Update: ");
    EXPECT_EQ(g_Callback.calls, 1);
    EXPECT_EQ(g_Callback.type, kLogTypeException);
    // rfind with position 0 can match only at the start, so this is a starts-with test; on failure
    // the whole message is printed.
    EXPECT_EQ(g_Callback.message.rfind("In Update: ArgumentException: deep", 0), 0u) << g_Callback.message;
    EXPECT_NE(g_Console.find("In Update: ArgumentException: deep"), std::string::npos) << g_Console;
}

TEST_F(ManagedStackTrace, WithoutManagerOnlyThePrefixIsLogged)
{
    // Undoes what SetUp published. Nested() still works because it uses corlib types and not
    // m_Common, but the exception's own text can no longer be extracted, so "deep" must be absent.
    SetCommonScriptingClassesPtr(nullptr);
    SetConsoleWriter(&CaptureConsole);
    SetLogCallback(&RecordLog);
    LogScriptingException(reinterpret_cast<MonoObject*>(Nested()), 0, "Prefix");
    EXPECT_EQ(g_Callback.calls, 1);
    EXPECT_EQ(g_Callback.message.rfind("Prefix", 0), 0u);
    EXPECT_EQ(g_Callback.message.find("deep"), std::string::npos);
}
} // namespace
