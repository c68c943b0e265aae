/*
 * Exercises audio clips and the float-to-PCM conversion kernels. The clip tests run on a fixture
 * that loads the manager first, then edit a clip's public fields directly, call Reload or a load
 * step, and read the result back through getters, kit handles and captured log text. Because
 * fields such as m_Type and m_Stream steer the mode, the memory figure and the channel path at the
 * moment of the call, the order of edits and calls matters. The conversion tests run the kernels
 * against plain per-sample reference functions, which are themselves pinned by a table of expected
 * values.
 */
#include "AudioTestSupport.h"

#include "Runtime/Audio/Utilities/Conversion.h"
#include "Runtime/Serialize/TypeTree.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using namespace audiokit;

namespace
{
class AudioClipTest : public AudioManagerTest
{
protected:
    // The base SetUp has to run first, since m_Manager is used right after it.
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        m_Manager->AfterLoad(0);
    }
};

// Gives a repeating ramp of 200 steps: sample 0 is -0.5, sample 199 is 0.495, and sample 200
// starts again at -0.5. The values stay well inside the -1 to 1 range, so no format clamps them.
std::vector<float> ClipRamp(size_t count)
{
    std::vector<float> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<float>(i % 200) / 200.0f - 0.5f;
    return out;
}
} // namespace

// Sets the fields that GetMode reads and compares the whole flag word, so an extra flag fails the
// test just as a missing one does. No sound is created here.
TEST_F(AudioClipTest, ModeTableFirstMatchingRowWins)
{
    auto* clip = NewTestObject<AudioClip>();
    m_Clips.push_back(clip);
    // These flags are expected in every case, so the table lists only what a row adds to them.
    const unsigned base = kModeLoopNormal | kModeMpegSearch | kMode3DCustomRolloff;
    struct Case
    {
        int stream;
        int type;
        bool is3D;
        const char* path;
        unsigned added;
    };
    // A stream path outranks the sound type: load type 1 with WAV data gives a compressed sample
    // in memory when the path is empty, but a stream without the open-memory flag once a path is
    // set. Load type 0 ignores the sound type in the rows shown.
    const Case cases[] = {
        {0, kSoundTypeMpeg, true, "", kModeSoftware | kModeOpenMemory},
        {0, kSoundTypeOggVorbis, false, "", kModeSoftware | kModeOpenMemory},
        {1, kSoundTypeMpeg, true, "", kModeSoftware | kModeOpenMemory | kModeCreateCompressedSample},
        {1, kSoundTypeWav, true, "", kModeSoftware | kModeOpenMemory | kModeCreateCompressedSample},
        {1, kSoundTypeOggVorbis, true, "", kModeSoftware | kModeOpenMemory | kModeCreateStream},
        {2, kSoundTypeMpeg, true, "x.resS", kModeSoftware | kModeCreateStream},
        {1, kSoundTypeWav, true, "x.resS", kModeSoftware | kModeCreateStream},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.stream) + "/" + std::to_string(c.type) + "/" + c.path);
        clip->m_Stream = c.stream;
        clip->m_Type = c.type;
        clip->m_3D = c.is3D;
        clip->m_StreamFilePath = c.path;
        EXPECT_EQ(clip->GetMode(), base | (c.is3D ? kMode3D : kMode2D) | c.added);
    }
}

