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
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "TestSupport/FreshProcess.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"
#include "tests/Runtime/Mono/ManagedObjectTestSupport.h"

namespace
{
TerrainRenderer* TerrainHandleAddress(ManagedObjectTest::World& world, MonoObject* handle)
{
    MonoClassField* field = mono_class_get_field_from_name(world.EngineClass("TerrainRenderer"), "m_Ptr");
    TerrainRenderer* address = nullptr;
    mono_field_get_value(handle, field, &address);
    return address;
}

DetailRenderer* DetailHandleAddress(ManagedObjectTest::World& world, MonoObject* handle)
{
    MonoClassField* field = mono_class_get_field_from_name(world.EngineClass("DetailRenderer"), "m_Ptr");
    DetailRenderer* address = nullptr;
    mono_field_get_value(handle, field, &address);
    return address;
}
} // namespace

TEST(TerrainRendererBindings, TableMatchesTheManagedExternsInTheTerrainArea)
{
    EXPECT_EQ(RegisteredInternalCallNames(GetTerrainInternalCalls()), ExternMembersOf({"TerrainRenderer", "DetailRenderer"}));
    EXPECT_EQ(GetTerrainInternalCalls().size(), 21u);
    size_t inArea = 0;
    for (const InternalCallArea& area : GetInternalCallAreas())
        if (std::string(area.name) == "terrain" && area.calls)
            inArea = area.calls().size();
    EXPECT_EQ(inArea, 21u);
}

TEST(TerrainRendererBindings, TheHandleOwnsItsRendererUntilDispose)
{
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

TEST(DetailRendererBindings, TheHandleOwnsItsRendererUntilDispose)
{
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
