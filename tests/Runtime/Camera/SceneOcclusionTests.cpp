/*
 * Checks how a scene combines baked occlusion data with live renderers and portals, using a small
 * data set written by each test. The order of calls matters: register the renderers, set the
 * object and portal arrays, load the data, then call RebuildOcclusion, which binds them together.
 * Static renderers then sit at the node index equal to their static index, with dynamic ones
 * behind them. Culling with and without occlusion shows the effect. With TOVAK_NULL_OCCLUSION_KIT
 * defined none of these tests is built.
 */
#include "Runtime/Camera/SceneTestSupport.h"

#include "Platform/Occlusion/OcclusionDataWriter.h"
#include "Platform/Occlusion/OcclusionKit.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Camera/Scene.h"
#include "TestSupport/LogCapture.h"

#include <algorithm>

#if !defined(TOVAK_NULL_OCCLUSION_KIT)
namespace
{
using Box = OcclusionDataDescription::Box;

// Large enough for a TestRenderer at the same x: BoxAround(5) spans x 4 to 6 and -3 to 3 in y and
// z, and the renderer's extent is (1, 2, 3).
Box BoxAround(float x)
{
    return Box{Vector3f(x - 1.0f, -3.0f, -3.0f), Vector3f(x + 1.0f, 3.0f, 3.0f)};
}

class SceneOcclusionTest : public LevelSceneFixture
{
protected:

    // A renderer meant as a static has to stand where Load puts its box, at x = 5 for the first,
    // 10 for the second and so on.
    TestRenderer* NewRenderer(const char* name, float x)
    {
        Tovak::GameObject* gameObject = CreateGameObject(name, "Transform", "TestRenderer", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        gameObject->QueryComponent<Transform>()->SetPosition(Vector3f(x, 0.0f, 0.0f));
        return gameObject->QueryComponent<TestRenderer>();
    }
    OcclusionPortal* NewPortal(const char* name)
    {
        Tovak::GameObject* gameObject = CreateGameObject(name, "Transform", "OcclusionPortal", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        return gameObject->QueryComponent<OcclusionPortal>();
    }

    // One cell around everything; statics at x = 5, 10, ... with the given user indices; one gate
    // (user index objects + 0) hiding the last static.
    void Load(const std::vector<int>& userIndices, size_t objectCount, bool withGate = true)
    {
        OcclusionDataDescription d;
        OcclusionDataDescription::Cell cell;
        cell.box = Box{Vector3f(-100.0f, -100.0f, -100.0f), Vector3f(100.0f, 100.0f, 100.0f)};
        for (size_t i = 0; i < userIndices.size(); ++i)
        {
            // The user index names an entry of the scene's object array, while the cell below
            // refers to the static by its position in this list.
            d.statics.push_back({userIndices[i], BoxAround(5.0f * static_cast<float>(i + 1))});
            cell.visibleStatics.push_back(static_cast<int>(i));
        }
        cell.visibleCells.push_back(0);
        d.cells.push_back(cell);
        // Gates are numbered after the objects: with two objects the gate has user index 2. Its
        // box spans x 0 to 2, between the viewer and the first static.
        if (withGate)
            d.gates.push_back({static_cast<std::int32_t>(objectCount), BoxAround(1.0f),
                               {static_cast<int>(userIndices.size()) - 1}});
        m_Blob = WriteOcclusionData(d);
        m_Scene->LoadOcclusionData(m_Blob.data(), m_Blob.size());
    }

    // A viewer at the origin looking down +x, the near plane at x = 0 and the far one at 100.
    static CullingParameters Parameters(bool occlusion)
    {
        CullingParameters p;
        Matrix4x4f& m = p.worldToClipMatrix;
        // An orthographic projection: clip z is 0.02 * x - 1, so x = 0 gives -1, x = 30 gives -0.4
        // and x = 100 gives 1. World y and z, scaled by 0.01, become clip x and y, and w is
        // constantly 1.
        for (float& f : m.m_Data)
            f = 0.0f;
        m.Get(0, 1) = 0.01f;
        m.Get(1, 2) = 0.01f;
        m.Get(2, 0) = 0.02f;
        m.Get(2, 3) = -1.0f;
        m.Get(3, 3) = 1.0f;
        p.viewPosition = Vector3f(0.0f, 0.0f, 0.0f);
        p.cullingMask = ~0u;
        p.useOcclusionCulling = occlusion;
        return p;
    }

    // Returns the renderers that got through the cull, sorted by address so that node order does
    // not matter. An expected list with several entries must be sorted the same way.
    std::vector<const BaseRenderer*> Culled(bool occlusion)
    {
        CullingParameters p = Parameters(occlusion);
        std::vector<const BaseRenderer*> seen;
        m_Scene->Cull(
            p,
            [](void* user, const SceneNode& node, const AABB&) {
                static_cast<std::vector<const BaseRenderer*>*>(user)->push_back(node.renderer);
                return 1;
            },
            &seen, nullptr);
        // Cull must not leave a scratch buffer behind in the caller's parameters.
        EXPECT_EQ(nullptr, p.scratchBuffer);
        std::sort(seen.begin(), seen.end());
        return seen;
    }

    std::vector<std::uint8_t> m_Blob;
};
} // namespace

TEST_F(SceneOcclusionTest, RebuildPlacesStaticObjectsAtTheirIndices)
{
    // Created out of order, with the dynamic one in between, so that registration order cannot
    // produce the expected layout by chance.
    TestRenderer* c = NewRenderer("c", 15.0f);
    TestRenderer* dynamic = NewRenderer("dynamic", 30.0f);
    TestRenderer* a = NewRenderer("a", 5.0f);
    TestRenderer* b = NewRenderer("b", 10.0f);
    Renderer::UpdateAllPendingRenderers();
    m_Scene->SetPVSObjectsArray({PPtr<Renderer>(a), PPtr<Renderer>(b), PPtr<Renderer>(c)});
    Load({0, 1, 2}, 3);
    m_Scene->RebuildOcclusion();
    ASSERT_EQ(4, m_Scene->GetNodeCount());
    TestRenderer* order[] = {a, b, c};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(order[i], m_Scene->GetNode(i).renderer) << i;
        EXPECT_EQ(i, m_Scene->GetNode(i).staticObjectIndex);
        EXPECT_EQ(i, order[i]->GetSceneHandle());
    }
    // The dynamic renderer is moved behind the three statics and told its new handle; -1 marks its
    // node as not part of the baked data.
    EXPECT_EQ(3, dynamic->GetSceneHandle());
    EXPECT_EQ(-1, m_Scene->GetNode(3).staticObjectIndex);
    // Gates but no portals: no buffer, so the gate stays closed and hides c.
    EXPECT_TRUE(m_Scene->HasOcclusionQuery());
    EXPECT_FALSE(m_Scene->HasGateStates());
    const std::vector<const BaseRenderer*> expected = [&] {
        std::vector<const BaseRenderer*> v{a, b, dynamic};
        std::sort(v.begin(), v.end());
        return v;
    }();
    EXPECT_EQ(expected, Culled(true));
    // Without occlusion the closed gate has no say, so c comes back as the fourth.
    EXPECT_EQ(4u, Culled(false).size());
}

TEST_F(SceneOcclusionTest, OutOfRangeAndDoublyUsedRenderersGetPlaceholders)
{
    TestRenderer* a = NewRenderer("a", 5.0f);
    Renderer::UpdateAllPendingRenderers();
    m_Scene->SetPVSObjectsArray({PPtr<Renderer>(a)});
    // With one object only index 0 is valid: 99 and -5 are out of range, and the second 0 asks for
    // a renderer that the first static already took. Those three become nodes without a renderer,
    // which keeps node index and static index equal.
    Load({0, 99, 0, -5}, 1, false);
    m_Scene->RebuildOcclusion();
    ASSERT_EQ(4, m_Scene->GetNodeCount());
    EXPECT_EQ(a, m_Scene->GetNode(0).renderer);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(i, m_Scene->GetNode(i).staticObjectIndex);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(nullptr, m_Scene->GetNode(i).renderer);
    EXPECT_EQ(std::vector<const BaseRenderer*>{a}, Culled(true));
}

TEST_F(SceneOcclusionTest, RemovedStaticRendererLeavesAPlaceholder)
{
    TestRenderer* a = NewRenderer("a", 5.0f);
    TestRenderer* b = NewRenderer("b", 10.0f);
    Renderer::UpdateAllPendingRenderers();
    m_Scene->SetPVSObjectsArray({PPtr<Renderer>(a), PPtr<Renderer>(b)});
    Load({0, 1}, 2, false);
    m_Scene->RebuildOcclusion();
    // Removing node 0 outright would shift b away from static index 1, so the node stays and only
    // its renderer is cleared.
    a->SetEnabled(false);
    ASSERT_EQ(2, m_Scene->GetNodeCount());
    EXPECT_EQ(nullptr, m_Scene->GetNode(0).renderer);
    EXPECT_EQ(b, m_Scene->GetNode(1).renderer);
    a->SetEnabled(true);
    Renderer::UpdateAllPendingRenderers();
    // Back in the scene, a is appended after the two static nodes as a dynamic renderer until the
    // next rebuild.
    EXPECT_EQ(2, a->GetSceneHandle());
    EXPECT_EQ(-1, m_Scene->GetNode(2).staticObjectIndex);
    // The next rebuild drops the placeholder and puts a back in place.
    m_Scene->RebuildOcclusion();
    EXPECT_EQ(0, a->GetSceneHandle());
    EXPECT_EQ(2, m_Scene->GetNodeCount());
}

TEST_F(SceneOcclusionTest, PortalsDriveTheirGate)
{
    TestRenderer* a = NewRenderer("a", 5.0f);
    TestRenderer* hidden = NewRenderer("hidden", 10.0f);
    OcclusionPortal* portal = NewPortal("door");
    OcclusionPortal* unbound = NewPortal("loose");
    Renderer::UpdateAllPendingRenderers();
    // Unbound: only the field changes.
    unbound->SetOpen(false);
    EXPECT_FALSE(unbound->GetOpen());
    EXPECT_EQ(-1, unbound->GetPortalIndex());

    m_Scene->SetPVSObjectsArray({PPtr<Renderer>(a), PPtr<Renderer>(hidden)});
    // Entry 0 of this array drives the first gate. The portal left out of it stays unbound, with
    // index -1.
    m_Scene->SetPVSPortalsArray({PPtr<OcclusionPortal>(portal)});
    // Closed before the rebuild, so the gate state of 0 below shows that binding takes over the
    // portal's current state.
    portal->SetOpen(false);
    Load({0, 1}, 2);
    m_Scene->RebuildOcclusion();
    ASSERT_TRUE(m_Scene->HasGateStates());
    EXPECT_EQ(0, portal->GetPortalIndex());
    EXPECT_EQ(0u, m_Scene->GetGateStates()[0]);
    EXPECT_EQ(std::vector<const BaseRenderer*>{a}, Culled(true));

    portal->SetOpen(true);
    EXPECT_EQ(1u, m_Scene->GetGateStates()[0]);
    EXPECT_EQ(2u, Culled(true).size());
    // Closed again first, so that the gate opening on deactivation is a visible change.
    portal->SetOpen(false);
    // An inactive portal opens its gate; reactivation applies "m_Open" again.
    portal->GetGameObject()->Deactivate(kNormalDeactivate);
    EXPECT_EQ(1u, m_Scene->GetGateStates()[0]);
    portal->GetGameObject()->Activate();
    EXPECT_EQ(0u, m_Scene->GetGateStates()[0]);

    LogCapture capture;
    // One portal is bound, so 1 is just past the end and -1 is the index of an unbound portal.
    // Each call logs an error, and the gate staying at 0 shows that neither request to open was
    // written.
    m_Scene->SetPortalOpen(1, true);
    m_Scene->SetPortalOpen(-1, true);
    const std::vector<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ("Invalid portal index", entries[0].message);
    EXPECT_EQ(0u, m_Scene->GetGateStates()[0]);
}

TEST_F(SceneOcclusionTest, StoredDataRoundTripsAndDamagedDataIsKeptButIgnored)
{
    Load({0}, 1);
    ASSERT_NE(nullptr, m_Scene->GetOcclusionData());
    EXPECT_EQ(m_Blob, m_Scene->GetSerializedOcclusionData());

    // Damages a copy, so that m_Blob still holds the valid bytes.
    std::vector<std::uint8_t> damaged = m_Blob;
    damaged[4] = 2; // version
    LogCapture capture;
    m_Scene->LoadOcclusionData(damaged.data(), damaged.size());
    EXPECT_EQ(nullptr, m_Scene->GetOcclusionData());
    ASSERT_EQ(1u, capture.Entries().size());
    EXPECT_EQ("Occlusion data is corrupt and was ignored", capture.Entries()[0].message);
    // The rejected bytes are still returned as stored, although no usable occlusion data exists;
    // the rebuild that follows therefore sets up no query.
    EXPECT_EQ(damaged, m_Scene->GetSerializedOcclusionData());
    m_Scene->RebuildOcclusion();
    EXPECT_FALSE(m_Scene->HasOcclusionQuery());
}
#endif