// Loads one clip for real, then changes only its fields to walk through the memory size rules
// without reloading. The kit sound stays the same throughout, so kitMemory remains a valid
// yardstick for the later checks.
TEST_F(AudioClipTest, DecodedSampleFreesItsBytesAndMemorySizeFollowsTheLoadType)
{
    // 800 mono frames at 8000 Hz last 800 / 8000 = 0.1 s, the length expected below.
    AudioClip* clip = NewWavClip(ClipRamp(800));
    const uint32_t bytes = clip->m_AudioData.Size();
    {
        LogCapture log;
        EXPECT_TRUE(clip->Reload());
        EXPECT_EQ(log.Count(), 0u);
    }
    // With load type 0 the samples live in the kit sound after Reload, so the encoded bytes are no
    // longer held by the clip.
    EXPECT_TRUE(clip->m_AudioData.Empty());
    EXPECT_EQ(clip->GetLoadState(), AudioClip::kLoaded);
    EXPECT_EQ(clip->GetFrequency(), 8000);
    EXPECT_EQ(clip->GetChannelCount(), 1);
    EXPECT_EQ(clip->GetBitsPerSample(), 16);
    EXPECT_EQ(clip->m_Format, kFormatPcm16);
    EXPECT_FALSE(clip->m_3D);
    EXPECT_EQ(clip->GetSampleCount(), 800u);
    EXPECT_FLOAT_EQ(clip->GetLength(), 0.1f);
    unsigned kitMemory = 0;
    // The expected size is asked from the kit itself instead of being written as a number, which
    // would tie the test to the kit's internal overhead.
    Sound sound = clip->GetSound();
    sound.getMemoryInfo(0xFFFFFFFFu, 0, &kitMemory, nullptr);
    EXPECT_GT(kitMemory, 0u);
    EXPECT_EQ(clip->GetRuntimeMemorySize(), static_cast<int>(kitMemory));

    clip->m_Stream = 1;
    clip->m_Type = kSoundTypeOggVorbis;
    clip->m_AudioData.Resize(100);
    // A clip kept in memory as Ogg Vorbis counts both its own buffer and the kit's memory. The
    // buffer counts by capacity, which can be larger than the 100 bytes asked for.
    EXPECT_EQ(clip->GetRuntimeMemorySize(), static_cast<int>(clip->m_AudioData.Capacity() + kitMemory));
    clip->m_Type = kSoundTypeXma;
    // For this type only the clip's buffer counts, although the sound still exists.
    EXPECT_EQ(clip->GetRuntimeMemorySize(), static_cast<int>(clip->m_AudioData.Capacity()));
    clip->m_Type = kSoundTypeWav;
    // Here it is the other way round: the buffer still holds 100 bytes, yet only the kit's memory
    // is reported.
    EXPECT_EQ(clip->GetRuntimeMemorySize(), static_cast<int>(kitMemory));
    clip->m_Stream = 2;
    // Load type 2 reports a flat 64000, whatever the buffer and the sound hold.
    EXPECT_EQ(clip->GetRuntimeMemorySize(), 64000);
    clip->m_Stream = 0;
    // Together with the load type above, this returns the clip to the state Reload left it in:
    // type 0 with no bytes.
    clip->m_AudioData.FreeAndClear();
    (void)bytes;

    // Empty data: no sound and no message.
    auto* empty = NewTestObject<AudioClip>();
    m_Clips.push_back(empty);
    LogCapture log;
    EXPECT_FALSE(empty->Reload());
    EXPECT_EQ(empty->GetLoadState(), AudioClip::kUnloaded);
    EXPECT_EQ(log.Count(), 0u);
}

// AfterLoad must keep a sound that the loading thread already made. Equal handles show that it was
// not replaced, and the getLength call shows that the first handle still works afterwards.
TEST_F(AudioClipTest, AfterLoadOnTheLoadingThreadMakesTheOnlySound)
{
    AudioClip* clip = NewWavClip(ClipRamp(400));
    clip->AfterLoadOnLoadingThread();
    ASSERT_TRUE(clip->HasSound());
    Sound first = clip->GetSound();
    clip->AfterLoad(3);
    EXPECT_TRUE(clip->GetSound() == first);
    unsigned length = 0;
    EXPECT_EQ(first.getLength(&length, kTimeUnitPcm), kResultOk);
}

