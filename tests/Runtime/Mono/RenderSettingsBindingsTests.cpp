/*
 * Calls the RenderSettings script bindings the way managed code would and checks where each value
 * ends up. A setter's effect is followed from the stored setting to the scene fog mode, the shader
 * parameters of a recording device, or the halo and flare managers. SettingsWorld supplies the
 * scripting world, the device and a settings object placed in the manager slot. The graphics
 * device, the manager slots and the active colour space are process-wide, so the tests that use
 * this fixture run in fresh processes.
 */
#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Export/ColorSpaceConversion.h"
#include "Runtime/ExportGenerated/RenderSettingsBindings.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/ActiveColorSpace.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/BuiltinShaderParamWrites.h"
#include "Runtime/Shaders/Material.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/RecordingGfxDevice.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"
#include "tests/Runtime/Mono/ManagedObjectTestSupport.h"

namespace
{
using ManagedObjectTest::Outcome;
using ManagedObjectTest::World;

// Guards the binding table against drifting from the extern declarations on the managed side.
TEST(RenderSettingsBindings, TableMatchesItsExterns)
{
    EXPECT_EQ(RegisteredInternalCallNames(GetRenderSettingsInternalCalls()), ExternMembersOf({"RenderSettings"}));
    // Ten properties with a getter and a setter each make 20. The fixed count also catches an
    // entry that vanishes from the table and the externs together, which the comparison above
    // would accept.
    EXPECT_EQ(GetRenderSettingsInternalCalls().size(), 20u);
}

// The scripting world over a recording device, with the scene's render settings in their slot.
struct SettingsWorld : ManagedObjectTest::StaticClassWorld
{
    // Holds the built-in shader values that the tests read back through Builtin().
    RecordingGfxDevice device;
    // Stays valid for the tests even after the manager slot is cleared, so they can still inspect
    // the object that the bindings no longer reach.
    RenderSettings* settings = nullptr;

    // The device is installed before the settings object is created and registered, so a setter
    // called later has somewhere to write its shader values.
    SettingsWorld() : StaticClassWorld("RenderSettings")
    {
        GetGraphicsCaps().Reset();
        SetGfxDevice(&device);
        settings = NewTestObject<RenderSettings>();
        SetManagerInContext(kRenderSettings, settings);
    }
    // The destructor body runs before the members are destroyed, so the global device pointer is
    // cleared while the device still exists.
    ~SettingsWorld() { SetGfxDevice(nullptr); }

