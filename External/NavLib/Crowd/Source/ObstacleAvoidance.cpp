/*
 * Picks a velocity for one agent by scoring candidate velocities in the xz plane against nearby
 * circles and segments and keeping the cheapest. A caller sizes the store with Init, adds
 * obstacles, then calls the grid or the adaptive sampler. Either sampler runs Prepare for the
 * facts that hold for all candidates, then Begin for parameters and speed limits, then
 * ProcessSample for each candidate within the speed limit. ProcessSample relies on the directions
 * and touch flags Prepare left in the stored obstacles. An optional debug store records the scored
 * candidates; entries beyond the capacity of either store are dropped without a report.
 */
#include "External/NavLib/Crowd/Source/ObstacleAvoidance.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>

#include "External/NavLib/Mesh/Source/NavAlloc.h"
#include "External/NavLib/Mesh/Source/NavMath.h"

namespace
{
constexpr int kMaxPatternDivs = 32;
constexpr int kMaxPatternRings = 4;
constexpr float kPi = 3.14159265358979f;

float Dot2D(const float* a, const float* b)
{
    return a[0] * b[0] + a[2] * b[2];
}

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// Returns null both for a count of zero or less and for a failed allocation, so a caller that
// allows empty arrays has to tell the two apart itself. No constructor runs: T must be usable as
// plain zeroed memory.
template <class T>
T* AllocateZeroed(int count)
{
    if (count <= 0)
        return nullptr;
    void* memory = NavAlloc(sizeof(T) * static_cast<std::size_t>(count));
    if (memory != nullptr)
        std::memset(memory, 0, sizeof(T) * static_cast<std::size_t>(count));
    return static_cast<T*>(memory);
}
} // namespace

// Rescales in place so the smallest value becomes 0 and the largest 1: {2, 4, 6} turns into {0,
// 0.5, 1}.
void NormalizeArray(float* values, int count)
{
    if (count <= 0)
        return;
    float lo = FLT_MAX, hi = -FLT_MAX;
    for (int i = 0; i < count; ++i)
    {
        lo = values[i] < lo ? values[i] : lo;
        hi = values[i] > hi ? values[i] : hi;
    }
    const float range = hi - lo;
    // A nearly flat array keeps scale 1 instead of dividing by a range close to zero, so {5, 5}
    // becomes {0, 0}.
    const float scale = range > 0.001f ? 1.0f / range : 1.0f;
    for (int i = 0; i < count; ++i)
        values[i] = Clamp01((values[i] - lo) * scale);
}

ObstacleAvoidanceDebugData::~ObstacleAvoidanceDebugData()
{
    Free();
}

void ObstacleAvoidanceDebugData::Free()
{
    // The pointers are cleared along with the counts because Init calls this before allocating and
    // again when an allocation fails.
    for (float** array : {&m_Velocities, &m_SampleSizes, &m_Penalties, &m_DesiredPenalties, &m_CurrentPenalties,
                          &m_SidePenalties, &m_TimePenalties})
    {
        NavFree(*array);
        *array = nullptr;
    }
    m_MaxSamples = 0;
    m_SampleCount = 0;
}

// All or nothing: if one array can't be allocated the others are released too, and the capacity
// stays 0, so AddSample ignores whatever it is given.
bool ObstacleAvoidanceDebugData::Init(int maxSamples)
{
    Free();
    if (maxSamples <= 0)
        return false;
    m_Velocities = AllocateZeroed<float>(maxSamples * 3);
    for (float** array : {&m_SampleSizes, &m_Penalties, &m_DesiredPenalties, &m_CurrentPenalties, &m_SidePenalties,
                          &m_TimePenalties})
        *array = AllocateZeroed<float>(maxSamples);
    for (float* array : {m_Velocities, m_SampleSizes, m_Penalties, m_DesiredPenalties, m_CurrentPenalties,
                         m_SidePenalties, m_TimePenalties})
        if (array == nullptr)
        {
            Free();
            return false;
        }
    m_MaxSamples = maxSamples;
    return true;
}

