/*
 * Checks how colour gradients evaluate, round and serialize, and what the active colour space
 * holds before it is set. Most gradient tests build their keys with MakeGradient and compare
 * Evaluate with colours worked out by hand; a randomized one compares it with ReferenceEvaluate, a
 * plain version of the same algorithm. Key times are stored as 16-bit words, so a segment is
 * chosen by the rounded time while the fraction inside it uses the exact one. Colour and alpha
 * have separate times and counts but share the key entries, whose fourth channel is the alpha.
 */
#include "Runtime/Math/ActiveColorSpace.h"
#include "Runtime/Math/Gradient.h"

#include "Runtime/Serialize/TransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "TestSupport/FreshProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>
#include <ostream>

// Found by the test framework through the colour's namespace.
static void PrintTo(const ColorRGBA32& c, std::ostream* out)
{
    *out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

namespace
{
// Colour keys at the given times; alpha keys at the same times with the keys' alpha.
Gradient MakeGradient(std::initializer_list<std::pair<float, ColorRGBA32>> keys)
{
    Gradient gradient;
    int i = 0;
    for (const auto& [time, color] : keys)
    {
        // The getters return references and are used for writing here. The record holds eight keys
        // and this loop does not check the index, so callers must pass no more than that.
        gradient.GetKey(i) = color;
        gradient.GetColorTime(i) = NormalizedToWord(time);
        gradient.GetAlphaTime(i) = NormalizedToWord(time);
        ++i;
    }
    // Both counts must be set even for two keys or fewer, since a default gradient already counts
    // two.
    gradient.SetNumColorKeys(i);
    gradient.SetNumAlphaKeys(i);
    return gradient;
}

void ExpectNear(const ColorRGBA32& actual, const ColorRGBA32& expected)
{
    // One step per channel is allowed, for results that depend on how the key times were rounded.
    EXPECT_NEAR(actual.r, expected.r, 1);
    EXPECT_NEAR(actual.g, expected.g, 1);
    EXPECT_NEAR(actual.b, expected.b, 1);
    EXPECT_NEAR(actual.a, expected.a, 1);
}

// The three alphas differ, so a mix-up of alpha keys shows in the result.
const ColorRGBA32 kRed(255, 0, 0, 255);
const ColorRGBA32 kGreen(0, 255, 0, 128);
const ColorRGBA32 kBlue(0, 0, 255, 0);
} // namespace

TEST(Gradient, DefaultIsOpaqueWhiteEverywhere)
{
    const Gradient gradient;
    EXPECT_EQ(gradient.GetNumColorKeys(), 2);
    EXPECT_EQ(gradient.GetNumAlphaKeys(), 2);
    EXPECT_EQ(gradient.GetColorTime(1), 65535);
    // Entries past the count are transparent black, not white. They become visible if the count is
    // raised without filling them.
    EXPECT_EQ(gradient.GetKey(2), ColorRGBA32(0, 0, 0, 0));
    for (float time : {-1.0f, 0.0f, 0.3f, 0.5f, 1.0f, 2.0f})
        EXPECT_EQ(gradient.Evaluate(time), ColorRGBA32(255, 255, 255, 255)) << time;
}

TEST(Gradient, NormalizedToWordClampsAndRounds)
{
    // The halves round up: 0.5 * 65535 = 32767.5 gives 32768, and 0.25 * 65535 = 16383.75 gives
    // 16384.
    const std::pair<float, int> cases[] = {{-1.0f, 0}, {0.0f, 0}, {0.5f, 32768}, {1.0f, 65535},
                                           {2.0f, 65535}, {0.25f, 16384}, {1.0f / 65535.0f, 1}};
    for (const auto& [time, word] : cases)
        EXPECT_EQ(NormalizedToWord(time), word) << time;
    EXPECT_FLOAT_EQ(WordToNormalized(65535), 1.0f);
}

// The difference is clamped, not the ratio, and equal times divide by 0.0001.
TEST(Gradient, SegmentFraction)
{
    EXPECT_FLOAT_EQ(GradientSegmentFraction(0.0f, 1.0f, 0.25f), 0.25f);
    // The time lies before the start, so the difference of -0.25 is clamped to 0.
    EXPECT_FLOAT_EQ(GradientSegmentFraction(0.5f, 1.0f, 0.25f), 0.0f);
    // 0.75 / 0.5: the fraction may exceed 1, because only the difference is limited.
    EXPECT_FLOAT_EQ(GradientSegmentFraction(0.0f, 0.5f, 0.75f), 1.5f);
    // The difference of 3 is clamped to 1 and then divided by 0.5.
    EXPECT_FLOAT_EQ(GradientSegmentFraction(0.0f, 0.5f, 3.0f), 2.0f);
    // 0.1 / 0.0001 = 1000, with a tolerance for the float error in 0.3 - 0.2.
    EXPECT_NEAR(GradientSegmentFraction(0.2f, 0.2f, 0.3f), 1000.0f, 0.5f);
}

TEST(Gradient, EvaluateInterpolatesBetweenKeys)
{
    const Gradient redToBlue = MakeGradient({{0.0f, kRed}, {1.0f, ColorRGBA32(0, 0, 255, 255)}});
    // 127.5 rounds up.
    EXPECT_EQ(redToBlue.Evaluate(0.5f), ColorRGBA32(128, 0, 128, 255));
    EXPECT_EQ(redToBlue.Evaluate(0.0f), kRed);
    EXPECT_EQ(redToBlue.Evaluate(1.0f), ColorRGBA32(0, 0, 255, 255));

    // Alpha keys follow their own times: opaque to clear.
    const Gradient fade = MakeGradient({{0.0f, kRed}, {1.0f, kBlue}});
    // A quarter of the way: red 255 * 0.75 = 191.25 gives 191, blue 63.75 gives 64, and alpha
    // falls to 191 like red.
    EXPECT_EQ(fade.Evaluate(0.25f), ColorRGBA32(191, 0, 64, 191));

    // Three keys: before the first, inside each segment, past the last.
    const Gradient three = MakeGradient({{0.2f, kRed}, {0.6f, kGreen}, {0.8f, kBlue}});
    // Before the first key, that key is both ends of the segment, so nothing is extrapolated.
    EXPECT_EQ(three.Evaluate(-3.0f), kRed);
    EXPECT_EQ(three.Evaluate(0.1f), kRed);
    // Midway in each segment, up to the rounding of the 16-bit key times.
    ExpectNear(three.Evaluate(0.4f), ColorRGBA32(128, 128, 0, 192));
    ExpectNear(three.Evaluate(0.7f), ColorRGBA32(0, 128, 128, 64));
    EXPECT_EQ(three.Evaluate(0.9f), kBlue);
    EXPECT_EQ(three.Evaluate(7.0f), kBlue);
}

TEST(Gradient, EqualKeyTimesSwitchAtTheTime)
{
    const Gradient step = MakeGradient({{0.5f, kRed}, {0.5f, kBlue}});
    EXPECT_EQ(step.Evaluate(0.4f), kRed);
    // A key counts as passed once the time reaches it. At 0.5 both keys are passed and the last
    // one wins, so the segment of zero length is never interpolated.
    EXPECT_EQ(step.Evaluate(0.5f), kBlue);
    EXPECT_EQ(step.Evaluate(0.6f), kBlue);
}

TEST(Gradient, ZeroKeysGiveWhiteAndOpaque)
{
    Gradient gradient = MakeGradient({{0.0f, kRed}, {1.0f, kBlue}});
    gradient.SetNumAlphaKeys(0);
    // Without alpha keys the alpha is 255, even though the blue key itself has alpha 0.
    EXPECT_EQ(gradient.Evaluate(1.0f), ColorRGBA32(0, 0, 255, 255));
    gradient.SetNumColorKeys(0);
    EXPECT_EQ(gradient.Evaluate(1.0f), ColorRGBA32(255, 255, 255, 255));
    gradient.SetNumAlphaKeys(2);
    // The reverse case: white from having no colour keys, with alpha 0 from the last alpha key.
    EXPECT_EQ(gradient.Evaluate(1.0f), ColorRGBA32(255, 255, 255, 0));
}

// Keys, colour times, alpha times, the two counts, then an alignment to 68 bytes. Counts above
// eight in stored data are limited to the eight keys the record holds.
TEST(Gradient, SerializedLayoutAndCountsFromData)
{
    Gradient gradient = MakeGradient({{0.0f, kRed}, {1.0f, kGreen}});
    ByteVector bytes = WriteField(gradient);
    // 8 * 4 bytes of keys, 8 * 2 of colour times, 8 * 2 of alpha times and 2 counts make 66,
    // padded to 68.
    ASSERT_EQ(bytes.size(), 68u);
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[3], 255);
    // Bytes 4 to 7 are the second key: green is at 5 and its alpha of 128 at 7.
    EXPECT_EQ(bytes[5], 255);
    EXPECT_EQ(bytes[7], 128);
    uint16_t time = 0;
    // The keys take 32 bytes, so 32 + 2 is the second colour time; the alpha times begin at 48.
    std::memcpy(&time, bytes.data() + 32 + 2, 2);
    EXPECT_EQ(time, 65535);
    std::memcpy(&time, bytes.data() + 48 + 2, 2);
    EXPECT_EQ(time, 65535);
    EXPECT_EQ(bytes[64], 2);
    EXPECT_EQ(bytes[65], 2);

    bytes[64] = 12;
    bytes[65] = 200;
    Gradient read;
    EXPECT_EQ(ReadField(bytes, read), 68u);
    EXPECT_EQ(read.GetNumColorKeys(), Gradient::kMaxKeys);
    EXPECT_EQ(read.GetNumAlphaKeys(), Gradient::kMaxKeys);
    // With eight keys counted, time 1 passes all of them and the last entry wins, which is still
    // the unused transparent black.
    EXPECT_EQ(read.Evaluate(1.0f), ColorRGBA32(0, 0, 0, 0));

    Gradient clamped;
    clamped.SetNumColorKeys(20);
    clamped.SetNumAlphaKeys(-1);
    EXPECT_EQ(clamped.GetNumColorKeys(), 8);
    EXPECT_EQ(clamped.GetNumAlphaKeys(), 0);

    TypeTree tree;
    TypeTreeTransfer transfer(tree, 0, nullptr, 0);
    transfer.Transfer(gradient, "gradient");
    const TypeTree& root = tree;
    EXPECT_EQ(root.m_Type, "GradientNEW");
    // 8 keys, 8 colour times, 8 alpha times and 2 counts, so the colour times start at child 8 and
    // the alpha times at child 16.
    ASSERT_EQ(root.m_Children.size(), 26u);
    EXPECT_EQ(root.m_Children.front().m_Name, "key0");
    EXPECT_EQ(std::next(root.m_Children.begin(), 8)->m_Name, "ctime0");
    EXPECT_EQ(std::next(root.m_Children.begin(), 8)->m_Type, "UInt16");
    EXPECT_EQ(std::next(root.m_Children.begin(), 16)->m_Name, "atime0");
    EXPECT_EQ(root.m_Children.back().m_Name, "m_NumAlphaKeys");
    EXPECT_EQ(root.m_Children.back().m_Type, "UInt8");
}