    // Colours cross the binding by reference: the getter returns nothing and fills the local whose
    // address is passed in.
    ColorRGBAf GetColor(const char* property)
    {
        ColorRGBAf value;
        Call(std::string("INTERNAL_get_") + property + "(TovakEngine.Color&)", {&value});
        return value;
    }
    void SetColor(const char* property, ColorRGBAf value)
    {
        Call(std::string("INTERNAL_set_") + property + "(TovakEngine.Color&)", {&value});
    }
    // Looks a built-in vector up by name in the recording device. An unknown name fails the test
    // with that name and yields a default vector, so the array is never indexed with -1.
    Vector4f Builtin(const char* name)
    {
        int index = -1;
        EXPECT_TRUE(BuiltinShaderParamNames::FindVector(name, index)) << name;
        return index >= 0 ? device.GetBuiltinParamValues().vectors[index] : Vector4f();
    }
    // Scalar parameters are stored as vectors with the value in all four components, so a density
    // of 5 is expected as (5, 5, 5, 5).
    static Vector4f All(float value) { return Vector4f(value, value, value, value); }
};

// The steps build on each other. Fog is switched on and the mode left at 1 early in the test, and
// the ambient step at the end relies on both: after the scene mode is forced to 0, setting the
// ambient colour must bring back 1.
TEST(RenderSettingsBindings, FogSettersStoreUncheckedAndApplyTheFogState)
{
    EXPECT_IN_FRESH_PROCESS({
        SettingsWorld w;
        ASSERT_TRUE(w.world.Ready());

        // Fog off: the scene mode is 0 whatever the stored mode; on again restores it.
        w.Set<int>("fogMode", "TovakEngine.FogMode", 2);
        w.Set<MonoBoolean>("fog", "bool", 0);
        EXPECT_EQ(GetSceneFogMode(), 0);
        EXPECT_EQ(w.Get<int>("fogMode"), 2);
        EXPECT_EQ(w.Get<MonoBoolean>("fog"), 0);
        w.Set<MonoBoolean>("fog", "bool", 1);
        EXPECT_EQ(GetSceneFogMode(), 2);
        EXPECT_TRUE(w.settings->GetUseFog());

        // No range check: 7 is stored and becomes the scene mode.
        w.Set<int>("fogMode", "TovakEngine.FogMode", 7);
        EXPECT_EQ(w.Get<int>("fogMode"), 7);
        EXPECT_EQ(GetSceneFogMode(), 7);
        w.Set<int>("fogMode", "TovakEngine.FogMode", 1);

        struct Case
        {
            // Each property appears twice, and the values include negative and very large ones, so
            // a clamp in a setter would show up.
            const char* property;
            float value;
            const char* builtin;
        };
        const Case cases[] = {
            {"fogDensity", 5.0f, "tovak_FogDensity"},       {"fogDensity", -1.0f, "tovak_FogDensity"},
            {"fogStartDistance", 4.0f, "tovak_FogStart"},   {"fogStartDistance", -2.5f, "tovak_FogStart"},
            {"fogEndDistance", 14.0f, "tovak_FogEnd"},      {"fogEndDistance", 1e6f, "tovak_FogEnd"},
        };
        for (const Case& c : cases)
        {
            // The device value is checked straight after the call with no frame in between, so the
            // setter itself must push it. Exact float comparison works because the value is passed
            // on without arithmetic.
            w.Set<float>(c.property, "single", c.value);
            EXPECT_EQ(w.Get<float>(c.property), c.value) << c.property;
            EXPECT_EQ(w.Builtin(c.builtin), SettingsWorld::All(c.value)) << c.property;
        }

        // The colour reads back as set; the device copy is in the active colour space.
        const ColorRGBAf colour(0.5f, 0.25f, 1.0f, 0.75f);
        for (int space : {0, 1})
        {
            // The space has to be chosen before the colour is set, because the conversion happens
            // as the value goes to the device. After the loop it returns to 0, where the colour
            // passes through unchanged, so the last check can compare against the plain
            // components.
            SetActiveColorSpace(space);
            w.SetColor("fogColor", colour);
            EXPECT_EQ(w.GetColor("fogColor"), colour);
            const ColorRGBAf device = ConvertColorToActiveSpace(colour);
            EXPECT_EQ(w.Builtin("tovak_FogColor"), Vector4f(device.r, device.g, device.b, device.a));
            if (space == 1)
            {
                // The comparison above uses the engine's own conversion on both sides and would
                // also pass if that did nothing. A red of 0.5 becomes about 0.21 in linear space,
                // so the bound of 0.3 proves that it was really converted.
                EXPECT_LT(w.Builtin("tovak_FogColor").x, 0.3f);
            }
        }
        SetActiveColorSpace(0);

        // The ambient setter applies the fog state as well: a native change of the fog fields
        // reaches the device only through it.
        SetSceneFogMode(0);
        SetBuiltinVector(w.device.GetBuiltinParamValues(), "tovak_FogColor", Vector4f());
        const ColorRGBAf ambient(0.1f, 0.2f, 0.3f, 1.0f);
        w.SetColor("ambientLight", ambient);
        EXPECT_EQ(w.GetColor("ambientLight"), ambient);
        EXPECT_EQ(w.settings->GetAmbientLight(), ambient);
        EXPECT_EQ(GetSceneFogMode(), 1);
        EXPECT_EQ(w.Builtin("tovak_FogColor"), Vector4f(colour.r, colour.g, colour.b, colour.a));
    });
}

// Strength setters reach lights that already exist: a halo's size becomes strength times range,
// while a flare's brightness is the strength itself.
TEST(RenderSettingsBindings, SkyboxHaloAndFlareStrengths)
{
    // The halo manager is registered before the first strength is set, so the empty list shows
    // that no light means no halo. In the skybox part the material is set again before it is
    // destroyed. Without that, the null read afterwards could still come from the flare assigned
    // just before.
    EXPECT_IN_FRESH_PROCESS({
        SettingsWorld w;
        ASSERT_TRUE(w.world.Ready());
        HaloManager* halos = NewTestObject<HaloManager>();
        SetManagerInContext(kHaloManager, halos);

        // Only the stored value changes while no light is loaded.
        w.Set<float>("haloStrength", "single", 3.0f);
        EXPECT_EQ(w.Get<float>("haloStrength"), 3.0f);
        EXPECT_TRUE(halos->GetHalos().empty());

        Flare* flare = NewTestObject<Flare>();
        std::vector<Light*> lights;
        for (float range : {2.0f, 6.0f})
        {
            // The two lamps differ in range alone, so a strength of 0.25 gives sizes 0.5 and 1.5
            // and each halo can be matched to its light.
            Tovak::GameObject* lamp = CreateGameObject("Lamp", "Transform", "Light", nullptr);
            Light* light = lamp->QueryComponent<Light>();
            light->SetRange(range);
            light->SetDrawHalo(true);
            light->SetFlare(flare);
            lights.push_back(light);
        }
        w.Set<float>("haloStrength", "single", 0.25f);
        EXPECT_EQ(w.Get<float>("haloStrength"), 0.25f);
        ASSERT_EQ(halos->GetHalos().size(), 2u);
        EXPECT_EQ(halos->GetHalos()[0].size, 0.25f * 2.0f);
        EXPECT_EQ(halos->GetHalos()[1].size, 0.25f * 6.0f);

        w.Set<float>("flareStrength", "single", 0.7f);
        EXPECT_EQ(w.Get<float>("flareStrength"), 0.7f);
        int used = 0;
        for (const FlareEntry& entry : GetFlareManager().GetFlares())
        {
            // The flare list can hold unused slots, which say nothing about the strength. Counting
            // the used ones keeps the loop from passing without having checked a flare.
            if (!entry.used)
                continue;
            ++used;
            EXPECT_EQ(entry.brightness, 0.7f);
        }
        EXPECT_EQ(used, 2);

        // skybox: a material is kept, anything else and a destroyed material read null.
        Tovak::Material* material = NewTestObject<Tovak::Material>();
        MonoObject* wrapper = w.world.Wrap(material);
        w.Call("set_skybox(TovakEngine.Material)", {wrapper});
        EXPECT_EQ(w.Call("get_skybox()").result, wrapper);
        EXPECT_EQ(w.settings->GetSkyboxMaterial(), material);
        w.Call("set_skybox(TovakEngine.Material)", {w.world.Wrap(flare)});
        EXPECT_EQ(w.Call("get_skybox()").result, nullptr);
        w.Call("set_skybox(TovakEngine.Material)", {wrapper});
        DestroySingleObject(material);
        EXPECT_EQ(w.Call("get_skybox()").result, nullptr);
        w.Call("set_skybox(TovakEngine.Material)", {nullptr});
        EXPECT_EQ(w.Call("get_skybox()").result, nullptr);
    });
}

// With the manager slot empty the bindings must neither crash nor reach the detached settings
// object.
TEST(RenderSettingsBindings, WithoutRenderSettingsGettersGiveDefaultsAndSettersDoNothing)
{
    // The setters run first, with values that differ from the defaults, so a value that was stored
    // somewhere would show: fogMode is set to 1 but reads 3, and haloStrength is set to 0.9 but
    // reads 0.5. The scene fog mode of 0 shows that nothing was applied either.
    EXPECT_IN_FRESH_PROCESS({
        SettingsWorld w;
        ASSERT_TRUE(w.world.Ready());
        SetManagerInContext(kRenderSettings, nullptr);

        w.Set<MonoBoolean>("fog", "bool", 1);
        w.Set<int>("fogMode", "TovakEngine.FogMode", 1);
        w.Set<float>("fogDensity", "single", 0.5f);
        w.Set<float>("haloStrength", "single", 0.9f);
        w.SetColor("fogColor", ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
        w.SetColor("ambientLight", ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_EQ(GetSceneFogMode(), 0);

        EXPECT_EQ(w.Get<MonoBoolean>("fog"), 0);
        EXPECT_EQ(w.Get<int>("fogMode"), 3);
        EXPECT_EQ(w.Get<float>("fogDensity"), 0.01f);
        EXPECT_EQ(w.Get<float>("fogStartDistance"), 0.0f);
        EXPECT_EQ(w.Get<float>("fogEndDistance"), 300.0f);
        EXPECT_EQ(w.Get<float>("haloStrength"), 0.5f);
        EXPECT_EQ(w.Get<float>("flareStrength"), 1.0f);
        EXPECT_EQ(w.GetColor("fogColor"), ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
        EXPECT_EQ(w.GetColor("ambientLight"), ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
        EXPECT_EQ(w.Call("get_skybox()").result, nullptr);
        // The level's own settings were not touched either.
        EXPECT_FALSE(w.settings->GetUseFog());
    });
}
} // namespace
