// The managed terrain and detail renderer handles over their native renderers.
#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <cstring>
#include <string>
#include <vector>

#include "Classes/RegisterAllInternalCalls.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/ExportGenerated/TerrainBindings.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Runtime/Terrain/WindZone.h"
#include "TestSupport/FreshProcess.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"
#include "tests/Runtime/Mono/ManagedObjectTestSupport.h"

namespace
{
// Reads the native pointer that a managed handle keeps in its m_Ptr field. The caller only borrows
// it: the tests use it to look at the renderer behind a handle, and to see that the field is null
// after Dispose, so a pointer fetched earlier must not be used past that call.
TerrainRenderer* TerrainHandleAddress(ManagedObjectTest::World& world, MonoObject* handle)
{
    // The lookup goes by name, so renaming m_Ptr in the managed class gives a null field here and
    // breaks the read below.
    MonoClassField* field = mono_class_get_field_from_name(world.EngineClass("TerrainRenderer"), "m_Ptr");
    TerrainRenderer* address = nullptr;
    // Mono copies the raw field value to the address it is given and checks no type, so the local
    // has to be exactly as wide as the managed field, here one pointer.
    mono_field_get_value(handle, field, &address);
    return address;
}

// The same read for a detail handle. The field has to come from the handle's own class, because
// its offset inside the object is taken from there; a terrain handle passed here would be read
// with the wrong class's field.
DetailRenderer* DetailHandleAddress(ManagedObjectTest::World& world, MonoObject* handle)
{
    MonoClassField* field = mono_class_get_field_from_name(world.EngineClass("DetailRenderer"), "m_Ptr");
    DetailRenderer* address = nullptr;
    mono_field_get_value(handle, field, &address);
    return address;
}
} // namespace

// Needs no managed world, since only names and counts are compared. It links three things that
// have to change together: the native table, the externs of the managed classes, and the area
// list.
TEST(TerrainRendererBindings, TableMatchesTheManagedExternsInTheTerrainArea)
{
    // The two collections must be equal, so a name present on one side alone fails in either
    // direction. A further class whose calls go into the terrain table has to be added to this
    // list as well.
    EXPECT_EQ(RegisteredInternalCallNames(GetTerrainInternalCalls()),
              ExternMembersOf({"TerrainData", "TerrainRenderer", "DetailRenderer", "TreeRenderer", "WindZone", "Tree",
                               "TerrainCollider"}));
    // An exact count, so adding or removing a terrain extern means changing this number and the
    // one at the end of the test.
    EXPECT_EQ(GetTerrainInternalCalls().size(), 112u);
    // Starting from zero makes a missing "terrain" area, or one with a null calls function, fail
    // as 0 against 112 instead of going unnoticed.
    size_t inArea = 0;
    // The name is wrapped in a std::string so that the text is compared, and calls is tested
    // before it is invoked. If two areas had this name, the later one would decide the count.
    for (const InternalCallArea& area : GetInternalCallAreas())
        if (std::string(area.name) == "terrain" && area.calls)
            inArea = area.calls().size();
    // Only the size is compared here; the names themselves were matched above on the table that
    // GetTerrainInternalCalls returns.
    EXPECT_EQ(inArea, 112u);
}

