/*
 * Implements the calls that managed TovakEngine.Application code makes into the engine, and the
 * path by which engine log entries travel back to managed code. The functions in the unnamed
 * namespace convert their Mono arguments, forward to an engine function or manager and convert the
 * result back, keeping no state of their own here. The table that closes the namespace pairs
 * managed names with these functions, and RegisterApplicationInternalCalls hands it to the
 * runtime. LogCallbackForwarder runs the other way: SetLogCallbackDefined installs it, and it then
 * invokes a managed method, attaching the calling thread first when the runtime does not know it.
 */
#include "Runtime/ExportGenerated/ApplicationBindings.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <optional>

#include "Platform/UIKit/ProcessExit.h"
#include "Platform/UIKit/URLOpening.h"
#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"
#include "PlatformDependent/iPhonePlayer/PlayerStartup.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/ExportGenerated/AsyncOperationBindings.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Misc/PlayerLevelLoading.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/PreloadManagerOperation.h"
#include "Runtime/Misc/PreloadLevelOperation.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/UserAuthorizationManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Scripting/ScriptingThreadAttach.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "Runtime/Utilities/EngineVersion.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
// Crosses into managed code as a bare int through get_platform, so a change here changes what
// scripts compare against.
constexpr int kPlatformIPhonePlayer = 8;
// Non-zero, so by the usual convention the exit in mode 0 of CommitSuicide does not read as a
// success.
constexpr int kCommitSuicideExitStatus = 1;

void Application_CUSTOM_Quit()
{
    // The input manager is fetched by pointer and may be absent; the quit request is then dropped
    // without an error.
    if (InputManager* input = GetInputManagerPtr())
        input->QuitApplication();
}

void Application_CUSTOM_CancelQuit()
{
    // Same rule as for Quit: without an input manager there is nothing to cancel and the call does
    // nothing.
    if (InputManager* input = GetInputManagerPtr())
        input->CancelQuitApplication();
}

int Application_Get_Custom_PropLoadedLevel()
{
    return GetLoadedLevelIndex();
}

MonoString* Application_Get_Custom_PropLoadedLevelName()
{
    return CreateScriptingStringFromStd(GetCurrentLevelName());
}

// Starts a level load and returns the managed operation that tracks it. The name and the index
// both go to ResolveLevel, which fills in the two paths and the final index that the preload
// manager needs. A level that does not resolve gives null instead of an operation, so the managed
// side must be ready for that.
MonoObject* Application_CUSTOM_LoadLevelAsync(MonoString* monoLevelName, int index, MonoBoolean additive,
                                              MonoBoolean mustCompleteNextFrame)
{
    const std::string levelName = ScriptingStringToUTF8(monoLevelName);
    std::string levelPath;
    std::string sharedAssetsPath;
    // 0 is a valid level index, so the value held until ResolveLevel writes the real one is -1.
    int levelIndex = -1;
    if (!ResolveLevel(levelName, index, levelPath, sharedAssetsPath, levelIndex))
        return nullptr;
    // Any non-zero byte counts as additive.
    const int mode = additive ? PreloadLevelOperation::kLoadLevelAdditive : PreloadLevelOperation::kLoadLevel;
    // The last argument is compared with 0 because MonoBoolean is a byte-sized integer, not a C++
    // bool.
    return NewManagedAsyncOperation(
        GetPreloadManager().LoadLevelAsync(levelPath, sharedAssetsPath, levelIndex, mode, mustCompleteNextFrame != 0));
}

MonoBoolean Application_Get_Custom_PropIsLoadingLevel()
{
    return IsLoadingLevel() ? 1 : 0;
}

int Application_Get_Custom_PropLevelCount()
{
    return GetLevelCount();
}

// Every level of this player is in its bundle: nothing streams.
float Application_CUSTOM_GetStreamProgressForLevelByName(MonoString*)
{
    return 1.0f;
}

// Accepts 0 up to the level count minus one. With 3 levels, 0, 1 and 2 pass while -1 and 3 fail.
// The progress query and the can-be-loaded query by index both use this check, so they agree on
// which indices exist.
bool IsLevelIndexInBuild(int index)
{
    return index >= 0 && index < GetLevelCount();
}

