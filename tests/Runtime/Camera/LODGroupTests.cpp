/*
 * Checks how a LOD group's distance from the camera becomes a bit mask of visible levels, and how
 * that mask decides which renderers pass the scene's cull. Groups without a game object exercise
 * the manager's arithmetic alone, while groups on game objects bind real renderers, whose scene
 * nodes carry a group index and a level mask. Pending renderers are flushed before a group binds
 * them, because the info is written to their scene nodes. A group index is a position in the
 * manager's records and can change when another group leaves. The manager is shared by the tests,
 * so its bias and maximum level are set before and restored after each one.
 */
#include "Runtime/Camera/SceneTestSupport.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/Scene.h"
#include "TestSupport/LogCapture.h"

#include <cmath>

namespace
{
// Offers two kinds of group: loose ones, kept in m_Loose, and ones on game objects, whose instance
// IDs go into m_Objects.
class LODGroupTest : public LevelSceneFixture
{
protected:
    void SetUp() override
    {
        LevelSceneFixture::SetUp();
        ASSERT_NE(nullptr, GetLODGroupManager());
        m_Manager = GetLODGroupManager();
        m_Manager->lodBias = 1.0f;
        m_Manager->maximumLODLevel = 0;
    }
    void TearDown() override
    {
        // Loose groups have no game object that could take them along, so they are destroyed one
        // by one, before the base fixture takes down the scene.
        for (LODGroup* group : m_Loose)
            DestroyObjectImmediate(group);
        LevelSceneFixture::TearDown();
        // Perspective() overwrites the bias and some tests raise the maximum level; left in place,
        // either would shift the levels chosen in later tests.
        m_Manager->lodBias = 1.0f;
        m_Manager->maximumLODLevel = 0;
    }

    // A group without a game object: world point and size are the local ones.
    LODGroup* NewLooseGroup(const Vector3f& point, std::vector<float> heights, float transition = 0.0f)
    {
        LODGroup* group = NewTestObject<LODGroup>();
        m_Loose.push_back(group);
        std::vector<LOD> lods;
        for (float h : heights)
        {
            LOD lod;
            lod.screenRelativeHeight = h;
            lods.push_back(lod);
        }
        group->SetLODs(lods);
        group->SetScreenRelativeTransitionHeight(transition);
        group->SetLocalReferencePoint(point);
        // Registered last, so that the record is built from the final levels, transition height
        // and reference point.
        group->Register();
        return group;
    }

    // The renderer stands 10 units from the origin while groups stay at the origin by default,
    // which keeps the group's distance apart from the renderer's. It has a scene node only after
    // the pending renderers are updated.
    TestRenderer* NewRenderer(const char* name)
    {
        Tovak::GameObject* gameObject = CreateGameObject(name, "Transform", "TestRenderer", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        gameObject->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, 10.0f));
        return gameObject->QueryComponent<TestRenderer>();
    }

    // Each inner list is one level. Heights start at 0.5 and halve, so a group of size 1 switches
    // at distances 2, 4, 8 and so on when the size factor is 1.
    LODGroup* NewGroupObject(const char* name, const std::vector<std::vector<Renderer*>>& levels)
    {
        Tovak::GameObject* gameObject = CreateGameObject(name, "Transform", "LODGroup", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        LODGroup* group = gameObject->QueryComponent<LODGroup>();
        std::vector<LOD> lods;
        float height = 0.5f;
        for (const std::vector<Renderer*>& level : levels)
        {
            LOD lod;
            lod.screenRelativeHeight = height;
            height *= 0.5f;
            for (Renderer* renderer : level)
                lod.renderers.push_back(LODRenderer{PPtr<Renderer>(renderer)});
            lods.push_back(lod);
        }
        group->SetLODs(lods);
        // Registers again so that the record and the renderers' nodes follow the levels just set.
        group->Reregister();
        return group;
    }

    // Size factor exactly 1 for a perspective camera at the origin looking along any axis.
    CullingParameters Perspective()
    {
        CullingParameters parameters;
        // The volatile read keeps the angle from being a compile-time constant, so the tangent
        // below is computed at run time.
        volatile float fov = 60.0f;
        parameters.fieldOfView = fov;
        // fov * pi / 360 is half the angle in radians. At 60 degrees the bias becomes 2 * tan(30)
        // = 1.1547, which cancels the widening of the view and leaves a switch distance of size /
        // height. This writes to the shared manager, so a test that wants another bias must set it
        // after this call.
        m_Manager->lodBias = 2.0f * std::tan(parameters.fieldOfView * 3.14159265358979f / 360.0f);
        parameters.cullingMask = ~0u;
        return parameters;
    }

    // Looks the node up by handle on every call, since a renderer that leaves and re-enters the
    // scene may get another one. The renderer must be in the scene.
    SceneNode& NodeOf(Renderer& renderer) { return m_Scene->GetNode(renderer.GetSceneHandle()); }

    LODGroupManager* m_Manager = nullptr;
    std::vector<LODGroup*> m_Loose;
};

// Runs a full cull and returns how many nodes reach the callback. The tests calling it compute no
// LOD masks for it, so the cull has to do that itself.
int CountCulled(Tovak::Scene& scene, CullingParameters& parameters)
{
    int count = 0;
    scene.Cull(
        parameters,
        [](void* user, const SceneNode&, const AABB&) {
            // The counter arrives through the user pointer, as the callback captures nothing.
            ++*static_cast<int*>(user);
            return 1;
        },
        &count, nullptr);
    return count;
}
} // namespace