// Each property is checked across the boundary: lightmap index 4 goes in through the constructor
// and is read by the managed getter, then 9 goes in through the managed setter and is read from
// the native renderer. The terrain data getter must return the very same wrapper object, not an
// equal one. Clearing the data leaves instance ID 0 natively and null on the managed side, while
// the TerrainData object itself lives on until the test destroys it.
TEST(TerrainRendererBindings, TheHandleOwnsItsRendererUntilDispose)
{
    // mono_object_new only allocates, so .ctor has to be called explicitly before m_Ptr holds a
    // renderer. Arguments follow Mono's invoke convention: value types go in by address,
    // references as the object pointer itself, and nullptr is a null reference. A heightmap
    // resolution of 65 is expected to give 2 levels. The second handle has its own renderer and
    // needs its own Dispose; both are disposed before the terrain data they were built on is
    // destroyed.
    EXPECT_IN_FRESH_PROCESS({
        ManagedObjectTest::World world;
        ASSERT_TRUE(world.Ready());
        TerrainData* data = NewTestObject<TerrainData>();
        data->GetHeightmap().SetResolution(65);
        MonoObject* wrapper = world.Wrap(data);
        MonoObject* handle = mono_object_new(world.Domain(), world.EngineClass("TerrainRenderer"));
        int gameObject = 7;
        Vector3f position(1.0f, 2.0f, 3.0f);
        int lightmap = 4;
        ManagedObjectTest::Outcome made = world.Call("TovakEngine.TerrainRenderer:.ctor(int,TovakEngine.TerrainData,TovakEngine.Vector3,int)",
                                  handle, {&gameObject, wrapper, &position, &lightmap});
        ASSERT_FALSE(made.Raised()) << made.message;
        TerrainRenderer* renderer = TerrainHandleAddress(world, handle);
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->GetTerrainData().GetInstanceID(), data->GetInstanceID());
        EXPECT_EQ(renderer->GetLevels(), 2);
        auto call = [&](const std::string& member, std::vector<void*> arguments = {}) {
            // Members are named by their full signature, parameter types included, so a changed
            // managed signature has to be changed in these strings too. The same handle object is
            // passed after Dispose, which is how the last loop gets its exceptions.
            return world.Call("TovakEngine.TerrainRenderer:" + member, handle, std::move(arguments));
        };
        EXPECT_EQ(call("get_lightmapIndex()").Int(), 4);
        int index = 9;
        call("set_lightmapIndex(int)", {&index});
        EXPECT_EQ(renderer->GetLightmapIndex(), 9);
        EXPECT_EQ(call("get_terrainData()").result, wrapper);

        // A null camera (as for a destroyed one) draws nothing.
        int maxLod = 0, layer = 0;
        float pixelError = 5.0f, distance = 10.0f;
        MonoBoolean cast = 1;
        EXPECT_FALSE(call("RenderStep1(TovakEngine.Camera,int,single,single,int)",
                          {nullptr, &maxLod, &pixelError, &distance, &layer})
                         .Raised());
        EXPECT_FALSE(call("RenderStep2()").Raised());
        EXPECT_FALSE(call("RenderStep3(TovakEngine.Camera,int,bool)", {nullptr, &layer, &cast}).Raised());
        EXPECT_EQ(renderer->GetMeshCount(), 0);

        // Neighbours: null handles stay null.
        MonoObject* other = mono_object_new(world.Domain(), world.EngineClass("TerrainRenderer"));
        ASSERT_FALSE(world.Call("TovakEngine.TerrainRenderer:.ctor(int,TovakEngine.TerrainData,TovakEngine.Vector3,int)",
                                other, {&gameObject, wrapper, &position, &lightmap})
                         .Raised());
        EXPECT_FALSE(call("SetNeighbors(TovakEngine.TerrainRenderer,TovakEngine.TerrainRenderer,TovakEngine.TerrainRenderer,"
                          "TovakEngine.TerrainRenderer)",
                          {other, nullptr, nullptr, nullptr})
                         .Raised());
        EXPECT_EQ(renderer->GetNeighbor(0), TerrainHandleAddress(world, other));
        EXPECT_EQ(renderer->GetNeighbor(2), nullptr);
        call("set_terrainData(TovakEngine.TerrainData)", {nullptr});
        EXPECT_EQ(renderer->GetTerrainData().GetInstanceID(), 0);
        EXPECT_EQ(call("get_terrainData()").result, nullptr);

        EXPECT_FALSE(call("Dispose()").Raised());
        EXPECT_EQ(TerrainHandleAddress(world, handle), nullptr);
        // A disposed handle raises (a null one raises before the call, in the caller).
        for (const char* member : {"RenderStep2()", "ReloadAll()", "get_lightmapIndex()", "Dispose()"})
            EXPECT_EQ(call(member).raised, "System.NullReferenceException") << member;
        world.Call("TovakEngine.TerrainRenderer:Dispose()", other);
        DestroySingleObject(data);
    });
}

