// The managed TerrainData members over the asset, its value classes and the terrain collider.
#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <climits>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Graphics/Heightmap/TerrainCollider.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Terrain/TerrainData.h"
#include "TestSupport/FreshProcess.h"
#include "tests/Runtime/Mono/ManagedObjectTestSupport.h"

namespace
{
// Compared for equality, not searched for, so the wording of the native exception is part of what
// the tests pin. GetHeights and SetHeightsDelayLOD both have to produce it; SetHeights refuses
// with a different exception and text.
const char kOutOfBounds[] = "Trying to access out-of-bounds terrain height information.";

// A 33 x 33 asset (the smallest heightmap) whose sample (x, y) is x * 100 + y, and its wrapper.
struct HeightWorld
{
    ManagedObjectTest::World world;
    // Filled by Make() and not released by this struct, which is why tests call
    // DestroySingleObject on it themselves.
    TerrainData* data = nullptr;
    // The managed object that stands for data. Calls made through it after data is destroyed are
    // expected to raise, so it can outlive the asset.
    MonoObject* wrapper = nullptr;

    // Returns false when the runtime is not ready, leaving data and wrapper null, so a test has to
    // assert the result before using either. The resolution is set before the samples because the
    // block written below is exactly 33 x 33 and has to fit the map.
    bool Make()
    {
        if (!world.Ready())
            return false;
        data = NewTestObject<TerrainData>();
        data->GetHeightmap().SetResolution(33);
        // Laid out row by row, so sample (2, 3) sits at index 3 * 33 + 2 = 101 and holds 203 /
        // 32766. The division brings the numbers into the normalized range that SetHeights takes,
        // and multiplying a read value by 32766 gives the number back. The largest sample is 3232
        // / 32766, about 0.099, so a write of 0.5 always stands out.
        std::vector<float> heights(33 * 33);
        for (int y = 0; y < 33; ++y)
            for (int x = 0; x < 33; ++x)
                heights[y * 33 + x] = static_cast<float>(x * 100 + y) / 32766.0f;
        data->GetHeightmap().SetHeights(0, 0, 33, 33, heights.data(), false);
        wrapper = world.Wrap(data);
        return true;
    }
    // The member is a description with its parameter types, such as "GetHeights(int,int,int,int)",
    // which picks one overload. Arguments follow the Mono invoke convention: the address of a
    // value for ints, floats and structs, and the object pointer itself for references, with
    // nullptr for a managed null.
    ManagedObjectTest::Outcome Call(const std::string& member, std::vector<void*> arguments = {})
    {
        return world.Call("TovakEngine.TerrainData:" + member, wrapper, std::move(arguments));
    }
    // Members taking rectangular arrays, found by name and argument count (descriptions cannot
    // spell those parameter types).
    ManagedObjectTest::Outcome CallByName(const char* name, std::vector<void*> arguments)
    {
        ManagedObjectTest::Outcome outcome;
        // Only the name and the argument count choose the method, so overloads with equal counts
        // cannot be told apart here. Use Call() where the parameter types can be written out.
        MonoMethod* method = mono_class_get_method_from_name(world.EngineClass("TerrainData"), name,
                                                             static_cast<int>(arguments.size()));
        // A missing member records a test failure and still returns an outcome. The "<missing>"
        // marker matches no exception name that a test expects, so the comparison at the call site
        // fails too instead of passing by chance.
        if (method == nullptr)
        {
            ADD_FAILURE() << "no managed member " << name;
            outcome.raised = "<missing>";
            return outcome;
        }
        // With this out parameter Mono hands a managed exception back as an object rather than
        // treating it as unhandled, so a throwing member can be examined below.
        MonoObject* exception = nullptr;
        outcome.result = mono_runtime_invoke(method, wrapper, arguments.data(), &exception);
        if (exception != nullptr)
        {
            // Cleared so that no caller takes a value from a call that threw.
            outcome.result = nullptr;
            MonoClass* klass = mono_object_get_class(exception);
            // Builds the full name, for example "System" + "." + "NullReferenceException", which
            // is the form the tests compare with.
            outcome.raised = std::string(mono_class_get_namespace(klass)) + "." + mono_class_get_name(klass);
            // Message is declared on System.Exception; the lookup also searches base classes, so
            // it is found for derived exception types as well.
            MonoProperty* property = mono_class_get_property_from_name(klass, "Message");
            // A second outcome is used only for its String() conversion of the managed string.
            ManagedObjectTest::Outcome message;
            message.result = mono_property_get_value(property, exception, nullptr, nullptr);
            outcome.message = message.String();
        }
        return outcome;
    }
    // Copies the 1089 quantized samples, so two snapshots can be compared as a whole to show that
    // a refused write touched nothing. The outer loop runs over x, so sample (x, y) is at x * 33 +
    // y. This is the transpose of the buffer in Make(), and a test that indexes a snapshot has to
    // use this order: sample (4, 3) is before[4 * 33 + 3].
    std::vector<std::int16_t> Raw() const
    {
        std::vector<std::int16_t> raw;
        for (int x = 0; x < 33; ++x)
            for (int y = 0; y < 33; ++y)
                raw.push_back(data->GetHeightmap().GetRawHeight(x, y));
        return raw;
    }
};

// Builds a managed float[rows, columns] with the same value in each cell. For the terrain setters
// rows run along y and columns along x, so FloatGrid(2, 3, v) is a block 3 wide and 2 high.
MonoArray* FloatGrid(int rows, int columns, float value)
{
    MonoArray* array = NewScriptingArray2D(mono_get_single_class(), rows, columns);
    // The check covers a grid with no elements, such as the 0 x 0 one, for which there may be no
    // start address.
    if (float* start = GetScriptingArrayStart<float>(array))
        for (int i = 0; i < rows * columns; ++i)
            start[i] = value;
    return array;
}

// Reads a managed field by name, private ones included. Mono copies the raw field into value, so T
// must match the managed type in size and layout: float for a single, MonoBoolean for a bool,
// MonoObject* for a reference. The object must not be null and the field must exist on its class
// or a base class.
template <class T>
T FieldOf(MonoObject* object, const char* name)
{
    T value{};
    mono_field_get_value(object, mono_class_get_field_from_name(mono_object_get_class(object), name), &value);
    return value;
}

// For value fields only. mono_field_set_value wants the address of a value but the object pointer
// itself for a reference field, and this helper always passes an address. That is why the tests
// set "prefab", "prototype" and "m_TerrainData" by calling Mono directly.
template <class T>
void SetFieldOf(MonoObject* object, const char* name, T value)
{
    mono_field_set_value(object, mono_class_get_field_from_name(mono_object_get_class(object), name), &value);
}
} // namespace

