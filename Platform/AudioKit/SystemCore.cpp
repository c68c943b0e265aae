// The mixer: one block at a time, the mixer and stream threads, and the test-time mix calls.

#include "Platform/AudioKit/AudioKitCore.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace audiokit
{
namespace
{
Vector Sub(const Vector& a, const Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector Cross(const Vector& a, const Vector& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Length(const Vector& a) { return std::sqrt(Dot(a, a)); }

// The near side stays at full gain and the far side fades, so a centred sound plays at 1 on both:
// pan 0.25 gives 0.75 left and 1 right.
void PanGains(float pan, float* left, float* right)
{
    pan = std::clamp(pan, -1.0f, 1.0f);
    *left = pan <= 0.0f ? 1.0f : 1.0f - pan;
    *right = pan >= 0.0f ? 1.0f : 1.0f + pan;
}

// out += in over `count` floats; the mixer's widest loop after the resampler.
void AddInto(float* __restrict out, const float* __restrict in, size_t count)
{
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4)
        _mm_storeu_ps(out + i, _mm_add_ps(_mm_loadu_ps(out + i), _mm_loadu_ps(in + i)));
#endif
    for (; i < count; ++i)
        out[i] += in[i];
}

// Copies a block into a ring and moves `at` past it, splitting a block that crosses the end: with
// size 1000, `at` 900 and 300 floats, 100 go to the end, 200 to the front, and `at` becomes 200.
// The block must be no longer than the ring.
void WriteHistory(std::vector<float>& history, size_t& at, const float* block, unsigned frames, int channels)
{
    const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(channels);
    const size_t size = history.size();
    if (size == 0)
        return;
    size_t first = std::min(count, size - at);
    std::memcpy(history.data() + at, block, first * sizeof(float));
    if (count > first)
        std::memcpy(history.data(), block + first, (count - first) * sizeof(float));
    at = (at + count) % size;
}
} // namespace


// Brings the float copy up to date after a change to the raw bytes. A partly touched sample counts
// as touched: with 2-byte samples, offset 3 and 2 bytes redo samples 1 and 2.
void SoundObject::RefreshMixData(size_t offset, size_t bytes)
{
    const size_t sampleBytes = static_cast<size_t>(BytesPerSample(format.format));
    if (sampleBytes == 0 || mixData.empty())
        return;
    const size_t first = offset / sampleBytes;
    const size_t last = std::min(mixData.size(), (offset + bytes + sampleBytes - 1) / sampleBytes);
    if (last > first)
        ConvertToFloat(data.data() + first * sampleBytes, format.format, last - first, mixData.data() + first);
}

// Raising the generation lets a holder of the old value, such as MixChannel around its rolloff
// callback, see that the slot has changed hands. The attached unit is let go just when it still
// points back at this slot. A second call does nothing.
void SystemCore::EndChannel(uint32_t index)
{
    ChannelObject& c = channels[index];
    if (!c.live)
        return;
    if (c.dsp != kNoSlot)
        if (DSPObject* d = dsps.At(c.dsp); d && d->place == DSPPlace::Channel && d->placeSlot == index)
        {
            d->place = DSPPlace::None;
            d->placeSlot = kNoSlot;
        }
    c.live = false;
    c.ownDecoder.reset();
    ++c.generation;
}

uint32_t SystemCore::ChannelGroupOf(uint32_t slot)
{
    return groups.At(slot) ? slot : master;
}

// Walks up the parent links from `slot`, which counts as its own ancestor. The links must not form
// a loop, or the walk would not end; MixGroup's recursion needs the same.
bool SystemCore::IsAncestor(uint32_t ancestor, uint32_t slot)
{
    for (uint32_t at = slot; at != kNoSlot; at = groups.At(at) ? groups.At(at)->parent : kNoSlot)
        if (at == ancestor)
            return true;
    return false;
}

// A group just loses one link of its chain, but a channel ends altogether, because the unit is its
// sound source.
void SystemCore::DetachDSP(DSPObject& dsp, uint32_t slot)
{
    if (dsp.place == DSPPlace::Group)
        if (GroupObject* g = groups.At(dsp.placeSlot))
            g->chain.erase(std::remove(g->chain.begin(), g->chain.end(), slot), g->chain.end());
    if (dsp.place == DSPPlace::Channel && dsp.placeSlot < channels.size())
        EndChannel(dsp.placeSlot);
    dsp.place = DSPPlace::None;
    dsp.placeSlot = kNoSlot;
}

// Keeps the channel's decoded frames from its play position to the end of the coming block.
// windowStart is the running number of the first frame held and goes on counting across loop
// wraps. The channel's sound must exist, which ReadStreams checks.
void SystemCore::FillWindow(ChannelObject& c, uint32_t, double step)
{
    SoundObject* s = sounds.At(c.sound);
    // A stream has one decoder on the sound; a compressed sample has one per channel, so channels
    // can stand at different places in it.
    Decoder* decoder = s->stream ? s->decoder.get() : c.ownDecoder.get();
    if (!decoder)
        return;
    const int channelsIn = s->format.channels;
    const uint64_t first = static_cast<uint64_t>(c.position);
    if (first > c.windowStart)
    {
        const uint64_t drop = std::min<uint64_t>(first - c.windowStart, c.windowCount);
        std::memmove(c.window.data(), c.window.data() + drop * static_cast<uint64_t>(channelsIn),
                     (c.windowCount - drop) * static_cast<size_t>(channelsIn) * sizeof(float));
        c.windowCount -= static_cast<size_t>(drop);
        c.windowStart += drop;
    }
    // The last output frame interpolates toward the source frame after it, hence the margin. From
    // position 1000.5 with a step of 0.5 and 512 output frames, the last position is 1256, frames
    // 1256 and 1257 are read, and needEnd is 1258.
    const uint64_t needEnd = static_cast<uint64_t>(c.position + step * dspLength) + 2;
    const size_t needFrames = static_cast<size_t>(needEnd - c.windowStart);
    if (c.window.size() < needFrames * static_cast<size_t>(channelsIn))
        c.window.resize(needFrames * static_cast<size_t>(channelsIn));
    const int frameBytes = decoder->FrameBytes();
    // Counts ends reached in a row without a frame. The first earns a rewind, the second stops the
    // decoding; without the count an empty looping source would spin here forever.
    int emptyEnds = 0;
    while (c.windowStart + c.windowCount < needEnd && !c.decoderEnded)
    {
        const unsigned want = static_cast<unsigned>(std::min<uint64_t>(needEnd - (c.windowStart + c.windowCount), decodeBytes.size() / static_cast<size_t>(frameBytes)));
        unsigned got = 0;
        Result r;
        {
            CallbackScope scope;
            r = decoder->Read(decodeBytes.data(), want, &got);
        }
        // Converted before the result is looked at, since a read that reaches the end can still
        // deliver frames.
        ConvertToFloat(decodeBytes.data(), decoder->Format().format, static_cast<size_t>(got) * static_cast<size_t>(channelsIn),
                       c.window.data() + c.windowCount * static_cast<size_t>(channelsIn));
        c.windowCount += got;
        if (r == kResultNotReady)
        {
            // The source has nothing yet: silence for the rest of this block, ask again next block.
            const size_t gap = static_cast<size_t>(needEnd - (c.windowStart + c.windowCount));
            // The gap counts as played frames while the decoder stays where it is, so the sound
            // comes late but loses nothing.
            std::fill_n(c.window.data() + c.windowCount * static_cast<size_t>(channelsIn), gap * static_cast<size_t>(channelsIn), 0.0f);
            c.windowCount += gap;
            break;
        }
        if (r == kResultOk)
        {
            emptyEnds = 0;
            continue;
        }
        // End of the data: loop back to the start, or end once played.
        if ((c.mode & kModeLoopNormal) && (got > 0 || emptyEnds == 0))
        {
            emptyEnds = got > 0 ? 0 : emptyEnds + 1;
            CallbackScope scope;
            if (decoder->SeekFrame(0) != kResultOk)
                c.decoderEnded = true;
            continue;
        }
        // Stops further decoding. The frames still in the window play on, and MixChannel marks the
        // channel ended when they run out.
        c.decoderEnded = true;
    }
}

// Renders one block of the channel and adds it to `out`: first the start offset, then gain, pan
// and pitch, then the source, either a unit or a sound. The block also goes into the channel's
// history with gain and pan applied. A paused channel does neither and keeps its position.
void SystemCore::MixChannel(ChannelObject& c, uint32_t index, float* out)
{
    if (c.paused)
        return;
    const unsigned length = dspLength;
    unsigned start = 0;
    if (c.delayed)
    {
        // Start times count output frames on the mixer's clock. With clock 1000 and blocks of 512,
        // a start at 1100 begins at frame 100 of this block, while 1512 or later waits.
        if (c.delayClock >= clock + length)
            return;
        start = c.delayClock > clock ? static_cast<unsigned>(c.delayClock - clock) : 0;
        c.delayed = false;
    }
    const int outCh = outputChannels;
    // Mute is a zero gain, so the position still moves on.
    float gain = c.mute ? 0.0f : c.volume;
    float pan = c.pan;
    double pitch = 1.0;
    if (c.mode & kMode3D)
    {
        const Vector toSource = Sub(c.position3D, listenerPosition);
        const float distance = Length(toSource) * distanceFactor;
        SoundObject* s = c.sound != kNoSlot ? sounds.At(c.sound) : nullptr;
        // Without a callback the gain falls off inversely past minDistance: with minimum 1, scale
        // 1 and distance 4 it is 1 / (1 + 3) = 0.25. Beyond maxDistance the channel is silent.
        float attenuation;
        if (s && (s->mode & kMode3DCustomRolloff) && rolloff)
        {
            // During the callback the slot may end and be taken again, in which case it is live
            // but carries a new generation.
            const uint32_t generation = c.generation;
            {
                CallbackScope scope;
                attenuation = rolloff(ChannelHandle(index), distance);
            }
            // The callback may have stopped the channel.
            if (!c.live || c.generation != generation)
                return;
        }
        else if (distance > c.maxDistance)
            attenuation = 0.0f;
        else if (distance <= c.minDistance)
            attenuation = 1.0f;
        else
            attenuation = std::min(1.0f, c.minDistance / (c.minDistance + rolloffScale * (distance - c.minDistance)));
        gain *= attenuation;
        // Direction in the listener's frame; a zero orientation uses the default axes.
        Vector forward = listenerForward, up = listenerUp;
        if (Length(forward) < 1e-6f || Length(up) < 1e-6f)
        {
            forward = {0, 0, 1};
            up = {0, 1, 0};
        }
        Vector right = Cross(up, forward);
        const float rightLength = Length(right);
        float direction = 0.0f;
        const float sourceLength = Length(toSource);
        // This is the sine of the angle off the listener's middle plane: 1 straight to the right,
        // 0 both ahead and behind. A source at the listener's own position has no direction and
        // stays centred.
        if (rightLength > 1e-6f && sourceLength > 1e-6f)
            direction = Dot(toSource, right) / (rightLength * sourceLength);
        // A spread of 180 halves the direction and 360 removes it. panLevel then blends between
        // the plain pan (0) and the direction (1).
        direction *= 1.0f - std::clamp(c.spread, 0.0f, 360.0f) / 360.0f;
        const float level = std::clamp(c.panLevel, 0.0f, 1.0f);
        pan = (1.0f - level) * pan + level * direction;
        const float scale = dopplerScale * c.dopplerLevel;
        if (scale > 0.0f && sourceLength > 1e-6f)
        {
            const float speedOfSound = 340.0f;
            // u points from the source to the listener, so both speeds are positive when the two
            // close in. A source approaching at 34 gives 340 / 306, about 1.11.
            const Vector u{-toSource.x / sourceLength, -toSource.y / sourceLength, -toSource.z / sourceLength};
            const float sourceToward = Dot(c.velocity3D, u) * scale;
            const float listenerToward = -Dot(listenerVelocity, u) * scale;
            const float denominator = speedOfSound - sourceToward;
            // Near or above the speed of sound the quotient would blow up or turn negative, so the
            // top pitch is used. ReadStreams relies on the limit of 2 when it decodes ahead.
            double factor = denominator > 1e-3f ? (speedOfSound + listenerToward) / denominator : 2.0;
            pitch = std::clamp(factor, 0.5, 2.0);
        }
    }
    float left = 1, right = 1;
    PanGains(pan, &left, &right);
    // The channel's block goes straight into its history ring when it fits there unbroken.
    const size_t blockCount = static_cast<size_t>(length) * static_cast<size_t>(outCh);
    // Rendering right into the ring saves a copy. A block that would cross the ring's end is built
    // in scratchOut, and WriteHistory splits it at the bottom.
    const bool inRing = c.historyAt + blockCount <= c.history.size();
    float* block = inRing ? c.history.data() + c.historyAt : scratchOut.data();
    // Frames before a delayed start are silent; the sources below write every later frame.
    std::fill_n(block, static_cast<size_t>(start) * static_cast<size_t>(outCh), 0.0f);

    if (c.dsp != kNoSlot)
    {
        DSPObject* d = dsps.At(c.dsp);
        // scratchIn holds two blocks here, the unit's silent input and its output. The output is
        // cleared first, so a bypassed unit gives silence.
        float* silent = scratchIn.data();
        std::fill_n(silent, static_cast<size_t>(length) * static_cast<size_t>(outCh), 0.0f);
        float* generated = scratchIn.data() + static_cast<size_t>(length) * static_cast<size_t>(outCh);
        std::fill_n(generated, static_cast<size_t>(length) * static_cast<size_t>(outCh), 0.0f);
        if (d && !d->bypass)
        {
            if (d->unit)
                d->unit->Process(silent, generated, length, outCh, rate);
            else if (d->description.read)
            {
                DSPState state{DSP{dsps.Id(c.dsp, id)}};
                CallbackScope scope;
                d->description.read(&state, silent, generated, length, outCh, outCh);
            }
        }
        // The unit has run for the whole block; with a delayed start its first frames are dropped.
        // A mono output ignores pan.
        for (unsigned i = start; i < length; ++i)
            for (int k = 0; k < outCh; ++k)
            {
                const float g = outCh >= 2 ? (k == 0 ? left : k == 1 ? right : 1.0f) : 1.0f;
                block[i * static_cast<unsigned>(outCh) + static_cast<unsigned>(k)] = generated[static_cast<size_t>(i) * outCh + k] * gain * g;
            }
    }
    else if (SoundObject* s = sounds.At(c.sound))
    {
        const int inCh = s->format.channels;
        // Source frames per output frame: 44100 at an output rate of 48000 gives 0.91875 before
        // Doppler.
        const double step = static_cast<double>(c.frequency) / rate * pitch;
        const bool windowed = s->stream || s->compressed;
        const bool loop = (c.mode & kModeLoopNormal) != 0;
        // Samples play from their float copy; streams and compressed samples from the window of
        // decoded frames, whose indices run on across loop wraps.
        const float* src = windowed ? c.window.data() : s->mixData.data();
        // Number of the frame at src[0]. Positions in a window are running numbers, so this is
        // subtracted before indexing.
        const uint64_t base = windowed ? c.windowStart : 0;
        const uint64_t frames = windowed ? c.windowCount : s->format.frames;
        const bool wraps = loop && !windowed;
        // A window may run out while its decoder still has data; the channel then falls silent for
        // the rest of the block instead of ending.
        const bool endsHere = !windowed || c.decoderEnded;
        static const float kSilence[kMaxMixChannels] = {};
        float* mixed = frame.data();
        const float gl = gain * left, gr = gain * right;
        const float mono = gain / static_cast<float>(inCh);
        auto emit = [&](unsigned i, const float* a, const float* b, float frac) {
            float* o = block + static_cast<size_t>(i) * static_cast<size_t>(outCh);
            if (inCh == 1 && outCh == 2)
            {
                const float v = a[0] + (b[0] - a[0]) * frac;
                o[0] = v * gl;
                o[1] = v * gr;
                return;
            }
            for (int k = 0; k < inCh; ++k)
                mixed[k] = a[k] + (b[k] - a[k]) * frac;
            if (outCh == 1)
            {
                float sum = 0;
                for (int k = 0; k < inCh; ++k)
                    sum += mixed[k];
                o[0] = sum * mono;
            }
            else if (inCh == 1)
            {
                o[0] = mixed[0] * gl;
                o[1] = mixed[0] * gr;
            }
            else
            {
                o[0] = mixed[0] * gl;
                o[1] = mixed[1] * gr;
                for (int k = 2; k < inCh && k < outCh; ++k)
                    o[k] = mixed[k] * gain;
            }
        };
        // Frame i plays at origin + (i - originIndex) x step; a loop wrap moves the origin.
        double origin = c.position;
        // Multiplying from a fixed origin avoids the rounding error that adding `step` frame by
        // frame would pile up.
        unsigned originIndex = start;
        double position = origin;
        const double last = static_cast<double>(base + frames) - 1.0;
        unsigned i = start;
        while (i < length)
        {
            position = origin + static_cast<double>(i - originIndex) * step;
            // A run of frames whose next frame is in the data needs no checks.
            const double room = last - position;
            // With last 99, position 90 and step 2, room is 9 and the run is floor(4.5) - 1 = 3
            // frames: 90, 92 and 94. Asking for more than two steps of room makes the run at least
            // one frame long, so the loop moves on.
            if (room > 2.0 * step)
            {
                const unsigned run = static_cast<unsigned>(std::min<double>(length - i, std::floor(room / step) - 1.0));
                const unsigned end = i + run;
                if (inCh == 1 && outCh == 2)
                {
                    // The common case, kept free of aliasing so it pipelines.
                    // 32.32 fixed point inside the run; the run ends a frame early, which covers
                    // the fixed point's drift from the exact positions.
                    const int64_t whole = static_cast<int64_t>(position);
                    // Offsets count from the run's first frame, so the upper half of `fixed` stays
                    // small however far the position has come. The lower half is the fraction: a
                    // step of 0.5 is 2147483648, and three such steps from zero read as offset 1,
                    // fraction 0.5.
                    const float* const data = src + (static_cast<uint64_t>(whole) - base);
                    uint64_t fixed = static_cast<uint64_t>((position - static_cast<double>(whole)) * 4294967296.0);
                    const uint64_t stepFixed = static_cast<uint64_t>(std::llround(step * 4294967296.0));
                    float* const out2 = block;
                    const float l = gl, r = gr;
#if defined(__SSE2__)
                    // Four frames at a time; the same float operations as the loop below.
                    const __m128 gains = _mm_setr_ps(l, r, l, r);
                    for (; i + 4 <= end; i += 4)
                    {
                        const size_t at0 = static_cast<size_t>(fixed >> 32);
                        const float f0 = static_cast<float>(static_cast<uint32_t>(fixed)) * (1.0f / 4294967296.0f);
                        fixed += stepFixed;
                        const size_t at1 = static_cast<size_t>(fixed >> 32);
                        const float f1 = static_cast<float>(static_cast<uint32_t>(fixed)) * (1.0f / 4294967296.0f);
                        fixed += stepFixed;
                        const size_t at2 = static_cast<size_t>(fixed >> 32);
                        const float f2 = static_cast<float>(static_cast<uint32_t>(fixed)) * (1.0f / 4294967296.0f);
                        fixed += stepFixed;
                        const size_t at3 = static_cast<size_t>(fixed >> 32);
                        const float f3 = static_cast<float>(static_cast<uint32_t>(fixed)) * (1.0f / 4294967296.0f);
                        fixed += stepFixed;
                        const __m128 va = _mm_setr_ps(data[at0], data[at1], data[at2], data[at3]);
                        const __m128 vb = _mm_setr_ps(data[at0 + 1], data[at1 + 1], data[at2 + 1], data[at3 + 1]);
                        const __m128 v = _mm_add_ps(va, _mm_mul_ps(_mm_sub_ps(vb, va), _mm_setr_ps(f0, f1, f2, f3)));
                        // Unpacking v with itself doubles each mono value, v0 v0 v1 v1, to line up
                        // with the left and right gains.
                        _mm_storeu_ps(out2 + 2 * i, _mm_mul_ps(_mm_unpacklo_ps(v, v), gains));
                        _mm_storeu_ps(out2 + 2 * i + 4, _mm_mul_ps(_mm_unpackhi_ps(v, v), gains));
                    }
#endif
                    for (; i < end; ++i)
                    {
                        const size_t at = static_cast<size_t>(fixed >> 32);
                        const float frac = static_cast<float>(static_cast<uint32_t>(fixed)) * (1.0f / 4294967296.0f);
                        const float v0 = data[at];
                        const float v = v0 + (data[at + 1] - v0) * frac;
                        out2[2 * i] = v * l;
                        out2[2 * i + 1] = v * r;
                        fixed += stepFixed;
                    }
                    // The next pass computes the position from the origin again, so fixed-point
                    // drift does not carry from run to run.
                    continue;
                }
                for (; i < end; ++i)
                {
                    const double p = origin + static_cast<double>(i - originIndex) * step;
                    const uint64_t at = static_cast<uint64_t>(static_cast<int64_t>(p));
                    const float* a = src + (at - base) * static_cast<uint64_t>(inCh);
                    emit(i, a, a + inCh, static_cast<float>(p - static_cast<double>(at)));
                }
                continue;
            }
            const uint64_t at = static_cast<uint64_t>(position) - base;
            if (at >= frames)
            {
                // This is a mark; MixBlock ends the channel after the block is mixed. The frames
                // from i on are filled with silence below.
                if (endsHere)
                    c.ended = true;
                break;
            }
            const float* a = src + at * static_cast<uint64_t>(inCh);
            // After the last frame a looping sample continues with its first, so the seam is
            // interpolated too; otherwise the sound is drawn toward zero.
            const float* b = at + 1 < frames ? a + inCh : wraps ? src : kSilence;
            emit(i, a, b, static_cast<float>(position - static_cast<double>(at + base)));
            ++i;
            position = origin + static_cast<double>(i - originIndex) * step;
            if (wraps && position >= static_cast<double>(frames))
            {
                // The overshoot carries into the next round: with 100 frames, position 100.5
                // becomes 0.5, which keeps the timing steady over the seam.
                origin = position - static_cast<double>(frames);
                originIndex = i;
                position = origin;
            }
        }
        // A run moves i without updating `position`, so it is worked out here for a full block.
        // After an early stop it already holds the first unplayed place.
        if (i >= length)
            position = origin + static_cast<double>(i - originIndex) * step;
        c.position = position;
        std::fill(block + static_cast<size_t>(i) * static_cast<size_t>(outCh), block + static_cast<size_t>(length) * static_cast<size_t>(outCh), 0.0f);
        // A sample used up exactly at the block's end finishes now instead of taking part in
        // another, silent block.
        if (!windowed && !loop && position >= static_cast<double>(frames))
            c.ended = true;
    }
    else
        std::fill_n(block, static_cast<size_t>(length) * static_cast<size_t>(outCh), 0.0f);
    AddInto(out, block, blockCount);
    if (inRing)
        c.historyAt = (c.historyAt + blockCount) % c.history.size();
    else
        WriteHistory(c.history, c.historyAt, block, length, outCh);
}

// Builds the group's block in its own buffer: its channels, then its finished child groups, then
// the effect chain, then the volume. Children therefore pass through the parent's effects, and
// scratchIn, which is shared, is free again by the time the chain uses it.
void SystemCore::MixGroup(uint32_t slot, bool isMaster)
{
    GroupObject* g = groups.At(slot);
    const size_t count = static_cast<size_t>(dspLength) * static_cast<size_t>(outputChannels);
    std::fill(g->buffer.begin(), g->buffer.end(), 0.0f);
    for (uint32_t i = 0; i < channels.size(); ++i)
        if (channels[i].live && channels[i].group == slot)
            MixChannel(channels[i], i, g->buffer.data());
    for (uint32_t child = 0; child < groups.entries.size(); ++child)
    {
        GroupObject* cg = groups.At(child);
        if (!cg || cg->parent != slot || child == slot)
            continue;
        MixGroup(child, false);
        g = groups.At(slot);
        AddInto(g->buffer.data(), cg->buffer.data(), count);
    }
    // The chain in addition order; a custom unit's output starts as a copy of its input.
    float* work = scratchIn.data();
    for (size_t n = 0; n < g->chain.size(); ++n)
    {
        const uint32_t dspSlot = g->chain[n];
        DSPObject* d = dsps.At(dspSlot);
        if (!d || d->bypass)
            continue;
        // A unit gets its input apart from its output, because the reverb writes the dry part to
        // `out` before it reads `in` again.
        std::memcpy(work, g->buffer.data(), count * sizeof(float));
        if (d->unit)
            d->unit->Process(work, g->buffer.data(), dspLength, outputChannels, rate);
        else if (d->description.read)
        {
            DSPState state{DSP{dsps.Id(dspSlot, id)}};
            CallbackScope scope;
            d->description.read(&state, work, g->buffer.data(), dspLength, outputChannels, outputChannels);
            // The callback may have released this group, so the pointer is looked up anew.
            g = groups.At(slot);
            if (!g)
                return;
        }
    }
    for (size_t i = 0; i < count; ++i)
        g->buffer[i] *= g->volume;
    // The master's history waits until MixBlock has added the 3D reverbs.
    if (!isMaster)
        WriteHistory(g->history, g->historyAt, g->buffer.data(), dspLength, outputChannels);
}

// Writes a sine, or silence when no frequency is set, into the sound of each active recording at
// the pace of the mixer's clock.
void SystemCore::AdvanceRecordings()
{
    for (Recording& r : recordings)
    {
        if (!r.active)
            continue;
        SoundObject* s = sounds.At(r.sound);
        if (!s || s->format.frames == 0)
        {
            r.active = false;
            continue;
        }
        // Block x sound rate / output rate frames, the remainder carried to the next block.
        const uint64_t total = static_cast<uint64_t>(dspLength) * static_cast<uint64_t>(s->format.frequency) + r.carry;
        // Carrying the remainder keeps the long-run rate exact: 512-frame blocks at 48000 into a
        // 16000 Hz sound give 170, 171 and 171 frames, 512 in three blocks.
        uint64_t frames = total / static_cast<uint64_t>(rate);
        r.carry = total % static_cast<uint64_t>(rate);
        const int bytes = BytesPerSample(s->format.format);
        const size_t frameBytes = static_cast<size_t>(s->format.channels * bytes);
        while (frames > 0 && r.active)
        {
            const double value = r.sineFrequency > 0
                ? r.sineAmplitude * std::sin(2.0 * 3.14159265358979323846 * r.sineFrequency * static_cast<double>(r.phase) / s->format.frequency)
                : 0.0;
            // The phase counts on when a looping recording wraps, so the sine has no jump there.
            ++r.phase;
            uint8_t* at = s->data.data() + r.position * frameBytes;
            for (int ch = 0; ch < s->format.channels; ++ch)
                FloatToSample(static_cast<float>(value), s->format.format, at + static_cast<size_t>(ch * bytes));
            // Channels play the float copy, so without this a channel on the sound being recorded
            // would not hear the new data.
            s->RefreshMixData(r.position * frameBytes, frameBytes);
            ++r.position;
            --frames;
            if (r.position >= s->format.frames)
            {
                if (r.loop)
                    r.position = 0;
                else
                    r.active = false;
            }
        }
    }
}

// Decodes ahead for the channels due to sound in the next block, with the same start-time test as
// MixChannel. The caller must hold the kit lock.
void SystemCore::ReadStreams()
{
    for (uint32_t i = 0; i < channels.size(); ++i)
    {
        ChannelObject& c = channels[i];
        if (!c.live || c.paused || (c.delayed && c.delayClock >= clock + dspLength))
            continue;
        SoundObject* s = c.sound != kNoSlot ? sounds.At(c.sound) : nullptr;
        if (!s || !(s->stream || s->compressed))
            continue;
        // Enough for the fastest this block can play: Doppler at most doubles the pitch.
        const bool doppler = (c.mode & kMode3D) && dopplerScale * c.dopplerLevel > 0.0f;
        // The exact pitch is not known until MixChannel runs. Frames decoded but not played stay
        // in the window for the next block.
        FillWindow(c, i, static_cast<double>(c.frequency) / rate * (doppler ? 2.0 : 1.0));
    }
}

// Mixes one block and moves the clock on. With `readStreams` false the stream thread must have
// filled the windows beforehand; test::Mix passes true when it mixes inline.
void SystemCore::MixBlock(bool readStreams)
{
    if (!initialised || master == kNoSlot)
        return;
    // Every caller holds the kit lock for the block.
    HeldCoreScope held(this);
    if (readStreams)
        ReadStreams();
    MixGroup(master, true);
    GroupObject* m = groups.At(master);
    const size_t count = static_cast<size_t>(dspLength) * static_cast<size_t>(outputChannels);
    // 3D reverbs: weighed by where the listener is, fed with the mix.
    float* dry = scratchIn.data();
    // The mix is copied once, before the first reverb adds to it, so each reverb hears the dry mix
    // and not the output of the one before.
    bool copied = false;
    for (uint32_t i = 0; i < reverbs.entries.size(); ++i)
    {
        ReverbObject* r = reverbs.At(i);
        if (!r || !r->active)
            continue;
        // Full weight inside minDistance, none from maxDistance on, linear between: limits 10 and
        // 20 with the listener at 15 give 0.5. The order of the tests keeps the division from
        // meeting a zero range.
        const float distance = Length(Sub(listenerPosition, r->position));
        float weight;
        if (distance <= r->minDistance)
            weight = 1.0f;
        else if (distance >= r->maxDistance)
            weight = 0.0f;
        else
            weight = 1.0f - (distance - r->minDistance) / (r->maxDistance - r->minDistance);
        const ReverbProperties& p = r->properties;
        if (weight <= 0.0f || p.environment == -1 || p.room <= -10000)
            continue;
        if (!copied)
        {
            std::memcpy(dry, m->buffer.data(), count * sizeof(float));
            copied = true;
        }
        r->unit.Configure(rate, p.decayTime, p.decayHFRatio, p.reverbDelay, p.diffusion, p.density);
        // The two levels add up in millibels: -1000 and 200 make -800, a gain of about 0.4.
        const float wet = std::pow(10.0f, static_cast<float>(p.room) / 2000.0f) * std::pow(10.0f, static_cast<float>(p.reverb) / 2000.0f);
        r->unit.Process(dry, m->buffer.data(), dspLength, outputChannels, wet * weight);
    }
    WriteHistory(m->history, m->historyAt, m->buffer.data(), dspLength, outputChannels);
    clock += dspLength;
    for (uint32_t i = 0; i < channels.size(); ++i)
        if (channels[i].live && channels[i].ended)
            EndChannel(i);
    AdvanceRecordings();
    if (config.sink == SinkKind::Capture)
        capture.insert(capture.end(), m->buffer.begin(), m->buffer.begin() + static_cast<std::ptrdiff_t>(count));
    else if (config.sink == SinkKind::Wav)
        wav.WriteFloat(m->buffer.data(), dspLength);
}

// Starts the stream thread, which decodes, and the mixer thread, which asks for a decode and then
// mixes. threadMutex guards the flags and counters passed between threads, while `mutex` guards
// the kit itself. Both loops let go of threadMutex before they take the kit lock.
void SystemCore::StartThread()
{
    {
        std::lock_guard<std::mutex> lock(threadMutex);
        threadQuit = false;
        threadCall = nullptr;
        stepsRequested = stepsDone = 0;
        streamReadsRequested = streamReadsDone = 0;
    }
    streamThread = std::thread([this] {
        std::unique_lock<std::mutex> lock(threadMutex);
        for (;;)
        {
            streamWake.wait(lock, [this] { return threadQuit || streamReadsDone < streamReadsRequested; });
            if (threadQuit)
                return;
            lock.unlock();
            {
                std::lock_guard<std::recursive_mutex> kit(mutex);
                if (initialised)
                    ReadStreams();
            }
            lock.lock();
            streamReadsDone = streamReadsRequested;
            streamDone.notify_all();
        }
    });
    thread = std::thread([this] {
        // One block's playing time: 512 frames at 48000 take about 10.67 ms.
        const auto period = std::chrono::nanoseconds(static_cast<int64_t>(1e9 * dspLength / rate));
        auto next = std::chrono::steady_clock::now() + period;
        std::unique_lock<std::mutex> lock(threadMutex);
        for (;;)
        {
            if (config.mode == MixMode::Realtime)
            {
                threadWake.wait_until(lock, next, [this] { return threadQuit || threadCall != nullptr; });
                if (threadQuit)
                    return;
                if (threadCall != nullptr)
                {
                    RunThreadCall(lock);
                    continue;
                }
                const auto now = std::chrono::steady_clock::now();
                if (now < next)
                    continue;
                // Catch up when late, but not without bound after a long stall.
                int blocks = 0;
                // A thread that wakes 3.5 periods late owes 4 blocks. After 8 the rest are skipped
                // and the schedule starts again from now.
                while (next <= now && blocks < 8)
                {
                    next += period;
                    ++blocks;
                }
                if (next <= now)
                    next = now + period;
                for (int i = 0; i < blocks && !threadQuit; ++i)
                {
                    RunStreamReads(lock);
                    // Released for the mix, so StopThread and CallOnThread can leave their
                    // requests meanwhile.
                    lock.unlock();
                    {
                        std::lock_guard<std::recursive_mutex> kit(mutex);
                        MixBlock(false);
                    }
                    lock.lock();
                }
            }
            else
            {
                threadWake.wait(lock, [this] {
                    return threadQuit || stepsDone < stepsRequested || threadCall != nullptr;
                });
                if (threadQuit)
                    return;
                if (threadCall != nullptr)
                {
                    RunThreadCall(lock);
                    continue;
                }
                RunStreamReads(lock);
                lock.unlock();
                {
                    std::lock_guard<std::recursive_mutex> kit(mutex);
                    MixBlock(false);
                }
                lock.lock();
                // Counted after the mix, so a caller waiting in test::Mix wakes with its blocks
                // finished.
                ++stepsDone;
                threadDone.notify_all();
            }
        }
    });
}

// Entered and left with `lock` held. threadCall stays set while the call runs, which holds back
// other callers, and threadCallRunning keeps the waiting caller from giving up if quitting starts
// meanwhile.
void SystemCore::RunThreadCall(std::unique_lock<std::mutex>& lock)
{
    void (*call)(void*) = threadCall;
    void* data = threadCallData;
    threadCallRunning = true;
    lock.unlock();
    call(data);
    lock.lock();
    threadCallRunning = false;
    threadCall = nullptr;
    ++threadCallsDone;
    threadDone.notify_all();
}

// Runs `call` on the mixer thread and waits for its end. Used from the mixer thread itself it
// would wait forever, and so could a caller holding the kit lock that the mixer is waiting for.
Result SystemCore::CallOnThread(void (*call)(void*), void* data)
{
    std::unique_lock<std::mutex> lock(threadMutex);
    // One call at a time: a second caller waits for the first one's to finish.
    threadDone.wait(lock, [this] { return threadCall == nullptr || threadQuit; });
    if (threadQuit)
        return kResultNotInitialised;
    threadCall = call;
    threadCallData = data;
    const uint64_t target = threadCallsDone + 1;
    threadWake.notify_all();
    // A call the thread took runs to its end even when the thread is told to stop meanwhile.
    threadDone.wait(lock, [&] { return threadCallsDone >= target || (threadQuit && !threadCallRunning); });
    // Checked before the quit case, as the call may have finished while the thread was told to
    // stop.
    if (threadCallsDone >= target)
        return kResultOk;
    // The thread stopped before it took the call.
    threadCall = nullptr;
    return kResultNotInitialised;
}

// Has the stream thread decode for the coming block and waits for it. The wait lets go of
// threadMutex, which the stream thread needs to see the request; quitting also ends the wait,
// since that thread may already be gone.
void SystemCore::RunStreamReads(std::unique_lock<std::mutex>& lock)
{
    const uint64_t target = ++streamReadsRequested;
    streamWake.notify_all();
    streamDone.wait(lock, [&] { return streamReadsDone >= target || threadQuit; });
}

// Does nothing when no thread runs. It must not be called with the kit lock held, because either
// thread may need that lock before it can finish.
void SystemCore::StopThread()
{
    if (!thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(threadMutex);
        // Set under the lock, or a thread between testing its condition and going to sleep could
        // miss the wake-up.
        threadQuit = true;
    }
    threadWake.notify_all();
    threadDone.notify_all();
    streamWake.notify_all();
    streamDone.notify_all();
    thread.join();
    streamThread.join();
}

namespace test
{
// Advances the mixer by `blocks` blocks, either inline on the calling thread or as steps for the
// mixer thread to take. A realtime system refuses, since the wall clock sets its pace.
Result Mix(System* system, int blocks)
{
    if (!system || blocks < 0)
        return kResultInvalidParam;
    std::shared_ptr<SystemCore> core = FindCore(system->core()->id);
    if (!core)
        return kResultInvalidHandle;
    {
        std::lock_guard<std::recursive_mutex> kit(core->mutex);
        if (!core->initialised)
            return kResultNotInitialised;
        if (core->config.mode == MixMode::Realtime)
            return kResultUnsupported;
        if (core->config.mode == MixMode::Inline)
        {
            for (int i = 0; i < blocks; ++i)
                core->MixBlock(true);
            return kResultOk;
        }
    }
    // The kit lock is released by now; the mixer thread needs it for each block.
    std::unique_lock<std::mutex> lock(core->threadMutex);
    const uint64_t target = core->stepsRequested + static_cast<uint64_t>(blocks);
    core->stepsRequested = target;
    core->threadWake.notify_all();
    core->threadDone.wait(lock, [&] { return core->stepsDone >= target || core->threadQuit; });
    return kResultOk;
}

std::vector<float> TakeCapture(System* system)
{
    if (!system)
        return {};
    CoreAccess access(system->core()->id);
    if (!access.core)
        return {};
    std::vector<float> out;
    // Swapping leaves the capture empty, so the next call returns what was mixed since this one.
    out.swap(access.core->capture);
    return out;
}
} // namespace test
} // namespace audiokit