void ObstacleAvoidanceDebugData::AddSample(const float* velocity, float sampleSize, float penalty,
                                           float desiredPenalty, float currentPenalty, float sidePenalty,
                                           float timePenalty)
{
    if (m_SampleCount >= m_MaxSamples)
        return;
    // One index serves all seven arrays; velocities take three floats per sample, the rest one.
    const int i = m_SampleCount++;
    VectorCopy(&m_Velocities[i * 3], velocity);
    m_SampleSizes[i] = sampleSize;
    m_Penalties[i] = penalty;
    m_DesiredPenalties[i] = desiredPenalty;
    m_CurrentPenalties[i] = currentPenalty;
    m_SidePenalties[i] = sidePenalty;
    m_TimePenalties[i] = timePenalty;
}

// Each penalty array is stretched by its own range, so afterwards the parts no longer add up to
// the total and raw values are gone. Velocities and sample sizes keep their units.
void ObstacleAvoidanceDebugData::NormalizeSamples()
{
    for (float* array : {m_Penalties, m_DesiredPenalties, m_CurrentPenalties, m_SidePenalties, m_TimePenalties})
        NormalizeArray(array, m_SampleCount);
}

// Here u is the whole displacement, not a direction, so t is the fraction of it travelled. From
// (0, 0) with u = (2, 0), a segment from (1, -1) to (1, 1) gives d = -4 and t = -2 / -4 = 0.5. On
// a miss t is left untouched.
bool IntersectRaySegment2D(const float* origin, const float* u, const float* a, const float* b, float& t)
{
    const float v[3] = {b[0] - a[0], 0.0f, b[2] - a[2]};
    const float w[3] = {origin[0] - a[0], 0.0f, origin[2] - a[2]};
    const float d = u[2] * v[0] - u[0] * v[2];
    // Parallel or zero-length input makes d vanish; it counts as a miss, even when the two lie on
    // the same line.
    if (std::fabs(d) < 0.000001f)
        return false;
    const float inverse = 1.0f / d;
    const float rayT = (v[2] * w[0] - v[0] * w[2]) * inverse;
    if (rayT < 0.0f || rayT > 1.0f)
        return false;
    const float s = (u[2] * w[0] - u[0] * w[2]) * inverse;
    if (s < 0.0f || s > 1.0f)
        return false;
    t = rayT;
    return true;
}

// Finds when a circle of radius r moving by v first meets the segment, with t as a fraction of v.
// A circle that already overlaps at the start reports a miss, so callers must handle contact
// beforehand.
bool SweepCircleSegment(const float* pos, const float* v, const float* a, const float* b, float r, float& t)
{
    float along;
    if (DistancePtSegSqr2D(pos, a, b, along) < r * r)
        return false;
    const float e[3] = {b[0] - a[0], 0.0f, b[2] - a[2]};
    const float f[3] = {a[0] - pos[0], 0.0f, a[2] - pos[2]};
    const float cross = e[2] * f[0] - e[0] * f[2];
    const float edgeSqr = e[0] * e[0] + e[2] * e[2];
    // True when the centre is farther than r from the endless line. The circle can then meet the
    // flat side, tested as a ray against the edge moved r towards pos: for r = 1, v = (0, 4) and
    // an edge at z = 3, the moved edge is at z = 2 and t = 0.5. A zero-length segment fails this
    // test, which also keeps edgeSqr from being a zero divisor.
    if (cross * cross > r * r * edgeSqr)
    {
        const float scale = r / NavSqrt(edgeSqr);
        const float n[3] = {e[2] * scale, 0.0f, -e[0] * scale};
        const float sign = cross > 0.0f ? -1.0f : 1.0f;
        float sa[3], sb[3];
        VectorMad(sa, a, n, sign);
        VectorMad(sb, b, n, sign);
        if (IntersectRaySegment2D(pos, v, sa, sb, t))
            return true;
    }
    const float l = v[0] * v[0] + v[2] * v[2];
    if (l < 0.001f)
        return false;
    // The loop returns at the first end it hits without comparing times, so the nearer end goes
    // first.
    const float* ends[2] = {a, b};
    if (Dist2DSqr(pos, b) < Dist2DSqr(pos, a))
    {
        ends[0] = b;
        ends[1] = a;
    }
    for (const float* end : ends)
    {
        const float q[3] = {pos[0] - end[0], 0.0f, pos[2] - end[2]};
        const float beta = Dot2D(q, v);
        const float disc = beta * beta - l * (Dot2D(q, q) - r * r);
        if (disc < 0.0f)
            continue;
        // Earlier root of the quadratic for distance r from the end point. Comparing it with 0 and
        // l before dividing is the same as asking for t between 0 and 1.
        const float numerator = -(beta + NavSqrt(disc));
        if (numerator >= 0.0f && numerator <= l)
        {
            t = numerator / l;
            return true;
        }
    }
    return false;
}

