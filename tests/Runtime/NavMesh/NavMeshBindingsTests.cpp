// The navigation scripting API through the managed classes of TovakEngine.dll: the binding
// tables against the managed externs, answers without navigation data, path corners, dead
// wrappers and the records the engine writes.
#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Classes/RegisterAllInternalCalls.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/ExportGenerated/NavMeshBindings.h"
#include "Runtime/NavMesh/CrowdManager.h"
#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/NavMesh/NavMeshAgent.h"
#include "Runtime/NavMesh/NavMeshSettings.h"
#include "Runtime/NavMesh/OffMeshLink.h"
#include "TestSupport/FreshProcess.h"
#include "tests/External/NavLib/NavMeshFixtures.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"
#include "tests/Runtime/Mono/ManagedObjectTestSupport.h"

namespace
{
using ManagedObjectTest::Outcome;
using ManagedObjectTest::World;

// Looks up an area in the registry by name and counts the entries of its table. An area without a
// table function is passed over.
size_t AreaSize(const char* name)
{
    for (const InternalCallArea& area : GetInternalCallAreas())
        if (std::string(area.name) == name && area.calls)
            return area.calls().size();
    // An unknown area gives 0, so a table that was never registered shows up as a wrong count in
    // the test and not as a crash.
    return 0;
}

// The managed path's corner array, as its property gives it.
MonoArray* CornersOf(World& world, MonoObject* path)
{
    // Goes through the managed property and not straight to the engine's call, so caching behind
    // the property takes part. The caching test relies on this when it compares the returned
    // pointers.
    return world.Call("TovakEngine.NavMeshPath:get_corners()", path).Array();
}

// Makes a managed path that is ready for use. The world must have started, since the domain and
// the class come from it.
MonoObject* NewPath(World& world)
{
    // Mono only allocates the object here and runs no constructor, so the constructor is called as
    // a separate step. Without it the path would lack whatever its constructor sets up.
    MonoObject* path = mono_object_new(world.Domain(), world.EngineClass("NavMeshPath"));
    world.Call("TovakEngine.NavMeshPath:.ctor()", path);
    return path;
}

// The level's settings naming a 4 x 4 floor of unit quads.
NavMesh* FloorForTheLevel()
{
    // The mesh is built by the asset's own AfterLoad. The settings are not loaded themselves, so
    // they only name the asset and hand nothing to the crowd manager.
    NavMesh* navMesh = NewTestObject<NavMesh>();
    navMesh->SetMeshData(WriteNavMeshTileSet(NavTileSetOf(8.0f, {NavQuadGridTile(4, 4, 1.0f, 0, 0)})));
    navMesh->AfterLoad(0);
    NavMeshSettings* settings = NewTestObject<NavMeshSettings>();
    settings->SetNavMesh(navMesh);
    // Queries from scripts find the mesh through this slot. It is not cleared afterwards, so this
    // helper belongs in tests that run in a process of their own.
    SetManagerInContext(kNavMeshSettings, settings);
    return navMesh;
}
} // namespace

// Compares the names registered by the engine with the extern members of the managed classes.
// Because whole sets are compared, a missing entry fails just as an extra one does.
TEST(NavMeshBindings, TablesMatchTheManagedExterns)
{
    EXPECT_EQ(RegisteredInternalCallNames(GetNavMeshAgentInternalCalls()), ExternMembersOf({"NavMeshAgent"}));
    // One table serves three managed classes, so their externs are gathered before the comparison.
    EXPECT_EQ(RegisteredInternalCallNames(GetNavMeshAndOffMeshLinkInternalCalls()),
              ExternMembersOf({"NavMesh", "OffMeshLink", "OffMeshLinkData"}));
    EXPECT_EQ(RegisteredInternalCallNames(GetNavMeshPathInternalCalls()), ExternMembersOf({"NavMeshPath"}));
    // The comparisons above call the table functions directly. These counts go through the
    // registry instead and catch a table that is correct but not registered under its area. They
    // have to change whenever a binding is added or removed.
    EXPECT_EQ(AreaSize("navigation agents"), 57u);
    EXPECT_EQ(AreaSize("navigation meshes and off-mesh links"), 13u);
    EXPECT_EQ(AreaSize("navigation paths"), 4u);
}

