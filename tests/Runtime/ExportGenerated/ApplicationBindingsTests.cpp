// The Application internal calls and the log callback forwarder, driven through the managed
// Application class of TovakEngine.dll.
#include <gtest/gtest.h>

#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <sys/stat.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/PlatformFolders.h"
#include "Platform/UIKit/ProcessExit.h"
#include "Platform/UIKit/URLOpening.h"
#include "PlatformDependent/iPhonePlayer/PlayerEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/PlayerStartup.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/ExportGenerated/ApplicationBindings.h"
#include "Runtime/ExportGenerated/AsyncOperationBindings.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerLevelLoading.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/SettingsTestSupport.h"
#include "Runtime/Misc/UserAuthorizationManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Scripting/ScriptingThreadAttach.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"
#include "tests/Runtime/Misc/BuildSettingsTestSupport.h"
#include "tests/Runtime/Mono/ManagedFixture.h"
#include "tests/TestSupport/LogCapture.h"
#include "tests/TestSupport/MonoTestRuntime.h"
#include "tests/TestSupport/TestObjects.h"
#include "tests/TestSupport/TestTempFolder.h"

namespace
{
struct ExitRequest
{
    ProcessExitKind kind;
    int status;
};
// The exit hooks are lambdas without captures and cannot reach the fixture, so they record into
// these lists, which SetUp empties.
std::vector<ExitRequest> s_ExitRequests;
std::vector<int> s_PlayerExits;

// Puts its own build settings, input manager and scripting class table in place of the global ones
// for each test, so that the managed Application members run against known state, and puts the
// previous ones back afterwards.
class ApplicationBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(MonoTestRuntime::Get().Error(), "");
        EnsureObjectModelInitialized();
        // Grants and a pending request live in one global manager and would carry over from an
        // earlier test.
        GetUserAuthorizationManager().Reset();
        m_PreviousCommon = GetCommonScriptingClassesPtr();
        m_Common.asyncOperation = MonoTestRuntime::Get().FindClass("AsyncOperation");
        m_Common.callLogCallback =
            MonoTestRuntime::Get().FindMethod("TovakEngine.Application:CallLogCallback(string,string,TovakEngine.LogType)");
        // Checked before the table is installed, so the log forwarder does not meet a table
        // without its managed method.
        ASSERT_NE(m_Common.callLogCallback, nullptr);
        SetCommonScriptingClassesPtr(&m_Common);

        m_PreviousBuildSettings = GetManagerPtrFromContext(kBuildSettings);
        // These give level indices 0 to 2. Names are looked up without folder or extension, so
        // "Battle" is index 2.
        m_BuildSettings = MakeBuildSettings({"Scenes/Start.scene", "Scenes/Menu.scene", "Scenes/Battle.scene"});
        SetManagerInContext(kBuildSettings, m_BuildSettings);
        m_PreviousInput = GetManagerPtrFromContext(kInputManager);
        m_Input = NewTestObject<InputManager>();
        SetManagerInContext(kInputManager, m_Input);

