// The particle renderer's quads: vertex bytes per mode, the size clamp, chunks and jobs on the
// recording device, sorting and the sub-emitter walk.
#include "Runtime/Camera/SceneTestSupport.h"
#include "Runtime/Camera/ShaderSceneSupport.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Graphics/ParticleSystem/Modules/SubModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleQuads.h"
#include "Runtime/Graphics/ParticleSystem/ParticleRenderValues.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Shaders/ChannelAssigns.h"
#include "Runtime/Threads/JobScheduler.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr float kHalfPi = 1.57079632679f;

// One storage of count particles at the given positions (others at the origin), size 1, no
// rotation, at rest, with render values copied from the particles.
struct Storage
{
    ParticleSystemParticles particles;
    ParticleRenderValues values;

    // Each particle starts at (0, 0, -10), ten units in front of the identity view, until a test
    // moves it. values.sheetFrame is not sized here, and an empty one makes the quads use the
    // whole texture.
    explicit Storage(int count)
    {
        particles.Resize(count);
        values.color.resize(static_cast<std::size_t>(count));
        values.size.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            particles.position[i] = Vector3f(0, 0, -10);
            particles.velocity[i] = Vector3f(0, 0, 0);
            particles.animatedVelocity[i] = Vector3f(0, 0, 0);
            particles.rotation[i] = 0.0f;
            particles.size[i] = 1.0f;
            particles.color[i] = ColorRGBA32(10, 20, 30, 40);
            values.color[i] = ColorRGBA32(10, 20, 30, 40);
            values.size[i] = 1.0f;
        }
    }
};

// With the far plane as wide as it is distant, the size limit at depth 10 is 10 × 100 × 10 / 10 =
// 1000, so the small quads of these tests pass unclamped. Tests that need the clamp or a sheet
// overwrite the fields afterwards.
ParticleRenderContext WideContext(int mode)
{
    ParticleRenderContext context;
    context.renderMode = mode;
    context.maxParticleSize = 100.0f; // no clamp
    context.farPlaneWidth = 10.0f;
    context.farClip = 10.0f;
    return context;
}

// Runs the generator directly on the whole storage as one range, without a renderer or a device.
// Particle i owns the vertices 4i to 4i + 3 of the result.
std::vector<ParticleVertex> Generate(const ParticleRenderContext& context, const Storage& storage)
{
    std::vector<ParticleVertex> out(4 * static_cast<std::size_t>(storage.particles.GetCount()));
    // The job holds only pointers to the context, the particles, the values and the output, so all
    // of them must outlive the call. The output must already have room for four vertices per
    // particle.
    GenerateParticleQuads(ParticleQuadJob{&context, &storage.particles, &storage.values, 0,
                                          storage.particles.GetCount(), out.data()});
    return out;
}

ColorRGBA32 ColorOf(const ParticleVertex& vertex)
{
    // The first component sits in the lowest byte: (10, 20, 30, 40) is packed as 0x281E140A, and
    // shifting by 8, 16 and 24 bits takes the others out.
    const std::uint32_t c = vertex.color;
    return ColorRGBA32(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                       static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 24));
}

void ExpectCorners(const std::vector<ParticleVertex>& v, const std::vector<Vector3f>& corners, const char* label)
{
    // Stops the loop from reading past v. In a helper this leaves only the helper, so the calling
    // test goes on after a failure here.
    ASSERT_GE(v.size(), corners.size());
    for (std::size_t k = 0; k < corners.size(); ++k)
    {
        EXPECT_NEAR(v[k].position.x, corners[k].x, 1e-5f) << label << " corner " << k;
        EXPECT_NEAR(v[k].position.y, corners[k].y, 1e-5f) << label << " corner " << k;
        EXPECT_NEAR(v[k].position.z, corners[k].z, 1e-5f) << label << " corner " << k;
    }
}
} // namespace