// Memory comes from NavAlloc and the object is built in place, so it must be released through
// Destroy, not delete. Returns null when the allocation fails.
ObstacleAvoidanceQuery* ObstacleAvoidanceQuery::Create()
{
    void* memory = NavAlloc(sizeof(ObstacleAvoidanceQuery));
    return memory != nullptr ? new (memory) ObstacleAvoidanceQuery() : nullptr;
}

void ObstacleAvoidanceQuery::Destroy(ObstacleAvoidanceQuery* query)
{
    if (query == nullptr)
        return;
    query->~ObstacleAvoidanceQuery();
    NavFree(query);
}

ObstacleAvoidanceQuery::~ObstacleAvoidanceQuery()
{
    NavFree(m_Circles);
    NavFree(m_Segments);
}

// May be called again to resize; the old obstacles are lost. A capacity of zero or less is a valid
// request for none, so only a wanted array that failed makes this return false, and the other
// array stays usable.
bool ObstacleAvoidanceQuery::Init(int maxCircles, int maxSegments)
{
    NavFree(m_Circles);
    NavFree(m_Segments);
    m_Circles = AllocateZeroed<Circle>(maxCircles);
    m_Segments = AllocateZeroed<Segment>(maxSegments);
    m_MaxCircles = m_Circles != nullptr ? maxCircles : 0;
    m_MaxSegments = m_Segments != nullptr ? maxSegments : 0;
    Reset();
    return (maxCircles <= 0 || m_Circles != nullptr) && (maxSegments <= 0 || m_Segments != nullptr);
}

void ObstacleAvoidanceQuery::AddCircle(const float* pos, float radius, const float* velocity,
                                       const float* desiredVelocity)
{
    if (m_CircleCount >= m_MaxCircles)
        return;
    Circle& circle = m_Circles[m_CircleCount++];
    VectorCopy(circle.p, pos);
    circle.rad = radius;
    VectorCopy(circle.vel, velocity);
    VectorCopy(circle.dvel, desiredVelocity);
}

void ObstacleAvoidanceQuery::AddSegment(const float* start, const float* end, std::uint8_t wallFlag)
{
    if (m_SegmentCount >= m_MaxSegments)
        return;
    Segment& segment = m_Segments[m_SegmentCount++];
    VectorCopy(segment.p, start);
    VectorCopy(segment.q, end);
    segment.wall = wallFlag;
    // Contact depends on the agent's position, which arrives only with Prepare.
    segment.touch = 0;
}

void ObstacleAvoidanceQuery::Prepare(const float* pos, const float* desiredVelocity, float clearance)
{
    for (int i = 0; i < m_CircleCount; ++i)
    {
        Circle& circle = m_Circles[i];
        VectorSub(circle.dp, circle.p, pos);
        // A circle on top of the agent has no direction; pushing x to 1 gives the normalisation
        // something to work with.
        if (VectorLengthSqr(circle.dp) < 0.00001f)
            circle.dp[0] = 1.0f;
        VectorNormalize(circle.dp);
        float dv[3];
        VectorSub(dv, circle.dvel, desiredVelocity);
        const float a = dv[0] * circle.dp[2] - circle.dp[0] * dv[2];
        // Chooses which perpendicular of dp ProcessSample will penalise. Near ties take the first
        // branch: two agents meeting head-on see opposite dp, get opposite np, and so both lean to
        // the same hand and pass each other.
        if (a < 0.01f)
            VectorSet(circle.np, -circle.dp[2], 0.0f, circle.dp[0]);
        else
            VectorSet(circle.np, circle.dp[2], 0.0f, -circle.dp[0]);
    }
    // The extra 0.01 leaves a gap between touching and swept segments, so ProcessSample doesn't
    // hand SweepCircleSegment one that already overlaps, which would come back as a miss.
    const float touchSqr = (clearance + 0.01f) * (clearance + 0.01f);
    for (int i = 0; i < m_SegmentCount; ++i)
    {
        Segment& segment = m_Segments[i];
        float along;
        segment.touch = DistancePtSegSqr2D(pos, segment.p, segment.q, along) < touchSqr ? 1 : 0;
    }
}