        s_ExitRequests.clear();
        s_PlayerExits.clear();
        // With the hooks in place, calls that would end the process are only recorded, and the
        // test can go on to look at them.
        SetProcessExitHook([](ProcessExitKind kind, int status) { s_ExitRequests.push_back({kind, status}); });
        SetPlayerExitHook([](int status) { s_PlayerExits.push_back(status); });
    }
    void TearDown() override
    {
        SetProcessExitHook(nullptr);
        SetPlayerExitHook(nullptr);
        // The context gets its old manager back before the test's own is destroyed, so it does not
        // point at a dead object in between.
        SetManagerInContext(kInputManager, m_PreviousInput);
        DestroySingleObject(m_Input);
        SetManagerInContext(kBuildSettings, m_PreviousBuildSettings);
        DestroySingleObject(m_BuildSettings);
        GetUserAuthorizationManager().Reset();
        SetCommonScriptingClassesPtr(m_PreviousCommon);
    }

    // A static member of Application by its argument list ("get_platform()"); the raised
    // exception's class name goes to m_Raised.
    MonoObject* Call(const std::string& member, void** args = nullptr)
    {
        // The argument list is part of the name, which keeps overloads such as the int and string
        // forms of GetStreamProgressForLevel apart.
        MonoMethod* method = MonoTestRuntime::Get().FindMethod("TovakEngine.Application:" + member);
        EXPECT_NE(method, nullptr) << member;
        // EXPECT does not stop the function, and ASSERT cannot be used where a value is returned,
        // so the null case leaves by hand.
        if (method == nullptr)
            return nullptr;
        MonoObject* exception = nullptr;
        // Mono takes value types by address and reference types as the object pointer itself,
        // which is why callers write &index but String(name). A thrown exception lands in the out
        // parameter, and value results come back boxed.
        MonoObject* result = mono_runtime_invoke(method, nullptr, args, &exception);
        m_Raised = exception != nullptr ? mono_class_get_name(mono_object_get_class(exception)) : "";
        return result;
    }
    template <typename T>
    T Value(const std::string& member, void** args = nullptr)
    {
        // The unboxed memory is read as T without a check, so T must have the managed size:
        // MonoBoolean for bool, int for an enum backed by int.
        MonoObject* boxed = Call(member, args);
        EXPECT_NE(boxed, nullptr) << member;
        return boxed != nullptr ? *static_cast<T*>(mono_object_unbox(boxed)) : T();
    }
    std::string Text(const std::string& member, void** args = nullptr)
    {
        // A null string counts as a failure here, so tests that compare with "" also prove that
        // the member gave a real, empty string.
        MonoObject* string = Call(member, args);
        EXPECT_NE(string, nullptr) << member << " gave null";
        return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(string));
    }
    static MonoString* String(const char* text) { return CreateScriptingString(text); }

    CommonScriptingClasses m_Common;
    CommonScriptingClasses* m_PreviousCommon = nullptr;
    BuildSettings* m_BuildSettings = nullptr;
    GameManager* m_PreviousBuildSettings = nullptr;
    InputManager* m_Input = nullptr;
    GameManager* m_PreviousInput = nullptr;
    std::string m_Raised;
};

TEST_F(ApplicationBindings, TableMatchesTheManagedExternsAndFillsTheApplicationArea)
{
    const std::set<std::string> registered = RegisteredInternalCallNames(GetApplicationInternalCalls());
    // The fixed count keeps the comparison below from passing with two empty sets. That comparison
    // works both ways: an extern without a registration fails, and so does a registration without
    // an extern.
    EXPECT_EQ(registered.size(), 45u);
    EXPECT_EQ(registered, ExternMembersOf({"Application"}));
    for (const std::string& name : registered)
        EXPECT_EQ(name.rfind("TovakEngine.Application::", 0), 0u) << name;
}

TEST_F(ApplicationBindings, FixedAnswersOfThisPlayer)
{
    EXPECT_EQ(Value<int>("get_platform()"), 8);
    EXPECT_EQ(Value<MonoBoolean>("get_isEditor()"), 0);
    EXPECT_EQ(Value<MonoBoolean>("get_isWebPlayer()"), 0);
    EXPECT_EQ(Value<MonoBoolean>("get_isPlayerBuild()"), 1);
    EXPECT_EQ(Value<MonoBoolean>("get_webSecurityEnabled()"), 0);
    EXPECT_EQ(Text("get_webSecurityHostUrl()"), "");
    EXPECT_EQ(Value<int>("get_streamedBytes()"), 0);
    EXPECT_EQ(Text("get_tovakVersion()"), "3.5.6f4");
    // No player settings: the two page strings are empty, never null.
    EXPECT_EQ(Text("get_absoluteURL()"), "");
    EXPECT_EQ(Text("get_absoluteURLLegacy()"), "");
    EXPECT_EQ(Text("get_srcValue()"), "");
    EXPECT_EQ(Value<int>("GetBuildTovakVersion()"), static_cast<int>(m_BuildSettings->GetVersionNumber()));
}

TEST_F(ApplicationBindings, NumericVersionPacksEveryField)
{
    struct Case
    {
        const char* text;
        unsigned expected;
    };
    // The digits are packed as hexadecimal digits: major, minor, fix, one digit for the release
    // letter, then three for the build. So 12.3.4b56 becomes 12, 3, 4, 6, 056. The letter digit is
    // 2 for d, 4 for a, 6 for b and 8 for both f and r, in either case. An empty text gives 0.
    const Case cases[] = {
        {"3.5.6f4", 0x3568004},   {"3.5.6F4", 0x3568004}, {"12.3.4b56", 0x12346056},
        {"4.0.0a1", 0x4004001},   {"1.6.0d123", 0x1602123}, {"2.1.0r7", 0x2108007},
        {"", 0},
    };
    for (const Case& c : cases)
    {
        void* args[] = {String(c.text)};
        EXPECT_EQ(static_cast<unsigned>(Value<int>("GetNumericTovakVersion(string)", args)), c.expected) << c.text;
    }
}