// Allocating with mono_object_new runs no constructor, so .ctor() is called explicitly, and only
// then is there a native asset behind the managed object. After the resolution is set, the
// alphamap width and height are compared with the resolution getter rather than with 64: the test
// pins that the three agree. The last loop keeps using the managed object after its asset is
// destroyed and expects NullReferenceException from getters and from ComputeDelayedLod() alike.
TEST(TerrainDataBindings, AScriptMadeAssetHasTheSmallestHeightmapAndNoUsers)
{
    EXPECT_IN_FRESH_PROCESS({
        ManagedObjectTest::World world;
        ASSERT_TRUE(world.Ready());
        MonoObject* managed = mono_object_new(world.Domain(), world.EngineClass("TerrainData"));
        ASSERT_FALSE(world.Call("TovakEngine.TerrainData:.ctor()", managed).Raised());
        TerrainData* data = ScriptingObjectToObject<TerrainData>(managed);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->GetHeightmap().GetWidth(), Heightmap::GetAdjustedSize(0));
        EXPECT_TRUE(data->GetUsers().empty());
        auto get = [&](const char* member) { return world.Call(std::string("TovakEngine.TerrainData:") + member, managed).Int(); };
        EXPECT_EQ(get("get_heightmapWidth()"), data->GetHeightmap().GetWidth());
        EXPECT_EQ(get("get_heightmapResolution()"), data->GetHeightmap().GetWidth());
        const int alphamap = get("get_alphamapResolution()");
        EXPECT_EQ(get("get_alphamapWidth()"), alphamap);
        EXPECT_EQ(get("get_alphamapHeight()"), alphamap);
        int resolution = 64;
        world.Call("TovakEngine.TerrainData:set_alphamapResolution(int)", managed, {&resolution});
        EXPECT_EQ(get("get_alphamapWidth()"), get("get_alphamapResolution()"));
        EXPECT_EQ(get("get_alphamapHeight()"), get("get_alphamapResolution()"));

        // Users by game object; a destroyed asset raises before anything happens.
        Tovak::GameObject* user = world.MakeGameObject("User");
        MonoObject* userWrapper = world.Wrap(user);
        world.Call("TovakEngine.TerrainData:AddUser(TovakEngine.GameObject)", managed, {userWrapper});
        EXPECT_TRUE(world.Call("TovakEngine.TerrainData:HasUser(TovakEngine.GameObject)", managed, {userWrapper}).Bool());
        DestroySingleObject(data);
        for (const char* member : {"get_heightmapWidth()", "ComputeDelayedLod()", "get_treeInstances()", "get_alphamapLayers()"})
            EXPECT_EQ(world.Call(std::string("TovakEngine.TerrainData:") + member, managed).raised,
                      "System.NullReferenceException")
                << member;
    });
}

// The first block starts at (2, 3) and is 4 wide and 2 high, so 8 floats come back. Element 0 is
// sample (2, 3), 2 * 100 + 3 = 203. Element 1 * 4 + 3 = 7 is sample (5, 4), 504. Swapped rows and
// columns would give other numbers, since x weighs 100 times as much as y.
TEST(TerrainDataBindings, GetHeightsReadsRowsAndRefusesRectanglesOutsideTheMap)
{
    EXPECT_IN_FRESH_PROCESS({
        HeightWorld w;
        ASSERT_TRUE(w.Make());
        int x = 2, y = 3, width = 4, height = 2;
        ManagedObjectTest::Outcome block = w.Call("GetHeights(int,int,int,int)", {&x, &y, &width, &height});
        ASSERT_FALSE(block.Raised()) << block.message;
        ASSERT_EQ(mono_array_length(block.Array()), 8u);
        const float* values = GetScriptingArrayStart<float>(block.Array());
        // [row, column] is the sample at (x + column, y + row).
        EXPECT_FLOAT_EQ(values[0 * 4 + 0] * 32766.0f, 203.0f);
        EXPECT_FLOAT_EQ(values[1 * 4 + 3] * 32766.0f, 504.0f);

        struct Case
        {
            // The INT_MAX rows guard against adding in 32 bits: 1 + INT_MAX would wrap to a
            // negative number and INT_MAX + INT_MAX to -2, and both would pass a plain "not above
            // 33" check. The negative sizes and offsets are refused on their own account, while an
            // empty 0 x 0 rectangle inside the map is accepted.
            int x, y, width, height;
            bool raises;
        };
        const Case cases[] = {
            {0, 0, 33, 33, false}, {0, 0, 34, 33, true},        {0, 0, 33, 34, true},       {-1, 0, 1, 1, true},
            {0, -1, 1, 1, true},   {0, 0, -1, 1, true},         {0, 0, 1, -1, true},        {1, 0, INT_MAX, 1, true},
            {0, 1, 1, INT_MAX, true}, {INT_MAX, 0, INT_MAX, 1, true}, {0, 0, 0, 0, false},
        };
        for (Case c : cases)
        {
            // The loop variable is a copy because the argument list holds void*, which cannot
            // point at the fields of the const table.
            ManagedObjectTest::Outcome outcome = w.Call("GetHeights(int,int,int,int)", {&c.x, &c.y, &c.width, &c.height});
            // An empty raised string means that no exception came out, so accepted rectangles are
            // checked by the same comparison as refused ones.
            EXPECT_EQ(outcome.raised, c.raises ? "TovakEngine.TovakException" : "") << c.x << " " << c.y << " " << c.width << " " << c.height;
            if (c.raises)
            {
                EXPECT_EQ(outcome.message, kOutOfBounds);
            }
        }
    });
}

