/*
 * Checks line and trail rendering without a graphics card. The fixture installs a recording device
 * whose dynamic vertex buffer keeps the strip in plain memory, so a Render call can be compared
 * vertex by vertex with values worked out by hand. Some tests skip the renderer and hand points
 * straight to BuildLineStrip. The trail tests instead drive Renderer::UpdateAllPendingRenderers,
 * the walk in which a trail records and expires its points, and set the time by hand between
 * walks. Device, camera, managers and playing flag are global state, so the teardown has to undo
 * what the setup and the tests put there.
 */
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/SceneTestSupport.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/ChannelAssigns.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/RecordingGfxDevice.h"
#include "TestSupport/TestObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Keeps every strip vertex written into a granted chunk; refuses while refuse is set.
class StripRecordingVBO : public DynamicVBO
{
public:
    // The request is stored before the refusal check, so a test can tell a renderer that never
    // asked for a chunk (gets stays 0) from one that asked and was turned down. The memory handed
    // out belongs to m_Buffer and is good only until the next granted request, which refills the
    // vector.
    bool GetChunk(std::uint32_t mask, std::uint32_t maxVertices, std::uint32_t maxIndices, int renderMode,
                  void** outVertices, void** outIndices) override
    {
        ++gets;
        lastMask = mask;
        lastMaxVertices = maxVertices;
        lastMaxIndices = maxIndices;
        lastMode = renderMode;
        if (refuse)
            return false;
        // Sized to exactly what was asked for, with cleared vertices, so the strip starts from
        // known values and not from those of the previous chunk.
        m_Buffer.assign(maxVertices, LineVertex{});
        *outVertices = m_Buffer.data();
        // Strips are drawn without indices, so a caller that does pass an index slot gets null,
        // and one that passes null is accepted as well.
        if (outIndices != nullptr)
            *outIndices = nullptr;
        return true;
    }
    // Keeps only the part the caller says it filled. actualVertices must not exceed the count
    // granted, or the copy would run past the end of m_Buffer.
    void ReleaseChunk(std::uint32_t actualVertices, std::uint32_t) override
    {
        ++releases;
        vertices.assign(m_Buffer.begin(), m_Buffer.begin() + actualVertices);
    }
    void DrawChunk(const ChannelAssigns&, int triangleCount) override
    {
        ++draws;
        lastTriangles = triangleCount;
    }

    bool refuse = false;
    // A mode of -1 means no chunk was requested yet.
    int gets = 0, releases = 0, draws = 0, lastTriangles = 0, lastMode = -1;
    std::uint32_t lastMask = 0, lastMaxVertices = 0, lastMaxIndices = 0;
    // Strip of the last released chunk. Each release replaces it, and a refused request leaves the
    // earlier strip here, so after a refusal compare the counters and not this.
    std::vector<LineVertex> vertices;

private:
    std::vector<LineVertex> m_Buffer;
};