// Corners run clockwise from the top left as seen on screen. A positive rotation also turns
// clockwise: after a quarter turn corner 0 lies where corner 1 was, while the texture coordinates
// stay with their corner numbers.
TEST(ParticleQuads, CornersPerModeAtRotationZeroAndQuarterTurn)
{
    Storage one(1);
    one.particles.position[0] = Vector3f(1, 2, -10);
    struct Case
    {
        const char* label;
        int mode;
        float rotation;
        std::vector<Vector3f> corners;
    };
    const std::vector<Case> cases = {
        {"billboard", 0, 0.0f, {{0.5f, 2.5f, -10}, {1.5f, 2.5f, -10}, {1.5f, 1.5f, -10}, {0.5f, 1.5f, -10}}},
        {"billboard quarter", 0, kHalfPi, {{1.5f, 2.5f, -10}, {1.5f, 1.5f, -10}, {0.5f, 1.5f, -10}, {0.5f, 2.5f, -10}}},
        // Diamonds of diagonal 1: −R, +U, +R, −U with R = x and U = z.
        {"horizontal", 2, 0.0f, {{0.5f, 2, -10}, {1, 2, -9.5f}, {1.5f, 2, -10}, {1, 2, -10.5f}}},
        // Under the identity view R = y × z = x.
        {"vertical", 3, 0.0f, {{1.5f, 2, -10}, {1, 2.5f, -10}, {0.5f, 2, -10}, {1, 1.5f, -10}}},
        // A stored mode without geometry draws billboards.
        {"unknown mode", 7, 0.0f, {{0.5f, 2.5f, -10}, {1.5f, 2.5f, -10}, {1.5f, 1.5f, -10}, {0.5f, 1.5f, -10}}},
    };
    for (const Case& c : cases)
    {
        // The rotation is set for each case, because the storage is shared and the quarter turn
        // would otherwise leak into the rows after it.
        one.particles.rotation[0] = c.rotation;
        const std::vector<ParticleVertex> v = Generate(WideContext(c.mode), one);
        ExpectCorners(v, c.corners, c.label);
        for (const ParticleVertex& vertex : v)
        {
            // The normal is the same constant in all these modes and does not follow the diamonds'
            // planes. AllWritten below relies on that to tell a written vertex from filler.
            EXPECT_EQ(vertex.normal, Vector3f(0, 0, 1)) << c.label;
            EXPECT_EQ(ColorOf(vertex), ColorRGBA32(10, 20, 30, 40)) << c.label;
        }
    }
}

TEST(ParticleQuads, StretchedAlongVelocityLessCameraVelocityAndDegenerateAtRest)
{
    Storage one(1);
    one.particles.position[0] = Vector3f(0, 0, -10);
    ParticleRenderContext context = WideContext(1);
    // The tail lies v × b behind the head, with b = velocityScale + lengthScale × size / |v|. The
    // stretched length is therefore |v| × velocityScale + lengthScale × size, here 4 × 0.5 + 2 × 1
    // = 4.
    context.lengthScale = 2.0f;
    context.velocityScale = 0.5f;

    // |v| = 4: b = 0.5 + 2 × 1 / 4 = 1, so the tail lies 4 units behind along −x.
    one.particles.velocity[0] = Vector3f(3, 0, 0);
    // The two velocities are summed before stretching: 3 + 1 gives the speed of 4 used below.
    one.particles.animatedVelocity[0] = Vector3f(1, 0, 0);
    std::vector<ParticleVertex> v = Generate(context, one);
    // Offset: cross(head, head − tail) = (0, 0, −10) × (4, 0, 0) = (0, −40, 0), normalised × 0.5.
    ExpectCorners(v, {{0, -0.5f, -10}, {-4, -0.5f, -10}, {-4, 0.5f, -10}, {0, 0.5f, -10}}, "moving");
    // The head takes the left side of the frame, the tail the right.
    EXPECT_EQ(v[0].uv[0], 0.0f);
    EXPECT_EQ(v[3].uv[0], 0.0f);
    EXPECT_EQ(v[1].uv[0], 1.0f);

    // The camera moving with the particle at scale 1 leaves it at rest: a zero quad.
    context.cameraVelocity = Vector3f(4, 0, 0);
    context.cameraVelocityScale = 1.0f;
    v = Generate(context, one);
    // At zero speed the length term would divide by zero. All four corners must instead fall on
    // the particle, and a NaN would fail this comparison as well.
    ExpectCorners(v, {{0, 0, -10}, {0, 0, -10}, {0, 0, -10}, {0, 0, -10}}, "camera follows");

    context.cameraVelocityScale = 0.5f; // v = (2, 0, 0): b = 0.5 + 2 / 2 = 1.5, tail 3 back
    v = Generate(context, one);
    // Vertex 1 is a tail corner, so its x gives the stretched length directly: 2 × 1.5 = 3 behind
    // the head at 0.
    EXPECT_NEAR(v[1].position.x, -3.0f, 1e-5f);
}

