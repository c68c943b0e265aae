// The navigation data asset, its height query, the level settings, the crowd manager, the layers
// and off-mesh links, on small generated tile sets.
#include "External/NavLib/Crowd/Source/Crowd.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/NavMesh/CrowdManager.h"
#include "Runtime/NavMesh/HeightMeshQuery.h"
#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/NavMesh/NavMeshLayers.h"
#include "Runtime/NavMesh/NavMeshSettings.h"
#include "Runtime/NavMesh/OffMeshLink.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/RemapTransfer.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Serialize/AfterLoadQueue.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestTempFolder.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/BuilderTerrain.h"
#include "tools/DataBuilder/SerializedFileWriter.h"
#include "tests/External/NavLib/NavMeshFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// A 4 x 4 floor of unit quads at height y, with a connection from quad 0 to quad 15.
std::vector<std::uint8_t> FloorBlob(float y = 0.0f, bool connection = false)
{
    // The grid has 4 x 4 = 16 polygons with indices 0 to 15, all flat at y, so in this fixture a
    // polygon index alone says where a quad lies.
    NavWriterTile tile = NavQuadGridTile(4, 4, 1.0f, 0, 0, y);
    if (connection)
    {
        // The ends are the centres of the first and last quad, (0.5, 0.5) and (3.5, 3.5). The
        // connection comes after the 16 ground quads, so the tests reach it as polygon 16 of tile
        // 0.
        NavWriterOffMeshConnection jump;
        VectorSet(jump.start, 0.5f, y, 0.5f);
        VectorSet(jump.end, 3.5f, y, 3.5f);
        tile.offMeshConnections = {jump};
    }
    return WriteNavMeshTileSet(NavTileSetOf(8.0f, {tile}));
}

// Stands in for the agent component behind a crowd agent.
struct RecordingMember : CrowdMember
{
    // Not owned. AddMember sets it together with the index, because an index means something only
    // in the crowd that gave it out.
    Crowd* crowd = nullptr;
    int index = -1;
    // Counts the calls instead of setting a flag, so a test can tell being told once from being
    // told twice.
    int removed = 0;
    // One entry per call, holding the step it was given. An empty list proves that the crowd
    // manager never reached this member.
    std::vector<float> updates;
    void RemoveFromUpdateLists() override
    {
        ++removed;
        // The member has to leave the crowd itself when it is told. The index is dropped right
        // after, since the slot may go to another agent.
        crowd->RemoveAgent(index);
        index = -1;
    }
    void UpdateState(float dt) override { updates.push_back(dt); }
};

// Each test starts with a crowd manager that has no mesh and therefore no crowd yet. Tests that
// need agents must first hand it a mesh through SetNavMesh or the settings.
class NavMeshAssetTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes up first and goes down last, so the crowd manager only exists
        // while the object system of the base is there.
        GameObjectTest::SetUp();
        CreateCrowdManager();
    }
    void TearDown() override
    {
        // The members on the test's stack are gone: no one is told any more.
        DestroyCrowdManager();
        // A test may end with agents still in the crowd whose members were locals of that test.
        // Destroying the manager before the base teardown means that the destruction of the meshes
        // cannot reach those members.
        GameObjectTest::TearDown();
        // SettingsHandTheirDataToTheCrowd switches the world to playing. Resetting it here keeps
        // that from changing how objects load in the next test.
        SetIsWorldPlaying(false);
    }
    // Runs the same two steps as a load: store the bytes, then build the mesh from them in
    // AfterLoad. The asset is returned even when nothing could be built, so callers that pass
    // empty or damaged bytes get a valid object whose GetNavMesh is null.
    NavMesh* MakeNavMesh(std::vector<std::uint8_t> blob)
    {
        NavMesh* navMesh = Make<NavMesh>();
        navMesh->SetMeshData(std::move(blob));
        navMesh->AfterLoad(0);
        return navMesh;
    }
    // A flat 4 x 4 terrain whose surface lies at y + height.
    TerrainData* FlatTerrain(float height)
    {
        TerrainData* terrain = Make<TerrainData>();
        Heightmap& heightmap = terrain->GetHeightmap();
        heightmap.SetResolution(17);
        // The vertical size of 1 makes a stored sample equal to a height in world units: a sample
        // of 0.5 gives a surface 0.5 above the terrain's position.
        heightmap.SetSize(Vector3f(4.0f, 1.0f, 4.0f));
        // SetHeights is given a 17 x 17 region, so the buffer must hold exactly one sample for
        // each point of the resolution set above.
        const std::vector<float> heights(17 * 17, height);
        heightmap.SetHeights(0, 0, 17, 17, heights.data(), false);
        return terrain;
    }
    // Puts an agent for the member at (x, 0, z) and returns its slot in the crowd. There must
    // already be a crowd, because the pointer from the manager is used unchecked.
    int AddMember(RecordingMember& member, float x, float z)
    {
        Crowd* crowd = GetCrowdManager()->GetCrowd();
        CrowdAgentParams params;
        params.radius = 0.3f;
        params.height = 2.0f;
        params.maxSpeed = 3.5f;
        params.maxAcceleration = 8.0f;
        // The only link from the agent back to the member. It is a bare pointer, so the crowd must
        // not be stepped or given another mesh after the member has gone out of scope.
        params.userData = &member;
        const float pos[3] = {x, 0.0f, z};
        member.crowd = crowd;
        member.index = crowd->AddAgent(pos, params);
        return member.index;
    }
};
} // namespace

