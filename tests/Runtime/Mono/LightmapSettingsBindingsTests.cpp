/*
 * Checks the script bindings of light probes, lightmap settings and probe groups by calling their
 * managed members and comparing the answers with the native objects behind them. The first test
 * only compares registration tables with the managed externs. The others each run in a fresh
 * process, where a ProbesWorld sets up the managed world and installs a LightmapSettings in the
 * manager context. Its helpers turn native objects into managed wrappers, invoke a member by its
 * full signature and hand back an Outcome with the result or the raised exception. The tests then
 * look at both sides, so a value set from managed code is confirmed on the native object and the
 * reverse.
 */
#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Classes/RegisterAllInternalCalls.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/LightProbeGroup.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/ExportGenerated/LightmapSettingsBindings.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"
#include "tests/Runtime/Mono/ManagedObjectTestSupport.h"
#include "tools/DataBuilder/LightProbeCells.h"

namespace
{
using ManagedObjectTest::ObjectsOf;
using ManagedObjectTest::Outcome;
using ManagedObjectTest::World;

// Compares names as whole sets, so an extern without a registered body and a registered name
// without an extern both fail. The probe group table is checked twice: once directly, and once as
// reached through the list of areas, which shows that the area really leads to these calls.
TEST(LightmapSettingsBindings, TablesMatchTheirExternsAndAreas)
{
    EXPECT_EQ(RegisteredInternalCallNames(GetLightProbesInternalCalls()), ExternMembersOf({"LightProbes"}));
    EXPECT_EQ(RegisteredInternalCallNames(GetLightmapSettingsInternalCalls()), ExternMembersOf({"LightmapSettings"}));
    EXPECT_EQ(RegisteredInternalCallNames(GetLightProbeGroupInternalCalls()), ExternMembersOf({"LightProbeGroup"}));
    // Stays empty when no area has the name searched for below, or when that area has no call
    // table, so a renamed or dropped area shows up in the checks that follow.
    std::set<std::string> groups;
    // The area's calls member is tested before it is called because it may be null.
    for (const InternalCallArea& area : GetInternalCallAreas())
        if (std::strcmp(area.name, "light-probe groups") == 0 && area.calls)
            for (const InternalCallEntry& call : area.calls())
                groups.insert(call.name);
    EXPECT_EQ(groups, ExternMembersOf({"LightProbeGroup"}));
    // The fixed count keeps the comparison above from passing with two empty sets.
    EXPECT_EQ(groups.size(), 2u);
}

// The order matters: NewProbes takes its positions from the front of this list, and the cell {0,
// 1, 2, 3} names the corners by index. The point (0.25, 0.25, 0.25) is the centroid, where the
// four weights are equal.
const std::vector<Vector3f> kUnitTetrahedron = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// Set p holds p + 1 + k / 100 in element k, so a copy shows which floats it took.
std::vector<LightProbeCoefficients> Sets(size_t count)
{
    std::vector<LightProbeCoefficients> sets(count);
    // For example, element 5 of set 2 is 3 + 0.05 = 3.05, and element 26 of set 1 is 2 + 0.26 =
    // 2.26. The whole part names the set and the fraction the element, so a mixed-up order or
    // stride gives a recognisable wrong number.
    for (size_t p = 0; p < count; ++p)
        for (int k = 0; k < LightProbeCoefficients::kCount; ++k)
            sets[p].sh[k] = static_cast<float>(p + 1) + static_cast<float>(k) / 100.0f;
    return sets;
}

// Copies a managed float array into a vector, which stays valid and unchanged over later managed
// calls; the tests keep one such copy to compare with a second read. A null array gives an empty
// vector, so a missing result fails a size check instead of crashing, but null and empty can't be
// told apart here.
std::vector<float> Floats(MonoArray* array)
{
    std::vector<float> values;
    if (array == nullptr)
        return values;
    for (uintptr_t i = 0; i < mono_array_length(array); ++i)
        values.push_back(mono_array_get(array, float, i));
    return values;
}

// The elements start at zero, as in any new managed array. Tests rely on this: after
// FloatArray(27) is assigned to a single probe, its first coefficient must have gone from 1 to 0.
MonoArray* FloatArray(size_t length)
{
    return mono_array_new(mono_domain_get(), mono_get_single_class(), length);
}

// Shared setup for the tests that call managed members. It replaces the process-wide lightmap
// settings and has no destructor that puts the former ones back, so it belongs inside
// EXPECT_IN_FRESH_PROCESS. A test asserts world.Ready() before it uses the helpers.
struct ProbesWorld
{
    // As the first member it is constructed before the constructor body runs, so it exists by the
    // time the settings object is made.
    World world;
    // Kept besides the manager slot so that a test can empty the slot and still inspect this
    // object, to see that setters left it alone.
    LightmapSettings* settings = nullptr;

