/*
 * Checks particle storage that keeps one array per attribute, two of them optional. Fill writes
 * values derived from the particle index, and ExpectParticle recomputes them from a source index,
 * so a test can swap, move, copy or merge particles and then ask which original a slot now holds.
 * The cases go from resizing through moves and the 80-byte record form to views laid over one
 * outside buffer. Both helpers look at the usesAxisOfRotation and usesEmitAccumulator flags before
 * they index the optional arrays.
 */
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Particle i gets values made from i in every array, the optional ones included when present.
void Fill(ParticleSystemParticles& p)
{
    for (int i = 0; i < p.GetCount(); ++i)
    {
        const float f = static_cast<float>(i);
        p.position[i] = Vector3f(f, f + 0.1f, f + 0.2f);
        p.velocity[i] = Vector3f(f + 1, f + 1.1f, f + 1.2f);
        p.animatedVelocity[i] = Vector3f(f + 2, f + 2.1f, f + 2.2f);
        if (p.usesAxisOfRotation)
            p.axisOfRotation[i] = Vector3f(f + 3, f + 3.1f, f + 3.2f);
        p.rotation[i] = f + 4;
        p.angularVelocity[i] = f + 5;
        p.size[i] = f + 6;
        // Red carries the index in one byte, so ExpectParticle can tell particles apart by colour
        // up to index 255. The constant 7, 8 and 9 let the record test find green and alpha by
        // offset.
        p.color[i] = ColorRGBA32(static_cast<std::uint8_t>(i), 7, 8, 9);
        p.randomValue[i] = 1000u + static_cast<std::uint32_t>(i);
        p.lifetime[i] = f + 10;
        p.startLifetime[i] = f + 11;
        if (p.usesEmitAccumulator)
            p.emitAccumulator[i] = f + 12;
    }
}

// Particle index of p holds the values Fill gave particle source.
void ExpectParticle(const ParticleSystemParticles& p, int index, int source)
{
    const float f = static_cast<float>(source);
    // One component per vector is compared, a different one for position, velocity and
    // animatedVelocity. The comparison is exact, so these expressions must stay the same as in
    // Fill: f + 1.1f computed in another way could differ in the last bit.
    EXPECT_EQ(p.position[index].x, f) << index;
    EXPECT_EQ(p.velocity[index].y, f + 1.1f) << index;
    EXPECT_EQ(p.animatedVelocity[index].z, f + 2.2f) << index;
    if (p.usesAxisOfRotation)
    {
        EXPECT_EQ(p.axisOfRotation[index].x, f + 3) << index;
    }
    EXPECT_EQ(p.rotation[index], f + 4) << index;
    EXPECT_EQ(p.angularVelocity[index], f + 5) << index;
    EXPECT_EQ(p.size[index], f + 6) << index;
    EXPECT_EQ(p.color[index].r, source) << index;
    EXPECT_EQ(p.randomValue[index], 1000u + static_cast<std::uint32_t>(source)) << index;
    EXPECT_EQ(p.lifetime[index], f + 10) << index;
    EXPECT_EQ(p.startLifetime[index], f + 11) << index;
    if (p.usesEmitAccumulator)
    {
        EXPECT_EQ(p.emitAccumulator[index], f + 12) << index;
    }
}
} // namespace

TEST(ParticleStorage, OptionalArraysAreCreatedOnRequestAndResizedOnlyThen)
{
    ParticleSystemParticles p;
    EXPECT_FALSE(p.usesAxisOfRotation);
    EXPECT_FALSE(p.usesEmitAccumulator);
    p.Resize(3);
    EXPECT_EQ(p.GetCount(), 3);
    EXPECT_EQ(p.lifetime.size(), 3u);
    EXPECT_EQ(p.axisOfRotation.size(), 0u);
    EXPECT_EQ(p.emitAccumulator.size(), 0u);

    // Created after Resize(3), the arrays must take the current count and hold defaults for the
    // particles already there: an axis of (0, 1, 0) and an accumulator of 0.
    p.CreateAxisOfRotation();
    p.CreateEmitAccumulator();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(p.axisOfRotation[i], Vector3f(0, 1, 0));
        EXPECT_EQ(p.emitAccumulator[i], 0.0f);
    }
    p.Resize(5);
    EXPECT_EQ(p.axisOfRotation.size(), 5u);
    EXPECT_EQ(p.emitAccumulator.size(), 5u);
    p.Resize(-4);
    EXPECT_EQ(p.GetCount(), 0);
}

TEST(ParticleStorage, MoveAndSwapTouchEveryArray)
{
    for (bool optional : {false, true})
    {
        ParticleSystemParticles p;
        p.Resize(4);
        if (optional)
        {
            p.CreateAxisOfRotation();
            p.CreateEmitAccumulator();
        }
        Fill(p);
        // Starting from sources 0 1 2 3, the swap gives 3 1 2 0 and the move then copies slot 2
        // over slot 1, giving 3 2 2 0. Slot 2 keeps its own values.
        p.SwapParticles(0, 3);
        ExpectParticle(p, 0, 3);
        ExpectParticle(p, 3, 0);
        p.MoveParticle(1, 2);
        ExpectParticle(p, 1, 2);
        ExpectParticle(p, 2, 2);
    }
}