TEST(ParticleQuads, SizeIsClampedByDepthOrTheOrthographicWidth)
{
    Storage two(2);
    two.particles.position[0] = Vector3f(0, 0, -10);
    two.particles.position[1] = Vector3f(0, 0, -2);
    // The clamp acts on the render values, not on the particle's stored size, which stays 1 here.
    // A size of 3 exceeds the limit at both depths, so each measured width is the limit itself.
    two.values.size[0] = two.values.size[1] = 3.0f;
    ParticleRenderContext context = WideContext(0);
    context.maxParticleSize = 0.1f;
    context.farPlaneWidth = 20.0f;
    context.farClip = 10.0f;
    // m(z) = −z × 0.1 × 20 / 10: 2 at depth 10, 0.4 at depth 2.
    std::vector<ParticleVertex> v = Generate(context, two);
    // Corners 0 and 1 span the top edge, so their distance in x is the drawn size. Vertices 4 and
    // 5 are the same edge of the second particle.
    EXPECT_NEAR(v[1].position.x - v[0].position.x, 2.0f, 1e-5f);
    EXPECT_NEAR(v[5].position.x - v[4].position.x, 0.4f, 1e-5f);
    // Orthographic: at most 0.1 × 20 at any depth.
    context.orthographic = true;
    v = Generate(context, two);
    EXPECT_NEAR(v[1].position.x - v[0].position.x, 2.0f, 1e-5f);
    // The depth and the far clip drop out of the orthographic limit, so the near particle that was
    // cut to 0.4 now also gets 2.
    EXPECT_NEAR(v[5].position.x - v[4].position.x, 2.0f, 1e-5f);
}

TEST(ParticleQuads, SheetFramesGiveEachCornerItsUvAndTheNextFrame)
{
    Storage one(1);
    one.values.sheetFrame.resize(1);
    // The sheet is 4 × 4, so a tile covers 0.25 in each direction. Frame f lies in column f mod 4
    // and row f div 4 from the top, which puts the lower edge of its tile at 1 − (row + 1) / 4.
    ParticleRenderContext context = WideContext(0);
    context.tilesX = 4;
    context.tilesY = 4;
    struct Case
    {
        float sheetFrame;
        float rx, ry, nx, ny, blend;
    };
    // 0.53 of 16 frames is 8.48: frame 8 (column 0, row 2 from the top), next frame 9.
    // 0.99 is 15.84: the last frame; its next lies below the sheet (wrapping brings it back).
    const Case cases[] = {{0.53f, 0.0f, 0.25f, 0.25f, 0.25f, 0.48f}, {0.99f, 0.75f, 0.0f, 0.0f, -0.25f, 0.84f}};
    for (const Case& c : cases)
    {
        one.values.sheetFrame[0] = c.sheetFrame;
        const std::vector<ParticleVertex> v = Generate(context, one);
        // Offsets of the corners within a tile, in corner order from the top left. The upper edge
        // has the larger v, hence 0.25 first in w.
        const float u[4] = {0, 0.25f, 0.25f, 0};
        const float w[4] = {0.25f, 0.25f, 0, 0};
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_NEAR(v[k].uv[0], c.rx + u[k], 1e-5f) << c.sheetFrame << " corner " << k;
            EXPECT_NEAR(v[k].uv[1], c.ry + w[k], 1e-5f) << c.sheetFrame << " corner " << k;
            // The tangent carries the frame blending: x and y hold the corner's uv in the next
            // frame, z the fraction towards it and w zero. For 15.84 the next frame is 16, in
            // column 0 of row 4, so its lower edge is 1 − 5 / 4 = −0.25.
            EXPECT_NEAR(v[k].tangent[0], c.nx + u[k], 1e-5f) << c.sheetFrame << " corner " << k;
            EXPECT_NEAR(v[k].tangent[1], c.ny + w[k], 1e-5f) << c.sheetFrame << " corner " << k;
            // Multiplying by 16 and taking off the whole frame leaves fewer exact digits in the
            // fraction, so the tolerance is wider than for the coordinates.
            EXPECT_NEAR(v[k].tangent[2], c.blend, 1e-4f) << c.sheetFrame;
            EXPECT_EQ(v[k].tangent[3], 0.0f);
        }
    }
    // Without the sheet module: the whole texture, frame 0.
    one.values.sheetFrame.clear();
    // The tile counts go back to 1 together with the frames; tiles of a quarter would not give the
    // full 0 to 1 range expected below.
    context.tilesX = context.tilesY = 1;
    const std::vector<ParticleVertex> v = Generate(context, one);
    EXPECT_EQ(v[0].uv[0], 0.0f);
    EXPECT_EQ(v[0].uv[1], 1.0f);
    EXPECT_EQ(v[2].uv[0], 1.0f);
    EXPECT_EQ(v[2].uv[1], 0.0f);
    EXPECT_EQ(v[0].tangent[2], 0.0f);
}