// Whole large maps, read repeatedly: their arrays start collections from inside the internal call,
// which must not abort the runtime.
TEST(TerrainDataBindings, ReadingWholeLargeMapsSurvivesTheCollectionsItStarts)
{
    // One read of a 513 x 513 map is 263169 floats, a little over 1 MB, and 64 reads allocate
    // about 67 MB. The array from one pass is no longer needed in the next, so there is garbage to
    // collect while the reads go on. Changing the resolution after Make() is fine here because
    // only the array length is checked, not the sample values.
    EXPECT_IN_FRESH_PROCESS({
        HeightWorld w;
        ASSERT_TRUE(w.Make());
        w.data->GetHeightmap().SetResolution(513);
        int x = 0, y = 0, size = 513;
        for (int i = 0; i < 64; ++i)
        {
            ManagedObjectTest::Outcome whole = w.Call("GetHeights(int,int,int,int)", {&x, &y, &size, &size});
            ASSERT_FALSE(whole.Raised()) << whole.message;
            ASSERT_EQ(mono_array_length(whole.Array()), 513u * 513u);
        }
        DestroySingleObject(w.data);
    });
}

// A snapshot taken at the start is compared after the refused calls, so a setter that writes part
// of a block before it raises would be caught. The delayed case places 2 columns at x = 32,
// reaching 34 on a 33-wide map. The accepted block at (1, 2) with 2 rows and 3 columns covers x 1
// to 3 and y 2 to 3: (3, 3) is its last sample and must change, while (4, 3) beside it and (1, 4)
// below it must keep their old values.
TEST(TerrainDataBindings, SetHeightsChecksInOrderAndLeavesTheMapAloneWhenItRefuses)
{
    EXPECT_IN_FRESH_PROCESS({
        HeightWorld w;
        ASSERT_TRUE(w.Make());
        const std::vector<std::int16_t> before = w.Raw();
        const char* setHeights = "SetHeights";
        int x = 0, y = 0;
        EXPECT_EQ(w.CallByName(setHeights, {&x, &y, nullptr}).raised, "System.NullReferenceException");
        // An empty block passes and changes nothing.
        EXPECT_FALSE(w.CallByName(setHeights, {&x, &y, FloatGrid(0, 0, 0.0f)}).Raised());
        EXPECT_EQ(w.Raw(), before);

        // Each failing condition alone; the message reports x + width, y + height and the map.
        struct Case
        {
            // rows and columns are the array dimensions, so the width added to x is columns and
            // the height added to y is rows. The first case is 31 + 3 = 34 by 0 + 1 = 1, giving
            // "34x1"; the fourth is 0 + 1 = 1 by 32 + 2 = 34, giving "1x34".
            int x, y, rows, columns;
            // For a negative offset the sum looks harmless: -1 + 1 prints as 0, yet the call is
            // refused because the offset itself is below zero. INT_MAX + 1 is expected as
            // 2147483648, a value that a signed 32-bit sum cannot hold.
            const char* numbers;
        };
        const Case cases[] = {
            {31, 0, 1, 3, "34x1 while map size is 33x33"},
            {-1, 0, 1, 1, "0x1 while map size is 33x33"},
            {0, -1, 1, 1, "1x0 while map size is 33x33"},
            {0, 32, 2, 1, "1x34 while map size is 33x33"},
            {INT_MAX, 0, 1, 1, "2147483648x1 while map size is 33x33"},
        };
        for (Case c : cases)
        {
            // The fill of 0.5 lies far above any sample in the map, so even one written cell would
            // make the later snapshot differ.
            ManagedObjectTest::Outcome outcome = w.CallByName(setHeights, {&c.x, &c.y, FloatGrid(c.rows, c.columns, 0.5f)});
            EXPECT_EQ(outcome.raised, "System.Exception") << c.numbers;
            // Searched for rather than compared, because only the numbers and the map size are
            // pinned and not the text around them.
            EXPECT_NE(outcome.message.find(c.numbers), std::string::npos) << outcome.message;
        }
        EXPECT_EQ(w.Raw(), before);

        // The delayed variant checks nothing on the script side; the heightmap refuses the block.
        int farX = 32;
        ManagedObjectTest::Outcome delayed =
            w.CallByName("SetHeightsDelayLOD", {&farX, &y, FloatGrid(1, 2, 0.5f)});
        EXPECT_EQ(delayed.raised, "TovakEngine.TovakException");
        EXPECT_EQ(delayed.message, kOutOfBounds);
        EXPECT_EQ(w.Raw(), before);

        // A block inside: rows are y, columns x.
        int bx = 1, by = 2;
        ASSERT_FALSE(w.CallByName(setHeights, {&bx, &by, FloatGrid(2, 3, 0.5f)}).Raised());
        EXPECT_EQ(w.data->GetHeightmap().GetRawHeight(3, 3), Heightmap::QuantizeHeight(0.5f));
        EXPECT_EQ(w.data->GetHeightmap().GetRawHeight(4, 3), before[4 * 33 + 3]);
        EXPECT_EQ(w.data->GetHeightmap().GetRawHeight(1, 4), before[1 * 33 + 4]);
        DestroySingleObject(w.data);
    });
}