// Unlike the lookup by name, which answers 1 for whatever name it gets, this one answers 0 for an
// index outside the build. No value between 0 and 1 is ever returned.
float Application_CUSTOM_GetStreamProgressForLevel(int index)
{
    return IsLevelIndexInBuild(index) ? 1.0f : 0.0f;
}

int Application_Get_Custom_PropStreamedBytes()
{
    return 0;
}

// Checks two sources in order: the level list in the build settings, then
// IsStreamedLevelAvailable. A name missing from the build can therefore still be reported as
// loadable.
MonoBoolean Application_CUSTOM_CanStreamedLevelBeLoadedByName(MonoString* monoLevelName)
{
    const std::string levelName = ScriptingStringToUTF8(monoLevelName);
    const BuildSettings* settings = GetBuildSettingsPtr();
    // Missing build settings are not an error; the answer is then left to the second source. -1 is
    // the result for a name that is not in the list, so index 0 counts as found.
    if (settings != nullptr && settings->GetLevelIndexByName(levelName) != -1)
        return 1;
    return IsStreamedLevelAvailable(levelName) ? 1 : 0;
}

MonoBoolean Application_CUSTOM_CanStreamedLevelBeLoaded(int index)
{
    return IsLevelIndexInBuild(index) ? 1 : 0;
}

MonoBoolean Application_Get_Custom_PropIsPlaying()
{
    return IsWorldPlaying() ? 1 : 0;
}

MonoBoolean Application_Get_Custom_PropIsEditor()
{
    return 0;
}

MonoBoolean Application_Get_Custom_PropIsWebPlayer()
{
    return 0;
}

int Application_Get_Custom_PropPlatform()
{
    return kPlatformIPhonePlayer;
}

void Application_CUSTOM_CaptureScreenshot(MonoString* filename, int superSize)
{
    // The size factor is passed on as it came, with no range check at this level.
    CaptureScreenshot(ScriptingStringToUTF8(filename), superSize);
}

MonoBoolean Application_Get_Custom_PropRunInBackground()
{
    return GetRunInBackground() ? 1 : 0;
}

void Application_Set_Custom_PropRunInBackground(MonoBoolean value)
{
    SetRunInBackground(value != 0);
}

void Application_CUSTOM_DontDestroyOnLoad(MonoObject* target)
{
    // A target with no native object behind it yields null here, and the call then does nothing
    // instead of raising.
    if (Object* object = ScriptingObjectToObject(target))
        DontDestroyOnLoad(*object);
}

MonoString* Application_Get_Custom_PropDataPath()
{
    return CreateScriptingStringFromStd(GetDataFolderPath());
}

MonoString* Application_Get_Custom_PropStreamingAssetsPath()
{
    return CreateScriptingStringFromStd(GetStreamingAssetsPath());
}

MonoString* Application_Get_Custom_PropPersistentDataPath()
{
    return CreateScriptingStringFromStd(GetPersistentDataPath());
}

MonoString* Application_Get_Custom_PropTemporaryCachePath()
{
    return CreateScriptingStringFromStd(GetTemporaryCachePath());
}

MonoString* Application_Get_Custom_PropSrcValue()
{
    // The player settings may not exist yet when a script asks, so the pointer is tested before it
    // is read and a default string takes its place.
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return CreateScriptingStringFromStd(settings != nullptr ? settings->GetSrcValue() : std::string());
}

MonoString* Application_Get_Custom_PropAbsoluteURL()
{
    // Follows the same fallback as get_srcValue when there are no player settings.
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return CreateScriptingStringFromStd(settings != nullptr ? settings->GetAbsoluteURL() : std::string());
}

// No page hosts this player: the call is only reported.
void Application_CUSTOM_Internal_ExternalCall(MonoString* script)
{
    // The script text is never run. A call with the text foo() only logs the line "External Call:
    // foo()".
    LogMessageString("External Call: " + ScriptingStringToUTF8(script), 0, TOVAK_FILE, __LINE__, kLogModeLog);
}

MonoString* Application_Get_Custom_PropTovakVersion()
{
    return CreateScriptingString(kEngineVersion);
}

// Reads the version number held in the build settings, whereas get_tovakVersion returns a constant
// of the engine itself. The two come from different sources and should not be swapped. Without
// build settings the result is 0.
int Application_CUSTOM_GetBuildTovakVersion()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr ? settings->GetVersionNumber() : 0;
}

