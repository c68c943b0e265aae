/*
 * Keeps the state that the whole process shares behind one mutex: the registry that turns a system
 * id into its core, the default configuration and the values that tests set. RegisterCore hands
 * out ids, CoreAccess looks them up again through FindCore, and UnregisterCore drops the
 * registry's reference. Public calls ask TakeInjected for a planned result before their body runs
 * and pass their line to AppendCallLog after it; atomics beside the mutex let them skip the lock
 * when neither is in use. Two thread-local values record whether the thread is inside a callback
 * and which core it is mixing.
 */
#include "Platform/AudioKit/AudioKitCore.h"

#include <atomic>
#include <map>

namespace audiokit
{
namespace
{
struct ProcessState
{
    // No function here takes a core's lock while holding this one: FindCore has let go before
    // CoreAccess locks the core. A callback from the mixer can come here with its core already
    // locked, so the opposite nesting could deadlock.
    std::mutex mutex;
    std::map<uint32_t, std::shared_ptr<SystemCore>> systems;
    uint32_t nextId = 1;
    Config defaults;
    std::vector<std::string> callLog;
    // Method name to the code to return and the number of calls still to be answered with it.
    std::map<std::string, std::pair<Result, int>> injections;
    std::vector<test::OutputDriver> outputDrivers{test::OutputDriver{}};
    std::vector<test::RecordDriver> recordDrivers{test::RecordDriver{}};
    unsigned maxPcmRequestBytes = 16384;
};

ProcessState& State()
{
    static ProcessState state;
    return state;
}

// A depth, not a flag, so that leaving an inner scope does not end an outer one on the same
// thread.
thread_local int t_CallbackDepth = 0;

// Indexed directly by result code, so an entry's place is its meaning, and the filler texts keep
// later codes in step. The size, the entries and the limit in ErrorString must change together,
// since an entry left out at the end would be a null pointer.
const char* const kErrorTexts[96] = {
    "No errors.",
    "An internal error occurred. ",
    "The buffer is too small. ",
    "The channel was freed. ",
    "The channel could not be allocated. ",
    "This result is not used by the kit. ",
    "This result is not used by the kit. ",
    "This result is not used by the kit. ",
    "No free channel is left; every playing channel is more important. ",
    "The driver could not be opened. ",
    "The sound driver reported an error. ",
    "This result is not used by the kit. ",
    "The DSP connection is invalid. ",
    "The DSP connection would form a loop. ",
    "The DSP unit is not ready. ",
    "The DSP unit has too many inputs. ",
    "The effect is not available. ",
    "An effect cannot be used here. ",
    "The file is corrupt. ",
    "The file range lies beyond the end of the file. ",
    "The file could not be seeked. ",
    "The file could not be found. ",
    "The end of the file was reached. ",
    "The file is not in a valid state. ",
    "The file could not be opened. ",
    "Unsupported file or audio format. ",
    "This result is not used by the kit. ",
    "This result is not used by the kit. ",
    "This result is not used by the kit. ",
    "This result is not used by the kit. ",
    "This result is not used by the kit. ",
    "The output could not be initialised. ",
    "The output was not initialised. ",
    "The output device could not be used. ",
    "The output device reported an error. ",
    "The output buffer is too small. ",
    "An invalid object handle was used. ",
    "An invalid parameter was passed. ",
    "The position is out of range. ",
    "The speaker setting is invalid. ",
    "The system is already initialised. ",
    "The system is not initialised. ",
    "Memory could not be allocated. ",
    "Memory could not be allocated for the sound. ",
    "The output could not be started. ",
    "This result is not used by the kit. ",
    "This result is not used by the kit. ",
    "This result is not used by the kit. ",
    "The record driver refused the request. ",
    "The resource could not be used. ",
    "The operation is not supported. ",
    "A speaker assignment is invalid. ",
    "The object is still in use. ",
    "This result is not used by the kit. ",
    "The object is not ready yet. ",
    "The requested feature is disabled. ",
    "A version mismatch was found. ",
    "This call is not allowed inside a kit callback. ",
    "This result is not used by the kit. ",
    "The reverb instance is invalid. ",
    "This result is not used by the kit. ",
    "This result is not used by the kit. ",
    "This result is not used by the kit. ",
    "This result is not used by the kit. ",
    "This result is not used by the kit. ",
    "This result is not used by the kit. ",
    "This result is not used by the kit. ",
    "The pitch is out of range. ",
    "The priority is out of range. ",
    "The volume is out of range. ",
    "The pan is out of range. ",
    "The frequency is out of range. ",
    "The distance is out of range. ",
    "The angle is out of range. ",
    "The level is out of range. ",
    "The record position is out of range. ",
    "The buffer count is out of range. ",
    "The buffer length is out of range. ",
    "The channel count is out of range. ",
    "The sample format is out of range. ",
    "The output rate is out of range. ",
    "The resampler is out of range. ",
    "The speaker mode is out of range. ",
    "The driver index is out of range. ",
    "The listener index is out of range. ",
    "The FFT window is out of range. ",
    "The FFT size is out of range. ",
    "The wave data length is out of range. ",
    "The channel offset is out of range. ",
    "The delay type is out of range. ",
    "The parameter index is out of range. ",
    "The time unit is out of range. ",
    "The lock range is out of range. ",
    "The group would become its own parent. ",
    "The sound is already locked. ",
    "The stream is already playing. ",
};
} // namespace

const char* ErrorString(Result code)
{
    // Code 95 still reads the last entry; 96 and negative codes leave before the table is indexed.
    if (code < 0 || code > 95)
        return "Unknown error.";
    return kErrorTexts[code];
}

void SetDefaultConfig(const Config& config)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().defaults = config;
}