// Covers the three outcomes of building: no bytes give no mesh and no log line, good bytes give a
// mesh and a query, and damaged bytes give no mesh and exactly one error.
TEST_F(NavMeshAssetTest, DataBecomesAMeshWithExtentsOrFailsWithOneLine)
{
    LogCapture log;
    NavMesh* empty = MakeNavMesh({});
    EXPECT_EQ(empty->GetNavMesh(), nullptr);
    EXPECT_EQ(empty->GetNavMeshQuery(), nullptr);
    EXPECT_EQ(log.Count(), 0u) << "no data is not an error";

    NavMesh* floor = MakeNavMesh(FloorBlob());
    ASSERT_NE(floor->GetNavMesh(), nullptr);
    ASSERT_NE(floor->GetNavMeshQuery(), nullptr);
    // (walkable radius, walkable height, walkable radius) of tile 0.
    EXPECT_EQ(floor->GetQueryExtents().x, 0.5f);
    EXPECT_EQ(floor->GetQueryExtents().y, 2.0f);
    EXPECT_EQ(floor->GetQueryExtents().z, 0.5f);
    EXPECT_EQ(log.Count(), 0u);

    // Each variant is damaged from the same floor that was just shown to build, so a failure here
    // comes from the damage and not from the fixture.
    for (const NavMalformedTileSet& variant : MakeMalformedNavMeshTileSets(FloorBlob()))
    {
        // A new capture for each variant starts its counts at zero, so one variant that logs twice
        // cannot make up for another that logs nothing.
        LogCapture damaged;
        NavMesh* navMesh = MakeNavMesh(variant.bytes);
        EXPECT_EQ(navMesh->GetNavMesh(), nullptr) << variant.name;
        EXPECT_EQ(damaged.Count("Creating NavMesh failed"), 1u) << variant.name;
        // The total is checked as well as the expected text: a second, different message would
        // pass the line above but fail here.
        EXPECT_EQ(damaged.Count(), 1u) << variant.name;
    }
}

// Two sources compete for a height: the polygon's own surface and the terrains under the probe.
// The steps below vary the asked point, the climb and the terrains to show which source wins and
// what is returned when neither answers.
TEST_F(NavMeshAssetTest, HeightsComeFromTheNearerOfDetailAndTerrain)
{
    // The floor at y = 2; no climb, so the probe is the asked point.
    NavMesh* floor = MakeNavMesh(FloorBlob(2.0f));
    const NavMeshQuery* query = floor->GetNavMeshQuery();
    // Polygon 5 is the second quad of the second row, covering 1 to 2 on both axes, so it holds
    // the point (1.5, 1.5) used below.
    const PolyRef quad = NavPolyRefAt(*floor->GetNavMesh(), 0, 0, 5);
    std::vector<HeightmapData> heightmaps(1);
    heightmaps[0].terrainData = PPtr<TerrainData>(FlatTerrain(0.0f));
    HeightMeshQuery heights;
    heights.Init(query, &heightmaps, 0.0f);
    float h = -1.0f;
    // The floor lies at 2 and the terrain at 0, so a point at 1.0 is exactly 1.0 from both. This
    // pins down the tie.
    const float between[3] = {1.5f, 1.0f, 1.5f};
    EXPECT_EQ(heights.GetHeight(quad, between, &h), kNavSuccess);
    EXPECT_EQ(h, 0.0f) << "equally far: the terrain";
    // At 1.5 the floor is 0.5 away and the terrain 1.5, so the floor's height is the one returned.
    const float nearDetail[3] = {1.5f, 1.5f, 1.5f};
    EXPECT_EQ(heights.GetHeight(quad, nearDetail, &h), kNavSuccess);
    EXPECT_EQ(h, 2.0f);

    // Two overlapping terrains below the probe: the higher; one above the probe is ignored.
    heightmaps.resize(3);
    heightmaps[1].terrainData = PPtr<TerrainData>(FlatTerrain(0.5f));
    heightmaps[2].terrainData = PPtr<TerrainData>(FlatTerrain(0.5f));
    heightmaps[2].position = Vector3f(0.0f, 0.8f, 0.0f);
    heights.Init(query, &heightmaps, 0.9f);
    // The offset is the climb with a twentieth added: 0.9 x 1.05 = 0.945. With the climb of 0 used
    // earlier it was 0, which is why the probe was the asked point itself.
    EXPECT_FLOAT_EQ(heights.GetProbeOffset(), 0.945f);
    // The probe is raised to 0.2 + 0.945 = 1.145. The surfaces at 0 and 0.5 lie below it, and the
    // higher of them is taken although the asked point is nearer to 0.
    const float low[3] = {1.0f, 0.2f, 1.0f};
    // Reference 0 names no polygon, so the floor at 2 takes no part and the terrains alone decide.
    EXPECT_EQ(heights.GetHeight(0, low, &h), kNavSuccess);
    EXPECT_FLOAT_EQ(h, 0.5f) << "the one at 1.3 lies above the probe at 1.145";

    // Outside every terrain and no polygon: the asked height and a failure. Terrains without
    // extent, and entries that are no terrain, are skipped.
    TerrainData* flatline = FlatTerrain(0.5f);
    flatline->GetHeightmap().SetSize(Vector3f(0.0f, 1.0f, 4.0f));
    std::vector<HeightmapData> odd(2);
    odd[0].terrainData = PPtr<TerrainData>(flatline);
    odd[1].terrainData = PPtr<TerrainData>(reinterpret_cast<TerrainData*>(floor));
    heights.Init(query, &odd, 0.9f);
    // A point at 7 is far from every surface in this test, so getting 7 back can only mean that
    // the asked height was passed through.
    const float outside[3] = {0.0f, 7.0f, 0.0f};
    EXPECT_EQ(heights.GetHeight(0, outside, &h), kNavFailure);
    EXPECT_EQ(h, 7.0f);
    heights.Init(query, &heightmaps, 0.9f);
    // (9, 9) lies outside the 4 x 4 terrains and outside quad 5. Even a valid polygon reference
    // then ends in failure, with the asked height still written.
    const float beyond[3] = {9.0f, 7.0f, 9.0f};
    EXPECT_EQ(heights.GetHeight(quad, beyond, &h), kNavFailure);
    EXPECT_EQ(h, 7.0f);
}