TEST_F(ApplicationBindings, StreamedLevelAnswersFollowTheLevelList)
{
    struct Case
    {
        int index;
        bool loadable;
        float progress;
    };
    // -1 and 3 lie just outside the three levels on either side, where the answer must be a plain
    // no rather than a read past the list.
    const Case cases[] = {{-1, false, 0.0f}, {0, true, 1.0f}, {2, true, 1.0f}, {3, false, 0.0f}, {100, false, 0.0f}};
    EXPECT_EQ(Value<int>("get_levelCount()"), 3);
    for (const Case& c : cases)
    {
        // Mono takes a pointer to non-const data, so the index is copied out of the const case.
        int index = c.index;
        void* args[] = {&index};
        EXPECT_EQ(Value<MonoBoolean>("CanStreamedLevelBeLoaded(int)", args) != 0, c.loadable) << c.index;
        EXPECT_EQ(Value<float>("GetStreamProgressForLevel(int)", args), c.progress) << c.index;
    }
    // By name the progress is 1 whether or not the level exists, unlike the form by index, which
    // gives 0 outside the list. A caller has to ask CanStreamedLevelBeLoaded to learn whether a
    // name is known.
    for (const char* name : {"Menu", "menu", "Nowhere", ""})
    {
        void* args[] = {String(name)};
        EXPECT_EQ(Value<float>("GetStreamProgressForLevel(string)", args), 1.0f) << name;
    }
    struct Named
    {
        const char* name;
        bool loadable;
    };
    // Names match without regard to case, and the empty name matches no level.
    for (const Named& n : {Named{"Battle", true}, Named{"bATTLE", true}, Named{"Nowhere", false}, Named{"", false}})
    {
        void* args[] = {String(n.name)};
        EXPECT_EQ(Value<MonoBoolean>("CanStreamedLevelBeLoaded(string)", args) != 0, n.loadable) << n.name;
    }
    // Nothing loaded yet here: the index is outside the list and the name empty.
    EXPECT_EQ(Text("get_loadedLevelName()"), GetCurrentLevelName());
}

TEST_F(ApplicationBindings, LoadingALevelOutsideTheBuildLogsAndGivesNull)
{
    for (const char* member : {"LoadLevelAsyncByName(string)", "LoadLevelAdditiveAsyncByName(string)"})
    {
        // A new capture for each member, so the single expected report belongs to that call alone.
        LogCapture log;
        void* args[] = {String("Nowhere")};
        EXPECT_EQ(Call(member, args), nullptr) << member;
        EXPECT_EQ(m_Raised, "");
        // The -1 in the message is the index that the failed name lookup gave. The caller gets
        // null and no exception.
        EXPECT_EQ(log.Count("Level 'Nowhere' (-1) couldn't be loaded because it has not been added to the build "
                            "settings.\nTo add a level to the build settings use the menu File->Build Settings..."),
                  1u)
            << member;
    }
    // Listed but its file is not there.
    LogCapture log;
    // Index 2 passes the check against the list, so this failure comes from a later step. Only the
    // number of reports is fixed, not their wording.
    int index = 2;
    void* args[] = {&index};
    EXPECT_EQ(Call("LoadLevelAsyncByIndex(int)", args), nullptr);
    EXPECT_EQ(log.Count(), 1u);
}

TEST_F(ApplicationBindings, QuitThenCancelQuitInOneFrameKeepsThePlayerRunning)
{
    // Quit only leaves a request in the input manager and ends nothing by itself, which is why
    // CancelQuit can still take it back before the frame ends.
    Call("Quit()");
    EXPECT_TRUE(m_Input->ShouldQuit());
    Call("CancelQuit()");
    EXPECT_FALSE(m_Input->ShouldQuit());

    // The frame's end sees no quit request (paused, so no player loop runs).
    SetPlayerPause(kPlayerPaused);
    PlayerRunFrame();
    SetPlayerPause(kPlayerRunning);
    EXPECT_TRUE(s_PlayerExits.empty());
    EXPECT_TRUE(s_ExitRequests.empty());
}