// gtest builds a new fixture for each test, so counters, recorded strip and object list start
// empty; only what SetUp places in global slots has to be put back by TearDown.
class LineRendererTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeSceneTestClasses(); }
    void SetUp() override
    {
        // The device is installed before any renderer exists, and its answer for the dynamic
        // buffer is the recorder, which is how the strips of Render end up in m_VBO.
        SetGfxDevice(&m_Device);
        m_Device.dynamicVBOAnswer = &m_VBO;
        // Camera space is world space.
        m_Camera.SetWorldToCameraMatrix(Matrix4x4f());
        GetRenderManager().SetCurrentCamera(&m_Camera);
        m_Time = NewTestObject<TimeManager>();
        SetManagerInContext(kTimeManager, m_Time);
        m_DelayedCalls = NewTestObject<DelayedCallManager>();
        SetManagerInContext(kDelayedCallManager, m_DelayedCalls);
        m_Scene = NewTestObject<Tovak::Scene>();
        SetManagerInContext(kScene, m_Scene);
    }
    // Order matters: the game objects go first, while the managers they may use are still
    // registered. Then each manager is taken out of its context slot before it is destroyed, so
    // the slot never holds a pointer to a deleted object.
    void TearDown() override
    {
        // Looked up by ID because a test may already have destroyed the object, as the
        // autodestruct test does; the lookup then gives null and the entry is skipped.
        for (int id : m_Objects)
            if (Object* object = InstanceIdToObject(id))
                DestroyObjectImmediate(object);
        SetManagerInContext(kScene, nullptr);
        DestroyObjectImmediate(m_Scene);
        SetManagerInContext(kDelayedCallManager, nullptr);
        DestroySingleObject(m_DelayedCalls);
        SetManagerInContext(kTimeManager, nullptr);
        DestroySingleObject(m_Time);
        // The playing flag is global, and a test that turned it on would otherwise change the
        // behaviour of those after it.
        SetIsWorldPlaying(false);
        GetRenderManager().SetCurrentCamera(nullptr);
        SetGfxDevice(nullptr);
    }
    // Makes a game object with a Transform and the named component, and returns that component. T
    // has to be the class that className names. The position is set before the first pending walk,
    // so a trail records its first point there and not at the origin.
    template <class T>
    T* New(const char* className, const Vector3f& position = Vector3f(0, 0, 0))
    {
        Tovak::GameObject* gameObject = CreateGameObject("g", "Transform", className, nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        gameObject->QueryComponent<Transform>()->SetPosition(position);
        return gameObject->QueryComponent<T>();
    }
    static Transform& TransformOf(Renderer& renderer) { return *renderer.GetGameObject()->QueryComponent<Transform>(); }

    RecordingGfxDevice m_Device;
    StripRecordingVBO m_VBO;
    // Held by value, so it outlives TearDown, which clears the render manager's pointer to it
    // before the member is destroyed.
    Camera m_Camera{kMemBaseObject, kCreateObjectDefault};
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_DelayedCalls = nullptr;
    Tovak::Scene* m_Scene = nullptr;
    ChannelAssigns m_Channels;
    // Instance IDs and not pointers, so an entry can outlive its object without harm.
    std::vector<int> m_Objects;
};

TEST_F(LineRendererTest, TwoPointsGiveFourVerticesAtTheirHalfWidths)
{
    LineRenderer* line = New<LineRenderer>("LineRenderer");
    line->SetVertexCount(2);
    line->SetPosition(0, Vector3f(0, 0, 5));
    line->SetPosition(1, Vector3f(4, 0, 5));
    line->SetWidth(1.0f, 0.5f);
    Matrix4x4f view;
    // An arbitrary value in the device's view, different from the camera's matrix. The expected x
    // values of 0 and 4 show that it does not leak into the vertices, and the last check shows
    // that Render puts it back.
    view.m_Data[12] = 7.0f;
    m_Device.SetViewMatrix(view);
    line->Render(0, m_Channels);

    EXPECT_EQ(m_VBO.lastMask, 13u);
    // Two vertices for each of the two points; as a strip they need no indices and give 4 - 2 = 2
    // triangles.
    EXPECT_EQ(m_VBO.lastMaxVertices, 4u);
    EXPECT_EQ(m_VBO.lastMaxIndices, 0u);
    EXPECT_EQ(m_VBO.lastMode, DynamicVBO::kDrawTriangleStrip);
    EXPECT_EQ(m_VBO.draws, 1);
    EXPECT_EQ(m_VBO.lastTriangles, 2);
    ASSERT_EQ(m_VBO.vertices.size(), 4u);
    // (c - s, (t, 1)) then (c + s, (t, 0)); the side lies along y here.
    const struct
    {
        // Worked for the first point: c = (0, 0, 5) and d = c - next = (-4, 0, 0), so the side is
        // (c.y * d.z - c.z * d.y, c.z * d.x - c.x * d.z) = (0, -20). Scaled to the half width 0.5
        // it is s = (0, -0.5), and c - s has y = 0.5. The last point has no next one and reuses d,
        // which gives 0.25 from its half width.
        float x, y, u, v;
    } expected[] = {{0, 0.5f, 0, 1}, {0, -0.5f, 0, 0}, {4, 0.25f, 1, 1}, {4, -0.25f, 1, 0}};
    for (size_t i = 0; i < 4; ++i)
    {
        const LineVertex& v = m_VBO.vertices[i];
        EXPECT_NEAR(v.position.x, expected[i].x, 1e-6f) << i;
        EXPECT_NEAR(v.position.y, expected[i].y, 1e-6f) << i;
        EXPECT_FLOAT_EQ(v.position.z, 5.0f) << i;
        EXPECT_FLOAT_EQ(v.uv.x, expected[i].u) << i;
        EXPECT_FLOAT_EQ(v.uv.y, expected[i].v) << i;
        EXPECT_EQ(v.color, ColorRGBA32(255, 255, 255, 255)) << i;
    }
    // The view is restored after the draw.
    EXPECT_FLOAT_EQ(m_Device.GetViewMatrix().m_Data[12], 7.0f);
}

