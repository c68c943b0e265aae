#include "Classes/PlayerMain.h"

#include "Classes/AppController.h"
#include "Classes/PlayerCommandLine.h"
#include "Classes/PlayerEngineSteps.h"
#include "Classes/RegisterMonoModules.h"
#include "Platform/Ads/AdBannerView.h"
#include "Platform/AudioKit/AudioKitConfig.h"
#include "Platform/GLES/GLESContext.h"
#include "Platform/StoreKit/PaymentQueue.h"
#include "Platform/Foundation/PlatformFolders.h"
#include "Platform/GLES/GLESPlatform.h"
#include "Platform/UIKit/InputScript.h"
#include "Platform/UIKit/MainBundle.h"
#include "Platform/UIKit/SimulatedApplication.h"
#include "Platform/UIKit/SimulatedDevice.h"
#include "Platform/UIKit/UserDefaults.h"
#include "Runtime/ExportGenerated/RandomBindings.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Math/RandomGenerator.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "PlatformDependent/iPhonePlayer/PlayerEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/PlayerStartup.h"
#include "Runtime/Utilities/LogAssert.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{
std::string ExecutableFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return ".";
    const std::string executable(path, static_cast<size_t>(length));
    const size_t slash = executable.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : executable.substr(0, slash));
}

bool IsRegularFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The engine resolves its data paths against the bundle, so a relative one is taken against the
// working folder the player was started in.
std::string AbsoluteBundlePath(const std::string& path)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error)
        return path;
    std::string text = absolute.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// Opening a FIFO here and closing it again would end its reader before the mix starts, and
// the audio kit's own open would then wait for a reader for ever: a FIFO is opened once, by the
// kit, and only checked here.
bool CanWriteAudioFile(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode))
        return access(path.c_str(), W_OK) == 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    return std::fclose(file) == 0;
}

// The mix is lost from here on: the run ends, with the line naming the file.
void EndOnAudioFileFailure(const char* message)
{
    std::fprintf(stderr, "TovakPlayer: %s\n", message);
    RequestShellExit(1);
}

void ConfigureDevice(const PlayerOptions& options)
{
    SimulatedDeviceRecord device = GetSimulatedDevice();
    device.screenWidth = static_cast<float>(options.screenWidth);
    device.screenHeight = static_cast<float>(options.screenHeight);
    device.screenScale = options.screenScale;
    if (!options.device.empty())
        SetSimulatedHardware(device, options.device);
    device.systemVersion = options.ios;
    SetSimulatedDevice(device);
}

double RunLoopSeconds()
{
    SimulatedApplication* application = GetSharedApplication();
    return application != nullptr ? application->GetRunLoop().GetTime() : 0.0;
}

// --frame-time: the clock is the frames begun times the step, so a slow frame changes nothing.
struct SteppedClock
{
    double step = 0.0;
    long framesBegun = 0;
    void (*hostFrameHook)() = nullptr;
};

SteppedClock& GetSteppedClock()
{
    static SteppedClock clock;
    return clock;
}

double SteppedClockSeconds()
{
    const SteppedClock& clock = GetSteppedClock();
    return static_cast<double>(clock.framesBegun) * clock.step;
}

void BeginSteppedFrame()
{
    SteppedClock& clock = GetSteppedClock();
    ++clock.framesBegun;
    if (clock.hostFrameHook != nullptr)
        clock.hostFrameHook();
}
} // namespace

