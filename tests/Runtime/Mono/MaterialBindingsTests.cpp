/*
 * Calls the engine's managed rendering classes (materials, shaders, property blocks, renderers) as
 * scripts would and compares the results with the native objects behind them. A test builds a
 * world, makes managed objects, invokes members by their full description, then reads native
 * state, the captured log or the recorded device calls. Classes must be registered before the
 * world starts, and the graphics device and shader library must be set up before the first
 * material is made. Errors reach a test in two ways: as a raised managed exception held in an
 * Outcome, or as a log entry from a call that returns normally.
 */
#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <cstring>
#include <string>
#include <vector>

#include "External/shaderlang/Library/ShaderLibrary.h"
#include "External/shaderlang/Library/properties.h"
#include "External/shaderlang/ShaderTags.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/ExportGenerated/MaterialPropertyBlockBindings.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/Transform.h"
#include "tests/Runtime/Camera/RendererTestSupport.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/RecordingGfxDevice.h"
#include "tests/Runtime/Mono/ManagedObjectTestSupport.h"

namespace
{
using ManagedObjectTest::Outcome;
using ManagedObjectTest::World;
using Tovak::Material;

// The tests depend on these exact contents: _Color gives the main colour 0.5, RenderType answers
// GetTag, and the two Pass blocks make pass indices 0 and 1 valid. No Queue tag is given, and the
// tests expect queue 2000 for this shader. Changing a default or adding a pass changes expected
// values and log messages further down.
const char kTintedText[] = "Shader \"Tinted\" { Properties {\n"
                           " _Color (\"Main Color\", Color) = (0.5,0.5,0.5,1)\n"
                           " _Shininess (\"Shininess\", Float) = 0.7\n"
                           " _MainTex (\"Base\", 2D) = \"white\" {}\n"
                           "} SubShader { Tags { \"RenderType\" = \"Opaque\" }"
                           " Pass { SetTexture [_MainTex] { constantColor [_Color] combine texture * constant } }"
                           " Pass { } } }";

// Four consecutive floats that stand in for both the managed Color and the managed Vector4. The
// layout must stay exactly this, because its address is passed as a value argument and boxed
// results are copied over it byte by byte. A vector's x, y, z, w therefore appear as r, g, b, a.
struct Color4
{
    float r, g, b, a;
};
// Receives a boxed managed Vector2 in the same way, so it must remain two floats in x, y order.
struct Vec2
{
    float x, y;
};

// The scripting world with a recording device, the shader library and a shader name map.
struct MaterialWorld
{
    // Members are built in declaration order, so the runtime is started and the engine classes are
    // registered before the constructor body below creates the mapper. Start-up can fail without
    // throwing, which is why the tests assert world.Ready() before their first managed call.
    World world;
    // Owned here but installed by address as the current device, so this struct must stay alive
    // for as long as anything draws. Tests read the recorded calls straight from it.
    RecordingGfxDevice device;
    // The same object that is set in the manager context. A test adds a shader here before it
    // looks the shader up by name from managed code.
    ScriptMapper* mapper = nullptr;

    MaterialWorld()
    {
        // Capabilities are reset and the device is installed before the shader library starts, so
        // everything after this point, including the parsing of a test's shader text, sees the
        // recording device and the reset capabilities.
        GetGraphicsCaps().Reset();
        SetGfxDevice(&device);
        ShaderLang::InitShaderLang();
        mapper = NewTestObject<ScriptMapper>();
        SetManagerInContext(kScriptMapper, mapper);
    }