int Application_CUSTOM_GetNumericTovakVersion(MonoString* version)
{
    // The cast brings the parsed number to the int that the managed signature returns.
    return static_cast<int>(VersionStringToNumber(ScriptingStringToUTF8(version)));
}

MonoBoolean Application_Get_Custom_PropWebSecurityEnabled()
{
    return 0;
}

MonoString* Application_Get_Custom_PropWebSecurityHostUrl()
{
    return CreateScriptingString("");
}

void Application_CUSTOM_OpenURL(MonoString* url)
{
    PlatformOpenURL(ScriptingStringToUTF8(url));
}

// A test aid: 0 stops at once with a line, 1 reports a fatal error and carries on, 2 aborts.
void Application_CUSTOM_CommitSuicide(int mode)
{
    // Values other than 0, 1 and 2 reach the default branch and have no effect.
    switch (mode)
    {
    case 0:
        // Printed before the exit call, because nothing placed after an immediate exit can be
        // relied on to run.
        ConsolePrintf("CommitSuicide: stopping the player now\n");
        PlatformExitProcess(kProcessExitImmediate, kCommitSuicideExitStatus);
        break;
    case 1:
        FatalErrorString("Intentionally caused fatal error");
        break;
    case 2:
        PlatformAbortProcess();
        break;
    default:
        break;
    }
}

int Application_Get_Custom_PropTargetFrameRate()
{
    return GetTargetFrameRate();
}

void Application_Set_Custom_PropTargetFrameRate(int value)
{
    SetTargetFrameRate(value);
}

int Application_Get_Custom_PropSystemLanguage()
{
    return GetSystemLanguage();
}

void Application_CUSTOM_SetLogCallbackDefined(MonoBoolean defined, MonoBoolean threaded)
{
    // A zero first flag passes a null callback, which takes the forwarder out again. The second
    // flag does not affect which callback is chosen; it is only handed on.
    SetLogCallback(defined ? &LogCallbackForwarder : nullptr, threaded != 0);
}

int Application_Get_Custom_PropBackgroundLoadingPriority()
{
    // The priority lives in the preload manager, the same one that LoadLevelAsync queues its work
    // on, so nothing is cached here and a read reflects the manager's present value.
    return GetPreloadManager().GetPriority();
}

void Application_Set_Custom_PropBackgroundLoadingPriority(int priority)
{
    // The managed value is forwarded unchanged; no clamping happens in this layer.
    GetPreloadManager().SetPriority(priority);
}

int Application_Get_Custom_PropInternetReachability()
{
    return GetInternetReachability();
}

MonoObject* Application_CUSTOM_RequestUserAuthorization(int mode)
{
    // The manager creates the operation and this call wraps it for managed code, as LoadLevelAsync
    // does with its own. The authorization functions that follow all go to the same manager, which
    // holds the state they share: one checks a mode, one delivers the reply, and one reads back
    // the current request.
    return NewManagedAsyncOperation(GetUserAuthorizationManager().RequestUserAuthorization(mode));
}

MonoBoolean Application_CUSTOM_HasUserAuthorization(int mode)
{
    return GetUserAuthorizationManager().HasUserAuthorization(mode) ? 1 : 0;
}

// The device never remembers an answer, so the second flag has no use.
void Application_CUSTOM_ReplyToUserAuthorizationRequest(MonoBoolean reply, MonoBoolean)
{
    // The reply carries no mode or request identifier, so it is up to the manager to match it to
    // the request it currently holds.
    GetUserAuthorizationManager().ReplyToUserAuthorizationRequest(reply != 0);
}

int Application_CUSTOM_GetUserAuthorizationRequestMode_Internal()
{
    return GetUserAuthorizationManager().GetAuthorizationRequest();
}