// Both points lie on the ray from the camera, so c = (0, 0, 2) and d = (0, 0, -4) give a side of
// (0, 0) with no direction to scale. The width must then collapse to zero; dividing by the zero
// length would yield NaN, and NaN fails the equality below.
TEST_F(LineRendererTest, SegmentTowardsTheCameraHasCoincidentVertices)
{
    Vector3f points[2] = {Vector3f(0, 0, 2), Vector3f(0, 0, 6)};
    std::vector<LineVertex> out(4);
    LineParameters parameters;
    parameters.outVertices = out.data();
    BuildLineStrip(parameters, points, 2);
    for (int i = 0; i < 4; i += 2)
        EXPECT_EQ(out[i].position, out[i + 1].position) << i;
}

// The builder works in blocks of points; strips ending on, just past and well past a block
// edge follow the per-point rule at every vertex, repeated points (no direction) included.
TEST_F(LineRendererTest, LongStripsFollowThePerPointRuleAcrossBlocks)
{
    // Neighbouring keys differ in several channels, so sampling the wrong pair of keys shows up in
    // the colour comparison.
    const ColorRGBA32 keys[5] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 200), ColorRGBA32(0, 0, 255, 100),
                                 ColorRGBA32(255, 255, 0, 50), ColorRGBA32(0, 255, 255, 0)};
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0.5f, -2.0f, 3.0f));
    // The two off-diagonal terms make the view more than a shift, so a builder that only
    // translated the points would fail.
    view.m_Data[1] = 0.25f;
    view.m_Data[6] = -0.5f;
    // The counts crowd around 64 and 128, where a block ends. 2 is the smallest usable one here,
    // since t divides by count - 1.
    for (const int count : {2, 63, 64, 65, 66, 129, 130, 133})
    {
        std::vector<Vector3f> points;
        // Every ninth point, starting with index 4, copies the one before it. That makes d zero at
        // index 3, 12, 21 and so on, in the middle of a strip, where the width has to collapse and
        // then recover.
        for (int i = 0; i < count; ++i)
            points.push_back(i % 9 == 4 ? points.back()
                                        : Vector3f(0.3f * i, std::sin(0.7f * i), 4.0f + (i % 5) * 0.1f));
        // Runs each strip twice: with the gradient, and with null, which selects the blend from
        // start to end colour.
        for (const ColorRGBA32* gradient : std::initializer_list<const ColorRGBA32*>{keys, nullptr})
        {
            std::vector<LineVertex> out(static_cast<size_t>(2 * count));
            MinMaxAABB bounds;
            LineParameters parameters;
            parameters.outVertices = out.data();
            parameters.bounds = &bounds;
            parameters.colorGradient = gradient;
            parameters.m_StartColor = ColorRGBA32(10, 20, 30, 40);
            parameters.m_EndColor = ColorRGBA32(250, 200, 150, 100);
            parameters.worldToCamera = view;
            parameters.startWidth = 0.4f;
            parameters.endWidth = 0.1f;
            BuildLineStrip(parameters, points.data(), count);

            MinMaxAABB expectedBounds;
            // Lives outside the loop on purpose: the last point has no successor and keeps the
            // direction of the segment that leads to it.
            Vector3f d;
            for (int i = 0; i < count; ++i)
            {
                const Vector3f c = view.MultiplyPoint3(points[static_cast<size_t>(i)]);
                if (i < count - 1)
                    d = c - view.MultiplyPoint3(points[static_cast<size_t>(i + 1)]);
                const float t = static_cast<float>(i) / static_cast<float>(count - 1);
                // Goes from 0.2 at the first point to 0.05 at the last, as the widths 0.4 and 0.1
                // are full widths.
                const float halfWidth = (t * 0.1f + (1.0f - t) * 0.4f) * 0.5f;
                // The x and y of the cross product of c and d, which is perpendicular both to the
                // view ray and to the segment. Its z is dropped, so the two vertices keep the
                // depth of their point.
                const float sx = c.y * d.z - c.z * d.y;
                const float sy = c.z * d.x - c.x * d.z;
                const float length = std::sqrt(sx * sx + sy * sy);
                const float scale = length == 0.0f ? 0.0f : halfWidth / length;
                // The gradient position is t scaled to 0..262143 and truncated, so the expected
                // value has to truncate in the same way. The blend is done in floats and converted
                // to bytes at the end.
                const ColorRGBA32 color =
                    gradient != nullptr
                        ? SampleColorGradient(gradient, static_cast<std::uint32_t>(t * 262143.0f))
                        : ColorRGBA32(ColorRGBAf(parameters.m_StartColor) * (1.0f - t) +
                                      ColorRGBAf(parameters.m_EndColor) * t);
                for (int side = 0; side < 2; ++side)
                {
                    const LineVertex& v = out[static_cast<size_t>(2 * i + side)];
                    const float sign = side == 0 ? -1.0f : 1.0f;
                    EXPECT_NEAR(v.position.x, c.x + sign * sx * scale, 1e-5f) << count << " " << i;
                    EXPECT_NEAR(v.position.y, c.y + sign * sy * scale, 1e-5f) << count << " " << i;
                    EXPECT_FLOAT_EQ(v.position.z, c.z) << count << " " << i;
                    EXPECT_EQ(v.uv, Vector2f(t, side == 0 ? 1.0f : 0.0f)) << count << " " << i;
                    EXPECT_EQ(v.color, color) << count << " " << i;
                }
                // The bounds take the points as passed in, before the view is applied and without
                // any width.
                expectedBounds.Encapsulate(points[static_cast<size_t>(i)]);
            }
            EXPECT_EQ(bounds.GetMin(), expectedBounds.GetMin()) << count;
            EXPECT_EQ(bounds.GetMax(), expectedBounds.GetMax()) << count;
        }
    }
}