// Each kind of prototype goes from managed objects to native records through its setter and back
// through its getter, and both ends are checked. References are compared by instance ID on the
// native side and by wrapper pointer on the managed side, so reading back has to yield the same
// managed object and not a second one for the same prefab.
TEST(TerrainDataBindings, PrototypesConvertBothWaysAndANullElementChangesNothing)
{
    // The second game object is wrapped first and destroyed afterwards. Its wrapper is therefore
    // not a managed null but an object with nothing behind it, and the tree setter has to accept
    // it and store ID 0, unlike a null array element, which it refuses.
    EXPECT_IN_FRESH_PROCESS({
        HeightWorld w;
        ASSERT_TRUE(w.Make());
        Tovak::GameObject* prefab = w.world.MakeGameObject("Prefab");
        Tovak::GameObject* gone = w.world.MakeGameObject("Gone");
        MonoObject* prefabWrapper = w.world.Wrap(prefab);
        MonoObject* goneWrapper = w.world.Wrap(gone);
        DestroyObjectImmediate(gone, true);
        auto make = [&](const char* className) {
            // mono_object_new only allocates zeroed memory. The init call runs the parameterless
            // constructor, which is where the script defaults checked later come from, such as
            // noiseSpread 0.1 and tileSize (15, 15).
            MonoObject* object = mono_object_new(w.world.Domain(), w.world.EngineClass(className));
            mono_runtime_object_init(object);
            return object;
        };
        auto arrayOf = [&](const char* className, std::vector<MonoObject*> elements) {
            // Elements may be null, which the refusal cases below depend on.
            MonoArray* array = mono_array_new(w.world.Domain(), w.world.EngineClass(className), elements.size());
            // mono_array_setref stores through the collector's write barrier, which a plain write
            // of the reference into the array would bypass.
            for (size_t i = 0; i < elements.size(); ++i)
                mono_array_setref(array, i, elements[i]);
            return array;
        };

        // Trees: live prefab, dead prefab (instance ID 0), bend factor copied.
        MonoObject* live = make("TreePrototype");
        mono_field_set_value(live, mono_class_get_field_from_name(mono_object_get_class(live), "prefab"), prefabWrapper);
        SetFieldOf(live, "bendFactor", 0.25f);
        MonoObject* dead = make("TreePrototype");
        mono_field_set_value(dead, mono_class_get_field_from_name(mono_object_get_class(dead), "prefab"), goneWrapper);
        ASSERT_FALSE(w.Call("set_treePrototypes(TovakEngine.TreePrototype[])", {arrayOf("TreePrototype", {live, dead})}).Raised());
        const std::vector<TreePrototype>& trees = w.data->GetTreeDatabase().GetTreePrototypes();
        ASSERT_EQ(trees.size(), 2u);
        EXPECT_EQ(trees[0].prefab.GetInstanceID(), prefab->GetInstanceID());
        EXPECT_FLOAT_EQ(trees[0].bendFactor, 0.25f);
        EXPECT_EQ(trees[1].prefab.GetInstanceID(), 0);
        MonoArray* readTrees = w.Call("get_treePrototypes()").Array();
        ASSERT_EQ(mono_array_length(readTrees), 2u);
        EXPECT_EQ(FieldOf<MonoObject*>(mono_array_get(readTrees, MonoObject*, 0), "prefab"), prefabWrapper);
        EXPECT_FLOAT_EQ(FieldOf<float>(mono_array_get(readTrees, MonoObject*, 0), "bendFactor"), 0.25f);

        // A null array or element raises "(null)" before anything changes, for every setter.
        for (const char* setter : {"set_treePrototypes(TovakEngine.TreePrototype[])",
                                   "set_detailPrototypes(TovakEngine.DetailPrototype[])",
                                   "set_splatPrototypes(TovakEngine.SplatPrototype[])"})
        {
            // Derives the element class from the setter's description. "TovakEngine." is 12
            // characters long, so for the tree setter this leaves "TreePrototype[])".
            std::string element = std::string(setter).substr(std::string(setter).find("TovakEngine.") + 12);
            // Cuts at the bracket, leaving "TreePrototype", the name that the class lookup needs.
            // A new setter in the list has to follow the same pattern.
            element = element.substr(0, element.find('['));
            // The bad array has a valid element before the null one. A setter that stored elements
            // as it went would already have changed the database when it met the null, and the
            // size checks after the loop would show it: still 2 trees, no details and no splats.
            // The cast gives both list entries the same type.
            for (MonoArray* bad : {static_cast<MonoArray*>(nullptr), arrayOf(element.c_str(), {make(element.c_str()), nullptr})})
            {
                ManagedObjectTest::Outcome outcome = w.Call(setter, {bad});
                EXPECT_EQ(outcome.raised, "System.NullReferenceException") << setter;
                EXPECT_EQ(outcome.message, "(null)") << setter;
            }
        }
        EXPECT_EQ(w.data->GetTreeDatabase().GetTreePrototypes().size(), 2u);
        EXPECT_TRUE(w.data->GetDetailDatabase().GetDetailPrototypes().empty());
        EXPECT_TRUE(w.data->GetSplatDatabase().GetSplatPrototypes().empty());

        // Details: a script prototype starts from the script defaults; the record keeps its
        // light-map factor of 1.
        MonoObject* grass = make("DetailPrototype");
        EXPECT_FLOAT_EQ(FieldOf<float>(grass, "noiseSpread"), 0.1f);
        EXPECT_FLOAT_EQ(FieldOf<float>(grass, "bendFactor"), 0.1f);
        EXPECT_EQ(FieldOf<int>(grass, "renderMode"), 2);
        SetFieldOf(grass, "maxHeight", 3.5f);
        SetFieldOf(grass, "renderMode", 0);
        SetFieldOf(grass, "usePrototypeMesh", static_cast<MonoBoolean>(1));
        mono_field_set_value(grass, mono_class_get_field_from_name(mono_object_get_class(grass), "prototype"), prefabWrapper);
        ASSERT_FALSE(w.Call("set_detailPrototypes(TovakEngine.DetailPrototype[])", {arrayOf("DetailPrototype", {grass})}).Raised());
        const std::vector<DetailPrototype>& details = w.data->GetDetailDatabase().GetDetailPrototypes();
        ASSERT_EQ(details.size(), 1u);
        EXPECT_FLOAT_EQ(details[0].lightmapFactor, 1.0f);
        EXPECT_FLOAT_EQ(details[0].noiseSpread, 0.1f);
        EXPECT_FLOAT_EQ(details[0].maxHeight, 3.5f);
        EXPECT_EQ(details[0].renderMode, 0);
        EXPECT_EQ(details[0].usePrototypeMesh, 1);
        EXPECT_EQ(details[0].prototype.GetInstanceID(), prefab->GetInstanceID());
        EXPECT_FLOAT_EQ(details[0].healthyColor.g, 249.0f / 255.0f);
        MonoArray* readDetails = w.Call("get_detailPrototypes()").Array();
        ASSERT_EQ(mono_array_length(readDetails), 1u);
        MonoObject* back = mono_array_get(readDetails, MonoObject*, 0);
        EXPECT_FLOAT_EQ(FieldOf<float>(back, "maxHeight"), 3.5f);
        EXPECT_EQ(FieldOf<MonoBoolean>(back, "usePrototypeMesh"), 1);
        EXPECT_EQ(FieldOf<MonoObject*>(back, "prototype"), prefabWrapper);

        // Splats: tiling both ways; the script default tile size is (15, 15).
        MonoObject* splat = make("SplatPrototype");
        EXPECT_FLOAT_EQ(FieldOf<Vector2f>(splat, "tileSize").x, 15.0f);
        SetFieldOf(splat, "tileOffset", Vector2f(1.0f, 2.0f));
        ASSERT_FALSE(w.Call("set_splatPrototypes(TovakEngine.SplatPrototype[])", {arrayOf("SplatPrototype", {splat})}).Raised());
        ASSERT_EQ(w.data->GetSplatDatabase().GetSplatPrototypes().size(), 1u);
        EXPECT_FLOAT_EQ(w.data->GetSplatDatabase().GetSplatPrototypes()[0].tileOffset.y, 2.0f);
        EXPECT_EQ(w.Call("get_alphamapLayers()").Int(), 1);
        MonoArray* readSplats = w.Call("get_splatPrototypes()").Array();
        ASSERT_EQ(mono_array_length(readSplats), 1u);
        EXPECT_FLOAT_EQ(FieldOf<Vector2f>(mono_array_get(readSplats, MonoObject*, 0), "tileOffset").x, 1.0f);
        DestroySingleObject(w.data);
    });
}

