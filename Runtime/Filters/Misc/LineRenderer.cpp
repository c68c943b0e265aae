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

#include <algorithm>
#include <cmath>
#include <cstdio>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Position, colour and first texture coordinate.
constexpr std::uint32_t kLineChannelMask = 13;
constexpr const char* kLineSource = "Runtime/Filters/Misc/LineRenderer";

// Inlined into the strip loop, where a call per point shows.
inline ColorRGBA32 SampleGradientInline(const ColorRGBA32* keys, std::uint32_t position)
{
    const std::uint32_t key = position >> 16;
    const int weight = static_cast<int>((position >> 8) & 255u);
    return LerpColorRGBA32(keys[key], keys[key + 1], weight);
}

// BuildLineStrip works a block of points at a time, each step a plain loop over the block's
// arrays. The size is a multiple of four: the vector steps run four points at a time.
constexpr int kStripBlock = 64;

struct StripBlock
{
    // Camera-space centres (and the next block's first), directions towards the next centre,
    // the sides scaled to the half width, and the positions t along the strip.
    alignas(16) float cx[kStripBlock + 1];
    alignas(16) float cy[kStripBlock + 1];
    alignas(16) float cz[kStripBlock + 1];
    alignas(16) float dx[kStripBlock];
    alignas(16) float dy[kStripBlock];
    alignas(16) float dz[kStripBlock];
    alignas(16) float sx[kStripBlock];
    alignas(16) float sy[kStripBlock];
    alignas(16) float t[kStripBlock];
};

// Camera-space centres of points [0, n) into the block (n at most kStripBlock + 1), each
// m.MultiplyPoint3 of its point.
void TransformStripCentres(StripBlock& block, const Matrix4x4f& m, const Vector3f* points, int n)
{
    int j = 0;
#if defined(__SSE2__)
    // Four points a step: three loads hold their twelve coordinates, shuffled into x, y and z.
    const __m128 m0 = _mm_set1_ps(m.m_Data[0]), m1 = _mm_set1_ps(m.m_Data[1]), m2 = _mm_set1_ps(m.m_Data[2]);
    const __m128 m4 = _mm_set1_ps(m.m_Data[4]), m5 = _mm_set1_ps(m.m_Data[5]), m6 = _mm_set1_ps(m.m_Data[6]);
    const __m128 m8 = _mm_set1_ps(m.m_Data[8]), m9 = _mm_set1_ps(m.m_Data[9]), m10 = _mm_set1_ps(m.m_Data[10]);
    const __m128 m12 = _mm_set1_ps(m.m_Data[12]), m13 = _mm_set1_ps(m.m_Data[13]), m14 = _mm_set1_ps(m.m_Data[14]);
    for (; j + 4 <= n; j += 4)
    {
        const float* p = &points[j].x;
        const __m128 a = _mm_loadu_ps(p);     // x0 y0 z0 x1
        const __m128 b = _mm_loadu_ps(p + 4); // y1 z1 x2 y2
        const __m128 c = _mm_loadu_ps(p + 8); // z2 x3 y3 z3
        const __m128 x = _mm_shuffle_ps(a, _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2)), _MM_SHUFFLE(2, 0, 3, 0));
        const __m128 y = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1)),
                                        _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 z = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)),
                                        _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0));
        // The sums in MultiplyPoint3's order.
        auto row = [&](__m128 mx, __m128 my, __m128 mz, __m128 mw) {
            return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(mx, x), _mm_mul_ps(my, y)), _mm_mul_ps(mz, z)), mw);
        };
        _mm_storeu_ps(block.cx + j, row(m0, m4, m8, m12));
        _mm_storeu_ps(block.cy + j, row(m1, m5, m9, m13));
        _mm_storeu_ps(block.cz + j, row(m2, m6, m10, m14));
    }
#endif
    for (; j < n; ++j)
    {
        const Vector3f c = m.MultiplyPoint3(points[j]);
        block.cx[j] = c.x;
        block.cy[j] = c.y;
        block.cz[j] = c.z;
    }
}

// d = c(j) - c(j + 1) for points [0, n) of the block.
void ComputeStripDirections(StripBlock& block, int n)
{
#if defined(__SSE2__)
    // Lanes past n write entries that are set afterwards or never read; c(j + 4) is at most
    // c(kStripBlock).
    for (int j = 0; j < n; j += 4)
    {
        _mm_store_ps(block.dx + j, _mm_sub_ps(_mm_load_ps(block.cx + j), _mm_loadu_ps(block.cx + j + 1)));
        _mm_store_ps(block.dy + j, _mm_sub_ps(_mm_load_ps(block.cy + j), _mm_loadu_ps(block.cy + j + 1)));
        _mm_store_ps(block.dz + j, _mm_sub_ps(_mm_load_ps(block.cz + j), _mm_loadu_ps(block.cz + j + 1)));
    }
#else
    for (int j = 0; j < n; ++j)
    {
        block.dx[j] = block.cx[j] - block.cx[j + 1];
        block.dy[j] = block.cy[j] - block.cy[j + 1];
        block.dz[j] = block.cz[j] - block.cz[j + 1];
    }
#endif
}