TEST_F(LODGroupTest, PerspectiveLevelChoice)
{
    // Distances 2, 4 and 10 with a size factor of 1.
    struct Case
    {
        // The finest level that may still be chosen. With 2, even distance 0 shows level 2; with 8
        // or 40 there is no such level among the three, so the group is hidden at any distance.
        int maximumLevel;
        float x;
        int expectedMask;
    } cases[] = {
        {0, 1.0f, 1},  {0, 2.0f, 2},  {0, 3.0f, 2},  {0, 4.0f, 4},  {0, 9.9f, 4}, {0, 10.0f, 0}, {0, 11.0f, 0},
        {2, 0.0f, 4},  {2, 3.0f, 4},  {2, 9.0f, 4},  {2, 10.0f, 0}, {8, 1.0f, 0}, {8, 5.0f, 0},  {40, 1.0f, 0},
    };
    for (const Case& c : cases)
    {
        LODGroup* group = NewLooseGroup(Vector3f(c.x, 0.0f, 0.0f), {0.5f, 0.25f, 0.1f});
        CullingParameters parameters = Perspective();
        m_Manager->maximumLODLevel = c.maximumLevel;
        const std::uint8_t* masks = m_Manager->ComputeLODMasks(parameters);
        // Record 0 is reserved and its mask stays 0, so real groups start at index 1.
        EXPECT_EQ(0, masks[0]);
        EXPECT_EQ(c.expectedMask, masks[group->GetGroupIndex()]) << "level " << c.maximumLevel << " at " << c.x;
        // Takes the record out before the next case; the group object itself lives until TearDown.
        group->Unregister();
    }
}

// Inside the band both neighbouring bits are set and the fade is the remaining distance over the
// band width. At 1.75 that is (2 - 1.75) / 0.5 = 0.5 with mask 1 | 2 = 3. Past the last level the
// partner is bit 3, which has no level behind it, so 9.75 gives 4 | 8 = 12 and the group fades out
// to nothing.
TEST_F(LODGroupTest, FadeBandHasTheSameWidthBeforeEachSwitch)
{
    // Fade distance 1 / (0.5 - 0.1) - 1 / 0.5 = 0.5.
    struct Case
    {
        float x;
        int expectedMask;
        float expectedFade;
    } cases[] = {
        {1.0f, 1, 1.0f}, {1.75f, 3, 0.5f}, {3.0f, 2, 1.0f}, {3.75f, 6, 0.5f}, {9.75f, 12, 0.5f}, {9.9f, 12, 0.2f},
    };
    for (const Case& c : cases)
    {
        LODGroup* group = NewLooseGroup(Vector3f(c.x, 0.0f, 0.0f), {0.5f, 0.25f, 0.1f}, 0.1f);
        CullingParameters parameters = Perspective();
        const std::uint8_t* masks = m_Manager->ComputeLODMasks(parameters);
        const int index = group->GetGroupIndex();
        EXPECT_NEAR(0.5f, m_Manager->GetRecord(index).fadeDistance, 1e-5f);
        EXPECT_EQ(c.expectedMask, masks[index]) << c.x;
        EXPECT_NEAR(c.expectedFade, m_Manager->GetFade(index), 1e-4f) << c.x;
        group->Unregister();
    }
}

