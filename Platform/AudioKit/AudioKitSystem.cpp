/*
 * Implements the methods of System, the handle through which a caller configures, starts, feeds
 * and shuts down one audio engine. A method looks up the SystemCore behind the handle, holds its
 * lock for the call, checks its arguments and then reads or changes the core, whose tables of
 * sounds, groups, DSPs, reverbs and channels hold the state that the mixer works on. Settings such
 * as output, speaker mode, software format and DSP buffer size must be set before init, which
 * sizes the mix buffers from them; creating or playing objects needs init first. close ends
 * playback but keeps sounds and DSPs, while release also destroys the core and the System itself.
 * User callbacks run inside a CallbackScope, which lets close, release and callOnMixerThread
 * refuse to run from within one.
 */
#include "Platform/AudioKit/AudioKitCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace audiokit
{
namespace
{
// Gives the channel count used when setSoftwareFormat left the output channels at 0.
// setSpeakerMode accepts 0 to 7, so an accepted mode without a case of its own falls back to 2.
int ChannelsForSpeakerMode(int mode, int)
{
    switch (mode)
    {
    case kSpeakerModeRaw: return 2; // raw without an explicit output channel count
    case kSpeakerModeMono: return 1;
    case kSpeakerModeStereo: return 2;
    case kSpeakerModeQuad: return 4;
    case kSpeakerModeSurround: return 5;
    case kSpeakerMode5Point1: return 6;
    case kSpeakerMode7Point1: return 8;
    default: return 2;
    }
}

// A user sound read through the PCM callbacks; buffers are zeroed before each request, and a
// request is at most MaxPcmRequestBytes.
class UserPcmDecoder final : public Decoder
{
public:
    // Keeps the Sound handle because both callbacks receive it as their first argument. The base
    // class's m_Format supplies the frame size and the total length that Read and SeekFrame work
    // with.
    UserPcmDecoder(const PcmFormat& format, PcmReadCallback read, PcmSetPositionCallback setPosition, Sound sound)
        : m_Read(read), m_SetPosition(setPosition), m_Sound(sound)
    {
        m_Format = format;
    }
    // Fills the buffer in chunks by calling the user's read callback, up to the declared length of
    // the sound. With 100 frames left and 256 requested, it delivers 100, sets got to 100 and
    // returns kResultEndOfFile. A read that ends exactly on the last frame still returns
    // kResultOk; the next one gives 0 frames and end of file.
    Result Read(void* buffer, unsigned frames, unsigned* got) override
    {
        // This cannot wrap below zero: SeekFrame refuses positions past the end, and Read advances
        // by no more than what is left.
        const uint64_t left = m_Format.frames - m_Position;
        const unsigned count = static_cast<unsigned>(std::min<uint64_t>(frames, left));
        const size_t frameBytes = static_cast<size_t>(FrameBytes());
        // Rounds the request limit down to whole frames so that a callback is not handed part of a
        // frame. With a limit of 16384 bytes and 6-byte frames this gives 2730 frames, or 16380
        // bytes. The outer max keeps it at one frame or more; a result of 0 would make the loop
        // below run forever.
        const size_t maxBytes = std::max<size_t>(frameBytes, MaxPcmRequestBytes() / frameBytes * frameBytes);
        uint8_t* out = static_cast<uint8_t*>(buffer);
        size_t remaining = count * frameBytes;
        while (remaining)
        {
            const size_t bytes = std::min(remaining, maxBytes);
            // Zeroing first means that a missing callback, or one that writes less than it was
            // asked for, leaves zeros and not stale memory.
            std::memset(out, 0, bytes);
            if (m_Read)
            {
                CallbackScope scope;
                m_Read(m_Sound, out, static_cast<unsigned>(bytes));
            }
            out += bytes;
            remaining -= bytes;
        }
        m_Position += count;
        *got = count;
        // A short count is the sole sign of the end, so callers must use got even when the result
        // is not kResultOk.
        return count < frames ? kResultEndOfFile : kResultOk;
    }
    // Moves the read position and then tells the user's callback, so that its own source can
    // follow. Seeking to exactly the frame count is allowed and makes the next Read report end of
    // file; anything beyond fails and leaves the position as it was.
    Result SeekFrame(uint64_t frame) override
    {
        if (frame > m_Format.frames)
            return kResultSeekFailed;
        m_Position = frame;
        if (m_SetPosition)
        {
            CallbackScope scope;
            m_SetPosition(m_Sound, 0, static_cast<unsigned>(frame), kTimeUnitPcm);
        }
        return kResultOk;
    }

private:
    PcmReadCallback m_Read;
    PcmSetPositionCallback m_SetPosition;
    Sound m_Sound;
    uint64_t m_Position = 0;
};

} // namespace

// Builds a core with the default configuration and a System that points to it, then registers the
// core so that later calls can find it by id. The output pointer is written last, so a failed call
// leaves it alone. The caller ends the pair with System::release, which deletes the System.
Result System_Create(System** system)
{
    AUDIOKIT_CALL("System_Create", static_cast<const void*>(system))
    {
        if (!system)
            return kResultInvalidParam;
        auto core = std::make_shared<SystemCore>();
        core->config = GetDefaultConfig();
        System* created = new System();
        // The System holds a plain pointer, not a share of the core. The registration below must
        // therefore keep the core alive once the local shared_ptr goes out of scope.
        created->m_Core = core.get();
        core->owner = created;
        core->id = RegisterCore(core);
        *system = created;
        return kResultOk;
    }
    AUDIOKIT_END
}

// ---- configuration ----

#define AUDIOKIT_SYSTEM_ACCESS                 \
    CoreAccess access(m_Core ? m_Core->id : 0); \
    if (!access.core)                          \
        return kResultInvalidHandle;           \
    SystemCore& core = *access.core; \
    (void)core;

// Must follow AUDIOKIT_SYSTEM_ACCESS, which declares `core`. It guards settings that init turns
// into buffer sizes or an opened output, and which would no longer match those if changed
// afterwards.
#define AUDIOKIT_BEFORE_INIT               \
    if (core.initialised)                  \
        return kResultAlreadyInitialised;

Result System::setOutput(int output)
{
    AUDIOKIT_CALL("System::setOutput", output)
    {
        AUDIOKIT_SYSTEM_ACCESS
        AUDIOKIT_BEFORE_INIT
        if (output < 0 || output > 16)
            return kResultInvalidParam;
        core.output = output;
        // A driver index has meaning only within one output's list, so changing the output goes
        // back to the first driver. Index 3 of a device list, for example, does not exist in the
        // no-sound list, which has one entry.
        core.driver = 0;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result System::getOutput(int* output)
{
    AUDIOKIT_CALL("System::getOutput", static_cast<const void*>(output))
    {
        AUDIOKIT_SYSTEM_ACCESS
        if (!output)
            return kResultInvalidParam;
        *output = core.output;
        return kResultOk;
    }
    AUDIOKIT_END
}

namespace
{
// The drivers of the current output: the no-sound output has one pseudo driver.
std::vector<test::OutputDriver> DriversOf(const SystemCore& core)
{
    if (core.output == kOutputTypeNoSound)
    {
        test::OutputDriver none;
        none.name = "No sound";
        none.caps = 0;
        none.speakerMode = kSpeakerModeStereo;
        return {none};
    }
    return OutputDrivers();
}
} // namespace

// The list is built again on each call, so the count follows devices that come and go. For the
// no-sound output it is 1.
Result System::getNumDrivers(int* count)
{
    AUDIOKIT_CALL("System::getNumDrivers", static_cast<const void*>(count))
    {
        AUDIOKIT_SYSTEM_ACCESS
        if (!count)
            return kResultInvalidParam;
        *count = static_cast<int>(DriversOf(core).size());
        return kResultOk;
    }
    AUDIOKIT_END
}

// Copies the driver's name into the caller's buffer. A null name or a length below 1 skips the
// copy but still returns kResultOk, so a caller can use this just to test an id.
Result System::getDriverInfo(int id, char* name, int length, void* guid)
{
    AUDIOKIT_CALL("System::getDriverInfo", id, static_cast<const void*>(name), length, guid)
    {
        AUDIOKIT_SYSTEM_ACCESS
        const auto drivers = DriversOf(core);
        if (id < 0 || id >= static_cast<int>(drivers.size()))
            return kResultInvalidParam;
        if (name && length > 0)
        {
            // Leaves room for the terminator and cuts longer names. With length 4, "No sound"
            // becomes "No " and a zero byte.
            const size_t n = std::min(drivers[static_cast<size_t>(id)].name.size(), static_cast<size_t>(length - 1));
            std::memcpy(name, drivers[static_cast<size_t>(id)].name.data(), n);
            name[n] = 0;
        }
        return kResultOk;
    }
    AUDIOKIT_END
}

// Each output pointer may be null, in which case that value is skipped. An id outside the current
// list is refused before anything is written.
Result System::getDriverCaps(int id, int* caps, int* minFrequency, int* maxFrequency, int* speakerMode)
{
    AUDIOKIT_CALL("System::getDriverCaps", id, static_cast<const void*>(caps))
    {
        AUDIOKIT_SYSTEM_ACCESS
        const auto drivers = DriversOf(core);
        if (id < 0 || id >= static_cast<int>(drivers.size()))
            return kResultInvalidParam;
        const test::OutputDriver& d = drivers[static_cast<size_t>(id)];
        if (caps)
            *caps = d.caps;
        if (minFrequency)
            *minFrequency = d.minFrequency;
        if (maxFrequency)
            *maxFrequency = d.maxFrequency;
        if (speakerMode)
            *speakerMode = d.speakerMode;
        return kResultOk;
    }
    AUDIOKIT_END
}

// Accepts -1 as a request for the default driver, and may be called both before and after init.
// The id is checked against the list of the output selected now, so setOutput has to come first.
Result System::setDriver(int id)
{
    AUDIOKIT_CALL("System::setDriver", id)
    {
        AUDIOKIT_SYSTEM_ACCESS
        const auto drivers = DriversOf(core);
        if (id < -1 || id >= static_cast<int>(drivers.size()))
            return kResultInvalidParam;
        // Turns -1 into 0, so getDriver reports 0 after setDriver(-1).
        core.driver = std::max(0, id);
        return kResultOk;
    }
    AUDIOKIT_END
}

Result System::getDriver(int* id)
{
    AUDIOKIT_CALL("System::getDriver", static_cast<const void*>(id))
    {
        AUDIOKIT_SYSTEM_ACCESS
        if (!id)
            return kResultInvalidParam;
        *id = core.driver;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result System::setSpeakerMode(int mode)
{
    AUDIOKIT_CALL("System::setSpeakerMode", mode)
    {
        AUDIOKIT_SYSTEM_ACCESS
        AUDIOKIT_BEFORE_INIT
        if (mode < 0 || mode > 7)
            return kResultInvalidParam;
        core.speakerMode = mode;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result System::getSpeakerMode(int* mode)
{
    AUDIOKIT_CALL("System::getSpeakerMode", static_cast<const void*>(mode))
    {
        AUDIOKIT_SYSTEM_ACCESS
        if (!mode)
            return kResultInvalidParam;
        *mode = core.speakerMode;
        return kResultOk;
    }
    AUDIOKIT_END
}

// Checks all five values before storing the first, so a refused call leaves the earlier format
// whole. An outputChannels of 0 is valid and means that the count comes from the speaker mode.
Result System::setSoftwareFormat(int rate, int format, int outputChannels, int maxInputChannels, int resampler)
{
    AUDIOKIT_CALL("System::setSoftwareFormat", rate, format, outputChannels, maxInputChannels, resampler)
    {
        AUDIOKIT_SYSTEM_ACCESS
        AUDIOKIT_BEFORE_INIT
        if (rate < 8000 || rate > 192000 || format < 1 || format > 5 || outputChannels < 0 || outputChannels > 8 ||
            maxInputChannels < 1 || maxInputChannels > 16 || resampler < 0 || resampler > 3)
            return kResultInvalidParam;
        core.rate = rate;
        core.format = format;
        core.outputChannelsSetting = outputChannels;
        core.maxInputChannels = maxInputChannels;
        core.resampler = resampler;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result System::getSoftwareFormat(int* rate, int* format, int* outputChannels, int* maxInputChannels, int* resampler, int* bits)
{
    AUDIOKIT_CALL("System::getSoftwareFormat")
    {
        AUDIOKIT_SYSTEM_ACCESS
        if (rate)
            *rate = core.rate;
        if (format)
            *format = core.format;
        // Reports the count that init would use, not the raw setting. With a setting of 0 and 5.1
        // speakers the caller sees 6.
        if (outputChannels)
            *outputChannels = core.outputChannelsSetting ? core.outputChannelsSetting : ChannelsForSpeakerMode(core.speakerMode, core.format);
        if (maxInputChannels)
            *maxInputChannels = core.maxInputChannels;
        if (resampler)
            *resampler = core.resampler;
        // The bit depth is derived from the sample format: 2 bytes per sample gives 16.
        if (bits)
            *bits = BytesPerSample(core.format) * 8;
        return kResultOk;
    }
    AUDIOKIT_END
}

// The length is in frames per block and must be a multiple of 64 from 64 to 8192. 1024 passes,
// while 1000 is refused because 1000 % 64 is 40. Both values stay fixed after init, since the
// scratch and group buffers are sized from the length.
Result System::setDSPBufferSize(unsigned length, int count)
{
    AUDIOKIT_CALL("System::setDSPBufferSize", length, count)
    {
        AUDIOKIT_SYSTEM_ACCESS
        AUDIOKIT_BEFORE_INIT
        if (length < 64 || length > 8192 || length % 64 != 0 || count < 2 || count > 16)
            return kResultInvalidParam;
        core.dspLength = length;
        core.dspCount = count;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result System::getDSPBufferSize(unsigned* length, int* count)
{
    AUDIOKIT_CALL("System::getDSPBufferSize")
    {
        AUDIOKIT_SYSTEM_ACCESS
        if (length)
            *length = core.dspLength;
        if (count)
            *count = core.dspCount;
        return kResultOk;
    }
    AUDIOKIT_END
}

// Takes a size in milliseconds, PCM frames or PCM bytes and stores it with its unit, unconverted.
// Unlike the DSP buffer size it can be changed after init.
Result System::setStreamBufferSize(unsigned size, unsigned unit)
{
    AUDIOKIT_CALL("System::setStreamBufferSize", size, unit)
    {
        AUDIOKIT_SYSTEM_ACCESS
        if (size == 0 || (unit != kTimeUnitMs && unit != kTimeUnitPcm && unit != kTimeUnitPcmBytes))
            return kResultInvalidParam;
        core.streamBufferSize = size;
        core.streamBufferUnit = unit;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result System::getStreamBufferSize(unsigned* size, unsigned* unit)
{
    AUDIOKIT_CALL("System::getStreamBufferSize")
    {
        AUDIOKIT_SYSTEM_ACCESS
        if (size)
            *size = core.streamBufferSize;
        if (unit)
            *unit = core.streamBufferUnit;
        return kResultOk;
    }
    AUDIOKIT_END
}

// Replaces the previous callback; null turns notification off, because update tests the pointer
// before calling it.
Result System::setCallback(SystemCallback callback)
{
    AUDIOKIT_CALL("System::setCallback", reinterpret_cast<const void*>(callback))
    {
        AUDIOKIT_SYSTEM_ACCESS
        core.callback = callback;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result System::set3DRolloffCallback(RolloffCallback callback)
{
    AUDIOKIT_CALL("System::set3DRolloffCallback", reinterpret_cast<const void*>(callback))
    {
        AUDIOKIT_SYSTEM_ACCESS
        core.rolloff = callback;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result System::set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    AUDIOKIT_CALL("System::set3DSettings", dopplerScale, distanceFactor, rolloffScale)
    {
        // The comparisons below are written in negated form so that NaN is refused as well: NaN >=
        // 0 is false, and its negation rejects the call. The distance factor must be above zero,
        // while the other two may be zero.
        AUDIOKIT_SYSTEM_ACCESS
        if (!(dopplerScale >= 0) || !(distanceFactor > 0) || !(rolloffScale >= 0))
            return kResultInvalidParam;
        core.dopplerScale = dopplerScale;
        core.distanceFactor = distanceFactor;
        core.rolloffScale = rolloffScale;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result System::get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale)
{
    AUDIOKIT_CALL("System::get3DSettings")
    {
        AUDIOKIT_SYSTEM_ACCESS
        if (dopplerScale)
            *dopplerScale = core.dopplerScale;
        if (distanceFactor)
            *distanceFactor = core.distanceFactor;
        if (rolloffScale)
            *rolloffScale = core.rolloffScale;
        return kResultOk;
    }
    AUDIOKIT_END
}

// There is one listener, so its index must be 0. A null vector leaves that attribute unchanged,
// which lets a caller update the position alone.
Result System::set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity, const Vector* forward, const Vector* up)
{
    AUDIOKIT_CALL("System::set3DListenerAttributes", listener)
    {
        AUDIOKIT_SYSTEM_ACCESS
        if (listener != 0)
            return kResultInvalidParam;
        if (position)
            core.listenerPosition = *position;
        if (velocity)
            core.listenerVelocity = *velocity;
        if (forward)
            core.listenerForward = *forward;
        if (up)
            core.listenerUp = *up;
        return kResultOk;
    }
    AUDIOKIT_END
}

// ---- lifecycle ----

Result System::init(int maxChannels, unsigned flags, void* driverOptions)
{
    // Sizes the mixing state from the settings, creates the master group and starts the mixer
    // thread unless the mode is Inline. The order matters: the channel count is settled first
    // because the buffers depend on it, and `initialised` is set after everything else is ready.
    AUDIOKIT_CALL("System::init", maxChannels, flags, static_cast<const void*>(driverOptions))
    {
        AUDIOKIT_SYSTEM_ACCESS
        AUDIOKIT_BEFORE_INIT
        if (maxChannels < 1 || maxChannels > 4093)
            return kResultInvalidParam;
        // With no driver to open, init fails here, before any state has been touched.
        if (DriversOf(core).empty())
            return kResultOutputInit;
        // The options are copied into the core, and a null pointer gives default options.
        core.options = driverOptions ? *static_cast<const DriverOptions*>(driverOptions) : DriverOptions{};
        core.outputChannels = core.outputChannelsSetting ? core.outputChannelsSetting : ChannelsForSpeakerMode(core.speakerMode, core.format);
        const int c = core.outputChannels;
        // The number of floats in one mixed block, all channels together. A length of 1024 frames
        // with 2 channels gives 2048.
        const size_t block = static_cast<size_t>(core.dspLength) * static_cast<size_t>(c);
        core.channels.clear();
        // A channel's history ring is made when the channel first plays: most of them never do,
        // and making every ring here would write megabytes before the first sound.
        core.channels.resize(static_cast<size_t>(maxChannels));
        core.scratchIn.assign(block * 2 + static_cast<size_t>(kMaxMixChannels) * core.dspLength, 0.0f);
        core.scratchOut.assign(block * 2 + static_cast<size_t>(kMaxMixChannels) * core.dspLength, 0.0f);
        core.frame.assign(16, 0.0f);
        core.decodeBytes.assign(4096 * 8 * 4, 0);
        auto master = std::make_unique<GroupObject>();
        master->name = "master";
        master->buffer.assign(block, 0.0f);
        master->history.assign(static_cast<size_t>(kMaxWaveFrames) * static_cast<size_t>(c), 0.0f);
        // The master group has to exist before any channel or group is made: new channels are
        // assigned to core.master and new groups take it as their parent.
        core.master = core.groups.Add(std::move(master));
        core.clock = 0;
        // One entry for each record driver present now. A driver that appears later has an id
        // beyond this array, which is why the recording calls check against its size too.
        core.recordings.assign(RecordDrivers().size(), Recording{});
        // DSPs outlive close, so ones from an earlier run may still be in the table. Their slots
        // would refer to channels or groups that no longer exist, so each starts out detached.
        for (uint32_t i = 0; i < core.dsps.entries.size(); ++i)
            if (DSPObject* dsp = core.dsps.At(i))
            {
                dsp->place = DSPPlace::None;
                dsp->placeSlot = kNoSlot;
            }
        // CloseCore leaves wavOpened set, so an init that follows a close does not open the output
        // file again.
        if (core.config.sink == SinkKind::Wav && !core.wavOpened)
        {
            core.wav.SetFailureCallback(core.config.onWavFailure);
            if (!core.wav.Open(core.config.wavPath, c, core.rate))
                return kResultOutputInit;
            core.wavOpened = true;
        }
        // Set before the thread starts, so that the mixer finds an initialised core from its first
        // block.
        core.initialised = true;
        if (core.config.mode != MixMode::Inline)
            core.StartThread();
        return kResultOk;
    }
    AUDIOKIT_END
}

namespace
{
// Stops mixing and ends every channel and group; sounds, DSPs (detached) and reverbs stay.
void CloseCore(SystemCore& core, std::unique_lock<std::recursive_mutex>& lock)
{
    // Makes a second close harmless, and lets release call this for a system that was never
    // initialised.
    if (!core.initialised)
        return;
    core.initialised = false;
    // The mixer thread takes this lock for each block, so waiting for it to stop while holding the
    // lock could deadlock. The caller must hold the lock on entry and has it again on return.
    lock.unlock();
    core.StopThread();
    lock.lock();
    // Live channels are ended one by one while sounds, groups and DSPs still exist, before the
    // array is cleared.
    for (uint32_t i = 0; i < core.channels.size(); ++i)
        if (core.channels[i].live)
            core.EndChannel(i);
    core.channels.clear();
    for (uint32_t i = 0; i < core.groups.entries.size(); ++i)
        if (core.groups.At(i))
            core.groups.Remove(i);
    core.master = kNoSlot;
    for (uint32_t i = 0; i < core.dsps.entries.size(); ++i)
        if (DSPObject* dsp = core.dsps.At(i))
        {
            dsp->place = DSPPlace::None;
            dsp->placeSlot = kNoSlot;
        }
    for (Recording& r : core.recordings)
        r.active = false;
    core.wav.Finish();
}
} // namespace

// Returns the system to its state before init, so settings can be changed and init called again.
// It is refused inside a callback, since the mixer thread would otherwise have to wait for itself
// to stop. Sound handles stay valid; channel and group handles do not.
Result System::close()
{
    AUDIOKIT_CALL("System::close")
    {
        AUDIOKIT_SYSTEM_ACCESS
        if (CallbackScope::Active())
            return kResultInsideCallback;
        CloseCore(core, access.lock);
        return kResultOk;
    }
    AUDIOKIT_END
}

// Closes the system, frees its sounds, removes the core from the registry and deletes this object.
// After kResultOk the System pointer must not be used again. When called inside a callback it is
// refused and nothing is changed.
Result System::release()
{
    AUDIOKIT_CALL("System::release")
    {
        // Declared outside the inner block so that the core, and with it the mutex, outlives
        // `access`. Otherwise the lock could be released on a core that has already been
        // destroyed.
        std::shared_ptr<SystemCore> keep;
        {
            AUDIOKIT_SYSTEM_ACCESS
            if (CallbackScope::Active())
                return kResultInsideCallback;
            CloseCore(core, access.lock);
            core.wav.Close();
            core.alive = false;
            for (uint32_t i = 0; i < core.sounds.entries.size(); ++i)
                if (core.sounds.At(i))
                    core.sounds.Remove(i);
            keep = access.core;
        }
        // Runs after the inner block has given up the core's lock. From here on the id no longer
        // leads to a core, and `keep` holds it until this function ends.
        UnregisterCore(keep->id);
        keep->owner = nullptr;
        delete this;
        return kResultOk;
    }
    AUDIOKIT_END
}

// Delivers pending notifications on the caller's thread, so it has to be called regularly for the
// system callback to hear of device changes. Several changes between two updates become a single
// call.
Result System::update()
{
    AUDIOKIT_CALL("System::update")
    {
        AUDIOKIT_SYSTEM_ACCESS
        if (core.deviceListChanged)
        {
            // Cleared before the callback runs, so a change that arrives during it is kept for the
            // next update. It is cleared even when no callback is set, so one installed later does
            // not hear of old changes.
            core.deviceListChanged = false;
            if (core.callback)
            {
                CallbackScope scope;
                core.callback(this, kSystemCallbackDeviceListChanged, nullptr, nullptr);
            }
        }
        return kResultOk;
    }
    AUDIOKIT_END
}

// ---- objects ----

Result System::createSound(const char* nameOrData, unsigned mode, CreateSoundInfo* info, Sound* sound)
{
    // Opens a sound in three stages: reserve a slot, build a decoder from user callbacks, memory
    // or a file, then keep the data as a stream, a compressed sample or decoded samples. The
    // output handle is written only on success. The name is passed on as text here only when it is
    // a file name, since memory data need not end in a zero byte.
    AUDIOKIT_CALL("System::createSound", nameOrData && !(mode & (kModeOpenMemory | kModeOpenUser)) && !(info && info->useropen) ? nameOrData : static_cast<const char*>(nullptr), mode, static_cast<const void*>(info))
    {
        AUDIOKIT_SYSTEM_ACCESS
        if (!sound)
            return kResultInvalidParam;
        if (!core.initialised)
            return kResultNotInitialised;
        // The size field must match exactly, which catches a caller that forgot to fill it in
        // before any other field is read.
        if (info && info->cbsize != kCreateSoundInfoSize)
            return kResultInvalidParam;
        const CreateSoundInfo none{};
        const CreateSoundInfo& ex = info ? *info : none;
        auto object = std::make_unique<SoundObject>();
        object->mode = mode;
        object->stream = (mode & kModeCreateStream) != 0;
        // Streaming wins when both flags are given, so a sound is not both a stream and
        // compressed.
        object->compressed = !object->stream && (mode & kModeCreateCompressedSample) != 0;
        object->suggestedType = ex.suggestedsoundtype;
        object->mpegSearch = (mode & kModeMpegSearch) != 0;
        object->userData = ex.userdata;
        // The slot is taken before anything is decoded because the user's PCM callbacks need the
        // sound's handle, and they already run during this call.
        const uint32_t slot = core.sounds.Add(std::move(object));
        SoundObject& s = *core.sounds.At(slot);
        const Sound handle{core.sounds.Id(slot, core.id)};
        // Frees the reserved slot and passes the error through. Each failure after this point must
        // go through it, or a half-built sound would stay in the table. The reference s is dead
        // once it has run.
        auto fail = [&](Result r) {
            core.sounds.Remove(slot);
            return r;
        };

        std::unique_ptr<Decoder> decoder;
        if (mode & kModeOpenUser)
        {
            PcmFormat format{kSoundTypeUnknown, ex.format ? ex.format : kFormatPcm16, ex.numchannels, ex.defaultfrequency, 0};
            if (BytesPerSample(format.format) == 0 || format.channels < 1 || format.channels > 8 || format.frequency <= 0)
                return fail(kResultInvalidParam);
            // The length is in bytes, and a partial frame at the end is dropped: 176400 bytes of
            // 16-bit stereo give 176400 / 4 = 44100 frames. The checks above rule out a division
            // by zero.
            format.frames = ex.length / static_cast<unsigned>(format.channels * BytesPerSample(format.format));
            if (format.frames == 0)
                return fail(kResultInvalidParam);
            // There are no encoded bytes to keep for a user sound, so a request for a compressed
            // sample becomes an ordinary decoded one.
            s.compressed = false;
            // The callbacks get this handle before the caller does: unless the sound is a stream,
            // the decoding further down calls them before createSound returns.
            decoder = std::make_unique<UserPcmDecoder>(format, ex.pcmreadcallback, ex.pcmsetposcallback, handle);
        }
        else
        {
            if (!nameOrData && !ex.useropen)
                return fail(kResultInvalidParam);
            std::unique_ptr<ByteSource> source;
            // File callbacks take precedence over the memory flag and the file system. The name is
            // handed on for them to interpret and may be null here.
            if (ex.useropen)
            {
                FileCallbacks callbacks{ex.useropen, ex.userclose, ex.userread, ex.userseek};
                CallbackScope scope;
                const Result r = MakeCallbackSource(callbacks, nameOrData, ex.fileoffset, ex.length, &source);
                if (r != kResultOk)
                    return fail(r);
            }
            else if (mode & kModeOpenMemory)
            {
                if (ex.length == 0)
                    return fail(kResultInvalidParam);
                const uint8_t* bytes = reinterpret_cast<const uint8_t*>(nameOrData);
                // No copy is made for a stream: the source gets the caller's own pointer, so the
                // bytes must stay valid for as long as the stream is in use.
                if (s.stream)
                    source = MakeMemorySource(bytes, ex.length);
                else
                {
                    // Samples and compressed samples copy the bytes, so the caller may free them.
                    s.data.assign(bytes, bytes + ex.length);
                    source = MakeMemorySource(s.data.data(), s.data.size());
                }
            }
            else
            {
                std::FILE* file = std::fopen(nameOrData, "rb");
                if (!file)
                    return fail(kResultFileNotFound);
                const Result r = MakeFileSource(file, ex.fileoffset, ex.length, &source);
                if (r != kResultOk)
                    return fail(r);
            }
            // A compressed sample from a file or callbacks is read into memory in full, because
            // playSound opens a new decoder on s.data each time. Memory input already sits in
            // s.data and skips this.
            if (s.compressed && s.data.empty())
            {
                const uint64_t size = source->Size();
                // The limit of 1 << 30 is 1073741824 bytes, and it is tested before the resize so
                // that a huge reported size does not become a huge allocation.
                if (size > (1u << 30))
                    return fail(kResultFormat);
                s.data.resize(static_cast<size_t>(size));
                size_t got = 0;
                CallbackScope scope;
                const Result r = source->Read(s.data.data(), s.data.size(), &got);
                if (r == kResultNotReady)
                    return fail(kResultNotReady);
                // Trims the buffer to the bytes that arrived. The new source is made after this,
                // so its pointer and size match the final contents.
                s.data.resize(got);
                source = MakeMemorySource(s.data.data(), s.data.size());
            }
            RawLayout raw{ex.format, ex.numchannels, ex.defaultfrequency};
            // The raw layout is kept with the sound because raw data does not describe itself;
            // playSound needs the same layout to open the bytes again.
            s.raw = (mode & kModeOpenRaw) != 0;
            s.rawLayout = raw;
            CallbackScope scope;
            const Result r = OpenDecoder(std::move(source), ex.suggestedsoundtype, s.mpegSearch, (mode & kModeOpenRaw) ? &raw : nullptr, &decoder);
            // kResultNotReady is passed on so that the caller can tell a source that is still
            // waiting from bad data; other failures become kResultFormat.
            if (r != kResultOk)
                return fail(r == kResultNotReady ? kResultNotReady : kResultFormat);
        }
        s.format = decoder->Format();
        // The suggested type fills in when the decoder cannot name one. User sounds keep the
        // unknown type.
        if (s.format.type == kSoundTypeUnknown && !(mode & kModeOpenUser))
            s.format.type = ex.suggestedsoundtype;
        s.defaultFrequency = static_cast<float>(s.format.frequency);
        // A stream keeps its one open decoder and decodes while playing, which is why it can play
        // on just one channel at a time.
        if (s.stream)
        {
            s.decoder = std::move(decoder);
            s.memoryBytes = static_cast<unsigned>(sizeof(SoundObject) + core.dspLength * 4u * static_cast<unsigned>(s.format.channels));
        }
        else if (s.compressed)
        {
            // Decode once to learn the length; playback decodes again from the kept bytes.
            if (s.format.frames == kUnknownFrames)
            {
                std::vector<uint8_t> all;
                CallbackScope scope;
                if (DecodeAll(*decoder, all) != kResultOk)
                    return fail(kResultFormat);
                // The decoded bytes serve only to count frames and are dropped at the end of this
                // block: 400000 bytes at 4 bytes per frame make 100000 frames.
                s.format.frames = all.size() / static_cast<size_t>(decoder->FrameBytes());
            }
            s.memoryBytes = static_cast<unsigned>(sizeof(SoundObject) + s.data.size());
        }
        if (!s.stream && !s.compressed)
        {
            // An ordinary sample is decoded in full now, so playing it needs no decoder.
            std::vector<uint8_t> samples;
            CallbackScope scope;
            const Result r = DecodeAll(*decoder, samples);
            if (r != kResultOk)
                return fail(r);
            if (samples.empty())
                return fail(kResultFormat);
            // This replaces the encoded bytes in s.data, which the decoder's source may still
            // point to. It must therefore come after decoding has finished; from here on the
            // decoder is asked only for its frame size.
            s.data = std::move(samples);
            s.format.frames = s.data.size() / static_cast<size_t>(decoder->FrameBytes());
            // Cuts off an incomplete last frame: 1003 bytes at 4 bytes per frame leave 250 frames
            // and 1000 bytes.
            s.data.resize(s.format.frames * static_cast<size_t>(decoder->FrameBytes()));
            s.data.shrink_to_fit();
            // Has room for one float per sample value, beside the PCM bytes, and is refreshed here
            // over their whole range. Both copies count towards memoryBytes.
            s.mixData.resize(s.format.frames * static_cast<size_t>(s.format.channels));
            s.RefreshMixData(0, s.data.size());
            s.memoryBytes = static_cast<unsigned>(sizeof(SoundObject) + s.data.size() + s.mixData.size() * sizeof(float));
        }
        // A stream may start with an unknown or zero length, since it finds its end while playing.
        // The other kinds must have a known length by now.
        if (s.format.frames == 0 || s.format.frames == kUnknownFrames)
        {
            if (!s.stream)
                return fail(kResultFormat);
        }
        *sound = handle;
        return kResultOk;
    }
    AUDIOKIT_END
}

// Makes a group under the master group, with a null name stored as an empty one. It needs init
// because the buffers are sized from the block length and the final output channel count. Groups
// end with close, so they must be created again after the next init.
Result System::createChannelGroup(const char* name, ChannelGroup* group)
{
    AUDIOKIT_CALL("System::createChannelGroup", name)
    {
        AUDIOKIT_SYSTEM_ACCESS
        if (!group)
            return kResultInvalidParam;
        if (!core.initialised)
            return kResultNotInitialised;
        auto object = std::make_unique<GroupObject>();
        object->name = name ? name : "";
        object->parent = core.master;
        const size_t block = static_cast<size_t>(core.dspLength) * static_cast<size_t>(core.outputChannels);
        object->buffer.assign(block, 0.0f);
        object->history.assign(static_cast<size_t>(kMaxWaveFrames) * static_cast<size_t>(core.outputChannels), 0.0f);
        const uint32_t slot = core.groups.Add(std::move(object));
        *group = ChannelGroup{core.groups.Id(slot, core.id)};
        return kResultOk;
    }
    AUDIOKIT_END
}

Result System::getMasterChannelGroup(ChannelGroup* group)
{
    AUDIOKIT_CALL("System::getMasterChannelGroup")
    {
        AUDIOKIT_SYSTEM_ACCESS
        if (!group)
            return kResultInvalidParam;
        // core.master is a real slot only between init and close; CloseCore sets it to kNoSlot.
        if (!core.initialised)
            return kResultNotInitialised;
        *group = ChannelGroup{core.groups.Id(core.master, core.id)};
        return kResultOk;
    }
    AUDIOKIT_END
}

// Creates a DSP driven by the caller's description, which is copied, so the structure itself may
// be freed after the call. The new DSP is not attached to anything until it is played or added
// somewhere.
Result System::createDSP(const DSPDescription* description, DSP* dsp)
{
    AUDIOKIT_CALL("System::createDSP", static_cast<const void*>(description))
    {
        AUDIOKIT_SYSTEM_ACCESS
        if (!description || !dsp || description->channels < 0 || description->channels > kMaxMixChannels)
            return kResultInvalidParam;
        if (!core.initialised)
            return kResultNotInitialised;
        auto object = std::make_unique<DSPObject>();
        object->description = *description;
        // Forces a terminator, since a name that fills the whole array would have none.
        object->description.name[sizeof(object->description.name) - 1] = 0;
        object->userData = description->userdata;
        const uint32_t slot = core.dsps.Add(std::move(object));
        *dsp = DSP{core.dsps.Id(slot, core.id)};
        return kResultOk;
    }
    AUDIOKIT_END
}

// Creates a built-in DSP, which differs from one made by createDSP in owning a DSPUnit that does
// the processing. A negative parameter count marks a type that does not exist.
Result System::createDSPByType(int type, DSP* dsp)
{
    AUDIOKIT_CALL("System::createDSPByType", type)
    {
        AUDIOKIT_SYSTEM_ACCESS
        if (!dsp || DSPParameterCount(type) < 0)
            return kResultInvalidParam;
        if (!core.initialised)
            return kResultNotInitialised;
        auto object = std::make_unique<DSPObject>();
        object->type = type;
        object->unit = std::make_unique<DSPUnit>(type);
        const uint32_t slot = core.dsps.Add(std::move(object));
        *dsp = DSP{core.dsps.Id(slot, core.id)};
        return kResultOk;
    }
    AUDIOKIT_END
}

Result System::createReverb(Reverb* reverb)
{
    AUDIOKIT_CALL("System::createReverb")
    {
        AUDIOKIT_SYSTEM_ACCESS
        if (!reverb)
            return kResultInvalidParam;
        if (!core.initialised)
            return kResultNotInitialised;
        const uint32_t slot = core.reverbs.Add(std::make_unique<ReverbObject>());
        *reverb = Reverb{core.reverbs.Id(slot, core.id)};
        return kResultOk;
    }
    AUDIOKIT_END
}

namespace
{
// A free channel, or the least important one to steal: the largest priority number, the
// earliest started among equals, when that number is at least 128.
Result TakeChannel(SystemCore& core, uint32_t* index)
{
    // A free channel is taken before any is stolen, whatever the priorities.
    for (uint32_t i = 0; i < core.channels.size(); ++i)
        if (!core.channels[i].live)
        {
            *index = i;
            return kResultOk;
        }
    uint32_t victim = kNoSlot;
    for (uint32_t i = 0; i < core.channels.size(); ++i)
    {
        const ChannelObject& c = core.channels[i];
        // For example, with (priority 128, order 5), (200, 9) and (200, 7) the third is chosen:
        // 200 is the largest number and 7 started before 9. If all numbers are below 128, nothing
        // is stolen and the caller gets kResultNoFreeChannel.
        if (victim == kNoSlot || c.priority > core.channels[victim].priority ||
            (c.priority == core.channels[victim].priority && c.order < core.channels[victim].order))
            victim = i;
    }
    if (victim == kNoSlot || core.channels[victim].priority < 128)
        return kResultNoFreeChannel;
    core.EndChannel(victim);
    *index = victim;
    return kResultOk;
}

// Resets a channel to its defaults so that nothing from its last use carries over. Frequency and
// mode are not set here, so both callers set them afterwards, along with the sound or DSP slot,
// which this clears.
void StartChannel(SystemCore& core, ChannelObject& c, bool paused)
{
    c.live = true;
    c.ended = false;
    c.paused = paused;
    c.mute = false;
    c.volume = 1;
    c.pan = 0;
    c.priority = 128;
    c.position = 0;
    c.delayed = false;
    c.group = core.master;
    c.position3D = c.velocity3D = Vector{};
    c.minDistance = 1;
    c.maxDistance = 10000;
    c.panLevel = 1;
    c.spread = 0;
    c.dopplerLevel = 1;
    c.userData = nullptr;
    // A rising number that records the starting order; TakeChannel uses it to break ties between
    // equal priorities.
    c.order = ++core.playOrder;
    c.windowStart = 0;
    c.windowCount = 0;
    c.decoderEnded = false;
    c.sound = c.dsp = kNoSlot;
    const size_t historySize = static_cast<size_t>(kMaxWaveFrames) * static_cast<size_t>(core.outputChannels);
    // The first play allocates the ring, and later plays clear the existing one, so the wave
    // history of the previous sound does not show through.
    if (c.history.size() != historySize)
        c.history.assign(historySize, 0.0f);
    else
        std::fill(c.history.begin(), c.history.end(), 0.0f);
    c.historyAt = 0;
}
} // namespace

// Plays a sound on a channel chosen by TakeChannel; picking a channel is not supported, so the
// index must be -1. The sound's defaults are applied over those of StartChannel, which is why
// StartChannel has to run first.
Result System::playSound(int channelIndex, Sound sound, bool paused, Channel* channel)
{
    AUDIOKIT_CALL("System::playSound", channelIndex, sound, paused)
    {
        AUDIOKIT_SYSTEM_ACCESS
        if (!core.initialised)
            return kResultNotInitialised;
        if (channelIndex != -1 || !channel)
            return kResultInvalidParam;
        SoundObject* s = core.sounds.Get(sound.id, core.id);
        if (!s)
            return kResultInvalidHandle;
        if (s->stream)
        {
            // A stream plays on one channel: the old one ends and the stream starts again.
            const HandleId old = s->streamChannel;
            // The stored handle may be out of date. The channel is ended only if it is live and
            // its generation still matches; otherwise its slot now belongs to another sound.
            if (old.system == core.id && old.slot < core.channels.size() && core.channels[old.slot].live &&
                core.channels[old.slot].generation == old.generation)
                core.EndChannel(old.slot);
            CallbackScope scope;
            s->decoder->SeekFrame(0);
        }
        uint32_t index = 0;
        if (Result r = TakeChannel(core, &index); r != kResultOk)
            return r;
        ChannelObject& c = core.channels[index];
        StartChannel(core, c, paused);
        c.sound = sound.id.slot;
        c.frequency = s->defaultFrequency;
        c.volume = s->defaultVolume;
        c.pan = s->defaultPan;
        c.priority = s->defaultPriority;
        // Keeps just the loop and 2D/3D flags of the sound. If a pair is unset, the defaults are
        // no loop and 2D, so a sound created with kMode3D alone plays in 3D without looping.
        c.mode = (s->mode & (kModeLoopOff | kModeLoopNormal | kMode2D | kMode3D));
        if (!(c.mode & (kModeLoopOff | kModeLoopNormal)))
            c.mode |= kModeLoopOff;
        if (!(c.mode & (kMode2D | kMode3D)))
            c.mode |= kMode2D;
        c.ownDecoder.reset();
        // Each channel gets its own decoder on the shared encoded bytes, so one compressed sound
        // can play on several channels, each at its own position.
        if (s->compressed)
        {
            CallbackScope scope;
            OpenDecoder(MakeMemorySource(s->data.data(), s->data.size()), s->suggestedType, s->mpegSearch, s->raw ? &s->rawLayout : nullptr, &c.ownDecoder);
            if (!c.ownDecoder)
            {
                // StartChannel has already marked the channel live, so this gives it back when the
                // decoder cannot be opened.
                c.live = false;
                return kResultFormat;
            }
        }
        if (s->stream || s->compressed)
        {
            // The decode window holds four blocks and 8 more frames: 4 * 1024 + 8 = 4104. It grows
            // but does not shrink, so later plays on this channel reuse the memory.
            const size_t frames = static_cast<size_t>(core.dspLength) * 4 + 8;
            if (c.window.size() < frames * static_cast<size_t>(s->format.channels))
                c.window.resize(frames * static_cast<size_t>(s->format.channels));
        }
        const Channel handle = core.ChannelHandle(index);
        // Remembered so that the next play of this stream can find this channel and end it.
        if (s->stream)
            s->streamChannel = handle.id;
        *channel = handle;
        return kResultOk;
    }
    AUDIOKIT_END
}

// Plays a DSP as the source of a channel, in 2D, without looping and at the mixer's own rate.
Result System::playDSP(int channelIndex, DSP dsp, bool paused, Channel* channel)
{
    AUDIOKIT_CALL("System::playDSP", channelIndex, dsp, paused)
    {
        AUDIOKIT_SYSTEM_ACCESS
        if (!core.initialised)
            return kResultNotInitialised;
        if (channelIndex != -1 || !channel)
            return kResultInvalidParam;
        DSPObject* d = core.dsps.Get(dsp.id, core.id);
        if (!d)
            return kResultInvalidHandle;
        // A DSP has one place at a time, so it leaves its current channel or group before it gets
        // a new one.
        core.DetachDSP(*d, dsp.id.slot);
        uint32_t index = 0;
        if (Result r = TakeChannel(core, &index); r != kResultOk)
            return r;
        ChannelObject& c = core.channels[index];
        StartChannel(core, c, paused);
        c.dsp = dsp.id.slot;
        c.frequency = static_cast<float>(core.rate);
        c.mode = kModeLoopOff | kMode2D;
        // Records the channel as the DSP's place, so that a later DetachDSP knows where to remove
        // it from.
        d->place = DSPPlace::Channel;
        d->placeSlot = index;
        *channel = core.ChannelHandle(index);
        return kResultOk;
    }
    AUDIOKIT_END
}

Result System::getChannelsPlaying(int* count)
{
    AUDIOKIT_CALL("System::getChannelsPlaying")
    {
        AUDIOKIT_SYSTEM_ACCESS
        if (!count)
            return kResultInvalidParam;
        *count = static_cast<int>(std::count_if(core.channels.begin(), core.channels.end(), [](const ChannelObject& c) { return c.live; }));
        return kResultOk;
    }
    AUDIOKIT_END
}

// Holds off the mixer, which needs this lock for each block, so that several changes take effect
// together. The mutex is recursive: the lock taken by the access macro ends with this call, and
// the extra one stays. Keep the span short, as no block is mixed meanwhile.
Result System::lockDSP()
{
    AUDIOKIT_CALL("System::lockDSP")
    {
        AUDIOKIT_SYSTEM_ACCESS
        core.mutex.lock(); // held past this call until unlockDSP
        return kResultOk;
    }
    AUDIOKIT_END
}

Result System::unlockDSP()
{
    AUDIOKIT_CALL("System::unlockDSP")
    {
        // The macro takes the lock once more, so the unlock below gives back the one left by
        // lockDSP and the macro's own ends with the block. It must be called on the thread that
        // called lockDSP, once for each such call.
        AUDIOKIT_SYSTEM_ACCESS
        core.mutex.unlock();
        return kResultOk;
    }
    AUDIOKIT_END
}

// Checks the state under the lock, then leaves the inner block to release it before handing the
// function to the mixer thread. Inline mode has no such thread, so the call is unsupported there.
Result System::callOnMixerThread(void (*call)(void* data), void* data)
{
    AUDIOKIT_CALL("System::callOnMixerThread", reinterpret_cast<const void*>(call), static_cast<const void*>(data))
    {
        std::shared_ptr<SystemCore> keep;
        {
            AUDIOKIT_SYSTEM_ACCESS
            if (!call)
                return kResultInvalidParam;
            if (CallbackScope::Active())
                return kResultInsideCallback;
            if (!core.initialised)
                return kResultNotInitialised;
            if (core.config.mode == MixMode::Inline)
                return kResultUnsupported;
            // Keeps the core alive after the lock is gone, even if another thread releases the
            // system in the meantime.
            keep = access.core;
        }
        // Without the kit lock: the mixer takes it for each block.
        return keep->CallOnThread(call, data);
    }
    AUDIOKIT_END
}

// Splits the 64-bit clock into two 32-bit halves: a clock of 4294967301 gives hi 1 and lo 5. Both
// are read under one lock, so they belong to the same moment. init sets the clock back to 0.
Result System::getDSPClock(unsigned* hi, unsigned* lo)
{
    AUDIOKIT_CALL("System::getDSPClock")
    {
        AUDIOKIT_SYSTEM_ACCESS
        if (!hi || !lo)
            return kResultInvalidParam;
        *hi = static_cast<unsigned>(core.clock >> 32);
        *lo = static_cast<unsigned>(core.clock & 0xFFFFFFFFu);
        return kResultOk;
    }
    AUDIOKIT_END
}

// ---- recording ----

Result System::getRecordNumDrivers(int* count)
{
    // Asks for the current driver list, which can be longer or shorter than the one init sized
    // core.recordings from.
    AUDIOKIT_CALL("System::getRecordNumDrivers")
    {
        AUDIOKIT_SYSTEM_ACCESS
        if (!count)
            return kResultInvalidParam;
        *count = static_cast<int>(RecordDrivers().size());
        return kResultOk;
    }
    AUDIOKIT_END
}

Result System::getRecordDriverInfo(int id, char* name, int length, void* guid)
{
    AUDIOKIT_CALL("System::getRecordDriverInfo", id, length, guid)
    {
        AUDIOKIT_SYSTEM_ACCESS
        const auto drivers = RecordDrivers();
        if (id < 0 || id >= static_cast<int>(drivers.size()))
            return kResultInvalidParam;
        if (name && length > 0)
        {
            const std::string& text = drivers[static_cast<size_t>(id)].name;
            // Cuts the name to length - 1 bytes and always ends it with a zero byte, as
            // getDriverInfo does.
            const size_t n = std::min(text.size(), static_cast<size_t>(length - 1));
            std::memcpy(name, text.data(), n);
            name[n] = 0;
        }
        return kResultOk;
    }
    AUDIOKIT_END
}

Result System::getRecordDriverCaps(int id, int* caps, int* minFrequency, int* maxFrequency)
{
    AUDIOKIT_CALL("System::getRecordDriverCaps", id)
    {
        AUDIOKIT_SYSTEM_ACCESS
        const auto drivers = RecordDrivers();
        if (id < 0 || id >= static_cast<int>(drivers.size()))
            return kResultInvalidParam;
        const test::RecordDriver& d = drivers[static_cast<size_t>(id)];
        // A driver may be listed and still refuse to give its capabilities; nothing is written in
        // that case.
        if (d.refuseCaps)
            return kResultRecordDriver;
        if (caps)
            *caps = d.caps;
        if (minFrequency)
            *minFrequency = d.minFrequency;
        if (maxFrequency)
            *maxFrequency = d.maxFrequency;
        return kResultOk;
    }
    AUDIOKIT_END
}

// Starts recording into an existing sound, whose slot the recording remembers. Starting on a
// driver that is already recording replaces that recording.
Result System::recordStart(int id, Sound sound, bool loop)
{
    AUDIOKIT_CALL("System::recordStart", id, sound, loop)
    {
        AUDIOKIT_SYSTEM_ACCESS
        if (!core.initialised)
            return kResultNotInitialised;
        const auto drivers = RecordDrivers();
        // The id must be in the current list and also within the array made at init, so a device
        // that was plugged in later cannot record until the next init.
        if (id < 0 || id >= static_cast<int>(drivers.size()) || static_cast<size_t>(id) >= core.recordings.size())
            return kResultInvalidParam;
        SoundObject* s = core.sounds.Get(sound.id, core.id);
        if (!s)
            return kResultInvalidHandle;
        // The target must be a user-created sound that is not a stream, since such a sound has a
        // sample buffer of the length its creator chose.
        if (!(s->mode & kModeOpenUser) || s->stream)
            return kResultInvalidParam;
        if (drivers[static_cast<size_t>(id)].refuseStart)
            return kResultRecordDriver;
        Recording& r = core.recordings[static_cast<size_t>(id)];
        // Clears everything left from an earlier recording, the position included, before the new
        // values are set.
        r = Recording{};
        r.active = true;
        r.sound = sound.id.slot;
        r.loop = loop;
        r.sineFrequency = drivers[static_cast<size_t>(id)].sineFrequency;
        r.sineAmplitude = drivers[static_cast<size_t>(id)].sineAmplitude;
        return kResultOk;
    }
    AUDIOKIT_END
}

// Stopping a driver that is not recording succeeds and does nothing. The rest of the entry is
// kept, so getRecordPosition still tells where the recording stopped.
Result System::recordStop(int id)
{
    AUDIOKIT_CALL("System::recordStop", id)
    {
        AUDIOKIT_SYSTEM_ACCESS
        if (id < 0 || id >= static_cast<int>(RecordDrivers().size()))
            return kResultInvalidParam;
        if (static_cast<size_t>(id) < core.recordings.size())
            core.recordings[static_cast<size_t>(id)].active = false;
        return kResultOk;
    }
    AUDIOKIT_END
}

// A listed driver with no entry from init reports false, not an error.
Result System::isRecording(int id, bool* recording)
{
    AUDIOKIT_CALL("System::isRecording", id)
    {
        AUDIOKIT_SYSTEM_ACCESS
        if (!recording || id < 0 || id >= static_cast<int>(RecordDrivers().size()))
            return kResultInvalidParam;
        *recording = static_cast<size_t>(id) < core.recordings.size() && core.recordings[static_cast<size_t>(id)].active;
        return kResultOk;
    }
    AUDIOKIT_END
}

// Works during a recording and after it has stopped. A listed driver with no entry from init gives
// 0.
Result System::getRecordPosition(int id, unsigned* position)
{
    AUDIOKIT_CALL("System::getRecordPosition", id)
    {
        AUDIOKIT_SYSTEM_ACCESS
        if (!position || id < 0 || id >= static_cast<int>(RecordDrivers().size()))
            return kResultInvalidParam;
        *position = static_cast<size_t>(id) < core.recordings.size() ? static_cast<unsigned>(core.recordings[static_cast<size_t>(id)].position) : 0;
        return kResultOk;
    }
    AUDIOKIT_END
}

} // namespace audiokit