TEST_F(LineRendererTest, ColoursFromGradientOrBlend)
{
    // Only the last key is transparent, so a drop in alpha can come from nothing but the final
    // interval. The middle point lies between keys 1 and 2 and stays at 255.
    const ColorRGBA32 keys[5] = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255),
                                 ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255),
                                 ColorRGBA32(255, 255, 255, 0)};
    Vector3f points[3] = {Vector3f(0, 0, 5), Vector3f(1, 0, 5), Vector3f(2, 0, 5)};
    std::vector<LineVertex> out(6);
    LineParameters parameters;
    parameters.outVertices = out.data();
    parameters.colorGradient = keys;
    BuildLineStrip(parameters, points, 3);
    EXPECT_EQ(out[0].color.a, 255);
    EXPECT_EQ(out[2].color.a, 255);
    // The last point samples key 3 toward key 4 by 255 / 256: 255 - 255 * 255 / 256 = 1.
    EXPECT_EQ(out[4].color.a, 1);

    // Keys 0 and 1 differ: t = 0.5 sits at position 131071, key 1 at weight 255.
    const ColorRGBA32 ramp[5] = {ColorRGBA32(0, 0, 0, 0), ColorRGBA32(100, 0, 0, 0), ColorRGBA32(200, 0, 0, 0),
                                 ColorRGBA32(0, 0, 0, 0), ColorRGBA32(0, 0, 0, 0)};
    // One key interval spans 65536 positions: 131071 = 65536 + 65535 lies in the interval after
    // key 1, and 65535 / 256 gives the weight 255. The integer result is 100 + 99 = 199.
    EXPECT_EQ(SampleColorGradient(ramp, 131071).r, 100 + 100 * 255 / 256);
    // Half of the first interval: 32768 / 256 = 128, so the red is 50.
    EXPECT_EQ(SampleColorGradient(ramp, 0x8000).r, 100 * 128 / 256);

    parameters.colorGradient = nullptr;
    parameters.m_StartColor = ColorRGBA32(255, 0, 0, 255);
    parameters.m_EndColor = ColorRGBA32(255, 255, 0, 255);
    BuildLineStrip(parameters, points, 3);
    EXPECT_EQ(out[0].color, ColorRGBA32(255, 0, 0, 255));
    // Green at t = 0.5 is 127.5, which rounds up to 128 and is not cut to 127.
    EXPECT_EQ(out[2].color, ColorRGBA32(255, 128, 0, 255));
    EXPECT_EQ(out[4].color, ColorRGBA32(255, 255, 0, 255));
}