// Follows the instance count through a clip's life: 1 after Reload, 2 once two channels need a
// sound at the same time, and still 2 for a third channel that starts after the first two have
// finished.
TEST_F(AudioClipTest, SoftwareStreamMakesAnInstancePerPlaybackAndReusesFinishedOnes)
{
    AudioClip* clip = NewWavClip(ClipRamp(400), kFormatPcm16, 1);
    clip->m_Type = 0; // unlisted type: streamed from memory
    ASSERT_TRUE(clip->Reload());
    EXPECT_FALSE(clip->m_AudioData.Empty());
    EXPECT_EQ(clip->GetStreamInstanceCount(), 1u);
    // Set again so that CreateChannel sees the unlisted type whatever value Reload left in the
    // field.
    clip->m_Type = 0;
    Channel a = clip->CreateChannel();
    // The first channel holds the instance that Reload made, so this one needs a second.
    Channel b = clip->CreateChannel();
    ASSERT_FALSE(a == Channel{});
    ASSERT_FALSE(b == Channel{});
    EXPECT_EQ(clip->GetStreamInstanceCount(), 2u);
    unsigned mode = 0;
    a.getMode(&mode);
    // The mask leaves just the two dimension bits, so the other mode flags cannot disturb the
    // check.
    EXPECT_EQ(mode & (kMode2D | kMode3D), kMode2D);
    a.setPaused(false);
    b.setPaused(false);
    // The clips hold 400 frames, 0.05 s at 8000 Hz. Mixing is what moves playback on, so without
    // this step both channels would still occupy their instances.
    test::Mix(m_Manager->GetAudioKitSystem(), 40);
    bool playing = true;
    // Passes when isPlaying reports false and also when the call itself fails, so a channel handle
    // that has become invalid counts as finished.
    EXPECT_NE(a.isPlaying(&playing) == kResultOk && playing, true);
    Channel c = clip->CreateChannel();
    EXPECT_FALSE(c == Channel{});
    EXPECT_EQ(clip->GetStreamInstanceCount(), 2u);

    // A hardware stream only probes the format; each playback makes its own sound.
    AudioClip* hardware = NewWavClip(ClipRamp(400), kFormatPcm16, 1);
    hardware->m_Type = 0;
    hardware->m_UseHardware = true;
    ASSERT_TRUE(hardware->Reload());
    EXPECT_FALSE(hardware->HasSound());
    EXPECT_EQ(hardware->GetStreamInstanceCount(), 0u);
    // The channel count is known from the probe even though no sound is kept.
    EXPECT_EQ(hardware->GetChannelCount(), 1);
    hardware->m_Type = 0;
    EXPECT_FALSE(hardware->CreateChannel() == Channel{});
    EXPECT_TRUE(hardware->HasSound());
}

// Writes samples into loaded clips and reads them back, first once per PCM format, then through
// the edge cases on a single 16-bit clip of 100 frames. The edge cases build on each other's
// contents, so moving one can change what a later one reads.
TEST_F(AudioClipTest, SetDataAndGetData)
{
    struct FormatCase
    {
        int format;
        // The value of one integer step in the format. Zero marks the formats that are checked by
        // nearness instead.
        float step;
    };
    const FormatCase formats[] = {{kFormatPcm8, 1.0f / 128}, {kFormatPcm16, 1.0f / 32768},
                                  {kFormatPcm24, 1.0f / 8388608}, {kFormatPcm32, 0.0f}, {kFormatPcmFloat, 0.0f}};
    for (const FormatCase& f : formats)
    {
        SCOPED_TRACE(f.format);
        AudioClip* clip = NewWavClip(std::vector<float>(100, 0.0f), f.format);
        ASSERT_TRUE(clip->Reload());
        std::vector<float> in(100);
        // A peak of 0.9 keeps the input clear of the clamp, so only truncation can alter a value.
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = std::sin(static_cast<float>(i) * 0.37f) * 0.9f;
        EXPECT_TRUE(clip->SetData(in.data(), 100, 0));
        // The filler 7.0 lies outside the sample range, so a sample that GetData leaves unwritten
        // shows up.
        std::vector<float> out(100, 7.0f);
        EXPECT_TRUE(clip->GetData(out.data(), 100, 0));
        for (size_t i = 0; i < in.size(); ++i)
        {
            // For 8 bits, 0.3 * 128 = 38.4 is cut to 38 and reads back as 0.296875; -0.3 gives
            // -38, not -39.
            if (f.step == 0.0f)
                EXPECT_NEAR(out[i], in[i], 1e-6f) << i;
            else
            {
                // Truncation toward zero to a multiple of the step.
                EXPECT_FLOAT_EQ(out[i], std::trunc(static_cast<double>(in[i]) / f.step) * f.step) << i;
            }
        }
    }

    AudioClip* clip = NewWavClip(std::vector<float>(100, 0.0f), kFormatPcm16);
    ASSERT_TRUE(clip->Reload());
    LogCapture log;
    std::vector<float> longer(110, 0.25f);
    // Too much data is not an error: the first 100 samples are written, 10 are dropped with a
    // message, and the call still returns true.
    EXPECT_TRUE(clip->SetData(longer.data(), 110, 0));
    EXPECT_EQ(log.Count("Data too long to fit the audioclip: clip. 10 sample(s) discarded"), 1u);
    std::vector<float> out(110, 7.0f);
    EXPECT_TRUE(clip->GetData(out.data(), 110, 0));
    // This message gives the number of samples copied, while the one from SetData gives the number
    // discarded.
    EXPECT_EQ(log.Count("Data longer than the AudioClip: clip. 100 sample(s) copied"), 1u);
    EXPECT_FLOAT_EQ(out[99], 0.25f);
    // The filler survives at index 100, so nothing is written beyond the clip's length.
    EXPECT_FLOAT_EQ(out[100], 7.0f);

    // A span past the end wraps to the first frame.
    std::vector<float> tail = {0.5f, -0.5f, 0.125f, -0.125f};
    EXPECT_TRUE(clip->SetData(tail.data(), 4, 98));
    std::vector<float> back(4);
    EXPECT_TRUE(clip->GetData(back.data(), 4, 98));
    // Frames 98 and 99 take the first two values, frames 0 and 1 the last two. All four are exact
    // multiples of 1/32768, so plain equality holds after the round trip.
    EXPECT_EQ(back, tail);
    EXPECT_TRUE(clip->GetData(back.data(), 2, 0));
    EXPECT_FLOAT_EQ(back[0], 0.125f);
    EXPECT_FLOAT_EQ(back[1], -0.125f);

    // Out of range values clamp.
    std::vector<float> loud = {1.5f, -1.5f, 1.0f};
    EXPECT_TRUE(clip->SetData(loud.data(), 3, 0));
    EXPECT_TRUE(clip->GetData(back.data(), 3, 0));
    // 1.0 would be 32768, one more than a 16-bit sample can hold, so it becomes 32767 just as 1.5
    // does. -1.0 is exactly -32768 and fits.
    EXPECT_FLOAT_EQ(back[0], 32767.0f / 32768.0f);
    EXPECT_FLOAT_EQ(back[1], -1.0f);
    EXPECT_FLOAT_EQ(back[2], 32767.0f / 32768.0f);

    // A negative or huge offset is refused with the kit's text; nothing moves.
    log.Clear();
    EXPECT_FALSE(clip->SetData(loud.data(), 3, -1));
    EXPECT_FALSE(clip->GetData(back.data(), 3, 0x7fffffff));
    EXPECT_EQ(log.Count(AudioKitErrorText(kResultInvalidParam)), 2u);

    // Streamed clips refuse.
    AudioClip* streamed = NewWavClip(ClipRamp(100), kFormatPcm16, 1);
    streamed->m_Type = 0;
    ASSERT_TRUE(streamed->Reload());
    streamed->m_Type = 0;
    EXPECT_FALSE(streamed->SetData(loud.data(), 3, 0));
    EXPECT_FALSE(streamed->GetData(back.data(), 3, 0));
    EXPECT_EQ(log.Count("Cannot set data on streamed sample"), 1u);
    EXPECT_EQ(log.Count("Cannot get data from streamed sample"), 1u);
}