TEST_F(LODGroupTest, OrthographicPicksOneLevelAnywhere)
{
    LODGroup* near = NewLooseGroup(Vector3f(0.0f, 0.0f, 1.0f), {0.5f, 0.25f, 0.1f});
    LODGroup* far = NewLooseGroup(Vector3f(500.0f, -20.0f, 900.0f), {0.5f, 0.25f, 0.1f});
    CullingParameters parameters;
    parameters.isOrthographic = true;
    // A view 2 * 1.5 = 3 units high shows a group of size 1 at a third of the screen, between 0.5
    // and 0.25, hence level 1 and mask 2 at any distance.
    parameters.orthoSize = 1.5f;
    const std::uint8_t* masks = m_Manager->ComputeLODMasks(parameters);
    EXPECT_EQ(2, masks[near->GetGroupIndex()]);
    EXPECT_EQ(2, masks[far->GetGroupIndex()]);
    // A bias of 0 hides everything.
    m_Manager->lodBias = 0.0f;
    // Masks are a snapshot of the last computation, so a changed bias shows only after computing
    // them again.
    masks = m_Manager->ComputeLODMasks(parameters);
    EXPECT_EQ(0, masks[near->GetGroupIndex()]);
}

TEST_F(LODGroupTest, NodeFades)
{
    LODGroup* fading = NewLooseGroup(Vector3f(1.75f, 0.0f, 0.0f), {0.5f, 0.25f, 0.1f}, 0.1f);
    LODGroup* edge = NewLooseGroup(Vector3f(1.9999f, 0.0f, 0.0f), {0.5f, 0.25f, 0.1f}, 0.1f);
    CullingParameters parameters = Perspective();
    // GetMask and GetLODFade take no camera; they answer for the view computed here.
    m_Manager->ComputeLODMasks(parameters);
    const int g = fading->GetGroupIndex();
    ASSERT_EQ(3, m_Manager->GetMask(g));
    // The second argument is a node's level mask. A mask of 0 gets the same ceiling of 0.999 as a
    // node in both levels, which has nothing to fade to.
    EXPECT_FLOAT_EQ(0.999f, m_Manager->GetLODFade(g, 0));
    EXPECT_FLOAT_EQ(0.999f, m_Manager->GetLODFade(g, 3)); // in both levels
    EXPECT_NEAR(0.5f, m_Manager->GetLODFade(g, 1), 1e-4f);
    EXPECT_NEAR(0.5f, m_Manager->GetLODFade(g, 2), 1e-4f);
    // Nearly at the switch: the outgoing level is almost gone, the incoming clamped below 1.
    const int e = edge->GetGroupIndex();
    ASSERT_EQ(3, m_Manager->GetMask(e));
    // (2 - 1.9999) / 0.5 leaves 0.0002 for the outgoing level. The incoming one would get 0.9998
    // and is held at 0.999.
    EXPECT_LT(m_Manager->GetLODFade(e, 1), 0.01f);
    EXPECT_FLOAT_EQ(0.999f, m_Manager->GetLODFade(e, 2));
}