// With no settings in place the calls from scripts must still return a defined answer. Sampling
// fills the record with infinity, unlike the engine's own query on an asset without a mesh, which
// leaves the record alone. The mask starts at 77 so that an unwanted write to it would show.
TEST(NavMeshBindings, WithoutNavigationDataQueriesFindNothing)
{
    // Arguments are passed by address, so the engine writes straight into the local hit record.
    // The ray runs from (1, 2, 3) to (4, 6, 3), a difference of (3, 4, 0), which gives the
    // expected distance of 5. It reports no obstacle and the target as its position. The failed
    // path has status 2, and an instance ID of 0 in the link data gives a null component.
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        const float inf = std::numeric_limits<float>::infinity();
        Vector3f source(1.0f, 2.0f, 3.0f), target(4.0f, 6.0f, 3.0f);
        NavMeshHit hit{};
        hit.mask = 77;
        float reach = 5.0f;
        int mask = -1;
        Outcome sampled = world.Call("TovakEngine.NavMesh:SamplePosition(TovakEngine.Vector3,TovakEngine.NavMeshHit&,single,int)",
                                     nullptr, {&source, &hit, &reach, &mask});
        ASSERT_FALSE(sampled.Raised()) << sampled.message;
        EXPECT_FALSE(sampled.Bool());
        EXPECT_EQ(hit.position, Vector3f(inf, inf, inf));
        EXPECT_EQ(hit.normal, Vector3f(0, 0, 0));
        EXPECT_EQ(hit.distance, inf);
        EXPECT_EQ(hit.mask, 77) << "the mask is left as it was";
        EXPECT_EQ(hit.hit, 0);
        Outcome cast = world.Call("TovakEngine.NavMesh:Raycast(TovakEngine.Vector3,TovakEngine.Vector3,TovakEngine.NavMeshHit&,int)",
                                  nullptr, {&source, &target, &hit, &mask});
        EXPECT_FALSE(cast.Bool());
        EXPECT_EQ(hit.position, target);
        EXPECT_FLOAT_EQ(hit.distance, 5.0f) << "the straight distance";

        // A failed calculation: corners are an empty array, never null.
        MonoObject* path = NewPath(world);
        Outcome calculated =
            world.Call("TovakEngine.NavMesh:CalculatePath(TovakEngine.Vector3,TovakEngine.Vector3,int,TovakEngine.NavMeshPath)",
                       nullptr, {&source, &target, &mask, path});
        EXPECT_FALSE(calculated.Bool());
        MonoArray* corners = CornersOf(world, path);
        ASSERT_NE(corners, nullptr);
        EXPECT_EQ(mono_array_length(corners), 0u);
        EXPECT_EQ(world.Call("TovakEngine.NavMeshPath:get_status()", path).Int(), 2);

        // No component behind instance ID 0.
        OffMeshLinkData data{};
        EXPECT_EQ(world.Call("TovakEngine.OffMeshLinkData:get_offMeshLink()", reinterpret_cast<MonoObject*>(&data)).result,
                  nullptr);
    });
}

