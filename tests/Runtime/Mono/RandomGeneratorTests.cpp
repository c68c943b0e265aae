/*
 * Checks the random generator through its four state words x, y, z, w and the values drawn from
 * them. The tests bring a generator to a chosen state by seed or SetState, call a helper, then
 * look at the value or compare the state left behind with that of a second generator. The state
 * matters as much as the values: a helper that takes one draw more or less shifts all that a
 * seeded sequence gives after it.
 */
#include "Runtime/Math/RandomGenerator.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>

namespace
{
TEST(RandomGenerator, SeedFiveGivesTheKnownSequence)
{
    RandomGenerator random(5);
    EXPECT_EQ(random.GetX(), 5u);
    EXPECT_EQ(random.GetY(), 472231674u);
    EXPECT_EQ(random.Next(), 2262068647u);
    // One draw shifts the words down, so the old y is now x.
    EXPECT_EQ(random.GetX(), 472231674u);

    random.SetSeed(5);
    EXPECT_FLOAT_EQ(random.GetFloat(), 0.659596384f);
    random.SetSeed(5);
    // Both helpers use the first draw, 2262068647: its low 23 bits, 5533095, over 8388607 give
    // 0.6595964, and its remainder by 100 is 47.
    EXPECT_EQ(random.RangeInt(0, 100), 47);
}

TEST(RandomGenerator, SkipLeavesTheStateThatManyDrawsLeave)
{
    // Below and above the table's threshold, powers of two and odd counts, from two states.
    for (const uint64_t count : {0ull, 1ull, 127ull, 128ull, 129ull, 768ull, 1000ull, 4096ull, 30001ull, 300000ull})
        for (const uint32_t seed : {0u, 77u})
        {
            RandomGenerator drawn(seed), skipped(seed);
            // drawn must change first, since skipped copies its new x on the next line.
            drawn.SetState(drawn.GetX() ^ 0x9E3779B9u, drawn.GetY(), drawn.GetZ(), drawn.GetW());
            skipped.SetState(drawn.GetX(), drawn.GetY(), drawn.GetZ(), drawn.GetW());
            for (uint64_t i = 0; i < count; ++i)
                drawn.Next();
            skipped.Skip(count);
            EXPECT_EQ(skipped.GetX(), drawn.GetX()) << count;
            EXPECT_EQ(skipped.GetY(), drawn.GetY()) << count;
            EXPECT_EQ(skipped.GetZ(), drawn.GetZ()) << count;
            EXPECT_EQ(skipped.GetW(), drawn.GetW()) << count;
            EXPECT_EQ(skipped.Next(), drawn.Next()) << count;
        }
}

TEST(RandomGenerator, UnitFloatReachesExactlyOneAndZero)
{
    RandomGenerator random;
    // With x = 0 the next w is w ^ (w >> 19): 0x7FFFF0 gives 0x7FFFFF, all 23 low bits set.
    random.SetState(0, 0, 0, 0x7FFFF0u);
    // Dividing by 0x7FFFFF and not by 0x800000 is what lets 1 be reached.
    EXPECT_EQ(random.GetFloat(), 1.0f);
    random.SetState(0, 0, 0, 0);
    EXPECT_EQ(random.GetFloat(), 0.0f);
    random.SetState(0, 0, 0, 0);
    EXPECT_EQ(random.RangeFloat(3.0f, 7.0f), 7.0f); // u = 0 gives b
}

TEST(RandomGenerator, RangeIntBoundsAndDirections)
{
    RandomGenerator random(1234);
    // Equal bounds take no draw.
    const uint32_t x = random.GetX(), w = random.GetW();
    EXPECT_EQ(random.RangeInt(5, 5), 5);
    EXPECT_EQ(random.GetX(), x);
    EXPECT_EQ(random.GetW(), w);

    bool sawTen = false, sawOne = false;
    for (int i = 0; i < 2000; ++i)
    {
        // With the bounds in falling order the first is included and the second is not, so the
        // range is 1 to 10.
        int down = random.RangeInt(10, 0);
        EXPECT_GE(down, 1);
        EXPECT_LE(down, 10);
        sawTen |= down == 10;
        sawOne |= down == 1;

        int up = random.RangeInt(-3, 3);
        EXPECT_GE(up, -3);
        EXPECT_LT(up, 3);

        // The span here is 4294967295, which an int cannot hold but an unsigned 32-bit difference
        // can.
        int wide = random.RangeInt(INT_MIN, INT_MAX);
        EXPECT_LT(wide, INT_MAX);
        int wideDown = random.RangeInt(INT_MAX, INT_MIN);
        EXPECT_GT(wideDown, INT_MIN);
    }
    EXPECT_TRUE(sawTen && sawOne);
}

// Both generators draw the same u: the falling order gives u, the rising one 1 - u, so the results
// mirror each other.
TEST(RandomGenerator, RangeFloatAcceptsEitherOrder)
{
    RandomGenerator a(99), b(99);
    for (int i = 0; i < 1000; ++i)
    {
        float reversed = a.RangeFloat(1.0f, 0.0f);
        float ordered = b.RangeFloat(0.0f, 1.0f);
        EXPECT_GE(reversed, 0.0f);
        EXPECT_LE(reversed, 1.0f);
        EXPECT_NEAR(reversed, 1.0f - ordered, 1e-6f);
    }
}

TEST(RandomGenerator, GeometryHelpersStayInShapeAndTakeTheirDraws)
{
    struct Case
    {
        const char* name;
        int draws;
        void (*call)(RandomGenerator&);
    };
    const Case cases[] = {
        {"PointOnUnitCircle", 1, [](RandomGenerator& r) { EXPECT_NEAR(Magnitude(r.PointOnUnitCircle()), 1.0f, 1e-5f); }},
        {"PointInsideUnitCircle", 2, [](RandomGenerator& r) { EXPECT_LE(Magnitude(r.PointInsideUnitCircle()), 1.00001f); }},
        {"PointOnUnitSphere", 2, [](RandomGenerator& r) { EXPECT_NEAR(Magnitude(r.PointOnUnitSphere()), 1.0f, 1e-5f); }},
        {"PointInsideUnitSphere", 3, [](RandomGenerator& r) { EXPECT_LE(Magnitude(r.PointInsideUnitSphere()), 1.00001f); }},
        {"RandomRotation", 4,
         [](RandomGenerator& r) {
             Quaternionf q = r.RandomRotation();
             // q and -q are one rotation; the helper gives the form whose w is not negative.
             EXPECT_GE(q.w, 0.0f);
             EXPECT_NEAR(Magnitude(q), 1.0f, 1e-5f);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (uint32_t seed = 0; seed < 200; ++seed)
        {
            // w is the newest draw, so an equal w after c.draws plain draws shows that the helper
            // took that many.
            RandomGenerator helper(seed), counter(seed);
            c.call(helper);
            for (int i = 0; i < c.draws; ++i)
                counter.Next();
            ASSERT_EQ(helper.GetW(), counter.GetW());
        }
    }
}

TEST(RandomGenerator, RotationIsNormalisedFromItsFourDraws)
{
    // An all-zero state draws u = 0 forever, so every component is RangeFloat(-1, 1) = 1.
    RandomGenerator random;
    random.SetState(0, 0, 0, 0);
    // (1, 1, 1, 1) has length 2, hence 0.5 for each component.
    Quaternionf q = random.RandomRotation();
    EXPECT_FLOAT_EQ(q.x, 0.5f);
    EXPECT_FLOAT_EQ(q.y, 0.5f);
    EXPECT_FLOAT_EQ(q.z, 0.5f);
    EXPECT_FLOAT_EQ(q.w, 0.5f);
}
} // namespace
