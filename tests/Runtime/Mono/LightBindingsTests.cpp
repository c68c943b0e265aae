/*
 * Exercises the managed Light members through Mono and compares what they return with the native
 * Light, the flare manager and the quality settings. LightWorld supplies the fixture: it starts a
 * managed World, puts render and quality settings into their manager slots, and turns short
 * property names into full managed method signatures for the tests. Each test that builds a
 * LightWorld does so inside EXPECT_IN_FRESH_PROCESS, because its constructor replaces managers
 * that are reached through shared slots. Those tests assert that the world is ready before they
 * create lights or call a member. The table test needs no managed world and reads the registered
 * internal calls directly.
 */
#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "Classes/RegisterAllInternalCalls.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/QualitySettings.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "tests/Runtime/Mono/ManagedObjectTestSupport.h"

namespace
{
using ManagedObjectTest::ObjectsOf;
using ManagedObjectTest::Outcome;
using ManagedObjectTest::World;

// Every ordered comparison with NaN is false, so a clamp built from plain comparisons can let it
// through. The setter table uses this value to pin down which bound comes back instead.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Collects the names from each area whose name matches, in registration order and with duplicates
// kept, so the caller can detect a name registered twice. An unknown area name gives an empty
// list.
std::vector<std::string> AreaNames(const char* areaName)
{
    std::vector<std::string> names;
    // An area may have no calls function, so the pointer is tested before it is called.
    for (const InternalCallArea& area : GetInternalCallAreas())
        if (std::strcmp(area.name, areaName) == 0 && area.calls)
            for (const InternalCallEntry& call : area.calls())
                names.push_back(call.name);
    return names;
}

// Adding or removing a light binding means changing the expected 31 here. The names looked up
// afterwards are a sample, so the count is what notices a change to one of the others.
TEST(LightBindings, LightAreaHoldsTheLightTable)
{
    const std::vector<std::string> names = AreaNames("light");
    EXPECT_EQ(names.size(), 31u);
    // The set collapses repeats, so its size equals the vector's only when no name occurs twice.
    std::set<std::string> unique(names.begin(), names.end());
    EXPECT_EQ(unique.size(), names.size());
    for (const char* name : {"TovakEngine.Light::get_type", "TovakEngine.Light::INTERNAL_set_color",
                             "TovakEngine.Light::set_pixelLightCount", "TovakEngine.Light::GetLights",
                             "TovakEngine.Light::get_shadowSoftnessFade", "TovakEngine.Light::set_flare"})
        EXPECT_TRUE(unique.count(name)) << name;
}

// A managed world with render and quality settings in their slots.
struct LightWorld
{
    // Members are constructed before the constructor body runs, so the managed world already
    // exists when the settings objects are created and put in their slots.
    World world;
    RenderSettings* settings = nullptr;
    QualitySettings* quality = nullptr;

    LightWorld()
    {
        settings = NewTestObject<RenderSettings>();
        SetManagerInContext(kRenderSettings, settings);
        quality = NewTestObject<QualitySettings>();
        // The defaults are filled in before the object goes into its slot, so nothing that reaches
        // it through the slot finds it without them.
        quality->ResetDefaults();
        SetManagerInContext(kQualitySettings, quality);
    }