// Has to run before ProcessSample, which reads the parameters and inverses set here. The output is
// zeroed first, so a zero, negative, NaN or infinite speed leaves a standstill. It also means
// outVelocity must not share memory with the input velocities, which are read later.
bool ObstacleAvoidanceQuery::Begin(const ObstacleAvoidanceParams& params, float maxSpeed, float* outVelocity,
                                   ObstacleAvoidanceDebugData* debug)
{
    m_Params = params;
    m_InvHorizTime = params.horizTime > 0.0f ? 1.0f / params.horizTime : 0.0f;
    m_Vmax = maxSpeed;
    // A stopped agent plans the zero velocity; nothing is divided by its speed.
    m_InvVmax = maxSpeed > 0.0f ? 1.0f / maxSpeed : 0.0f;
    VectorSet(outVelocity, 0.0f, 0.0f, 0.0f);
    if (debug != nullptr)
        debug->Reset();
    return maxSpeed > 0.0f && std::isfinite(maxSpeed);
}

// Returns the cost of one candidate, lower being better. It looks for the earliest hit, starting
// from the horizon, then adds weighted terms for that time, passing side, target progress, and
// distance from the desired and current velocities.
float ObstacleAvoidanceQuery::ProcessSample(const float* candidate, float sampleSize, const float* pos, float radius,
                                            float clearance, const float* velocity, const float* desiredVelocity,
                                            const float* target, ObstacleAvoidanceDebugData* debug) const
{
    float tmin = m_Params.horizTime;
    float side = 0.0f;
    for (int i = 0; i < m_CircleCount; ++i)
    {
        const Circle& circle = m_Circles[i];
        float vab[3];
        // Doubling the candidate assumes the other agent does half of the avoiding. With own speed
        // 1, candidate 1 and the other coming at -1, the relative speed is 2 - 1 + 1 = 2.
        VectorScale(vab, candidate, 2.0f);
        VectorSub(vab, vab, velocity);
        VectorSub(vab, vab, circle.vel);
        side += Clamp01(std::fmin(Dot2D(circle.dp, vab) * 0.5f + 0.5f, Dot2D(circle.np, vab) * 2.0f));
        const float a = Dot2D(vab, vab);
        // No relative motion means no hit time and would divide by zero below. The side term above
        // is still counted.
        if (a < 0.0001f)
            continue;
        const float s[3] = {circle.p[0] - pos[0], 0.0f, circle.p[2] - pos[2]};
        const float b = Dot2D(vab, s);
        const float reach = radius + circle.rad;
        // Solves for the times when the centres are reach apart. For s = (4, 0), vab = (2, 0) and
        // reach 2: a = 4, b = 8, d = 64 - 48 = 16, so contact starts at (8 - 4) / 4 = 1 and ends
        // at 3.
        const float d = b * b - a * (Dot2D(s, s) - reach * reach);
        if (d < 0.0f)
            continue;
        const float root = NavSqrt(d);
        float t0 = (b - root) / a;
        const float t1 = (b + root) / a;
        // Already overlapping: the sooner they part, the better.
        if (t0 < 0.0f && t1 > 0.0f)
            t0 = -0.5f * t0;
        if (t0 >= 0.0f && t0 < tmin)
            tmin = t0;
    }
    for (int i = 0; i < m_SegmentCount; ++i)
    {
        const Segment& segment = m_Segments[i];
        float t = 0.0f;
        if (segment.touch)
        {
            // Touching: moving away from the wall is free.
            const float e[3] = {segment.q[0] - segment.p[0], 0.0f, segment.q[2] - segment.p[2]};
            // The free side follows from the order of p and q, not from where the agent stands:
            // with p = (0, 0) and q = (1, 0), negative z is free. Sliding exactly along the
            // segment or standing still isn't below zero, so both count as a hit at time 0.
            if (candidate[2] * e[0] - e[2] * candidate[0] < 0.0f)
                continue;
            t = 0.0f;
        }
        else if (clearance > 0.0f && segment.wall)
        {
            if (!SweepCircleSegment(pos, candidate, segment.p, segment.q, clearance, t))
                continue;
        }
        else if (!IntersectRaySegment2D(pos, candidate, segment.p, segment.q, t))
        {
            continue;
        }
        // Doubling makes segments less urgent than circles: a hit at 0.5 counts as 1.0. As t stops
        // at 1, segments beyond one time unit of travel have no effect.
        if (t * 2.0f < tmin)
            tmin = t * 2.0f;
    }
    float targetPenalty = 0.0f;
    if (m_Params.weightTarget > 0.0f && target != nullptr)
    {
        const float m = NavSqrt(Dot2D(desiredVelocity, desiredVelocity));
        const float h = Dist2D(pos, target);
        // Applies only while the target is farther than the horizon reaches at desired speed; this
        // also rules out dividing by a zero speed or distance.
        if (m > 0.001f && h > m * m_Params.horizTime)
        {
            const float horizon = m_Params.horizTime;
            float ahead[3];
            VectorMad(ahead, pos, candidate, horizon);
            const float u = Dist2D(ahead, target);
            // Cheapest when heading straight for the target at desired speed. With speed 2,
            // horizon 2 and distance 10, that costs (2 * 2 + 6) / 10 = 1 times the weight;
            // standing still costs 1.2 and speed 3 costs 1.05.
            targetPenalty = m_Params.weightTarget *
                            (horizon * (Dot2D(candidate, candidate) / (m * m) + 1.0f) + 2.0f * u / m) / (2.0f * h / m);
        }
    }
    const float desiredPenalty = m_Params.weightDesVel * Dist2D(candidate, desiredVelocity) * m_InvVmax;
    const float currentPenalty = m_Params.weightCurVel * Dist2D(candidate, velocity) * m_InvVmax;
    const float sidePenalty = m_Params.weightSide * (m_CircleCount > 0 ? side / static_cast<float>(m_CircleCount) : side);
    // Runs from 10 times the weight for an immediate hit down to about 0.91 for a clear horizon.
    // The 0.1 keeps the division finite.
    const float timePenalty = m_Params.weightToi * (1.0f / (0.1f + tmin * m_InvHorizTime));
    const float penalty = targetPenalty + timePenalty + desiredPenalty + currentPenalty + sidePenalty;
    // The target term has no array of its own in the debug data; it shows only within the total.
    if (debug != nullptr)
        debug->AddSample(candidate, sampleSize, penalty, desiredPenalty, currentPenalty, sidePenalty, timePenalty);
    return penalty;
}