    // A null text becomes a null managed string instead of reaching mono_string_new. That lets the
    // helpers below pass a null property name with the same call they use for real names.
    MonoString* Str(const char* text) { return text != nullptr ? world.String(text) : nullptr; }
    // Builds a material from shader source text. The object is returned even if the constructor
    // raised: the failure is recorded but the test goes on, so callers that need the native
    // material check it themselves.
    MonoObject* NewMaterial(const char* text)
    {
        // mono_object_new allocates the object without running any constructor. The constructor
        // has to be invoked afterwards as an ordinary method on it, and it is what ties a native
        // material to the wrapper.
        MonoObject* object = mono_object_new(world.Domain(), world.EngineClass("Material"));
        MonoString* contents = Str(text);
        const Outcome outcome = world.Call("TovakEngine.Material:.ctor(string)", object, {contents});
        EXPECT_FALSE(outcome.Raised()) << outcome.message;
        return object;
    }
    // The member carries its parameter list, for example "SetPass(int)", and must match the
    // managed signature exactly. A description that finds no method is recorded as a test failure
    // and comes back as a raised outcome. In the argument list, {nullptr} means one null argument,
    // while leaving it out means a call without arguments.
    Outcome Call(MonoObject* material, const std::string& member, std::vector<void*> arguments = {})
    {
        return world.Call("TovakEngine.Material:" + member, material, std::move(arguments));
    }
    // Copies a boxed value result into a native type of the same layout. T must be no larger than
    // the managed value, since sizeof(T) bytes are read from the box. A call that raised, or one
    // that returned null, yields a zeroed T; a raise is also recorded as a failure, so a zero from
    // here is not mistaken for a real result.
    template <class T>
    T Unbox(const Outcome& outcome)
    {
        T value{};
        EXPECT_FALSE(outcome.Raised()) << outcome.message;
        if (outcome.result != nullptr)
            std::memcpy(&value, mono_object_unbox(outcome.result), sizeof(T));
        return value;
    }
    // The string is a reference and goes into the argument list as it is, while the float goes by
    // address, as mono_runtime_invoke expects for value types. The address of the parameter is
    // enough because the invocation finishes before this function returns.
    void SetFloat(MonoObject* m, const char* name, float value)
    {
        MonoString* n = Str(name);
        EXPECT_FALSE(Call(m, "SetFloat(string,single)", {n, &value}).Raised());
    }
    // Zero is also what an unset property gives, so a test that wants to prove a value was stored
    // has to use a nonzero one.
    float GetFloat(MonoObject* m, const char* name)
    {
        MonoString* n = Str(name);
        return Unbox<float>(Call(m, "GetFloat(string)", {n}));
    }
    // Struct-returning internal calls are reached from managed code, as scripts reach them.
    Color4 GetColor(MonoObject* m, const char* name)
    {
        MonoString* n = Str(name);
        // Reads through GetVector, not through the managed GetColor, and keeps the four floats in
        // order. After a vector (2, 3, 4, 5) is set, the returned a is 5.
        return Unbox<Color4>(Call(m, "GetVector(string)", {n}));
    }
    // Takes the colour by value so that the local copy has an address to hand over. The caller can
    // then write the colour as a braced list in the call.
    void SetColor(MonoObject* m, const char* name, Color4 color)
    {
        MonoString* n = Str(name);
        EXPECT_FALSE(Call(m, "SetColor(string,TovakEngine.Color)", {n, &color}).Raised());
    }
    bool Has(MonoObject* m, const char* name)
    {
        MonoString* n = Str(name);
        // Bool() is false for a null result, so a HasProperty that raised looks the same here as a
        // missing property. Unlike Unbox, this helper records no failure for it.
        return Call(m, "HasProperty(string)", {n}).Bool();
    }
};

// The order of the steps matters. Loose floats are set and checked before the shader is assigned
// again, because that assignment drops undeclared values. The null, long and non-ASCII names come
// after it, so they do not depend on values that were lost. The queue is fixed at 3000 before the
// copy is made, which shows that the copy does not inherit it: the copy reports 2000, the queue of
// its shader.
TEST(MaterialBindings, PropertiesByNameDefaultsQueueAndCopies)
{
    // The scripting world can be started just once per process, so each test body runs in its own.
    // Within this one, setting the queue to -1 reads back 2147483647: all 32 bits are set, and
    // masking off the top one leaves 2^31 - 1. The constructors that take null are tried on an
    // allocated but unconstructed object, because a failing constructor still needs a receiver.
    EXPECT_IN_FRESH_PROCESS({
        MaterialWorld w;
        ASSERT_TRUE(w.world.Ready());
        MonoObject* m = w.NewMaterial(kTintedText);
        Material* native = ScriptingObjectToObject<Material>(m);
        ASSERT_NE(native, nullptr);
        EXPECT_EQ(std::string(native->GetShader()->GetName()), "Tinted");

        // An undeclared colour reads back through GetVector; a vector through GetColor.
        w.SetColor(m, "_Undeclared", {1, 0.5f, 0.25f, 1});
        MonoString* undeclared = w.Str("_Undeclared");
        const Color4 vector = w.Unbox<Color4>(w.Call(m, "GetVector(string)", {undeclared}));
        EXPECT_EQ(vector.g, 0.5f);
        EXPECT_EQ(vector.b, 0.25f);
        Color4 v{2, 3, 4, 5};
        MonoString* vname = w.Str("_Vec");
        EXPECT_FALSE(w.Call(m, "SetVector(string,TovakEngine.Vector4)", {vname, &v}).Raised());
        EXPECT_EQ(w.GetColor(m, "_Vec").a, 5.0f);

        // Names nobody set: 0, identity and scale (1, 1).
        EXPECT_EQ(w.GetFloat(m, "_Nobody"), 0.0f);
        MonoString* nobody = w.Str("_Nobody");
        const Vec2 scale = w.Unbox<Vec2>(w.Call(m, "GetTextureScale(string)", {nobody}));
        EXPECT_EQ(scale.x, 1.0f);
        EXPECT_EQ(scale.y, 1.0f);

        // An undeclared float lives until the next shader assignment.
        w.SetFloat(m, "_Loose", 3.0f);
        EXPECT_TRUE(w.Has(m, "_Loose"));
        EXPECT_EQ(w.GetFloat(m, "_Loose"), 3.0f);
        MonoObject* shader = w.Call(m, "get_shader()").result;
        ASSERT_NE(shader, nullptr);
        EXPECT_FALSE(w.Call(m, "set_shader(TovakEngine.Shader)", {shader}).Raised());
        EXPECT_FALSE(w.Has(m, "_Loose"));

        // A null name is identifier -1 everywhere.
        w.SetFloat(m, nullptr, 1.0f);
        EXPECT_EQ(w.GetFloat(m, nullptr), 1.0f);
        // Long ASCII and non-ASCII names keep their identifiers.
        const std::string longName(300, 'q');
        w.SetFloat(m, longName.c_str(), 6.0f);
        EXPECT_EQ(w.GetFloat(m, longName.c_str()), 6.0f);
        w.SetFloat(m, "_Gr\xC3\xBC\xC3\x9F", 7.0f);
        EXPECT_EQ(w.GetFloat(m, "_Gr\xC3\xBC\xC3\x9F"), 7.0f);

        // Main colour; the tag with its default; no tag for an unknown name.
        const Color4 main = w.Unbox<Color4>(w.Call(m, "get_color()"));
        EXPECT_FLOAT_EQ(main.r, 0.5f);
        MonoString* tag = w.Str("RenderType");
        MonoBoolean no = 0;
        EXPECT_EQ(w.Call(m, "GetTag(string,bool)", {tag, &no}).String(), "Opaque");
        MonoString* missing = w.Str("Missing");
        MonoString* fallback = w.Str("fallback");
        EXPECT_EQ(w.Call(m, "GetTag(string,bool,string)", {missing, &no, fallback}).String(), "fallback");

        // A script-fixed queue survives a shader assignment; -1 reads the low 31 bits.
        int queue = 3000;
        EXPECT_FALSE(w.Call(m, "set_renderQueue(int)", {&queue}).Raised());
        EXPECT_FALSE(w.Call(m, "set_shader(TovakEngine.Shader)", {shader}).Raised());
        EXPECT_EQ(w.Call(m, "get_renderQueue()").Int(), 3000);

        // The copy constructor: the source's name and its shader's queue.
        native->SetName("Source");
        MonoObject* copy = mono_object_new(w.world.Domain(), w.world.EngineClass("Material"));
        EXPECT_FALSE(w.world.Call("TovakEngine.Material:.ctor(TovakEngine.Material)", copy, {m}).Raised());
        Material* copied = ScriptingObjectToObject<Material>(copy);
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(std::string(copied->GetName()), "Source");
        EXPECT_EQ(w.Call(copy, "get_renderQueue()").Int(), 2000);
        queue = -1;
        EXPECT_FALSE(w.Call(m, "set_renderQueue(int)", {&queue}).Raised());
        EXPECT_EQ(w.Call(m, "get_renderQueue()").Int(), 2147483647);

        // Shader and copy constructors refuse null.
        MonoObject* other = mono_object_new(w.world.Domain(), w.world.EngineClass("Material"));
        EXPECT_EQ(w.world.Call("TovakEngine.Material:.ctor(TovakEngine.Shader)", other, {nullptr}).raised,
                  "System.NullReferenceException");
        EXPECT_EQ(w.world.Call("TovakEngine.Material:.ctor(TovakEngine.Material)", other, {nullptr}).raised,
                  "System.NullReferenceException");
        MonoObject* fromShader = mono_object_new(w.world.Domain(), w.world.EngineClass("Material"));
        EXPECT_FALSE(w.world.Call("TovakEngine.Material:.ctor(TovakEngine.Shader)", fromShader, {shader}).Raised());
        EXPECT_NE(ScriptingObjectToObject<Material>(fromShader), nullptr);
    });
}

// Covers calls that take a pass number or another material. The three materials share the same
// source text but have separate property values, so Lerp can write into m while a and b keep their
// end values. The material a is destroyed at the very end: its wrapper outlives the native object,
// and a call on it must raise instead of reaching freed memory.
TEST(MaterialBindings, SetPassLerpAndCopyingProperties)
{
    // The log captures sit in inner blocks so that each one sees just the calls made beside it.
    // After the copy from null, _Shininess is set to 0.25 before the material is copied onto
    // itself. That value differs from the default 0.7, so a self-copy that first cleared the
    // properties or fell back to defaults would be noticed.
    EXPECT_IN_FRESH_PROCESS({
        MaterialWorld w;
        ASSERT_TRUE(w.world.Ready());
        MonoObject* m = w.NewMaterial(kTintedText);
        EXPECT_EQ(w.Call(m, "get_passCount()").Int(), 2);
        {
            LogCapture log;
            for (int pass : {2, -1})
            {
                // With two passes the valid indices are 0 and 1, so 2 is the first one past the
                // end and -1 lies just below the start. False alone would not prove the refusal,
                // since a call that raised also reads as false; the log message below settles it.
                EXPECT_FALSE(w.Call(m, "SetPass(int)", {&pass}).Bool());
                ASSERT_EQ(log.Entries().size(), 1u);
                EXPECT_EQ(log.Entries()[0].message, "Trying to access pass " + std::to_string(pass) +
                                                        ", but material 'Tinted' subshader (0) has only 2 valid "
                                                        "passes.");
                // Empties the capture so that the next index again has to produce exactly one
                // entry.
                log.Clear();
            }
        }
        int pass = 0;
        EXPECT_TRUE(w.Call(m, "SetPass(int)", {&pass}).Bool());

        // Lerp clamps t: 2 acts as 1, -1 as 0.
        MonoObject* a = w.NewMaterial(kTintedText);
        MonoObject* b = w.NewMaterial(kTintedText);
        w.SetFloat(a, "_Shininess", 1.0f);
        w.SetFloat(b, "_Shininess", 3.0f);
        for (auto [t, expected] : {std::pair{2.0f, 3.0f}, {-1.0f, 1.0f}, {0.5f, 2.0f}})
        {
            // The ends are 1 for a and 3 for b. With t = 0.5 the result is 1 + (3 - 1) * 0.5 = 2;
            // t = 2 stops at 3 instead of going on to 5, and t = -1 stops at 1 instead of falling
            // to -1. Each round overwrites what the previous one left in m.
            EXPECT_FALSE(w.Call(m, "Lerp(TovakEngine.Material,TovakEngine.Material,single)", {a, b, &t}).Raised());
            EXPECT_FLOAT_EQ(w.GetFloat(m, "_Shininess"), expected) << t;
        }
        float t = 0.5f;
        EXPECT_EQ(w.Call(m, "Lerp(TovakEngine.Material,TovakEngine.Material,single)", {nullptr, b, &t}).raised,
                  "System.NullReferenceException");

        // Copying from null logs and raises nothing; from itself keeps every value.
        {
            LogCapture log;
            EXPECT_FALSE(w.Call(m, "CopyPropertiesFromMaterial(TovakEngine.Material)", {nullptr}).Raised());
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_EQ(log.Entries()[0].message, "Trying to copy properties from null material.");
        }
        w.SetFloat(m, "_Shininess", 0.25f);
        EXPECT_FALSE(w.Call(m, "CopyPropertiesFromMaterial(TovakEngine.Material)", {m}).Raised());
        EXPECT_FLOAT_EQ(w.GetFloat(m, "_Shininess"), 0.25f);
        EXPECT_FLOAT_EQ(w.GetColor(m, "_Color").g, 0.5f);

        // A destroyed receiver raises.
        DestroySingleObject(ScriptingObjectToObject<Material>(a));
        EXPECT_EQ(w.Call(a, "get_passCount()").raised, "System.NullReferenceException");
    });
}

// Static Shader members, called by their full description.
Outcome ShaderCall(MaterialWorld& w, const std::string& member, std::vector<void*> arguments = {})
{
    // The receiver is null because these members are static. Instance members of Shader, such as
    // maximumLOD, go through world.Call with the shader object instead. The material world is
    // passed in since this is a free function.
    return w.world.Call("TovakEngine.Shader:" + member, nullptr, std::move(arguments));
}

// The shader is added to the mapper first, because Find("Tinted") near the end looks it up there
// by name. The global keyword set is shared state, so it is reset before its mask is saved for the
// later comparison. The shader is destroyed last: the material, the lookups and the instance
// properties all use it until then.
TEST(ShaderBindings, KeywordsGlobalValuesLevelsOfDetailAndLookups)
{
    // A vector and a float are both stored under _GlobalTint, and each is found again under the
    // one identifier that PropertyToID gave. The identifier from managed code is put into a native
    // FastPropertyName, which proves that both sides number names alike. The global detail limit
    // and the shader's own limit are separate values: 300 is set on the shader after the global
    // one was left at its maximum.
    EXPECT_IN_FRESH_PROCESS({
        MaterialWorld w;
        ASSERT_TRUE(w.world.Ready());
        MonoObject* m = w.NewMaterial(kTintedText);
        Material* native = ScriptingObjectToObject<Material>(m);
        ASSERT_NE(native, nullptr);
        w.mapper->AddShader(*native->GetShader());

        // Keywords: enabling then disabling restores the set; new names take 19.., the 46th none.
        GlobalShaderKeywords.Reset();
        const uint64_t before = GlobalShaderKeywords.GetMask();
        for (int i = 0; i < 46; ++i)
        {
            // The name is built from the index so that the second loop can produce the same 46
            // names again without storing them.
            const std::string name = "KW_" + std::to_string(i);
            MonoString* keyword = w.Str(name.c_str());
            // Enabling a keyword for which no bit is left must not raise. That case occurs in the
            // last round, with KW_45.
            ASSERT_FALSE(ShaderCall(w, "EnableKeyword(string)", {keyword}).Raised());
            if (i == 44)
            {
                // Keyword number i gets bit 19 + i, so KW_44 gets bit 63, the last one in the
                // 64-bit mask. The 1 must be widened before the shift, because shifting a plain
                // int by 63 is undefined.
                EXPECT_NE(GlobalShaderKeywords.GetMask() & (uint64_t(1) << 63), 0u);
            }
        }
        EXPECT_EQ(GlobalShaderKeywords.Count(), 45);
        for (int i = 0; i < 46; ++i)
        {
            const std::string name = "KW_" + std::to_string(i);
            MonoString* keyword = w.Str(name.c_str());
            // The loop also disables KW_45, which never received a bit. That must neither raise
            // nor clear the bit of another keyword, or the comparison with the saved mask after
            // the loop would fail.
            ASSERT_FALSE(ShaderCall(w, "DisableKeyword(string)", {keyword}).Raised());
        }
        EXPECT_EQ(GlobalShaderKeywords.GetMask(), before);

        // Global values: vectors unclamped, the same identifier per name, -1 for null.
        MonoString* vname = w.Str("_GlobalTint");
        Color4 vector{1, 2, 3, 4};
        EXPECT_FALSE(ShaderCall(w, "SetGlobalVector(string,TovakEngine.Vector4)", {vname, &vector}).Raised());
        const int id = ShaderCall(w, "PropertyToID(string)", {vname}).Int();
        EXPECT_EQ(ShaderCall(w, "PropertyToID(string)", {vname}).Int(), id);
        EXPECT_EQ(ShaderCall(w, "PropertyToID(string)", {nullptr}).Int(), -1);
        FastPropertyName tint;
        tint.index = id;
        const Vector4f* stored = ShaderLang::GlobalShaderProperties->FindVector(tint);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->w, 4.0f);
        float value = 2.5f;
        EXPECT_FALSE(ShaderCall(w, "SetGlobalFloat(string,single)", {vname, &value}).Raised());
        EXPECT_EQ(*ShaderLang::GlobalShaderProperties->FindFloat(tint), 2.5f);
        EXPECT_EQ(ShaderCall(w, "SetGlobalTexture(string,TovakEngine.Texture)", {vname, nullptr}).raised,
                  "System.NullReferenceException");
        // No global texture under these names: nothing to change, nothing broken.
        int mode = 1;
        MonoString* absent = w.Str("_NoSuchTexture");
        EXPECT_FALSE(ShaderCall(w, "SetGlobalTexGenMode(string,TovakEngine.TexGenMode)", {absent, &mode}).Raised());
        EXPECT_FALSE(
            ShaderCall(w, "SetGlobalTextureMatrixName(string,string)", {absent, vname}).Raised());

        // Levels of detail: the global limit starts at the maximum; an equal value changes nothing.
        EXPECT_EQ(ShaderCall(w, "get_globalMaximumLOD()").Int(), 2147483647);
        int lod = 2147483647;
        EXPECT_FALSE(ShaderCall(w, "set_globalMaximumLOD(int)", {&lod}).Raised());
        MonoObject* shader = w.Call(m, "get_shader()").result;
        ASSERT_NE(shader, nullptr);
        lod = 300;
        EXPECT_FALSE(w.world.Call("TovakEngine.Shader:set_maximumLOD(int)", shader, {&lod}).Raised());
        EXPECT_EQ(w.world.Call("TovakEngine.Shader:get_maximumLOD()", shader).Int(), 300);
        EXPECT_TRUE(w.world.Call("TovakEngine.Shader:get_isSupported()", shader).Bool());
        EXPECT_EQ(w.world.Call("TovakEngine.Shader:get_renderQueue()", shader).Int(), 2000);

        // Find by the registered name; unknown names give null.
        MonoString* tinted = w.Str("Tinted");
        EXPECT_EQ(ShaderCall(w, "Find(string)", {tinted}).result, shader);
        MonoString* unknown = w.Str("No/Such");
        EXPECT_EQ(ShaderCall(w, "Find(string)", {unknown}).result, nullptr);
        EXPECT_EQ(ShaderCall(w, "FindBuiltin(string)", {unknown}).result, nullptr);

        // A destroyed shader raises.
        DestroySingleObject(native->GetShader());
        EXPECT_EQ(w.world.Call("TovakEngine.Shader:get_isSupported()", shader).raised,
                  "System.NullReferenceException");
    });
}

