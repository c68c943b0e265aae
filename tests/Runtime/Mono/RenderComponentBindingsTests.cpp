/*
 * Runs managed members of render components inside the embedded runtime and compares what they
 * return with the native objects behind them. A behaviour test builds a World in a fresh process,
 * puts a native component on a new game object, wraps it and calls members by their Mono
 * description; the Outcome holds the result or the name of the raised exception. Values written
 * from the managed side are read back natively and through the managed getter. A wrapper outlives
 * its native object, so several tests destroy the component at the end and expect
 * NullReferenceException through the wrapper they kept.
 */
#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Classes/RegisterAllInternalCalls.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/ExportGenerated/CullingBindings.h"
#include "Runtime/ExportGenerated/LODGroupBindings.h"
#include "Runtime/ExportGenerated/RenderComponentBindings.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "TestSupport/FakePersistentStore.h"
#include "TestSupport/FreshProcess.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"
#include "tests/Runtime/Mono/ManagedObjectTestSupport.h"

namespace
{
using ManagedObjectTest::Outcome;
using ManagedObjectTest::World;
using Tovak::Material;

// Copies the value out of a boxed result. sizeof(T) bytes are copied without a type check, so T
// must have the size and layout of the managed value. A raised exception records a failure and the
// caller goes on with a zeroed T; a null result gives the same zeros.
template <class T>
T RenderComponentUnbox(const Outcome& outcome)
{
    T value{};
    EXPECT_FALSE(outcome.Raised()) << outcome.message;
    if (outcome.result != nullptr)
        std::memcpy(&value, mono_object_unbox(outcome.result), sizeof(T));
    return value;
}

// The component of a new active game object with a transform.
template <class T>
T* RenderComponentOnNewObject(const char* name, const char* className)
{
    // The class names are a variable argument list that ends at nullptr.
    Tovak::GameObject* gameObject = CreateGameObject(name, "Transform", className, nullptr);
    // Null when creation failed, so callers assert the pointer before they wrap it.
    return gameObject != nullptr ? gameObject->QueryComponent<T>() : nullptr;
}

// Names keep their order and their duplicates, which lets a caller check the count as well as the
// set. An area name that matches nothing, or an area without a calls function, gives an empty
// list.
std::vector<std::string> RenderComponentAreaNames(const char* areaName)
{
    std::vector<std::string> names;
    for (const InternalCallArea& area : GetInternalCallAreas())
        if (std::string(area.name) == areaName && area.calls)
            for (const InternalCallEntry& call : area.calls())
                names.push_back(call.name);
    return names;
}

// Fills a managed Plane[] by one block copy, which relies on the native Plane having the size and
// layout of the managed element. An empty vector skips the copy and yields an array of length 0,
// not null.
MonoArray* NewPlaneArray(World& world, const std::vector<Plane>& planes)
{
    MonoArray* array = mono_array_new(world.Domain(), world.EngineClass("Plane"), planes.size());
    if (!planes.empty())
        std::memcpy(mono_array_addr_with_size(array, sizeof(Plane), 0), planes.data(), planes.size() * sizeof(Plane));
    return array;
}

// The reverse copy, into a vector that no longer depends on the managed array. A null array reads
// as no planes, so a caller that needs six has to check the size before it indexes.
std::vector<Plane> PlanesOf(MonoArray* array)
{
    std::vector<Plane> planes(array != nullptr ? mono_array_length(array) : 0);
    if (!planes.empty())
        std::memcpy(planes.data(), mono_array_addr_with_size(array, sizeof(Plane), 0), planes.size() * sizeof(Plane));
    return planes;
}
} // namespace