// Follows the handle's life as the terrain test does, and separates counting from drawing: two
// Render calls, one with a destroyed camera and one with null, leave the render counter at 2 and
// the live mesh count at 0. A change that returned before the counter is raised would fail here
// even though nothing is drawn either way.
TEST(DetailRendererBindings, TheHandleOwnsItsRendererUntilDispose)
{
    // The heightmap and detail resolutions are set before the constructor receives the data. The
    // camera is wrapped while it still exists and destroyed afterwards, so its wrapper is a real
    // managed object with no native camera behind it, a different case from passing nullptr. The
    // handle built on null terrain data still has a renderer, whose terrain data has instance ID
    // 0, and so it needs its own Dispose. After Dispose the main handle raises in each member
    // tried, a second Dispose included.
    EXPECT_IN_FRESH_PROCESS({
        ManagedObjectTest::World world;
        ASSERT_TRUE(world.Ready());
        TerrainData* data = NewTestObject<TerrainData>();
        data->GetHeightmap().SetResolution(65);
        data->GetDetailDatabase().SetDetailResolution(16, 8);
        MonoObject* wrapper = world.Wrap(data);
        MonoObject* handle = mono_object_new(world.Domain(), world.EngineClass("DetailRenderer"));
        Vector3f position(1.0f, 2.0f, 3.0f);
        int lightmap = 4;
        const std::string ctor = "TovakEngine.DetailRenderer:.ctor(TovakEngine.TerrainData,TovakEngine.Vector3,int)";
        ManagedObjectTest::Outcome made = world.Call(ctor, handle, {wrapper, &position, &lightmap});
        ASSERT_FALSE(made.Raised()) << made.message;
        DetailRenderer* renderer = DetailHandleAddress(world, handle);
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->GetTerrainData().GetInstanceID(), data->GetInstanceID());
        auto call = [&](const std::string& member, std::vector<void*> arguments = {}) {
            // Bound to the main handle only; the handle with null terrain data is driven through
            // world.Call directly.
            return world.Call("TovakEngine.DetailRenderer:" + member, handle, std::move(arguments));
        };
        EXPECT_EQ(call("get_lightmapIndex()").Int(), 4);
        int index = 9;
        call("set_lightmapIndex(int)", {&index});
        EXPECT_EQ(renderer->GetLightmapIndex(), 9);

        // A destroyed camera reaches the renderer as null: nothing is drawn.
        Tovak::GameObject* cameraObject = CreateGameObject("Detail Camera", "Transform", "Camera", nullptr);
        MonoObject* camera = world.Wrap(cameraObject->QueryComponent<Camera>());
        DestroyObjectImmediate(cameraObject, true);
        float distance = 40.0f, density = 1.0f;
        int layer = 0;
        EXPECT_FALSE(call("Render(TovakEngine.Camera,single,int,single)", {camera, &distance, &layer, &density}).Raised());
        EXPECT_FALSE(call("Render(TovakEngine.Camera,single,int,single)", {nullptr, &distance, &layer, &density}).Raised());
        EXPECT_EQ(renderer->GetRenderCounter(), 2);
        EXPECT_EQ(renderer->GetLiveMeshCount(), 0);
        EXPECT_FALSE(call("ReloadAllDetails()").Raised());
        EXPECT_FALSE(call("ReloadDirtyDetails()").Raised());

        // A null terrain data makes a renderer too; it draws nothing.
        MonoObject* empty = mono_object_new(world.Domain(), world.EngineClass("DetailRenderer"));
        ASSERT_FALSE(world.Call(ctor, empty, {nullptr, &position, &lightmap}).Raised());
        EXPECT_EQ(DetailHandleAddress(world, empty)->GetTerrainData().GetInstanceID(), 0);
        EXPECT_FALSE(world.Call("TovakEngine.DetailRenderer:Dispose()", empty).Raised());

        EXPECT_FALSE(call("Dispose()").Raised());
        EXPECT_EQ(DetailHandleAddress(world, handle), nullptr);
        for (const char* member : {"ReloadAllDetails()", "ReloadDirtyDetails()", "get_lightmapIndex()", "Dispose()"})
            EXPECT_EQ(call(member).raised, "System.NullReferenceException") << member;
        DestroySingleObject(data);
    });
}

