#pragma once

#include "Runtime/Filters/Renderer.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>
#include <vector>

// One vertex of a camera-facing strip: channels position, colour and first texture coordinate.
struct LineVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(LineVertex) == 24);

// Inputs of BuildLineStrip. Only the widths and colours are settings; the rest is filled for each
// build.
struct LineParameters
{
    LineVertex* outVertices = nullptr;
    MinMaxAABB* bounds = nullptr;
    // When set, five keys the colours come from instead of the start and end colour.
    const ColorRGBA32* colorGradient = nullptr;
    ColorRGBA32 m_StartColor;
    ColorRGBA32 m_EndColor;
    Matrix4x4f worldToCamera;
    float startWidth = 1.0f;
    float endWidth = 1.0f;

    static const char* GetTypeString() { return "LineParameters"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(startWidth, "startWidth", 2048);
        transfer.Transfer(endWidth, "endWidth", 2048);
        transfer.Transfer(m_StartColor, "m_StartColor", 2048);
        transfer.Transfer(m_EndColor, "m_EndColor", 2048);
    }
};

// Writes 2 * count strip vertices (count >= 2) for the points seen through worldToCamera, and
// grows the bounds by the untransformed points.
void BuildLineStrip(const LineParameters& parameters, const Vector3f* points, int count);
// The colour at 16.16 position of a five-key gradient.
ColorRGBA32 SampleColorGradient(const ColorRGBA32* keys, std::uint32_t position);

// Scratch room for the world-space copy of a strip's points: on the stack for small counts.
class LinePointBuffer
{
public:
    explicit LinePointBuffer(int count);
    Vector3f* Data() { return m_Points; }
    bool IsOnStack() const { return m_Heap.empty(); }

private:
    static constexpr int kStackBytes = 2000;
    alignas(16) unsigned char m_Stack[kStackBytes];
    std::vector<Vector3f> m_Heap;
    Vector3f* m_Points = nullptr;
};

// Draws a polyline through its points as one camera-facing ribbon, rebuilt at every draw.
class LineRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(LineRenderer, Renderer, 120)
    DECLARE_OBJECT_SERIALIZE()
public:
    LineRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~LineRenderer() override;

    void ResetDefaults() override;
    void AfterLoad(int mode) override;
    void UpdateRenderer() override;
    void UpdateTransformInfo() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    void SetPosition(int index, const Vector3f& point);
    void SetVertexCount(int count);
    void SetUseWorldSpace(bool useWorldSpace);
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetWidth(float startWidth, float endWidth);
    void SetColors(const ColorRGBAf& start, const ColorRGBAf& end);
    const std::vector<Vector3f>& GetPositions() const { return m_Positions; }
    const LineParameters& GetParameters() const { return m_Parameters; }

    // Whether the last draw copied its points on the stack.
    bool LastCopyWasOnStack() const { return m_LastCopyOnStack; }

private:
    bool m_UseWorldSpace = false;
    LineParameters m_Parameters;
    std::vector<Vector3f> m_Positions;
    bool m_LastCopyOnStack = true;
};

// Reserves a strip chunk of 2 * count vertices, builds it through the current camera and draws it
// with the view set to identity; false when no camera or no chunk.
bool DrawLineStrip(Renderer& renderer, LineParameters& parameters, const Vector3f* points, int count,
                   const ChannelAssigns& channels);

void RegisterLineRendererClass();
void InitializeLineRendererClass();
void RegisterLineRendererCallbacks();