namespace
{
// Records the device's view matrix at every draw.
class ViewRecordingVBO : public RecordingDynamicVBO
{
public:
    std::vector<Matrix4x4f> drawViews;
    // The view is read at the moment of the draw, since the renderer may change it just for that
    // draw and put it back. One entry is added per call, so drawViews[k] matches the k-th draw
    // only while both lists are cleared together.
    void DrawChunk(const ChannelAssigns& channels, int triangleCount) override
    {
        drawViews.push_back(GetGfxDevice().GetViewMatrix());
        RecordingDynamicVBO::DrawChunk(channels, triangleCount);
    }
};

// Renders real systems through their renderers into m_VBO, which records each get, release and
// draw. A test fills a system, calls Render and then reads the recorded calls, so it needs no
// actual graphics device.
class ParticleRendererTest : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        m_Time = NewTestObject<TimeManager>();
        SetManagerInContext(kTimeManager, m_Time);
        // The device hands out this buffer when it is asked for its dynamic one, which is how the
        // renderer's requests reach the recording.
        m_Device.dynamicVBOAnswer = &m_VBO;
        m_Camera = NewCamera("Cam");
        m_Camera->SetFar(1000.0f);
        GetRenderManager().SetCurrentCamera(m_Camera);
        // Moves the world 5 units away from the camera, so a particle at world depth i has the
        // view-space z −(5 + i). The depths expected in the tests follow from this.
        m_View.SetTranslate(Vector3f(0, 0, -5));
        m_Device.SetViewMatrix(m_View);
    }
    void TearDown() override
    {
        // The scene is torn down while the time manager is still registered. The context then lets
        // go of the manager before the object is destroyed, so that it does not keep a dangling
        // pointer.
        SceneFixture::TearDown();
        SetManagerInContext(kTimeManager, nullptr);
        DestroySingleObject(m_Time);
    }

    // A system holding count particles along −z (particle i at depth i), colour and size given.
    ParticleSystem* NewSystem(int count, const ColorRGBA32& color = ColorRGBA32(255, 0, 0, 255), float size = 1.0f,
                              const char* name = "ps")
    {
        // No renderer is named, yet RendererOf finds one on the object: it comes along with the
        // ParticleSystem component. The closing nullptr ends the list of component names.
        Tovak::GameObject* gameObject = CreateGameObject(name, "Transform", "ParticleSystem", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        ParticleSystem* system = gameObject->QueryComponent<ParticleSystem>();
        SetParticles(*system, count, color, size);
        return system;
    }
    // Replaces the system's particles. firstDepth shifts the whole row: with 0.5, two particles
    // lie at z = −0.5 and −1.5, between those of a system that starts at 0.
    static void SetParticles(ParticleSystem& system, int count, const ColorRGBA32& color, float size,
                             float firstDepth = 0.0f)
    {
        std::vector<ParticleSystemParticle> records(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            ParticleSystemParticle& r = records[static_cast<std::size_t>(i)];
            r = ParticleSystemParticle{};
            r.position = Vector3f(0, 0, -(firstDepth + static_cast<float>(i)));
            r.size = size;
            r.color = color;
            r.lifetime = 5.0f;
            r.startLifetime = 5.0f;
        }
        system.SetParticles(records.data(), count);
    }
    // The query result is dereferenced unchecked, so a test must not ask for the renderer of a
    // system after destroying it.
    static ParticleSystemRenderer& RendererOf(ParticleSystem& system)
    {
        return *system.GetGameObject()->QueryComponent<ParticleSystemRenderer>();
    }
    void Render(ParticleSystem& system) { RendererOf(system).Render(0, m_Channels); }
    // Every released vertex has the normal (0, 0, 1): no slot was left as the fake's filler.
    static bool AllWritten(const RecordingDynamicVBO::Call& release)
    {
        // A release without bytes gives a count of 0 and passes, so the number of vertices or
        // releases needs a check of its own.
        const std::size_t count = release.bytes.size() / sizeof(ParticleVertex);
        for (std::size_t i = 0; i < count; ++i)
        {
            ParticleVertex v;
            // The recording keeps raw bytes, so each vertex is copied out instead of being read
            // through a cast pointer, which would depend on their alignment.
            std::memcpy(&v, release.bytes.data() + i * sizeof(ParticleVertex), sizeof(v));
            if (!(v.normal == Vector3f(0, 0, 1)))
                return false;
        }
        return true;
    }
    // Picks the calls of one kind in the order they were made. The pointers lead into m_VBO.calls
    // and are valid only until the list is cleared or another Render adds to it.
    std::vector<const RecordingDynamicVBO::Call*> Calls(RecordingDynamicVBO::Kind kind) const
    {
        std::vector<const RecordingDynamicVBO::Call*> out;
        for (const RecordingDynamicVBO::Call& call : m_VBO.calls)
            if (call.kind == kind)
                out.push_back(&call);
        return out;
    }

    TimeManager* m_Time = nullptr;
    ViewRecordingVBO m_VBO;
    Camera* m_Camera = nullptr;
    Matrix4x4f m_View;
    // Draws are checked against the address of this object, so its contents do not matter.
    ChannelAssigns m_Channels;
};
} // namespace