    // Builds a game object with a Transform and a Light and returns the Light. Passing false for
    // active deactivates the game object after the type is set, which is a different state from a
    // light switched off with SetEnabled; the tests cover both.
    Light* NewLight(int type, bool active = true)
    {
        Tovak::GameObject* gameObject = CreateGameObject("Lamp", "Transform", "Light", nullptr);
        Light* light = gameObject->QueryComponent<Light>();
        light->SetType(type);
        if (!active)
            gameObject->Deactivate(kNormalDeactivate);
        return light;
    }
    // The member text carries its parameter list, so "get_range()" becomes
    // "TovakEngine.Light:get_range()". A null light is passed on as a null receiver. Arguments
    // follow Mono's invoke convention: a pointer to the value for value types and by-reference
    // parameters, the object itself for reference types.
    Outcome Call(Light* light, const std::string& member, std::vector<void*> arguments = {})
    {
        return world.Call("TovakEngine.Light:" + member, light != nullptr ? world.Wrap(light) : nullptr,
                          std::move(arguments));
    }
    // T has to match the size of the managed return type, since sizeof(T) bytes are copied out of
    // the boxed result; enums are read as int. A null result yields a zero value, and a raised
    // exception is recorded as a test failure without stopping the test.
    template <class T>
    T Get(Light* light, const std::string& property)
    {
        const Outcome outcome = Call(light, "get_" + property + "()");
        EXPECT_FALSE(outcome.Raised()) << property << ": " << outcome.message;
        T value{};
        if (outcome.result != nullptr)
            std::memcpy(&value, mono_object_unbox(outcome.result), sizeof(T));
        return value;
    }
    // The type argument is the managed parameter type as written in the signature: property
    // "range" with type "single" calls "set_range(single)". The address passed is that of the
    // local parameter, which lives until the call returns.
    template <class T>
    void Set(Light* light, const std::string& property, const char* type, T value)
    {
        const Outcome outcome = Call(light, "set_" + property + "(" + type + ")", {&value});
        EXPECT_FALSE(outcome.Raised()) << property << ": " << outcome.message;
    }
    // Returns the managed object without unboxing it, so a null property comes back as nullptr and
    // can be compared directly.
    MonoObject* GetObject(Light* light, const std::string& property)
    {
        const Outcome outcome = Call(light, "get_" + property + "()");
        EXPECT_FALSE(outcome.Raised()) << property << ": " << outcome.message;
        return outcome.result;
    }
    void SetObject(Light* light, const std::string& property, const char* type, Object* value)
    {
        // A reference argument is the wrapper itself, not its address as in Set, and a null value
        // becomes a null managed reference.
        const Outcome outcome =
            Call(light, "set_" + property + "(" + type + ")", {value != nullptr ? world.Wrap(value) : nullptr});
        EXPECT_FALSE(outcome.Raised()) << property << ": " << outcome.message;
    }
    template <class T>
    T* NewTexture(int width, int height)
    {
        T* texture = NewTestObject<T>();
        // A cubemap is initialised with six images, one for each face, and any other texture type
        // with one.
        texture->InitTexture(width, height, kTexFormatRGBA32, 0, std::is_same_v<T, Cubemap> ? 6 : 1);
        return texture;
    }
};

TEST(LightBindings, SettersStoreClampAndInvalidateAsListed)
{
    EXPECT_IN_FRESH_PROCESS({
        LightWorld w;
        ASSERT_TRUE(w.world.Ready());
        Light* light = w.NewLight(kLightSpot);

        struct Case
        {
            // Property name without its get_ or set_ prefix, because the same text is used for
            // both the write and the read.
            const char* property;
            float value;
            float expected;
            // Whether the setter must drop the vertex light record. In the table it is true for
            // intensity, range and spot angle and false for the shadow values, which are also
            // stored unclamped.
            bool invalidates;
        };
        const Case cases[] = {
            {"intensity", 9.0f, 8.0f, true},       {"intensity", -1.0f, 0.0f, true},
            {"intensity", kNaN, 0.0f, true},       {"range", -5.0f, 0.0f, true},
            {"range", kNaN, 0.0f, true},           {"range", 12.5f, 12.5f, true},
            {"spotAngle", 200.0f, 179.0f, true},   {"spotAngle", 0.0f, 1.0f, true},
            {"spotAngle", kNaN, 1.0f, true},       {"spotAngle", 45.0f, 45.0f, true},
            {"shadowStrength", 3.0f, 3.0f, false}, {"shadowBias", 20.0f, 20.0f, false},
            {"shadowSoftness", -2.0f, -2.0f, false}, {"shadowSoftnessFade", 9.0f, 9.0f, false},
        };
        for (const Case& c : cases)
        {
            // Every row has to start from a valid record. Otherwise a row that invalidates would
            // leave the next one invalid, and the check on the flag would say nothing about the
            // setter under test.
            light->Precalc();
            // A fresh record: the device record is rebuilt on the next use.
            light->SetupVertexLight(0);
            ASSERT_TRUE(light->IsVertexLightValid());
            w.Set(light, c.property, "single", c.value);
            // The comparison is exact: intensity 9 must read back as 8, and spotAngle 200 as 179.
            // NaN rows expect the lower bound, 0 for intensity and range and 1 for spotAngle.
            EXPECT_EQ(w.Get<float>(light, c.property), c.expected) << c.property << " " << c.value;
            EXPECT_EQ(light->IsVertexLightValid(), !c.invalidates) << c.property;
        }

        w.Set(light, "type", "TovakEngine.LightType", 7);
        EXPECT_EQ(w.Get<int>(light, "type"), 7);
        EXPECT_FALSE(light->IsVertexLightValid());
        w.Set(light, "type", "TovakEngine.LightType", int(kLightPoint));

        ColorRGBAf colour(2.0f, -1.0f, 0.5f, 1.0f);
        ASSERT_FALSE(w.Call(light, "INTERNAL_set_color(TovakEngine.Color&)", {&colour}).Raised());
        ColorRGBAf read;
        ASSERT_FALSE(w.Call(light, "INTERNAL_get_color(TovakEngine.Color&)", {&read}).Raised());
        EXPECT_EQ(read.r, 2.0f);
        EXPECT_EQ(read.g, -1.0f);

        w.Set(light, "renderMode", "TovakEngine.LightRenderMode", 5);
        EXPECT_EQ(w.Get<int>(light, "renderMode"), 5);
        EXPECT_FALSE(light->IsVertexLightValid());
        light->Precalc();
        light->SetupVertexLight(0);
        w.Set(light, "cullingMask", "int", 0x12);
        EXPECT_TRUE(light->IsVertexLightValid());
        EXPECT_EQ(w.Get<int>(light, "cullingMask"), 0x12);
        w.Set(light, "shadows", "TovakEngine.LightShadows", 2);
        EXPECT_EQ(w.Get<int>(light, "shadows"), 2);

        // Managed-only members of old scripts.
        w.Set(light, "retiredFactorA", "single", 4.0f);
        EXPECT_EQ(w.Get<float>(light, "retiredFactorA"), 0.0f);
        EXPECT_TRUE(w.Get<MonoBoolean>(light, "retiredToggle"));
    });
}

TEST(LightBindings, CookiesFollowTheLightType)
{
    // Spot lights take a square 2D texture, point lights a cubemap. A texture of the wrong kind
    // leaves the cookie null without raising, while the 64 by 32 one on the spot light also logs
    // exactly one message. Rejected assignments come before accepted ones, so the null read back
    // can't be confused with an earlier cookie being cleared.
    EXPECT_IN_FRESH_PROCESS({
        LightWorld w;
        ASSERT_TRUE(w.world.Ready());
        Light* directional = w.NewLight(kLightDirectional);
        Light* point = w.NewLight(kLightPoint);
        Light* spot = w.NewLight(kLightSpot);
        Cubemap* cube = w.NewTexture<Cubemap>(16, 16);
        Texture2D* square = w.NewTexture<Texture2D>(32, 32);
        Texture2D* wide = w.NewTexture<Texture2D>(64, 32);

        w.SetObject(directional, "cookie", "TovakEngine.Texture", cube);
        EXPECT_EQ(w.GetObject(directional, "cookie"), nullptr);
        w.SetObject(point, "cookie", "TovakEngine.Texture", square);
        EXPECT_EQ(w.GetObject(point, "cookie"), nullptr);
        {
            LogCapture log;
            w.SetObject(spot, "cookie", "TovakEngine.Texture", wide);
            EXPECT_EQ(log.Count("Spotlight cookies must be square (width and height must be equal)"), 1u);
        }
        EXPECT_EQ(w.GetObject(spot, "cookie"), nullptr);
        w.SetObject(spot, "cookie", "TovakEngine.Texture", square);
        EXPECT_EQ(ScriptingObjectToObject(w.GetObject(spot, "cookie")), square);
        w.SetObject(point, "cookie", "TovakEngine.Texture", cube);
        EXPECT_EQ(ScriptingObjectToObject(w.GetObject(point, "cookie")), cube);

        // The same cookie again changes nothing, so the unclamped bias stays.
        w.Set(spot, "shadowBias", "single", 20.0f);
        w.SetObject(spot, "cookie", "TovakEngine.Texture", square);
        EXPECT_EQ(w.Get<float>(spot, "shadowBias"), 20.0f);
        w.SetObject(spot, "cookie", "TovakEngine.Texture", nullptr);
        EXPECT_EQ(w.GetObject(spot, "cookie"), nullptr);
    });
}

TEST(LightBindings, FlaresAreKeptByClassAndRegisteredOnlyForLitLights)
{
    // One flare is shared by three lights. The first light's registration is removed before the
    // disabled and inactive lights receive the flare, so the final count of 0 depends on those two
    // alone.
    EXPECT_IN_FRESH_PROCESS({
        LightWorld w;
        ASSERT_TRUE(w.world.Ready());
        auto registered = [] {
            int used = 0;
            // Entries carry a used flag, so the length of the list is not the number of registered
            // flares; only the used ones are counted.
            for (const FlareEntry& entry : GetFlareManager().GetFlares())
                used += entry.used ? 1 : 0;
            return used;
        };
        Flare* flare = NewTestObject<Flare>();
        Light* lit = w.NewLight(kLightPoint);
        w.SetObject(lit, "flare", "TovakEngine.Flare", flare);
        EXPECT_EQ(ScriptingObjectToObject(w.GetObject(lit, "flare")), flare);
        EXPECT_EQ(registered(), 1);

        // Not a flare: none, and the light's registration goes.
        w.SetObject(lit, "flare", "TovakEngine.Flare", w.NewTexture<Texture2D>(4, 4));
        EXPECT_EQ(w.GetObject(lit, "flare"), nullptr);
        EXPECT_EQ(registered(), 0);

        // A disabled light and one on an inactive game object keep the flare unregistered.
        Light* disabled = w.NewLight(kLightPoint);
        disabled->SetEnabled(false);
        Light* inactive = w.NewLight(kLightPoint, false);
        w.SetObject(disabled, "flare", "TovakEngine.Flare", flare);
        w.SetObject(inactive, "flare", "TovakEngine.Flare", flare);
        EXPECT_EQ(ScriptingObjectToObject(w.GetObject(inactive, "flare")), flare);
        EXPECT_EQ(registered(), 0);
    });
}

TEST(LightBindings, GetLightsFiltersByTypeLayerAndState)
{
    // Four directional lights exist, but the disabled one and the one on an inactive game object
    // must never be listed. The second enabled light has only bit 31 in its mask, so layer 0 gives
    // the first light alone and layer 31 gives both. Layers -1, 32 and 40 lie outside the 32-bit
    // mask and must match nothing; a shift whose count wrapped would treat 32 as layer 0 and
    // return the first light.
    EXPECT_IN_FRESH_PROCESS({
        LightWorld w;
        ASSERT_TRUE(w.world.Ready());
        Light* first = w.NewLight(kLightDirectional);
        Light* spot = w.NewLight(kLightSpot);
        Light* disabled = w.NewLight(kLightDirectional);
        disabled->SetEnabled(false);
        w.NewLight(kLightDirectional, false);
        Light* second = w.NewLight(kLightDirectional);
        second->SetCullingMask(1u << 31);

        auto lights = [&](int type, int layer) {
            // GetLights is static, hence the null receiver. Both ints are passed by address.
            const Outcome outcome =
                w.world.Call("TovakEngine.Light:GetLights(TovakEngine.LightType,int)", nullptr, {&type, &layer});
            EXPECT_FALSE(outcome.Raised()) << outcome.message;
            // An empty result still has to be a real array, including when the render settings
            // slot is null.
            EXPECT_NE(outcome.Array(), nullptr);
            return ObjectsOf(outcome.Array());
        };
        EXPECT_EQ(lights(kLightDirectional, 0), (std::vector<Object*>{first}));
        EXPECT_EQ(lights(kLightDirectional, 31), (std::vector<Object*>{first, second}));
        EXPECT_EQ(lights(kLightSpot, 0), (std::vector<Object*>{spot}));
        for (int layer : {-1, 32, 40})
            EXPECT_TRUE(lights(kLightDirectional, layer).empty()) << layer;
        EXPECT_TRUE(lights(kLightPoint, 0).empty());

        // Without render settings the list is empty, not null.
        SetManagerInContext(kRenderSettings, nullptr);
        EXPECT_TRUE(lights(kLightDirectional, 0).empty());
        SetManagerInContext(kRenderSettings, w.settings);
    });
}

TEST(LightBindings, PixelLightCountIsTheLevelsAndDeadReceiversRaise)
{
    // The count of -3 shows that the value reaches the current quality level unclamped. The
    // wrapper is taken before DestroyImmediate because the managed object outlives the native
    // light.
    EXPECT_IN_FRESH_PROCESS({
        LightWorld w;
        ASSERT_TRUE(w.world.Ready());
        int count = -3;
        ASSERT_FALSE(w.world.Call("TovakEngine.Light:set_pixelLightCount(int)", nullptr, {&count}).Raised());
        EXPECT_EQ(w.quality->GetCurrent().m_PixelLightCount, -3);
        EXPECT_EQ(w.world.Call("TovakEngine.Light:get_pixelLightCount()", nullptr).Int(), -3);

        Light* light = w.NewLight(kLightPoint);
        MonoObject* wrapper = w.world.Wrap(light);
        ASSERT_FALSE(
            w.world.Call("TovakEngine.Object:DestroyImmediate(TovakEngine.Object)", nullptr, {wrapper}).Raised());
        float value = 1.0f;
        ColorRGBAf colour;
        for (const char* member :
             {"get_type()", "get_intensity()", "get_range()", "get_spotAngle()", "get_cookie()", "get_flare()",
              "get_renderMode()", "get_cullingMask()", "get_shadows()", "get_shadowBias()"})
        {
            // Calls go through World with the saved wrapper. LightWorld's own Call would wrap the
            // native pointer again, and that pointer is no longer valid after the destruction.
            const Outcome outcome = w.world.Call(std::string("TovakEngine.Light:") + member, wrapper);
            EXPECT_EQ(outcome.raised, "System.NullReferenceException") << member;
        }
        for (const char* member : {"set_intensity(single)", "set_range(single)", "set_shadowStrength(single)"})
        {
            // Setters are given a valid argument, so the exception can only come from the dead
            // receiver.
            const Outcome outcome = w.world.Call(std::string("TovakEngine.Light:") + member, wrapper, {&value});
            EXPECT_EQ(outcome.raised, "System.NullReferenceException") << member;
        }
        EXPECT_EQ(w.world.Call("TovakEngine.Light:INTERNAL_get_color(TovakEngine.Color&)", wrapper, {&colour}).raised,
                  "System.NullReferenceException");
    });
}
} // namespace
