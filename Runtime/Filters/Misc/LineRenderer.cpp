#include "Runtime/Filters/Misc/LineRenderer.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/VectorKernels.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/FieldRename.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <cstdio>

namespace
{
// Position, colour and first texture coordinate.
constexpr std::uint32_t kLineChannelMask = 13;
constexpr const char* kLineSource = "Runtime/Filters/Misc/LineRenderer";

ColorRGBA32 LerpColorRGBA32(const ColorRGBA32& a, const ColorRGBA32& b, int weight)
{
    auto channel = [weight](int x, int y) { return static_cast<std::uint8_t>(x + (y - x) * weight / 256); };
    return ColorRGBA32(channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a));
}

// Inlined into the strip loop, where a call per point shows.
inline ColorRGBA32 SampleGradientInline(const ColorRGBA32* keys, std::uint32_t position)
{
    const std::uint32_t key = position >> 16;
    const int weight = static_cast<int>((position >> 8) & 255u);
    return LerpColorRGBA32(keys[key], keys[key + 1], weight);
}

Vector2f CalcLineSide(const Vector3f& c, const Vector3f& d, float halfWidth)
{
    Vector2f side(c.y * d.z - c.z * d.y, c.z * d.x - c.x * d.z);
    const float scale = InvSqrtOrZero(side.x * side.x + side.y * side.y) * halfWidth;
    return Vector2f(side.x * scale, side.y * scale);
}
} // namespace

ColorRGBA32 SampleColorGradient(const ColorRGBA32* keys, std::uint32_t position)
{
    return SampleGradientInline(keys, position);
}

void BuildLineStrip(const LineParameters& parameters, const Vector3f* points, int count)
{
    const Matrix4x4f& m = parameters.worldToCamera;
    LineVertex* out = parameters.outVertices;
    // Each point is transformed once: its product serves as the next point's centre.
    Vector3f next = m.MultiplyPoint3(points[0]);
    Vector3f d = next - m.MultiplyPoint3(points[1]);
    const ColorRGBAf start(parameters.m_StartColor);
    const ColorRGBAf end(parameters.m_EndColor);
    const float last = static_cast<float>(count - 1);
    for (int i = 0; i < count; ++i)
    {
        const Vector3f c = next;
        if (i < count - 1)
        {
            next = m.MultiplyPoint3(points[i + 1]);
            d = c - next;
        }
        const float t = static_cast<float>(i) / last;
        const float halfWidth = (t * parameters.endWidth + (1.0f - t) * parameters.startWidth) * 0.5f;
        const Vector2f s = CalcLineSide(c, d, halfWidth);
        ColorRGBA32 color;
        if (parameters.colorGradient != nullptr)
            // t is never negative, so the truncating conversion is the floor.
            color = SampleGradientInline(parameters.colorGradient, static_cast<std::uint32_t>(t * 262143.0f));
        else
            color = ColorRGBA32(start * (1.0f - t) + end * t);
        *out++ = LineVertex{Vector3f(c.x - s.x, c.y - s.y, c.z), color, Vector2f(t, 1.0f)};
        *out++ = LineVertex{Vector3f(c.x + s.x, c.y + s.y, c.z), color, Vector2f(t, 0.0f)};
        if (parameters.bounds != nullptr)
            parameters.bounds->Encapsulate(points[i]);
    }
    if (parameters.bounds != nullptr)
        parameters.bounds->Encapsulate(points[count - 1]);
}

LinePointBuffer::LinePointBuffer(int count)
{
    const size_t bytes = static_cast<size_t>(count) * sizeof(Vector3f) + 15;
    if (bytes < kStackBytes)
        m_Points = reinterpret_cast<Vector3f*>(m_Stack);
    else
    {
        m_Heap.resize(static_cast<size_t>(count));
        m_Points = m_Heap.data();
    }
}

bool DrawLineStrip(Renderer& renderer, LineParameters& parameters, const Vector3f* points, int count,
                   const ChannelAssigns& channels)
{
    Camera* camera = GetRenderManager().GetCurrentCameraPtr();
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (camera == nullptr || vbo == nullptr)
        return false;
    const std::uint32_t vertices = static_cast<std::uint32_t>(2 * count);
    void* memory = nullptr;
    if (!vbo->GetChunk(kLineChannelMask, vertices, 0, DynamicVBO::kDrawTriangleStrip, &memory, nullptr) ||
        memory == nullptr)
        return false;
    parameters.outVertices = static_cast<LineVertex*>(memory);
    parameters.worldToCamera = camera->GetWorldToCameraMatrix();
    BuildLineStrip(parameters, points, count);
    parameters.outVertices = nullptr;
    vbo->ReleaseChunk(vertices, 0);

    const Matrix4x4f savedView = device.GetViewMatrix();
    device.SetViewMatrix(Matrix4x4f());
    if (const MaterialPropertyBlock* block = renderer.GetCustomPropertiesPtr())
        device.SetMaterialProperties(*block);
    vbo->DrawChunk(channels, 2 * count - 2);
    device.SetViewMatrix(savedView);
    return true;
}

LineRenderer::LineRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererLine, label, mode)
{
    SetVisible(false);
}

LineRenderer::~LineRenderer() = default;