TEST_F(ParticleRendererTest, NoParticlesOrNoSystemLeaveTheBufferUntouched)
{
    ParticleSystem* system = NewSystem(0);
    Render(*system);
    DestroyObjectImmediate(system);
    SetParticles(*NewSystem(0), 0, ColorRGBA32(), 1.0f);
    Tovak::GameObject* lone = CreateGameObject("lone", "Transform", "ParticleSystemRenderer", nullptr);
    m_Objects.push_back(lone->GetInstanceID());
    lone->QueryComponent<ParticleSystemRenderer>()->Render(0, m_Channels);
    // Requests are recorded as well as draws, so an empty list shows that the renderer gave up
    // before asking for a chunk.
    EXPECT_TRUE(m_VBO.calls.empty());
}

TEST_F(ParticleRendererTest, ChunksOfAtMost5333ParticlesDrawnUnderTheIdentityView)
{
    struct Case
    {
        int particles;
        std::vector<std::uint32_t> chunks;
    };
    // The cases lie on both sides of the limit. 5334 particles give a first chunk of 21332
    // vertices and 10666 triangles, and a second one of 4 vertices and 2 triangles for the
    // particle left over.
    const Case cases[] = {{1, {1}}, {5333, {5333}}, {5334, {5333, 1}}};
    for (const Case& c : cases)
    {
        m_VBO.calls.clear();
        m_VBO.drawViews.clear();
        ParticleSystem* system = NewSystem(c.particles);
        Render(*system);
        const auto gets = Calls(RecordingDynamicVBO::kGet);
        const auto releases = Calls(RecordingDynamicVBO::kRelease);
        const auto draws = Calls(RecordingDynamicVBO::kDraw);
        // The counts are asserted before the loop, because gets, draws and drawViews are indexed
        // by the expected number of chunks.
        ASSERT_EQ(gets.size(), c.chunks.size()) << c.particles;
        ASSERT_EQ(draws.size(), c.chunks.size()) << c.particles;
        for (std::size_t k = 0; k < c.chunks.size(); ++k)
        {
            EXPECT_EQ(gets[k]->channelMask, 47u);
            EXPECT_EQ(gets[k]->vertices, 4 * c.chunks[k]);
            // Quads are requested without indices, unlike the meshes further down.
            EXPECT_EQ(gets[k]->indices, 0u);
            EXPECT_EQ(gets[k]->renderMode, DynamicVBO::kDrawQuads);
            EXPECT_EQ(releases[k]->vertices, 4 * c.chunks[k]);
            EXPECT_EQ(releases[k]->indices, 0u);
            EXPECT_TRUE(AllWritten(*releases[k]));
            EXPECT_EQ(draws[k]->triangles, 2 * static_cast<int>(c.chunks[k]));
            EXPECT_EQ(draws[k]->channels, &m_Channels);
            // The vertices were already moved into view space when they were generated, so drawing
            // under the camera's view would apply it twice.
            EXPECT_TRUE(m_VBO.drawViews[k].IsIdentity(1e-6f));
        }
        // The renderer swaps the view only for its draws; whatever is drawn next must find the
        // context's view again.
        EXPECT_TRUE(CompareApproximately(m_Device.GetViewMatrix(), m_View, 1e-6f));
        DestroyObjectImmediate(system->GetGameObject());
        // NewSystem appended the ID of the object just destroyed, so the last entry is the one to
        // drop. Code that adds to m_Objects in between would break that pairing.
        m_Objects.pop_back();
    }
    // Vertices in view space: the particle sits 5 units in front.
    ParticleSystem* one = NewSystem(1);
    m_VBO.calls.clear();
    Render(*one);
    const std::vector<ParticleVertex> v = m_VBO.LastVertices<ParticleVertex>();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(v[0].position.z, -5.0f, 1e-6f);
    EXPECT_NEAR(v[0].position.x, -0.5f, 1e-6f);
}