// Pins the names, types and order of the serialized fields. Changing any of them alters the layout
// of stored clips, so a failure here means a data format change and not just a rename.
TEST_F(AudioClipTest, TypeTreeOfTheClip)
{
    auto* clip = NewTestObject<AudioClip>();
    m_Clips.push_back(clip);
    EXPECT_EQ(clip->GetClassID(), 83);
    EXPECT_TRUE(clip->m_3D);
    EXPECT_EQ(clip->GetLoadState(), AudioClip::kUnloaded);
    TypeTree tree;
    GenerateTypeTree(*clip, tree);
    EXPECT_EQ(tree.m_Type, "AudioClip");
    std::vector<std::string> names;
    // Points into tree.m_Children, so it is valid only while that list is left unchanged.
    const TypeTree* data = nullptr;
    for (const TypeTree& child : tree.m_Children)
    {
        names.push_back(child.m_Name + ":" + child.m_Type);
        if (child.m_Name == "m_AudioData")
            data = &child;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"m_Name:string", "m_Format:SInt32", "m_Type:SInt32", "m_3D:bool",
                                               "m_UseHardware:bool", "m_Stream:int", "m_AudioData:vector"}));
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->m_Children.size(), 1u);
    const TypeTree& array = data->m_Children.front();
    EXPECT_EQ(array.m_Name, "Array");
    std::vector<std::string> inner;
    for (const TypeTree& child : array.m_Children)
        inner.push_back(child.m_Name + ":" + child.m_Type);
    // The array is described by its element count followed by one entry for the element type, and
    // not by one entry per byte.
    EXPECT_EQ(inner, (std::vector<std::string>{"size:SInt32", "data:UInt8"}));
}