// Differs from the detail renderer in what it refuses. Null terrain data raises in the
// constructor, a destroyed camera raises in Render, and RenderShadowCasters raises when either its
// light or its camera is null. A null light array is accepted and counts as no lights. Of the 20
// array slots, slot 3 is null and the other 19 hold the same light, yet the renderer reports 16,
// so the count is capped and not simply the number of entries.
TEST(TreeRendererBindings, TheHandlePassesItsArgumentsAndOwnsItsRendererUntilCleanup)
{
    // The light array is filled with mono_array_setref because storing a reference must go through
    // the collector's write barrier. The camera is destroyed only after the successful render and
    // shadow calls, since the last Render needs a wrapper whose camera is gone. Cleanup takes the
    // place of Dispose here and may be called twice, while other members raise once it has run.
    EXPECT_IN_FRESH_PROCESS({
        ManagedObjectTest::World world;
        ASSERT_TRUE(world.Ready());
        const std::string ctor = "TovakEngine.TreeRenderer:.ctor(TovakEngine.TerrainData,TovakEngine.Vector3,int)";
        Vector3f position(0.0f, 0.0f, 0.0f);
        int lightmap = 2;
        MonoObject* orphan = mono_object_new(world.Domain(), world.EngineClass("TreeRenderer"));
        EXPECT_EQ(world.Call(ctor, orphan, {nullptr, &position, &lightmap}).raised, "System.NullReferenceException");

        TerrainData* data = NewTestObject<TerrainData>();
        data->GetHeightmap().SetResolution(33);
        MonoObject* handle = mono_object_new(world.Domain(), world.EngineClass("TreeRenderer"));
        ManagedObjectTest::Outcome made = world.Call(ctor, handle, {world.Wrap(data), &position, &lightmap});
        ASSERT_FALSE(made.Raised()) << made.message;
        MonoClassField* field = mono_class_get_field_from_name(world.EngineClass("TreeRenderer"), "m_Ptr");
        const auto address = [&] {
            // Fetched afresh on each call, because Cleanup is expected to null the field; the
            // outer renderer variable keeps the earlier address and would not show that.
            TreeRenderer* renderer = nullptr;
            mono_field_get_value(handle, field, &renderer);
            return renderer;
        };
        TreeRenderer* renderer = address();
        ASSERT_NE(renderer, nullptr);
        auto call = [&](const std::string& member, std::vector<void*> arguments = {}) {
            // Raises are returned to the caller and not checked here, so each use states for
            // itself whether one is expected.
            return world.Call("TovakEngine.TreeRenderer:" + member, handle, std::move(arguments));
        };
        EXPECT_EQ(call("get_lightmapIndex()").Int(), 2);
        int index = 5;
        call("set_lightmapIndex(int)", {&index});
        EXPECT_EQ(renderer->GetLightmapIndex(), 5);

        Tovak::GameObject* cameraObject = CreateGameObject("Tree Camera", "Transform", "Camera", nullptr);
        MonoObject* camera = world.Wrap(cameraObject->QueryComponent<Camera>());
        Tovak::GameObject* lightObject = CreateGameObject("Tree Light", "Transform", "Light", nullptr);
        MonoObject* light = world.Wrap(lightObject->QueryComponent<Light>());
        MonoArray* lights = mono_array_new(world.Domain(), world.EngineClass("Light"), 20);
        for (int i = 0; i < 20; ++i)
            mono_array_setref(lights, i, i == 3 ? nullptr : light);
        float billboard = 70.0f, distance = 200.0f, fade = 5.0f;
        int most = 50, layer = 0;
        const std::string render = "Render(TovakEngine.Camera,TovakEngine.Light[],single,single,single,int,int)";
        EXPECT_FALSE(call(render, {camera, lights, &billboard, &distance, &fade, &most, &layer}).Raised());
        EXPECT_EQ(renderer->GetLastLightCount(), 16);
        EXPECT_FALSE(call(render, {camera, nullptr, &billboard, &distance, &fade, &most, &layer}).Raised());
        EXPECT_EQ(renderer->GetLastLightCount(), 0);

        const std::string shadows = "RenderShadowCasters(TovakEngine.Light,TovakEngine.Camera,single,int,int)";
        EXPECT_FALSE(call(shadows, {light, camera, &distance, &most, &layer}).Raised());
        EXPECT_EQ(call(shadows, {nullptr, camera, &distance, &most, &layer}).raised, "System.NullReferenceException");
        EXPECT_EQ(call(shadows, {light, nullptr, &distance, &most, &layer}).raised, "System.NullReferenceException");
        DestroyObjectImmediate(cameraObject, true);
        EXPECT_EQ(call(render, {camera, lights, &billboard, &distance, &fade, &most, &layer}).raised,
                  "System.NullReferenceException");

        EXPECT_FALSE(call("InvalidateImposters()").Raised());
        EXPECT_FALSE(call("ReloadTrees()").Raised());
        Vector3f at(0.5f, 0.0f, 0.5f);
        float radius = 0.1f;
        int prototype = -1;
        EXPECT_FALSE(call("RemoveTrees(TovakEngine.Vector3,single,int)", {&at, &radius, &prototype}).Raised());

        EXPECT_FALSE(call("Cleanup()").Raised());
        EXPECT_EQ(address(), nullptr);
        EXPECT_FALSE(call("Cleanup()").Raised()) << "a second clean-up only clears the null address";
        EXPECT_EQ(call("InvalidateImposters()").raised, "System.NullReferenceException");
        DestroyObjectImmediate(lightObject, true);
        DestroySingleObject(data);
    });
}

