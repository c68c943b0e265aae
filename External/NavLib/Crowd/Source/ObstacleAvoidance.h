#pragma once

#include <cstdint>

// Velocity planning around neighbouring agents (moving circles) and nearby walls (segments):
// candidate velocities around the desired one are scored by a penalty, the lowest wins.

struct ObstacleAvoidanceParams
{
    float velBias = 0.7f;
    float weightDesVel = 1.0f;
    float weightCurVel = 0.0f;
    float weightSide = 0.8f;
    float weightToi = 1.0f;
    float weightTarget = 0.0f;
    float horizTime = 2.0f;
    // 0 selects the adaptive sampler.
    std::uint8_t gridSize = 0;
    std::uint8_t adaptiveDivs = 7;
    std::uint8_t adaptiveRings = 3;
    std::uint8_t adaptiveDepth = 3;
};
static_assert(sizeof(ObstacleAvoidanceParams) == 32);

// Records every scored sample with its penalties, for inspection.
class ObstacleAvoidanceDebugData
{
public:
    ObstacleAvoidanceDebugData() = default;
    ~ObstacleAvoidanceDebugData();
    ObstacleAvoidanceDebugData(const ObstacleAvoidanceDebugData&) = delete;
    ObstacleAvoidanceDebugData& operator=(const ObstacleAvoidanceDebugData&) = delete;

    bool Init(int maxSamples);
    void Reset() { m_SampleCount = 0; }
    void AddSample(const float* velocity, float sampleSize, float penalty, float desiredPenalty, float currentPenalty,
                   float sidePenalty, float timePenalty);
    // Maps each penalty array onto 0 .. 1.
    void NormalizeSamples();

    int GetSampleCount() const { return m_SampleCount; }
    const float* GetSampleVelocity(int i) const { return &m_Velocities[i * 3]; }
    float GetSampleSize(int i) const { return m_SampleSizes[i]; }
    float GetSamplePenalty(int i) const { return m_Penalties[i]; }
    float GetSampleDesiredPenalty(int i) const { return m_DesiredPenalties[i]; }
    float GetSampleCurrentPenalty(int i) const { return m_CurrentPenalties[i]; }
    float GetSampleSidePenalty(int i) const { return m_SidePenalties[i]; }
    float GetSampleTimePenalty(int i) const { return m_TimePenalties[i]; }

private:
    void Free();

    int m_MaxSamples = 0;
    int m_SampleCount = 0;
    float* m_Velocities = nullptr;
    float* m_SampleSizes = nullptr;
    float* m_Penalties = nullptr;
    float* m_DesiredPenalties = nullptr;
    float* m_CurrentPenalties = nullptr;
    float* m_SidePenalties = nullptr;
    float* m_TimePenalties = nullptr;
};

// (v - min) / (max - min), clamped to 0 .. 1; the factor is 1 when the range is at most 0.001.
void NormalizeArray(float* values, int count);

class ObstacleAvoidanceQuery
{
public:
    struct Circle
    {
        float p[3];
        float vel[3];
        float dvel[3];
        float rad;
        float dp[3];
        float np[3];
    };
    struct Segment
    {
        float p[3];
        float q[3];
        std::uint8_t wall;
        std::uint8_t touch;
    };

    static ObstacleAvoidanceQuery* Create();
    static void Destroy(ObstacleAvoidanceQuery* query);

    ObstacleAvoidanceQuery() = default;
    ~ObstacleAvoidanceQuery();
    ObstacleAvoidanceQuery(const ObstacleAvoidanceQuery&) = delete;
    ObstacleAvoidanceQuery& operator=(const ObstacleAvoidanceQuery&) = delete;

    bool Init(int maxCircles, int maxSegments);
    void Reset()
    {
        m_CircleCount = 0;
        m_SegmentCount = 0;
    }
    // Ignored once the arrays are full.
    void AddCircle(const float* pos, float radius, const float* velocity, const float* desiredVelocity);
    void AddSegment(const float* start, const float* end, std::uint8_t wallFlag);

    // Both answer the number of candidates scored; the output stays zero when none was.
    int SampleVelocityGrid(const float* pos, float radius, float clearance, float maxSpeed, const float* velocity,
                           const float* desiredVelocity, const float* target, float* outVelocity,
                           const ObstacleAvoidanceParams& params, ObstacleAvoidanceDebugData* debug = nullptr);
    int SampleVelocityAdaptive(const float* pos, float radius, float clearance, float maxSpeed, const float* velocity,
                               const float* desiredVelocity, const float* target, float* outVelocity,
                               const ObstacleAvoidanceParams& params, ObstacleAvoidanceDebugData* debug = nullptr);

    int GetCircleCount() const { return m_CircleCount; }
    const Circle& GetCircle(int i) const { return m_Circles[i]; }
    int GetSegmentCount() const { return m_SegmentCount; }
    const Segment& GetSegment(int i) const { return m_Segments[i]; }

private:
    void Prepare(const float* pos, const float* desiredVelocity, float clearance);
    // False when there is nothing to plan for (no speed): the output is then zero.
    bool Begin(const ObstacleAvoidanceParams& params, float maxSpeed, float* outVelocity, ObstacleAvoidanceDebugData* debug);
    float ProcessSample(const float* candidate, float sampleSize, const float* pos, float radius, float clearance,
                        const float* velocity, const float* desiredVelocity, const float* target,
                        ObstacleAvoidanceDebugData* debug) const;

    ObstacleAvoidanceParams m_Params;
    float m_InvHorizTime = 0.0f;
    float m_Vmax = 0.0f;
    float m_InvVmax = 0.0f;
    int m_MaxCircles = 0;
    Circle* m_Circles = nullptr;
    int m_CircleCount = 0;
    int m_MaxSegments = 0;
    Segment* m_Segments = nullptr;
    int m_SegmentCount = 0;
};

// The parameter of origin + direction * t crossing the segment a b (both within 0 .. 1); false
// when parallel or outside.
bool IntersectRaySegment2D(const float* origin, const float* direction, const float* a, const float* b, float& t);
// The first contact of a circle of radius r moving by v with the segment, shifted segment first,
// then its end caps, the nearer first.
bool SweepCircleSegment(const float* pos, const float* v, const float* a, const float* b, float r, float& t);