// The record is the script-side layout: every field at its byte offset.
TEST(ParticleStorage, RecordsRoundTripAtTheirOffsets)
{
    ParticleSystemParticles p;
    p.Resize(2);
    p.CreateAxisOfRotation();
    p.CreateEmitAccumulator();
    Fill(p);
    ParticleSystemParticle records[2];
    p.CopyToRecords(records, 2);
    unsigned char bytes[80];
    // Record 1 is used because Fill gives it a different number in each float read below: 1 at
    // offset 0, 2 at 12, 5 at 48, up to 13 at 76. Two exchanged fields would therefore show.
    std::memcpy(bytes, &records[1], 80);
    auto floatAt = [&](int offset) {
        float value;
        std::memcpy(&value, bytes + offset, 4);
        return value;
    };
    EXPECT_EQ(floatAt(0), 1.0f);
    EXPECT_EQ(floatAt(12), 2.0f);
    EXPECT_EQ(floatAt(24), 3.0f);
    EXPECT_EQ(floatAt(36), 4.0f);
    EXPECT_EQ(floatAt(48), 5.0f);
    EXPECT_EQ(floatAt(52), 6.0f);
    EXPECT_EQ(floatAt(56), 7.0f);
    EXPECT_EQ(bytes[60], 1);
    EXPECT_EQ(bytes[61], 7);
    EXPECT_EQ(bytes[63], 9);
    std::uint32_t word;
    std::memcpy(&word, bytes + 64, 4);
    EXPECT_EQ(word, 1001u);
    EXPECT_EQ(floatAt(68), 11.0f);
    EXPECT_EQ(floatAt(72), 12.0f);
    EXPECT_EQ(floatAt(76), 13.0f);

    ParticleSystemParticles back;
    // Here the optional arrays are created before Resize, the reverse of the order used for p, so
    // both orders must end with arrays of full size.
    back.CreateAxisOfRotation();
    back.CreateEmitAccumulator();
    back.Resize(2);
    back.CopyFromRecords(records, 2);
    ExpectParticle(back, 0, 0);
    ExpectParticle(back, 1, 1);
}

TEST(ParticleStorage, ViewsLayArraysOneAfterAnother)
{
    for (bool optional : {false, true})
    {
        ParticleSystemParticles views;
        // Setting the flags is enough, without the Create calls: the buffer size and the layout
        // follow from them. A particle takes 64 bytes, plus 12 for the axis and 4 for the
        // accumulator, so three take 192 or 240.
        views.usesAxisOfRotation = optional;
        views.usesEmitAccumulator = optional;
        const int n = 3;
        EXPECT_EQ(views.GetViewBufferSize(n), static_cast<size_t>(optional ? 80 : 64) * n);
        std::vector<float> buffer(views.GetViewBufferSize(n) / 4);
        views.MakeViews(buffer.data(), n);
        EXPECT_EQ(views.GetCount(), n);
        EXPECT_FALSE(views.position.OwnsStorage());
        const auto offsetOf = [&](const void* array) {
            return static_cast<const unsigned char*>(array) - reinterpret_cast<const unsigned char*>(buffer.data());
        };
        // Per-array offsets in elements of the listed order, times n.
        EXPECT_EQ(offsetOf(views.position.data()), 0);
        EXPECT_EQ(offsetOf(views.velocity.data()), 12 * n);
        EXPECT_EQ(offsetOf(views.animatedVelocity.data()), 24 * n);
        EXPECT_EQ(offsetOf(views.rotation.data()), 36 * n);
        EXPECT_EQ(offsetOf(views.angularVelocity.data()), 40 * n);
        EXPECT_EQ(offsetOf(views.size.data()), 44 * n);
        EXPECT_EQ(offsetOf(views.color.data()), 48 * n);
        EXPECT_EQ(offsetOf(views.randomValue.data()), 52 * n);
        EXPECT_EQ(offsetOf(views.lifetime.data()), 56 * n);
        EXPECT_EQ(offsetOf(views.startLifetime.data()), 60 * n);
        if (optional)
        {
            EXPECT_EQ(offsetOf(views.axisOfRotation.data()), 64 * n);
            EXPECT_EQ(offsetOf(views.emitAccumulator.data()), 76 * n);
        }

        // Merging two storages into the views, the second without its optional arrays.
        ParticleSystemParticles first, second;
        first.Resize(1);
        if (optional)
        {
            first.CreateAxisOfRotation();
            first.CreateEmitAccumulator();
        }
        Fill(first);
        second.Resize(2);
        Fill(second);
        // The second argument is the first slot to write. The single particle of first goes to
        // slot 0 and the two of second to slots 1 and 2, where x is 0 and 1 as Fill counted them.
        views.CopyFrom(first, 0);
        views.CopyFrom(second, 1);
        ExpectParticle(views, 0, 0);
        EXPECT_EQ(views.position[1].x, 0.0f);
        EXPECT_EQ(views.position[2].x, 1.0f);
        if (optional)
        {
            // The buffer started as zeros, so an axis of (0, 1, 0) shows that CopyFrom wrote the
            // default for a source lacking the array.
            EXPECT_EQ(views.axisOfRotation[2], Vector3f(0, 1, 0));
            EXPECT_EQ(views.emitAccumulator[2], 0.0f);
        }
    }
}