    ProbesWorld()
    {
        settings = NewTestObject<LightmapSettings>();
        settings->ResetDefaults();
        // The members of LightmapSettings are static and get no receiver, so the bindings find
        // their object through this slot. Without it they answer with defaults and the setters
        // have no effect.
        SetManagerInContext(kLightmapSettings, settings);
    }

    // The number of positions and the number of coefficient sets are separate so that a test can
    // build data where they disagree. With no cells given, interpolation has nothing to search and
    // yields zeros.
    LightProbes* NewProbes(size_t probes, size_t sets, std::vector<Tetrahedron> cells = {})
    {
        LightProbes* set = NewTestObject<LightProbes>();
        // probes must be at most 4, the size of kUnitTetrahedron; a larger count would run past
        // the end of the list.
        std::vector<Vector3f> positions(kUnitTetrahedron.begin(), kUnitTetrahedron.begin() + probes);
        set->SetBakedData(positions, Sets(sets), std::move(cells), {});
        return set;
    }
    // Calls an instance member given as its name and argument types, such as "get_count()". The
    // native object is wrapped on each call, so it must still be alive. Tests of destroyed objects
    // take the wrapper beforehand and use world.Call directly.
    Outcome Probe(Object* probes, const std::string& member, std::vector<void*> arguments = {})
    {
        return world.Call("TovakEngine.LightProbes:" + member, probes != nullptr ? world.Wrap(probes) : nullptr,
                          std::move(arguments));
    }
    // The receiver is null because these members are static.
    Outcome Settings(const std::string& member, std::vector<void*> arguments = {})
    {
        return world.Call("TovakEngine.LightmapSettings:" + member, nullptr, std::move(arguments));
    }
    // The renderer is a plain Object so that a test can pass an object of another class. The out
    // array is filled in place, and the caller reads the coefficients from it rather than from the
    // Outcome.
    Outcome Interpolate(Object* probes, Vector3f position, Object* renderer, MonoArray* out)
    {
        MonoObject* self = probes != nullptr ? world.Wrap(probes) : nullptr;
        // Follows the convention of mono_runtime_invoke: a value type such as the Vector3 goes in
        // by address, while object references and arrays go in as the pointers themselves. The
        // address is that of the by-value parameter, which lives until the call has returned.
        return world.Call("TovakEngine.LightProbes:GetInterpolatedLightProbe(TovakEngine.Vector3,TovakEngine."
                          "Renderer,single[])",
                          self, {&position, renderer != nullptr ? world.Wrap(renderer) : nullptr, out});
    }

