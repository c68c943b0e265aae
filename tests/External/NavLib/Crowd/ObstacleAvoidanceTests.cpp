/*
 * Runs the obstacle avoidance samplers on small hand-made scenes and checks how many candidate
 * velocities they score, which one they choose and what penalties the debug recorder holds.
 * Obstacles are added to the query first; a sampler call then reads them, writes the chosen
 * velocity and returns the number of candidates scored. Circles and segments stay in the query
 * between calls, so a scene that must start empty needs Reset. The last test checks the free
 * geometry and normalizing functions without a query.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "External/NavLib/Crowd/Source/ObstacleAvoidance.h"

namespace
{
// Owns one query from Create and gives it back through Destroy. Copying is deleted because a
// second copy would destroy the same query again. The debug recorder has room for 512 samples,
// well above the 66 of the largest count checked here.
struct AvoidanceWorld
{
    ObstacleAvoidanceQuery* query = ObstacleAvoidanceQuery::Create();
    ObstacleAvoidanceDebugData debug;
    AvoidanceWorld()
    {
        EXPECT_TRUE(query->Init(8, 8));
        EXPECT_TRUE(debug.Init(512));
    }
    ~AvoidanceWorld() { ObstacleAvoidanceQuery::Destroy(query); }
    AvoidanceWorld(const AvoidanceWorld&) = delete;
    AvoidanceWorld& operator=(const AvoidanceWorld&) = delete;
};
} // namespace

TEST(ObstacleAvoidance, SamplersCountTheirCandidates)
{
    AvoidanceWorld w;
    const ObstacleAvoidanceParams defaults;
    const float pos[3] = {0, 0, 0}, vel[3] = {0, 0, 0}, dvel[3] = {1, 0, 0};
    float out[3];
    // The adaptive pattern: the centre and 3 rings of 7, three passes.
    EXPECT_EQ(w.query->SampleVelocityAdaptive(pos, 0.5f, 0.5f, 2.0f, vel, dvel, nullptr, out, defaults, &w.debug), 66);
    // Each pass has 1 + 3 * 7 = 22 candidates, and three passes make 66. The recorder must agree
    // with the returned count, so nothing scored goes unrecorded.
    EXPECT_EQ(w.debug.GetSampleCount(), 66);
    // No circles: the side term is the plain sum, never a division by zero.
    for (int i = 0; i < w.debug.GetSampleCount(); ++i)
    {
        EXPECT_EQ(w.debug.GetSampleSidePenalty(i), 0.0f);
        EXPECT_TRUE(std::isfinite(w.debug.GetSamplePenalty(i)));
    }
    EXPECT_NEAR(out[0], 1.0f, 0.1f) << "nothing in the way: the desired velocity";
    EXPECT_NEAR(out[2], 0.0f, 0.1f);

    // Candidates beyond the speed limit are skipped: a second pass centred at the limit loses some.
    ObstacleAvoidanceParams edge = defaults;
    // Without the bias the first pass is centred on the zero velocity, so its outer ring has the
    // length of the speed limit. Later passes centre on the best candidate so far, and part of
    // their pattern can then reach past the limit.
    edge.velBias = 0.0f;
    const float fast[3] = {1, 0, 0};
    EXPECT_LT(w.query->SampleVelocityAdaptive(pos, 0.5f, 0.5f, 1.0f, vel, fast, nullptr, out, edge, nullptr), 66);
    edge.adaptiveDepth = 1;
    EXPECT_EQ(w.query->SampleVelocityAdaptive(pos, 0.5f, 0.5f, 1.0f, vel, fast, nullptr, out, edge, nullptr), 22)
        << "the outer ring lies on the speed circle and is scored";

    // Divisions and rings are clamped; the grid sampler skips the corners outside the speed circle.
    ObstacleAvoidanceParams odd = defaults;
    // The result of 5 is the centre plus one division on four rings: 0 divisions are raised to 1
    // and 9 rings lowered to 4.
    odd.adaptiveDivs = 0;
    odd.adaptiveRings = 9;
    odd.adaptiveDepth = 1;
    EXPECT_EQ(w.query->SampleVelocityAdaptive(pos, 0.5f, 0.5f, 2.0f, vel, dvel, nullptr, out, odd, nullptr), 5);
    ObstacleAvoidanceParams grid = defaults;
    grid.gridSize = 5;
    grid.velBias = 0.0f;
    // A 5 by 5 grid has 25 candidates, and without its 4 corners 21 remain.
    EXPECT_EQ(w.query->SampleVelocityGrid(pos, 0.5f, 0.5f, 2.0f, vel, dvel, nullptr, out, grid, nullptr), 21);
    // Grid size 1 scores the centre only; a speed of 0 plans the zero velocity.
    grid.gridSize = 1;
    grid.velBias = 0.5f;
    EXPECT_EQ(w.query->SampleVelocityGrid(pos, 0.5f, 0.5f, 2.0f, vel, dvel, nullptr, out, grid, nullptr), 1);
    // The centre of the grid is the desired velocity times the bias: 1 * 0.5.
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    for (int size : {0, 5})
    {
        grid.gridSize = static_cast<std::uint8_t>(size);
        // The output still holds 0.5 from the call before the loop, so this also proves that zero
        // is written and not just left in place.
        EXPECT_EQ(w.query->SampleVelocityGrid(pos, 0.5f, 0.5f, 0.0f, vel, dvel, nullptr, out, grid, nullptr), 0);
        EXPECT_EQ(out[0], 0.0f);
    }
    EXPECT_EQ(w.query->SampleVelocityAdaptive(pos, 0.5f, 0.5f, 0.0f, vel, dvel, nullptr, out, defaults, nullptr), 0);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[2], 0.0f);
}

TEST(ObstacleAvoidance, NeighboursAndWallsShapeThePenalty)
{
    AvoidanceWorld w;
    const ObstacleAvoidanceParams defaults;
    const float pos[3] = {0, 0, 0}, vel[3] = {1, 0, 0}, dvel[3] = {1, 0, 0};
    // A neighbour coming head-on: the chosen velocity turns aside.
    const float other[3] = {2.0f, 0, 0}, otherVel[3] = {-1, 0, 0};
    // The gap is 2 - 0.5 - 0.5 = 1 and the closing speed 2, so contact would come after half a
    // second. Turning to either side is a good answer, hence the check on the absolute value
    // below.
    w.query->AddCircle(other, 0.5f, otherVel, otherVel);
    float out[3];
    w.query->SampleVelocityAdaptive(pos, 0.5f, 0.5f, 2.0f, vel, dvel, nullptr, out, defaults, nullptr);
    EXPECT_GT(std::fabs(out[2]), 0.1f);

    // Touching a wall: moving away costs nothing, moving into it the most.
    w.query->Reset();
    // The wall runs along z = 0.3, just as far away as the 0.3 passed to the sampler. The
    // neighbour has to be gone by now, or its time to contact would mix into the exact penalties
    // below.
    const float a[3] = {-5, 0, 0.3f}, b[3] = {5, 0, 0.3f};
    w.query->AddSegment(a, b, 1);
    ObstacleAvoidanceParams grid = defaults;
    grid.gridSize = 9;
    grid.velBias = 0.0f;
    const float still[3] = {0, 0, 0};
    w.query->SampleVelocityGrid(pos, 0.5f, 0.3f, 1.0f, still, still, nullptr, out, grid, &w.debug);
    ASSERT_GT(w.debug.GetSampleCount(), 0);
    ASSERT_EQ(w.query->GetSegmentCount(), 1);
    EXPECT_EQ(w.query->GetSegment(0).touch, 1);
    for (int i = 0; i < w.debug.GetSampleCount(); ++i)
    {
        const float z = w.debug.GetSampleVelocity(i)[2];
        if (z < 0.0f)
        {
            // Both expected values fit 1 / (0.1 + f), where f is the free share of the time looked
            // ahead: 1 when nothing is hit gives 1 / 1.1, and 0 for an immediate hit gives 10.
            // Candidates with z = 0 slide along the wall and are left unchecked.
            EXPECT_NEAR(w.debug.GetSampleTimePenalty(i), 1.0f / 1.1f, 1e-5f) << "away from the wall";
        }
        else if (z > 0.0f)
        {
            EXPECT_NEAR(w.debug.GetSampleTimePenalty(i), 10.0f, 1e-4f) << "into the wall";
        }
    }
    // Rescales the recorded penalties in place, so the raw values have to be checked before this
    // call.
    w.debug.NormalizeSamples();
    for (int i = 0; i < w.debug.GetSampleCount(); ++i)
    {
        EXPECT_GE(w.debug.GetSamplePenalty(i), 0.0f);
        EXPECT_LE(w.debug.GetSamplePenalty(i), 1.0f);
    }

    // Full arrays drop what comes after.
    ObstacleAvoidanceQuery* small = ObstacleAvoidanceQuery::Create();
    ASSERT_TRUE(small->Init(1, 1));
    small->AddCircle(other, 0.5f, otherVel, otherVel);
    small->AddCircle(other, 0.5f, otherVel, otherVel);
    small->AddSegment(a, b, 1);
    small->AddSegment(a, b, 1);
    EXPECT_EQ(small->GetCircleCount(), 1);
    EXPECT_EQ(small->GetSegmentCount(), 1);
    ObstacleAvoidanceQuery::Destroy(small);
}

TEST(ObstacleAvoidance, RaySegmentAndSweptCircleContacts)
{
    const float origin[3] = {0, 0, 0}, u[3] = {4, 0, 0};
    const float a[3] = {2, 0, -1}, b[3] = {2, 0, 1};
    float t = -1.0f;
    ASSERT_TRUE(IntersectRaySegment2D(origin, u, a, b, t));
    // The result is a fraction of the ray vector: x = 2 on a ray of length 4 is 0.5. The ray of
    // length 1 below ends before the segment and misses.
    EXPECT_FLOAT_EQ(t, 0.5f);
    const float parallel[3] = {0, 0, 4};
    EXPECT_FALSE(IntersectRaySegment2D(origin, parallel, a, b, t));
    const float shortRay[3] = {1, 0, 0};
    EXPECT_FALSE(IntersectRaySegment2D(origin, shortRay, a, b, t));
    // The segment shifted toward the mover by the radius.
    ASSERT_TRUE(SweepCircleSegment(origin, u, a, b, 0.5f, t));
    // Contact comes at x = 2 - 0.5 = 1.5.
    EXPECT_FLOAT_EQ(t, 1.5f / 4.0f);
    // Past the segment's end: its end cap.
    const float off[3] = {0, 0, 1.3f};
    ASSERT_TRUE(SweepCircleSegment(off, u, a, b, 0.5f, t));
    // The path runs 0.3 beyond the end at z = 1, so the cap is met sqrt(0.25 - 0.09) = 0.4 before
    // x = 2, at 1.6 / 4 = 0.4.
    EXPECT_NEAR(t, (2.0f - std::sqrt(0.25f - 0.09f)) / 4.0f, 1e-5f);
    // Already overlapping, or standing still: none.
    const float inside[3] = {1.8f, 0, 0};
    EXPECT_FALSE(SweepCircleSegment(inside, u, a, b, 0.5f, t));
    const float still[3] = {0, 0, 0};
    EXPECT_FALSE(SweepCircleSegment(off, still, a, b, 0.5f, t));

    float values[3] = {2, 4, 6};
    NormalizeArray(values, 3);
    // The minimum maps to 0 and the maximum to 1: (4 - 2) / (6 - 2) = 0.5.
    EXPECT_FLOAT_EQ(values[1], 0.5f);
    EXPECT_FLOAT_EQ(values[2], 1.0f);
    float flat[2] = {1.0f, 1.0005f};
    NormalizeArray(flat, 2);
    // A spread this small is not stretched to the full range; only the minimum is subtracted.
    // Otherwise nearly equal values would end up as far apart as 0 and 1.
    EXPECT_NEAR(flat[1], 0.0005f, 1e-6f);
}