// Tree instances are copied as whole records between native and managed arrays, so TreeInstance
// must have the same layout on both sides; position, scale or color would come back wrong if one
// side gained or moved a field. The null set must leave the one stored tree in place.
TEST(TerrainDataBindings, TreeInstancesCopyRawRecordsAndAlphamapsKeepTheirLayers)
{
    // The alphamap block is 2 rows x 3 columns x 2 layers = 12 floats, with the layer varying
    // fastest. Writing 0 at even and 1 at odd indices gives layer 1 the full weight at each
    // sample. The element read back is [1, 2, layer], at 1 * 3 * 2 + 2 * 2 = 10 for layer 0 and 11
    // for layer 1, hence 0 and 1 within 0.01. The refused array has 3 layers against 2 prototypes.
    // The texture count is one past the last valid index, and asking for that texture must yield
    // null.
    EXPECT_IN_FRESH_PROCESS({
        HeightWorld w;
        ASSERT_TRUE(w.Make());
        TreeInstance tree;
        tree.position = Vector3f(0.5f, 0.0f, 0.25f);
        tree.widthScale = 2.0f;
        tree.color = ColorRGBA32(10, 20, 30, 40);
        MonoArray* trees = CreateScriptingArrayCopy(&tree, 1, w.world.EngineClass("TreeInstance"));
        ASSERT_FALSE(w.Call("set_treeInstances(TovakEngine.TreeInstance[])", {trees}).Raised());
        ASSERT_EQ(w.data->GetTreeDatabase().GetInstances().size(), 1u);
        EXPECT_FLOAT_EQ(w.data->GetTreeDatabase().GetInstances()[0].widthScale, 2.0f);
        EXPECT_EQ(w.data->GetTreeDatabase().GetInstances()[0].color.g, 20);
        EXPECT_TRUE(w.Call("HasTreeInstances()").Bool());
        MonoArray* read = w.Call("get_treeInstances()").Array();
        ASSERT_EQ(mono_array_length(read), 1u);
        EXPECT_EQ(GetScriptingArrayStart<TreeInstance>(read)->color.b, 30);
        ManagedObjectTest::Outcome nullSet = w.Call("set_treeInstances(TovakEngine.TreeInstance[])", {nullptr});
        EXPECT_EQ(nullSet.message, "(null)");
        EXPECT_EQ(w.data->GetTreeDatabase().GetInstances().size(), 1u);

        // Two splat layers: [row, column, layer]; a map with another layer count is refused.
        std::vector<SplatPrototype> splats(2);
        w.data->GetSplatDatabase().SetSplatPrototypes(splats);
        int x = 0, y = 0, width = 3, height = 2;
        MonoArray* maps = w.Call("GetAlphamaps(int,int,int,int)", {&x, &y, &width, &height}).Array();
        ASSERT_NE(maps, nullptr);
        EXPECT_EQ(mono_array_length(maps), 12u);
        MonoArray* wrongLayers = NewScriptingArray3D(mono_get_single_class(), 2, 3, 3);
        ManagedObjectTest::Outcome refused = w.CallByName("SetAlphamaps", {&x, &y, wrongLayers});
        EXPECT_EQ(refused.raised, "System.Exception");
        EXPECT_NE(refused.message.find("2"), std::string::npos) << refused.message;
        float* weights = GetScriptingArrayStart<float>(maps);
        for (int i = 0; i < 12; ++i)
            weights[i] = (i % 2) == 0 ? 0.0f : 1.0f;
        ASSERT_FALSE(w.CallByName("SetAlphamaps", {&x, &y, maps}).Raised());
        MonoArray* again = w.Call("GetAlphamaps(int,int,int,int)", {&x, &y, &width, &height}).Array();
        EXPECT_NEAR(GetScriptingArrayStart<float>(again)[1 * 3 * 2 + 2 * 2 + 1], 1.0f, 0.01f);
        EXPECT_NEAR(GetScriptingArrayStart<float>(again)[1 * 3 * 2 + 2 * 2 + 0], 0.0f, 0.01f);
        int outside = w.Call("get_alphamapTextureCount()").Int();
        EXPECT_EQ(w.Call("GetAlphamapTexture(int)", {&outside}).result, nullptr);
        DestroySingleObject(w.data);
    });
}

