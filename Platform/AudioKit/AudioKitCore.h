#pragma once

// The kit's inside: one SystemCore per system, its object tables and the mixer. Only the kit's
// own sources include this.

#include "Platform/AudioKit/AudioDecoder.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/AudioKitConfig.h"
#include "Platform/AudioKit/DSPUnit.h"
#include "Platform/AudioKit/WavWriter.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace audiokit
{
constexpr uint32_t kNoSlot = ~0u;

struct SoundObject
{
    unsigned mode = 0;
    PcmFormat format;
    float defaultFrequency = 44100;
    float defaultVolume = 1;
    float defaultPan = 0;
    int defaultPriority = 128;
    bool stream = false;
    bool compressed = false;
    // Sample: decoded frames in format.format. Compressed sample: its own copy of the encoded bytes.
    std::vector<uint8_t> data;
    // Sample: the frames as floats, which the mixer reads (kept in step by unlock and recording).
    std::vector<float> mixData;
    // Stream: the one decoder, read while playing.
    std::unique_ptr<Decoder> decoder;
    int suggestedType = 0;
    bool mpegSearch = false;
    bool raw = false;
    RawLayout rawLayout;
    void* userData = nullptr;
    HandleId streamChannel;
    unsigned memoryBytes = 0;

    // Brings the float copy in line with `bytes` bytes of the data from `offset`.
    void RefreshMixData(size_t offset, size_t bytes);
};

struct ChannelObject
{
    uint32_t generation = 1;
    bool live = false;
    uint32_t sound = kNoSlot;
    uint32_t dsp = kNoSlot;
    uint32_t group = kNoSlot;
    bool paused = false;
    bool mute = false;
    float volume = 1;
    float frequency = 44100;
    float pan = 0;
    int priority = 128;
    unsigned mode = 0;
    double position = 0;
    bool delayed = false;
    uint64_t delayClock = 0;
    Vector position3D, velocity3D;
    float minDistance = 1, maxDistance = 10000;
    float panLevel = 1, spread = 0, dopplerLevel = 1;
    void* userData = nullptr;
    uint64_t order = 0;
    bool ended = false;
    // Streams and compressed samples play from a window of decoded frames at virtual indices.
    std::unique_ptr<Decoder> ownDecoder;
    std::vector<float> window;
    uint64_t windowStart = 0;
    size_t windowCount = 0;
    bool decoderEnded = false;
    // What it added to its group in the last kMaxWaveFrames frames.
    std::vector<float> history;
    size_t historyAt = 0;
};

struct GroupObject
{
    std::string name;
    uint32_t parent = kNoSlot;
    float volume = 1;
    std::vector<uint32_t> chain;
    std::vector<float> buffer;
    std::vector<float> history;
    size_t historyAt = 0;
};

enum class DSPPlace
{
    None,
    Group,
    Channel,
};

struct DSPObject
{
    int type = 0; // 0: custom
    DSPDescription description;
    std::unique_ptr<DSPUnit> unit;
    bool bypass = false;
    void* userData = nullptr;
    DSPPlace place = DSPPlace::None;
    uint32_t placeSlot = kNoSlot;
};

struct ReverbObject
{
    Vector position;
    float minDistance = 0, maxDistance = 0;
    ReverbProperties properties;
    bool active = true;
    DelayLineReverb unit;
};

struct Recording
{
    bool active = false;
    uint32_t sound = kNoSlot;
    bool loop = false;
    uint64_t position = 0;
    uint64_t carry = 0;
    uint64_t phase = 0;
    float sineFrequency = 0;
    float sineAmplitude = 0;
};

// Objects in numbered slots; a slot's generation moves on when its object ends.
template <class T>
struct SlotTable
{
    struct Entry
    {
        uint32_t generation = 1;
        std::unique_ptr<T> object;
    };
    std::vector<Entry> entries;

    uint32_t Add(std::unique_ptr<T> object)
    {
        for (size_t i = 0; i < entries.size(); ++i)
            if (!entries[i].object)
            {
                entries[i].object = std::move(object);
                return static_cast<uint32_t>(i);
            }
        entries.push_back({1, std::move(object)});
        return static_cast<uint32_t>(entries.size() - 1);
    }
    T* Get(const HandleId& id, uint32_t system)
    {
        if (id.system != system || id.slot >= entries.size())
            return nullptr;
        Entry& e = entries[id.slot];
        return e.object && e.generation == id.generation ? e.object.get() : nullptr;
    }
    T* At(uint32_t slot) { return slot < entries.size() ? entries[slot].object.get() : nullptr; }
    HandleId Id(uint32_t slot, uint32_t system) const { return {system, slot, entries[slot].generation}; }
    void Remove(uint32_t slot)
    {
        entries[slot].object.reset();
        ++entries[slot].generation;
    }
};

struct SystemCore
{
    std::recursive_mutex mutex;
    uint32_t id = 0;
    System* owner = nullptr;
    bool alive = true;
    Config config;

    // Configuration.
    int output = 0;
    int driver = 0;
    int speakerMode = kSpeakerModeStereo;
    int rate = 44100;
    int format = kFormatPcm16;
    int outputChannelsSetting = 0;
    int maxInputChannels = 6;
    int resampler = 1;
    unsigned dspLength = 1024;
    int dspCount = 4;
    unsigned streamBufferSize = 16384;
    unsigned streamBufferUnit = kTimeUnitPcmBytes;
    SystemCallback callback = nullptr;
    RolloffCallback rolloff = nullptr;
    float dopplerScale = 1, distanceFactor = 1, rolloffScale = 1;
    Vector listenerPosition, listenerVelocity, listenerForward{0, 0, 1}, listenerUp{0, 1, 0};
    DriverOptions options;
    bool deviceListChanged = false;

    // Running state.
    bool initialised = false;
    int outputChannels = 2;
    uint64_t clock = 0;
    uint64_t playOrder = 0;
    uint32_t master = kNoSlot;
    SlotTable<SoundObject> sounds;
    std::vector<ChannelObject> channels;
    SlotTable<GroupObject> groups;
    SlotTable<DSPObject> dsps;
    SlotTable<ReverbObject> reverbs;
    std::vector<Recording> recordings;

    // Mixer scratch, sized at init.
    std::vector<float> scratchIn, scratchOut, frame;
    std::vector<uint8_t> decodeBytes;

    // Sinks.
    std::vector<float> capture;
    WavFileWriter wav;
    bool wavOpened = false;

    // The mixer thread and the stream thread (Realtime, Stepped). Before each block the mixer
    // has the stream thread read what the streams need, so file and PCM callbacks run there.
    std::thread thread;
    std::thread streamThread;
    std::mutex threadMutex;
    std::condition_variable threadWake, threadDone, streamWake, streamDone;
    bool threadQuit = false;
    uint64_t stepsRequested = 0, stepsDone = 0;
    uint64_t streamReadsRequested = 0, streamReadsDone = 0;
    // The call System::callOnMixerThread hands over, one at a time.
    void (*threadCall)(void*) = nullptr;
    void* threadCallData = nullptr;
    bool threadCallRunning = false;
    uint64_t threadCallsDone = 0;

    // One block; `readStreams` does the stream reads first (Inline: no stream thread).
    void MixBlock(bool readStreams);
    void ReadStreams();
    void RunStreamReads(std::unique_lock<std::mutex>& lock);
    void MixGroup(uint32_t slot, bool isMaster);
    void MixChannel(ChannelObject& channel, uint32_t index, float* out);
    void FillWindow(ChannelObject& channel, uint32_t index, double step);
    void EndChannel(uint32_t index);
    void AdvanceRecordings();
    void StartThread();
    void StopThread();
    // The mixer thread's side: runs the handed-over call, threadMutex held on entry and exit.
    void RunThreadCall(std::unique_lock<std::mutex>& lock);
    Result CallOnThread(void (*call)(void*), void* data);
    // A system never released (a process that exits without shutting down) still ends its
    // threads, so that the process-wide table can be destroyed at exit.
    ~SystemCore() { StopThread(); }
    uint32_t ChannelGroupOf(uint32_t slot);
    bool IsAncestor(uint32_t ancestor, uint32_t slot);
    void DetachDSP(DSPObject& dsp, uint32_t slot);
    Channel ChannelHandle(uint32_t index) const { return Channel{HandleId{id, index, channels[index].generation}}; }
};

// Process-wide state of the kit: systems by id, the default configuration, test controls.
std::shared_ptr<SystemCore> FindCore(uint32_t id);
uint32_t RegisterCore(const std::shared_ptr<SystemCore>& core);
void UnregisterCore(uint32_t id);
unsigned MaxPcmRequestBytes();
std::vector<test::OutputDriver> OutputDrivers();
std::vector<test::RecordDriver> RecordDrivers();

// Calls into the engine run inside this scope: System::close/release refuse there.
struct CallbackScope
{
    CallbackScope();
    ~CallbackScope();
    static bool Active();
};

namespace detail
{
extern std::atomic<bool> callLogOn;
extern std::atomic<int> injectionCount;
extern thread_local constinit SystemCore* heldCore;
} // namespace detail

// The core whose block the calling thread mixes, lock held; null elsewhere. Calls the mixer
// makes back into the engine reach the core through it without a lookup or a lock.
inline SystemCore* HeldCore()
{
    return detail::heldCore;
}
struct HeldCoreScope
{
    explicit HeldCoreScope(SystemCore* core);
    ~HeldCoreScope();
    HeldCoreScope(const HeldCoreScope&) = delete;
    HeldCoreScope& operator=(const HeldCoreScope&) = delete;
    SystemCore* previous;
};

// Call log and injected results.
inline bool CallLogEnabled()
{
    return detail::callLogOn.load(std::memory_order_relaxed);
}
inline bool InjectionsPending()
{
    return detail::injectionCount.load(std::memory_order_relaxed) != 0;
}
bool TakeInjected(const char* method, Result* code);
void AppendCallLog(const char* method, const std::string& args, Result code);

inline std::string FormatArg(int v) { return std::to_string(v); }
inline std::string FormatArg(unsigned v) { return std::to_string(v); }
inline std::string FormatArg(float v)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(v));
    return text;
}
inline std::string FormatArg(bool v) { return v ? "true" : "false"; }
inline std::string FormatArg(const char* v) { return v ? std::string("\"") + v + "\"" : "null"; }
inline std::string FormatArg(const void* v) { return v ? "ptr" : "null"; }
inline std::string FormatArg(const HandleId& v) { return "#" + std::to_string(v.slot); }
template <class H>
auto FormatArg(const H& handle) -> decltype(handle.id, std::string())
{
    return FormatArg(handle.id);
}