// Binds managed method names to the functions above. Mono finds an internal call by its full name
// and then calls through a raw pointer, so the text must match the managed declaration exactly and
// the parameters and return type must agree with it. A new binding needs an entry here as well as
// a function, or the managed method cannot be resolved when it is called. The array has static
// storage, which keeps spans over it valid for the life of the program.
const ScriptingInternalCall kApplicationInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Application::Quit", &Application_CUSTOM_Quit),
    MakeScriptingInternalCall("TovakEngine.Application::CancelQuit", &Application_CUSTOM_CancelQuit),
    MakeScriptingInternalCall("TovakEngine.Application::get_loadedLevel", &Application_Get_Custom_PropLoadedLevel),
    MakeScriptingInternalCall("TovakEngine.Application::get_loadedLevelName",
                              &Application_Get_Custom_PropLoadedLevelName),
    MakeScriptingInternalCall("TovakEngine.Application::LoadLevelAsync", &Application_CUSTOM_LoadLevelAsync),
    MakeScriptingInternalCall("TovakEngine.Application::get_isLoadingLevel",
                              &Application_Get_Custom_PropIsLoadingLevel),
    MakeScriptingInternalCall("TovakEngine.Application::get_levelCount", &Application_Get_Custom_PropLevelCount),
    MakeScriptingInternalCall("TovakEngine.Application::GetStreamProgressForLevelByName",
                              &Application_CUSTOM_GetStreamProgressForLevelByName),
    MakeScriptingInternalCall("TovakEngine.Application::GetStreamProgressForLevel",
                              &Application_CUSTOM_GetStreamProgressForLevel),
    MakeScriptingInternalCall("TovakEngine.Application::get_streamedBytes", &Application_Get_Custom_PropStreamedBytes),
    MakeScriptingInternalCall("TovakEngine.Application::CanStreamedLevelBeLoadedByName",
                              &Application_CUSTOM_CanStreamedLevelBeLoadedByName),
    MakeScriptingInternalCall("TovakEngine.Application::CanStreamedLevelBeLoaded",
                              &Application_CUSTOM_CanStreamedLevelBeLoaded),
    MakeScriptingInternalCall("TovakEngine.Application::get_isPlaying", &Application_Get_Custom_PropIsPlaying),
    MakeScriptingInternalCall("TovakEngine.Application::get_isEditor", &Application_Get_Custom_PropIsEditor),
    MakeScriptingInternalCall("TovakEngine.Application::get_isWebPlayer", &Application_Get_Custom_PropIsWebPlayer),
    MakeScriptingInternalCall("TovakEngine.Application::get_platform", &Application_Get_Custom_PropPlatform),
    MakeScriptingInternalCall("TovakEngine.Application::CaptureScreenshot", &Application_CUSTOM_CaptureScreenshot),
    MakeScriptingInternalCall("TovakEngine.Application::get_runInBackground",
                              &Application_Get_Custom_PropRunInBackground),
    MakeScriptingInternalCall("TovakEngine.Application::set_runInBackground",
                              &Application_Set_Custom_PropRunInBackground),
    MakeScriptingInternalCall("TovakEngine.Application::DontDestroyOnLoad", &Application_CUSTOM_DontDestroyOnLoad),
    MakeScriptingInternalCall("TovakEngine.Application::get_dataPath", &Application_Get_Custom_PropDataPath),
    MakeScriptingInternalCall("TovakEngine.Application::get_streamingAssetsPath",
                              &Application_Get_Custom_PropStreamingAssetsPath),
    MakeScriptingInternalCall("TovakEngine.Application::get_persistentDataPath",
                              &Application_Get_Custom_PropPersistentDataPath),
    MakeScriptingInternalCall("TovakEngine.Application::get_temporaryCachePath",
                              &Application_Get_Custom_PropTemporaryCachePath),
    MakeScriptingInternalCall("TovakEngine.Application::get_srcValue", &Application_Get_Custom_PropSrcValue),
    MakeScriptingInternalCall("TovakEngine.Application::get_absoluteURL", &Application_Get_Custom_PropAbsoluteURL),
    MakeScriptingInternalCall("TovakEngine.Application::Internal_ExternalCall",
                              &Application_CUSTOM_Internal_ExternalCall),
    MakeScriptingInternalCall("TovakEngine.Application::get_tovakVersion", &Application_Get_Custom_PropTovakVersion),
    MakeScriptingInternalCall("TovakEngine.Application::GetBuildTovakVersion",
                              &Application_CUSTOM_GetBuildTovakVersion),
    MakeScriptingInternalCall("TovakEngine.Application::GetNumericTovakVersion",
                              &Application_CUSTOM_GetNumericTovakVersion),
    MakeScriptingInternalCall("TovakEngine.Application::get_webSecurityEnabled",
                              &Application_Get_Custom_PropWebSecurityEnabled),
    MakeScriptingInternalCall("TovakEngine.Application::get_webSecurityHostUrl",
                              &Application_Get_Custom_PropWebSecurityHostUrl),
    MakeScriptingInternalCall("TovakEngine.Application::OpenURL", &Application_CUSTOM_OpenURL),
    MakeScriptingInternalCall("TovakEngine.Application::CommitSuicide", &Application_CUSTOM_CommitSuicide),
    MakeScriptingInternalCall("TovakEngine.Application::get_targetFrameRate",
                              &Application_Get_Custom_PropTargetFrameRate),
    MakeScriptingInternalCall("TovakEngine.Application::set_targetFrameRate",
                              &Application_Set_Custom_PropTargetFrameRate),
    MakeScriptingInternalCall("TovakEngine.Application::get_systemLanguage",
                              &Application_Get_Custom_PropSystemLanguage),
    MakeScriptingInternalCall("TovakEngine.Application::SetLogCallbackDefined",
                              &Application_CUSTOM_SetLogCallbackDefined),
    MakeScriptingInternalCall("TovakEngine.Application::get_backgroundLoadingPriority",
                              &Application_Get_Custom_PropBackgroundLoadingPriority),
    MakeScriptingInternalCall("TovakEngine.Application::set_backgroundLoadingPriority",
                              &Application_Set_Custom_PropBackgroundLoadingPriority),
    MakeScriptingInternalCall("TovakEngine.Application::get_internetReachability",
                              &Application_Get_Custom_PropInternetReachability),
    MakeScriptingInternalCall("TovakEngine.Application::RequestUserAuthorization",
                              &Application_CUSTOM_RequestUserAuthorization),
    MakeScriptingInternalCall("TovakEngine.Application::HasUserAuthorization",
                              &Application_CUSTOM_HasUserAuthorization),
    MakeScriptingInternalCall("TovakEngine.Application::ReplyToUserAuthorizationRequest",
                              &Application_CUSTOM_ReplyToUserAuthorizationRequest),
    MakeScriptingInternalCall("TovakEngine.Application::GetUserAuthorizationRequestMode_Internal",
                              &Application_CUSTOM_GetUserAuthorizationRequestMode_Internal),
};
} // namespace