// Leaving the scene and entering it are not symmetric: dropping below two points takes the
// renderer out at once, while growing back only makes it visible, and the scene gets it at the
// next pending walk. A handle of -1 means not in the scene.
TEST_F(LineRendererTest, VertexCountControlsVisibilityAndTheScene)
{
    LineRenderer* line = New<LineRenderer>("LineRenderer");
    Renderer::UpdateAllPendingRenderers();
    ASSERT_NE(line->GetSceneHandle(), -1);
    line->SetVertexCount(1);
    EXPECT_FALSE(line->GetVisible());
    EXPECT_EQ(line->GetSceneHandle(), -1);
    line->SetVertexCount(2);
    // Points added by growing are zero; the default second point (0, 0, 1) was lost when the count
    // went down to 1.
    EXPECT_EQ(line->GetPositions()[1], Vector3f(0, 0, 0));
    EXPECT_TRUE(line->GetVisible());
    EXPECT_EQ(line->GetSceneHandle(), -1);
    Renderer::UpdateAllPendingRenderers();
    EXPECT_NE(line->GetSceneHandle(), -1);
}

TEST_F(LineRendererTest, BadIndexAndNegativeCountChangeNothing)
{
    LineRenderer* line = New<LineRenderer>("LineRenderer");
    Renderer::UpdateAllPendingRenderers();
    // The walk and this refresh settle the new renderer first, so that the queued and dirty state
    // checked below stems from the rejected SetPosition calls. Those leave the points alone, yet
    // still queue the renderer and mark its bounds.
    line->RefreshTransformInfo();
    LogCapture log;
    line->SetPosition(2, Vector3f(9, 9, 9));
    line->SetPosition(-1, Vector3f(9, 9, 9));
    EXPECT_EQ(log.Count("LineRenderer.SetPosition index out of bounds!"), 2u);
    EXPECT_TRUE(line->IsInPendingUpdateList());
    EXPECT_TRUE(line->IsBoundsDirty());
    // A negative count is refused as a whole, with the count named in the message: both default
    // points and the visibility stay as they were.
    line->SetVertexCount(-5);
    EXPECT_EQ(log.Count("LineRenderer.SetVertexCount: count -5 is negative."), 1u);
    ASSERT_EQ(line->GetPositions().size(), 2u);
    EXPECT_EQ(line->GetPositions()[1], Vector3f(0, 0, 1));
    EXPECT_TRUE(line->GetVisible());
}

