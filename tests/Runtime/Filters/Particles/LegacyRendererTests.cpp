// The legacy particle renderer on the recording device: one chunk and one draw, the tile frames,
// the size clamp, the shapes per mode, the sorted mode, bounds; and the four classes' fields.
#include "Runtime/Camera/SceneTestSupport.h"

#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Shaders/ChannelAssigns.h"
#include "TestSupport/RecordingDynamicVBO.h"
#include "TestSupport/TestObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Draws the legacy particle renderer into a recording vertex buffer and compares the vertices,
// calls and bounds with values worked out by hand. SetUp places a camera and a view that moves the
// world origin to z = −5, so expected corners are in view space. A test makes a renderer with
// NewRenderer, adds particles through its emitter with Add, and reads the quads back from Draw,
// four vertices per particle. The emitter never emits by itself, so the particles are exactly
// those added. The last test leaves drawing aside and checks the stored fields of the four
// particle classes.
class LegacyRendererTest : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        m_Time = NewTestObject<TimeManager>();
        // Emitters and renderers find the clock through the manager context, so it is registered
        // before the tests create them.
        SetManagerInContext(kTimeManager, m_Time);
        m_VBO.exact = true;
        m_Device.dynamicVBOAnswer = &m_VBO;
        m_Camera = NewCamera("Cam");
        // A far distance of 10 is the divisor in the size clamp worked out further down.
        m_Camera->SetFar(10.0f);
        GetRenderManager().SetCurrentCamera(m_Camera);
        m_View.SetTranslate(Vector3f(0, 0, -5));
        m_Device.SetViewMatrix(m_View);
    }
    void TearDown() override
    {
        // The scene is torn down while the time manager is still registered. Only then is the
        // entry cleared and the manager destroyed, so the context never holds a dead pointer.
        SceneFixture::TearDown();
        SetManagerInContext(kTimeManager, nullptr);
        DestroySingleObject(m_Time);
    }

    // An emitter that emits nothing by itself, with its renderer (mode given, no clamp).
    ParticleRenderer* NewRenderer(int mode)
    {
        Tovak::GameObject* gameObject =
            CreateGameObject("embers", "Transform", "EllipsoidParticleEmitter", "ParticleRenderer", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        auto* emitter = gameObject->QueryComponent<EllipsoidParticleEmitter>();
        emitter->SetEmit(false);
        auto* renderer = gameObject->QueryComponent<ParticleRenderer>();
        renderer->m_StretchParticles = mode;
        // Large enough that the clamp does not touch the unit-sized quads; the clamp test lowers
        // it again.
        renderer->m_MaxParticleSize = 100.0f;
        renderer->GenerateUVTiles();
        return renderer;
    }
    static ParticleEmitter& EmitterOf(ParticleRenderer& renderer)
    {
        return *renderer.GetGameObject()->QueryComponent<EllipsoidParticleEmitter>();
    }
    static void Add(ParticleRenderer& renderer, const Vector3f& position, const Vector3f& velocity = Vector3f(0, 0, 0),
                    float size = 1.0f, float energy = 1.0f, float rotationDegrees = 0.0f)
    {
        // One fixed colour with four different channels, so a swapped channel would show in the
        // vertex colour check.
        EmitterOf(renderer).EmitParticle(position, velocity, size, energy, ColorRGBA32(10, 20, 30, 40),
                                         rotationDegrees, 0.0f);
    }
    std::vector<LegacyParticleVertex> Draw(ParticleRenderer& renderer)
    {
        // Earlier calls are dropped, so the counts a test reads afterwards belong to this one
        // draw.
        m_VBO.calls.clear();
        renderer.Render(0, m_Channels);
        EXPECT_TRUE(m_VBO.GuardsIntact());
        return m_VBO.LastVertices<LegacyParticleVertex>();
    }
    static void ExpectCorners(const std::vector<LegacyParticleVertex>& v, std::size_t first,
                              const std::vector<Vector3f>& corners, const char* label)
    {
        // Checked before indexing, since a short result would be read past its end. ASSERT leaves
        // only this helper, and the calling test goes on.
        ASSERT_GE(v.size(), first + corners.size()) << label;
        for (std::size_t k = 0; k < corners.size(); ++k)
        {
            EXPECT_NEAR(v[first + k].position.x, corners[k].x, 1e-4f) << label << " corner " << k;
            EXPECT_NEAR(v[first + k].position.y, corners[k].y, 1e-4f) << label << " corner " << k;
            EXPECT_NEAR(v[first + k].position.z, corners[k].z, 1e-4f) << label << " corner " << k;
        }
    }

    TimeManager* m_Time = nullptr;
    RecordingDynamicVBO m_VBO;
    Camera* m_Camera = nullptr;
    Matrix4x4f m_View;
    ChannelAssigns m_Channels;
};
} // namespace

