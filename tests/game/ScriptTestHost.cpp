// TovakScriptTestHost: the player, run on a virtual clock with a stepped audio mix, plus the calls
// of the game-tests assembly's `TovakGameTests.Host`: scripted touches and keys delivered at the
// start of the next frame, a queue of values the random calls hand out before the seeded
// sequence, the editor flag, the command line and the end of the run.
//
//   TovakScriptTestHost --bundle DIR --tests CLASS[,CLASS] [--test NAME] [player options...]
#include "Classes/AppController.h"
#include "Classes/PlayerMain.h"
#include "game/plugins/PluginEntryPoints.h"
#include "game/plugins/TovakAdMob.h"
#include "Platform/AudioKit/AudioKitConfig.h"
#include "Platform/StoreKit/PaymentQueue.h"
#include "Platform/Device/SimulatedTouch.h"
#include "Platform/UIKit/SimulatedApplication.h"
#include "Platform/UIKit/SimulatedDevice.h"
#include "Platform/UIKit/URLOpening.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/ExportGenerated/RandomBindings.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "TestSupport/LoopbackHttpServer.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace
{
// Runs game tests inside the player by feeding it scripted input and answers. main splits the
// command line, registers the host functions as internal calls and passes BeginFrame to the player
// as its frame hook. Touch and key calls only queue events; BeginFrame takes the queue, delivers
// it and then mixes the audio that the elapsed time is worth. The two random calls use up
// s_RandomQueue before they turn to the engine. A mistake found along the way is parked in
// s_Failure, because it can surface in a frame or a random call with no way to report it, and
// stays there until the script takes it.
struct TouchEvent
{
    // The script's own number for the finger, used as the key into s_Fingers.
    int finger;
    int phase; // the managed TouchPhase: began, moved, stationary, ended, cancelled
    float x;
    float y;
};
struct KeyEvent
{
    int code;
    bool down;
};

// The whole command line, program name and host options included.
std::vector<std::string> s_Arguments;
// Touches and keys share one queue so that they are delivered in the order the script made them.
std::vector<std::variant<TouchEvent, KeyEvent>> s_PendingInput;
// The fingers now down: an entry is added when a touch begins and erased when it ends or is
// cancelled. The touch objects are not owned here.
std::map<int, const SimulatedTouch*> s_Fingers;
// The type of each value is kept, so an int queued for a float call, or the reverse, is reported
// and not converted.
std::deque<std::variant<int, float>> s_RandomQueue;
// A single slot: a second failure before the script takes the first one replaces it.
std::string s_Failure;
bool s_Editor = false;
int s_Platform = 8;
// Negative until the first mix, which then starts counting from its own time and not from zero.
double s_LastMixTime = -1.0;
// Samples owed but not yet mixed. After a mix less than one block is left, and it carries over to
// the next frame.
double s_PendingSamples = 0.0;

// Virtual time from the application's run loop, or 0 while there is no application.
double Now()
{
    SimulatedApplication* application = GetSharedApplication();
    return application != nullptr ? application->GetRunLoop().GetTime() : 0.0;
}

// Turns the script's finger number into the screen's touch object and passes the phase on. Ending
// or cancelling a finger that is not down does nothing.
void DeliverTouch(const TouchEvent& event, double now)
{
    SimulatedTouchScreen& screen = GetSimulatedTouchScreen();
    const auto held = s_Fingers.find(event.finger);
    const SimulatedTouch* touch = held != s_Fingers.end() ? held->second : nullptr;
    switch (event.phase)
    {
    case 0:
        if (touch != nullptr)
        {
            // The first touch stays held and unchanged; only the failure is recorded.
            s_Failure = "finger " + std::to_string(event.finger) + " touched down twice";
            return;
        }
        // If the screen gives no touch the finger is not recorded, so its later end is ignored
        // too.
        if (const SimulatedTouch* began = screen.Begin(event.x, event.y, now))
            s_Fingers[event.finger] = began;
        return;
    case 1:
        screen.Move(touch, event.x, event.y, now);
        return;
    case 2:
        screen.Stay(touch, now);
        return;
    // Takes phases 3 and 4 and also any unknown value: 3 ends the touch, everything else cancels
    // it.
    default:
        if (touch == nullptr)
            return;
        // Only the map entry goes; the pointer was copied above and is still used below.
        s_Fingers.erase(held);
        if (event.phase == 3)
            screen.End(touch, now);
        else
            screen.Cancel(touch, now);
        return;
    }
}

// The audio of the virtual time since the last frame, in whole blocks.
void MixElapsedAudio(double now)
{
    AudioManager* audio = GetAudioManagerPtr();
    audiokit::System* system = audio != nullptr ? audio->GetAudioKitSystem() : nullptr;
    if (system == nullptr)
        return;
    if (s_LastMixTime < 0.0)
        s_LastMixTime = now;
    int rate = 0;
    unsigned length = 0;
    int count = 0;
    // Leaving here keeps s_LastMixTime as it is, so the time that passed is counted once the
    // format can be read.
    if (system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr) != audiokit::kResultOk ||
        system->getDSPBufferSize(&length, &count) != audiokit::kResultOk || rate <= 0 || length == 0)
        return;
    // At a rate of 24000 with blocks of 1024, a frame of 1/30 s adds 800 samples: the first frame
    // mixes nothing, the second has 1600, mixes one block and keeps 576.
    s_PendingSamples += (now - s_LastMixTime) * rate;
    s_LastMixTime = now;
    const int blocks = static_cast<int>(std::floor(s_PendingSamples / length));
    if (blocks <= 0)
        return;
    s_PendingSamples -= static_cast<double>(blocks) * length;
    audiokit::test::Mix(system, blocks);
}