// Scores a square grid around the biased desired velocity and returns how many points were scored.
// If all lie beyond the speed limit, it returns 0 and the output stays zero.
int ObstacleAvoidanceQuery::SampleVelocityGrid(const float* pos, float radius, float clearance, float maxSpeed,
                                               const float* velocity, const float* desiredVelocity,
                                               const float* target, float* outVelocity,
                                               const ObstacleAvoidanceParams& params, ObstacleAvoidanceDebugData* debug)
{
    Prepare(pos, desiredVelocity, clearance);
    if (!Begin(params, maxSpeed, outVelocity, debug))
        return 0;
    const float centre[3] = {desiredVelocity[0] * params.velBias, 0.0f, desiredVelocity[2] * params.velBias};
    const int size = params.gridSize;
    // One sample a row has no spacing: only the centre is scored.
    if (size <= 1)
    {
        const float cs = m_Vmax * 2.0f * (1.0f - params.velBias);
        ProcessSample(centre, cs, pos, radius, clearance, velocity, desiredVelocity, target, debug);
        VectorCopy(outVelocity, centre);
        return 1;
    }
    // With top speed 2, velBias 0.5 and gridSize 5, the spacing is 2 * 2 * 0.5 / 4 = 0.5 and the
    // grid reaches 1 either side of the centre.
    const float cs = m_Vmax * 2.0f * (1.0f - params.velBias) / static_cast<float>(size - 1);
    const float half = static_cast<float>(size - 1) * cs * 0.5f;
    // Half a cell of slack keeps points near the rim, so the result can exceed maxSpeed by up to
    // that much.
    const float limit = m_Vmax + cs * 0.5f;
    float best = FLT_MAX;
    int scored = 0;
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            const float candidate[3] = {centre[0] + static_cast<float>(x) * cs - half, 0.0f,
                                        centre[2] + static_cast<float>(y) * cs - half};
            if (candidate[0] * candidate[0] + candidate[2] * candidate[2] > limit * limit)
                continue;
            const float penalty =
                ProcessSample(candidate, cs, pos, radius, clearance, velocity, desiredVelocity, target, debug);
            ++scored;
            if (penalty < best)
            {
                best = penalty;
                VectorCopy(outVelocity, candidate);
            }
        }
    }
    return scored;
}