TEST_F(LegacyRendererTest, OneChunkOneDrawUnderTheIdentityView)
{
    ParticleRenderer* renderer = NewRenderer(ParticleRenderMode::Billboard);
    // With an empty array the renderer must not even ask for a chunk, hence no calls at all rather
    // than just no draw.
    Draw(*renderer);
    EXPECT_TRUE(m_VBO.calls.empty()) << "no particles, nothing drawn";
    Add(*renderer, Vector3f(1, 2, 0));
    Add(*renderer, Vector3f(0, 0, 0));
    const std::vector<LegacyParticleVertex> v = Draw(*renderer);
    ASSERT_EQ(m_VBO.Count(RecordingDynamicVBO::kGet), 1);
    ASSERT_EQ(m_VBO.Count(RecordingDynamicVBO::kDraw), 1);
    // The calls are kept in order and the request for memory comes before the draw, so index 0 is
    // the request.
    const RecordingDynamicVBO::Call& get = m_VBO.calls[0];
    EXPECT_EQ(get.channelMask, 15u);
    // Two particles × four corners. Quads need no index list, which is why zero indices are asked
    // for.
    EXPECT_EQ(get.vertices, 8u);
    EXPECT_EQ(get.indices, 0u);
    EXPECT_EQ(get.renderMode, DynamicVBO::kDrawQuads);
    // Two triangles for each of the two quads.
    EXPECT_EQ(m_VBO.Last(RecordingDynamicVBO::kDraw)->triangles, 4);
    // The vertices are already in view space, so the draw runs with an identity view. The camera's
    // own view has to be back afterwards, or whatever is drawn next would be misplaced.
    EXPECT_TRUE(CompareApproximately(m_Device.GetViewMatrix(), m_View, 1e-6f));
    // View space: 5 in front; corners top-left, top-right, bottom-right, bottom-left.
    ExpectCorners(v, 0, {{0.5f, 2.5f, -5}, {1.5f, 2.5f, -5}, {1.5f, 1.5f, -5}, {0.5f, 1.5f, -5}}, "billboard");
    EXPECT_EQ(v[0].normal, Vector3f(0, 0, 1));
    std::uint32_t color;
    const ColorRGBA32 expected(10, 20, 30, 40);
    // The vertex holds the colour as one packed integer, so the expected colour is copied byte for
    // byte and the check does not depend on byte order.
    std::memcpy(&color, &expected, 4);
    EXPECT_EQ(v[0].color, color);
    // The whole texture without tiles.
    EXPECT_EQ(v[0].uv[0], 0.0f);
    // v runs upwards: the top-left corner has v = 1 and the bottom-right corner v = 0.
    EXPECT_EQ(v[0].uv[1], 1.0f);
    EXPECT_EQ(v[2].uv[0], 1.0f);
    EXPECT_EQ(v[2].uv[1], 0.0f);

    // The buffer now turns down the request for memory. The renderer must then give up without a
    // draw, as it has no vertices to submit.
    m_VBO.refuse = true;
    Draw(*renderer);
    EXPECT_EQ(m_VBO.Count(RecordingDynamicVBO::kDraw), 0);
    m_VBO.refuse = false;

    // Modes without geometry draw billboards.
    renderer->m_StretchParticles = 7;
    ExpectCorners(Draw(*renderer), 0, {{0.5f, 2.5f, -5}, {1.5f, 2.5f, -5}, {1.5f, 1.5f, -5}, {0.5f, 1.5f, -5}},
                  "mode 7");
}

