/*
 * Carries out the calls of the public handles for sounds, channels, channel groups, DSP units and
 * reverbs. A handle holds an id of system, slot and generation, so a call finds and locks the
 * core, then resolves the id in the matching table; a stale id ends in kResultInvalidHandle.
 * AUDIOKIT_CALL wraps the body as a lambda, so a return inside it, from the access macros too,
 * passes through the call log. Setters store values under the core's lock, while release calls
 * also clear slot numbers that other objects hold. The two user-data getters can skip these steps
 * on the mixing thread.
 */
#include "Platform/AudioKit/AudioKitCore.h"

#include <algorithm>
#include <cstring>

namespace audiokit
{
namespace
{
// The generation tells the handle's channel from a later one in the same slot. The pointer is for
// use under the core's lock and not after a step that ends the channel.
[[gnu::always_inline]] inline ChannelObject* FindChannel(SystemCore& core, const HandleId& id)
{
    if (id.system != core.id || id.slot >= core.channels.size())
        return nullptr;
    ChannelObject& c = core.channels[id.slot];
    return c.live && c.generation == id.generation ? &c : nullptr;
}

// The core of a handle from a callback of the block being mixed (lock held), while no call log is
// kept: the mixer's per-block reads (a 3D channel's user data in the roll-off callback, a script
// filter's user data) take no registry lookup or lock through it. Null elsewhere.
[[gnu::always_inline]] inline SystemCore* HeldCoreOf(const HandleId& id)
{
    SystemCore* held = HeldCore();
    // The id check matters because a callback may ask about an object of another system, whose
    // lock this thread does not hold. With the log on, null sends the call through AUDIOKIT_CALL,
    // which writes its line.
    return held != nullptr && held->id == id.system && !CallLogEnabled() ? held : nullptr;
}

bool IsPowerOfTwo(int n)
{
    // For 64, 64 & 63 is 0; for 96, 96 & 95 leaves 64. Zero would pass the bit test, so it is
    // ruled out first.
    return n > 0 && (n & (n - 1)) == 0;
}

// The last `count` frames of one channel of a history ring.
void ReadHistory(const std::vector<float>& history, size_t at, int channels, int offset, int count, float* out)
{
    // The ring holds interleaved samples, so both its size and `at` are divided by the channel
    // count to get frames; `channels` must not be zero.
    const size_t frames = history.size() / static_cast<size_t>(channels);
    if (frames == 0)
    {
        std::fill_n(out, count, 0.0f);
        return;
    }
    const size_t atFrame = at / static_cast<size_t>(channels);
    for (int i = 0; i < count; ++i)
    {
        // `at` is taken as the place of the next write, so the newest frame lies just before it.
        // With 8 frames, atFrame 2 and count 4 the loop reads frames 6, 7, 0 and 1, oldest first.
        // Adding `frames` before the subtraction keeps the unsigned value from dropping below zero
        // as long as count is not above the ring's size.
        const size_t frame = (atFrame + frames - static_cast<size_t>(count) + static_cast<size_t>(i)) % frames;
        out[i] = history[frame * static_cast<size_t>(channels) + static_cast<size_t>(offset)];
    }
}

Result WaveData(SystemCore& core, const std::vector<float>& history, size_t at, float* out, int count, int offset)
{
    if (!out || count < 1 || count > kMaxWaveFrames || offset < 0 || offset >= core.outputChannels)
        return kResultInvalidParam;
    ReadHistory(history, at, core.outputChannels, offset, count, out);
    return kResultOk;
}

Result Spectrum(SystemCore& core, const std::vector<float>& history, size_t at, float* out, int count, int offset, int window)
{
    // The output size must be a power of two from 64 to 8192. The window test is a range check, so
    // it relies on the window constants lying in order between these two.
    if (!out || !IsPowerOfTwo(count) || count < 64 || count > 8192 || offset < 0 || offset >= core.outputChannels ||
        window < kFFTWindowRect || window > kFFTWindowBlackmanHarris)
        return kResultInvalidParam;
    // Takes two samples for each output value: 64 values use the last 128 frames and 8192 use
    // 16384, so a filled history ring has to be at least that long.
    std::vector<float> samples(static_cast<size_t>(count) * 2);
    ReadHistory(history, at, core.outputChannels, offset, count * 2, samples.data());
    ComputeSpectrum(samples.data(), count, window, out);
    return kResultOk;
}

uint64_t PositionInFrames(unsigned position, unsigned unit, float frequency, bool* ok)
{
    *ok = true;
    if (unit == kTimeUnitPcm)
        return position;
    // 500 ms at 44100 Hz is frame 22050; a fraction is cut off. The product is a double, so a
    // large millisecond count does not overflow 32 bits.
    if (unit == kTimeUnitMs)
        return static_cast<uint64_t>(static_cast<double>(position) * frequency / 1000.0);
    *ok = false;
    return 0;
}
} // namespace

// `access` is a local of the method body and holds the lock until the body returns, so what
// follows this line runs locked. The mutex is recursive, which lets a callback on the mixing
// thread make these calls although its core is locked already. The return leaves the surrounding
// lambda, so a refused handle is logged like other results.
#define AUDIOKIT_HANDLE_ACCESS                      \
    CoreAccess access(id.system);                   \
    if (!access.core)                               \
        return kResultInvalidHandle;                \
    SystemCore& core = *access.core; \
    (void)core;

#define AUDIOKIT_CHANNEL                          \
    AUDIOKIT_HANDLE_ACCESS                        \
    ChannelObject* c = FindChannel(core, id);     \
    if (!c)                                       \
        return kResultInvalidHandle;

// SlotTable::Get compares the generation, so a handle kept after release fails here even if the
// slot holds a new sound.
#define AUDIOKIT_SOUND                            \
    AUDIOKIT_HANDLE_ACCESS                        \
    SoundObject* s = core.sounds.Get(id, core.id); \
    if (!s)                                       \
        return kResultInvalidHandle;

#define AUDIOKIT_GROUP                            \
    AUDIOKIT_HANDLE_ACCESS                        \
    GroupObject* g = core.groups.Get(id, core.id); \
    if (!g)                                       \
        return kResultInvalidHandle;

#define AUDIOKIT_DSP                              \
    AUDIOKIT_HANDLE_ACCESS                        \
    DSPObject* d = core.dsps.Get(id, core.id);    \
    if (!d)                                       \
        return kResultInvalidHandle;

#define AUDIOKIT_REVERB                             \
    AUDIOKIT_HANDLE_ACCESS                          \
    ReverbObject* r = core.reverbs.Get(id, core.id); \
    if (!r)                                         \
        return kResultInvalidHandle;

// ---- Sound ----

Result Sound::release()
{
    AUDIOKIT_CALL("Sound::release")
    {
        AUDIOKIT_SOUND
        (void)s;
        // Channels and recordings refer to a sound by slot number alone, with no generation. They
        // have to let go before Remove frees the slot, or they would carry on with the next sound
        // that SlotTable::Add puts there.
        for (uint32_t i = 0; i < core.channels.size(); ++i)
            if (core.channels[i].live && core.channels[i].sound == id.slot)
                core.EndChannel(i);
        for (Recording& rec : core.recordings)
            if (rec.sound == id.slot)
                rec.active = false;
        core.sounds.Remove(id.slot);
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Sound::getLength(unsigned* length, unsigned unit)
{
    AUDIOKIT_CALL("Sound::getLength", unit)
    {
        AUDIOKIT_SOUND
        if (!length)
            return kResultInvalidParam;
        const uint64_t frames = s->format.frames;
        // A length that is not known is reported as the largest 32-bit value with success,
        // whatever the unit.
        if (frames == kUnknownFrames)
        {
            *length = 0xFFFFFFFFu;
            return kResultOk;
        }
        // 66150 frames at 44100 Hz give 1500 ms. The product is made in 64 bits because 5,000,000
        // frames times 1000 is already past the 32-bit range, and the divisor is held at 1 or more
        // against a rate of zero.
        if (unit == kTimeUnitMs)
            *length = static_cast<unsigned>(frames * 1000 / static_cast<uint64_t>(std::max(1, s->format.frequency)));
        else if (unit == kTimeUnitPcm)
            *length = static_cast<unsigned>(frames);
        else if (unit == kTimeUnitPcmBytes)
            *length = static_cast<unsigned>(frames * static_cast<uint64_t>(s->format.channels * BytesPerSample(s->format.format)));
        else
            return kResultInvalidParam;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Sound::getFormat(int* type, int* format, int* channels, int* bits)
{
    AUDIOKIT_CALL("Sound::getFormat")
    {
        AUDIOKIT_SOUND
        if (type)
            *type = s->format.type;
        if (format)
            *format = s->format.format;
        if (channels)
            *channels = s->format.channels;
        if (bits)
            *bits = BytesPerSample(s->format.format) * 8;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    AUDIOKIT_CALL("Sound::getDefaults")
    {
        AUDIOKIT_SOUND
        if (frequency)
            *frequency = s->defaultFrequency;
        if (volume)
            *volume = s->defaultVolume;
        if (pan)
            *pan = s->defaultPan;
        if (priority)
            *priority = s->defaultPriority;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Sound::setDefaults(float frequency, float volume, float pan, int priority)
{
    AUDIOKIT_CALL("Sound::setDefaults", frequency, volume, pan, priority)
    {
        // The negated comparison refuses NaN along with zero and negative rates. The checks come
        // before the first write, so a refused call changes nothing; pan is clamped instead, and
        // volume is taken as given.
        AUDIOKIT_SOUND
        if (!(frequency > 0) || priority < 0 || priority > 256)
            return kResultInvalidParam;
        s->defaultFrequency = frequency;
        s->defaultVolume = volume;
        s->defaultPan = std::clamp(pan, -1.0f, 1.0f);
        s->defaultPriority = priority;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Sound::setMode(unsigned mode)
{
    AUDIOKIT_CALL("Sound::setMode", mode)
    {
        // Each loop or dimension bit clears its opposite, and bits outside the two pairs are
        // ignored. If both bits of a pair are given, the later test wins: looping over not
        // looping, 3D over 2D. Channel::setMode refuses such a pair instead.
        AUDIOKIT_SOUND
        if (mode & kModeLoopOff)
            s->mode = (s->mode & ~kModeLoopNormal) | kModeLoopOff;
        if (mode & kModeLoopNormal)
            s->mode = (s->mode & ~kModeLoopOff) | kModeLoopNormal;
        if (mode & kMode2D)
            s->mode = (s->mode & ~kMode3D) | kMode2D;
        if (mode & kMode3D)
            s->mode = (s->mode & ~kMode2D) | kMode3D;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Sound::getMode(unsigned* mode)
{
    AUDIOKIT_CALL("Sound::getMode")
    {
        AUDIOKIT_SOUND
        if (!mode)
            return kResultInvalidParam;
        *mode = s->mode;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Sound::lock(unsigned offset, unsigned length, void** ptr1, void** ptr2, unsigned* len1, unsigned* len2)
{
    AUDIOKIT_CALL("Sound::lock", offset, length)
    {
        AUDIOKIT_SOUND
        if (!ptr1 || !len1)
            return kResultInvalidParam;
        if (s->stream || s->compressed)
            return kResultUnsupported;
        const size_t total = s->data.size();
        // With 1000 bytes, offset 900 and length 300, the first region is bytes 900 to 999 and the
        // second is the 200 bytes from the start. Keeping the length within the total is what
        // stops the second region from running into the first.
        if (offset >= total || length > total || length == 0)
            return kResultInvalidParam;
        // A span past the end continues at the start in a second region.
        const size_t first = std::min<size_t>(length, total - offset);
        *ptr1 = s->data.data() + offset;
        *len1 = static_cast<unsigned>(first);
        if (ptr2)
            *ptr2 = length > first ? s->data.data() : nullptr;
        if (len2)
            *len2 = static_cast<unsigned>(length - first);
        // The pointers lead straight into the sound's storage, and the core's lock is released on
        // return. What the caller writes shows up in the mix only after unlock, because the mixer
        // reads the float copy.
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Sound::unlock(void* ptr1, void* ptr2, unsigned len1, unsigned len2)
{
    AUDIOKIT_CALL("Sound::unlock", static_cast<const void*>(ptr1), static_cast<const void*>(ptr2), len1, len2)
    {
        AUDIOKIT_SOUND
        if (s->stream || s->compressed)
            return kResultUnsupported;
        // What the caller wrote reaches the mix.
        const uint8_t* begin = s->data.data();
        const uint8_t* end = begin + s->data.size();
        // A pointer outside the data is ignored, not refused. The length is cut at the end of the
        // data, so 300 bytes given from offset 900 of 1000 refresh 100.
        if (ptr1 >= begin && ptr1 < end)
            s->RefreshMixData(static_cast<size_t>(static_cast<const uint8_t*>(ptr1) - begin), std::min<size_t>(len1, static_cast<size_t>(end - static_cast<const uint8_t*>(ptr1))));
        if (ptr2 == begin && len2)
            s->RefreshMixData(0, std::min<size_t>(len2, s->data.size()));
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Sound::setUserData(void* userdata)
{
    AUDIOKIT_CALL("Sound::setUserData", static_cast<const void*>(userdata))
    {
        AUDIOKIT_SOUND
        s->userData = userdata;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Sound::getUserData(void** userdata)
{
    AUDIOKIT_CALL("Sound::getUserData")
    {
        AUDIOKIT_SOUND
        if (!userdata)
            return kResultInvalidParam;
        *userdata = s->userData;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Sound::getMemoryInfo(unsigned memoryBits, unsigned eventBits, unsigned* memoryUsed, void* details)
{
    AUDIOKIT_CALL("Sound::getMemoryInfo", memoryBits, eventBits, details)
    {
        // memoryBits only decides between the stored size and zero; eventBits and details have no
        // effect beyond the call log.
        AUDIOKIT_SOUND
        if (!memoryUsed)
            return kResultInvalidParam;
        *memoryUsed = memoryBits ? s->memoryBytes : 0;
        return kResultOk;
    }
    AUDIOKIT_END
}

// ---- Channel ----

Result Channel::stop()
{
    AUDIOKIT_CALL("Channel::stop")
    {
        AUDIOKIT_CHANNEL
        (void)c;
        core.EndChannel(id.slot);
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Channel::setPaused(bool paused)
{
    AUDIOKIT_CALL("Channel::setPaused", paused)
    {
        AUDIOKIT_CHANNEL
        c->paused = paused;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Channel::getPaused(bool* paused)
{
    AUDIOKIT_CALL("Channel::getPaused")
    {
        AUDIOKIT_CHANNEL
        if (!paused)
            return kResultInvalidParam;
        *paused = c->paused;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Channel::isPlaying(bool* playing)
{
    AUDIOKIT_CALL("Channel::isPlaying")
    {
        // A paused channel counts as playing too. For a channel that is no longer live this check
        // fails, so the caller gets kResultInvalidHandle and `playing` is left unwritten; false is
        // never stored.
        AUDIOKIT_CHANNEL
        (void)c;
        if (!playing)
            return kResultInvalidParam;
        *playing = true;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Channel::setVolume(float volume)
{
    AUDIOKIT_CALL("Channel::setVolume", volume)
    {
        // There is no upper limit. With 0.0f as its first argument, std::max turns NaN into 0 as
        // well as negative values.
        AUDIOKIT_CHANNEL
        c->volume = std::max(0.0f, volume);
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Channel::getVolume(float* volume)
{
    AUDIOKIT_CALL("Channel::getVolume")
    {
        AUDIOKIT_CHANNEL
        if (!volume)
            return kResultInvalidParam;
        *volume = c->volume;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Channel::setFrequency(float frequency)
{
    AUDIOKIT_CALL("Channel::setFrequency", frequency)
    {
        // Zero, negative values and NaN fail the negated test, and infinity fails the upper limit.
        AUDIOKIT_CHANNEL
        if (!(frequency > 0.0f) || frequency > 1.0e6f)
            return kResultInvalidParam;
        c->frequency = frequency;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Channel::getFrequency(float* frequency)
{
    AUDIOKIT_CALL("Channel::getFrequency")
    {
        AUDIOKIT_CHANNEL
        if (!frequency)
            return kResultInvalidParam;
        *frequency = c->frequency;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Channel::setPan(float pan)
{
    AUDIOKIT_CALL("Channel::setPan", pan)
    {
        AUDIOKIT_CHANNEL
        c->pan = std::clamp(pan, -1.0f, 1.0f);
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Channel::getPan(float* pan)
{
    AUDIOKIT_CALL("Channel::getPan")
    {
        AUDIOKIT_CHANNEL
        if (!pan)
            return kResultInvalidParam;
        *pan = c->pan;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Channel::setMute(bool mute)
{
    AUDIOKIT_CALL("Channel::setMute", mute)
    {
        AUDIOKIT_CHANNEL
        c->mute = mute;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Channel::getMute(bool* mute)
{
    AUDIOKIT_CALL("Channel::getMute")
    {
        AUDIOKIT_CHANNEL
        if (!mute)
            return kResultInvalidParam;
        *mute = c->mute;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Channel::setPriority(int priority)
{
    AUDIOKIT_CALL("Channel::setPriority", priority)
    {
        AUDIOKIT_CHANNEL
        if (priority < 0 || priority > 256)
            return kResultInvalidParam;
        c->priority = priority;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Channel::getPriority(int* priority)
{
    AUDIOKIT_CALL("Channel::getPriority")
    {
        AUDIOKIT_CHANNEL
        if (!priority)
            return kResultInvalidParam;
        *priority = c->priority;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Channel::setPosition(unsigned position, unsigned unit)
{
    AUDIOKIT_CALL("Channel::setPosition", position, unit)
    {
        AUDIOKIT_CHANNEL
        SoundObject* s = core.sounds.At(c->sound);
        if (!s)
            return kResultOk; // a DSP channel has no position
        bool ok = false;
        // Uses the rate of the sound itself, not the channel's current frequency, so a time in
        // milliseconds names the same spot however fast the channel plays.
        const uint64_t frame = PositionInFrames(position, unit, static_cast<float>(s->format.frequency), &ok);
        // Frame 0 is allowed even for a sound with no frames, so a rewind is not refused here. A
        // sound of unknown length skips the range check.
        if (!ok || (s->format.frames != kUnknownFrames && frame >= s->format.frames && !(frame == 0)))
            return kResultInvalidParam;
        if (s->stream || s->compressed)
        {
            Decoder* decoder = s->stream ? s->decoder.get() : c->ownDecoder.get();
            Result r;
            {
                // Seeking may run file callbacks of the engine. Inside the scope System::close and
                // release refuse, so a callback cannot tear the core down underneath the seek.
                CallbackScope scope;
                r = decoder ? decoder->SeekFrame(frame) : kResultSeekFailed;
            }
            if (r != kResultOk)
                return kResultSeekFailed;
            // Drops the decoded frames and starts an empty window at the target, so that the
            // window's virtual indices agree with the new position. The end mark is cleared
            // because the decoder now has a new place to read from. A failed seek has returned
            // before this, leaving position and window as they were.
            c->windowStart = frame;
            c->windowCount = 0;
            c->decoderEnded = false;
        }
        c->position = static_cast<double>(frame);
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Channel::getPosition(unsigned* position, unsigned unit)
{
    AUDIOKIT_CALL("Channel::getPosition", unit)
    {
        AUDIOKIT_CHANNEL
        if (!position || (unit != kTimeUnitMs && unit != kTimeUnitPcm))
            return kResultInvalidParam;
        SoundObject* s = core.sounds.At(c->sound);
        uint64_t frame = static_cast<uint64_t>(c->position);
        // A stored position past the length is folded back: frame 100000 of a 44100-frame sound
        // becomes 11800. The test for more than zero frames keeps the remainder from dividing by
        // zero.
        if (s && s->format.frames != kUnknownFrames && s->format.frames > 0)
            frame %= s->format.frames;
        // A channel without a sound counts its frames at the output rate. At 44100 Hz, frame 11800
        // is reported as 267 ms, rounded down.
        const int frequency = s ? s->format.frequency : core.rate;
        *position = static_cast<unsigned>(unit == kTimeUnitPcm ? frame : frame * 1000 / static_cast<uint64_t>(std::max(1, frequency)));
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Channel::setMode(unsigned mode)
{
    AUDIOKIT_CALL("Channel::setMode", mode)
    {
        // Contradictory pairs are refused before anything changes. The new bits go to this channel
        // alone; the sound's own mode is not touched.
        AUDIOKIT_CHANNEL
        if (((mode & kModeLoopOff) && (mode & kModeLoopNormal)) || ((mode & kMode2D) && (mode & kMode3D)))
            return kResultInvalidParam;
        if (mode & kModeLoopOff)
            c->mode = (c->mode & ~kModeLoopNormal) | kModeLoopOff;
        if (mode & kModeLoopNormal)
            c->mode = (c->mode & ~kModeLoopOff) | kModeLoopNormal;
        if (mode & kMode2D)
            c->mode = (c->mode & ~kMode3D) | kMode2D;
        if (mode & kMode3D)
            c->mode = (c->mode & ~kMode2D) | kMode3D;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Channel::getMode(unsigned* mode)
{
    AUDIOKIT_CALL("Channel::getMode")
    {
        AUDIOKIT_CHANNEL
        if (!mode)
            return kResultInvalidParam;
        *mode = c->mode;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Channel::setChannelGroup(ChannelGroup group)
{
    AUDIOKIT_CALL("Channel::setChannelGroup", group)
    {
        AUDIOKIT_CHANNEL
        if (!core.groups.Get(group.id, core.id))
            return kResultInvalidHandle;
        c->group = group.id.slot;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Channel::getChannelGroup(ChannelGroup* group)
{
    AUDIOKIT_CALL("Channel::getChannelGroup")
    {
        // SlotTable::Id indexes its entries without a bounds check, and kNoSlot is the starting
        // value of the channel's group field, so the slot goes through ChannelGroupOf first.
        AUDIOKIT_CHANNEL
        if (!group)
            return kResultInvalidParam;
        *group = ChannelGroup{core.groups.Id(core.ChannelGroupOf(c->group), core.id)};
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Channel::setUserData(void* userdata)
{
    AUDIOKIT_CALL("Channel::setUserData", static_cast<const void*>(userdata))
    {
        AUDIOKIT_CHANNEL
        c->userData = userdata;
        return kResultOk;
    }
    AUDIOKIT_END
}

namespace
{
[[gnu::always_inline]] inline Result ReadHeldChannelUserData(SystemCore& held, const HandleId& id, void** userdata)
{
    // Meant for a core that HeldCoreOf returned: this thread already holds its lock, so none is
    // taken. The checks come in the same order as in the locked version, so both give the same
    // result.
    const ChannelObject* c = FindChannel(held, id);
    if (!c)
        return kResultInvalidHandle;
    if (!userdata)
        return kResultInvalidParam;
    *userdata = c->userData;
    return kResultOk;
}

[[gnu::always_inline]] inline Result ReadHeldDSPUserData(SystemCore& held, const HandleId& id, void** userdata)
{
    const DSPObject* d = held.dsps.Get(id, held.id);
    if (!d)
        return kResultInvalidHandle;
    if (!userdata)
        return kResultInvalidParam;
    *userdata = d->userData;
    return kResultOk;
}

// The user-data reads outside the held-core fast path (logged and locked, or with results
// injected), kept out of line so the fast path needs no stack frame.
[[gnu::noinline]] Result ChannelUserDataSlow(const HandleId& id, void** userdata)
{
    // A held core arrives here when some injection is pending. HeldCoreOf returns a core only
    // while the log is off, so the injected code can be returned without a CallRecord.
    if (SystemCore* held = HeldCoreOf(id))
    {
        Result injected = kResultOk;
        if (TakeInjected("Channel::getUserData", &injected))
            return injected;
        return ReadHeldChannelUserData(*held, id, userdata);
    }
    AUDIOKIT_CALL("Channel::getUserData")
    {
        AUDIOKIT_CHANNEL
        if (!userdata)
            return kResultInvalidParam;
        *userdata = c->userData;
        return kResultOk;
    }
    AUDIOKIT_END
}

[[gnu::noinline]] Result DSPUserDataSlow(const HandleId& id, void** userdata)
{
    if (SystemCore* held = HeldCoreOf(id))
    {
        Result injected = kResultOk;
        if (TakeInjected("DSP::getUserData", &injected))
            return injected;
        return ReadHeldDSPUserData(*held, id, userdata);
    }
    AUDIOKIT_CALL("DSP::getUserData")
    {
        AUDIOKIT_DSP
        if (!userdata)
            return kResultInvalidParam;
        *userdata = d->userData;
        return kResultOk;
    }
    AUDIOKIT_END
}
} // namespace

Result Channel::getUserData(void** userdata)
{
    SystemCore* held = HeldCoreOf(id);
    // InjectionsPending covers injections for all methods, so one meant for another call also
    // sends this read the slow way, where TakeInjected compares the name.
    if (held == nullptr || InjectionsPending())
        return ChannelUserDataSlow(id, userdata);
    return ReadHeldChannelUserData(*held, id, userdata);
}

Result Channel::set3DAttributes(const Vector* position, const Vector* velocity)
{
    AUDIOKIT_CALL("Channel::set3DAttributes", static_cast<const void*>(position), static_cast<const void*>(velocity))
    {
        AUDIOKIT_CHANNEL
        if (position)
            c->position3D = *position;
        if (velocity)
            c->velocity3D = *velocity;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Channel::get3DAttributes(Vector* position, Vector* velocity)
{
    AUDIOKIT_CALL("Channel::get3DAttributes")
    {
        AUDIOKIT_CHANNEL
        if (position)
            *position = c->position3D;
        if (velocity)
            *velocity = c->velocity3D;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Channel::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    AUDIOKIT_CALL("Channel::set3DMinMaxDistance", minDistance, maxDistance)
    {
        // The negated tests also refuse NaN. Equal distances pass, and both are checked before
        // either is stored.
        AUDIOKIT_CHANNEL
        if (!(minDistance >= 0.0f) || !(maxDistance >= minDistance))
            return kResultInvalidParam;
        c->minDistance = minDistance;
        c->maxDistance = maxDistance;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Channel::get3DMinMaxDistance(float* minDistance, float* maxDistance)
{
    AUDIOKIT_CALL("Channel::get3DMinMaxDistance")
    {
        AUDIOKIT_CHANNEL
        if (minDistance)
            *minDistance = c->minDistance;
        if (maxDistance)
            *maxDistance = c->maxDistance;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Channel::set3DPanLevel(float level)
{
    AUDIOKIT_CALL("Channel::set3DPanLevel", level)
    {
        AUDIOKIT_CHANNEL
        if (!(level >= 0.0f && level <= 1.0f))
            return kResultInvalidParam;
        c->panLevel = level;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Channel::set3DSpread(float angle)
{
    AUDIOKIT_CALL("Channel::set3DSpread", angle)
    {
        AUDIOKIT_CHANNEL
        if (!(angle >= 0.0f && angle <= 360.0f))
            return kResultInvalidParam;
        c->spread = angle;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Channel::set3DDopplerLevel(float level)
{
    AUDIOKIT_CALL("Channel::set3DDopplerLevel", level)
    {
        AUDIOKIT_CHANNEL
        if (!(level >= 0.0f && level <= 5.0f))
            return kResultInvalidParam;
        c->dopplerLevel = level;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Channel::setDelay(int type, unsigned hi, unsigned lo)
{
    AUDIOKIT_CALL("Channel::setDelay", type, hi, lo)
    {
        AUDIOKIT_CHANNEL
        if (type != kDelayTypeDSPClockStart)
            return kResultInvalidParam;
        // hi 1 and lo 5 give clock 4294967301. The cast has to come before the shift, since
        // shifting a 32-bit value by 32 is undefined.
        c->delayClock = (static_cast<uint64_t>(hi) << 32) | lo;
        c->delayed = true;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Channel::getWaveData(float* out, int count, int channelOffset)
{
    AUDIOKIT_CALL("Channel::getWaveData", count, channelOffset)
    {
        // The history holds what the channel added to its group, laid out with the output's
        // channel count, so channelOffset names an output channel, not one of the sound's.
        AUDIOKIT_CHANNEL
        return WaveData(core, c->history, c->historyAt, out, count, channelOffset);
    }
    AUDIOKIT_END
}

Result Channel::getSpectrum(float* out, int count, int channelOffset, int window)
{
    AUDIOKIT_CALL("Channel::getSpectrum", count, channelOffset, window)
    {
        AUDIOKIT_CHANNEL
        return Spectrum(core, c->history, c->historyAt, out, count, channelOffset, window);
    }
    AUDIOKIT_END
}

Result Channel::getCurrentSound(Sound* sound)
{
    AUDIOKIT_CALL("Channel::getCurrentSound")
    {
        AUDIOKIT_CHANNEL
        if (!sound)
            return kResultInvalidParam;
        *sound = c->sound != kNoSlot && core.sounds.At(c->sound) ? Sound{core.sounds.Id(c->sound, core.id)} : Sound{};
        return kResultOk;
    }
    AUDIOKIT_END
}

// ---- ChannelGroup ----

Result ChannelGroup::release()
{
    AUDIOKIT_CALL("ChannelGroup::release")
    {
        // The master is where the contents of released groups go, so a request to release it does
        // nothing and reports success.
        AUDIOKIT_GROUP
        if (id.slot == core.master)
            return kResultOk;
        // Its channels and children move to the master; its units leave the chain.
        for (ChannelObject& c : core.channels)
            if (c.live && c.group == id.slot)
                c.group = core.master;
        // Children keep their own channels and units; only the parent link changes. addGroup never
        // puts the master under another group, so this move cannot close a loop.
        for (uint32_t i = 0; i < core.groups.entries.size(); ++i)
            if (GroupObject* child = core.groups.At(i); child && child->parent == id.slot)
                child->parent = core.master;
        // The units are detached, not released: their handles stay good and they can be added to
        // another group. The loop needs the chain, so it runs before Remove destroys the group.
        for (uint32_t dspSlot : g->chain)
            if (DSPObject* d = core.dsps.At(dspSlot))
            {
                d->place = DSPPlace::None;
                d->placeSlot = kNoSlot;
            }
        core.groups.Remove(id.slot);
        return kResultOk;
    }
    AUDIOKIT_END
}

Result ChannelGroup::setVolume(float volume)
{
    AUDIOKIT_CALL("ChannelGroup::setVolume", volume)
    {
        AUDIOKIT_GROUP
        g->volume = std::max(0.0f, volume);
        return kResultOk;
    }
    AUDIOKIT_END
}

Result ChannelGroup::getVolume(float* volume)
{
    AUDIOKIT_CALL("ChannelGroup::getVolume")
    {
        AUDIOKIT_GROUP
        if (!volume)
            return kResultInvalidParam;
        *volume = g->volume;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result ChannelGroup::addGroup(ChannelGroup child)
{
    AUDIOKIT_CALL("ChannelGroup::addGroup", child)
    {
        AUDIOKIT_GROUP
        (void)g;
        GroupObject* cg = core.groups.Get(child.id, core.id);
        if (!cg)
            return kResultInvalidHandle;
        // If group A already lies above B, adding A to B would close a ring of parents that no
        // longer leads up to the master. The master itself has to stay at the top, so it is
        // refused as a child.
        if (child.id.slot == core.master || core.IsAncestor(child.id.slot, id.slot))
            return kResultInvalidParam;
        // A group has a single parent field, so this also takes it out of its former parent.
        cg->parent = id.slot;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result ChannelGroup::getParentGroup(ChannelGroup* parent)
{
    AUDIOKIT_CALL("ChannelGroup::getParentGroup")
    {
        AUDIOKIT_GROUP
        if (!parent)
            return kResultInvalidParam;
        *parent = g->parent != kNoSlot && core.groups.At(g->parent) ? ChannelGroup{core.groups.Id(g->parent, core.id)} : ChannelGroup{};
        return kResultOk;
    }
    AUDIOKIT_END
}

Result ChannelGroup::addDSP(DSP dsp, void* connection)
{
    AUDIOKIT_CALL("ChannelGroup::addDSP", dsp, static_cast<const void*>(connection))
    {
        AUDIOKIT_GROUP
        DSPObject* d = core.dsps.Get(dsp.id, core.id);
        if (!d)
            return kResultInvalidHandle;
        // A unit sits in one place at a time, so it leaves its old chain first; adding it again to
        // the same group moves it to the end.
        core.DetachDSP(*d, dsp.id.slot);
        g = core.groups.Get(id, core.id);
        g->chain.push_back(dsp.id.slot);
        d->place = DSPPlace::Group;
        d->placeSlot = id.slot;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result ChannelGroup::getNumChannels(int* count)
{
    AUDIOKIT_CALL("ChannelGroup::getNumChannels")
    {
        // Counts the live channels placed directly in this group, paused ones included; those of
        // child groups are left out.
        AUDIOKIT_GROUP
        (void)g;
        if (!count)
            return kResultInvalidParam;
        *count = static_cast<int>(std::count_if(core.channels.begin(), core.channels.end(),
                                                [&](const ChannelObject& c) { return c.live && c.group == id.slot; }));
        return kResultOk;
    }
    AUDIOKIT_END
}

Result ChannelGroup::getWaveData(float* out, int count, int channelOffset)
{
    AUDIOKIT_CALL("ChannelGroup::getWaveData", count, channelOffset)
    {
        AUDIOKIT_GROUP
        return WaveData(core, g->history, g->historyAt, out, count, channelOffset);
    }
    AUDIOKIT_END
}

Result ChannelGroup::getSpectrum(float* out, int count, int channelOffset, int window)
{
    AUDIOKIT_CALL("ChannelGroup::getSpectrum", count, channelOffset, window)
    {
        AUDIOKIT_GROUP
        return Spectrum(core, g->history, g->historyAt, out, count, channelOffset, window);
    }
    AUDIOKIT_END
}

// ---- DSP ----

Result DSP::release()
{
    AUDIOKIT_CALL("DSP::release")
    {
        // Detaching comes first: a chain holds slot numbers without generations, so a number left
        // behind would point to the next unit that takes the slot.
        AUDIOKIT_DSP
        core.DetachDSP(*d, id.slot);
        core.dsps.Remove(id.slot);
        return kResultOk;
    }
    AUDIOKIT_END
}

Result DSP::remove()
{
    AUDIOKIT_CALL("DSP::remove")
    {
        // Takes the unit out of its place but keeps the object, so the handle can be passed to
        // addDSP again.
        AUDIOKIT_DSP
        core.DetachDSP(*d, id.slot);
        return kResultOk;
    }
    AUDIOKIT_END
}

Result DSP::setBypass(bool bypass)
{
    AUDIOKIT_CALL("DSP::setBypass", bypass)
    {
        AUDIOKIT_DSP
        d->bypass = bypass;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result DSP::getBypass(bool* bypass)
{
    AUDIOKIT_CALL("DSP::getBypass")
    {
        AUDIOKIT_DSP
        if (!bypass)
            return kResultInvalidParam;
        *bypass = d->bypass;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result DSP::setParameter(int index, float value)
{
    AUDIOKIT_CALL("DSP::setParameter", index, value)
    {
        // The valid indexes depend on the unit's type and run from 0 to one below
        // DSPParameterCount. Without a DSPUnit object there is nothing to hold the value, so the
        // call is refused; getParameter does likewise.
        AUDIOKIT_DSP
        if (!d->unit || index < 0 || index >= DSPParameterCount(d->type))
            return kResultInvalidParam;
        d->unit->SetParameter(index, value);
        return kResultOk;
    }
    AUDIOKIT_END
}

Result DSP::getParameter(int index, float* value)
{
    AUDIOKIT_CALL("DSP::getParameter", index)
    {
        AUDIOKIT_DSP
        if (!value || !d->unit || index < 0 || index >= DSPParameterCount(d->type))
            return kResultInvalidParam;
        *value = d->unit->Parameter(index);
        return kResultOk;
    }
    AUDIOKIT_END
}

Result DSP::setUserData(void* userdata)
{
    AUDIOKIT_CALL("DSP::setUserData", static_cast<const void*>(userdata))
    {
        AUDIOKIT_DSP
        d->userData = userdata;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result DSP::getUserData(void** userdata)
{
    SystemCore* held = HeldCoreOf(id);
    if (held == nullptr || InjectionsPending())
        return DSPUserDataSlow(id, userdata);
    return ReadHeldDSPUserData(*held, id, userdata);
}

Result DSP::getType(int* type)
{
    AUDIOKIT_CALL("DSP::getType")
    {
        AUDIOKIT_DSP
        if (!type)
            return kResultInvalidParam;
        *type = d->type;
        return kResultOk;
    }
    AUDIOKIT_END
}

// ---- Reverb ----

Result Reverb::release()
{
    AUDIOKIT_CALL("Reverb::release")
    {
        AUDIOKIT_REVERB
        (void)r;
        // No other object in the core refers to a reverb by slot, so unlike a sound or a group it
        // can go at once.
        core.reverbs.Remove(id.slot);
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Reverb::set3DAttributes(const Vector* position, float minDistance, float maxDistance)
{
    AUDIOKIT_CALL("Reverb::set3DAttributes", static_cast<const void*>(position), minDistance, maxDistance)
    {
        // Both distances are replaced by a successful call, whereas a null position keeps the
        // present one. NaN fails the negated tests.
        AUDIOKIT_REVERB
        if (!(minDistance >= 0.0f) || !(maxDistance >= minDistance))
            return kResultInvalidParam;
        if (position)
            r->position = *position;
        r->minDistance = minDistance;
        r->maxDistance = maxDistance;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Reverb::get3DAttributes(Vector* position, float* minDistance, float* maxDistance)
{
    AUDIOKIT_CALL("Reverb::get3DAttributes")
    {
        AUDIOKIT_REVERB
        if (position)
            *position = r->position;
        if (minDistance)
            *minDistance = r->minDistance;
        if (maxDistance)
            *maxDistance = r->maxDistance;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Reverb::setProperties(const ReverbProperties* properties)
{
    AUDIOKIT_CALL("Reverb::setProperties", static_cast<const void*>(properties))
    {
        // Only instance 0 is accepted. The struct is copied whole, so a caller that wants to
        // change one value reads the current set with getProperties first.
        AUDIOKIT_REVERB
        if (!properties || properties->instance != 0)
            return kResultInvalidParam;
        r->properties = *properties;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Reverb::getProperties(ReverbProperties* properties)
{
    AUDIOKIT_CALL("Reverb::getProperties")
    {
        AUDIOKIT_REVERB
        if (!properties)
            return kResultInvalidParam;
        *properties = r->properties;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Reverb::setActive(bool active)
{
    AUDIOKIT_CALL("Reverb::setActive", active)
    {
        AUDIOKIT_REVERB
        r->active = active;
        return kResultOk;
    }
    AUDIOKIT_END
}

Result Reverb::getActive(bool* active)
{
    AUDIOKIT_CALL("Reverb::getActive")
    {
        AUDIOKIT_REVERB
        if (!active)
            return kResultInvalidParam;
        *active = r->active;
        return kResultOk;
    }
    AUDIOKIT_END
}
} // namespace audiokit