// Follows one block through its whole life: filled, cleared, released, used after release and
// released a second time, which is allowed. The native reference is taken once and points at the
// object owned by the managed block, so it is read only before DestroyBlock is called.
TEST(MaterialPropertyBlockBindings, RecordsPerAddKindClearReleaseAndFinaliser)
{
    // The last part runs adds on one thread while finalisers release other blocks. It waits for
    // pending finalisers before it counts the records of the kept block, so that late releases
    // have also happened by then. The expected count is 20 rounds of 20 adds, 400 records.
    EXPECT_IN_FRESH_PROCESS({
        MaterialWorld w;
        ASSERT_TRUE(w.world.Ready());
        MonoClass* klass = w.world.EngineClass("MaterialPropertyBlock");
        ASSERT_NE(klass, nullptr);
        auto make = [&]() {
            // Allocation and construction are separate steps, and the native block exists only
            // after the constructor has run. A later part of the test skips the constructor on
            // purpose to check that such an object raises.
            MonoObject* block = mono_object_new(w.world.Domain(), klass);
            EXPECT_FALSE(w.world.Call("TovakEngine.MaterialPropertyBlock:.ctor()", block).Raised());
            return block;
        };
        auto call = [&](MonoObject* block, const std::string& member, std::vector<void*> arguments = {}) {
            // Takes the block as an argument instead of capturing one, because the test also calls
            // members on a block that was never constructed.
            return w.world.Call("TovakEngine.MaterialPropertyBlock:" + member, block, std::move(arguments));
        };
        MonoObject* block = make();
        MaterialPropertyBlock& native = ScriptingObjectToPropertyBlock(block);

        MonoString* name = w.Str("_Amount");
        float amount = 0.5f;
        EXPECT_FALSE(call(block, "AddFloat(string,single)", {name, &amount}).Raised());
        EXPECT_FALSE(call(block, "AddFloat(string,single)", {name, &amount}).Raised());
        Color4 color{0.1f, 0.2f, 0.3f, 0.4f};
        EXPECT_FALSE(call(block, "AddColor(string,TovakEngine.Color)", {name, &color}).Raised());
        Color4 vector{5, 6, 7, 8};
        EXPECT_FALSE(call(block, "AddVector(string,TovakEngine.Vector4)", {name, &vector}).Raised());
        float matrix[16];
        for (int i = 0; i < 16; ++i)
            matrix[i] = static_cast<float>(i);
        EXPECT_FALSE(call(block, "AddMatrix(string,TovakEngine.Matrix4x4)", {name, matrix}).Raised());

        // One record per add, duplicates kept, values in stored order after each other.
        struct Expected
        {
            // Offsets count floats, not bytes. Two single floats take 0 and 1, the colour takes 2
            // to 5, the vector 6 to 9 and the matrix 10 to 25. The next free offset is therefore
            // 26, which is the buffer size checked after the loop.
            int rows, cols, offset;
        };
        const Expected expected[] = {{1, 1, 0}, {1, 1, 1}, {1, 4, 2}, {1, 4, 6}, {4, 4, 10}};
        ASSERT_EQ(native.GetProperties().size(), 5u);
        const int id = ShaderCall(w, "PropertyToID(string)", {name}).Int();
        for (size_t i = 0; i < 5; ++i)
        {
            // The records share one name and are told apart by position, so the loop relies on the
            // block keeping them in the order they were added.
            const MaterialPropertyBlock::Property& record = native.GetProperties()[i];
            EXPECT_EQ(record.name.index, id) << i;
            EXPECT_EQ(record.rows, expected[i].rows) << i;
            EXPECT_EQ(record.cols, expected[i].cols) << i;
            EXPECT_EQ(record.arraySize, 1) << i;
            EXPECT_EQ(record.offset, expected[i].offset) << i;
        }
        ASSERT_EQ(native.GetBufferSize(), 26u);
        EXPECT_EQ(native.GetBuffer()[2], 0.1f);
        EXPECT_EQ(native.GetBuffer()[9], 8.0f);
        EXPECT_EQ(native.GetBuffer()[10], 0.0f);
        EXPECT_EQ(native.GetBuffer()[25], 15.0f);

        EXPECT_FALSE(call(block, "Clear()").Raised());
        EXPECT_TRUE(native.IsEmpty());
        EXPECT_EQ(native.GetBufferSize(), 0u);

        // A released block, and one made without its constructor, hold nothing to use.
        EXPECT_FALSE(call(block, "DestroyBlock()").Raised());
        EXPECT_EQ(call(block, "AddFloat(string,single)", {name, &amount}).raised, "System.NullReferenceException");
        EXPECT_EQ(call(block, "Clear()").raised, "System.NullReferenceException");
        EXPECT_FALSE(call(block, "DestroyBlock()").Raised());
        MonoObject* bare = mono_object_new(w.world.Domain(), klass);
        EXPECT_EQ(call(bare, "Clear()").raised, "System.NullReferenceException");

        // Blocks dropped in bulk are released on the finaliser thread while the main thread adds.
        // The members are looked up once: the loop then only runs managed code and the bindings.
        MonoClass* gc = mono_class_from_name(mono_get_corlib(), "System", "GC");
        ASSERT_NE(gc, nullptr);
        MonoMethod* collect = mono_class_get_method_from_name(gc, "Collect", 0);
        MonoMethod* constructor = mono_class_get_method_from_name(klass, ".ctor", 0);
        MonoMethodDesc* addDesc = mono_method_desc_new(":AddFloat(string,single)", false);
        MonoMethod* add = mono_method_desc_search_in_class(addDesc, klass);
        mono_method_desc_free(addDesc);
        ASSERT_NE(collect, nullptr);
        ASSERT_NE(constructor, nullptr);
        ASSERT_NE(add, nullptr);
        MonoObject* kept = make();
        void* addArguments[] = {name, &amount};
        for (int round = 0; round < 20; ++round)
        {
            // The new blocks are stored nowhere, so the collector is free to reclaim them. Over
            // the 20 rounds this makes 1000 short-lived blocks, each with a native part to
            // release.
            for (int i = 0; i < 50; ++i)
                mono_runtime_invoke(constructor, mono_object_new(w.world.Domain(), klass), nullptr, nullptr);
            // Collect is static and takes no arguments, hence the two null pointers. Running it in
            // each round, and not once at the end, makes releases overlap with the adds that
            // follow.
            mono_runtime_invoke(collect, nullptr, nullptr, nullptr);
            for (int i = 0; i < 20; ++i)
            {
                MonoObject* exception = nullptr;
                // The argument array is reused for each add: the string reference goes in directly
                // and the float by address. The exception pointer is declared inside the loop, so
                // it starts as null each time and a raise is pinned to the add that caused it.
                mono_runtime_invoke(add, kept, addArguments, &exception);
                EXPECT_EQ(exception, nullptr);
            }
        }
        MonoMethod* wait = mono_class_get_method_from_name(gc, "WaitForPendingFinalizers", 0);
        mono_runtime_invoke(wait, nullptr, nullptr, nullptr);
        EXPECT_EQ(ScriptingObjectToPropertyBlock(kept).GetProperties().size(), 400u);
    });
}