TEST_F(LegacyRendererTest, TileFramesFollowTheParticlesAge)
{
    ParticleRenderer* renderer = NewRenderer(ParticleRenderMode::Billboard);
    renderer->SetUVAnimationXTile(4);
    renderer->SetUVAnimationYTile(4);
    // The tile setters rebuild the table themselves: 4 × 4 gives 16 entries with no further call.
    ASSERT_EQ(renderer->GetUVTiles().size(), 16u);
    struct Case
    {
        float cycles;
        float energy; // of start energy 1
        // Age is 1 − energy ÷ start energy, kept at 0 or more, and the frame is the fractional
        // part of age × cycles, times 16. Two cycles at energy 0.3 give 0.7 × 2 = 1.4, so 0.4 × 16
        // = 6.4 and frame 6. One cycle at 0.01 gives 0.99 × 16 = 15.84 and frame 15.
        int frame;
    };
    // Frame 0 at birth (and above the start energy), 15 just before death; two cycles run the
    // table twice.
    const Case cases[] = {{1.0f, 1.0f, 0}, {1.0f, 1.5f, 0}, {1.0f, 0.01f, 15}, {2.0f, 0.3f, 6}, {2.0f, 0.01f, 15}};
    for (const Case& c : cases)
    {
        renderer->SetUVAnimationCycles(c.cycles);
        EmitterOf(*renderer).ClearParticles();
        Add(*renderer, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f, 1.0f);
        // Overwritten after the emit, because emitting with this energy would make it the start
        // energy too and the age would always be 0.
        EmitterOf(*renderer).GetParticles()[0].energy = c.energy;
        const std::vector<LegacyParticleVertex> v = Draw(*renderer);
        const ParticleUVRect& rect = renderer->GetUVTiles()[static_cast<std::size_t>(c.frame)];
        // Corner 3 is the bottom left, where the texture coordinates equal the origin of the
        // tile's rectangle.
        EXPECT_NEAR(v[3].uv[0], rect.x, 1e-6f) << c.cycles << " " << c.energy;
        EXPECT_NEAR(v[3].uv[1], rect.y, 1e-6f) << c.cycles << " " << c.energy;
    }
    // Rows from the top: frame 0 at the upper left, the last at the lower right.
    EXPECT_NEAR(renderer->GetUVTiles()[0].y, 0.75f, 1e-6f);
    EXPECT_NEAR(renderer->GetUVTiles()[15].x, 0.75f, 1e-6f);
    EXPECT_NEAR(renderer->GetUVTiles()[15].y, 0.0f, 1e-6f);
    // Huge stored cycles stay inside the table.
    renderer->SetUVAnimationCycles(3e38f);
    // Half the age × 3e38 cycles × 16 tiles is beyond the largest float, and turning such a value
    // into an index directly would be undefined. Only a completed draw is checked here, not a
    // particular frame.
    EmitterOf(*renderer).GetParticles()[0].energy = 0.5f;
    Draw(*renderer);
    EXPECT_EQ(m_VBO.Count(RecordingDynamicVBO::kDraw), 1);
    // 1 × 1 has no table.
    renderer->SetUVAnimationXTile(0);
    renderer->SetUVAnimationYTile(1);
    // A tile count of 0 is raised to 1, so the grid never has an empty side.
    EXPECT_EQ(renderer->GetUVAnimation().xTile, 1);
    EXPECT_TRUE(renderer->GetUVTiles().empty());
}