TEST_F(LineRendererTest, BoundsFollowTheSpaceOfThePoints)
{
    LineRenderer* line = New<LineRenderer>("LineRenderer", Vector3f(10, 0, 0));
    // The default points (0, 0, 0) and (0, 0, 1) give centre (0, 0, 0.5) and half size (0, 0,
    // 0.5). The object stands at x = 10, which must not show until the points become local.
    line->RefreshTransformInfo();
    // World space: the points' own box, whatever the transform.
    EXPECT_EQ(line->GetTransformInfo().worldAABB, AABB(Vector3f(0, 0, 0.5f), Vector3f(0, 0, 0.5f)));
    line->SetUseWorldSpace(false);
    line->RefreshTransformInfo();
    EXPECT_EQ(line->GetTransformInfo().localAABB, AABB(Vector3f(0, 0, 0.5f), Vector3f(0, 0, 0.5f)));
    EXPECT_EQ(line->GetTransformInfo().worldAABB, AABB(Vector3f(10, 0, 0.5f), Vector3f(0, 0, 0.5f)));
    // Colours alone leave the bounds clean.
    line->SetColors(ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1));
    // Meaningful only because the refresh above left the bounds clean.
    EXPECT_FALSE(line->IsBoundsDirty());
    // No points: a zero box at the line's origin, never NaN.
    line->SetVertexCount(0);
    line->RefreshTransformInfo();
    EXPECT_EQ(line->GetTransformInfo().localAABB, AABB::zero);
    EXPECT_EQ(line->GetTransformInfo().worldAABB, AABB(Vector3f(10, 0, 0), Vector3f(0, 0, 0)));
}

TEST_F(LineRendererTest, LocalSpacePointsFollowTheTransformAndLargeCopiesLeaveTheStack)
{
    LineRenderer* line = New<LineRenderer>("LineRenderer", Vector3f(0, 3, 0));
    line->SetUseWorldSpace(false);
    line->Render(0, m_Channels);
    ASSERT_EQ(m_VBO.vertices.size(), 4u);
    // The first point is at (0, 3, 0) in camera space with d = (0, 0, -1), so the side is (-3, 0).
    // The width spreads along x only, and y is the object's height unchanged.
    EXPECT_NEAR(m_VBO.vertices[0].position.y, 3.0f, 1e-6f);
    // Local points need a transformed copy before the strip is built. 165 points are the most that
    // use the stack; one more moves the copy elsewhere, and both ways must still yield two
    // vertices a point.
    for (const auto& [count, onStack] : {std::pair{165, true}, std::pair{166, false}})
    {
        line->SetVertexCount(count);
        line->Render(0, m_Channels);
        EXPECT_EQ(line->LastCopyWasOnStack(), onStack) << count;
        EXPECT_EQ(m_VBO.vertices.size(), static_cast<size_t>(2 * count));
    }
    // With the chunk refused there is nothing to draw, so Render has to return without calling
    // DrawChunk.
    m_VBO.refuse = true;
    const int draws = m_VBO.draws;
    line->Render(0, m_Channels);
    EXPECT_EQ(m_VBO.draws, draws);
}