// Runs on whichever thread delivers the log entry. It works in a fixed order: find the managed
// method, make sure the thread is known to the runtime, build the arguments, then invoke. Looking
// up the method first avoids attaching a thread when there is nothing to call.
void LogCallbackForwarder(const std::string& message, const std::string& stackTrace, LogType type)
{
    // Both the class table and the method in it can be null, so the two cases are folded into one
    // test and the entry is dropped quietly.
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    MonoMethod* callLogCallback = common != nullptr ? common->callLogCallback : nullptr;
    if (callLogCallback == nullptr)
        return;
    // Threads the runtime already knows (the main thread, its own threads) call straight away;
    // detaching one of them afterwards would cut it off from the runtime.
    std::optional<ScriptingThreadScope> attach;
    // mono_domain_get gives the current thread's domain, and null marks a thread that has none and
    // so must be attached before it touches managed objects.
    if (mono_domain_get() == nullptr)
    {
        // Without a root domain there is no running runtime to attach to, so the entry is skipped.
        MonoDomain* root = mono_get_root_domain();
        if (root == nullptr)
            return;
        // The scope object is declared outside this block so that the attachment lasts until the
        // function returns. If it were local to the block, it would end before the strings are
        // created and the method is invoked.
        attach.emplace(root);
        if (!attach->IsAttached())
            return;
    }
    // The enum is copied into a real int because Mono takes value-type arguments by address and
    // reads them at the size the managed parameter has.
    int logType = type;
    // The strings are managed allocations, so this line must stay after the attach step. Reference
    // arguments go in as object pointers and the int as a pointer to its storage; the order has to
    // match the managed method's parameters: message, stack trace, type.
    void* arguments[] = {CreateScriptingStringFromStd(message), CreateScriptingStringFromStd(stackTrace), &logType};
    CallStaticScriptingMethod(callLogCallback, arguments);
}

std::span<const ScriptingInternalCall> GetApplicationInternalCalls()
{
    // The array converts to a span that refers to the static table, so no entries are copied and
    // the caller must not free anything.
    return kApplicationInternalCalls;
}

void RegisterApplicationInternalCalls()
{
    // Must run before managed code makes its first call to one of these methods, since that is
    // when the name is looked up.
    AddScriptingInternalCalls(kApplicationInternalCalls);
}