TEST_F(LegacyRendererTest, ShapesPerModeAndTheSizeClamp)
{
    struct Case
    {
        const char* label;
        int mode;
        Vector3f velocity;
        float rotationDegrees;
        std::vector<Vector3f> corners; // view space, particle at (0, 0, 0) → (0, 0, −5)
    };
    // Positive rotation turns clockwise on screen: at 90° the first corner moves from top left to
    // top right. Plain stretch trails behind the velocity, whereas forward stretch reaches ahead
    // of it, from z = −5 to −5 + 2 = −3. A stretched particle at rest has no length or width left
    // and collapses to a point.
    const Case cases[] = {
        {"sorted draws billboards", ParticleRenderMode::SortedBillboard, Vector3f(0, 0, 0), 0.0f,
         {{-0.5f, 0.5f, -5}, {0.5f, 0.5f, -5}, {0.5f, -0.5f, -5}, {-0.5f, -0.5f, -5}}},
        {"rotated billboard", ParticleRenderMode::Billboard, Vector3f(0, 0, 0), 90.0f,
         {{0.5f, 0.5f, -5}, {0.5f, -0.5f, -5}, {-0.5f, -0.5f, -5}, {-0.5f, 0.5f, -5}}},
        {"stretch at rest", ParticleRenderMode::Stretch, Vector3f(0, 0, 0), 0.0f,
         {{0, 0, -5}, {0, 0, -5}, {0, 0, -5}, {0, 0, -5}}},
        // Length 2 × size 1 ÷ speed 1 = 2 behind along −x; width across it.
        {"stretch along x", ParticleRenderMode::Stretch, Vector3f(1, 0, 0), 0.0f,
         {{0, -0.5f, -5}, {-2, -0.5f, -5}, {-2, 0.5f, -5}, {0, 0.5f, -5}}},
        // Straight at the camera: no screen direction, (1, 0) taken.
        {"forward stretch at the camera", ParticleRenderMode::ForwardStretch, Vector3f(0, 0, 1), 0.0f,
         {{0, 0.5f, -5}, {0, 0.5f, -3}, {0, -0.5f, -3}, {0, -0.5f, -5}}},
        {"horizontal", ParticleRenderMode::HorizontalBillboard, Vector3f(0, 0, 0), 0.0f,
         {{-0.5f, 0, -4.5f}, {0.5f, 0, -4.5f}, {0.5f, 0, -5.5f}, {-0.5f, 0, -5.5f}}},
    };
    for (const Case& c : cases)
    {
        // One renderer per case, each with a single particle, so the quad to compare starts at
        // vertex 0.
        ParticleRenderer* renderer = NewRenderer(c.mode);
        Add(*renderer, Vector3f(0, 0, 0), c.velocity, 1.0f, 1.0f, c.rotationDegrees);
        ExpectCorners(Draw(*renderer), 0, c.corners, c.label);
    }

    // A rotated particle switches the later ones to the rotated rule; in mode 4 at rotation 0 the
    // rotated rule gives the unrotated quad.
    ParticleRenderer* axis = NewRenderer(ParticleRenderMode::HorizontalBillboard);
    // The rotated particle has to come first, as the switch affects only those processed after it.
    Add(*axis, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f, 1.0f, 90.0f);
    Add(*axis, Vector3f(3, 0, 0));
    std::vector<LegacyParticleVertex> v = Draw(*axis);
    // Vertex 4 is the first corner of the second particle, the one without rotation.
    ExpectCorners(v, 4, {{2.5f, 0, -4.5f}, {3.5f, 0, -4.5f}, {3.5f, 0, -5.5f}, {2.5f, 0, -5.5f}}, "after rotated");
    ParticleRenderer* billboards = NewRenderer(ParticleRenderMode::Billboard);
    Add(*billboards, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f, 1.0f, 90.0f);
    Add(*billboards, Vector3f(3, 0, 0));
    v = Draw(*billboards);
    ExpectCorners(v, 4, {{2.5f, 0.5f, -5}, {3.5f, 0.5f, -5}, {3.5f, -0.5f, -5}, {2.5f, -0.5f, -5}},
                  "billboard after rotated");

    // The clamp: perspective −z × max × far width ÷ far; orthographic max × far width.
    ParticleRenderer* big = NewRenderer(ParticleRenderMode::Billboard);
    big->m_MaxParticleSize = 0.1f;
    // Size 50 is meant to exceed the limit in both projections, so the quad's width shows the
    // limit and not the size.
    Add(*big, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 50.0f);
    const float width = m_Camera->CalculateFarPlaneWorldWidth();
    v = Draw(*big);
    // The particle is 5 in front of the camera and the far plane is at 10, so it may cover 0.1 of
    // the view's width at its own depth, half of the width at the far plane.
    EXPECT_NEAR(v[1].position.x - v[0].position.x, 5.0f * 0.1f * width / 10.0f, 1e-4f);
    m_Camera->SetOrthographic(true);
    v = Draw(*big);
    // The width is asked for again because the projection has changed. Depth plays no part in the
    // orthographic limit.
    EXPECT_NEAR(v[1].position.x - v[0].position.x, 0.1f * m_Camera->CalculateFarPlaneWorldWidth(), 1e-4f);
}