namespace
{
// The evaluation exactly as written out: segment by the quantised time, fraction by the exact
// one, every key converted by division.
ColorRGBA32 ReferenceEvaluate(const Gradient& g, float time)
{
    const std::uint16_t w = NormalizedToWord(time);
    ColorRGBAf c(1.0f, 1.0f, 1.0f, 1.0f);
    for (int i = 0; i < g.GetNumColorKeys(); ++i)
    {
        // Strictly less, so a time equal to a key's moves on to the next key; the last key passed
        // stays in c if none is later.
        if (w < g.GetColorTime(i))
        {
            const int j = i > 0 ? i - 1 : 0;
            const float f =
                GradientSegmentFraction(WordToNormalized(g.GetColorTime(j)), WordToNormalized(g.GetColorTime(i)), time);
            c = (1.0f - f) * ColorRGBAf(g.GetKey(j)) + f * ColorRGBAf(g.GetKey(i));
            break;
        }
        c = ColorRGBAf(g.GetKey(i));
    }
    float a = 1.0f;
    for (int i = 0; i < g.GetNumAlphaKeys(); ++i)
    {
        if (w < g.GetAlphaTime(i))
        {
            const int j = i > 0 ? i - 1 : 0;
            const float f =
                GradientSegmentFraction(WordToNormalized(g.GetAlphaTime(j)), WordToNormalized(g.GetAlphaTime(i)), time);
            a = f * (g.GetKey(i).a / 255.0f) + (1.0f - f) * (g.GetKey(j).a / 255.0f);
            break;
        }
        a = g.GetKey(i).a / 255.0f;
    }
    // Replaces the alpha blended from the colour keys, which follows the colour times and not the
    // alpha times.
    c.a = a;
    return ColorRGBA32(c);
}
} // namespace