namespace
{
// The per-sample conversions the blocked kernels replaced, kept as their reference.
short ReferencePcm16(float value)
{
    float scaled = value * 32768.0f;
    scaled = scaled < -32768.0f ? -32768.0f : scaled;
    scaled = scaled > 32767.0f ? 32767.0f : scaled;
    // NaN fails both clamp comparisons and arrives here unchanged. As it is the only value unequal
    // to itself, this test sends it to -32768 and keeps it out of the integer cast, where its
    // result would be undefined.
    return static_cast<short>(scaled == scaled ? scaled : -32768.0f);
}

int ReferencePcm24(float value)
{
    double scaled = static_cast<double>(value) * 8388608.0;
    // Written as a negated comparison so that NaN, for which every ordering is false, also lands
    // on the lower limit.
    if (!(scaled >= -8388608.0))
        scaled = -8388608.0;
    if (scaled > 8388607.0)
        scaled = 8388607.0;
    return static_cast<int32_t>(scaled);
}

int Pcm24At(const std::vector<unsigned char>& pcm24, size_t i)
{
    int value = pcm24[i * 3] | (pcm24[i * 3 + 1] << 8) | (pcm24[i * 3 + 2] << 16);
    // Bit 23 is the sign, so subtracting 2^24 extends it: bytes 00 00 80 form 8388608, and 8388608
    // - 16777216 = -8388608.
    return (value & 0x800000) ? value - 0x1000000 : value;
}

// Converts the samples with both kernels and compares each with the reference, reporting the
// first mismatch of each format; the 24-bit buffer has one guard byte past its end that must stay
// untouched.
void ExpectKernelsMatchReference(const std::vector<float>& in, const char* what)
{
    std::vector<short> pcm16(in.size());
    std::vector<unsigned char> pcm24(in.size() * 3 + 1, 0xAB);
    AudioConversion::FloatToPcm16(in.data(), pcm16.data(), in.size());
    AudioConversion::FloatToPcm24(in.data(), pcm24.data(), in.size());
    // Separate flags let one format go on being checked after the other has failed.
    bool same16 = true, same24 = true;
    for (size_t i = 0; i < in.size(); ++i)
    {
        if (same16 && pcm16[i] != ReferencePcm16(in[i]))
        {
            same16 = false;
            ADD_FAILURE() << what << ": 16-bit of " << in[i] << " at " << i << " of " << in.size() << " is "
                          << pcm16[i] << ", not " << ReferencePcm16(in[i]);
        }
        if (same24 && Pcm24At(pcm24, i) != ReferencePcm24(in[i]))
        {
            same24 = false;
            ADD_FAILURE() << what << ": 24-bit of " << in[i] << " at " << i << " of " << in.size() << " is "
                          << Pcm24At(pcm24, i) << ", not " << ReferencePcm24(in[i]);
        }
    }
    EXPECT_EQ(pcm24.back(), 0xAB) << what << ": written past the end, count " << in.size();
}
} // namespace

// The blocked kernels against the per-sample code: limits, just past them, NaN, infinities,
// denormals, the smallest steps of each format and halves that truncation must not round. Each
// value passes through the vector blocks (the table is tiled past a block's length at every
// offset) and the tail. The expected column pins the reference itself.
TEST(AudioConversion, Pcm16And24KeepTheirValuesOnEdgeCases)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float in;
        short pcm16;
        int pcm24;
    };
    // One 16-bit step is 2^-15, which equals 256 steps at 24 bits. Half of it, 2^-16, truncates to
    // 0 at 16 bits but is still 128 at 24. The float just above -1 gives -32767, as truncation
    // moves toward zero.
    const Case cases[] = {
        {0x1p+0f, 32767, 8388607},
        {-0x1p+0f, -32768, -8388608},
        {0x1.000002p+0f, 32767, 8388607},
        {-0x1.000002p+0f, -32768, -8388608},
        {kNaN, -32768, -8388608},
        {-kNaN, -32768, -8388608},
        {kInf, 32767, 8388607},
        {-kInf, -32768, -8388608},
        {0x1p-149f, 0, 0},
        {-0x1p-149f, 0, 0},
        {0x1.b38fb8p-127f, 0, 0},
        {-0x1.b38fb8p-127f, 0, 0},
        {0x0p+0f, 0, 0},
        {-0x0p+0f, 0, 0},
        {0x1.fffffep-1f, 32767, 8388607},
        {-0x1.fffffep-1f, -32767, -8388607},
        {0x1p-15f, 1, 256},
        {-0x1p-15f, -1, -256},
        {0x1p-16f, 0, 128},
        {-0x1p-16f, 0, -128},
        {0x1p-23f, 0, 1},
        {-0x1p-23f, 0, -1},
        {0x1p-24f, 0, 0},
        {-0x1p-24f, 0, 0},
        {0x1.8p-23f, 0, 1},
        {-0x1.8p-23f, 0, -1},
        {0x1.8p-15f, 1, 384},
        {-0x1.8p-15f, -1, -384},
        {0x1.fffap-1f, 32766, 8388224},
        {-0x1.fffap-1f, -32766, -8388224},
        {0x1.fffffap-1f, 32767, 8388606},
        {-0x1.fffffap-1f, -32767, -8388606},
        {0x1p-1f, 16384, 4194304},
        {-0x1p-1f, -16384, -4194304},
        {0x1.93e594p+99f, 32767, 8388607},
        {-0x1.93e594p+99f, -32768, -8388608},
        {0x1.f9add4p-4f, 4045, 1035630},
        {-0x1.f9add4p-1f, -32363, -8285045},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ReferencePcm16(c.in), c.pcm16) << c.in;
        EXPECT_EQ(ReferencePcm24(c.in), c.pcm24) << c.in;
    }
    constexpr size_t kCases = std::size(cases);
    // With a count of 1 the offset loop feeds each table value through alone. The longest count
    // tiles the table five times and adds three samples, so the values shift across block
    // positions and the end of the buffer.
    for (size_t count : {size_t{1}, kCases, kCases * 5 + 3})
    {
        for (size_t offset = 0; offset < kCases; ++offset)
        {
            std::vector<float> in(count);
            for (size_t i = 0; i < count; ++i)
                in[i] = cases[(i + offset) % kCases].in;
            ExpectKernelsMatchReference(in, "table");
        }
    }
}