// Reading the corners twice must give the same array object, not just equal contents, and a new
// calculation must drop it even when its end points are the same. The rest of the test reads
// engine records through their managed properties, which would return wrong fields if the two
// struct layouts differed.
TEST(NavMeshBindings, CornersAreComputedOncePerCalculation)
{
    // For a value type Mono takes the address of the struct itself as the object, so the casts
    // pass the local records and the setters change them in place. The sampled point is 0.5 above
    // the floor, hence the distance of 0.5. Setting the hit flag with a raw 7 must store 1, so
    // that any true value becomes the same number. The link data holds only an instance ID, which
    // has to lead back to the component's existing wrapper.
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        FloorForTheLevel();
        MonoObject* path = NewPath(world);
        Vector3f source(0.5f, 0.0f, 0.5f), target(3.5f, 0.0f, 3.5f);
        int mask = -1;
        const std::string calculate =
            "TovakEngine.NavMesh:CalculatePath(TovakEngine.Vector3,TovakEngine.Vector3,int,TovakEngine.NavMeshPath)";
        ASSERT_TRUE(world.Call(calculate, nullptr, {&source, &target, &mask, path}).Bool());
        EXPECT_EQ(world.Call("TovakEngine.NavMeshPath:get_status()", path).Int(), 0);
        MonoArray* first = CornersOf(world, path);
        ASSERT_NE(first, nullptr);
        ASSERT_GE(mono_array_length(first), 2u);
        const Vector3f end = mono_array_get(first, Vector3f, mono_array_length(first) - 1);
        EXPECT_NEAR(end.x, 3.5f, 1e-4f);
        EXPECT_NEAR(end.z, 3.5f, 1e-4f);
        EXPECT_EQ(CornersOf(world, path), first) << "the cached array";
        ASSERT_TRUE(world.Call(calculate, nullptr, {&source, &target, &mask, path}).Bool());
        EXPECT_NE(CornersOf(world, path), first) << "a new calculation clears the cache";

        // The hit record, field by field, as the engine wrote it.
        NavMeshHit hit{};
        Vector3f above(1.5f, 0.5f, 1.5f);
        float reach = 1.0f;
        ASSERT_TRUE(world.Call("TovakEngine.NavMesh:SamplePosition(TovakEngine.Vector3,TovakEngine.NavMeshHit&,single,int)",
                               nullptr, {&above, &hit, &reach, &mask})
                        .Bool());
        MonoObject* self = reinterpret_cast<MonoObject*>(&hit);
        const Vector3f position =
            *static_cast<Vector3f*>(mono_object_unbox(world.Call("TovakEngine.NavMeshHit:get_position()", self).result));
        EXPECT_NEAR(position.y, 0.0f, 1e-4f);
        EXPECT_NEAR(position.x, 1.5f, 1e-4f);
        const float distance =
            *static_cast<float*>(mono_object_unbox(world.Call("TovakEngine.NavMeshHit:get_distance()", self).result));
        EXPECT_NEAR(distance, 0.5f, 1e-4f);
        EXPECT_EQ(world.Call("TovakEngine.NavMeshHit:get_mask()", self).Int(), 1);
        EXPECT_TRUE(world.Call("TovakEngine.NavMeshHit:get_hit()", self).Bool());
        MonoBoolean no = 0;
        world.Call("TovakEngine.NavMeshHit:set_hit(bool)", self, {&no});
        EXPECT_EQ(hit.hit, 0);
        MonoBoolean yes = 7;
        world.Call("TovakEngine.NavMeshHit:set_hit(bool)", self, {&yes});
        EXPECT_EQ(hit.hit, 1);

        // An off-mesh link record as an agent reads it.
        OffMeshLinkData data{};
        data.valid = 1;
        data.activated = 0;
        data.linkType = 3;
        data.startPosition = Vector3f(1, 2, 3);
        data.endPosition = Vector3f(4, 5, 6);
        MonoObject* record = reinterpret_cast<MonoObject*>(&data);
        EXPECT_TRUE(world.Call("TovakEngine.OffMeshLinkData:get_valid()", record).Bool());
        EXPECT_FALSE(world.Call("TovakEngine.OffMeshLinkData:get_activated()", record).Bool());
        EXPECT_EQ(world.Call("TovakEngine.OffMeshLinkData:get_linkType()", record).Int(), 3);
        const Vector3f endPosition = *static_cast<Vector3f*>(
            mono_object_unbox(world.Call("TovakEngine.OffMeshLinkData:get_endPosition()", record).result));
        EXPECT_EQ(endPosition, Vector3f(4, 5, 6));
        GameObject* owner = world.MakeGameObject("Link");
        OffMeshLink* link = world.Attach<OffMeshLink>(*owner);
        data.instanceID = link->GetInstanceID();
        EXPECT_EQ(world.Call("TovakEngine.OffMeshLinkData:get_offMeshLink()", record).result, world.Wrap(link));
    });
}