// Input goes in before audio, and everything delivered in one frame carries the same time.
void BeginFrame()
{
    const double now = Now();
    std::vector<std::variant<TouchEvent, KeyEvent>> input;
    // The swap empties the queue first, so an event queued during delivery waits for the next
    // frame and cannot disturb the loop.
    input.swap(s_PendingInput);
    for (const auto& event : input)
    {
        // A key event that finds no input manager is dropped, not kept for later.
        if (const TouchEvent* touch = std::get_if<TouchEvent>(&event))
            DeliverTouch(*touch, now);
        else if (InputManager* manager = GetInputManagerPtr())
            manager->SetKeyState(std::get<KeyEvent>(event).code, std::get<KeyEvent>(event).down);
    }
    MixElapsedAudio(now);
}

// Finds an engine random function by its exact name. The cast is unchecked, so Function must match
// the real signature, and the callers use the result untested, so the name must be in the table.
template <typename Function>
Function EngineCall(const char* name)
{
    for (const ScriptingInternalCall& call : GetRandomInternalCalls())
        if (std::string(call.name) == name)
            return reinterpret_cast<Function>(const_cast<void*>(call.function));
    return nullptr;
}

void Host_Touch(int finger, int phase, float x, float y)
{
    s_PendingInput.emplace_back(TouchEvent{finger, phase, x, y});
}

void Host_Key(int code, MonoBoolean down)
{
    s_PendingInput.emplace_back(KeyEvent{code, down != 0});
}

// The value is an offset from the minimum, not the result: 2 queued for a range of 5 to 10 gives
// 7.
void Host_QueueInt(int value)
{
    s_RandomQueue.emplace_back(value);
}

// The value is a fraction of the range: 0.25 queued for a range of 2 to 6 gives 3.
void Host_QueueFloat(float value)
{
    s_RandomQueue.emplace_back(value);
}

// Values left in the queue would otherwise go to whichever random call comes next.
void Host_ClearQueue()
{
    s_RandomQueue.clear();
}

void Host_SetEditor(MonoBoolean editor)
{
    s_Editor = editor != 0;
}

// Answers the engine's own property from s_Editor, so a test can switch it while running.
MonoBoolean Application_IsEditor()
{
    return s_Editor ? 1 : 0;
}

void Host_SetPlatform(int platform)
{
    s_Platform = platform;
}

int Application_Platform()
{
    return s_Platform;
}

// Includes the options that main holds back from the player, so the script can read its test
// selection here.
MonoArray* Host_Arguments()
{
    return CreateScriptingStringArray(s_Arguments);
}

// The failure a host call found since the last call (a bad queued value), or null.
MonoString* Host_TakeFailure()
{
    if (s_Failure.empty())
        return nullptr;
    // The managed string is made before the text is cleared, and clearing means each failure is
    // handed over once.
    MonoString* text = CreateScriptingStringFromStd(s_Failure);
    s_Failure.clear();
    return text;
}