inline std::string FormatArgs() { return {}; }
template <class A, class... Rest>
std::string FormatArgs(const A& first, const Rest&... rest)
{
    std::string text = FormatArg(first);
    ((text += ", " + FormatArg(rest)), ...);
    return text;
}

class CallRecord
{
public:
    CallRecord(const char* method, std::string args) : m_Method(method), m_Args(std::move(args)) {}
    Result Done(Result code)
    {
        if (CallLogEnabled())
            AppendCallLog(m_Method, m_Args, code);
        return code;
    }

private:
    const char* m_Method;
    std::string m_Args;
};

// Every public call: its log line, an injected result, then the body.
#define AUDIOKIT_CALL(method, ...)                                                                        \
    ::audiokit::CallRecord callRecord_(method, ::audiokit::CallLogEnabled() ? ::audiokit::FormatArgs(__VA_ARGS__) : std::string()); \
    if (::audiokit::Result injected_; ::audiokit::TakeInjected(method, &injected_))                       \
        return callRecord_.Done(injected_);                                                               \
    return callRecord_.Done([&]() -> ::audiokit::Result

#define AUDIOKIT_END ());

// The core of a handle's system, locked; null (and unlocked) when the system is gone.
struct CoreAccess
{
    std::shared_ptr<SystemCore> core;
    std::unique_lock<std::recursive_mutex> lock;
    explicit CoreAccess(uint32_t id) : core(FindCore(id))
    {
        if (!core)
            return;
        lock = std::unique_lock<std::recursive_mutex>(core->mutex);
        if (!core->alive)
        {
            lock.unlock();
            core.reset();
        }
    }
};
} // namespace audiokit