// Follows one manager through its life: no mesh, a first mesh, stepping, a cost change, the same
// mesh again, another mesh, and the loss of the mesh. The order matters, as each step starts from
// the state the one before left behind.
TEST_F(NavMeshAssetTest, TheCrowdManagerFollowsTheMeshItIsGiven)
{
    CrowdManager& manager = *GetCrowdManager();
    manager.UpdateWithDeltaTime(1.0f / 30.0f);
    EXPECT_EQ(manager.GetCrowd(), nullptr) << "no settings: nothing to step";

    NavMesh* first = MakeNavMesh(FloorBlob(0.0f, true));
    TiledNavMesh* mesh = first->GetNavMesh();
    const PolyRef connection = NavPolyRefAt(*mesh, 0, 0, 16);
    // Switched off before the manager sees the mesh, so the active flag read below can only come
    // from SetNavMesh resetting the connection.
    ASSERT_EQ(mesh->SetOffMeshConnectionActive(connection, false), kNavSuccess);
    manager.SetNavMesh(mesh, nullptr);
    ASSERT_NE(manager.GetCrowd(), nullptr);
    EXPECT_EQ(manager.GetNavMesh(), mesh);
    EXPECT_EQ(manager.GetCrowd()->GetMaxAgentRadius(), 5.0f);
    std::uint16_t flags = 0;
    mesh->GetOffMeshConnectionFlags(connection, &flags);
    EXPECT_EQ(flags, kOffMeshActive) << "every connection starts active and free";
    // Avoidance sets 1 to 4: set 0 with other adaptive patterns.
    const std::uint8_t patterns[5][3] = {{7, 3, 3}, {5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    // Row i holds the divisions, rings and depth expected of set i; rows 0 and 4 are the same.
    // Comparing the whole struct also checks that the fields not set here keep their constructed
    // defaults.
    for (int i = 0; i <= 4; ++i)
    {
        ObstacleAvoidanceParams expected;
        expected.adaptiveDivs = patterns[i][0];
        expected.adaptiveRings = patterns[i][1];
        expected.adaptiveDepth = patterns[i][2];
        EXPECT_EQ(std::memcmp(manager.GetCrowd()->GetObstacleAvoidanceParams(i), &expected, sizeof(expected)), 0) << i;
    }
    EXPECT_EQ(manager.GetNavMeshQuery()->GetAttachedNavMesh(), mesh);

    RecordingMember member;
    // Slot 0 shows that the crowd was empty. The checks further down address the agent by this
    // index.
    ASSERT_EQ(AddMember(member, 0.5f, 0.5f), 0);
    // No time: nothing steps and no member hears of it.
    manager.UpdateWithDeltaTime(0.0f);
    EXPECT_TRUE(member.updates.empty());
    manager.UpdateWithDeltaTime(0.25f);
    // A single entry proves two things: the zero step before it was not passed on, and the 0.25
    // arrived whole rather than cut into smaller steps.
    EXPECT_EQ(member.updates, std::vector<float>{0.25f});

    // An unchanged layer cost leaves the path alone; a changed one makes it stale.
    const std::uint32_t stamp = manager.GetCrowd()->GetAgent(0)->corridor.GetStamp();
    // The agent's filter already holds 1.0 for layer 3, so this call must be recognised as no
    // change. Otherwise each repeated assignment would force the agents to plan their paths again.
    manager.UpdateLayerCost(3, 1.0f);
    EXPECT_EQ(manager.GetCrowd()->GetAgent(0)->corridor.GetStamp(), stamp);
    manager.UpdateLayerCost(3, 4.0f);
    EXPECT_EQ(manager.GetCrowd()->GetAgent(0)->corridor.GetStamp(), 0u);
    EXPECT_EQ(manager.GetCrowd()->GetEditableAgentFilter(0)->GetAreaCost(3), 4.0f);

    // The same mesh again: members told, crowd rebuilt empty.
    manager.SetNavMesh(mesh, nullptr);
    EXPECT_EQ(member.removed, 1);
    // The count is of slots and not of agents in use: it is 4 although the crowd has just been
    // emptied. Whether a slot is taken shows only in its active flag.
    EXPECT_EQ(manager.GetCrowd()->GetAgentCount(), 4);
    EXPECT_FALSE(manager.GetCrowd()->GetAgent(0)->active);

    // Another mesh while members stand in the crowd: they are told too.
    RecordingMember kept;
    // Slot 0 is handed out again, which confirms that the rebuilt crowd kept nothing of the
    // earlier agent.
    ASSERT_EQ(AddMember(kept, 1.5f, 1.5f), 0);
    NavMesh* second = MakeNavMesh(FloorBlob());
    manager.SetNavMesh(second->GetNavMesh(), nullptr);
    EXPECT_EQ(kept.removed, 1);
    EXPECT_EQ(manager.GetNavMesh(), second->GetNavMesh());

    // The asset going away takes the crowd's mesh with it.
    RecordingMember last;
    ASSERT_EQ(AddMember(last, 1.5f, 1.5f), 0);
    // The asset has to detach the crowd before its mesh goes, or the manager would keep a pointer
    // to a destroyed mesh. The member hears of it just as it does when the mesh is swapped.
    second->DestroyNavMeshData();
    EXPECT_EQ(last.removed, 1);
    EXPECT_EQ(manager.GetNavMesh(), nullptr);
    // Stepping and clearing must both work on a manager that has already lost its mesh. After the
    // explicit clear the query is gone too.
    manager.UpdateWithDeltaTime(0.25f);
    manager.SetNavMesh(nullptr, nullptr);
    EXPECT_EQ(manager.GetNavMeshQuery(), nullptr);
}

// The settings carry the asset's mesh to the crowd manager when they load. The test checks when
// they do so, and that the result does not depend on whether the settings or the asset load first.
TEST_F(NavMeshAssetTest, SettingsHandTheirDataToTheCrowd)
{
    NavMeshSettings* settings = Make<NavMeshSettings>();
    EXPECT_EQ(settings->SetOffMeshLinkActivated(1, false), 0u) << "no data: nothing to change";
    NavMesh* navMesh = Make<NavMesh>();
    // The bytes are stored but AfterLoad is not called on the asset, so there is no mesh yet when
    // the settings load.
    navMesh->SetMeshData(FloorBlob());
    settings->SetNavMesh(navMesh);

    // Created while playing: nothing happens.
    SetIsWorldPlaying(true);
    settings->AfterLoad(0);
    EXPECT_EQ(GetCrowdManager()->GetCrowd(), nullptr);
    // Loaded before the asset's own after-load: the settings build its mesh, which the asset keeps.
    settings->AfterLoad(1);
    TiledNavMesh* mesh = navMesh->GetNavMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(GetCrowdManager()->GetNavMesh(), mesh);
    // The asset must notice that its mesh exists already. Building a second one would part it from
    // the mesh that the crowd is using, so both pointers are checked again afterwards.
    navMesh->AfterLoad(1);
    EXPECT_EQ(navMesh->GetNavMesh(), mesh);
    EXPECT_EQ(GetCrowdManager()->GetNavMesh(), mesh);

    // Without data the crowd is cleared.
    settings->SetNavMesh(nullptr);
    settings->AfterLoad(1);
    EXPECT_EQ(GetCrowdManager()->GetNavMesh(), nullptr);
}

// Checks the layer table from three sides: lookup by name and index, passing a changed cost on to
// the agents, and the layout in which the layers are stored.
TEST_F(NavMeshAssetTest, LayersNameCostAndReachTheCrowd)
{
    NavMeshLayers* layers = Make<NavMeshLayers>();
    EXPECT_EQ(layers->GetLayer(0).name, "") << "construction leaves names empty";
    layers->ResetDefaults();
    EXPECT_EQ(layers->GetNavMeshLayerFromName("Jump"), 2);
    // The lookup is case sensitive, and a name that is not found gives -1 rather than a default
    // layer.
    EXPECT_EQ(layers->GetNavMeshLayerFromName("jump"), -1);
    EXPECT_EQ(layers->GetNavMeshLayerFromName("Not Walkable"), 1);
    EXPECT_EQ(layers->GetNavMeshLayerFromName(""), 3);
    EXPECT_EQ(layers->GetLayerCost(2), 2.0f);
    // The valid indices are 0 to 31, so these are the nearest bad values on either side.
    for (int bad : {32, -1})
    {
        LogCapture log;
        EXPECT_EQ(layers->GetLayerCost(bad), 0.0f);
        layers->SetLayerCost(bad, 5.0f);
        // One message comes from the getter and one from the setter, so both check the index. The
        // getter also falls back to a cost of 0.
        EXPECT_EQ(log.Count("Index out of bounds"), 2u) << bad;
    }

    // A cost change reaches the agents whose filter differs.
    NavMesh* navMesh = MakeNavMesh(FloorBlob());
    GetCrowdManager()->SetNavMesh(navMesh->GetNavMesh(), nullptr);
    RecordingMember member;
    ASSERT_EQ(AddMember(member, 0.5f, 0.5f), 0);
    // Layer 0 costs 1.0 already, so the agent's corridor must keep its stamp.
    layers->SetLayerCost(0, 1.0f);
    EXPECT_NE(GetCrowdManager()->GetCrowd()->GetAgent(0)->corridor.GetStamp(), 0u) << "unchanged";
    layers->SetLayerCost(0, 3.0f);
    EXPECT_EQ(layers->GetLayerCost(0), 3.0f);
    // The cost is held in two places, the layer table and each agent's filter. The setter has to
    // update both, or agents would go on planning with the old cost.
    EXPECT_EQ(GetCrowdManager()->GetCrowd()->GetEditableAgentFilter(0)->GetAreaCost(0), 3.0f);

    // Records by layer, with the edit types as type-tree meta flags.
    TypeTree tree;
    TypeTreeTransfer transfer(tree, 0, layers, sizeof(NavMeshLayers));
    layers->TransferTypeTree(transfer);
    const std::string names[] = {"Built-in Layer 0", "Built-in Layer 1", "Built-in Layer 2", "User Layer 0"};
    // Both arrays run parallel to the names. All three built-in names carry the flag, but only
    // Built-in Layer 1, found above as "Not Walkable", carries it on its cost; the first user
    // layer has neither.
    const int nameFlags[] = {16, 16, 16, 0}, costFlags[] = {0, 16, 0, 0};
    for (int i = 0; i < 4; ++i)
    {
        const TypeTree* record = nullptr;
        for (const TypeTree& child : tree.m_Children)
            if (child.m_Name == names[i])
                record = &child;
        // Stops the test here when no child has the name, because the record is dereferenced in
        // the lines that follow.
        ASSERT_NE(record, nullptr) << names[i];
        EXPECT_EQ(record->m_Type, "NavMeshLayerData");
        ASSERT_EQ(record->m_Children.size(), 3u);
        auto at = record->m_Children.begin();
        EXPECT_EQ(at->m_Name, "name");
        // Only the low byte is compared, so other bits in the meta flag do not matter here.
        EXPECT_EQ(at->m_MetaFlag & 0xFF, nameFlags[i]) << names[i];
        ++at;
        EXPECT_EQ(at->m_Type, "float");
        EXPECT_EQ(at->m_MetaFlag & 0xFF, costFlags[i]) << names[i];
        ++at;
        EXPECT_EQ(at->m_Type, "int");
        EXPECT_EQ(at->m_MetaFlag & 0xFF, 17);
    }
    int users = 0;
    for (const TypeTree& child : tree.m_Children)
        users += child.m_Name.rfind("User Layer ", 0) == 0;
    // With the three built-in layers this makes 29 + 3 = 32, which matches the index range checked
    // above.
    EXPECT_EQ(users, 29);
}

// A link keeps its own settings and mirrors them into one connection of the mesh. The test covers
// a link without a mesh, one that was not baked, and a baked one that claims its connection,
// changes it and restores it.
TEST_F(NavMeshAssetTest, OffMeshLinksClaimAndForwardTheirConnection)
{
    OffMeshLink* link = Make<OffMeshLink>();
    EXPECT_FALSE(link->GetOccupied()) << "no navigation data";
    // Without navigation data there is no connection to write to, yet the link must keep the
    // value, negative or not.
    link->SetCostOverride(-5.0f);
    EXPECT_EQ(link->GetCostOverride(), -5.0f);

    NavMeshSettings* settings = Make<NavMeshSettings>();
    // A link finds the mesh through the level's settings in this slot, so the slot must be filled
    // before any link loads.
    SetManagerInContext(kNavMeshSettings, settings);
    NavMesh* navMesh = MakeNavMesh(FloorBlob(0.0f, true));
    settings->SetNavMesh(navMesh);
    settings->AfterLoad(1);
    TiledNavMesh* mesh = navMesh->GetNavMesh();
    const PolyRef connection = NavPolyRefAt(*mesh, 0, 0, 16);

    // Not baked: the mesh is not touched.
    const std::uint32_t counter = mesh->GetChangeCounter();
    link->AfterLoad(1);
    EXPECT_EQ(mesh->GetChangeCounter(), counter);

    OffMeshLink* baked = Make<OffMeshLink>();
    baked->SetNavPolyRef(connection);
    baked->AfterLoad(1);
    std::uint32_t id = 0;
    ASSERT_EQ(mesh->GetOffMeshConnectionUserId(connection, &id), kNavSuccess);
    // The connection stores its owner as an unsigned number while instance IDs are signed, so the
    // value is cast back before comparing.
    EXPECT_EQ(static_cast<int>(id), baked->GetInstanceID());
    const std::uint32_t claimed = mesh->GetChangeCounter();
    // A new link is already activated, so this sets the value it has. Touching the mesh anyway
    // would raise the change counter for nothing.
    baked->SetActivated(true);
    EXPECT_EQ(mesh->GetChangeCounter(), claimed) << "no change, no mesh call";
    baked->SetActivated(false);
    std::uint16_t flags = 0;
    mesh->GetOffMeshConnectionFlags(connection, &flags);
    EXPECT_EQ(flags & kOffMeshActive, 0);
    baked->SetCostOverride(-5.0f);
    EXPECT_EQ(baked->GetCostOverride(), -5.0f);
    // The link and the mesh differ on purpose here: the link returns the -5 it was given, while
    // the connection holds -1 in place of a negative cost.
    EXPECT_EQ(mesh->GetOffMeshConnectionByRef(connection)->costOverride, -1.0f);
    EXPECT_FALSE(baked->GetOccupied());
    // Set on the mesh directly and not through the link, which shows that the link reads occupancy
    // from the connection and keeps no copy.
    mesh->SetOffMeshConnectionOccupied(connection, true);
    EXPECT_TRUE(baked->GetOccupied());
    // A rebuilt crowd resets the connection; the link pushes its state again when it loads.
    GetCrowdManager()->SetNavMesh(mesh, nullptr);
    mesh->GetOffMeshConnectionFlags(connection, &flags);
    // The whole value is compared: the reset switched the connection on again and also cleared the
    // occupied state set above.
    EXPECT_EQ(flags, kOffMeshActive);
    baked->AfterLoad(1);
    mesh->GetOffMeshConnectionFlags(connection, &flags);
    EXPECT_EQ(flags & kOffMeshActive, 0);
    // The settings belong to this test, so the slot is emptied to keep later tests from finding
    // them.
    SetManagerInContext(kNavMeshSettings, nullptr);
}

TEST_F(NavMeshAssetTest, PathAndPointQueries)
{
    // Quads 0 .. 3 of a row, and quad 15 apart from them (no shared edge).
    NavWriterTile tile = NavQuadGridTile(4, 4, 1.0f, 0, 0);
    NavWriterTile island = NavQuadGridTile(1, 1, 1.0f, 6.0f, 6.0f);
    // Keeps only the first row, which covers x from 0 to 4 and z from 0 to 1. The vertices are not
    // trimmed, so the indices of the remaining quads stay valid.
    tile.polys.resize(4);
    // Three coordinates make one vertex, so this is the index the island's first vertex will get.
    // It must be read before the insert, or the shifted indices would point past the island's own
    // vertices.
    const std::uint16_t base = static_cast<std::uint16_t>(tile.verts.size() / 3);
    tile.verts.insert(tile.verts.end(), island.verts.begin(), island.verts.end());
    NavWriterPolygon apart = island.polys[0];
    for (std::uint16_t& v : apart.verts)
        v = static_cast<std::uint16_t>(v + base);
    tile.polys.push_back(apart);
    NavMesh* navMesh = MakeNavMesh(WriteNavMeshTileSet(NavTileSetOf(8.0f, {tile})));
    ASSERT_NE(navMesh->GetNavMesh(), nullptr);
    const QueryFilter filter;

    NavMeshPath path;
    // Both points lie in quad 0, so the path is that one polygon.
    EXPECT_EQ(navMesh->CalculatePolygonPath(Vector3f(0.2f, 0, 0.5f), Vector3f(0.8f, 0, 0.5f), filter, path), 1);
    EXPECT_EQ(path.status, NavMeshPath::kPathComplete);
    // The search gets as far as the end of the row, quads 0, 1, 2 and 3, and returns those 4
    // polygons as a partial path.
    EXPECT_EQ(navMesh->CalculatePolygonPath(Vector3f(0.5f, 0, 0.5f), Vector3f(6.5f, 0, 6.5f), filter, path), 4);
    EXPECT_EQ(path.status, NavMeshPath::kPathPartial) << "the island cannot be reached";
    // The path remembers the state of the mesh it was computed on, so a later change of the mesh
    // can be told from its stamp.
    EXPECT_EQ(path.stamp, navMesh->GetNavMesh()->GetChangeCounter());
    Vector3f corners[8];
    EXPECT_GT(navMesh->CalculatePathCorners(path, corners, 6), 0);
    NavMeshPath empty;
    EXPECT_EQ(navMesh->CalculatePathCorners(empty, corners, 6), 0);

    NavMeshHit hit{};
    EXPECT_TRUE(navMesh->SamplePosition(Vector3f(1.5f, 0, 0.5f), hit, filter, 0.0f)) << "exactly on the mesh";
    EXPECT_EQ(hit.distance, 0.0f);
    EXPECT_EQ(hit.mask, 1);
    // Inside the cube (0.9 a side) but 1.27 away: not found.
    EXPECT_FALSE(navMesh->SamplePosition(Vector3f(1.5f, 0.9f, 1.9f), hit, filter, 0.9f));
    EXPECT_EQ(hit.position.x, std::numeric_limits<float>::infinity());
    EXPECT_EQ(hit.distance, std::numeric_limits<float>::infinity());
    EXPECT_EQ(hit.hit, 0);

    // A ray along the row reaches its end; one leaving it is blocked at the edge.
    EXPECT_FALSE(navMesh->Raycast(Vector3f(0.5f, 0, 0.5f), Vector3f(3.5f, 0, 0.5f), hit, filter));
    EXPECT_EQ(hit.mask, 0);
    EXPECT_FLOAT_EQ(hit.distance, 3.0f);
    EXPECT_TRUE(navMesh->Raycast(Vector3f(0.5f, 0, 0.5f), Vector3f(0.5f, 0, 3.5f), hit, filter));
    EXPECT_NEAR(hit.position.z, 1.0f, 1e-4f);
    // The row's border at z = 0 is 0.4 away and the one at z = 1 is 0.6 away. Edges shared by two
    // quads do not count as borders.
    EXPECT_TRUE(navMesh->DistanceToEdge(Vector3f(1.5f, 0, 0.4f), hit, filter));
    EXPECT_NEAR(hit.distance, 0.4f, 1e-4f);

    // Without a mesh: nothing found, outputs untouched.
    NavMesh* none = MakeNavMesh({});
    NavMeshHit untouched{};
    // A marker value: if either query wrote to the record, the 7 would be gone. This differs from
    // a miss on an existing mesh, which fills in infinity.
    untouched.distance = 7.0f;
    EXPECT_FALSE(none->SamplePosition(Vector3f(0, 0, 0), untouched, filter, 1.0f));
    EXPECT_FALSE(none->Raycast(Vector3f(0, 0, 0), Vector3f(1, 0, 0), untouched, filter));
    EXPECT_EQ(untouched.distance, 7.0f);
    NavMeshPath fresh;
    EXPECT_EQ(none->CalculatePolygonPath(Vector3f(0, 0, 0), Vector3f(1, 0, 0), filter, fresh), 0);
    EXPECT_EQ(fresh.status, NavMeshPath::kPathInvalid);
}

namespace
{
// Names and types of a node's children, in order.
std::vector<std::pair<std::string, std::string>> NavFieldsOf(const TypeTree& node)
{
    // Takes the direct children only and keeps their order, because the order of the fields is
    // part of the stored layout.
    std::vector<std::pair<std::string, std::string>> fields;
    for (const TypeTree& child : node.m_Children)
        fields.emplace_back(child.m_Name, child.m_Type);
    return fields;
}

// Notes each reference an object reports and hands the same ID back, so the remap pass leaves the
// object as it was.
struct NavRemapRecorder : GenerateIDFunctor
{
    std::vector<int> seen;
    int GenerateInstanceID(int instanceID, int) override
    {
        // Null references are noted too, as 0, so the expected lists below must include them in
        // their place.
        seen.push_back(instanceID);
        return instanceID;
    }
};

// Builds the tree by running the object's own transfer function, so the layout checked is the one
// that the class itself describes.
template <class T>
TypeTree NavTypeTreeOf(T& object)
{
    TypeTree tree;
    TypeTreeTransfer transfer(tree, 0, &object, static_cast<int>(sizeof(T)));
    object.TransferTypeTree(transfer);
    return tree;
}
} // namespace

// Pins the stored layout of the three classes and the references they report. A renamed, moved or
// retyped field would fail here before it made existing data unreadable.
TEST_F(NavMeshAssetTest, LayoutsAndReferencesOfTheStoredClasses)
{
    using F = std::vector<std::pair<std::string, std::string>>;
    NavMesh* navMesh = Make<NavMesh>();
    // The first entry keeps no terrain and the second gets one, so the reference list must show a
    // 0 followed by the terrain's ID.
    navMesh->GetHeightmaps().resize(2);
    TerrainData* terrain = FlatTerrain(0.0f);
    navMesh->GetHeightmaps()[1].terrainData = PPtr<TerrainData>(terrain);
    const TypeTree asset = NavTypeTreeOf(*navMesh);
    EXPECT_EQ(asset.m_Type, "NavMesh");
    EXPECT_EQ(NavFieldsOf(asset), (F{{"m_Name", "string"}, {"m_MeshData", "vector"}, {"m_Heightmaps", "vector"}}));
    EXPECT_NE(TypeTree::FindChildByPath(asset, "m_MeshData")->m_MetaFlag & kAlignBytesFlag, 0);
    EXPECT_EQ(NavFieldsOf(*TypeTree::FindChildByPath(asset, "m_Heightmaps.Array.data")),
              (F{{"position", "Vector3f"}, {"terrainData", "PPtr<TerrainData>"}}));
    NavRemapRecorder assetRefs;
    RemapTransfer assetRemap(assetRefs, false);
    navMesh->TransferRemap(assetRemap);
    EXPECT_EQ(assetRefs.seen, (std::vector<int>{0, terrain->GetInstanceID()}));

    NavMeshSettings* settings = Make<NavMeshSettings>();
    const TypeTree level = NavTypeTreeOf(*settings);
    EXPECT_EQ(NavFieldsOf(level), (F{{"m_NavMesh", "PPtr<NavMesh>"}}));
    EXPECT_EQ(NavFieldsOf(*TypeTree::FindChildByPath(level, "m_NavMesh")),
              (F{{"m_FileID", "SInt32"}, {"m_PathID", "SInt32"}}));

    // The link sits on a real game object so that its owner reference is not null. The end is left
    // unset on purpose, which gives the trailing 0 in the expected list.
    GameObject* owner = MakeGameObject("Link");
    OffMeshLink* link = Attach<OffMeshLink>(*owner);
    Transform* start = Make<Transform>();
    link->SetStart(start);
    const TypeTree component = NavTypeTreeOf(*link);
    EXPECT_EQ(NavFieldsOf(component),
              (F{{"m_GameObject", "PPtr<GameObject>"}, {"m_Start", "PPtr<Transform>"}, {"m_End", "PPtr<Transform>"},
                 {"m_NavPolyRef", "unsigned int"}, {"m_CostOverride", "float"}, {"m_BiDirectional", "bool"},
                 {"m_Activated", "bool"}}));
    EXPECT_EQ(TypeTree::FindChildByPath(component, "m_NavPolyRef")->m_MetaFlag & 0xFF, 1);
    EXPECT_NE(TypeTree::FindChildByPath(component, "m_CostOverride")->m_MetaFlag & kAlignBytesFlag, 0);
    NavRemapRecorder linkRefs;
    RemapTransfer linkRemap(linkRefs, false);
    link->TransferRemap(linkRemap);
    EXPECT_EQ(linkRefs.seen, (std::vector<int>{owner->GetInstanceID(), start->GetInstanceID(), 0}));
}

namespace
{
// Reads every object of a file and awakens them as a level load does: the level's settings take
// their manager slot between extraction and awakening.
std::vector<int> LoadAndAwaken(PersistentManager& manager, const std::string& path)
{
    std::vector<int> localIDs, instanceIDs;
    EXPECT_EQ(manager.LoadWholeFileThreaded(path, localIDs, instanceIDs, -1, true, nullptr), 0);
    AfterLoadQueue queue;
    // After this step the objects can be found by instance ID but have not been awakened, which is
    // the gap the settings need.
    manager.ExtractThreadedObjects(queue);
    for (int id : instanceIDs)
        if (auto* settings = dynamic_cast<NavMeshSettings*>(FindObjectByInstanceId(id)))
            SetManagerInContext(kNavMeshSettings, settings);
    // Links look up the mesh through the settings slot when they awaken, so the slot has to be
    // filled by now. A file that holds no settings leaves the slot as it was.
    manager.AwakeExtractedObjects(queue);
    return instanceIDs;
}
} // namespace

// The settings awakened before the asset they name (a lower ID in the same file), and the asset in
// a shared-assets file read first: either way the crowd ends on the asset's mesh and the link has
// claimed its connection.
TEST_F(NavMeshAssetTest, TheCrowdGetsTheMeshWhicheverIsAwakenedFirst)
{
    const std::vector<std::uint8_t> blob = FloorBlob(0.0f, true);
    PolyRef connection = 0;
    {
        NavMesh* probe = MakeNavMesh(blob);
        // The reference is needed before the files are written. It also fits the loaded mesh,
        // since both are built from the same bytes.
        connection = NavPolyRefAt(*probe->GetNavMesh(), 0, 0, 16);
        probe->DestroyNavMeshData();
    }
    for (const bool shared : {false, true})
    {
        SCOPED_TRACE(shared ? "asset in the shared assets" : "asset in the scene file");
        // A new folder for each round keeps the files of the first from being picked up in the
        // second.
        TestTempFolder folder;
        const std::string scenePath = folder.Join("level0");
        const std::string sharedPath = folder.Join("sharedassets0.assets");
        {
            NavMeshSettings* settings = Make<NavMeshSettings>();
            GameObject* owner = MakeGameObject("Link");
            Transform* transform = Attach<Transform>(*owner);
            OffMeshLink* link = Attach<OffMeshLink>(*owner);
            link->SetNavPolyRef(connection);
            NavMesh* navMesh = Make<NavMesh>();
            navMesh->SetMeshData(blob);
            settings->SetNavMesh(navMesh);
            // One store serves both files, and the shared file is built first, so the scene can
            // refer to an asset that lies outside it.
            BuilderObjectStore store;
            // The settings come first and the asset, when it belongs to the scene, is added last.
            // This gives the settings the lower ID, which is checked after loading.
            std::vector<Object*> scene = {settings, owner, transform, link};
            if (shared)
            {
                EXPECT_TRUE(SerializedFileWriter::WriteFile(sharedPath, BuildTerrainDataFile({navMesh}, sharedPath, &store)));
            }
            else
            {
                scene.push_back(navMesh);
            }
            ASSERT_TRUE(SerializedFileWriter::WriteFile(scenePath, BuildTerrainDataFile(scene, scenePath, &store)));
        }

        PathNamePersistentManager manager(2);
        std::vector<int> loaded;
        // Reading the shared file first awakens the asset before the settings, the reverse of the
        // round with a single file.
        if (shared)
        {
            loaded = LoadAndAwaken(manager, sharedPath);
        }
        const std::vector<int> level = LoadAndAwaken(manager, scenePath);
        loaded.insert(loaded.end(), level.begin(), level.end());
        // From here on these names mean the loaded objects, which are separate from the ones the
        // files were written from.
        NavMeshSettings* settings = GetNavMeshSettings();
        ASSERT_NE(settings, nullptr);
        NavMesh* navMesh = settings->GetNavMesh();
        ASSERT_NE(navMesh, nullptr);
        if (!shared)
        {
            EXPECT_GT(navMesh->GetInstanceID(), settings->GetInstanceID()) << "the settings wake first";
        }
        ASSERT_NE(navMesh->GetNavMesh(), nullptr);
        EXPECT_EQ(GetCrowdManager()->GetNavMesh(), navMesh->GetNavMesh());
        OffMeshLink* link = nullptr;
        for (int id : loaded)
            if (auto* found = dynamic_cast<OffMeshLink*>(FindObjectByInstanceId(id)))
                link = found;
        ASSERT_NE(link, nullptr);
        std::uint32_t userID = 0;
        // The stored user ID must be the loaded link's own instance ID, which proves that the link
        // claimed the connection when it awakened and did not bring an old ID from the file.
        ASSERT_EQ(navMesh->GetNavMesh()->GetOffMeshConnectionUserId(connection, &userID), kNavSuccess);
        EXPECT_EQ(static_cast<int>(userID), link->GetInstanceID());
        RecordingMember member;
        EXPECT_EQ(AddMember(member, 1.5f, 1.5f), 0) << "the crowd walks on the asset's mesh";
        GetCrowdManager()->UpdateWithDeltaTime(0.1f);
        EXPECT_EQ(member.updates.size(), 1u);

        // Clears the crowd while the member is still in scope, as it is told of the removal, and
        // before the asset that owns the mesh is destroyed.
        GetCrowdManager()->SetNavMesh(nullptr, nullptr);
        // Empties the slot before the settings are destroyed below, so it does not keep naming an
        // object that is gone.
        SetManagerInContext(kNavMeshSettings, nullptr);
        // Gone before the manager that loaded them.
        for (const bool components : {true, false})
            for (int id : loaded)
                if (Object* object = FindObjectByInstanceId(id))
                    if (object->IsDerivedFrom(Component::GetClassIDStatic()) == components)
                        DestroySingleObject(object);
    }
}