TEST_F(LegacyRendererTest, SortedModeOrdersFarthestFirstStablyAndKeepsTheOrder)
{
    ParticleRenderer* renderer = NewRenderer(ParticleRenderMode::SortedBillboard);
    // The view adds −5, giving depths of −6, −8, −7, −8 and −5. Particles 1 and 3 tie as the
    // farthest, then come 2, 0 and 4.
    const float depths[5] = {-1.0f, -3.0f, -2.0f, -3.0f, 0.0f};
    for (int i = 0; i < 5; ++i)
        Add(*renderer, Vector3f(static_cast<float>(i), 0, depths[i]));
    Draw(*renderer);
    // The draw sorts the emitter's own array and not a copy, so the new order is still there after
    // it.
    const LegacyParticleArray& particles = EmitterOf(*renderer).GetParticles();
    const float expectedX[5] = {1, 3, 2, 0, 4}; // equal depths keep their order
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(particles[i].position.x, expectedX[i]) << i;

    // The fallback for a reversed array gives the same stable order as the insertion pass.
    std::vector<Particle> many(64);
    std::vector<float> keys(64);
    for (int i = 0; i < 64; ++i)
    {
        many[static_cast<std::size_t>(i)].position = Vector3f(static_cast<float>(i), 0, 0);
        // Integer division gives pairs of equal keys going down, 64, 64, 63, 63 and so on to 33,
        // 33: the reverse of the wanted order, with ties to test stability.
        keys[static_cast<std::size_t>(i)] = static_cast<float>(64 - i / 2);
    }
    SortLegacyParticlesByKey(many.data(), keys.data(), 64);
    for (int i = 0; i + 1 < 64; ++i)
    {
        // The keys are moved together with the particles, so afterwards they are in rising order
        // and still match them index by index.
        EXPECT_LE(keys[static_cast<std::size_t>(i)], keys[static_cast<std::size_t>(i + 1)]);
        if (keys[static_cast<std::size_t>(i)] == keys[static_cast<std::size_t>(i + 1)])
        {
            // Within a tie the lower original index must come first. Without that, equally distant
            // particles could swap places between frames and flicker.
            EXPECT_LT(many[static_cast<std::size_t>(i)].position.x, many[static_cast<std::size_t>(i + 1)].position.x);
        }
    }
}

TEST_F(LegacyRendererTest, BoundsVisibilityAndStretchedTails)
{
    ParticleRenderer* renderer = NewRenderer(ParticleRenderMode::Stretch);
    renderer->m_LengthScale = 2.0f;
    // The factor 2 × 1 ÷ 2 = 1 is applied to the velocity (0, 2, 0), which puts the tail 2 units
    // below the particle. The speed cancels out, so the tail is as long as the length scale times
    // the size.
    Add(*renderer, Vector3f(1, 0, 0), Vector3f(0, 2, 0), 1.0f);
    ParticleEmitter& emitter = EmitterOf(*renderer);
    // With a size of 1 the padding is 0.7071, half the diagonal of a unit square, which is enough
    // to hold a quad at whatever angle it is turned.
    emitter.GetInfo().maxParticleSize = 1.0f;
    renderer->UpdateRenderer();
    EXPECT_TRUE(renderer->GetVisible());
    // The world box is read only after UpdateRenderer has taken over the particles' bounds and
    // this call has refreshed the transform info.
    renderer->RefreshTransformInfo();
    const AABB world = renderer->GetTransformInfo().worldAABB;
    // The tail at (1, −2, 0) (length 2 × size 1 ÷ speed 2) joins the box; everything padded by
    // 0.70710677.
    EXPECT_NEAR(world.GetMin().y, -2.0f - 0.70710677f, 1e-5f);
    // The upper side comes from the particle itself at y = 0, plus the padding; the tail extends
    // the box downwards only.
    EXPECT_NEAR(world.GetMax().y, 0.70710677f, 1e-5f);
    emitter.ClearParticles();
    // An emptied emitter hides its renderer at the next update.
    renderer->UpdateRenderer();
    EXPECT_FALSE(renderer->GetVisible());
}