int PlayerMain(int argc, char** argv, const PlayerHostProfile& profile)
{
    PlayerOptions options;
    std::string error;
    if (!ParsePlayerCommandLine(argc, argv, options, error))
    {
        std::fprintf(stderr, "TovakPlayer: %s\n", error.c_str());
        return 2;
    }
    if (options.help)
    {
        std::fputs(PlayerUsageText(), stdout);
        return 0;
    }
    // A malformed script is a bad command line too: it ends the player before anything starts.
    InputScript script;
    if (!options.input.empty() && !script.Load(options.input, error))
    {
        std::fprintf(stderr, "TovakPlayer: %s\n", error.c_str());
        return 2;
    }
    // So is a bad store script: one line naming the file and the line.
    storekit::StoreScript store;
    if (!options.store.empty() && !storekit::LoadStoreScript(options.store, store, error))
    {
        std::fprintf(stderr, "TovakPlayer: %s\n", error.c_str());
        return 2;
    }
    storekit::PaymentQueue::defaultQueue().configure(store);
    ads::AdsConfig adsConfig;
    ads::ParseAdsOption(options.ads, adsConfig);
    ads::ConfigureAds(adsConfig);
    if (!options.capture.empty())
    {
        std::error_code failure;
        std::filesystem::create_directories(options.capture, failure);
        if (!std::filesystem::is_directory(options.capture, failure))
        {
            std::fprintf(stderr, "TovakPlayer: cannot create the capture folder '%s'\n", options.capture.c_str());
            return 2;
        }
        SetPresentCaptureSeries(options.capture, options.captureEvery);
    }
    // Tests and captures that must not depend on how long frames take run on a fixed step.
    if (const char* rate = std::getenv("TOVAK_FIXED_FRAME_RATE"); rate != nullptr && *rate != '\0')
    {
        char* end = nullptr;
        const long value = std::strtol(rate, &end, 10);
        if (*end != '\0' || value < 1 || value > 1000)
        {
            std::fprintf(stderr, "TovakPlayer: TOVAK_FIXED_FRAME_RATE must be a whole number from 1 to 1000, not '%s'\n",
                         rate);
            return 2;
        }
        SetPlayerFixedFrameRate(static_cast<int>(value));
    }
    // The audio kit mixes in real time; with --audio-wav its mix goes to that file. The file is
    // tried here so a path that cannot be written ends the player before anything starts.
    audiokit::Config audio;
    audio.mode = profile.steppedAudio ? audiokit::MixMode::Stepped : audiokit::MixMode::Realtime;
    if (!options.audioWav.empty())
    {
        if (!CanWriteAudioFile(options.audioWav))
        {
            std::fprintf(stderr, "TovakPlayer: cannot write audio file '%s'\n", options.audioWav.c_str());
            return 2;
        }
        audio.sink = audiokit::SinkKind::Wav;
        audio.wavPath = options.audioWav;
        audio.onWavFailure = &EndOnAudioFileFailure;
    }
    audiokit::SetDefaultConfig(audio);
    const std::string bundle = options.bundle.empty() ? ExecutableFolder() : AbsoluteBundlePath(options.bundle);
    ConfigureDevice(options);
    OpenMainBundle(bundle);
    SetApplicationBundlePath(bundle);
    if (!options.prefs.empty())
        SetStandardUserDefaultsPath(options.prefs);

    // Checked before the scripting runtime or the engine start, so a bundle without data ends
    // cleanly instead of half way through start-up.
    if (!IsRegularFile(JoinBundlePath(JoinBundlePath(bundle, "Data"), "mainData")))
    {
        ConsolePrintf("No mainData file was found, quitting player!\n");
        return 1;
    }

    SetRequestedGLESAPI(options.gles);
    SetShellFrameLimit(options.frames);
    SetShellInputScript(script);
    RegisterScriptingModules();
    static const char kRegistrationMark = 0;
    ConsolePrintf("-> registered mono modules %p\n", static_cast<const void*>(&kRegistrationMark));
    InstallPlayerEngineSteps();
    SetExtraInternalCalls(profile.internalCalls);
    const bool steppedClock = options.frameTime > 0.0;
    if (steppedClock)
    {
        SteppedClock& clock = GetSteppedClock();
        clock.step = options.frameTime;
        clock.hostFrameHook = profile.frameHook;
        SetShellFrameHook(&BeginSteppedFrame);
        TimeManager::SetDefaultClockFunction(&SteppedClockSeconds);
        TimeManager::SetDefaultFrameStep(options.frameTime);
        // A load that ended on whichever frame its thread finished would make the run follow the
        // machine again.
        PreloadManager::SetDefaultCompleteEachFrame(true);
    }
    else
    {
        SetShellFrameHook(profile.frameHook);
        if (profile.virtualClock)
        {
            TimeManager::SetDefaultClockFunction(&RunLoopSeconds);
            // Virtual frames cost next to nothing: a load left to its thread would end after as
            // many of them as the machine's load allows.
            PreloadManager::SetDefaultCompleteEachFrame(true);
        }
    }
    // Set once here: the scripts' generator is not seeded again before the first level.
    if (options.seedGiven)
        GetScriptingRandomGenerator().SetSeed(static_cast<uint32_t>(options.seed));
    RegisterAppControllerClass();
    const int status = ApplicationMain(argc, argv, "AppController",
                                       profile.virtualClock || steppedClock ? SimulatedRunLoop::kVirtualClock
                                                                            : SimulatedRunLoop::kRealClock);
    // A start-up that failed before the first context may leave the driver still loading.
    EndGLESDisplayWarmUp();
    // A failure found while shutting down comes after the terminate callback chose its status.
    return status == 0 ? GetRequestedShellExit() : status;
}