template <class TransferFunction>
void LineRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Positions, "m_Positions", 2048);
    transfer.Transfer(m_Parameters, "m_Parameters", 2048);
    transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
}

IMPLEMENT_OBJECT_SERIALIZE(LineRenderer)

void LineRenderer::ResetDefaults()
{
    Super::ResetDefaults();
    m_Positions = {Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f)};
    m_UseWorldSpace = true;
    m_Parameters.m_StartColor = ColorRGBA32(255, 255, 255, 255);
    m_Parameters.m_EndColor = ColorRGBA32(255, 255, 255, 255);
    SetVisible(true);
}

void LineRenderer::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    SetVisible(m_Positions.size() >= 2);
    if ((mode & 1) == 0)
        SetTransformDirty();
}

void LineRenderer::UpdateRenderer()
{
    Super::UpdateRenderer();
    // The scene refreshes a node's bounds only while it is marked dirty.
    if (m_BoundsDirty)
        SetTransformDirty();
}

void LineRenderer::SetPosition(int index, const Vector3f& point)
{
    SetInPendingUpdateList(true);
    if (index < 0 || static_cast<size_t>(index) >= m_Positions.size())
        LogMessage("LineRenderer.SetPosition index out of bounds!", 0, kLineSource, __LINE__, kLogModeError);
    else
        m_Positions[static_cast<size_t>(index)] = point;
    SetTransformDirty();
}

void LineRenderer::SetVertexCount(int count)
{
    if (count < 0)
    {
        char message[96];
        std::snprintf(message, sizeof(message), "LineRenderer.SetVertexCount: count %d is negative.", count);
        LogMessage(message, 0, kLineSource, __LINE__, kLogModeError);
        return;
    }
    SetInPendingUpdateList(true);
    m_Positions.resize(static_cast<size_t>(count), Vector3f(0.0f, 0.0f, 0.0f));
    SetVisible(count >= 2);
    SetTransformDirty();
}

void LineRenderer::SetUseWorldSpace(bool useWorldSpace)
{
    m_UseWorldSpace = useWorldSpace;
    SetInPendingUpdateList(true);
    SetTransformDirty();
}

void LineRenderer::SetWidth(float startWidth, float endWidth)
{
    m_Parameters.startWidth = startWidth;
    m_Parameters.endWidth = endWidth;
    SetTransformDirty();
}

void LineRenderer::SetColors(const ColorRGBAf& start, const ColorRGBAf& end)
{
    m_Parameters.m_StartColor = ColorRGBA32(start);
    m_Parameters.m_EndColor = ColorRGBA32(end);
}

void LineRenderer::UpdateTransformInfo()
{
    Transform& transform = GetBatchRootTransform();
    TransformInfo& info = m_TransformInfo;
    if (m_MatrixDirty)
    {
        info.invScale = 1.0f;
        info.transformType = transform.CalculateTransformMatrix(info.worldMatrix);
    }
    if (!m_BoundsDirty)
        return;
    // No points: a zero box at the origin rather than the NaN centre of an empty one.
    AABB box = AABB::zero;
    if (!m_Positions.empty())
    {
        MinMaxAABB minMax;
        minMax.Init();
        for (const Vector3f& point : m_Positions)
            minMax.Encapsulate(point);
        box = minMax.ToAABB();
    }
    if (m_UseWorldSpace)
    {
        Matrix4x4f worldToLocal;
        transform.GetWorldToLocalMatrix(worldToLocal);
        info.worldAABB = box;
        info.localAABB = TransformAABB(box, worldToLocal);
    }
    else
    {
        Matrix4x4f localToWorld;
        transform.GetLocalToWorldMatrix(localToWorld);
        info.localAABB = box;
        info.worldAABB = TransformAABB(box, localToWorld);
    }
}

void LineRenderer::Render(int /*subsetIndex*/, const ChannelAssigns& channels)
{
    const int count = static_cast<int>(m_Positions.size());
    if (count < 2)
        return;
    LinePointBuffer buffer(count);
    m_LastCopyOnStack = buffer.IsOnStack();
    Vector3f* points = buffer.Data();
    Tovak::GameObject* gameObject = GetGameObject();
    Transform* transform =
        m_UseWorldSpace || gameObject == nullptr ? nullptr : gameObject->QueryComponent<Transform>();
    for (int i = 0; i < count; ++i)
        points[i] = transform != nullptr ? transform->TransformPoint(m_Positions[static_cast<size_t>(i)])
                                         : m_Positions[static_cast<size_t>(i)];
    MinMaxAABB scratch;
    scratch.Init();
    m_Parameters.bounds = &scratch;
    DrawLineStrip(*this, m_Parameters, points, count, channels);
    m_Parameters.bounds = nullptr;
}

void RegisterLineRendererClass()
{
    RegisterClassAfterBase<LineRenderer>(&RegisterRendererClass, false);
}

void InitializeLineRendererClass()
{
    RegisterFieldRename("LineRenderer", "m_WorldSpace", "m_UseWorldSpace");
}

void RegisterLineRendererCallbacks()
{
    RegisterClassCallbacks(LineRenderer::GetClassIDStatic(), &RegisterLineRendererClass, &InitializeLineRendererClass,
                           nullptr);
}