// A concrete renderer class registered before the world starts.
struct RendererClasses
{
    // The work is done in a constructor so that it can be ordered by member declaration; a call in
    // a test body would come after the world had already started.
    RendererClasses() { RegisterRendererTestClasses(); }
};
// The classes member has to stay above the world. Members are constructed in declaration order, so
// swapping the two would start the world before the renderer test classes are registered, and
// creating a TestRenderer by name relies on that registration.
struct RendererWorld
{
    RendererClasses classes;
    MaterialWorld w;

    // A test renderer on a new game object "r".
    static TestRenderer* NewRenderer()
    {
        // The component class names form a variable argument list that must end with a null
        // pointer. TestRenderer is found by its registered name.
        Tovak::GameObject* gameObject = CreateGameObject("r", "Transform", "TestRenderer", nullptr);
        // The lookup asks for the base class Renderer. The cast down is valid because the only
        // renderer put on this object is a TestRenderer, and a null lookup result stays null
        // through the cast.
        return gameObject != nullptr ? static_cast<TestRenderer*>(gameObject->QueryComponent<Renderer>()) : nullptr;
    }
};

// The steps build on one another through the renderer's slots. A shared material is set, the first
// get_material replaces it with a private copy, and from then on the shared getter returns that
// copy too. The second renderer is then given the copy, which belongs to the first one, so it must
// make its own. Assigning an array of three afterwards discards this state and leaves m in slot 0
// and two empty slots.
TEST(RendererBindings, SlotsPrivateCopiesLightmapIndexSubsetsAndPropertyBlocks)
{
    // Subset indices grow along with the slots. With three slots, setting index 1 to subset 2
    // gives 0, 2, 0; setting index 4 then extends both the slots and the indices to five. For the
    // property block, one float is added before the block is handed over and one after, so the
    // renderer must hold one record, not two. Passing null as the block is accepted, while an
    // unconstructed block raises.
    EXPECT_IN_FRESH_PROCESS({
        RendererWorld rw;
        MaterialWorld& w = rw.w;
        ASSERT_TRUE(w.world.Ready());
        LogCapture log;
        Renderer* renderer = RendererWorld::NewRenderer();
        ASSERT_NE(renderer, nullptr);
        MonoObject* r = w.world.Wrap(renderer);
        auto call = [&](const std::string& member, std::vector<void*> arguments = {}) {
            // Captures the wrapper r of the first renderer. Calls on the second one spell out the
            // full description because they need another receiver.
            return w.world.Call("TovakEngine.Renderer:" + member, r, std::move(arguments));
        };

        // No slots: no shared material, and asking for it makes none.
        renderer->SetMaterialCount(0);
        EXPECT_EQ(call("get_sharedMaterial()").result, nullptr);
        EXPECT_EQ(renderer->GetMaterialCount(), 0);

        MonoObject* m = w.NewMaterial(kTintedText);
        Material* shared = ScriptingObjectToObject<Material>(m);
        shared->SetName("Stone");
        EXPECT_FALSE(call("set_material(TovakEngine.Material)", {m}).Raised());
        EXPECT_EQ(call("get_sharedMaterial()").result, m);

        // The private copy: made once, named after the template, the template untouched.
        MonoObject* copy = call("get_material()").result;
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, m);
        EXPECT_EQ(std::string(ScriptingObjectToObject<Material>(copy)->GetName()), "Stone (Instance)");
        EXPECT_EQ(call("get_material()").result, copy);
        EXPECT_EQ(call("get_sharedMaterial()").result, copy);
        EXPECT_EQ(std::string(shared->GetName()), "Stone");
        // A copy of a copy owned by another renderer carries the suffix twice.
        Tovak::GameObject* second = CreateGameObject("s", "Transform", "TestRenderer", nullptr);
        MonoObject* r2 = w.world.Wrap(second->QueryComponent<Renderer>());
        EXPECT_FALSE(w.world.Call("TovakEngine.Renderer:set_sharedMaterial(TovakEngine.Material)", r2, {copy}).Raised());
        MonoObject* copy2 = w.world.Call("TovakEngine.Renderer:get_material()", r2).result;
        ASSERT_NE(copy2, nullptr);
        EXPECT_EQ(std::string(ScriptingObjectToObject<Material>(copy2)->GetName()), "Stone (Instance) (Instance)");

        // Arrays: null refuses with its message; null elements leave empty slots.
        const Outcome refused = call("set_materials(TovakEngine.Material[])", {nullptr});
        EXPECT_EQ(refused.raised, "System.NullReferenceException");
        EXPECT_EQ(refused.message, "material array is null");
        MonoArray* slots = mono_array_new(w.world.Domain(), w.world.EngineClass("Material"), 3);
        mono_array_setref(slots, 0, m);
        EXPECT_FALSE(call("set_sharedMaterials(TovakEngine.Material[])", {slots}).Raised());
        EXPECT_EQ(renderer->GetMaterialCount(), 3);
        MonoArray* read = call("get_sharedMaterials()").Array();
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(mono_array_length(read), 3u);
        EXPECT_EQ(mono_array_get(read, MonoObject*, 0), m);
        EXPECT_EQ(mono_array_get(read, MonoObject*, 1), nullptr);
        EXPECT_NE(call("get_sharedMaterials()").Array(), read);

        // Lightmap index: -1 and 0..254 kept, others stored as none with the message.
        struct Case
        {
            // set is the value assigned from managed code and read is what the getter must return
            // afterwards.
            int set, read;
            // Kept apart from the read value because the two do not go together: 255 reads back as
            // -1 without a message, while -2 and 300 also read back as -1 but log one.
            bool message;
        };
        for (const Case c : {Case{-1, -1, false}, {254, 254, false}, {255, -1, false}, {-2, -1, true}, {300, -1, true}})
        {
            // The capture spans the whole test, so it is emptied here to make the last entry
            // belong to the current value.
            log.Clear();
            // A mutable copy is needed, since the argument list holds plain void pointers and the
            // case itself is const.
            int value = c.set;
            EXPECT_FALSE(call("set_lightmapIndex(int)", {&value}).Raised());
            EXPECT_EQ(call("get_lightmapIndex()").Int(), c.read) << c.set;
            const std::vector<LogCapture::Entry> entries = log.Entries();
            // Compares two booleans, so the test fails when an expected message is missing and
            // also when one appears for a value that should be accepted quietly. The empty check
            // comes first because back() on an empty vector is undefined.
            EXPECT_EQ(!entries.empty() && entries.back().message == "Lightmap index must be less than 256", c.message)
                << c.set;
        }

        MonoBoolean off = 0;
        EXPECT_FALSE(call("set_castShadows(bool)", {&off}).Raised());
        EXPECT_FALSE(call("get_castShadows()").Bool());
        EXPECT_FALSE(renderer->GetCastShadows());
        EXPECT_FALSE(call("get_isVisible()").Bool());
        EXPECT_EQ(call("get_staticBatchIndex()").Int(), 0);
        EXPECT_FALSE(call("get_isPartOfStaticBatch()").Bool());
        Color4 tiling{2, 3, 0.5f, 0.25f};
        EXPECT_FALSE(call("set_lightmapTilingOffset(TovakEngine.Vector4)", {&tiling}).Raised());
        const Color4 readTiling = w.Unbox<Color4>(call("get_lightmapTilingOffset()"));
        EXPECT_EQ(readTiling.g, 3.0f);
        EXPECT_EQ(readTiling.a, 0.25f);
        EXPECT_EQ(renderer->GetLightmapTilingOffset().x, 2.0f);

        // Transforms are kept by reference and resolved when read.
        MonoObject* anchor = w.world.Wrap(second->QueryComponent<Transform>());
        EXPECT_FALSE(call("set_lightProbeAnchor(TovakEngine.Transform)", {anchor}).Raised());
        EXPECT_EQ(call("get_lightProbeAnchor()").result, anchor);
        EXPECT_FALSE(call("set_staticBatchRootTransform(TovakEngine.Transform)", {anchor}).Raised());
        EXPECT_EQ(call("get_staticBatchRootTransform()").result, anchor);
        EXPECT_FALSE(call("set_staticBatchRootTransform(TovakEngine.Transform)", {nullptr}).Raised());
        EXPECT_EQ(call("get_staticBatchRootTransform()").result, nullptr);

        // A negative subset index changes nothing.
        log.Clear();
        int index = -1;
        int subset = 2;
        EXPECT_FALSE(call("SetSubsetIndex(int,int)", {&index, &subset}).Raised());
        ASSERT_FALSE(log.Entries().empty());
        EXPECT_EQ(log.Entries().back().message, "Renderer.SetSubsetIndex: index -1 is negative.");
        EXPECT_TRUE(renderer->GetSubsetIndices().empty());
        index = 1;
        EXPECT_FALSE(call("SetSubsetIndex(int,int)", {&index, &subset}).Raised());
        ASSERT_EQ(renderer->GetSubsetIndices().size(), 3u);
        EXPECT_EQ(renderer->GetSubsetIndices()[0], 0u);
        EXPECT_EQ(renderer->GetSubsetIndices()[1], 2u);
        index = 4;
        EXPECT_FALSE(call("SetSubsetIndex(int,int)", {&index, &subset}).Raised());
        EXPECT_EQ(renderer->GetMaterialCount(), 5);
        ASSERT_EQ(renderer->GetSubsetIndices().size(), 5u);
        EXPECT_EQ(renderer->GetSubsetIndices()[4], 2u);

        // The renderer copies the block when given it; later adds stay in the managed block.
        MonoClass* klass = w.world.EngineClass("MaterialPropertyBlock");
        MonoObject* block = mono_object_new(w.world.Domain(), klass);
        EXPECT_FALSE(w.world.Call("TovakEngine.MaterialPropertyBlock:.ctor()", block).Raised());
        MonoString* name = w.Str("_Amount");
        float amount = 1.0f;
        EXPECT_FALSE(
            w.world.Call("TovakEngine.MaterialPropertyBlock:AddFloat(string,single)", block, {name, &amount}).Raised());
        EXPECT_FALSE(call("SetPropertyBlock(TovakEngine.MaterialPropertyBlock)", {block}).Raised());
        EXPECT_FALSE(
            w.world.Call("TovakEngine.MaterialPropertyBlock:AddFloat(string,single)", block, {name, &amount}).Raised());
        EXPECT_EQ(renderer->GetCustomProperties().GetProperties().size(), 1u);
        MonoObject* bare = mono_object_new(w.world.Domain(), klass);
        EXPECT_EQ(call("SetPropertyBlock(TovakEngine.MaterialPropertyBlock)", {bare}).raised,
                  "System.NullReferenceException");
        EXPECT_FALSE(call("SetPropertyBlock(TovakEngine.MaterialPropertyBlock)", {nullptr}).Raised());
    });
}