TEST_F(ApplicationBindings, CommitSuicideModes)
{
    // Mode 0 stops the player immediately, 1 logs an error and carries on, 2 aborts, and modes
    // outside these do nothing at all.
    struct Case
    {
        int mode;
        size_t errors;
        std::string console;
        std::vector<int> exits; // kind * 1000 + status
    };
    const Case cases[] = {
        {7, 0, "", {}},
        {-1, 0, "", {}},
        {1, 1, "", {}},
        {0, 0, "CommitSuicide: stopping the player now\n", {kProcessExitImmediate * 1000 + 1}},
        {2, 0, "", {kProcessExitAbort * 1000 + kProcessAbortStatus}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // The hook keeps appending, so the list is emptied to hold only this mode's requests.
        s_ExitRequests.clear();
        LogCapture log;
        int mode = c.mode;
        void* args[] = {&mode};
        Call("CommitSuicide(int)", args);
        EXPECT_EQ(m_Raised, "");
        EXPECT_EQ(log.Count("Intentionally caused fatal error"), c.errors);
        if (c.errors != 0)
        {
            ASSERT_EQ(log.Reports().size(), 1u);
            EXPECT_EQ(log.Reports()[0].type, kLogTypeError);
        }
        else
        {
            // The console text is compared only for modes without an error report. For mode 1 the
            // report's type is checked instead.
            EXPECT_EQ(log.Console(), c.console);
        }
        std::vector<int> exits;
        // Kind and status are folded into one number so that a whole list can be compared at once,
        // with the status in the lower three decimal digits.
        for (const ExitRequest& request : s_ExitRequests)
            exits.push_back(request.kind * 1000 + request.status);
        EXPECT_EQ(exits, c.exits);
    }
}

TEST_F(ApplicationBindings, ExternalScriptsAreOnlyLogged)
{
    struct Case
    {
        const char* script;
        const char* logged;
    };
    // A semicolon is added only when a non-empty text does not end in one: "run();" stays as it
    // is, and "a; b" gains one because just the last character counts.
    for (const Case& c : {Case{"", "External Call: "}, Case{"run()", "External Call: run();"},
                          Case{"run();", "External Call: run();"}, Case{"a; b", "External Call: a; b;"}})
    {
        LogCapture log;
        void* args[] = {String(c.script)};
        Call("EvaluateExternalScript(string)", args);
        ASSERT_EQ(log.Entries().size(), 1u) << c.script;
        EXPECT_EQ(log.Entries()[0].message, c.logged);
        EXPECT_EQ(log.Entries()[0].mode, kLogModeLog);
    }
}

TEST_F(ApplicationBindings, InvocationTextQuotesEachArgumentAsAScriptLiteral)
{
    MonoDomain* domain = MonoTestRuntime::Get().Domain();
    // The value parameter is a local copy whose address is handed to Mono, which copies the bytes
    // into the box. The C++ type must match the managed size, hence the explicit int32_t, uint8_t
    // and uint16_t in the cases.
    auto box = [&](MonoClass* klass, auto value) { return mono_value_box(domain, klass, &value); };
    MonoArray* list = mono_array_new(domain, mono_get_int32_class(), 2);
    mono_array_set(list, int32_t, 0, 1);
    mono_array_set(list, int32_t, 1, -2);

    struct Case
    {
        std::vector<MonoObject*> arguments;
        const char* text;
    };
    // Strings and chars become quoted literals with quotes, backslashes and newlines escaped, so a
    // newline comes out as a backslash and an n. Numbers are written bare, null as the word, and
    // an array in brackets with its elements formatted by the same rules.
    const Case cases[] = {
        {{}, "f();"},
        {{nullptr}, "f(null);"},
        {{reinterpret_cast<MonoObject*>(String("say \"hi\"\\\n"))}, "f(\"say \\\"hi\\\"\\\\\\n\");"},
        {{box(mono_get_int32_class(), int32_t(-3)), box(mono_get_byte_class(), uint8_t(200)),
          box(mono_get_uint16_class(), uint16_t(7))},
         "f(-3,200,7);"},
        {{box(mono_get_single_class(), 2.5f), box(mono_get_double_class(), 0.125)}, "f(2.5,0.125);"},
        {{box(mono_get_char_class(), uint16_t('x')), box(mono_get_char_class(), uint16_t('"'))},
         "f(\"x\",\"\\\"\");"},
        {{box(mono_get_int64_class(), int64_t(5000000000))}, "f(5000000000);"},
        {{reinterpret_cast<MonoObject*>(list)}, "f([1,-2]);"},
    };
    for (const Case& c : cases)
    {
        MonoArray* arguments = mono_array_new(domain, mono_get_object_class(), c.arguments.size());
        // References go in through mono_array_setref, which tells the garbage collector about the
        // store. The int array above holds plain values and does not need that.
        for (size_t i = 0; i < c.arguments.size(); ++i)
            mono_array_setref(arguments, i, c.arguments[i]);
        void* args[] = {String("f"), arguments};
        EXPECT_EQ(Text("BuildInvocationText(string,object[])", args), c.text);
    }

    LogCapture log;
    MonoArray* arguments = mono_array_new(domain, mono_get_object_class(), 1);
    mono_array_setref(arguments, 0, box(mono_get_int32_class(), int32_t(4)));
    void* args[] = {String("g"), arguments};
    // The call builds its text by the same rules and then only logs it, as an external script is
    // logged.
    Call("CallExternalFunction(string,object[])", args);
    EXPECT_EQ(log.Count("External Call: g(4);"), 1u);
}

TEST_F(ApplicationBindings, OpenURLReachesThePlatform)
{
    // Cleared first, so a URL left by an earlier call cannot make the check pass.
    ClearLastOpenedURL();
    void* args[] = {String("http://example.invalid/page?a=1")};
    Call("OpenURL(string)", args);
    EXPECT_EQ(GetLastOpenedURL(), "http://example.invalid/page?a=1");
}

TEST_F(ApplicationBindings, TargetFrameRateIsStoredAsGiven)
{
    const int previous = GetTargetFrameRate();
    // Zero and -1 are included to show that the setter neither clamps nor rejects them.
    for (int rate : {30, 45, 120, 0, -1})
    {
        void* args[] = {&rate};
        Call("set_targetFrameRate(int)", args);
        EXPECT_EQ(Value<int>("get_targetFrameRate()"), rate);
    }
    SetTargetFrameRate(previous);
}

TEST_F(ApplicationBindings, RunInBackgroundResumesAPausedPlayerAndPriorityReachesThePreloadThread)
{
    GameManager* previousSettings = GetManagerPtrFromContext(kPlayerSettings);
    PlayerSettings* settings = NewTestObject<PlayerSettings>();
    SetManagerInContext(kPlayerSettings, settings);
    settings->SetRunInBackground(false);

    // The player is paused before both calls. Switching the setting off leaves the pause alone,
    // and only switching it on resumes.
    SetPlayerPause(kPlayerPaused);
    MonoBoolean off = 0;
    void* offArgs[] = {&off};
    Call("set_runInBackground(bool)", offArgs);
    EXPECT_EQ(GetPlayerPause(), kPlayerPaused);
    MonoBoolean on = 1;
    void* onArgs[] = {&on};
    Call("set_runInBackground(bool)", onArgs);
    EXPECT_EQ(Value<MonoBoolean>("get_runInBackground()"), 1);
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    // Switching it off again leaves the player running.
    Call("set_runInBackground(bool)", offArgs);
    EXPECT_EQ(Value<MonoBoolean>("get_runInBackground()"), 0);
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    // The context lets go of the test's settings before they are destroyed.
    SetManagerInContext(kPlayerSettings, previousSettings);
    DestroySingleObject(settings);

    const int previousPriority = GetPreloadManager().GetPriority();
    // No two neighbouring values are equal, so a setter that did nothing would be noticed. Each
    // value is read back both through the managed getter and from the preload manager.
    for (int priority : {0, 4, 1, 2})
    {
        void* args[] = {&priority};
        Call("set_backgroundLoadingPriority(TovakEngine.ThreadPriority)", args);
        EXPECT_EQ(Value<int>("get_backgroundLoadingPriority()"), priority);
        EXPECT_EQ(GetPreloadManager().GetPriority(), priority);
    }
    GetPreloadManager().SetPriority(previousPriority);
    EXPECT_EQ(Value<MonoBoolean>("get_isLoadingLevel()"), 0);
}

TEST_F(ApplicationBindings, FolderPathsComeFromTheBundleAndTheSandbox)
{
    TestTempFolder folder;
    // The folder roots are global, and the temporary folder goes away with this test, so the old
    // sandbox root is put back at the end.
    const std::string previousRoot = GetSandboxRootFolder();
    SetApplicationBundlePath(folder.Join("App"));
    SetSandboxRootFolder(folder.Join("Sandbox"));

    EXPECT_EQ(Text("get_dataPath()"), folder.Join("App/Data"));
    EXPECT_EQ(Text("get_streamingAssetsPath()"), folder.Join("App/Data/Raw"));
    // Created with their parents on first use.
    EXPECT_EQ(Text("get_persistentDataPath()"), folder.Join("Sandbox/Documents"));
    EXPECT_EQ(Text("get_temporaryCachePath()"), folder.Join("Sandbox/Library/Caches"));
    struct stat status;
    // The getter's answer alone would not show that the folder exists, so the file system is asked
    // as well.
    EXPECT_EQ(stat(folder.Join("Sandbox/Documents").c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(stat(folder.Join("Sandbox/Library/Caches").c_str(), &status), 0);

    // A root the folders cannot be made under (a file; permissions would not stop root).
    folder.WriteFile("Blocked", std::string("x"));
    SetSandboxRootFolder(folder.Join("Blocked"));
    // When a folder cannot be made, the member answers with an empty string and does not throw.
    EXPECT_EQ(Text("get_persistentDataPath()"), "");
    EXPECT_EQ(Text("get_temporaryCachePath()"), "");

    SetSandboxRootFolder(previousRoot);
    SetApplicationBundlePath("");
}

TEST_F(ApplicationBindings, DontDestroyOnLoadIgnoresNullAndDestroyedTargets)
{
    // The array holds one null entry, which is how a null object reference is passed. Passing no
    // array would mean no arguments.
    void* nullArgs[] = {nullptr};
    Call("DontDestroyOnLoad(TovakEngine.Object)", nullArgs);
    EXPECT_EQ(m_Raised, "");

    // mono_object_new allocates the wrapper without running a constructor, so it has no native
    // object behind it. The fields set next give it an id that resolves to nothing, like a wrapper
    // whose target is gone.
    MonoObject* wrapper = mono_object_new(MonoTestRuntime::Get().Domain(), MonoTestRuntime::Get().FindClass("Object"));
    SetScriptingWrapperFields(wrapper, 123456789, nullptr); // names nothing
    void* deadArgs[] = {wrapper};
    Call("DontDestroyOnLoad(TovakEngine.Object)", deadArgs);
    EXPECT_EQ(m_Raised, "");
}

// Counts how often the completion and the cleanup run. Both callbacks reach it through the void
// pointer handed over with them.
struct Resumed
{
    int completions = 0;
    int cleanups = 0;
};

TEST_F(ApplicationBindings, UserAuthorizationGrantedFromStartIsDoneAtOnce)
{
    for (int mode : {1, 2, 3})
    {
        void* args[] = {&mode};
        EXPECT_EQ(Value<MonoBoolean>("HasUserAuthorization(TovakEngine.UserAuthorization)", args), 1) << mode;
        // A mode that is granted already still returns an operation rather than null, one that is
        // done from the start, so a script can wait on it in the same way.
        MonoObject* operation = Call("RequestUserAuthorization(TovakEngine.UserAuthorization)", args);
        ASSERT_NE(operation, nullptr);
        AsyncOperation* native = GetManagedAsyncOperationPointer(operation);
        ASSERT_NE(native, nullptr);
        EXPECT_TRUE(native->IsDone());
        EXPECT_EQ(native->GetPriority(), 0);
        // The handle holds the only reference.
        EXPECT_EQ(native->GetReferenceCount(), 1);
        // Nothing is pending after such a request, which also explains the single reference: the
        // manager keeps no operation of its own.
        EXPECT_EQ(Value<int>("GetUserAuthorizationRequestMode_Internal()"), 0);
    }
}

TEST_F(ApplicationBindings, APendingRequestWaitsForTheReplyAndResumesItsCoroutine)
{
    // Only a mode outside the initial grant waits for the user.
    int mode = 4;
    void* args[] = {&mode};
    EXPECT_EQ(Value<MonoBoolean>("HasUserAuthorization(TovakEngine.UserAuthorization)", args), 0);
    MonoObject* pending = Call("RequestUserAuthorization(TovakEngine.UserAuthorization)", args);
    ASSERT_NE(pending, nullptr);
    AsyncOperation* operation = GetManagedAsyncOperationPointer(pending);
    ASSERT_NE(operation, nullptr);
    EXPECT_FALSE(operation->IsDone());
    EXPECT_EQ(operation->GetReferenceCount(), 2); // the handle's and the manager's
    EXPECT_EQ(Value<int>("get_userAuthorizationRequestMode()"), 4);

    {
        LogCapture log;
        // This mode is granted already, yet while another request is pending it is turned away
        // with a logged message and a finished operation. The pending mode stays 4, so the first
        // request is not lost.
        int other = 1;
        void* otherArgs[] = {&other};
        MonoObject* refused = Call("RequestUserAuthorization(TovakEngine.UserAuthorization)", otherArgs);
        ASSERT_NE(refused, nullptr);
        EXPECT_TRUE(GetManagedAsyncOperationPointer(refused)->IsDone());
        EXPECT_EQ(log.Count("A RequestUserAuthorization is already pending."), 1u);
        EXPECT_EQ(Value<int>("GetUserAuthorizationRequestMode_Internal()"), 4);
    }

    // A coroutine waiting on the operation, parked on a live object.
    TestConcreteThing* waiter = NewTestObject<TestConcreteThing>();
    // The callbacks get a raw pointer to this, so it is static and outlives the operation. The
    // assignment below clears counts left from an earlier run in the same process.
    static Resumed resumed;
    resumed = Resumed();
    operation->SetCoroutineCallback([](Object*, void* data) { ++static_cast<Resumed*>(data)->completions; }, waiter,
                                    &resumed, [](void* data) { ++static_cast<Resumed*>(data)->cleanups; });

    MonoBoolean reply = 1;
    void* replyArgs[] = {&reply};
    // The reply completes the operation inside this call, so the callbacks have already run, once
    // each, when it returns.
    Call("ReplyToUserAuthorizationRequestNoRemember(bool)", replyArgs);
    EXPECT_EQ(resumed.completions, 1);
    EXPECT_EQ(resumed.cleanups, 1);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->GetReferenceCount(), 1); // the manager let go
    // The arguments still point at mode 4, which was refused at the start of the test and is
    // granted by the reply.
    EXPECT_EQ(Value<MonoBoolean>("HasUserAuthorization(TovakEngine.UserAuthorization)", args), 1);
    EXPECT_EQ(Value<int>("GetUserAuthorizationRequestMode_Internal()"), 0);
    DestroySingleObject(waiter);
}

// A managed log handler recording what reaches it, in an assembly of its own.
const char* const kLogProbeSource = R"(
using TovakEngine;
public static class LogProbe
{
    public static int calls;
    public static string last = "";
    static void Record(string message, string stackTrace, LogType type)
    {
        lock (typeof(LogProbe)) { calls++; last = message + "|" + stackTrace + "|" + (int)type; }
    }
    static void Throwing(string message, string stackTrace, LogType type) { throw new System.Exception("handler"); }
    public static void Install(bool threaded)
    {
        if (threaded) Application.SetLogHandlerThreaded(Record); else Application.SetLogHandler(Record);
    }
    public static void InstallThrowing() { Application.SetLogHandler(Throwing); }
    public static void Remove() { Application.SetLogHandler(null); }
    public static int Calls() { lock (typeof(LogProbe)) { return calls; } }
    public static string Last() { lock (typeof(LogProbe)) { return last; } }
}
)";

// Covers the way of a log entry from the native logger through the callback set by
// Application.SetLogHandler and the forwarder into managed code, ending in a probe class that
// counts and keeps what arrives.
class LogCallbackForwarding : public ApplicationBindings
{
protected:
    void SetUp() override
    {
        ApplicationBindings::SetUp();
        // Compiled and loaded once for the process and shared by the tests. The probe's managed
        // counters therefore keep running, and each test compares with a count taken at its own
        // start.
        static MonoClass* probe = LoadProbe();
        m_Probe = probe;
        ASSERT_NE(m_Probe, nullptr);
    }
    static MonoClass* LoadProbe()
    {
        const std::string path = ManagedFixture::Compile("LogProbe", kLogProbeSource);
        if (path.empty())
            return nullptr;
        MonoAssembly* assembly = mono_domain_assembly_open(MonoTestRuntime::Get().Domain(), path.c_str());
        return assembly != nullptr ? mono_class_from_name(mono_assembly_get_image(assembly), "", "LogProbe") : nullptr;
    }
    MonoObject* Probe(const char* method, void** args = nullptr)
    {
        // -1 accepts any number of parameters, which is unambiguous because the probe has no
        // overloads.
        MonoMethod* found = mono_class_get_method_from_name(m_Probe, method, -1);
        EXPECT_NE(found, nullptr) << method;
        MonoObject* exception = nullptr;
        MonoObject* result = found != nullptr ? mono_runtime_invoke(found, nullptr, args, &exception) : nullptr;
        // An exception that escapes a probe method fails the test here instead of passing
        // unnoticed with a null result.
        EXPECT_EQ(exception, nullptr) << method;
        return result;
    }
    int Calls() { return *static_cast<int*>(mono_object_unbox(Probe("Calls"))); }
    std::string Last() { return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(Probe("Last"))); }
    void Install(bool threaded)
    {
        MonoBoolean flag = threaded ? 1 : 0;
        void* args[] = {&flag};
        Probe("Install", args);
    }
    // Logs on a thread of its own and waits for it.
    static void LogFromWorker(const char* message)
    {
        std::thread worker([message] { WarningString(message); });
        // Joined before returning, so the entry has been forwarded or skipped by the time the
        // caller reads the count.
        worker.join();
    }

    MonoClass* m_Probe = nullptr;
};