TEST_F(ParticleRendererTest, ARefusedChunkEndsTheStorageAndLargeChunksRunAsJobs)
{
    ParticleSystem* system = NewSystem(6000);
    m_VBO.refuse = true;
    Render(*system);
    // 6000 particles need two chunks, 5333 and 667. A single request shows that the second is not
    // tried after the first is refused.
    EXPECT_EQ(m_VBO.Count(RecordingDynamicVBO::kGet), 1);
    EXPECT_EQ(m_VBO.Count(RecordingDynamicVBO::kDraw), 0);
    m_VBO.refuse = false;

    // 1535 on the calling thread, 1536 in jobs of 1024 and 512, and with every group taken still
    // every vertex: each chunk is written whichever way it runs.
    CreateJobScheduler(GetProcessorCount());
    JobScheduler& scheduler = GetJobScheduler();
    // The counts lie just below and at the switch to jobs, and at a full chunk, which splits into
    // five jobs of 1024 and one of 213. None exceeds a chunk, so a single release is expected.
    for (int count : {1535, 1536, 5333})
    {
        SetParticles(*system, count, ColorRGBA32(1, 2, 3, 4), 1.0f);
        m_VBO.calls.clear();
        Render(*system);
        ASSERT_EQ(m_VBO.Count(RecordingDynamicVBO::kRelease), 1);
        EXPECT_TRUE(AllWritten(*m_VBO.Last(RecordingDynamicVBO::kRelease))) << count;
    }
    // Takes all the scheduler's groups so that the renderer can get none for its jobs. The system
    // still holds the 5333 particles of the last round, enough to ask for jobs.
    std::vector<int> taken;
    for (int g = 0; g < scheduler.GetGroupCount(); ++g)
        taken.push_back(scheduler.AcquireJobGroup(1));
    {
        // Catches whatever is logged while no group is free, so that it stays out of the test's
        // output.
        LogCapture quiet;
        m_VBO.calls.clear();
        Render(*system);
    }
    ASSERT_EQ(m_VBO.Count(RecordingDynamicVBO::kRelease), 1);
    EXPECT_TRUE(AllWritten(*m_VBO.Last(RecordingDynamicVBO::kRelease)));
    // The groups taken above are waited for before the scheduler is destroyed.
    for (int group : taken)
        scheduler.WaitForGroup(group);
    DestroyJobScheduler();
}

TEST_F(ParticleRendererTest, SortModeOneSortsTheOwnStorageFarthestFirstAndKeepsIt)
{
    ParticleSystem* system = NewSystem(3);
    RendererOf(*system).SetSortMode(1);
    Render(*system);
    const std::vector<ParticleVertex> v = m_VBO.LastVertices<ParticleVertex>();
    ASSERT_EQ(v.size(), 12u);
    // The particles at world depths 0, 1 and 2 have the view-space z −5, −6 and −7, and the
    // farthest is drawn first. Vertices 0, 4 and 8 are the first corners of the three quads.
    EXPECT_NEAR(v[0].position.z, -7.0f, 1e-5f);
    EXPECT_NEAR(v[4].position.z, -6.0f, 1e-5f);
    EXPECT_NEAR(v[8].position.z, -5.0f, 1e-5f);
    // The sort reorders the system's own arrays: the particle that was last is now at index 0.
    // Code that keeps particle indices across a render would find other particles there.
    EXPECT_EQ(system->GetParticles().position[0], Vector3f(0, 0, -2));
}