// The shape pointer is taken after the first assignment and compared after the second, so a setter
// that rebuilds the shape for an unchanged asset fails here. Assigning null must clear the asset,
// so the getter returns a managed null without raising. Once the game object is destroyed the same
// getter raises instead, because the collider behind the managed object is gone.
TEST(TerrainDataBindings, AColliderSetTwiceToOneAssetKeepsItsShape)
{
    EXPECT_IN_FRESH_PROCESS({
        HeightWorld w;
        ASSERT_TRUE(w.Make());
        Tovak::GameObject* ground = CreateGameObject("Ground", "Transform", "TerrainCollider", nullptr);
        ASSERT_NE(ground, nullptr);
        TerrainCollider* collider = ground->QueryComponent<TerrainCollider>();
        MonoObject* managed = w.world.Wrap(collider);
        const std::string set = "TovakEngine.TerrainCollider:set_terrainData(TovakEngine.TerrainData)";
        ASSERT_FALSE(w.world.Call(set, managed, {w.wrapper}).Raised());
        EXPECT_EQ(collider->GetTerrainData(), w.data);
        EXPECT_EQ(w.world.Call("TovakEngine.TerrainCollider:get_terrainData()", managed).result, w.wrapper);
        NxShape* shape = collider->GetShape();
        ASSERT_FALSE(w.world.Call(set, managed, {w.wrapper}).Raised());
        EXPECT_EQ(collider->GetShape(), shape);
        ASSERT_FALSE(w.world.Call(set, managed, {nullptr}).Raised());
        EXPECT_EQ(w.world.Call("TovakEngine.TerrainCollider:get_terrainData()", managed).result, nullptr);
        DestroyObjectImmediate(ground, true);
        EXPECT_EQ(w.world.Call("TovakEngine.TerrainCollider:get_terrainData()", managed).raised,
                  "System.NullReferenceException");
        DestroySingleObject(w.data);
    });
}

namespace
{
// A terrain component on its own game object over the 33 x 33 asset, a camera that culls it, and
// reads of the component's cache and pending flags.
struct TerrainWorld
{
    // Supplies the runtime as well as the asset, so static Terrain members and asset calls go
    // through heights.world.
    HeightWorld heights;
    // Made by Make() and, like cameraObject, destroyed by the tests themselves. This game object
    // is also what the asset records as its user.
    Tovak::GameObject* terrainObject = nullptr;
    // The native side of the component; terrain below is the managed Terrain object that belongs
    // to it. Enabling and disabling go through this one, property calls and field reads through
    // the other.
    MonoBehaviour* behaviour = nullptr;
    MonoObject* terrain = nullptr;
    Tovak::GameObject* cameraObject = nullptr;
    Camera* camera = nullptr;