Config GetDefaultConfig()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().defaults;
}

std::shared_ptr<SystemCore> FindCore(uint32_t id)
{
    // The shared pointer is copied under the lock, so a core found here outlives an UnregisterCore
    // that follows; CoreAccess then checks `alive` under the core's own lock.
    std::lock_guard<std::mutex> lock(State().mutex);
    auto it = State().systems.find(id);
    return it == State().systems.end() ? nullptr : it->second;
}

uint32_t RegisterCore(const std::shared_ptr<SystemCore>& core)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    const uint32_t id = State().nextId++;
    State().systems[id] = core;
    return id;
}

void UnregisterCore(uint32_t id)
{
    // Declared outside the locked block so that a last reference is dropped after the mutex is
    // free. The core's destructor calls StopThread, which must not wait for a thread that is
    // itself waiting for this mutex.
    std::shared_ptr<SystemCore> keep;
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        auto it = State().systems.find(id);
        if (it == State().systems.end())
            return;
        keep = it->second;
        State().systems.erase(it);
    }
}

unsigned MaxPcmRequestBytes()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().maxPcmRequestBytes;
}

std::vector<test::OutputDriver> OutputDrivers()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().outputDrivers;
}

std::vector<test::RecordDriver> RecordDrivers()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().recordDrivers;
}

namespace detail
{
std::atomic<bool> callLogOn{false};
// Counts method names with an injection, not calls left, and changes only together with the map,
// under the mutex.
std::atomic<int> injectionCount{0};
thread_local constinit SystemCore* heldCore = nullptr;
} // namespace detail

CallbackScope::CallbackScope()
{
    ++t_CallbackDepth;
}

CallbackScope::~CallbackScope()
{
    --t_CallbackDepth;
}

bool CallbackScope::Active()
{
    return t_CallbackDepth > 0;
}

// The old value is kept so that nested scopes bring back the outer core as they unwind.
HeldCoreScope::HeldCoreScope(SystemCore* core) : previous(detail::heldCore)
{
    detail::heldCore = core;
}

HeldCoreScope::~HeldCoreScope()
{
    detail::heldCore = previous;
}


bool TakeInjected(const char* method, Result* code)
{
    // Read without the lock so that an ordinary call costs one atomic load. The map is still
    // searched under the lock, since the pending injection may be for another method or already
    // used up by another thread.
    if (detail::injectionCount.load(std::memory_order_relaxed) == 0)
        return false;
    std::lock_guard<std::mutex> lock(State().mutex);
    auto it = State().injections.find(method);
    if (it == State().injections.end())
        return false;
    *code = it->second.first;
    // With a count of 2, the first call leaves 1 and the second leaves 0, which removes the entry
    // and lets the method run normally from the third call on.
    if (--it->second.second <= 0)
    {
        State().injections.erase(it);
        detail::injectionCount.fetch_sub(1);
    }
    return true;
}

void AppendCallLog(const char* method, const std::string& args, Result code)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().callLog.push_back(std::string(method) + "(" + args + ") = " + std::to_string(code));
}

namespace test
{
void EnableCallLog(bool enable)
{
    detail::callLogOn.store(enable);
}

std::vector<std::string> TakeCallLog()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    std::vector<std::string> log;
    log.swap(State().callLog);
    return log;
}

void InjectResult(const std::string& method, Result code, int count)
{
    if (count <= 0)
        return;
    std::lock_guard<std::mutex> lock(State().mutex);
    // Has to look before the insertion below, or the name would be found each time. A second
    // injection for the same method replaces its code and count and leaves the counter alone.
    if (State().injections.find(method) == State().injections.end())
        detail::injectionCount.fetch_add(1);
    State().injections[method] = {code, count};
}

void ClearInjectedResults()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().injections.clear();
    detail::injectionCount.store(0);
}

void SetOutputDrivers(const std::vector<OutputDriver>& drivers)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().outputDrivers = drivers;
}

void SetRecordDrivers(const std::vector<RecordDriver>& drivers)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().recordDrivers = drivers;
}

void SetMaxPcmRequestBytes(unsigned bytes)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    // Zero selects the default, which ProcessState and Reset spell out as well.
    State().maxPcmRequestBytes = bytes ? bytes : 16384;
}

void TriggerDeviceListChange(System* system)
{
    if (!system)
        return;
    CoreAccess access(system->core()->id);
    if (access.core)
        access.core->deviceListChanged = true;
}

DriverOptions GetDriverOptions(System* system)
{
    if (!system)
        return {};
    CoreAccess access(system->core()->id);
    return access.core ? access.core->options : DriverOptions{};
}

void Reset()
{
    // Logging goes off first so that calls made afterwards add nothing to the log just emptied.
    // Systems and the default configuration stay as they are.
    EnableCallLog(false);
    TakeCallLog();
    ClearInjectedResults();
    SetOutputDrivers({OutputDriver{}});
    SetRecordDrivers({RecordDriver{}});
    SetMaxPcmRequestBytes(16384);
}
} // namespace test
} // namespace audiokit