TEST_F(LegacyRendererTest, TheFourClassesTransferTheirFieldsInOrder)
{
    // Two sets of the same components: the first is written out and the second reads the bytes, so
    // a field that is not transferred cannot match just because it was already there.
    Tovak::GameObject* gameObject = CreateGameObject("set", "Transform", "EllipsoidParticleEmitter", "ParticleAnimator",
                                                     "WorldParticleCollider", "ParticleRenderer", nullptr);
    m_Objects.push_back(gameObject->GetInstanceID());
    Tovak::GameObject* other = CreateGameObject("other", "Transform", "EllipsoidParticleEmitter", "ParticleAnimator",
                                                "WorldParticleCollider", "ParticleRenderer", nullptr);
    m_Objects.push_back(other->GetInstanceID());
    struct Case
    {
        Object* source;
        Object* target;
        // Only the last names are compared, in order, since the fields of the base classes come
        // before them. They are the stored names, so spaces, brackets and question marks count.
        std::vector<std::string> tail;
        // The concrete size is kept with the case, because sizeof through the Object pointer would
        // give only the base class.
        int size;
    };
    auto* animator = gameObject->QueryComponent<ParticleAnimator>();
    // These fields are changed on the source only, so they have to travel through the bytes to
    // reach the target.
    animator->m_SizeGrow = 0.25f;
    animator->SetAutodestruct(true);
    gameObject->QueryComponent<WorldParticleCollider>()->m_CollidesWith = 0x5u;
    gameObject->QueryComponent<EllipsoidParticleEmitter>()->m_MinEmitterRange = 0.5f;
    gameObject->QueryComponent<ParticleRenderer>()->m_StretchParticles = 3;
    const Case cases[] = {
        {gameObject->QueryComponent<EllipsoidParticleEmitter>(), other->QueryComponent<EllipsoidParticleEmitter>(),
         {"m_Enabled", "m_Emit", "minSize", "maxSize", "minEnergy", "maxEnergy", "minEmission", "maxEmission",
          "worldVelocity", "localVelocity", "rndVelocity", "emitterVelocityScale", "tangentVelocity",
          "angularVelocity", "rndAngularVelocity", "rndRotation", "Simulate in Worldspace?", "m_OneShot",
          "m_Ellipsoid", "m_MinEmitterRange"},
         static_cast<int>(sizeof(EllipsoidParticleEmitter))},
        {animator, other->QueryComponent<ParticleAnimator>(),
         {"Does Animate Color?", "colorAnimation[0]", "colorAnimation[1]", "colorAnimation[2]", "colorAnimation[3]",
          "colorAnimation[4]", "worldRotationAxis", "localRotationAxis", "sizeGrow", "rndForce", "force", "damping",
          "stopSimulation", "autodestruct"},
         static_cast<int>(sizeof(ParticleAnimator))},
        {gameObject->QueryComponent<WorldParticleCollider>(), other->QueryComponent<WorldParticleCollider>(),
         {"m_BounceFactor", "m_CollisionEnergyLoss", "m_CollidesWith", "m_SendCollisionMessage", "m_MinKillVelocity"},
         static_cast<int>(sizeof(WorldParticleCollider))},
        {gameObject->QueryComponent<ParticleRenderer>(), other->QueryComponent<ParticleRenderer>(),
         {"m_CameraVelocityScale", "m_StretchParticles", "m_LengthScale", "m_VelocityScale", "m_MaxParticleSize",
          "UV Animation"},
         static_cast<int>(sizeof(ParticleRenderer))},
    };
    for (const Case& c : cases)
    {
        TypeTree tree;
        TypeTreeTransfer treeTransfer(tree, 0, c.source, c.size);
        c.source->TransferTypeTree(treeTransfer);
        std::vector<std::string> names;
        for (const TypeTree& child : tree.m_Children)
            names.push_back(child.m_Name);
        // The erase below steps back from the end by the tail's length, which would go before the
        // beginning if there were fewer names.
        ASSERT_GE(names.size(), c.tail.size());
        names.erase(names.begin(), names.end() - static_cast<std::ptrdiff_t>(c.tail.size()));
        EXPECT_EQ(names, c.tail) << c.source->GetClassID();
        const std::vector<uint8_t> bytes = WriteObject(*c.source, kIgnoreOwnershipLinks);
        ReadObject(bytes, *c.target, kIgnoreOwnershipLinks);
        // Writing the target again must give the same bytes. This compares all transferred fields
        // at once, without naming them.
        EXPECT_EQ(WriteObject(*c.target, kIgnoreOwnershipLinks), bytes) << c.source->GetClassID();
    }
    // The autodestruct setting arrives as state 1, switched on and waiting, the same state
    // SetAutodestruct(true) gives.
    EXPECT_EQ(other->QueryComponent<ParticleAnimator>()->GetAutodestructState(), 1);
    EXPECT_EQ(other->QueryComponent<WorldParticleCollider>()->m_CollidesWith, 0x5u);
    EXPECT_EQ(other->QueryComponent<ParticleRenderer>()->m_StretchParticles, 3);
    const TypeTree* uv = nullptr;
    TypeTree tree;
    TypeTreeTransfer treeTransfer(tree, 0, gameObject->QueryComponent<ParticleRenderer>(),
                                  static_cast<int>(sizeof(ParticleRenderer)));
    gameObject->QueryComponent<ParticleRenderer>()->TransferTypeTree(treeTransfer);
    // The tile settings form a nested group, so the cycles are found by a path and do not appear
    // among the renderer's direct children.
    uv = TypeTree::FindChildByPath(tree, "UV Animation.cycles");
    EXPECT_NE(uv, nullptr);
    // The version sits on the root of the renderer's tree, so a change to it changes the stored
    // layout's description.
    EXPECT_EQ(tree.m_Version, 2);
}
