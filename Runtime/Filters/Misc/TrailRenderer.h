/*
 * Holds the state of a trail: recorded points with their times, line widths, colour keys and the
 * self-destruction state. Most setters only store a value, which the next UpdateRenderer or Render
 * picks up.
 */
#pragma once

#include "Runtime/Filters/Misc/LineRenderer.h"

#include <cstdint>
#include <deque>

// The five colour keys of a trail, from the object (key 0) to its oldest point (key 4).
struct TrailColors
{
    ColorRGBA32 m_Color[5];

    static const char* GetTypeString() { return "Gradient"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The keys are transferred one by one under their own names, in order from newest to
        // oldest.
        transfer.Transfer(m_Color[0], "m_Color[0]");
        transfer.Transfer(m_Color[1], "m_Color[1]");
        transfer.Transfer(m_Color[2], "m_Color[2]");
        transfer.Transfer(m_Color[3], "m_Color[3]");
        transfer.Transfer(m_Color[4], "m_Color[4]");
    }
};

// Leaves a fading ribbon behind its moving game object: records world positions as the object
// moves, forgets them after m_Time seconds and draws them newest first.
class TrailRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(TrailRenderer, Renderer, 96)
    DECLARE_OBJECT_SERIALIZE()
public:
    TrailRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~TrailRenderer() override;

    void ResetDefaults() override;
    void UpdateRenderer() override;
    void UpdateTransformInfo() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    // Only raises a flag; the next UpdateRenderer reads the position and clears it, so several
    // moves between updates yield at most one point.
    void TransformMoved() { m_TransformMoved = true; }

    float GetTime() const { return m_Time; }
    // A shorter time takes effect at the next update, which may then drop many points at once.
    void SetTime(float time) { m_Time = time; }
    float GetStartWidth() const { return m_Parameters.startWidth; }
    void SetStartWidth(float width) { m_Parameters.startWidth = width; }
    float GetEndWidth() const { return m_Parameters.endWidth; }
    void SetEndWidth(float width) { m_Parameters.endWidth = width; }
    bool GetAutodestruct() const { return m_Autodestruct != 0; }
    // Switching it on again turns state 2 back into 1, so the trail must grow past two points once
    // more.
    void SetAutodestruct(bool on) { m_Autodestruct = on ? 1 : 0; }
    int GetAutodestructState() const { return m_Autodestruct; }
    float GetMinVertexDistance() const { return m_MinVertexDistance; }
    void SetMinVertexDistance(float distance) { m_MinVertexDistance = distance; }
    // key must be 0 to 4; it indexes the array directly.
    ColorRGBA32& GetColor(int key) { return m_Colors.m_Color[key]; }
    const std::deque<Vector3f>& GetPoints() const { return m_Points; }
    const AABB& GetTrailBounds() const { return m_TrailBounds; }

private:
    bool m_TransformMoved = false;
    LineParameters m_Parameters;
    std::deque<Vector3f> m_Points;     // newest first
    // Entry i is the time at which m_Points[i] was recorded.
    std::deque<float> m_PointTimes;    // newest first
    float m_Time = 0.0f;
    float m_MinVertexDistance = 0.0f;
    TrailColors m_Colors;
    AABB m_TrailBounds = AABB::zero;
    // 0 is off, 1 is on, 2 is on with a trail that has had more than two points.
    std::int32_t m_Autodestruct = 0;
};

void RegisterTrailRendererClass();
void InitializeTrailRendererClass();
void RegisterTrailRendererCallbacks();