TEST_F(LODGroupTest, RenderersAreBoundWithTheirLevelMasks)
{
    TestRenderer* both = NewRenderer("both");
    TestRenderer* coarse = NewRenderer("coarse");
    Renderer::UpdateAllPendingRenderers();
    // A renderer listed in several levels collects their bits: levels 0 and 1 give 1 | 2 = 3,
    // while the one in level 1 alone gets 2.
    LODGroup* group = NewGroupObject("group", {{both}, {both, coarse}});
    const int index = group->GetGroupIndex();
    ASSERT_GT(index, 0);
    EXPECT_EQ(index, NodeOf(*both).lodGroupIndex);
    EXPECT_EQ(3u, NodeOf(*both).lodMask);
    EXPECT_EQ(2u, NodeOf(*coarse).lodMask);
    EXPECT_EQ(group, both->GetLODGroup());

    // A renderer entering the scene later picks its info up from the group.
    coarse->SetEnabled(false);
    coarse->SetEnabled(true);
    Renderer::UpdateAllPendingRenderers();
    EXPECT_EQ(index, NodeOf(*coarse).lodGroupIndex);
    EXPECT_EQ(2u, NodeOf(*coarse).lodMask);

    // Disabled: registered under record 0, whose mask hides the renderers.
    // Level 0 at the group's own position: only the renderer listed there is kept.
    CullingParameters parameters = Perspective();
    // The group is at distance 0, so its mask is 1. The node with mask 3 shares that bit and
    // passes; the node with mask 2 does not.
    EXPECT_EQ(1, CountCulled(*m_Scene, parameters));
    group->SetEnabled(false);
    group->Reregister();
    // Index 0 differs from -1: a disabled group still holds its renderers and hides them, whereas
    // an unregistered group has let them go.
    EXPECT_EQ(0, group->GetGroupIndex());
    EXPECT_EQ(0, NodeOf(*both).lodGroupIndex);
    EXPECT_EQ(0, CountCulled(*m_Scene, parameters));

    // Deactivation unbinds and zeroes the nodes.
    group->GetGameObject()->Deactivate(kNormalDeactivate);
    EXPECT_EQ(-1, group->GetGroupIndex());
    EXPECT_EQ(nullptr, both->GetLODGroup());
    EXPECT_EQ(0u, NodeOf(*both).lodMask);
}

// Records stay dense: the last one moves into the freed slot. The nodes bound to it must be
// renumbered as well, or they would read the mask of a slot that no longer belongs to their group.
TEST_F(LODGroupTest, RemovingAGroupRenumbersTheLastAndItsNodes)
{
    TestRenderer* a = NewRenderer("a");
    TestRenderer* b = NewRenderer("b");
    TestRenderer* c = NewRenderer("c");
    Renderer::UpdateAllPendingRenderers();
    LODGroup* first = NewGroupObject("first", {{a}});
    NewGroupObject("second", {{b}});
    LODGroup* third = NewGroupObject("third", {{c}});
    // Read before the deactivation, which resets the group's own index to -1.
    const int firstIndex = first->GetGroupIndex();
    const int records = m_Manager->GetRecordCount();
    first->GetGameObject()->Deactivate(kNormalDeactivate);
    EXPECT_EQ(records - 1, m_Manager->GetRecordCount());
    EXPECT_EQ(firstIndex, third->GetGroupIndex());
    EXPECT_EQ(firstIndex, NodeOf(*c).lodGroupIndex);
    EXPECT_EQ(third, m_Manager->GetRecord(firstIndex).group);
}

// The first registration wins. The second group only logs a warning, and the renderer keeps the
// index of its first owner.
TEST_F(LODGroupTest, RendererInTwoGroupsWarnsAndStays)
{
    TestRenderer* shared = NewRenderer("shared");
    Renderer::UpdateAllPendingRenderers();
    LODGroup* owner = NewGroupObject("owner", {{shared}});
    // Capturing starts after the owner has registered, so the single entry must come from the
    // intruder.
    LogCapture capture;
    NewGroupObject("intruder", {{shared}});
    const std::vector<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("Renderer 'shared' is registered with more than one LODGroup ('intruder' and 'owner').",
              entries[0].message);
    // Other mode bits may be set too, so only the warning bit is tested.
    EXPECT_EQ(kLogModeWarning, entries[0].mode & kLogModeWarning);
    EXPECT_EQ(shared->GetInstanceID(), entries[0].objectInstanceID);
    EXPECT_EQ(owner, shared->GetLODGroup());
    EXPECT_EQ(owner->GetGroupIndex(), NodeOf(*shared).lodGroupIndex);
}