// The evaluation takes shortcuts (no branches, table conversions); its results are those of the
// algorithm as written, for sorted and unsorted keys, every key count and repeated times.
TEST(Gradient, MatchesTheAlgorithmAsWritten)
{
    // The fixed seed makes a failing run repeatable.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> count(0, 8);
    std::uniform_int_distribution<int> word(0, 65535);
    std::uniform_real_distribution<float> time(-0.2f, 1.2f);
    int mismatches = 0;
    for (int g = 0; g < 300; ++g)
    {
        Gradient gradient;
        std::vector<int> colorTimes(8);
        std::vector<int> alphaTimes(8);
        for (int i = 0; i < 8; ++i)
        {
            gradient.GetKey(i) = ColorRGBA32(static_cast<std::uint8_t>(byte(random)), static_cast<std::uint8_t>(byte(random)),
                                             static_cast<std::uint8_t>(byte(random)), static_cast<std::uint8_t>(byte(random)));
            colorTimes[i] = word(random);
            // In every fifth gradient the alpha times are rounded down to multiples of 4096, so
            // 5000 and 8000 both become 4096 and repeated times are common.
            alphaTimes[i] = g % 5 == 0 ? colorTimes[i] / 4096 * 4096 : word(random);
        }
        if (g % 3 != 0) // most gradients keep their keys in time order
        {
            std::sort(colorTimes.begin(), colorTimes.end());
            std::sort(alphaTimes.begin(), alphaTimes.end());
        }
        for (int i = 0; i < 8; ++i)
        {
            gradient.GetColorTime(i) = static_cast<std::uint16_t>(colorTimes[i]);
            gradient.GetAlphaTime(i) = static_cast<std::uint16_t>(alphaTimes[i]);
        }
        gradient.SetNumColorKeys(count(random));
        gradient.SetNumAlphaKeys(count(random));
        for (int k = 0; k < 200; ++k)
        {
            // The first eight samples fall exactly on the stored colour times, where the choice of
            // segment flips; the others also reach below 0 and above 1.
            const float t = k < 8 ? WordToNormalized(gradient.GetColorTime(k)) : time(random);
            // Adds 0 or 1 for an exact comparison, so a broken shortcut gives one failure with a
            // total instead of up to 60000 messages.
            mismatches += gradient.Evaluate(t) != ReferenceEvaluate(gradient, t);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(ActiveColorSpace, UnsetUntilStartUpStoresIt)
{
    // The value belongs to the whole process and -1 is seen only before the first store, so the
    // check cannot rely on a process where other tests may have run.
    EXPECT_IN_FRESH_PROCESS({
        EXPECT_EQ(GetActiveColorSpace(), -1);
        SetActiveColorSpace(0);
        EXPECT_EQ(GetActiveColorSpace(), 0);
        SetActiveColorSpace(1);
        EXPECT_EQ(GetActiveColorSpace(), 1);
    });
}