// The game object is moved to x = 5 so that its matrix can be told apart from the identity and
// from the world matrix set on the device. Translation sits in elements 12 to 14 of a matrix,
// which is why 12 holds 5 for local to world and -5 for the inverse. Once a subset index is set
// the renderer counts as batched, and without a root the same element reads 0.
TEST(RendererBindings, RenderBoundsAndDrawingMatrices)
{
    // Rendering is first tried without an active pass, so the refusal has to be checked before
    // SetPass is called. The device is then given a view with z = -7 and a world matrix with
    // translation (1, 2, 3), and the recording is cleared so that only calls made by Render
    // remain. The last two matrix calls must bring those values back, view before world, or later
    // drawing would use the renderer's matrix.
    EXPECT_IN_FRESH_PROCESS({
        RendererWorld rw;
        MaterialWorld& w = rw.w;
        ASSERT_TRUE(w.world.Ready());
        LogCapture log;
        TestRenderer* renderer = RendererWorld::NewRenderer();
        ASSERT_NE(renderer, nullptr);
        renderer->GetGameObject()->QueryComponent<Transform>()->SetLocalPosition(Vector3f(5.0f, 0.0f, 0.0f));
        MonoObject* r = w.world.Wrap(renderer);
        auto call = [&](const std::string& member, std::vector<void*> arguments = {}) {
            // The wrapper is captured by reference and holds on to the same renderer throughout;
            // the native pointer is used beside it to check which subsets were drawn.
            return w.world.Call("TovakEngine.Renderer:" + member, r, std::move(arguments));
        };

        // Bounds: the renderer's world box; matrices of its own transform while unbatched.
        struct Box
        {
            // Matches a boxed Bounds value: the centre first, then the half sizes, six floats in
            // all. The y and z extents of 2 and 3 come from the test renderer's own box and are
            // not affected by moving the object.
            float center[3], extents[3];
        };
        const Box box = w.Unbox<Box>(call("get_bounds()"));
        EXPECT_EQ(box.center[0], 5.0f);
        EXPECT_EQ(box.extents[1], 2.0f);
        EXPECT_EQ(box.extents[2], 3.0f);
        struct Matrix
        {
            // Sixteen floats in column order, the form in which a boxed Matrix4x4 is copied out.
            float m[16];
        };
        EXPECT_EQ(w.Unbox<Matrix>(call("get_localToWorldMatrix()")).m[12], 5.0f);
        EXPECT_EQ(w.Unbox<Matrix>(call("get_worldToLocalMatrix()")).m[12], -5.0f);

        // Before any SetPass nothing is drawn.
        int index = 0;
        EXPECT_FALSE(call("Render(int)", {&index}).Raised());
        ASSERT_FALSE(log.Entries().empty());
        EXPECT_EQ(log.Entries().back().message, "Render requires material.SetPass before!");
        EXPECT_TRUE(renderer->renderedSubsets.empty());

        MonoObject* m = w.NewMaterial(kTintedText);
        int pass = 0;
        ASSERT_TRUE(w.Call(m, "SetPass(int)", {&pass}).Bool());
        Matrix4x4f view;
        view.SetTranslate(Vector3f(0.0f, 0.0f, -7.0f));
        Matrix4x4f world;
        world.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
        w.device.SetViewMatrix(view);
        w.device.SetWorldMatrix(world);
        w.device.ClearCalls();
        EXPECT_FALSE(call("Render(int)", {&index}).Raised());
        EXPECT_EQ(renderer->renderedSubsets, std::vector<int>{0});
        // Drawn with the renderer's matrix; the view goes back first, then the world.
        std::vector<RecordingGfxDevice::Call> matrices;
        for (const RecordingGfxDevice::Call& c : w.device.GetCalls())
            if (c.slot == static_cast<int>(GfxSlot::SetWorldMatrixAndType) ||
                c.slot == static_cast<int>(GfxSlot::SetViewMatrix) || c.slot == static_cast<int>(GfxSlot::SetWorldMatrix))
                matrices.push_back(c);
        ASSERT_GE(matrices.size(), 3u);
        EXPECT_EQ(matrices[0].slot, static_cast<int>(GfxSlot::SetWorldMatrixAndType));
        EXPECT_EQ(matrices[0].values[12], 5.0);
        const RecordingGfxDevice::Call& lastView = matrices[matrices.size() - 2];
        const RecordingGfxDevice::Call& lastWorld = matrices.back();
        EXPECT_EQ(lastView.slot, static_cast<int>(GfxSlot::SetViewMatrix));
        EXPECT_EQ(lastView.values[14], -7.0);
        EXPECT_EQ(lastWorld.slot, static_cast<int>(GfxSlot::SetWorldMatrix));
        EXPECT_EQ(lastWorld.values[12], 1.0);
        EXPECT_EQ(lastWorld.values[13], 2.0);

        // A negative index, or one past a static batch's subsets, draws nothing.
        renderer->SetMaterialCount(2);
        renderer->SetSubsetIndex(1, 4);
        for (int bad : {-1, 2})
        {
            // Both the log and the device recording are emptied for each index, so the checks
            // below cannot be satisfied or spoiled by an earlier call.
            log.Clear();
            w.device.ClearCalls();
            // The renderer has two slots here, so 0 and 1 are valid, and -1 and 2 are the nearest
            // values outside on either side. The call logs and returns without raising.
            EXPECT_FALSE(call("Render(int)", {&bad}).Raised());
            ASSERT_FALSE(log.Entries().empty()) << bad;
            EXPECT_EQ(log.Entries().back().message,
                      "Renderer.Render: material index " + std::to_string(bad) + " is out of range.");
            // The recording must be completely empty: the index is checked before any matrix is
            // touched, so nothing has to be restored on this path. Valid index 1 afterwards draws
            // subset 4, the one assigned to that slot.
            EXPECT_TRUE(w.device.GetCalls().empty()) << bad;
        }
        index = 1;
        EXPECT_FALSE(call("Render(int)", {&index}).Raised());
        EXPECT_EQ(renderer->renderedSubsets, (std::vector<int>{0, 4}));
        // Batched without a root: the hidden identity transform.
        EXPECT_EQ(w.Unbox<Matrix>(call("get_localToWorldMatrix()")).m[12], 0.0f);
    });
}

} // namespace