// Comparing whole sets catches a native entry with no managed extern as well as an extern with no
// native entry. LODGroup's names are taken from its area, the others from their own table
// functions, whose place in the graphics area is then checked by sample names.
TEST(RenderComponentBindings, TablesMatchTheManagedExternsAndSitInTheirAreas)
{
    EXPECT_EQ(RegisteredInternalCallNames(GetProjectorInternalCalls()), ExternMembersOf({"Projector"}));
    EXPECT_EQ(RegisteredInternalCallNames(GetSkyboxInternalCalls()), ExternMembersOf({"Skybox"}));
    EXPECT_EQ(RegisteredInternalCallNames(GetLensFlareInternalCalls()), ExternMembersOf({"LensFlare"}));
    EXPECT_EQ(RegisteredInternalCallNames(GetGeometryUtilityInternalCalls()), ExternMembersOf({"GeometryUtility"}));
    EXPECT_EQ(RegisteredInternalCallNames(GetOcclusionAreaInternalCalls()), ExternMembersOf({"OcclusionArea"}));
    EXPECT_EQ(RegisteredInternalCallNames(GetOcclusionPortalInternalCalls()), ExternMembersOf({"OcclusionPortal"}));
    const std::vector<std::string> lod = RenderComponentAreaNames("LOD groups");
    EXPECT_EQ(std::set<std::string>(lod.begin(), lod.end()), ExternMembersOf({"LODGroup"}));
    // Building the set drops duplicates, so the length of the list itself is checked too.
    EXPECT_EQ(lod.size(), 5u);
    const std::vector<std::string> graphics = RenderComponentAreaNames("graphics");
    const std::set<std::string> inGraphics(graphics.begin(), graphics.end());
    // One member from each of the six tables shows that the table is part of this area.
    for (const char* name : {"TovakEngine.Projector::get_material", "TovakEngine.Skybox::set_material",
                             "TovakEngine.LensFlare::INTERNAL_set_color",
                             "TovakEngine.GeometryUtility::INTERNAL_CALL_TestPlanesAABB",
                             "TovakEngine.OcclusionArea::INTERNAL_get_size", "TovakEngine.OcclusionPortal::set_open"})
        EXPECT_EQ(inGraphics.count(name), 1u) << name;
}

