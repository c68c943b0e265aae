// The managed members of TovakEngine.Debug around its internal calls: which level each logs at,
// what a null message does, and that drawing never fails.
#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstring>
#include <string>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/ExportGenerated/DebugBindings.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/TestSupport/FreshProcess.h"
#include "tests/TestSupport/LogCapture.h"
#include "tests/TestSupport/MonoTestRuntime.h"
#include "tests/TestSupport/TestObjects.h"
#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

namespace
{
// Invokes a static Debug member by its argument list; the raised exception's class name, or "".
std::string CallDebug(const std::string& member, void** args)
{
    MonoMethod* method = MonoTestRuntime::Get().FindMethod("TovakEngine.Debug:" + member);
    EXPECT_NE(method, nullptr) << member;
    if (method == nullptr)
        return "missing";
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, nullptr, args, &exception);
    return exception != nullptr ? mono_class_get_name(mono_object_get_class(exception)) : "";
}

// A suite of this executable binds a recorder of its own to Internal_Log for the whole process;
// a fresh process puts the engine's body back before any Debug member is compiled.
void BindEngineInternalLog()
{
    for (const ScriptingInternalCall& call : GetDebugInternalCalls())
        if (std::strcmp(call.name, "TovakEngine.Debug::Internal_Log") == 0)
            AddScriptingInternalCall(call.name, call.function);
}

TEST(ManagedDebugMembers, EachMemberLogsAtItsLevelAndOnlyThePlainOnesTakeNull)
{
    EXPECT_IN_FRESH_PROCESS({
        ASSERT_EQ(MonoTestRuntime::Get().Error(), "");
        BindEngineInternalLog();
        EnsureObjectModelInitialized();
        TestConcreteThing* context = NewTestObject<TestConcreteThing>();
        MonoObject* wrapper =
            mono_object_new(MonoTestRuntime::Get().Domain(), MonoTestRuntime::Get().FindClass("Object"));
        SetScriptingWrapperFields(wrapper, context->GetInstanceID(), context);
        const int contextID = context->GetInstanceID();
        // The context is read from its handle, so a destroyed one still names its object.
        DestroySingleObject(context);

        struct Case
        {
            const char* member;
            bool withContext;
            int mode;
        };
        const Case cases[] = {
            {"LogObjectToString(object)", false, kLogModeScriptLog},
            {"LogObjectToString(object,TovakEngine.Object)", true, kLogModeScriptLog},
            {"Internal_LogFront(object)", false, kLogModeScriptError},
            {"LogErrorWithContext(object,TovakEngine.Object)", true, kLogModeScriptError},
            {"LogWarningObject(object)", false, kLogModeScriptWarning},
            {"LogWarningWithContext(object,TovakEngine.Object)", true, kLogModeScriptWarning},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.member);
            {
                LogCapture log;
                void* args[] = {CreateScriptingString("message"), wrapper};
                EXPECT_EQ(CallDebug(c.member, args), "");
                ASSERT_EQ(log.Entries().size(), 1u);
                EXPECT_EQ(log.Entries()[0].message, "message");
                EXPECT_EQ(log.Entries()[0].mode, c.mode);
                EXPECT_EQ(log.Entries()[0].objectInstanceID, c.withContext ? contextID : 0);
            }
            LogCapture log;
            void* args[] = {nullptr, wrapper};
            const bool plain = c.mode == kLogModeScriptLog;
            EXPECT_EQ(CallDebug(c.member, args), plain ? "" : "NullReferenceException");
            ASSERT_EQ(log.Entries().size(), plain ? 1u : 0u);
            if (plain)
            {
                EXPECT_EQ(log.Entries()[0].message, "Null");
            }
        }
    });
}

TEST(ManagedDebugMembers, DrawingMembersNeverFail)
{
    ASSERT_EQ(MonoTestRuntime::Get().Error(), "");
    float start[3] = {1, 2, 3};
    float direction[3] = {0, 0, 0};
    float color[4] = {1, 0, 0, 1};
    float duration = -1.0f;
    MonoBoolean depthTest = 0;
    LogCapture log;
    void* ray[] = {start, direction};
    EXPECT_EQ(CallDebug("DrawRay(TovakEngine.Vector3,TovakEngine.Vector3)", ray), "");
    void* line[] = {start, direction, color, &duration, &depthTest};
    EXPECT_EQ(CallDebug("DrawLine(TovakEngine.Vector3,TovakEngine.Vector3,TovakEngine.Color,single,bool)", line), "");
    EXPECT_EQ(CallDebug("DrawLine(TovakEngine.Vector3,TovakEngine.Vector3)", ray), "");
    EXPECT_EQ(log.Count(), 0u);
}
} // namespace