// t, the half width and the side of points [0, n) of the block, the first being point `first`
// of the strip: the side is the x and y of cross(c, d), times InvSqrtOrZero of its squared
// length and the half width. Both forms round alike, step for step.
void ComputeStripSides(StripBlock& block, int n, int first, float last, float startWidth, float endWidth)
{
#if defined(__SSE2__)
    // Lanes past n work on stale entries and are never read.
    const __m128 lastV = _mm_set1_ps(last);
    const __m128 startV = _mm_set1_ps(startWidth);
    const __m128 endV = _mm_set1_ps(endWidth);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 zero = _mm_setzero_ps();
    for (int j = 0; j < n; j += 4)
    {
        const __m128i index = _mm_add_epi32(_mm_set1_epi32(first + j), _mm_set_epi32(3, 2, 1, 0));
        const __m128 t = _mm_div_ps(_mm_cvtepi32_ps(index), lastV);
        const __m128 halfWidth =
            _mm_mul_ps(_mm_add_ps(_mm_mul_ps(t, endV), _mm_mul_ps(_mm_sub_ps(one, t), startV)), half);
        const __m128 cx = _mm_load_ps(block.cx + j);
        const __m128 cy = _mm_load_ps(block.cy + j);
        const __m128 cz = _mm_load_ps(block.cz + j);
        const __m128 dx = _mm_load_ps(block.dx + j);
        const __m128 dy = _mm_load_ps(block.dy + j);
        const __m128 dz = _mm_load_ps(block.dz + j);
        const __m128 x = _mm_sub_ps(_mm_mul_ps(cy, dz), _mm_mul_ps(cz, dy));
        const __m128 y = _mm_sub_ps(_mm_mul_ps(cz, dx), _mm_mul_ps(cx, dz));
        const __m128 lengthSquared = _mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y));
        // A zero length (always +0 here) gives a zero side.
        const __m128 inverse =
            _mm_andnot_ps(_mm_cmpeq_ps(lengthSquared, zero), _mm_div_ps(one, _mm_sqrt_ps(lengthSquared)));
        const __m128 scale = _mm_mul_ps(inverse, halfWidth);
        _mm_store_ps(block.sx + j, _mm_mul_ps(x, scale));
        _mm_store_ps(block.sy + j, _mm_mul_ps(y, scale));
        _mm_store_ps(block.t + j, t);
    }
#else
    for (int j = 0; j < n; ++j)
    {
        const float t = static_cast<float>(first + j) / last;
        const float halfWidth = (t * endWidth + (1.0f - t) * startWidth) * 0.5f;
        const float x = block.cy[j] * block.dz[j] - block.cz[j] * block.dy[j];
        const float y = block.cz[j] * block.dx[j] - block.cx[j] * block.dz[j];
        const float scale = InvSqrtOrZero(x * x + y * y) * halfWidth;
        block.sx[j] = x * scale;
        block.sy[j] = y * scale;
        block.t[j] = t;
    }
#endif
}
} // namespace

ColorRGBA32 SampleColorGradient(const ColorRGBA32* keys, std::uint32_t position)
{
    return SampleGradientInline(keys, position);
}

void BuildLineStrip(const LineParameters& parameters, const Vector3f* points, int count)
{
    // Everything read per point is copied out first: the vertex stores could alias the
    // parameters and the bounds, which would otherwise be read again for every point.
    const Matrix4x4f m = parameters.worldToCamera;
    const ColorRGBA32* const gradient = parameters.colorGradient;
    const ColorRGBAf start(parameters.m_StartColor);
    const ColorRGBAf end(parameters.m_EndColor);
    LineVertex* out = parameters.outVertices;
    MinMaxAABB box;
    if (parameters.bounds != nullptr)
        box = *parameters.bounds;
    const float last = static_cast<float>(count - 1);
    // Neighbouring points often share a gradient sample: 1,024 positions cover the strip.
    std::uint32_t sampledAt = ~0u;
    ColorRGBA32 sampled;

    StripBlock block{};
    for (int base = 0; base < count; base += kStripBlock)
    {
        const int n = std::min(kStripBlock, count - base);
        const bool hasNext = base + n < count;
        // Each point is transformed once per block; the next block's first is done twice.
        TransformStripCentres(block, m, points + base, n + (hasNext ? 1 : 0));
        const int directed = hasNext ? n : n - 1;
        ComputeStripDirections(block, directed);
        if (!hasNext)
        {
            // The last point keeps the direction of the one before it, which may close the
            // previous block (count is at least 2).
            const int from = directed > 0 ? directed - 1 : kStripBlock - 1;
            block.dx[directed] = block.dx[from];
            block.dy[directed] = block.dy[from];
            block.dz[directed] = block.dz[from];
        }
        ComputeStripSides(block, n, base, last, parameters.startWidth, parameters.endWidth);
        for (int j = 0; j < n; ++j)
        {
            const float t = block.t[j];
            ColorRGBA32 color;
            if (gradient != nullptr)
            {
                // t is never negative, so the truncating conversion is the floor. The sample
                // depends on the position's top 10 bits only.
                const std::uint32_t position = static_cast<std::uint32_t>(t * 262143.0f);
                if ((position >> 8) != sampledAt)
                {
                    sampledAt = position >> 8;
                    sampled = SampleGradientInline(gradient, position);
                }
                color = sampled;
            }
            else
                color = ColorRGBA32(start * (1.0f - t) + end * t);
            const float cx = block.cx[j];
            const float cy = block.cy[j];
            const float cz = block.cz[j];
            *out++ = LineVertex{Vector3f(cx - block.sx[j], cy - block.sy[j], cz), color, Vector2f(t, 1.0f)};
            *out++ = LineVertex{Vector3f(cx + block.sx[j], cy + block.sy[j], cz), color, Vector2f(t, 0.0f)};
            box.Encapsulate(points[base + j]);
        }
    }
    box.Encapsulate(points[count - 1]);
    if (parameters.bounds != nullptr)
        *parameters.bounds = box;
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