// The projector keeps its material as an instance ID, and a read looks it up. So a destroyed
// material reads as null while the ID stays, and a stored one is loaded on demand: setting ID 4001
// loads nothing, the first read loads it, and after DeleteObject the next read loads it again,
// making two loads. Setting null stores ID 0. Numbers are stored with no range check, so the near
// plane can be -2, and -1 as the layer value has all 32 bits set.
TEST(RenderComponentBindings, ProjectorStoresItsValuesAndKeepsTheMaterialReference)
{
    // The block runs in a process of its own, so the runtime, managers and objects it sets up
    // leave nothing behind for other tests. Its text is a macro argument, which means that no
    // preprocessor directives may stand in it.
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        Projector* projector = RenderComponentOnNewObject<Projector>("projector", "Projector");
        ASSERT_NE(projector, nullptr);
        MonoObject* p = world.Wrap(projector);
        auto call = [&](const std::string& member, std::vector<void*> arguments = {}) {
            // Arguments follow Mono's invoke convention: a value type goes in as the address of a
            // variable, a reference type as the object pointer itself, which is why a null
            // material is a plain nullptr in the list.
            return world.Call("TovakEngine.Projector:" + member, p, std::move(arguments));
        };
        auto getFloat = [&](const char* name) { return RenderComponentUnbox<float>(call(std::string("get_") + name + "()")); };

        // A new projector's values.
        EXPECT_FLOAT_EQ(getFloat("nearClipPlane"), 0.1f);
        EXPECT_FLOAT_EQ(getFloat("farClipPlane"), 100.0f);
        EXPECT_FLOAT_EQ(getFloat("fieldOfView"), 60.0f);
        EXPECT_FLOAT_EQ(getFloat("aspectRatio"), 1.0f);
        EXPECT_FALSE(call("get_orthographic()").Bool());
        EXPECT_FLOAT_EQ(getFloat("orthographicSize"), 10.0f);
        EXPECT_EQ(call("get_ignoreLayers()").Int(), 0);
        const Outcome noMaterial = call("get_material()");
        EXPECT_FALSE(noMaterial.Raised()) << noMaterial.message;
        EXPECT_EQ(noMaterial.result, nullptr);

        // Stored unchanged, negatives and zero included.
        const struct
        {
            const char* name;
            float value;
            // The native field that the property must reach. orthographicSize and
            // orthographicSizeFront share one field, so the last row overwrites -4.5 with 7.25.
            float Projector::*field;
        } floats[] = {{"nearClipPlane", -2.0f, &Projector::m_NearClipPlane},
                      {"farClipPlane", 0.0f, &Projector::m_FarClipPlane},
                      {"fieldOfView", -30.0f, &Projector::m_FieldOfView},
                      {"aspectRatio", 0.0f, &Projector::m_AspectRatio},
                      {"orthographicSize", -4.5f, &Projector::m_OrthographicSize},
                      {"orthographicSizeFront", 7.25f, &Projector::m_OrthographicSize}};
        for (const auto& f : floats)
        {
            float value = f.value;
            EXPECT_FALSE(call(std::string("set_") + f.name + "(single)", {&value}).Raised()) << f.name;
            EXPECT_EQ(projector->*f.field, f.value) << f.name;
            EXPECT_EQ(getFloat(f.name), f.value) << f.name;
        }
        int layers = -1;
        EXPECT_FALSE(call("set_ignoreLayers(int)", {&layers}).Raised());
        EXPECT_EQ(projector->m_IgnoreLayers.m_Bits, 0xFFFFFFFFu);
        EXPECT_EQ(call("get_ignoreLayers()").Int(), -1);

        // The front property and the plain one are the same flag; any non-zero byte is true.
        MonoBoolean on = 9, off = 0;
        EXPECT_FALSE(call("set_orthographicFront(bool)", {&on}).Raised());
        EXPECT_TRUE(projector->m_Orthographic);
        EXPECT_TRUE(call("get_orthographic()").Bool());
        EXPECT_FALSE(call("set_orthographic(bool)", {&off}).Raised());
        EXPECT_FALSE(call("get_orthographicFront()").Bool());

        // A run-time material: its instance ID is stored; once destroyed it reads null, the ID kept.
        Material* made = NewTestObject<Material>();
        const int madeID = made->GetInstanceID();
        MonoObject* madeWrapper = world.Wrap(made);
        EXPECT_FALSE(call("set_material(TovakEngine.Material)", {madeWrapper}).Raised());
        EXPECT_EQ(projector->m_Material.GetInstanceID(), madeID);
        EXPECT_EQ(call("get_material()").result, madeWrapper);
        DestroyObjectImmediate(made);
        EXPECT_EQ(call("get_material()").result, nullptr);
        EXPECT_EQ(projector->m_Material.GetInstanceID(), madeID);
        // The destroyed wrapper is not resolved either: its ID is what is stored.
        EXPECT_FALSE(call("set_material(TovakEngine.Material)", {madeWrapper}).Raised());
        EXPECT_EQ(projector->m_Material.GetInstanceID(), madeID);

        // A stored material is loaded when read, and loaded again after it was unloaded.
        FakePersistentStore store;
        constexpr int kStoredID = 4001;
        store.loadable[kStoredID] = [](int instanceID) {
            // Created under the ID that was asked for, since the projector's reference resolves by
            // that ID.
            Object* asset = CreateObjectOfClass(Material::GetClassIDStatic(), instanceID, kMemBaseObject, kCreateObjectDefault);
            asset->SetPersistent(true);
            return asset;
        };
        MonoObject* unloaded = mono_object_new(world.Domain(), world.EngineClass("Material"));
        SetScriptingWrapperFields(unloaded, kStoredID, nullptr);
        EXPECT_FALSE(call("set_material(TovakEngine.Material)", {unloaded}).Raised());
        EXPECT_TRUE(store.loads.empty()) << "set does not resolve";
        const Outcome stored = call("get_material()");
        ASSERT_NE(stored.result, nullptr);
        EXPECT_EQ(GetScriptingWrapperInstanceID(stored.result), kStoredID);
        DeleteObject(FindObjectByInstanceId(kStoredID)); // unloaded, still in its file
        EXPECT_EQ(FindObjectByInstanceId(kStoredID), nullptr);
        const Outcome reloaded = call("get_material()");
        ASSERT_NE(reloaded.result, nullptr);
        EXPECT_EQ(GetScriptingWrapperInstanceID(reloaded.result), kStoredID);
        EXPECT_EQ(store.loads.size(), 2u);
        EXPECT_FALSE(call("set_material(TovakEngine.Material)", {nullptr}).Raised());
        EXPECT_EQ(projector->m_Material.GetInstanceID(), 0);

        DestroyObjectImmediate(projector);
        for (const char* member : {"get_nearClipPlane()", "get_orthographic()", "get_orthographicSizeFront()",
                                   "get_ignoreLayers()", "get_material()"})
            EXPECT_EQ(call(member).raised, "System.NullReferenceException") << member;
        EXPECT_EQ(call("set_material(TovakEngine.Material)", {nullptr}).raised, "System.NullReferenceException");
    });
}