// A clean run quits as the game's own quit does (status 0); a failed one ends with status 1.
void Host_End(int failures)
{
    // Writes out buffered test output before the run is asked to end.
    std::fflush(stdout);
    if (failures != 0)
        RequestShellExit(1);
    else if (InputManager* input = GetInputManagerPtr())
        input->QuitApplication();
}

// An empty or reversed range goes straight to the engine and takes nothing from the queue. A bad
// queued value is used up, recorded as a failure and answered with min, so the script can carry on
// until the failure is taken.
int Random_RangeInt(int min, int max)
{
    if (min < max && !s_RandomQueue.empty())
    {
        const std::variant<int, float> front = s_RandomQueue.front();
        s_RandomQueue.pop_front();
        // Widened first because the difference may not fit an int: from -2000000000 to 2000000000
        // the span is 4000000000.
        const long long span = static_cast<long long>(max) - min;
        // The maximum is excluded: for 5 to 10 the span is 5, so 4 gives 9 and 5 is refused. The
        // pointer is into the local copy, so the pop above does not affect it.
        if (const int* k = std::get_if<int>(&front); k != nullptr && *k >= 0 && *k < span)
            return min + *k;
        s_Failure = std::holds_alternative<int>(front)
                        ? "queued int " + std::to_string(std::get<int>(front)) + " is outside 0.." +
                              std::to_string(span - 1) + " of Random.Range(" + std::to_string(min) + ", " +
                              std::to_string(max) + ")"
                        : "queued a float where Random.Range(" + std::to_string(min) + ", " + std::to_string(max) +
                              ") takes an int";
        return min;
    }
    // Looked up once, on the first call that needs it. A queued value never gets here, so it does
    // not advance the engine's sequence.
    static const auto engine = EngineCall<int (*)(int, int)>("TovakEngine.Random::RandomRangeInt");
    return engine(min, max);
}

float Random_Range(float min, float max)
{
    if (min < max && !s_RandomQueue.empty())
    {
        const std::variant<int, float> front = s_RandomQueue.front();
        s_RandomQueue.pop_front();
        // Both ends are allowed, unlike the int call. A NaN fails the comparisons and is refused.
        if (const float* f = std::get_if<float>(&front); f != nullptr && *f >= 0.0f && *f <= 1.0f)
            return min + *f * (max - min);
        s_Failure = std::holds_alternative<float>(front)
                        ? "queued float " + std::to_string(std::get<float>(front)) + " is outside 0..1"
                        : "queued an int where Random.Range(" + std::to_string(min) + ", " + std::to_string(max) +
                              ") takes a float";
        return min;
    }
    static const auto engine = EngineCall<float (*)(float, float)>("TovakEngine.Random::Range");
    return engine(min, max);
}

// The tests' web service: a loopback server on 127.0.0.1 (any free port), started and stopped by
// the test that uses it.
std::unique_ptr<LoopbackHttpServer> s_Server;

// Returns the server's base address, or an empty string with the reason left in s_Failure.
MonoString* Host_StartServer()
{
    // A server still running from before is destroyed by this assignment, once the new one has
    // been constructed.
    s_Server = std::make_unique<LoopbackHttpServer>();
    if (!s_Server->Start())
    {
        // The error text must be read before the reset destroys the server that holds it.
        s_Failure = "the loopback server did not start: " + s_Server->Error();
        s_Server.reset();
        return CreateScriptingStringFromStd("");
    }
    return CreateScriptingStringFromStd(s_Server->Url(""));
}

// Harmless without a server. Requests must be read before this, since they are held by the server.
void Host_StopServer()
{
    s_Server.reset();
}

// One answer queued for the path (the last repeats); a declared length above the body's cuts it
// short, a held answer waits for ReleaseAnswer.
void Host_QueueAnswer(MonoString* path, int status, MonoString* body, int declaredLength, MonoBoolean held)
{
    // Without a server the answer is dropped and no failure is recorded.
    if (s_Server == nullptr)
        return;
    LoopbackHttpServer::Route route;
    route.status = status;
    route.body = ScriptingStringToUTF8(body);
    route.declaredLength = declaredLength;
    route.held = held != 0;
    s_Server->QueueRoute(ScriptingStringToUTF8(path), route);
}