TEST_F(LineRendererTest, TrailRecordsMovesBeyondTheMinimumDistance)
{
    TrailRenderer* trail = New<TrailRenderer>("TrailRenderer");
    Renderer::UpdateAllPendingRenderers();
    ASSERT_EQ(trail->GetPoints().size(), 1u);
    trail->Render(0, m_Channels);
    // A single point makes no segment, so Render gives up before it even asks for a chunk.
    EXPECT_EQ(m_VBO.gets, 0);
    Renderer::UpdateAllPendingRenderers();
    EXPECT_EQ(trail->GetPoints().size(), 1u);

    // Exactly the minimum distance records nothing; a little more records.
    TransformOf(*trail).SetPosition(Vector3f(0.1f, 0, 0));
    // The distance equals the minimum here, and the comparison is strict.
    trail->SetMinVertexDistance(0.1f);
    Renderer::UpdateAllPendingRenderers();
    EXPECT_EQ(trail->GetPoints().size(), 1u);
    // The distance counts from the last recorded point at the origin, not from the last position:
    // this step is only 0.01, but 0.11 from the origin is enough.
    TransformOf(*trail).SetPosition(Vector3f(0.11f, 0, 0));
    Renderer::UpdateAllPendingRenderers();
    EXPECT_EQ(trail->GetPoints().size(), 2u);
    // Once queued, it stays queued for every walk.
    EXPECT_TRUE(trail->IsInPendingUpdateList());
}

TEST_F(LineRendererTest, TrailExpiresPointsOlderThanItsTime)
{
    TrailRenderer* trail = New<TrailRenderer>("TrailRenderer");
    // With a time of 0 a point lives as long as the clock stands still: its age of 0 is not older
    // than 0. At 1.5 its age is 0.5 and it goes, and the object, which has not moved, gets no new
    // point in its place.
    trail->SetTime(0.0f);
    m_Time->SetTime(1.0);
    Renderer::UpdateAllPendingRenderers();
    ASSERT_EQ(trail->GetPoints().size(), 1u);
    Renderer::UpdateAllPendingRenderers();
    EXPECT_EQ(trail->GetPoints().size(), 1u);
    m_Time->SetTime(1.5);
    Renderer::UpdateAllPendingRenderers();
    EXPECT_TRUE(trail->GetPoints().empty());
}

TEST_F(LineRendererTest, TrailStripStartsAtTheObjectAndPadsItsBounds)
{
    TrailRenderer* trail = New<TrailRenderer>("TrailRenderer", Vector3f(0, 0, 5));
    trail->SetStartWidth(0.5f);
    trail->SetEndWidth(0.25f);
    Renderer::UpdateAllPendingRenderers();
    TransformOf(*trail).SetPosition(Vector3f(2, 0, 5));
    Renderer::UpdateAllPendingRenderers();
    TransformOf(*trail).SetPosition(Vector3f(4, 0, 5));
    Renderer::UpdateAllPendingRenderers();
    // Moved, but not yet recorded: the strip still starts at the object.
    TransformOf(*trail).SetPosition(Vector3f(4.05f, 0, 5));
    // The bounds start as the zero box at the origin and only grow.
    EXPECT_EQ(trail->GetTrailBounds(), AABB(Vector3f(2, 0, 2.5f), Vector3f(2, 0, 2.5f)));
    trail->Render(0, m_Channels);
    // Three points were recorded, at x = 0, 2 and 4, and the strip still has three: the object's
    // current position takes the place of the newest point instead of being added. The order is
    // newest first, so vertex 4 belongs to the oldest point.
    ASSERT_EQ(m_VBO.vertices.size(), 6u);
    EXPECT_NEAR(m_VBO.vertices[0].position.x, 4.05f, 1e-6f);
    EXPECT_NEAR(m_VBO.vertices[4].position.x, 0.0f, 1e-6f);
    EXPECT_EQ(m_VBO.vertices[0].color.a, 255);
    // Not 0, because the last point samples 255 / 256 of the way to the last key, as in the colour
    // test.
    EXPECT_EQ(m_VBO.vertices[4].color.a, 1);
    // Render replaces the grown box by one around the strip: x from 0 to 4.05 gives centre and
    // half size 2.025, and z no longer reaches back to the origin. Every axis is then padded by
    // 0.5, the start width set above.
    EXPECT_EQ(trail->GetTrailBounds(), AABB(Vector3f(2.025f, 0, 5), Vector3f(2.025f + 0.5f, 0.5f, 0.5f)));
    // A refused chunk keeps the previous bounds.
    m_VBO.refuse = true;
    TransformOf(*trail).SetPosition(Vector3f(9, 0, 5));
    trail->Render(0, m_Channels);
    EXPECT_EQ(trail->GetTrailBounds(), AABB(Vector3f(2.025f, 0, 5), Vector3f(2.025f + 0.5f, 0.5f, 0.5f)));
}