// Sets values through the managed members and reads them from the native renderers. The colours
// show the conversion to bytes: 0.5 * 255 = 127.5 rounds to 128, 0.1 * 255 = 25.5 rounds to 26,
// 0.999 gives 255, while -0.5 and 1.5 are first clamped to 0 and 1. The vertex count stays at 3
// after its loop, and the position checks rely on that.
TEST(RendererBindings, LineAndTrailMembersStoreTheirFields)
{
    // The trail renderer gets its own game object and wrapper. Its autodestruct flag is set with
    // the boolean byte 7 to show that the stored value is normalised to 1 and not copied. The line
    // is destroyed at the end, after its last valid use, and the call that follows must raise
    // through the wrapper that is still held.
    EXPECT_IN_FRESH_PROCESS({
        RendererWorld rw;
        MaterialWorld& w = rw.w;
        ASSERT_TRUE(w.world.Ready());
        LogCapture log;
        Tovak::GameObject* lineObject = CreateGameObject("line", "Transform", "LineRenderer", nullptr);
        ASSERT_NE(lineObject, nullptr);
        LineRenderer* line = lineObject->QueryComponent<LineRenderer>();
        ASSERT_NE(line, nullptr);
        MonoObject* l = w.world.Wrap(line);
        auto call = [&](const std::string& member, std::vector<void*> arguments = {}) {
            // Bound to the line renderer's wrapper l; the trail members are called with their own
            // class name and receiver.
            return w.world.Call("TovakEngine.LineRenderer:" + member, l, std::move(arguments));
        };

        float start = 0.25f, end = 2.0f;
        EXPECT_FALSE(call("SetWidth(single,single)", {&start, &end}).Raised());
        EXPECT_EQ(line->GetParameters().startWidth, 0.25f);
        EXPECT_EQ(line->GetParameters().endWidth, 2.0f);

        // Channels clamped to [0, 1], scaled and rounded.
        Color4 from{-0.5f, 0.5f, 1.5f, 1.0f};
        Color4 to{0.1f, 0.0f, 0.999f, 0.0f};
        EXPECT_FALSE(call("SetColors(TovakEngine.Color,TovakEngine.Color)", {&from, &to}).Raised());
        EXPECT_EQ(line->GetParameters().m_StartColor, ColorRGBA32(0, 128, 255, 255));
        EXPECT_EQ(line->GetParameters().m_EndColor, ColorRGBA32(26, 0, 255, 0));

        // Visible from two points; new points start at the origin; a bad index stores nothing.
        for (const int count : {1, 3})
        {
            // The loop variable is const, so its address does not convert to the void pointer that
            // the argument list needs.
            int n = count;
            EXPECT_FALSE(call("SetVertexCount(int)", {&n}).Raised());
            EXPECT_EQ(line->GetPositions().size(), static_cast<size_t>(count));
            // One point makes no segment, so the line stays hidden at 1 and becomes visible at 3.
            EXPECT_EQ(line->GetVisible(), count > 1) << count;
        }
        struct Vec3
        {
            // Laid out like a managed Vector3 and passed by address. The three values differ, so a
            // component stored in the wrong place would show in the check of y.
            float x, y, z;
        } point{1.0f, 2.0f, 3.0f};
        for (const int index : {-1, 3})
        {
            log.Clear();
            int i = index;
            // With three points the valid indices are 0 to 2, so -1 and 3 are the nearest bad
            // ones. The call reports through the log and does not raise, and point 1 is later
            // found still at the origin.
            EXPECT_FALSE(call("SetPosition(int,TovakEngine.Vector3)", {&i, &point}).Raised());
            ASSERT_FALSE(log.Entries().empty()) << index;
            EXPECT_EQ(log.Entries().back().message, "LineRenderer.SetPosition index out of bounds!");
        }
        int last = 2;
        EXPECT_FALSE(call("SetPosition(int,TovakEngine.Vector3)", {&last, &point}).Raised());
        EXPECT_EQ(line->GetPositions()[2].y, 2.0f);
        EXPECT_EQ(line->GetPositions()[1].y, 0.0f);
        MonoBoolean world = 1;
        EXPECT_FALSE(call("set_useWorldSpace(bool)", {&world}).Raised());
        EXPECT_TRUE(call("get_useWorldSpace()").Bool());
        EXPECT_TRUE(line->GetUseWorldSpace());

        Tovak::GameObject* trailObject = CreateGameObject("trail", "Transform", "TrailRenderer", nullptr);
        ASSERT_NE(trailObject, nullptr);
        TrailRenderer* trail = trailObject->QueryComponent<TrailRenderer>();
        MonoObject* t = w.world.Wrap(trail);
        float seconds = 1.5f;
        EXPECT_FALSE(w.world.Call("TovakEngine.TrailRenderer:set_time(single)", t, {&seconds}).Raised());
        EXPECT_EQ(trail->GetTime(), 1.5f);
        float width = 0.75f;
        EXPECT_FALSE(w.world.Call("TovakEngine.TrailRenderer:set_endWidth(single)", t, {&width}).Raised());
        EXPECT_EQ(w.Unbox<float>(w.world.Call("TovakEngine.TrailRenderer:get_endWidth()", t)), 0.75f);
        EXPECT_EQ(trail->GetStartWidth(), w.Unbox<float>(w.world.Call("TovakEngine.TrailRenderer:get_startWidth()", t)));
        // Any true value is stored as 1.
        MonoBoolean on = 7;
        EXPECT_FALSE(w.world.Call("TovakEngine.TrailRenderer:set_autodestruct(bool)", t, {&on}).Raised());
        EXPECT_EQ(trail->GetAutodestructState(), 1);
        EXPECT_TRUE(w.world.Call("TovakEngine.TrailRenderer:get_autodestruct()", t).Bool());

        // A destroyed renderer raises.
        DestroyObjectImmediate(line);
        EXPECT_EQ(call("SetVertexCount(int)", {&last}).raised, "System.NullReferenceException");
    });
}