TEST_F(LogCallbackForwarding, AnInstalledHandlerReceivesMessageStackTraceAndType)
{
    LogCapture log;
    Install(false);
    const int before = Calls();
    ErrorString("broken thing");
    EXPECT_EQ(Calls(), before + 1);
    // The probe joins message, stack trace and type with bars. The stack trace is empty here, and
    // the type is 0 for an error, 3 for a plain log and 2 for the workers' warnings.
    EXPECT_EQ(Last(), "broken thing||0");
    LogString("plain");
    EXPECT_EQ(Last(), "plain||3");

    // Without threading, other threads' entries stay native.
    LogFromWorker("elsewhere");
    // The count stands at the two entries logged on this thread. The worker's entry is still
    // printed, so only the managed call is left out.
    EXPECT_EQ(Calls(), before + 2);
    EXPECT_NE(log.Console().find("elsewhere"), std::string::npos);

    // Removing the handler removes the native callback: nothing managed runs any more.
    Probe("Remove");
    ErrorString("after removal");
    EXPECT_EQ(Calls(), before + 2);
}

TEST_F(LogCallbackForwarding, AThreadedHandlerHearsWorkerThreads)
{
    LogCapture log;
    Install(true);
    const int before = Calls();
    LogFromWorker("from a worker");
    EXPECT_EQ(Calls(), before + 1);
    EXPECT_EQ(Last(), "from a worker||2");
    Probe("Remove");
}