// Unlike the projector, the skybox setter resolves the wrapper at once, so a null, a wrapper of
// another class and a destroyed material all leave it with no material. The lens flare setters
// have a second duty: a registered flare has a copy of its colour, brightness and flare ID in the
// manager's list, at the index given by its handle, and this copy has to follow each change. A
// disabled flare has handle -1 and no entry.
TEST(RenderComponentBindings, SkyboxAndLensFlareResolveTheirAssetsAndRefreshTheFlareEntry)
{
    // entry is a reference into the manager's list, so nothing in this block may add or remove a
    // flare between taking it and the last check on it; the list could move its elements.
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        Skybox* skybox = RenderComponentOnNewObject<Skybox>("sky", "Skybox");
        ASSERT_NE(skybox, nullptr);
        MonoObject* s = world.Wrap(skybox);
        const char* kSetSkybox = "TovakEngine.Skybox:set_material(TovakEngine.Material)";
        const char* kGetSkybox = "TovakEngine.Skybox:get_material()";
        EXPECT_EQ(world.Call(kGetSkybox, s).result, nullptr);
        Material* sky = NewTestObject<Material>();
        MonoObject* skyWrapper = world.Wrap(sky);
        EXPECT_FALSE(world.Call(kSetSkybox, s, {skyWrapper}).Raised());
        EXPECT_EQ(skybox->GetMaterial(), sky);
        EXPECT_EQ(world.Call(kGetSkybox, s).result, skyWrapper);
        // Null, an object of another class and a destroyed material all store none.
        Material* doomed = NewTestObject<Material>();
        MonoObject* doomedWrapper = world.Wrap(doomed);
        DestroyObjectImmediate(doomed);
        for (MonoObject* none : {static_cast<MonoObject*>(nullptr), world.Wrap(skybox->GetGameObject()), doomedWrapper})
        {
            // A live material is set first in each round, so the null read afterwards comes from
            // the setter and not from an earlier round.
            EXPECT_FALSE(world.Call(kSetSkybox, s, {skyWrapper}).Raised());
            EXPECT_FALSE(world.Call(kSetSkybox, s, {none}).Raised());
            EXPECT_EQ(skybox->GetMaterial(), nullptr);
            EXPECT_EQ(world.Call(kGetSkybox, s).result, nullptr);
        }

        // One lens flare registered with the flare manager (enabled on an active object), one not.
        LensFlare* registered = RenderComponentOnNewObject<LensFlare>("registered", "LensFlare");
        LensFlare* loose = RenderComponentOnNewObject<LensFlare>("loose", "LensFlare");
        ASSERT_NE(registered, nullptr);
        ASSERT_NE(loose, nullptr);
        loose->SetEnabled(false);
        ASSERT_NE(registered->GetFlareHandle(), -1);
        ASSERT_EQ(loose->GetFlareHandle(), -1);
        const FlareEntry& entry = GetFlareManager().GetFlares()[static_cast<size_t>(registered->GetFlareHandle())];
        Flare* flare = NewTestObject<Flare>();
        MonoObject* flareWrapper = world.Wrap(flare);
        struct ManagedColor
        {
            // Four floats in the order of the managed Color, passed by address and compared byte
            // for byte below.
            float r, g, b, a;
        } color{0.0f, 0.5f, 1.0f, 0.25f};
        float brightness = 0.0f;
        for (LensFlare* lensFlare : {loose, registered})
        {
            // A full copy, taken before the setters run. The loose flare goes first, while the
            // registered entry still has its own values, so a write that reached the wrong entry
            // would differ from this copy.
            const std::vector<FlareEntry> before = GetFlareManager().GetFlares();
            MonoObject* l = world.Wrap(lensFlare);
            EXPECT_FALSE(world.Call("TovakEngine.LensFlare:set_color(TovakEngine.Color)", l, {&color}).Raised());
            EXPECT_FALSE(world.Call("TovakEngine.LensFlare:set_brightness(single)", l, {&brightness}).Raised());
            EXPECT_FALSE(world.Call("TovakEngine.LensFlare:set_flare(TovakEngine.Flare)", l, {flareWrapper}).Raised());
            // 0, 0.5, 1 and 0.25 have exact float forms, so equality can be asked for; rounding to
            // 8-bit channels would change 0.5 and 0.25.
            EXPECT_EQ(lensFlare->GetColor(), ColorRGBAf(0.0f, 0.5f, 1.0f, 0.25f));
            EXPECT_EQ(lensFlare->GetBrightness(), 0.0f);
            EXPECT_EQ(lensFlare->GetFlare(), flare);
            const ManagedColor back = RenderComponentUnbox<ManagedColor>(world.Call("TovakEngine.LensFlare:get_color()", l));
            EXPECT_EQ(std::memcmp(&back, &color, sizeof(color)), 0);
            EXPECT_EQ(RenderComponentUnbox<float>(world.Call("TovakEngine.LensFlare:get_brightness()", l)), 0.0f);
            EXPECT_EQ(world.Call("TovakEngine.LensFlare:get_flare()", l).result, flareWrapper);
            if (lensFlare == loose)
            {
                const std::vector<FlareEntry>& after = GetFlareManager().GetFlares();
                // The loop reads both lists by one index, so the sizes are asserted equal first.
                ASSERT_EQ(after.size(), before.size());
                for (size_t i = 0; i < after.size(); ++i)
                {
                    EXPECT_EQ(after[i].color, before[i].color) << i;
                    EXPECT_EQ(after[i].brightness, before[i].brightness) << i;
                    EXPECT_EQ(after[i].flare, before[i].flare) << i;
                }
            }
        }
        EXPECT_EQ(entry.color, ColorRGBAf(0.0f, 0.5f, 1.0f, 0.25f));
        EXPECT_EQ(entry.brightness, 0.0f);
        EXPECT_EQ(entry.flare, flare->GetInstanceID());
        // Another class stores no flare.
        EXPECT_FALSE(world.Call("TovakEngine.LensFlare:set_flare(TovakEngine.Flare)", world.Wrap(registered),
                                {world.Wrap(registered->GetGameObject())})
                         .Raised());
        EXPECT_EQ(registered->GetFlare(), nullptr);
        EXPECT_EQ(entry.flare, 0);

        MonoObject* goneFlare = world.Wrap(registered);
        DestroyObjectImmediate(registered);
        DestroyObjectImmediate(skybox);
        EXPECT_EQ(world.Call(kGetSkybox, s).raised, "System.NullReferenceException");
        EXPECT_EQ(world.Call(kSetSkybox, s, {skyWrapper}).raised, "System.NullReferenceException");
        for (const char* member : {"get_flare()", "get_brightness()", "get_color()"})
            EXPECT_EQ(world.Call(std::string("TovakEngine.LensFlare:") + member, goneFlare).raised,
                      "System.NullReferenceException")
                << member;
        EXPECT_EQ(world.Call("TovakEngine.LensFlare:set_color(TovakEngine.Color)", goneFlare, {&color}).raised,
                  "System.NullReferenceException");
    });
}