    // A managed LightmapData naming the two textures (null allowed).
    MonoObject* NewData(Object* first, Object* second)
    {
        MonoClass* klass = world.EngineClass("LightmapData");
        MonoObject* data = mono_object_new(world.Domain(), klass);
        // mono_object_new only allocates the object; this runs its parameterless constructor.
        mono_runtime_object_init(data);
        MonoObject* a = first != nullptr ? world.Wrap(first) : nullptr;
        MonoObject* b = second != nullptr ? world.Wrap(second) : nullptr;
        // Goes through the managed property setters, so these are exercised too, and any exception
        // they raise fails the test at once.
        EXPECT_FALSE(world.Call("TovakEngine.LightmapData:set_lightmap(TovakEngine.Texture2D)", data, {a}).Raised());
        EXPECT_FALSE(
            world.Call("TovakEngine.LightmapData:set_indirectLightmap(TovakEngine.Texture2D)", data, {b}).Raised());
        return data;
    }
    // Null elements are kept as null, which the tests use to check how set_lightmaps treats a gap
    // in the array. An empty vector gives an array of length zero, not a null one.
    MonoArray* DataArray(const std::vector<MonoObject*>& elements)
    {
        MonoArray* array = mono_array_new(world.Domain(), world.EngineClass("LightmapData"), elements.size());
        for (size_t i = 0; i < elements.size(); ++i)
            mono_array_setref(array, i, elements[i]);
        return array;
    }
    // Reads a texture property by its bare name, so "lightmap" calls get_lightmap(). The wrapper
    // is turned back into the native object, which lets tests compare pointers with the textures
    // they created; an unset property comes out as null.
    Object* Field(MonoObject* data, const char* property)
    {
        const Outcome outcome = world.Call(std::string("TovakEngine.LightmapData:get_") + property + "()", data);
        EXPECT_FALSE(outcome.Raised()) << outcome.message;
        return ScriptingObjectToObject(outcome.result);
    }
};

// The accepted length is the probe count times 27: 0 for no probes, 27 for one and 108 for four.
// Element k of set p sits at 27 * p + k, so index 27 * 2 + 5 = 59 reads 3.05, and the written
// value -107 at index 107 lands in set 3, element 26. Reading again after the refused lengths
// shows that a failed assignment leaves the old values whole.
TEST(LightmapSettingsBindings, CoefficientsPositionsAndCounts)
{
    EXPECT_IN_FRESH_PROCESS({
        ProbesWorld w;
        ASSERT_TRUE(w.world.Ready());

        // No probes: empty arrays; empty and null assignments succeed silently; 27 elements raise.
        LightProbes* empty = w.NewProbes(0, 0);
        EXPECT_EQ(mono_array_length(w.Probe(empty, "get_positions()").Array()), 0u);
        EXPECT_EQ(mono_array_length(w.Probe(empty, "get_coefficients()").Array()), 0u);
        EXPECT_EQ(w.Probe(empty, "get_count()").Int(), 0);
        {
            LogCapture log;
            EXPECT_FALSE(w.Probe(empty, "set_coefficients(single[])", {FloatArray(0)}).Raised());
            EXPECT_FALSE(w.Probe(empty, "set_coefficients(single[])", {nullptr}).Raised());
            EXPECT_EQ(log.Count(), 0u);
        }
        const Outcome wrong = w.Probe(empty, "set_coefficients(single[])", {FloatArray(27)});
        EXPECT_EQ(wrong.raised, "System.ArgumentException");
        EXPECT_EQ(wrong.message, "Coefficients array must have probeCount*9*3 elements");

        // Four probes: 108 floats, in set order; lengths other than 108 change nothing.
        LightProbes* four = w.NewProbes(4, 4, LightProbeCells::InnerCells(kUnitTetrahedron, {{0, 1, 2, 3}}));
        EXPECT_EQ(w.Probe(four, "get_count()").Int(), 4);
        EXPECT_EQ(w.Probe(four, "get_cellCount()").Int(), 1);
        std::vector<float> read = Floats(w.Probe(four, "get_coefficients()").Array());
        ASSERT_EQ(read.size(), 108u);
        EXPECT_EQ(read[27 * 2 + 5], 3.05f);
        MonoArray* positions = w.Probe(four, "get_positions()").Array();
        ASSERT_EQ(mono_array_length(positions), 4u);
        EXPECT_EQ(mono_array_get(positions, Vector3f, 3), Vector3f(0, 0, 1));
        for (size_t length : {107u, 109u, 0u})
        {
            // One short, one over and zero. An empty array is right only for a set without probes,
            // so here it must raise as well.
            const Outcome outcome = w.Probe(four, "set_coefficients(single[])", {FloatArray(length)});
            EXPECT_EQ(outcome.message, "Coefficients array must have probeCount*9*3 elements") << length;
        }
        EXPECT_EQ(Floats(w.Probe(four, "get_coefficients()").Array()), read);
        MonoArray* replacement = FloatArray(108);
        for (uintptr_t i = 0; i < 108; ++i)
            mono_array_set(replacement, float, i, -static_cast<float>(i));
        EXPECT_FALSE(w.Probe(four, "set_coefficients(single[])", {replacement}).Raised());
        EXPECT_EQ(four->GetCoefficients()[3].sh[26], -107.0f);

        // One probe: 26 and 28 raise, 27 is taken.
        LightProbes* one = w.NewProbes(1, 1);
        for (size_t length : {26u, 28u})
            EXPECT_EQ(w.Probe(one, "set_coefficients(single[])", {FloatArray(length)}).raised,
                      "System.ArgumentException");
        EXPECT_FALSE(w.Probe(one, "set_coefficients(single[])", {FloatArray(27)}).Raised());
        EXPECT_EQ(one->GetCoefficients()[0].sh[0], 0.0f);

        // Dead receivers raise an empty NullReferenceException; so does a set of the wrong class.
        MonoObject* wrapper = w.world.Wrap(one);
        DestroySingleObject(one);
        for (const char* member : {"get_positions()", "get_coefficients()", "get_count()", "get_cellCount()"})
            EXPECT_EQ(w.world.Call(std::string("TovakEngine.LightProbes:") + member, wrapper).raised,
                      "System.NullReferenceException")
                << member;
        EXPECT_EQ(w.world.Call("TovakEngine.LightProbes:set_coefficients(single[])", wrapper, {FloatArray(27)}).raised,
                  "System.NullReferenceException");
    });
}

// Only inconsistent asset data stores another number of sets than probes. Nothing here raises, so
// the sanitizer builds run it too.
TEST(LightmapSettingsBindings, InconsistentStoredCoefficientsReadAsFarAsTheyReach)
{
    // The array is sized by the probes and filled by the sets. Two probes with one set give 54
    // floats: 27 copied, ending in 1.26, then 27 zeros. Two probes with three sets also give 54,
    // ending in 2.26 from set 1, and the third set is left out. With no sets at all the result is
    // an empty array, not 81 zeros for the three probes.
    EXPECT_IN_FRESH_PROCESS({
        ProbesWorld w;
        ASSERT_TRUE(w.world.Ready());
        std::vector<float> shortRead = Floats(w.Probe(w.NewProbes(2, 1), "get_coefficients()").Array());
        ASSERT_EQ(shortRead.size(), 54u);
        EXPECT_EQ(shortRead[26], 1.26f);
        EXPECT_EQ(std::vector<float>(shortRead.begin() + 27, shortRead.end()), std::vector<float>(27, 0.0f));
        std::vector<float> longRead = Floats(w.Probe(w.NewProbes(2, 3), "get_coefficients()").Array());
        ASSERT_EQ(longRead.size(), 54u);
        EXPECT_EQ(longRead[53], 2.26f);
        EXPECT_EQ(mono_array_length(w.Probe(w.NewProbes(3, 0), "get_coefficients()").Array()), 0u);
    });
}

// The renderer carries the index of the cell last used. It starts at -1 here and must be 0
// afterwards, the index of the only cell. A null array is refused with the same exception class as
// one of the wrong length.
TEST(LightmapSettingsBindings, InterpolationChecksTheLengthFirstAndRemembersTheCell)
{
    // At the centroid element 0 is (1 + 2 + 3 + 4) / 4 = 2.5 and element 26 is 2.5 + 0.26 = 2.76,
    // compared with a tolerance because the weights are computed in floats. The array is then
    // reused for the set without cells, so its zeros must have been written and can't be left from
    // allocation. The wrapper of that set is taken before the set is destroyed, since a dead
    // native object can't be wrapped afterwards.
    EXPECT_IN_FRESH_PROCESS({
        ProbesWorld w;
        ASSERT_TRUE(w.world.Ready());
        LightProbes* probes = w.NewProbes(4, 4, LightProbeCells::InnerCells(kUnitTetrahedron, {{0, 1, 2, 3}}));
        Tovak::GameObject* gameObject = CreateGameObject("Lit", "Transform", "MeshRenderer", nullptr);
        Renderer* renderer = gameObject->QueryComponent<Renderer>();
        renderer->GetLastLightProbeTetIndex() = -1;

        // At the centroid every probe weighs a quarter: the average of the four sets.
        MonoArray* out = FloatArray(27);
        ASSERT_FALSE(w.Interpolate(probes, Vector3f(0.25f, 0.25f, 0.25f), renderer, out).Raised());
        const std::vector<float> average = Floats(out);
        EXPECT_NEAR(average[0], 2.5f, 1e-5f);
        EXPECT_NEAR(average[26], 2.76f, 1e-5f);
        EXPECT_EQ(renderer->GetLastLightProbeTetIndex(), 0);

        // A renderer argument of another class counts as none.
        EXPECT_FALSE(w.Interpolate(probes, Vector3f(0.25f, 0.25f, 0.25f), probes, out).Raised());

        // Without cells the output is zeroed.
        LightProbes* flat = w.NewProbes(2, 2);
        ASSERT_FALSE(w.Interpolate(flat, Vector3f(0, 0, 0), nullptr, out).Raised());
        EXPECT_EQ(Floats(out), std::vector<float>(27, 0.0f));

        // The array's length is tested before the receiver: a destroyed set raises the
        // argument error for 9 elements and the null reference for 27.
        MonoObject* wrapper = w.world.Wrap(flat);
        DestroySingleObject(flat);
        const std::string member =
            "TovakEngine.LightProbes:GetInterpolatedLightProbe(TovakEngine.Vector3,TovakEngine.Renderer,single[])";
        Vector3f origin(0, 0, 0);
        const Outcome nine = w.world.Call(member, wrapper, {&origin, nullptr, FloatArray(9)});
        EXPECT_EQ(nine.raised, "System.ArgumentException");
        EXPECT_EQ(nine.message, "Coefficients array must have 9*3 elements");
        EXPECT_EQ(w.world.Call(member, wrapper, {&origin, nullptr, nullptr}).raised, "System.ArgumentException");
        EXPECT_EQ(w.world.Call(member, wrapper, {&origin, nullptr, FloatArray(27)}).raised,
                  "System.NullReferenceException");
    });
}

// The native list is checked in two forms: GetLightmaps holds references compared by instance ID,
// where 0 means none, and GetLightmapData holds the texture IDs for the device. An assignment has
// to update both. The managed array is only a snapshot, so exchanging its elements has no effect
// until it is assigned.
TEST(LightmapSettingsBindings, LightmapsReadAsNewDataAndAssignByTexture)
{
    // After the swap entry 0 names b and c, and entry 1 names a with no indirect map. The array
    // with the null element starts with data0, which names a, so if entries were stored before the
    // null was met, entry 0 would change from b to a and the last check would catch it. The render
    // texture is written straight into the field, past the property setter. The 300 entries share
    // one managed object, and the last index shows that the whole array was read.
    EXPECT_IN_FRESH_PROCESS({
        ProbesWorld w;
        ASSERT_TRUE(w.world.Ready());
        Texture2D* a = NewTestObject<Texture2D>();
        Texture2D* b = NewTestObject<Texture2D>();
        Texture2D* c = NewTestObject<Texture2D>();
        std::vector<LightmapData> records(2);
        records[0].m_Lightmap = a;
        records[1].m_Lightmap = b;
        records[1].m_IndirectLightmap = c;
        w.settings->SetLightmaps(records);

        // Two reads: distinct objects naming the same textures.
        MonoArray* first = w.Settings("get_lightmaps()").Array();
        MonoArray* second = w.Settings("get_lightmaps()").Array();
        ASSERT_EQ(mono_array_length(first), 2u);
        MonoObject* data0 = mono_array_get(first, MonoObject*, 0);
        MonoObject* data1 = mono_array_get(first, MonoObject*, 1);
        EXPECT_NE(data0, mono_array_get(second, MonoObject*, 0));
        EXPECT_EQ(w.Field(data0, "lightmap"), a);
        EXPECT_EQ(w.Field(data0, "indirectLightmap"), nullptr);
        EXPECT_EQ(w.Field(data1, "mainLightmap"), b);
        EXPECT_EQ(w.Field(data1, "indirectLightmap"), c);

        // mainLightmap and lightmap are one field.
        MonoObject* probe = w.NewData(nullptr, nullptr);
        MonoObject* cWrapper = w.world.Wrap(c);
        w.world.Call("TovakEngine.LightmapData:set_mainLightmap(TovakEngine.Texture2D)", probe, {cWrapper});
        EXPECT_EQ(w.Field(probe, "lightmap"), c);

        // The game's swap: read, exchange two, assign; the device table follows.
        MonoArray* swapped = w.DataArray({data1, data0});
        ASSERT_FALSE(w.Settings("set_lightmaps(TovakEngine.LightmapData[])", {swapped}).Raised());
        ASSERT_EQ(w.settings->GetLightmaps().size(), 2u);
        EXPECT_EQ(w.settings->GetLightmapData(0).m_Lightmap, b->GetTextureID());
        EXPECT_EQ(w.settings->GetLightmapData(0).m_IndirectLightmap, c->GetTextureID());
        EXPECT_EQ(w.settings->GetLightmapData(1).m_Lightmap, a->GetTextureID());
        EXPECT_EQ(w.settings->GetLightmaps()[1].m_IndirectLightmap.GetInstanceID(), 0);

        // A null array or element raises "(null)" and keeps the list.
        const Outcome nullArray = w.Settings("set_lightmaps(TovakEngine.LightmapData[])", {nullptr});
        EXPECT_EQ(nullArray.raised, "System.NullReferenceException");
        EXPECT_EQ(nullArray.message, "(null)");
        const Outcome nullElement =
            w.Settings("set_lightmaps(TovakEngine.LightmapData[])", {w.DataArray({data0, nullptr})});
        EXPECT_EQ(nullElement.raised, "System.NullReferenceException");
        EXPECT_EQ(nullElement.message, "(null)");
        EXPECT_EQ(w.settings->GetLightmaps()[0].m_Lightmap.GetInstanceID(), b->GetInstanceID());

        // A render texture in a field is none; many entries are taken without a limit.
        RenderTexture* target = NewTestObject<RenderTexture>();
        MonoObject* targetData = mono_object_new(w.world.Domain(), w.world.EngineClass("LightmapData"));
        mono_field_set_value(targetData,
                             mono_class_get_field_from_name(w.world.EngineClass("LightmapData"), "m_Lightmap"),
                             w.world.Wrap(target));
        std::vector<MonoObject*> many(300, targetData);
        ASSERT_FALSE(w.Settings("set_lightmaps(TovakEngine.LightmapData[])", {w.DataArray(many)}).Raised());
        ASSERT_EQ(w.settings->GetLightmaps().size(), 300u);
        EXPECT_EQ(w.settings->GetLightmaps()[299].m_Lightmap.GetInstanceID(), 0);
        ASSERT_FALSE(w.Settings("set_lightmaps(TovakEngine.LightmapData[])", {w.DataArray({})}).Raised());
        EXPECT_TRUE(w.settings->GetLightmaps().empty());
        EXPECT_EQ(mono_array_length(w.Settings("get_lightmaps()").Array()), 0u);
    });
}

// The mode is stored as given: 9 reads back as 9, with no range check. The baked colour space
// still reads 0 after 1 was assigned. Assigning an object of the wrong class to the light probes
// counts as assigning null, so it clears the set stored just before instead of keeping it or
// raising.
TEST(LightmapSettingsBindings, ModesColourSpaceProbesGroupsAndAMissingManager)
{
    // The mode 9 set at the start serves again at the end. Once the slot is empty the getter
    // answers 1 and not 9, so the manager is looked up at the time of the call. The setter is then
    // given 1, and the detached settings object must still hold 9. The three positions assigned to
    // the probe group read back as an empty array, which is checked to be non-null first because
    // scripts can take its length.
    EXPECT_IN_FRESH_PROCESS({
        ProbesWorld w;
        ASSERT_TRUE(w.world.Ready());
        int mode = 9;
        w.Settings("set_lightmapsMode(TovakEngine.LightmapsMode)", {&mode});
        EXPECT_EQ(w.Settings("get_lightmapsMode()").Int(), 9);
        int space = 1;
        w.Settings("set_bakedColorSpace(TovakEngine.ColorSpace)", {&space});
        EXPECT_EQ(w.Settings("get_bakedColorSpace()").Int(), 0);

        LightProbes* probes = w.NewProbes(1, 1);
        w.Settings("set_lightProbes(TovakEngine.LightProbes)", {w.world.Wrap(probes)});
        EXPECT_EQ(ScriptingObjectToObject(w.Settings("get_lightProbes()").result), probes);
        Mesh* mesh = NewTestObject<Mesh>();
        w.Settings("set_lightProbes(TovakEngine.LightProbes)", {w.world.Wrap(mesh)});
        EXPECT_EQ(w.Settings("get_lightProbes()").result, nullptr);
        EXPECT_EQ(w.settings->GetLightProbes(), nullptr);

        // Probe groups hold nothing a script can reach.
        Tovak::GameObject* gameObject = CreateGameObject("Probes", "Transform", "LightProbeGroup", nullptr);
        MonoObject* group = w.world.Wrap(gameObject->QueryComponent<LightProbeGroup>());
        MonoArray* positions = mono_array_new(w.world.Domain(), w.world.EngineClass("Vector3"), 3);
        EXPECT_FALSE(w.world.Call("TovakEngine.LightProbeGroup:set_probePositions(TovakEngine.Vector3[])", group,
                                  {positions})
                         .Raised());
        const Outcome read = w.world.Call("TovakEngine.LightProbeGroup:get_probePositions()", group);
        ASSERT_NE(read.Array(), nullptr);
        EXPECT_EQ(mono_array_length(read.Array()), 0u);

        // No lightmap settings: the defaults, and setters change nothing.
        SetManagerInContext(kLightmapSettings, nullptr);
        const Outcome lightmaps = w.Settings("get_lightmaps()");
        ASSERT_NE(lightmaps.Array(), nullptr);
        EXPECT_EQ(mono_array_length(lightmaps.Array()), 0u);
        EXPECT_EQ(w.Settings("get_lightmapsMode()").Int(), 1);
        EXPECT_EQ(w.Settings("get_lightProbes()").result, nullptr);
        EXPECT_FALSE(w.Settings("set_lightmaps(TovakEngine.LightmapData[])", {w.DataArray({})}).Raised());
        w.Settings("set_lightProbes(TovakEngine.LightProbes)", {w.world.Wrap(probes)});
        w.Settings("set_lightmapsMode(TovakEngine.LightmapsMode)", {&space});
        EXPECT_EQ(w.settings->GetLightmapsMode(), 9);
        EXPECT_EQ(w.settings->GetLightProbes(), nullptr);
    });
}
} // namespace