// The same with a body of bytes (a picture), sent whole.
void Host_QueueAnswerBytes(MonoString* path, int status, MonoArray* body, MonoBoolean held)
{
    if (s_Server == nullptr)
        return;
    LoopbackHttpServer::Route route;
    route.status = status;
    // The length is passed along, so zero bytes inside the picture are kept; a null array leaves
    // the body empty.
    if (body != nullptr)
        route.body.assign(mono_array_addr_with_size(body, 1, 0), mono_array_length(body));
    route.declaredLength = -1;
    route.held = held != 0;
    s_Server->QueueRoute(ScriptingStringToUTF8(path), route);
}

// The simulated device's reachability flags (0: no network).
void Host_SetReachability(int flags)
{
    // The record is copied, changed and written back whole, so its other fields keep their values.
    SimulatedDeviceRecord device = GetSimulatedDevice();
    device.reachabilityReadable = true;
    device.reachabilityFlags = static_cast<uint32_t>(flags);
    SetSimulatedDevice(device);
}

// The address the game last asked the platform to open ("" for none), and forgetting it.
MonoString* Host_LastOpenedURL()
{
    return CreateScriptingStringFromStd(GetLastOpenedURL());
}

void Host_ClearOpenedURL()
{
    ClearLastOpenedURL();
}

void Host_ReleaseAnswer(MonoString* path)
{
    if (s_Server != nullptr)
        s_Server->Release(ScriptingStringToUTF8(path));
}

// Each request as "METHOD TARGET", its headers one a line, an empty line and the body.
MonoArray* Host_Requests()
{
    // Without a server the result is an empty array, not null.
    std::vector<std::string> requests;
    if (s_Server != nullptr)
        for (const LoopbackHttpServer::Request& request : s_Server->Requests())
        {
            std::string text = request.method + " " + request.target + "\n";
            for (const auto& [name, value] : request.headers)
                text += name + ": " + value + "\n";
            // Each header line already ends in a newline, so this one makes the empty line before
            // the body, with or without headers.
            requests.push_back(text + "\n" + request.body);
        }
    return CreateScriptingStringArray(requests);
}

// The payment service starts over with the script's text; the parse error, or null.
MonoString* Host_ConfigureStore(MonoString* text)
{
    storekit::StoreScript script;
    std::string error;
    // A script that does not parse returns before configure, so the payment queue keeps its
    // earlier setup.
    if (!storekit::ParseStoreScript(ScriptingStringToUTF8(text), script, error))
        return CreateScriptingStringFromStd(error);
    storekit::PaymentQueue::defaultQueue().configure(script);
    return nullptr;
}

// The store entries called since the last call, in order (see SetStoreCallObserverForTests).
std::vector<std::string> s_StoreCalls;

void RecordStoreCall(const char* call)
{
    // Stores a copy of the text, so the pointer need only last for this call.
    s_StoreCalls.emplace_back(call);
}

MonoArray* Host_StoreCalls()
{
    // The array is built before the list is cleared, so each call is reported once.
    MonoArray* calls = CreateScriptingStringArray(s_StoreCalls);
    s_StoreCalls.clear();
    return calls;
}

MonoBoolean Host_StoreIsOpen()
{
    return GetTovakStore() != nullptr;
}

// The banner's frame origin and hidden flag (1 hidden), or null without a banner.
MonoArray* Host_BannerState()
{
    TovakAdMob* adMob = GetTovakAdMob();
    if (adMob == nullptr || adMob->banner() == nullptr)
        return nullptr;
    const SimulatedRect frame = adMob->banner()->GetFrame();
    // The script reads these by position: x, y, then hidden.
    const float values[] = {frame.x, frame.y, adMob->banner()->hidden ? 1.0f : 0.0f};
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_single_class(), 3);
    for (int i = 0; i < 3; ++i)
        mono_array_set(array, float, i, values[i]);
    return array;
}

// The options of the host alone; the rest go to the player.
bool IsHostOption(const std::string& argument)
{
    // Both options take a value, and main skips the argument after them. An option without a value
    // would need its own handling there.
    return argument == "--tests" || argument == "--test";
}
} // namespace