// Planes face inwards: a point p is inside when dot(normal, p) + distance is not negative. For the
// identity the first plane is (1, 0, 0) with distance 1, meaning x >= -1, and its partner (-1, 0,
// 0) means x <= 1. The pairs come as x, y, z, with the lower bound first. At the end the extractor
// is called directly: an array of three keeps its distance of 7 in each element and a null array
// raises nothing, while a null camera does raise.
TEST(RenderComponentBindings, FrustumPlanesFromMatricesAndCameras)
{
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
        const char* kFromMatrix = "TovakEngine.GeometryUtility:CalculateFrustumPlanes(TovakEngine.Matrix4x4)";
        const char* kFromCamera = "TovakEngine.GeometryUtility:CalculateFrustumPlanes(TovakEngine.Camera)";
        const char* kTest = "TovakEngine.GeometryUtility:TestPlanesAABB(TovakEngine.Plane[],TovakEngine.Bounds)";

        // The identity gives the unit cube's faces, facing inwards, each at distance 1.
        Matrix4x4f identity;
        identity.SetIdentity();
        const Outcome unit = world.Call(kFromMatrix, nullptr, {&identity});
        ASSERT_FALSE(unit.Raised()) << unit.message;
        const std::vector<Plane> planes = PlanesOf(unit.Array());
        ASSERT_EQ(planes.size(), 6u);
        const Vector3f normals[6] = {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                                     Vector3f(0, -1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, -1)};
        for (int i = 0; i < 6; ++i)
        {
            // Exact equality holds because the identity has only 0 and 1 as entries, so no
            // rounding enters the planes.
            EXPECT_EQ(planes[i].normal, normals[i]) << i;
            EXPECT_EQ(planes[i].distance, 1.0f) << i;
        }

        // A perspective camera at the origin looking along +z.
        Camera* camera = RenderComponentOnNewObject<Camera>("camera", "Camera");
        ASSERT_NE(camera, nullptr);
        const Outcome seen = world.Call(kFromCamera, nullptr, {world.Wrap(camera)});
        ASSERT_FALSE(seen.Raised()) << seen.message;
        MonoArray* frustum = seen.Array();
        ASSERT_EQ(mono_array_length(frustum), 6u);
        const struct
        {
            AABB box;
            // The expected answer. Only a box that lies wholly behind one plane is rejected, so a
            // box cut by a plane counts as inside.
            bool inside;
        } boxes[] = {
            {AABB(Vector3f(0, 0, 10), Vector3f(1, 1, 1)), true},
            {AABB(Vector3f(0, 0, -10), Vector3f(1, 1, 1)), false},
            // Straddling the near plane, the far plane and a side plane: inside.
            {AABB(Vector3f(0, 0, camera->GetNear()), Vector3f(0.5f, 0.5f, 0.5f)), true},
            {AABB(Vector3f(0, 0, camera->GetFar()), Vector3f(1, 1, 1)), true},
            {AABB(Vector3f(10, 0, 10), Vector3f(2, 1, 1)), true},
            {AABB(Vector3f(40, 0, 10), Vector3f(1, 1, 1)), false},
            {AABB(Vector3f(0, 0, camera->GetFar() + 5.0f), Vector3f(1, 1, 1)), false},
        };
        for (const auto& b : boxes)
        {
            // The call takes the address of a box that is not const, so each row is copied.
            AABB box = b.box;
            const Outcome tested = world.Call(kTest, nullptr, {frustum, &box});
            ASSERT_FALSE(tested.Raised()) << tested.message;
            EXPECT_EQ(tested.Bool(), b.inside) << box.m_Center.x << " " << box.m_Center.z;
        }
        EXPECT_EQ(world.Call(kFromCamera, nullptr, {nullptr}).raised, "System.NullReferenceException");

        // The private extractor writes nothing into a null or short array.
        const char* kExtract =
            "TovakEngine.GeometryUtility:INTERNAL_CALL_Internal_ExtractPlanes(TovakEngine.Plane[],TovakEngine.Matrix4x4&)";
        MonoArray* shortArray = NewPlaneArray(world, std::vector<Plane>(3, Plane(Vector3f(0, 0, 7), 7.0f)));
        EXPECT_FALSE(world.Call(kExtract, nullptr, {shortArray, &identity}).Raised());
        for (const Plane& plane : PlanesOf(shortArray))
            EXPECT_EQ(plane.distance, 7.0f);
        EXPECT_FALSE(world.Call(kExtract, nullptr, {nullptr, &identity}).Raised());
    });
}