// Pins that the wind values are not adjusted on the way in: a radius of -4 is read back as -4 from
// the native component. The tree half pins that set_data takes an object without raising and that
// get_data still returns null afterwards, so a change that starts storing the data has to update
// this test.
TEST(TreeRendererBindings, WindZoneFieldsAreStoredAsGivenAndTreeDataReadsNull)
{
    // One game object carries both the WindZone and the Tree, so a single destroy ends both. The
    // zone's wrapper is kept past that point to check that get_radius raises on a destroyed
    // component. The enum argument is passed as the address of an int.
    EXPECT_IN_FRESH_PROCESS({
        ManagedObjectTest::World world;
        ASSERT_TRUE(world.Ready());
        Tovak::GameObject* object = CreateGameObject("Wind", "Transform", "WindZone", "Tree", nullptr);
        MonoObject* zone = world.Wrap(object->QueryComponent<WindZone>());
        auto zoneCall = [&](const std::string& member, std::vector<void*> arguments = {}) {
            // Value results come back boxed, which is why the mode is read through Int() and the
            // float through mono_object_unbox.
            return world.Call("TovakEngine.WindZone:" + member, zone, std::move(arguments));
        };
        float radius = -4.0f;
        EXPECT_FALSE(zoneCall("set_radius(single)", {&radius}).Raised());
        EXPECT_FLOAT_EQ(object->QueryComponent<WindZone>()->GetRadius(), -4.0f);
        int mode = 1;
        zoneCall("set_mode(TovakEngine.WindZoneMode)", {&mode});
        EXPECT_EQ(zoneCall("get_mode()").Int(), 1);
        float main = 2.5f;
        zoneCall("set_windMain(single)", {&main});
        EXPECT_FLOAT_EQ(*static_cast<float*>(mono_object_unbox(zoneCall("get_windMain()").result)), 2.5f);

        MonoObject* tree = world.Wrap(object->QueryComponent<Tree>());
        MonoObject* data = mono_object_new(world.Domain(), world.EngineClass("ScriptableObject"));
        EXPECT_FALSE(world.Call("TovakEngine.Tree:set_data(TovakEngine.ScriptableObject)", tree, {data}).Raised());
        EXPECT_EQ(world.Call("TovakEngine.Tree:get_data()", tree).result, nullptr);
        DestroyObjectImmediate(object, true);
        EXPECT_EQ(zoneCall("get_radius()").raised, "System.NullReferenceException");
    });
}