TEST_F(LineRendererTest, TrailAutodestructsOnlyAfterHoldingThreePointsWhilePlaying)
{
    for (bool playing : {false, true})
    {
        TrailRenderer* trail = New<TrailRenderer>("TrailRenderer");
        // Taken now, since the trail pointer may dangle by the time of the last check.
        const int gameObjectID = trail->GetGameObject()->GetInstanceID();
        SetIsWorldPlaying(playing);
        trail->SetAutodestruct(true);
        trail->SetTime(1.0f);
        m_Time->SetTime(1.0);
        // The first walk records x = 1, so the three walks leave three points, all stamped with
        // time 1.0.
        for (float x : {1.0f, 2.0f, 3.0f})
        {
            TransformOf(*trail).SetPosition(Vector3f(x, 0, 0));
            Renderer::UpdateAllPendingRenderers();
        }
        // The state reaches 2 whether or not the world is playing; only the destruction itself
        // depends on that.
        EXPECT_EQ(trail->GetAutodestructState(), 2);
        // All points are now 4 old against a time of 1 and expire in the next walk, which is what
        // triggers the destruction.
        m_Time->SetTime(5.0);
        Renderer::UpdateAllPendingRenderers();
        // The object is destroyed through a delayed call, so it is still there until this update
        // runs.
        m_DelayedCalls->Update(kRunDynamicFrameRate);
        EXPECT_EQ(InstanceIdToObject(gameObjectID) == nullptr, playing) << playing;
    }
}

TEST_F(LineRendererTest, TrailRunsOncePerPendingWalk)
{
    TrailRenderer* trail = New<TrailRenderer>("TrailRenderer");
    TestRenderer* mover = New<TestRenderer>("TestRenderer");
    Renderer::UpdateAllPendingRenderers();
    ASSERT_EQ(trail->GetPoints().size(), 1u);
    // Later in the same walk, another renderer moves the trail: the trail, queued again by its
    // own update, must not run a second time in this walk.
    float x = 0.0f;
    // Each run moves the trail by a further 1, well beyond the minimum distance, so a trail that
    // ran after the mover would record a point.
    mover->onUpdate = [&](TestRenderer&) { TransformOf(*trail).SetPosition(Vector3f(x += 1.0f, 0, 0)); };
    // The queue runs newest first: the trail ahead of the mover.
    trail->SetInPendingUpdateList(false);
    // The trail was taken out first so that adding it again makes it the newest entry. Left where
    // it was, its place in the queue would depend on the earlier walk.
    mover->SetInPendingUpdateList(true);
    trail->SetInPendingUpdateList(true);
    Renderer::UpdateAllPendingRenderers();
    // The trail ran before the move and saw no change; a second run in the same walk would have
    // made this 2.
    EXPECT_EQ(trail->GetPoints().size(), 1u);
    EXPECT_TRUE(trail->IsInPendingUpdateList());
    // Stops the moving, so the next walk has just the one pending move to record.
    mover->onUpdate = nullptr;
    Renderer::UpdateAllPendingRenderers();
    EXPECT_EQ(trail->GetPoints().size(), 2u);
}
} // namespace