// The mask has one bit per plane, from bit 0 up: 5 planes give binary 11111 = 0x1F and 31 give
// 0x7FFFFFFF. Counts of 0 or less give no bits. From 32 on all bits are set, which a plain (1 <<
// n) - 1 cannot deliver, because shifting a 32-bit value by 32 is undefined in C++.
TEST(RenderComponentBindings, PlaneTestSelectsTheFirstThirtyTwoPlanes)
{
    EXPECT_EQ(ScriptPlaneTestMask(0), 0u);
    EXPECT_EQ(ScriptPlaneTestMask(-3), 0u);
    EXPECT_EQ(ScriptPlaneTestMask(5), 0x1Fu);
    EXPECT_EQ(ScriptPlaneTestMask(6), 0x3Fu);
    EXPECT_EQ(ScriptPlaneTestMask(31), 0x7FFFFFFFu);
    EXPECT_EQ(ScriptPlaneTestMask(32), 0xFFFFFFFFu);
    EXPECT_EQ(ScriptPlaneTestMask(40), 0xFFFFFFFFu);

    // Through the managed call the same limit decides the answer. With 40 planes a rejecting one
    // at position 33 has no bit and the box passes; at position 32 of 32 it has bit 31 and the box
    // is rejected. A null or empty array has no plane that could reject, so both give true.
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        const char* kTest = "TovakEngine.GeometryUtility:TestPlanesAABB(TovakEngine.Plane[],TovakEngine.Bounds)";
        AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        const Plane keeps(Vector3f(0, 1, 0), 10.0f);
        const Plane rejects(Vector3f(1, 0, 0), -5.0f); // x >= 5: the box lies wholly behind it
        auto test = [&](MonoArray* planes) {
            const Outcome outcome = world.Call(kTest, nullptr, {planes, &box});
            EXPECT_FALSE(outcome.Raised()) << outcome.message;
            return outcome.Bool();
        };
        EXPECT_TRUE(test(nullptr));
        EXPECT_TRUE(test(NewPlaneArray(world, {})));
        // The rejecting plane at position k (1-based) of n planes.
        const struct
        {
            int n;
            // Position of the rejecting plane counted from 1, so its index and its mask bit are
            // both k - 1.
            int k;
            bool inside;
        } cases[] = {{1, 1, false}, {6, 6, false}, {7, 7, false}, {32, 32, false}, {40, 33, true}, {40, 35, true}};
        for (const auto& c : cases)
        {
            // The filler plane y + 10 >= 0 holds for the whole box, so only the plane put in at k
            // can reject it.
            std::vector<Plane> planes(static_cast<size_t>(c.n), keeps);
            planes[static_cast<size_t>(c.k - 1)] = rejects;
            EXPECT_EQ(test(NewPlaneArray(world, planes)), c.inside) << c.n << " planes, rejecting " << c.k;
        }
    });
}