TEST_F(LODGroupTest, TransformChangesUpdateTheRecord)
{
    LODGroup* group = NewGroupObject("group", {{}, {}});
    Transform* transform = group->GetGameObject()->QueryComponent<Transform>();
    const int index = group->GetGroupIndex();
    transform->SetPosition(Vector3f(3.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(3.0f, m_Manager->GetRecord(index).worldReferencePoint.x);
    // 1 / 0.5 = 2: the stored distance depends on size and height, and moving the group leaves it
    // alone.
    EXPECT_FLOAT_EQ(2.0f, m_Manager->GetRecord(index).lodDistances[0]);
    // The size follows the largest absolute scale component, here 4 from the y of -4. Distances
    // become 4 / 0.5 = 8 and 4 / 0.25 = 16, and the cull distance is kept squared.
    transform->SetLocalScale(Vector3f(1.0f, -4.0f, 2.0f));
    EXPECT_FLOAT_EQ(8.0f, m_Manager->GetRecord(index).lodDistances[0]);
    EXPECT_FLOAT_EQ(16.0f * 16.0f, m_Manager->GetRecord(index).cullDistanceSquared);
    // Without the scale bit only the point is stored.
    group->SetScreenRelativeTransitionHeight(0.25f);
    group->TransformChanged(kPositionChanged);
    EXPECT_FLOAT_EQ(0.0f, m_Manager->GetRecord(index).fadeDistance);
    // The setter alone does not touch the record; the scale bit makes it recompute distances and
    // fade.
    group->TransformChanged(kScaleChanged);
    EXPECT_GT(m_Manager->GetRecord(index).fadeDistance, 0.0f);
}

TEST_F(LODGroupTest, StoredLevelsBeyondTheEighthAreDroppedAndDestructionUnbinds)
{
    TestRenderer* renderer = NewRenderer("r");
    Renderer::UpdateAllPendingRenderers();
    // Masks are eight bits wide, one per level, so the ninth and tenth lists are dropped and their
    // renderer stays unbound.
    LODGroup* group = NewGroupObject("group", {{}, {}, {}, {}, {}, {}, {}, {}, {renderer}, {renderer}});
    EXPECT_EQ(8, group->GetLODCount());
    EXPECT_EQ(8, m_Manager->GetRecord(group->GetGroupIndex()).lodCount);
    EXPECT_EQ(nullptr, renderer->GetLODGroup());

    LODGroup* holder = NewGroupObject("holder", {{renderer}});
    ASSERT_EQ(holder, renderer->GetLODGroup());
    const int records = m_Manager->GetRecordCount();
    // Destroys the component only and leaves its game object, so the unbinding has to come from
    // the group's own destruction.
    DestroyObjectImmediate(holder);
    EXPECT_EQ(nullptr, renderer->GetLODGroup());
    EXPECT_EQ(records - 1, m_Manager->GetRecordCount());
}

// A destroyed renderer leaves its group's list (the last entry takes its place), so the group's
// later unbinding never reaches it.
TEST_F(LODGroupTest, DestroyedRendererLeavesItsGroupsList)
{
    TestRenderer* first = NewRenderer("first");
    TestRenderer* middle = NewRenderer("middle");
    TestRenderer* last = NewRenderer("last");
    Renderer::UpdateAllPendingRenderers();
    LODGroup* group = NewGroupObject("group", {{first, middle}, {last}});
    // The list runs through the levels in order, finest first.
    ASSERT_EQ((std::vector<Renderer*>{first, middle, last}), group->GetRegisteredRenderers());
    DestroyObjectImmediate(middle->GetGameObject());
    EXPECT_EQ((std::vector<Renderer*>{first, last}), group->GetRegisteredRenderers());
    group->GetGameObject()->Deactivate(kNormalDeactivate);
    EXPECT_TRUE(group->GetRegisteredRenderers().empty());
    EXPECT_EQ(nullptr, first->GetLODGroup());
    EXPECT_EQ(nullptr, last->GetLODGroup());
}

// ResetForOwner fills in three starting levels, from 0.6 down to 0.1, whereas ResetDefaults leaves
// none.
TEST_F(LODGroupTest, ResetsAndSerializedLayout)
{
    LODGroup* group = NewTestObject<LODGroup>();
    m_Loose.push_back(group);
    group->ResetForOwner();
    ASSERT_EQ(3, group->GetLODCount());
    EXPECT_FLOAT_EQ(0.6f, group->GetLODs()[0].screenRelativeHeight);
    EXPECT_FLOAT_EQ(0.1f, group->GetLODs()[2].screenRelativeHeight);
    // Disabled beforehand to show that ResetDefaults does not touch the enabled flag.
    group->SetEnabled(false);
    group->ResetDefaults();
    EXPECT_EQ(0, group->GetLODCount());
    EXPECT_FALSE(group->GetEnabled());
    EXPECT_FLOAT_EQ(1.0f, group->GetSize());
    EXPECT_EQ(-1, group->GetGroupIndex());
}