    // Returns false when the runtime, the managed Terrain object or the camera could not be made.
    // The class and message handler setup comes before any component is built, and the asset and
    // render flags are assigned before Activate(), so whatever the script does on activation
    // already finds its data.
    bool Make()
    {
        if (!heights.Make())
            return false;
        // Messages reach script components through the behaviour's handler.
        InitializeMonoBehaviourClass();
        TerrainCollider::InitializeClass();
        InitializeMessageHandlers();
        ManagedObjectTest::World& world = heights.world;
        terrainObject = static_cast<Tovak::GameObject*>(
            CreateObjectOfClass(Tovak::GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        terrainObject->ResetDefaults();
        terrainObject->SetName("Terrain");
        terrainObject->AddComponentInternal(*NewTestObject<Transform>());
        behaviour = static_cast<MonoBehaviour*>(
            CreateObjectOfClass(MonoBehaviour::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        // The script has to be set before the behaviour is added and wrapped, since it decides
        // which managed class the component gets.
        behaviour->SetScript(CreateMonoScriptFromClass(world.EngineClass("Terrain")));
        terrainObject->AddComponentInternal(*behaviour);
        terrain = world.Wrap(behaviour);
        if (terrain == nullptr)
            return false;
        Call("set_terrainData(TovakEngine.TerrainData)", {heights.wrapper});
        // An enum argument is passed like an int, by the address of its value. Zero sets no draw
        // flag.
        int nothing = 0;
        Call("set_renderFlags(TovakEngine.TerrainDrawFlags)", {&nothing});
        terrainObject->Activate();
        cameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        camera = cameraObject->QueryComponent<Camera>();
        return camera != nullptr;
    }
    // For instance members of the Terrain component. Static ones such as get_activeTerrain() have
    // no instance and are called through heights.world with nullptr.
    ManagedObjectTest::Outcome Call(const std::string& member, std::vector<void*> arguments = {})
    {
        return heights.world.Call("TovakEngine.Terrain:" + member, terrain, std::move(arguments));
    }
    // Reads the script's private state, for example m_PendingChanges, straight from the managed
    // object; T must match the field as for FieldOf.
    template <class T>
    T Field(const char* name) const
    {
        return FieldOf<T>(terrain, name);
    }
    // Asks the managed list for its Count property, as its storage may be larger than the number
    // of entries. The getter's int comes back boxed and has to be unboxed. The list itself must
    // exist, which means the component has been constructed.
    int SetCount() const
    {
        MonoObject* list = Field<MonoObject*>("m_Renderers");
        MonoProperty* count = mono_class_get_property_from_name(mono_object_get_class(list), "Count");
        return *static_cast<int*>(mono_object_unbox(mono_property_get_value(count, list, nullptr, nullptr)));
    }
    // The native heightmap renderer of the first cached set.
    MonoObject* FirstSet() const
    {
        // Calls the list's indexer, whose property name is "Item", with index 0. The list must
        // hold at least one set, because no exception slot is passed to catch an index out of
        // range. The pointer serves to tell whether a set was kept or replaced.
        MonoObject* list = Field<MonoObject*>("m_Renderers");
        MonoProperty* item = mono_class_get_property_from_name(mono_object_get_class(list), "Item");
        int index = 0;
        void* arguments[] = {&index};
        return mono_property_get_value(item, list, arguments, nullptr);
    }
    // As the asset tells its users.
    void Changed(int flags) { heights.data->NotifyUsers(flags); }
    // One time manager update counts as one frame when the component works out how long a set has
    // gone unseen.
    void Frame() { GetTimeManager().Update(); }
    // As the render manager culls a camera: it is the current one meanwhile.
    static void Cull(Camera& camera)
    {
        // Set before the cull and cleared after it, so no camera stays current between culls and a
        // later step cannot pick up a stale one.
        GetRenderManager().SetCurrentCamera(&camera);
        camera.Cull();
        GetRenderManager().SetCurrentCamera(nullptr);
    }
};
} // namespace

// The setters are given values just outside their ranges: a density of 1.5 must be stored as 1 and
// a lightmap size of 0 as 1. The splat distance of 33 has to be readable through
// get_baseMapDistance(), so both names share one value.
TEST(TerrainComponent, SettingsClampAndMessagesFlushOrAccumulate)
{
    // Change flags 1 and 4 are combined into 5 and wait for a cull. Flag 8 acts immediately by
    // dropping the cached sets and is not added to the pending value, which stays 5 instead of
    // becoming 13. The next cull handles what is pending, resets it to 0 and builds a new set.
    // Disabling must undo what activation did: the sets, the asset's user entry and the active
    // terrain.
    EXPECT_IN_FRESH_PROCESS({
        TerrainWorld w;
        ASSERT_TRUE(w.Make());
        EXPECT_EQ(w.heights.world.Call("TovakEngine.Terrain:get_activeTerrain()", nullptr).result, w.terrain);
        EXPECT_TRUE(w.heights.data->HasUser(w.terrainObject));
        float density = 1.5f;
        w.Call("set_detailDensity(single)", {&density});
        EXPECT_FLOAT_EQ(w.Field<float>("m_DetailDensity"), 1.0f);
        int size = 0;
        w.Call("set_lightmapSize(int)", {&size});
        EXPECT_EQ(w.Field<int>("m_LightmapSize"), 1);
        float distance = 33.0f;
        w.Call("set_splatDistance(single)", {&distance});
        EXPECT_FLOAT_EQ(w.Call("get_baseMapDistance()").result != nullptr
                            ? *static_cast<float*>(mono_object_unbox(w.Call("get_baseMapDistance()").result))
                            : 0.0f,
                        33.0f);

        // One cull makes the camera's set; flags accumulate, 8 flushes at once.
        w.Cull(*w.camera);
        EXPECT_EQ(w.SetCount(), 1);
        w.Changed(1);
        w.Changed(4);
        EXPECT_EQ(w.Field<int>("m_PendingChanges"), 5);
        w.Changed(8);
        EXPECT_EQ(w.SetCount(), 0);
        EXPECT_EQ(w.Field<int>("m_PendingChanges"), 5);
        w.Cull(*w.camera);
        EXPECT_EQ(w.Field<int>("m_PendingChanges"), 0);
        EXPECT_EQ(w.SetCount(), 1);

        // Disabling removes the user and the sets; the active terrain goes.
        w.behaviour->SetEnabled(false);
        EXPECT_EQ(w.SetCount(), 0);
        EXPECT_FALSE(w.heights.data->HasUser(w.terrainObject));
        EXPECT_EQ(w.heights.world.Call("TovakEngine.Terrain:get_activeTerrain()", nullptr).result, nullptr);
        DestroyObjectImmediate(w.cameraObject, true);
        DestroyObjectImmediate(w.terrainObject, true);
        DestroySingleObject(w.heights.data);
    });
}

// A camera's cull only touches the terrain when the mask includes its layer. With layer 3 masked
// out, the pending change must survive as 1 and be handled by the first cull that does see the
// terrain. The asset is destroyed in the middle of this test, so the cleanup at the end covers
// only the game objects.
TEST(TerrainComponent, CullingKeepsSetsPerCameraUntilMovedStaleOrOffTheMask)
{
    // The second camera is culled once and never again, so its set ages while the first camera's
    // set is refreshed by its own culls. After 100 frames both remain; one more frame makes 101
    // and the count falls to 1. For the moves the count cannot show a difference, as a rebuilt set
    // also leaves 1, so the set object itself is compared.
    EXPECT_IN_FRESH_PROCESS({
        TerrainWorld w;
        ASSERT_TRUE(w.Make());
        // Off the culling mask: no set, nothing purged or updated.
        w.terrainObject->SetLayer(3);
        w.camera->SetCullingMask(~(1u << 3));
        w.Changed(1);
        w.Cull(*w.camera);
        EXPECT_EQ(w.SetCount(), 0);
        EXPECT_EQ(w.Field<int>("m_PendingChanges"), 1);
        w.camera->SetCullingMask(~0u);
        w.Cull(*w.camera);
        EXPECT_EQ(w.SetCount(), 1);
        EXPECT_EQ(w.Field<int>("m_PendingChanges"), 0);

        // A second camera gets its own set.
        Tovak::GameObject* otherObject = CreateGameObject("Other", "Transform", "Camera", nullptr);
        w.Cull(*otherObject->QueryComponent<Camera>());
        EXPECT_EQ(w.SetCount(), 2);

        // Exactly 100 frames unseen keeps a set, 101 lose it at the next cull of any camera.
        for (int i = 0; i < 100; ++i)
            w.Frame();
        w.Cull(*w.camera);
        EXPECT_EQ(w.SetCount(), 2);
        w.Frame();
        w.Cull(*w.camera);
        EXPECT_EQ(w.SetCount(), 1);

        // A move below the threshold keeps the set; 0.00001 flushes it.
        MonoObject* kept = w.FirstSet();
        GetTransformOf(*w.terrainObject)->SetPosition(Vector3f(0.000001f, 0.0f, 0.0f));
        w.Cull(*w.camera);
        EXPECT_EQ(w.FirstSet(), kept);
        GetTransformOf(*w.terrainObject)->SetPosition(Vector3f(0.00001f, 0.0f, 0.0f));
        w.Cull(*w.camera);
        EXPECT_EQ(w.SetCount(), 1);
        EXPECT_NE(w.FirstSet(), kept);

        // A destroyed asset flushes the sets at the next cull and makes none.
        DestroySingleObject(w.heights.data);
        w.Cull(*w.camera);
        EXPECT_EQ(w.SetCount(), 0);
        DestroyObjectImmediate(otherObject, true);
        DestroyObjectImmediate(w.cameraObject, true);
        DestroyObjectImmediate(w.terrainObject, true);
    });
}

// The created object carries both a terrain and a collider over the same asset, yet the asset must
// list a single user. SampleHeight at (8, 0, 8) must agree with the heightmap's own interpolation
// at 8 / size.x and 8 / size.z, since the heightmap takes normalized coordinates.
TEST(TerrainComponent, CreateTerrainGameObjectRegistersOneUserAndTreesRebuildOrInject)
{
    // The tree is added twice because the first call and a later one can take different paths, and
    // both must end with the instance in the asset, 2 in total. Struct arguments such as the
    // position and the tree are passed by address. Writing a null into m_TerrainData directly
    // bypasses the property setter, leaving a live component without data, which is the state the
    // last two calls must refuse.
    EXPECT_IN_FRESH_PROCESS({
        HeightWorld w;
        ASSERT_TRUE(w.Make());
        ManagedObjectTest::Outcome made = w.world.Call(
            "TovakEngine.Terrain:CreateTerrainGameObject(TovakEngine.TerrainData)", nullptr, {w.wrapper});
        ASSERT_FALSE(made.Raised()) << made.message;
        ASSERT_EQ(w.data->GetUsers().size(), 1u);
        Tovak::GameObject* gameObject = ScriptingObjectToObject<Tovak::GameObject>(made.result);
        ASSERT_NE(gameObject, nullptr);
        EXPECT_TRUE(w.data->HasUser(gameObject));
        TerrainCollider* collider = gameObject->QueryComponent<TerrainCollider>();
        ASSERT_NE(collider, nullptr);
        EXPECT_EQ(collider->GetTerrainData(), w.data);

        MonoObject* terrain = w.world.Call("TovakEngine.Terrain:get_activeTerrain()", nullptr).result;
        ASSERT_NE(terrain, nullptr);
        float height = 0.0f;
        Vector3f where(8.0f, 0.0f, 8.0f);
        ManagedObjectTest::Outcome sampled =
            w.world.Call("TovakEngine.Terrain:SampleHeight(TovakEngine.Vector3)", terrain, {&where});
        ASSERT_FALSE(sampled.Raised()) << sampled.message;
        height = *static_cast<float*>(mono_object_unbox(sampled.result));
        const Vector3f size = w.data->GetHeightmap().GetSize();
        EXPECT_FLOAT_EQ(height, w.data->GetHeightmap().GetInterpolatedHeight(8.0f / size.x, 8.0f / size.z));

        TreeInstance tree;
        tree.position = Vector3f(0.5f, 0.0f, 0.5f);
        ASSERT_FALSE(w.world.Call("TovakEngine.Terrain:AddTreeInstance(TovakEngine.TreeInstance)", terrain, {&tree}).Raised());
        ASSERT_FALSE(w.world.Call("TovakEngine.Terrain:AddTreeInstance(TovakEngine.TreeInstance)", terrain, {&tree}).Raised());
        EXPECT_EQ(w.data->GetTreeDatabase().GetInstances().size(), 2u);

        // Without data the operations that need it raise.
        mono_field_set_value(terrain, mono_class_get_field_from_name(mono_object_get_class(terrain), "m_TerrainData"), nullptr);
        EXPECT_EQ(w.world.Call("TovakEngine.Terrain:SampleHeight(TovakEngine.Vector3)", terrain, {&where}).raised,
                  "System.NullReferenceException");
        EXPECT_EQ(w.world.Call("TovakEngine.Terrain:ApplyDelayedHeightChanges()", terrain).raised,
                  "System.NullReferenceException");
        DestroyObjectImmediate(gameObject, true);
        DestroySingleObject(w.data);
    });
}