// The LODGroup setters must refresh the manager's record besides storing the value: size 4 makes
// the first switch distance four times the one read before, and a new reference point shows up
// unchanged in world space, as the object has not been moved. The occlusion area keeps its vectors
// as given, zero and negative sizes included. A portal with index -1 has no gate to change, so
// only its flag does, and a byte of 3 reads back as true.
TEST(RenderComponentBindings, LODGroupAndOcclusionComponentMembers)
{
    // The manager on the stack is installed only when there is none, and taken out at the end only
    // if it is the one in place, so that no global pointer to it outlives the block. Reregister
    // comes after SetLODs, and the index above 0 that it leaves is the key to the group's record.
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        LODGroupManager manager;
        if (GetLODGroupManager() == nullptr)
            SetLODGroupManager(&manager);
        LODGroup* group = RenderComponentOnNewObject<LODGroup>("group", "LODGroup");
        ASSERT_NE(group, nullptr);
        std::vector<LOD> lods(3);
        lods[0].screenRelativeHeight = 0.5f;
        lods[1].screenRelativeHeight = 0.25f;
        lods[2].screenRelativeHeight = 0.1f;
        group->SetLODs(lods);
        group->Reregister();
        ASSERT_GT(group->GetGroupIndex(), 0);
        MonoObject* g = world.Wrap(group);
        EXPECT_EQ(world.Call("TovakEngine.LODGroup:get_lodCount()", g).Int(), 3);

        // Setting the size refreshes the group's record: its switch distances scale with it.
        const float before = GetLODGroupManager()->GetRecord(group->GetGroupIndex()).lodDistances[0];
        float size = 4.0f;
        EXPECT_FALSE(world.Call("TovakEngine.LODGroup:set_size(single)", g, {&size}).Raised());
        EXPECT_EQ(group->GetSize(), 4.0f);
        EXPECT_EQ(RenderComponentUnbox<float>(world.Call("TovakEngine.LODGroup:get_size()", g)), 4.0f);
        EXPECT_FLOAT_EQ(GetLODGroupManager()->GetRecord(group->GetGroupIndex()).lodDistances[0], 4.0f * before);
        Vector3f point(1.0f, 2.0f, 3.0f);
        EXPECT_FALSE(world.Call("TovakEngine.LODGroup:set_localReferencePoint(TovakEngine.Vector3)", g, {&point}).Raised());
        EXPECT_EQ(group->GetLocalReferencePoint(), point);
        EXPECT_EQ(GetLODGroupManager()->GetRecord(group->GetGroupIndex()).worldReferencePoint, point);
        EXPECT_EQ(RenderComponentUnbox<Vector3f>(world.Call("TovakEngine.LODGroup:get_localReferencePoint()", g)), point);

        // The area's members only store.
        OcclusionArea* area = RenderComponentOnNewObject<OcclusionArea>("area", "OcclusionArea");
        ASSERT_NE(area, nullptr);
        MonoObject* a = world.Wrap(area);
        Vector3f center(-1.0f, 0.5f, 8.0f), extent(0.0f, -2.0f, 3.0f);
        EXPECT_FALSE(world.Call("TovakEngine.OcclusionArea:set_center(TovakEngine.Vector3)", a, {&center}).Raised());
        EXPECT_FALSE(world.Call("TovakEngine.OcclusionArea:set_size(TovakEngine.Vector3)", a, {&extent}).Raised());
        EXPECT_EQ(area->GetCenter(), center);
        EXPECT_EQ(area->GetSize(), extent);
        EXPECT_EQ(RenderComponentUnbox<Vector3f>(world.Call("TovakEngine.OcclusionArea:get_center()", a)), center);
        EXPECT_EQ(RenderComponentUnbox<Vector3f>(world.Call("TovakEngine.OcclusionArea:get_size()", a)), extent);

        // A portal without a gate only keeps the flag.
        OcclusionPortal* portal = RenderComponentOnNewObject<OcclusionPortal>("portal", "OcclusionPortal");
        ASSERT_NE(portal, nullptr);
        ASSERT_EQ(portal->GetPortalIndex(), -1);
        MonoObject* o = world.Wrap(portal);
        MonoBoolean closed = 0, open = 3;
        EXPECT_FALSE(world.Call("TovakEngine.OcclusionPortal:set_open(bool)", o, {&closed}).Raised());
        EXPECT_FALSE(portal->GetOpen());
        EXPECT_FALSE(world.Call("TovakEngine.OcclusionPortal:get_open()", o).Bool());
        EXPECT_FALSE(world.Call("TovakEngine.OcclusionPortal:set_open(bool)", o, {&open}).Raised());
        EXPECT_TRUE(world.Call("TovakEngine.OcclusionPortal:get_open()", o).Bool());

        DestroyObjectImmediate(group);
        DestroyObjectImmediate(area);
        DestroyObjectImmediate(portal);
        EXPECT_EQ(world.Call("TovakEngine.LODGroup:get_lodCount()", g).raised, "System.NullReferenceException");
        EXPECT_EQ(world.Call("TovakEngine.LODGroup:set_size(single)", g, {&size}).raised, "System.NullReferenceException");
        EXPECT_EQ(world.Call("TovakEngine.LODGroup:get_localReferencePoint()", g).raised, "System.NullReferenceException");
        EXPECT_EQ(world.Call("TovakEngine.OcclusionArea:get_center()", a).raised, "System.NullReferenceException");
        EXPECT_EQ(world.Call("TovakEngine.OcclusionArea:set_size(TovakEngine.Vector3)", a, {&extent}).raised,
                  "System.NullReferenceException");
        EXPECT_EQ(world.Call("TovakEngine.OcclusionPortal:set_open(bool)", o, {&open}).raised,
                  "System.NullReferenceException");
        if (GetLODGroupManager() == &manager)
            SetLODGroupManager(nullptr);
    });
}