// Checks the wrappers in two phases, first on living components and then on the same wrappers
// after their game object is destroyed. A managed wrapper can outlive its engine object, so each
// binding has to check for that before it uses the object.
TEST(NavMeshBindings, AgentWrappersCheckTheirObjectFirst)
{
    // While alive, the agent has no place on a mesh: its path reads as status 2, and each read
    // makes a new path object. An avoidance type of 9 is stored as 7, so values that are too large
    // are limited. After the destruction the table of calls mixes getters, setters, vector
    // arguments, returned structs and output records, since these are bound in different ways. The
    // argument pointers lead to locals of the block, which must outlive the loop.
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        GameObject* owner = world.MakeGameObject("Walker");
        NavMeshAgent* agent = world.Attach<NavMeshAgent>(*owner);
        OffMeshLink* link = world.Attach<OffMeshLink>(*owner);
        MonoObject* agentWrapper = world.Wrap(agent);
        MonoObject* linkWrapper = world.Wrap(link);

        // Not placed: a new path object on every read, an empty copy; a null path raises.
        MonoObject* first = world.Call("TovakEngine.NavMeshAgent:get_path()", agentWrapper).result;
        MonoObject* second = world.Call("TovakEngine.NavMeshAgent:get_path()", agentWrapper).result;
        ASSERT_NE(first, nullptr);
        EXPECT_NE(first, second);
        EXPECT_EQ(world.Call("TovakEngine.NavMeshPath:get_status()", first).Int(), 2);
        Outcome copied = world.Call("TovakEngine.NavMeshAgent:CopyPathTo(TovakEngine.NavMeshPath)", agentWrapper, {nullptr});
        EXPECT_EQ(copied.raised, "System.NullReferenceException");
        EXPECT_EQ(copied.message, "(null)");
        EXPECT_EQ(world.Call("TovakEngine.NavMeshAgent:SetPath(TovakEngine.NavMeshPath)", agentWrapper, {nullptr}).raised,
                  "System.NullReferenceException");
        float speed = 7.0f;
        world.Call("TovakEngine.NavMeshAgent:set_speed(single)", agentWrapper, {&speed});
        EXPECT_EQ(agent->GetSpeed(), 7.0f);
        int avoidance = 9;
        world.Call("TovakEngine.NavMeshAgent:set_obstacleAvoidanceType(TovakEngine.ObstacleAvoidanceType)", agentWrapper,
                   {&avoidance});
        EXPECT_EQ(agent->GetObstacleAvoidanceType(), 7);
        MonoBoolean off = 0;
        world.Call("TovakEngine.NavMeshAgent:set_updateRotation(bool)", agentWrapper, {&off});
        EXPECT_FALSE(world.Call("TovakEngine.NavMeshAgent:get_updateRotation()", agentWrapper).Bool());
        EXPECT_TRUE(world.Call("TovakEngine.OffMeshLink:get_activated()", linkWrapper).Bool());

        // Dead: every kind of call raises before it does anything.
        DestroyObjectImmediate(owner, true);
        Vector3f point(1, 0, 1);
        MonoObject* path = NewPath(world);
        NavMeshHit hit{};
        int layer = 0;
        const std::vector<std::pair<std::string, std::vector<void*>>> calls = {
            {"get_speed()", {}},
            {"set_speed(single)", {&speed}},
            {"SetDestination(TovakEngine.Vector3)", {&point}},
            {"get_velocity()", {}},
            {"set_nextPosition(TovakEngine.Vector3)", {&point}},
            {"Move(TovakEngine.Vector3)", {&point}},
            {"Stop()", {}},
            {"get_currentOffMeshLinkData()", {}},
            {"CalculatePath(TovakEngine.Vector3,TovakEngine.NavMeshPath)", {&point, path}},
            {"Raycast(TovakEngine.Vector3,TovakEngine.NavMeshHit&)", {&point, &hit}},
            {"GetLayerCost(int)", {&layer}},
            {"get_path()", {}},
        };
        for (const auto& [member, arguments] : calls)
            EXPECT_EQ(world.Call("TovakEngine.NavMeshAgent:" + member, agentWrapper, arguments).raised,
                      "System.NullReferenceException")
                << member;
        EXPECT_EQ(world.Call("TovakEngine.OffMeshLink:get_occupied()", linkWrapper).raised, "System.NullReferenceException");
        EXPECT_EQ(world.Call("TovakEngine.OffMeshLink:set_costOverride(single)", linkWrapper, {&speed}).raised,
                  "System.NullReferenceException");
    });
}