TEST_F(ParticleRendererTest, SubEmittersWithoutARendererAreDrawnByTheParent)
{
    ParticleSystem* parent = NewSystem(2, ColorRGBA32(255, 0, 0, 255), 1.0f, "parent");
    ParticleSystem* bare = NewSystem(0, ColorRGBA32(), 1.0f, "bare");
    ParticleSystem* own = NewSystem(0, ColorRGBA32(), 1.0f, "own");
    // Without a renderer of its own the system is left to its parent. From here on RendererOf must
    // not be called for it.
    DestroyObjectImmediate(&RendererOf(*bare));
    SetParticles(*bare, 2, ColorRGBA32(0, 255, 0, 255), 0.5f, 0.5f);
    // The bare sub lacks the axis array the parent has: the merge must not read past it.
    ParticleSystemParticles& bareParticles = bare->GetParticles();
    // Each optional array is emptied together with its flag, as code that trusts the flag would
    // otherwise index an empty array.
    bareParticles.axisOfRotation.clear();
    bareParticles.usesAxisOfRotation = false;
    bareParticles.emitAccumulator.clear();
    bareParticles.usesEmitAccumulator = false;
    SetParticles(*own, 1, ColorRGBA32(0, 0, 255, 255), 1.0f);
    parent->GetSubModule().SetEnabled(true);
    parent->GetSubModule().SetReference(SubEmitterKind::Birth, bare);
    parent->GetSubModule().SetReference(SubEmitterKind::Death, own);
    bare->GetSubModule().SetEnabled(true);
    bare->GetSubModule().SetReference(SubEmitterKind::Death, parent); // a loop: drawn once

    // Sort mode 0: the parent's storage, then the bare sub's with its own colours and sizes.
    Render(*parent);
    auto releases = Calls(RecordingDynamicVBO::kRelease);
    // Two releases for three systems: the parent's and the bare sub's. The one with its own
    // renderer is left out, and the loop back to the parent adds no third.
    ASSERT_EQ(releases.size(), 2u);
    std::vector<ParticleVertex> v(2 * 4);
    std::memcpy(v.data(), releases[1]->bytes.data(), releases[1]->bytes.size());
    EXPECT_EQ(ColorOf(v[0]), ColorRGBA32(0, 255, 0, 255));
    // The top edge is 0.5 wide, the bare sub's own size and not the parent's 1.
    EXPECT_NEAR(v[1].position.x - v[0].position.x, 0.5f, 1e-5f);

    // Sort mode 1: one merged batch of the four, sorted by depth; the sub with its own renderer
    // stays out.
    m_VBO.calls.clear();
    RendererOf(*parent).SetSortMode(1);
    Render(*parent);
    releases = Calls(RecordingDynamicVBO::kRelease);
    ASSERT_EQ(releases.size(), 1u);
    ASSERT_EQ(releases[0]->vertices, 16u);
    const std::vector<ParticleVertex> merged = m_VBO.LastVertices<ParticleVertex>();
    // The parent's particles have the view-space z −5 and −6, the bare sub's −5.5 and −6.5. Sorted
    // farthest first they alternate, which drawing one storage after the other could not give.
    const float depths[4] = {-6.5f, -6.0f, -5.5f, -5.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(merged[static_cast<std::size_t>(4 * i)].position.z, depths[i], 1e-5f) << i;
    // The parent's storage keeps its order when merged.
    EXPECT_EQ(parent->GetParticles().position[0], Vector3f(0, 0, 0));
}

namespace
{
// A mesh of vertexCount vertices along x (uv (i, 0), optional colours) and triangles (0, 1, 2)
// repeated to indexCount indices, in one sub-mesh; listed in objects.
Mesh* NewMesh(std::vector<int>& objects, int vertexCount, int indexCount, bool withColors)
{
    Mesh* mesh = NewTestObject<Mesh>();
    objects.push_back(mesh->GetInstanceID());
    std::vector<Vector3f> positions;
    std::vector<Vector2f> uvs;
    std::vector<ColorRGBA32> colors;
    for (int i = 0; i < vertexCount; ++i)
    {
        positions.emplace_back(static_cast<float>(i), 0.0f, 0.0f);
        uvs.emplace_back(static_cast<float>(i), 0.0f);
        colors.emplace_back(128, 255, 255, 255);
    }
    mesh->SetVertices(positions.data(), static_cast<std::uint32_t>(vertexCount));
    mesh->SetUV(0, uvs.data(), static_cast<std::uint32_t>(vertexCount));
    if (withColors)
        mesh->SetColors32(colors.data(), static_cast<std::uint32_t>(vertexCount));
    std::vector<std::uint16_t> indices;
    // The smaller of the two numbers keeps the indices within a mesh of fewer than three vertices.
    // With indexCount 0 the list stays empty and the sub-mesh gets no triangles.
    for (int k = 0; k < indexCount; ++k)
        indices.push_back(static_cast<std::uint16_t>(k % std::min(vertexCount, 3)));
    mesh->SetTrianglesU16(indices.data(), static_cast<std::uint32_t>(indexCount), 0, false);
    return mesh;
}
} // namespace

TEST_F(ParticleRendererTest, MeshModeDrawsTheMeshPerParticleInChunks)
{
    // A 24-vertex, 36-index mesh: min(65536 div 24 − 1, 32000 div 36 − 1) = 887 a chunk.
    Mesh* cube = NewMesh(m_Objects, 24, 36, false);
    ParticleSystem* system = NewSystem(888, ColorRGBA32(200, 100, 50, 255), 2.0f);
    ParticleSystemRenderer& renderer = RendererOf(*system);
    renderer.SetRenderMode(ParticleSystemRenderMode::Mesh);
    renderer.SetMesh(PPtr<Mesh>(cube));
    // The renderer draws from what it cached, so each SetMesh in these tests is followed by this
    // call before rendering.
    renderer.UpdateCachedMesh();
    Render(*system);
    const auto gets = Calls(RecordingDynamicVBO::kGet);
    const auto releases = Calls(RecordingDynamicVBO::kRelease);
    const auto draws = Calls(RecordingDynamicVBO::kDraw);
    ASSERT_EQ(gets.size(), 2u);
    EXPECT_EQ(gets[0]->vertices, 887u * 24u);
    EXPECT_EQ(gets[0]->indices, 887u * 36u);
    EXPECT_EQ(gets[0]->renderMode, DynamicVBO::kDrawIndexedTriangles);
    EXPECT_EQ(gets[0]->channelMask, 47u);
    EXPECT_EQ(gets[1]->vertices, 24u);
    EXPECT_EQ(draws[0]->triangles, 887 * 12);
    EXPECT_EQ(draws[1]->triangles, 12);
    // Meshes are in world space: drawn under the context's view.
    EXPECT_TRUE(CompareApproximately(m_VBO.drawViews[0], m_View, 1e-6f));
    // Each particle's indices are offset by its first vertex and stay 16-bit.
    const std::vector<std::uint16_t>& indices = releases[0]->indexData;
    ASSERT_EQ(indices.size(), 887u * 36u);
    // Index 36 is the first one of particle 1: mesh index 0 plus the 24 vertices before it. The
    // last belongs to particle 886 and is 886 × 24 + 2 = 21266, well within 16 bits.
    EXPECT_EQ(indices[36], 24);
    EXPECT_EQ(indices.back(), 886 * 24 + 2);
    // Vertex 1 of the first particle: scaled by its size 2, at its position, white mesh colour.
    std::vector<ParticleVertex> v(887u * 24u);
    std::memcpy(v.data(), releases[0]->bytes.data(), v.size() * sizeof(ParticleVertex));
    EXPECT_EQ(v[1].position, Vector3f(2, 0, 0));
    EXPECT_EQ(v[1].normal, Vector3f(0, 0, 0)); // the mesh has no normals
    EXPECT_EQ(v[1].uv[0], 1.0f);
    EXPECT_EQ(ColorOf(v[1]), ColorRGBA32(200, 100, 50, 255));
    // Particle 1 sits one unit further along −z.
    EXPECT_EQ(v[24 + 1].position, Vector3f(2, 0, -1));

    // Vertex colours multiply the particle's.
    m_VBO.calls.clear();
    renderer.SetMesh(PPtr<Mesh>(NewMesh(m_Objects, 3, 3, true)));
    renderer.UpdateCachedMesh();
    SetParticles(*system, 1, ColorRGBA32(200, 100, 50, 255), 1.0f);
    Render(*system);
    // The mesh's red is 128, so 200 × 128 / 255 gives 100. Its other components are 255 and leave
    // the particle's unchanged.
    EXPECT_EQ(ColorOf(m_VBO.LastVertices<ParticleVertex>()[0]), ColorRGBA32(100, 100, 50, 255));
}

TEST_F(ParticleRendererTest, MeshesThatCannotBeDrawnPerParticleAreSkippedAndReportedOnce)
{
    ParticleSystem* system = NewSystem(3);
    ParticleSystemRenderer& renderer = RendererOf(*system);
    renderer.SetRenderMode(ParticleSystemRenderMode::Mesh);
    struct Case
    {
        const char* label;
        int vertices;
        int indices;
        int reports;
    };
    // Without indices, with too many vertices or indices for one particle a chunk, and with two
    // sub-meshes (not cached at all, so nothing to report).
    const Case cases[] = {{"no indices", 3, 0, 1}, {"too many vertices", 32769, 3, 1}, {"too many indices", 3, 16002, 1}};
    for (const Case& c : cases)
    {
        renderer.SetMesh(PPtr<Mesh>(NewMesh(m_Objects, c.vertices, c.indices, false)));
        renderer.UpdateCachedMesh();
        // The capture starts anew for each mesh, so every case counts its own report. Two renders
        // with one entry show that the report is not repeated from frame to frame.
        LogCapture log;
        m_VBO.calls.clear();
        Render(*system);
        Render(*system);
        EXPECT_TRUE(m_VBO.calls.empty()) << c.label;
        ASSERT_EQ(static_cast<int>(log.Entries().size()), c.reports) << c.label;
        EXPECT_NE(log.Entries()[0].message.find("cannot be drawn per particle"), std::string::npos) << c.label;
    }
    Mesh* two = NewMesh(m_Objects, 3, 3, false);
    // Raising the count gives the otherwise drawable mesh a second sub-mesh, which alone keeps it
    // from being drawn.
    two->SetSubMeshCount(2);
    renderer.SetMesh(PPtr<Mesh>(two));
    renderer.UpdateCachedMesh();
    m_VBO.calls.clear();
    Render(*system);
    EXPECT_TRUE(m_VBO.calls.empty());
    // Mesh mode gives the system its axis array.
    EXPECT_TRUE(system->GetParticles().usesAxisOfRotation);
}