// Bit patterns spread over all floats (every sign, exponent, NaN payloads) plus every step of
// each format near full scale, where the clamp and the truncation meet.
TEST(AudioConversion, Pcm16And24MatchTheReferenceOverTheFloats)
{
    std::vector<float> in;
    // The counter is 64 bits wide because a 32-bit one would wrap and never exceed the limit. The
    // step is 15 short of 65536, so the low bits change from one pattern to the next as well as
    // the high ones.
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 65521)
    {
        const auto pattern = static_cast<uint32_t>(bits);
        float value;
        // Copying the bytes reinterprets the pattern as a float without breaking the aliasing
        // rules.
        std::memcpy(&value, &pattern, sizeof(value));
        in.push_back(value);
    }
    // nextafter visits every float in this range, and both signs are added because the upper and
    // lower limits differ.
    for (float value = 0.999f; value <= 1.001f; value = std::nextafter(value, 2.0f))
    {
        in.push_back(value);
        in.push_back(-value);
    }
    ExpectKernelsMatchReference(in, "sweep");
}

// A short check of the kernels with literal results, including the 8-bit and 32-bit ones that the
// reference tests leave out, and the way back from 24 bits.
TEST(AudioConversion, KernelsConvertAndClamp)
{
    const float in[] = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.0f, -2.0f};
    short pcm16[7];
    AudioConversion::FloatToPcm16(in, pcm16, 7);
    EXPECT_EQ(std::vector<short>(pcm16, pcm16 + 7), (std::vector<short>{0, 16384, -16384, 32767, -32768, 32767, -32768}));
    signed char pcm8[7];
    AudioConversion::FloatToPcm8(in, pcm8, 7);
    EXPECT_EQ(pcm8[3], 127);
    EXPECT_EQ(pcm8[4], -128);
    int pcm32[7];
    AudioConversion::FloatToPcm32(in, pcm32, 7);
    EXPECT_EQ(pcm32[3], 2147483647);
    // Spelled as a subtraction because 2147483648 does not fit an int literal.
    EXPECT_EQ(pcm32[6], -2147483647 - 1);
    unsigned char pcm24[3 * 7];
    AudioConversion::FloatToPcm24(in, pcm24, 7);
    float back[7];
    AudioConversion::Pcm24ToFloat(pcm24, back, 7);
    EXPECT_FLOAT_EQ(back[1], 0.5f);
    EXPECT_FLOAT_EQ(back[2], -0.5f);
    EXPECT_FLOAT_EQ(back[4], -1.0f);
    // Least significant byte first.
    EXPECT_EQ(pcm24[3], 0x00);
    // Bytes 3 to 5 are the second sample: 0.5 is 4194304, or 0x400000, so 0x40 comes last.
    EXPECT_EQ(pcm24[5], 0x40);

    LogCapture log;
    float none[1];
    // An unsupported format is reported by the return value and by one message.
    EXPECT_FALSE(AudioConversion::ToFloat(0, pcm16, none, 1));
    EXPECT_EQ(log.Count("Conversion from this format NOT supported"), 1u);
}