TEST_F(LogCallbackForwarding, AWorkerFindingNoFreeAttachEntryIsSkipped)
{
    LogCapture log;
    Install(true);
    const int before = Calls();

    // Four other threads hold every entry of the attached-thread table.
    std::mutex mutex;
    // The mutex guards both values below. The holders count themselves in, and the test then lets
    // them all go through the same condition variable.
    std::condition_variable changed;
    int holding = 0;
    bool release = false;
    std::vector<std::thread> holders;
    for (int i = 0; i < 4; ++i)
        holders.emplace_back([&] {
            // Attaching takes an entry for the calling thread, so each holder attaches and later
            // detaches itself.
            const bool attached = AttachCurrentThreadToScripting(MonoTestRuntime::Get().Domain()) != nullptr;
            std::unique_lock<std::mutex> lock(mutex);
            ++holding;
            changed.notify_all();
            // Waiting gives up the mutex, so the other holders can count themselves in while this
            // one sleeps.
            changed.wait(lock, [&] { return release; });
            lock.unlock();
            if (attached)
                DetachCurrentThreadFromScripting();
        });
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate also covers holders that signalled before the wait began, and the time
        // limit turns a stuck holder into a failure rather than a hang.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return holding == 4; }));
    }
    // The worker must skip the managed call and not wait for an entry: the holders are released
    // only after it has been joined, so waiting would never end.
    LogFromWorker("no room");
    EXPECT_EQ(Calls(), before);
    EXPECT_NE(log.Console().find("no room"), std::string::npos);
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex, so a holder cannot check the flag, miss the change and then sleep
        // through the notification.
        release = true;
    }
    changed.notify_all();
    // Joining makes sure that the entries have been given back before the next worker looks for
    // one.
    for (std::thread& holder : holders)
        holder.join();

    // With the entries free again the next worker gets through.
    LogFromWorker("room again");
    EXPECT_EQ(Calls(), before + 1);
    Probe("Remove");
}

TEST_F(LogCallbackForwarding, NothingIsCalledWithoutAScriptingManagerOrWhenTheHandlerThrows)
{
    LogCapture log;
    Install(false);
    const int before = Calls();
    // The handler stays installed, but without the class table there is no managed method to call.
    // Both ways in are tried: the forwarder directly and an ordinary log entry.
    SetCommonScriptingClassesPtr(nullptr);
    LogCallbackForwarder("direct", "", kLogTypeLog);
    ErrorString("no manager");
    EXPECT_EQ(Calls(), before);
    // Needed for the second half, where the managed handler has to be reached in order to throw.
    SetCommonScriptingClassesPtr(&m_Common);

    // A throwing handler does not reach the code that logged.
    Probe("InstallThrowing");
    ErrorString("into a throwing handler");
    // Control came back from logging although the handler threw, and the message is on the console
    // exactly once.
    EXPECT_EQ(log.CountInConsole("into a throwing handler"), 1);
    Probe("Remove");
}
} // namespace