// Searches coarse to fine with a round pattern that shrinks around each round's winner. The return
// value counts scored candidates over all rounds; with a depth of zero or less it is 0 and the
// output is the biased desired velocity.
int ObstacleAvoidanceQuery::SampleVelocityAdaptive(const float* pos, float radius, float clearance, float maxSpeed,
                                                   const float* velocity, const float* desiredVelocity,
                                                   const float* target, float* outVelocity,
                                                   const ObstacleAvoidanceParams& params,
                                                   ObstacleAvoidanceDebugData* debug)
{
    Prepare(pos, desiredVelocity, clearance);
    if (!Begin(params, maxSpeed, outVelocity, debug))
        return 0;
    float pattern[(kMaxPatternDivs * kMaxPatternRings + 1) * 2];
    int patternCount = 0;
    int divisions = params.adaptiveDivs;
    // Divisions and rings are clamped because the pattern array on the stack has a fixed size: 32
    // * 4 points plus the centre, each an x, z pair.
    divisions = divisions < 1 ? 1 : (divisions > kMaxPatternDivs ? kMaxPatternDivs : divisions);
    int rings = params.adaptiveRings;
    rings = rings < 1 ? 1 : (rings > kMaxPatternRings ? kMaxPatternRings : rings);
    const float step = 2.0f * kPi / static_cast<float>(divisions);
    const float base = std::atan2(desiredVelocity[2], desiredVelocity[0]);
    pattern[0] = 0.0f;
    pattern[1] = 0.0f;
    patternCount = 1;
    for (int j = 0; j < rings; ++j)
    {
        const float r = static_cast<float>(rings - j) / static_cast<float>(rings);
        // Odd rings are turned by half a step so their points fall between those of the
        // neighbouring rings. Rings run from the outside in: two rings have radii 1 and 0.5.
        float angle = base + ((j & 1) ? step * 0.5f : 0.0f);
        for (int i = 0; i < divisions; ++i)
        {
            pattern[patternCount * 2] = std::cos(angle) * r;
            pattern[patternCount * 2 + 1] = std::sin(angle) * r;
            ++patternCount;
            angle += step;
        }
    }
    float cr = m_Vmax * (1.0f - params.velBias);
    float res[3] = {desiredVelocity[0] * params.velBias, 0.0f, desiredVelocity[2] * params.velBias};
    const float limit = m_Vmax + 0.001f;
    int scored = 0;
    for (int k = 0; k < params.adaptiveDepth; ++k)
    {
        // The best score restarts each round, but pattern point 0 is the centre itself, so the
        // previous winner competes again.
        float best = FLT_MAX;
        float bestVelocity[3] = {0.0f, 0.0f, 0.0f};
        for (int i = 0; i < patternCount; ++i)
        {
            const float candidate[3] = {res[0] + pattern[i * 2] * cr, 0.0f, res[2] + pattern[i * 2 + 1] * cr};
            if (candidate[0] * candidate[0] + candidate[2] * candidate[2] > limit * limit)
                continue;
            const float penalty =
                ProcessSample(candidate, cr / 10.0f, pos, radius, clearance, velocity, desiredVelocity, target, debug);
            ++scored;
            if (penalty < best)
            {
                best = penalty;
                VectorCopy(bestVelocity, candidate);
            }
        }
        // If no candidate was within the limit, this moves the search to the zero velocity.
        VectorCopy(res, bestVelocity);
        // With top speed 2 and velBias 0.5 the radius goes 1, 0.5, 0.25, so each round refines the
        // last.
        cr *= 0.5f;
    }
    VectorCopy(outVelocity, res);
    return scored;
}