int main(int argc, char** argv)
{
    // Holds pointers to the original argument strings, not copies.
    std::vector<char*> playerArguments;
    for (int i = 0; i < argc; ++i)
    {
        s_Arguments.emplace_back(argv[i]);
        // The program name at index 0 is never taken for an option.
        if (i > 0 && IsHostOption(argv[i]))
        {
            // The value is skipped with its option: from "host --bundle D --tests A -x" the player
            // gets "host --bundle D -x". An option at the very end has no value to take.
            if (i + 1 < argc)
                s_Arguments.emplace_back(argv[++i]);
            continue;
        }
        playerArguments.push_back(argv[i]);
    }
    // Ends the list with a null pointer, as argv itself ends.
    playerArguments.push_back(nullptr);

    // Set before the player starts, so store calls made during startup are recorded too.
    SetStoreCallObserverForTests(&RecordStoreCall);
    PlayerHostProfile profile;
    profile.virtualClock = true;
    profile.steppedAudio = true;
    profile.frameHook = &BeginFrame;
    // Functions are bound by name alone, so each one's parameters and return type must match its
    // managed declaration. The last four carry engine names and answer in place of the engine's
    // own functions.
    profile.internalCalls = {
        MakeScriptingInternalCall("TovakGameTests.Host::Touch", &Host_Touch),
        MakeScriptingInternalCall("TovakGameTests.Host::Key", &Host_Key),
        MakeScriptingInternalCall("TovakGameTests.Host::QueueInt", &Host_QueueInt),
        MakeScriptingInternalCall("TovakGameTests.Host::QueueFloat", &Host_QueueFloat),
        MakeScriptingInternalCall("TovakGameTests.Host::ClearQueue", &Host_ClearQueue),
        MakeScriptingInternalCall("TovakGameTests.Host::SetEditor", &Host_SetEditor),
        MakeScriptingInternalCall("TovakGameTests.Host::SetPlatform", &Host_SetPlatform),
        MakeScriptingInternalCall("TovakGameTests.Host::Arguments", &Host_Arguments),
        MakeScriptingInternalCall("TovakGameTests.Host::TakeFailure", &Host_TakeFailure),
        MakeScriptingInternalCall("TovakGameTests.Host::End", &Host_End),
        MakeScriptingInternalCall("TovakGameTests.Host::StartServer", &Host_StartServer),
        MakeScriptingInternalCall("TovakGameTests.Host::StopServer", &Host_StopServer),
        MakeScriptingInternalCall("TovakGameTests.Host::QueueAnswer", &Host_QueueAnswer),
        MakeScriptingInternalCall("TovakGameTests.Host::ReleaseAnswer", &Host_ReleaseAnswer),
        MakeScriptingInternalCall("TovakGameTests.Host::QueueAnswerBytes", &Host_QueueAnswerBytes),
        MakeScriptingInternalCall("TovakGameTests.Host::SetReachability", &Host_SetReachability),
        MakeScriptingInternalCall("TovakGameTests.Host::LastOpenedURL", &Host_LastOpenedURL),
        MakeScriptingInternalCall("TovakGameTests.Host::ClearOpenedURL", &Host_ClearOpenedURL),
        MakeScriptingInternalCall("TovakGameTests.Host::Requests", &Host_Requests),
        MakeScriptingInternalCall("TovakGameTests.Host::ConfigureStore", &Host_ConfigureStore),
        MakeScriptingInternalCall("TovakGameTests.Host::StoreIsOpen", &Host_StoreIsOpen),
        MakeScriptingInternalCall("TovakGameTests.Host::StoreCalls", &Host_StoreCalls),
        MakeScriptingInternalCall("TovakGameTests.Host::BannerState", &Host_BannerState),
        MakeScriptingInternalCall("TovakEngine.Application::get_isEditor", &Application_IsEditor),
        MakeScriptingInternalCall("TovakEngine.Application::get_platform", &Application_Platform),
        MakeScriptingInternalCall("TovakEngine.Random::RandomRangeInt", &Random_RangeInt),
        MakeScriptingInternalCall("TovakEngine.Random::Range", &Random_Range),
    };
    // The closing null is not counted: four arguments make a list of five, and 4 is passed.
    return PlayerMain(static_cast<int>(playerArguments.size()) - 1, playerArguments.data(), profile);
}
