// The older particle components from scripts: registered calls against the managed externs, the
// records' layouts, stored values with their clamps, particles in and out, emission, the colour
// animation, UV frames and destroyed components.
#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "Classes/RegisterAllInternalCalls.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/ExportGenerated/LegacyParticleBindings.h"
#include "Runtime/ExportGenerated/RandomBindings.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "tests/Runtime/BaseClasses/GameObjectTestSupport.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"
#include "tests/Runtime/Mono/DestroyedWrapperCalls.h"
#include "tests/Runtime/Mono/ManagedObjectTestSupport.h"
#include "tests/TestSupport/MonoTestRuntime.h"

namespace
{
using ManagedObjectTest::Outcome;

// The cap of 16250 is part of the message, and the tests below use the same number when they fill
// an emitter to its limit.
constexpr const char* kTooManyParticles = "You are assigning more than 16250 particles";

// Compares table and externs per class, then looks at the areas that start-up registers from, so a
// call that is declared and bound but listed in no area, or in two, is caught as well.
TEST(LegacyParticleBindings, RegisteredCallsMatchTheExternsInTheGraphicsArea)
{
    ASSERT_EQ(MonoTestRuntime::Get().Error(), "");
    const std::set<std::string> emitter = RegisteredInternalCallNames(GetParticleEmitterInternalCalls());
    const std::set<std::string> animator = RegisteredInternalCallNames(GetParticleAnimatorInternalCalls());
    const std::set<std::string> renderer = RegisteredInternalCallNames(GetParticleRendererInternalCalls());
    EXPECT_EQ(emitter, ExternMembersOf({"ParticleEmitter"}));
    EXPECT_EQ(animator, ExternMembersOf({"ParticleAnimator"}));
    EXPECT_EQ(renderer, ExternMembersOf({"ParticleRenderer"}));
    // Together 75 calls, the number the last test of this file expects to have checked on
    // destroyed components.
    EXPECT_EQ(emitter.size(), 39u);
    EXPECT_EQ(animator.size(), 18u);
    EXPECT_EQ(renderer.size(), 18u);
    // The derived emitters add no calls of their own.
    EXPECT_TRUE(ExternMembersOf({"EllipsoidParticleEmitter", "MeshParticleEmitter"}).empty());

    // Each once, and only in the graphics area.
    std::multiset<std::string> graphics, elsewhere;
    // Multisets keep repeats, so a call listed twice within the graphics area counts as 2 below.
    // An area may have no call function, which is tested before it is called.
    for (const InternalCallArea& area : GetInternalCallAreas())
        if (area.calls)
            for (const InternalCallEntry& call : area.calls())
                (std::string(area.name) == "graphics" ? graphics : elsewhere).insert(call.name);
    // Pointers to the three sets avoid copying them; a braced list of the sets themselves would
    // copy each one.
    for (const std::set<std::string>* names : {&emitter, &animator, &renderer})
        for (const std::string& name : *names)
        {
            EXPECT_EQ(graphics.count(name), 1u) << name;
            EXPECT_EQ(elsewhere.count(name), 0u) << name;
        }
}

// Scripts and engine exchange these records as raw memory, so size and offsets must agree on both
// sides. Equal sizes alone would not do: two floats that traded places leave the size alone and
// only an offset check sees it.
TEST(LegacyParticleBindings, RecordsHaveTheNativeLayouts)
{
    ASSERT_EQ(MonoTestRuntime::Get().Error(), "");
    struct Field
    {
        const char* name;
        std::size_t offset;
    };
    struct Record
    {
        const char* className;
        int size;
        std::vector<Field> fields;
    };
    // The two records order their members differently: in Particle the rotation and spin come
    // before the energies and the colour, in the emission arguments they follow the colour. The
    // widths add up to 12 + 12 + 5 * 4 + 16 = 60 for the first and 12 + 12 + 4 + 4 + 16 + 4 + 4 =
    // 56 for the second.
    const Record records[] = {
        {"Particle",
         60,
         {{"m_Position", offsetof(ScriptParticle, position)},
          {"m_Velocity", offsetof(ScriptParticle, velocity)},
          {"m_Size", offsetof(ScriptParticle, size)},
          {"m_Rotation", offsetof(ScriptParticle, rotation)},
          {"m_AngularVelocity", offsetof(ScriptParticle, angularVelocity)},
          {"m_Energy", offsetof(ScriptParticle, energy)},
          {"m_StartEnergy", offsetof(ScriptParticle, startEnergy)},
          {"m_Color", offsetof(ScriptParticle, color)}}},
        // What Emit3 reads: position, velocity, size, energy, colour, rotation, angular velocity.
        {"InternalEmitParticleArguments",
         56,
         {{"pos", 0}, {"velocity", 12}, {"size", 24}, {"energy", 28}, {"color", 32}, {"rotation", 48},
          {"angularVelocity", 52}}},
    };
    // Fixes the native side at compile time. The loop below compares the managed class with the
    // same 60, so neither side can change width unnoticed.
    static_assert(sizeof(ScriptParticle) == 60);
    for (const Record& record : records)
    {
        MonoClass* klass = MonoTestRuntime::Get().FindClass(record.className);
        // Fatal, because the size query and the field lookups below need a class to work on.
        ASSERT_NE(klass, nullptr) << record.className;
        EXPECT_EQ(mono_class_value_size(klass, nullptr), record.size) << record.className;
        for (const Field& field : record.fields)
        {
            // The lookup is by the managed field's own name, so renaming one of these private
            // fields in the scripts fails here even when the layout is unchanged.
            MonoClassField* managed = mono_class_get_field_from_name(klass, field.name);
            ASSERT_NE(managed, nullptr) << record.className << "." << field.name;
            // Field offsets of value types count the object header.
            EXPECT_EQ(mono_field_get_offset(managed) - sizeof(MonoObject), field.offset)
                << record.className << "." << field.name;
        }
    }
}

// A scripting world with one game object carrying the three components.
struct LegacyWorld
{
    // Members are built in the order of their declaration and destroyed in reverse, so the capture
    // also outlasts the world.
    LogCapture log; // before the world: the start-up messages too
    ManagedObjectTest::World world;
    // These four pointers are filled by Build and do not own anything. After a test destroys a
    // component its pointer here must not be used; such tests take a managed wrapper beforehand
    // and go on with CallOn.
    Tovak::GameObject* gameObject = nullptr;
    EllipsoidParticleEmitter* emitter = nullptr;
    ParticleAnimator* animator = nullptr;
    ParticleRenderer* renderer = nullptr;

    // Has to return true before any other member is used. It returns false instead of asserting,
    // so that the test itself can stop on the result.
    bool Build()
    {
        if (!world.Ready())
            return false;
        // The component names form a variable argument list that ends at the null pointer; without
        // it the call would read past its arguments.
        gameObject = CreateGameObject("embers", "Transform", "EllipsoidParticleEmitter", "ParticleAnimator",
                                      "ParticleRenderer", nullptr);
        emitter = gameObject->QueryComponent<EllipsoidParticleEmitter>();
        animator = gameObject->QueryComponent<ParticleAnimator>();
        renderer = gameObject->QueryComponent<ParticleRenderer>();
        return emitter != nullptr && animator != nullptr && renderer != nullptr;
    }
    // Wraps the native object on each call, so it is for live components. For a destroyed one,
    // take the wrapper earlier and pass it to CallOn.
    Outcome Call(const char* className, Object* self, const std::string& member, std::vector<void*> arguments = {})
    {
        return CallOn(className, world.Wrap(self), member, std::move(arguments));
    }
    Outcome CallOn(const char* className, MonoObject* self, const std::string& member,
                   std::vector<void*> arguments = {})
    {
        // Builds a full method description with the parameter types, such as
        // "TovakEngine.ParticleEmitter:Emit2(int)". The types pick the overload, which matters for
        // Emit with its several forms.
        return world.Call(std::string("TovakEngine.") + className + ":" + member, self, std::move(arguments));
    }
    // Names the base class although the object is an EllipsoidParticleEmitter, because the derived
    // emitters declare no calls of their own.
    Outcome Emitter(const std::string& member, std::vector<void*> arguments = {})
    {
        return Call("ParticleEmitter", emitter, member, std::move(arguments));
    }
    // The elements of a new Mono array are zeroed, so each record starts with energy 0 and would
    // be dropped on its way into an emitter until the caller sets an energy.
    MonoArray* Particles(std::size_t length) { return mono_array_new(world.Domain(), world.EngineClass("Particle"), length); }
    static ScriptParticle* Records(MonoArray* array)
    {
        // Gives the address of element 0, from which the records can be indexed as a plain C++
        // array. It points into the managed array itself: writes are seen by scripts, and the
        // pointer is good only as long as the array lives.
        return reinterpret_cast<ScriptParticle*>(mono_array_addr_with_size(array, sizeof(ScriptParticle), 0));
    }
    // count live particles at (i, 0, 0) with energy 5.
    void Fill(int count)
    {
        // Fills the emitter natively, without the bindings under test, so that a fault in
        // set_particles cannot spoil the starting state of the other checks. The energy must be
        // above 0 for the particles to count as live.
        std::vector<ScriptParticle> records(static_cast<std::size_t>(count), ScriptParticle{});
        for (int i = 0; i < count; ++i)
        {
            records[static_cast<std::size_t>(i)].position = Vector3f(static_cast<float>(i), 0, 0);
            records[static_cast<std::size_t>(i)].energy = 5.0f;
        }
        emitter->WriteParticles(records.data(), count);
    }
    template <class T>
    static T Unbox(const Outcome& outcome)
    {
        // A call that returned nothing leaves the value-initialised T, so a missing result reads
        // as zero and is not a read through null. T must match the width of the boxed value, as
        // its bytes are copied unchecked.
        T value{};
        if (outcome.result != nullptr)
            std::memcpy(&value, mono_object_unbox(outcome.result), sizeof(T));
        return value;
    }
};

// Tables of cases drive each setter through the managed method, then compare both the managed
// getter and the native field. Checking the two separately matters: a getter and setter bound to
// the same wrong field would agree with each other.
TEST(LegacyParticleBindings, SettersStoreWithTheirClamps)
{
    EXPECT_IN_FRESH_PROCESS({
        LegacyWorld w;
        ASSERT_TRUE(w.Build());
        // The common "Particle" class is there now: start-up no longer reports it missing.
        EXPECT_EQ(w.log.Count("Mono Class Particle couldn't be found! This might lead to random crashes later on!"), 0u);
        ASSERT_NE(GetCommonScriptingClassesPtr(), nullptr);
        EXPECT_NE(GetCommonScriptingClassesPtr()->particle, nullptr);

        const float nan = std::numeric_limits<float>::quiet_NaN();
        struct FloatCase
        {
            // The rows show which properties have a floor of 0 and which keep a negative value.
            // For example minSize turns -1 into 0, while angularVelocity keeps -45 and
            // rndAngularVelocity does not keep -10. A NaN passes through the floor unchanged, so
            // the clamp must not be rewritten in a form that turns NaN into 0.
            const char* className;
            Object* self;
            const char* property;
            float value;
            float expected;
            // Points into the component itself and is read only after the setter has run, so it
            // shows the stored value and not the one from when the table was built.
            const float* field;
        };
        ParticleEmitter& e = *w.emitter;
        ParticleAnimator& a = *w.animator;
        ParticleRenderer& r = *w.renderer;
        const FloatCase floats[] = {
            {"ParticleEmitter", &e, "minSize", -1.0f, 0.0f, &e.m_MinSize},
            {"ParticleEmitter", &e, "minSize", nan, nan, &e.m_MinSize},
            {"ParticleEmitter", &e, "maxSize", -0.5f, 0.0f, &e.m_MaxSize},
            {"ParticleEmitter", &e, "minEnergy", -2.0f, 0.0f, &e.m_MinEnergy},
            {"ParticleEmitter", &e, "maxEnergy", nan, nan, &e.m_MaxEnergy},
            {"ParticleEmitter", &e, "minEmission", -3.0f, 0.0f, &e.m_MinEmission},
            {"ParticleEmitter", &e, "maxEmission", 7.5f, 7.5f, &e.m_MaxEmission},
            {"ParticleEmitter", &e, "emitterVelocityScale", -1.0f, -1.0f, &e.m_EmitterVelocityScale},
            {"ParticleEmitter", &e, "angularVelocity", 45.0f, 45.0f, &e.m_AngularVelocity},
            {"ParticleEmitter", &e, "angularVelocity", -45.0f, -45.0f, &e.m_AngularVelocity},
            {"ParticleEmitter", &e, "rndAngularVelocity", -10.0f, 0.0f, &e.m_RndAngularVelocity},
            {"ParticleAnimator", &a, "sizeGrow", -0.25f, -0.25f, &a.m_SizeGrow},
            {"ParticleAnimator", &a, "damping", -1.0f, -1.0f, &a.m_Damping},
            {"ParticleRenderer", &r, "lengthScale", -2.0f, -2.0f, &r.m_LengthScale},
            {"ParticleRenderer", &r, "velocityScale", -3.0f, -3.0f, &r.m_VelocityScale},
            {"ParticleRenderer", &r, "cameraVelocityScale", -4.0f, -4.0f, &r.m_CameraVelocityScale},
            {"ParticleRenderer", &r, "maxParticleSize", -5.0f, -5.0f, &r.m_MaxParticleSize},
            {"ParticleRenderer", &r, "uvAnimationCycles", -3.0f, 0.0f, &r.GetUVAnimation().cycles},
            {"ParticleRenderer", &r, "uvAnimationCycles", 2.5f, 2.5f, &r.GetUVAnimation().cycles},
        };
        for (const FloatCase& c : floats)
        {
            // A value argument is handed over as the address of its storage, and the case is
            // const, so a local copy is needed.
            float value = c.value;
            const std::string label = std::string(c.className) + "." + c.property;
            ASSERT_FALSE(w.Call(c.className, c.self, std::string("set_") + c.property + "(single)", {&value}).Raised())
                << label;
            const float read = LegacyWorld::Unbox<float>(w.Call(c.className, c.self, std::string("get_") + c.property + "()"));
            // NaN is unequal to itself, so the equality checks below would fail even when the
            // value was stored correctly. These rows are tested with isnan and then skipped.
            if (std::isnan(c.expected))
            {
                EXPECT_TRUE(std::isnan(read) && std::isnan(*c.field)) << label;
                continue;
            }
            EXPECT_EQ(read, c.expected) << label;
            EXPECT_EQ(*c.field, c.expected) << label;
        }

        // Tile counts of 0 or less become 1; the render mode is stored as it is.
        struct IntCase
        {
            const char* property;
            // The managed parameter type becomes part of the method description. The render mode
            // is passed as an enum, so its setter would not be found under "int".
            const char* type;
            int value;
            int expected;
            const int* field;
        };
        const IntCase ints[] = {
            {"uvAnimationXTile", "int", 0, 1, &r.GetUVAnimation().xTile},
            {"uvAnimationXTile", "int", 3, 3, &r.GetUVAnimation().xTile},
            {"uvAnimationYTile", "int", -4, 1, &r.GetUVAnimation().yTile},
            {"particleRenderMode", "TovakEngine.ParticleRenderMode", 7, 7, &r.m_StretchParticles},
        };
        for (const IntCase& c : ints)
        {
            int value = c.value;
            w.Call("ParticleRenderer", &r, std::string("set_") + c.property + "(" + c.type + ")", {&value});
            // The enum comes back as its underlying integer, so one read serves the tile counts
            // and the render mode. The 7 returning unchanged shows that the mode is not limited to
            // a range, while tile counts are raised to at least 1.
            EXPECT_EQ(w.Call("ParticleRenderer", &r, std::string("get_") + c.property + "()").Int(), c.expected)
                << c.property;
            EXPECT_EQ(*c.field, c.expected) << c.property;
        }

        // Vectors by reference, each into its own field.
        struct VectorCase
        {
            const char* className;
            Object* self;
            const char* property;
            const Vector3f* field;
        };
        const VectorCase vectors[] = {
            {"ParticleEmitter", &e, "worldVelocity", &e.m_WorldVelocity},
            {"ParticleEmitter", &e, "localVelocity", &e.m_LocalVelocity},
            {"ParticleEmitter", &e, "rndVelocity", &e.m_RndVelocity},
            {"ParticleAnimator", &a, "worldRotationAxis", &a.m_WorldRotationAxis},
            {"ParticleAnimator", &a, "localRotationAxis", &a.m_LocalRotationAxis},
            {"ParticleAnimator", &a, "rndForce", &a.m_RndForce},
            {"ParticleAnimator", &a, "force", &a.m_Force},
        };
        float k = 1.0f;
        for (const VectorCase& c : vectors)
        {
            // The factor grows by one per row, so each property gets a vector of its own: (1, -2,
            // 3) for the first, (2, -4, 6) for the second, up to (7, -14, 21). A setter that wrote
            // a neighbour's field would leave a value that matches no other row.
            Vector3f value(k, -2.0f * k, 3.0f * k);
            k += 1.0f;
            w.Call(c.className, c.self, std::string("set_") + c.property + "(TovakEngine.Vector3)", {&value});
            EXPECT_EQ(*c.field, value) << c.property;
            EXPECT_EQ(LegacyWorld::Unbox<Vector3f>(w.Call(c.className, c.self, std::string("get_") + c.property + "()")),
                      value)
                << c.property;
        }

        // Bools, each into its own flag, both ways.
        struct BoolCase
        {
            const char* className;
            Object* self;
            const char* property;
            // A plain function pointer is enough because the lambdas below capture nothing. They
            // read the flag natively, so the check does not lean on the managed getter.
            bool (*native)(Object*);
        };
        const BoolCase bools[] = {
            {"ParticleEmitter", &e, "enabled", [](Object* o) { return static_cast<ParticleEmitter*>(o)->GetEnabled(); }},
            {"ParticleEmitter", &e, "emit", [](Object* o) { return static_cast<ParticleEmitter*>(o)->GetEmit(); }},
            {"ParticleEmitter", &e, "useWorldSpace",
             [](Object* o) { return static_cast<ParticleEmitter*>(o)->GetUseWorldSpace(); }},
            {"ParticleEmitter", &e, "rndRotation", [](Object* o) { return static_cast<ParticleEmitter*>(o)->GetRndRotation(); }},
            {"ParticleAnimator", &a, "doesAnimateColor",
             [](Object* o) { return static_cast<ParticleAnimator*>(o)->m_DoesAnimateColor; }},
        };
        for (const BoolCase& c : bools)
            for (MonoBoolean value : {MonoBoolean(0), MonoBoolean(2)})
            {
                // The values are 0 and then 2, so each flag is first cleared and then set. Using 2
                // and not 1 shows that any non-zero byte counts as true and does not leak into the
                // stored flag or the result as a 2.
                w.Call(c.className, c.self, std::string("set_") + c.property + "(bool)", {&value});
                EXPECT_EQ(c.native(c.self), value != 0) << c.property;
                EXPECT_EQ(w.Call(c.className, c.self, std::string("get_") + c.property + "()").Bool(), value != 0)
                    << c.property;
            }

        // The aliases read and write through their pairs; the stateless pairs keep nothing.
        int four = 4;
        w.Call("ParticleRenderer", &r, "set_uvTileColumns(int)", {&four});
        EXPECT_EQ(r.GetUVAnimation().xTile, 4);
        EXPECT_EQ(w.Call("ParticleRenderer", &r, "get_uvTileColumns()").Int(),
                  w.Call("ParticleRenderer", &r, "get_uvAnimationXTile()").Int());
        float limit = 0.75f;
        w.Call("ParticleRenderer", &r, "set_particleSizeLimit(single)", {&limit});
        EXPECT_EQ(r.m_MaxParticleSize, 0.75f);
        EXPECT_EQ(LegacyWorld::Unbox<float>(w.Call("ParticleRenderer", &r, "get_particleSizeLimit()")), 0.75f);
        for (const char* curve : {"widthOverLifeCurve", "heightOverLifeCurve", "spinOverLifeCurve"})
        {
            // The three curve properties accept a null without raising and read back as null. They
            // are pure placeholders for scripts: nothing on the renderer changes.
            EXPECT_FALSE(w.Call("ParticleRenderer", &r, std::string("set_") + curve + "(TovakEngine.AnimationCurve)",
                                {nullptr})
                             .Raised());
            EXPECT_EQ(w.Call("ParticleRenderer", &r, std::string("get_") + curve + "()").result, nullptr) << curve;
        }
    });
}

// Scripts use degrees and float colours where the emitter stores radians and bytes, so the same
// particles are checked on both sides. Going in, 90 degrees becomes half of pi and the colour (2,
// -1, 0.5, 1) becomes (255, 0, 128, 255). Coming out, the clamped channels stay at 1 and 0, and
// blue is 128/255 and no longer 0.5: a round trip through bytes loses a little.
TEST(LegacyParticleBindings, ParticlesGoInAndComeOutConverted)
{
    // In the refused case the array holds 40 ints, or 160 bytes, which is less than three records
    // of 60 bytes. The length alone would therefore lead to reads far beyond its end, and the
    // element size has to be compared first. The four particles still present afterwards show that
    // nothing was cleared before the refusal.
    EXPECT_IN_FRESH_PROCESS({
        LegacyWorld w;
        ASSERT_TRUE(w.Build());
        ParticleEmitter& e = *w.emitter;

        // Energies 1, 0, 2: the second dropped, the others in order; each position grows the
        // box before the energy test.
        MonoArray* three = w.Particles(3);
        ScriptParticle* in = LegacyWorld::Records(three);
        const float energies[3] = {1.0f, 0.0f, 2.0f};
        for (int i = 0; i < 3; ++i)
        {
            // The positions are (0, 0, 0), (1, 10, 0) and (2, 20, 0), so the third one sets the
            // upper corner of the bounds and also identifies the second particle that is read
            // back.
            in[i].position = Vector3f(static_cast<float>(i), 10.0f * static_cast<float>(i), 0);
            in[i].energy = energies[i];
        }
        in[0].startEnergy = 0.5f;
        in[0].rotation = 90.0f;
        in[0].angularVelocity = -180.0f;
        in[0].color = ColorRGBAf(2.0f, -1.0f, 0.5f, 1.0f);
        in[2].startEnergy = 3.0f;
        ASSERT_FALSE(w.Emitter("set_particles(TovakEngine.Particle[])", {three}).Raised());
        ASSERT_EQ(e.GetParticleCount(), 2);
        EXPECT_EQ(e.GetParticles()[0].energy, 1.0f);
        EXPECT_EQ(e.GetParticles()[1].energy, 2.0f);
        EXPECT_EQ(e.GetParticles()[0].rotation, 90.0f / 360.0f * 2.0f * 3.1415927f);
        EXPECT_EQ(e.GetParticles()[0].color, ColorRGBA32(255, 0, 128, 255));
        EXPECT_EQ(e.GetInfo().bounds.GetMax(), Vector3f(2, 20, 0));
        EXPECT_EQ(w.Emitter("get_particleCount()").Int(), 2);

        MonoArray* out = w.Emitter("get_particles()").Array();
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(mono_array_length(out), 2u);
        const ScriptParticle* back = LegacyWorld::Records(out);
        EXPECT_NEAR(back[0].rotation, 90.0f, 1e-4f);
        EXPECT_NEAR(back[0].angularVelocity, -180.0f, 1e-4f);
        EXPECT_EQ(back[0].startEnergy, 1.0f) << "start energy below the energy is raised to it";
        EXPECT_EQ(back[1].startEnergy, 3.0f);
        EXPECT_EQ(back[0].color.r, 1.0f);
        EXPECT_EQ(back[0].color.g, 0.0f);
        EXPECT_EQ(back[0].color.b, 128.0f / 255.0f);
        EXPECT_EQ(back[0].color.a, 1.0f);
        EXPECT_EQ(back[1].position, Vector3f(2, 20, 0));
        EXPECT_NE(w.Emitter("get_particles()").Array(), out) << "a new array on every read";

        // More than the cap: reported with the cap, the first 16250 kept.
        MonoArray* many = w.Particles(20000);
        ScriptParticle* manyRecords = LegacyWorld::Records(many);
        for (int i = 0; i < 20000; ++i)
        {
            // Needed for the record to be kept at all: a zero energy would drop it, and the cap
            // would never be reached.
            manyRecords[i].energy = 1.0f;
            // The size doubles as the index. Finding 16249 in the last kept particle proves that
            // the first 16250 were taken in order and the tail was cut.
            manyRecords[i].size = static_cast<float>(i);
        }
        w.Emitter("set_particles(TovakEngine.Particle[])", {many});
        EXPECT_EQ(w.log.Count(kTooManyParticles), 1u);
        ASSERT_EQ(e.GetParticleCount(), 16250);
        EXPECT_EQ(e.GetParticles()[16249].size, 16249.0f);

        // Null and empty both remove every particle; reading none gives an empty array.
        w.Emitter("set_particles(TovakEngine.Particle[])", {nullptr});
        EXPECT_EQ(e.GetParticleCount(), 0);
        MonoArray* none = w.Emitter("get_particles()").Array();
        ASSERT_NE(none, nullptr);
        EXPECT_EQ(mono_array_length(none), 0u);
        w.Fill(3);
        w.Emitter("set_particles(TovakEngine.Particle[])", {w.Particles(0)});
        EXPECT_EQ(e.GetParticleCount(), 0);

        // An array of another element size is refused before anything changes.
        w.Fill(4);
        MonoArray* ints = mono_array_new(w.world.Domain(), mono_get_int32_class(), 40);
        const Outcome wrong = w.Emitter("set_particles(TovakEngine.Particle[])", {ints});
        EXPECT_EQ(wrong.raised, "TovakEngine.TovakException");
        EXPECT_EQ(wrong.message, "Particle array element size mismatch");
        EXPECT_EQ(e.GetParticleCount(), 4);

        // Clearing removes them and keeps the emitter listed while its game object is active.
        w.Emitter("ClearParticles()");
        EXPECT_EQ(e.GetParticleCount(), 0);
        EXPECT_TRUE(e.IsInUpdateList());
    });
}

// Every way to emit meets the same limit of 16250. From 16200, asking for 100 adds just 50, and
// nothing is logged, unlike the assignment of too many particles. Both energy limits are 5
// throughout, so emitted particles outlive the half-second step at the end: there an emission of
// exactly 10 per second over 0.5 seconds gives 5 particles, and none while the emitter is
// disabled.
TEST(LegacyParticleBindings, EmissionRespectsTheCapAndNeverShrinks)
{
    EXPECT_IN_FRESH_PROCESS({
        LegacyWorld w;
        ASSERT_TRUE(w.Build());
        ParticleEmitter& e = *w.emitter;
        e.m_MinEnergy = e.m_MaxEnergy = 5.0f;

        // A count of 0 or less stops after the position reset: no live particle is lost.
        w.Fill(10);
        GetTransformOf(*w.gameObject)->SetPosition(Vector3f(1, 2, 3));
        for (int count : {-5, 0})
        {
            // The counts -5 and 0 are tried on an emitter with ten live particles. Treating the
            // count as a new size would shrink the list, which is the loss this guards against.
            w.Emitter("Emit2(int)", {&count});
            EXPECT_EQ(e.GetParticleCount(), 10) << count;
            // The current and the previous position both equal the transform's, so the reset
            // leaves no movement between them even when nothing is emitted.
            EXPECT_EQ(e.GetEmitterPosition(), Vector3f(1, 2, 3)) << count;
            EXPECT_EQ(e.GetPreviousEmitterPosition(), Vector3f(1, 2, 3)) << count;
        }
        // Near the cap only the room left is filled; Emit3 on a full emitter adds nothing.
        w.Fill(16200);
        w.log.Clear();
        int hundred = 100;
        w.Emitter("Emit2(int)", {&hundred});
        EXPECT_EQ(e.GetParticleCount(), 16250);
        Vector3f position(9, 9, 9), velocity(0, 1, 0);
        float size = 1.0f, energy = 2.0f;
        ColorRGBAf red(1, 0, 0, 1);
        w.Emitter("Emit(TovakEngine.Vector3,TovakEngine.Vector3,single,single,TovakEngine.Color)",
                  {&position, &velocity, &size, &energy, &red});
        EXPECT_EQ(e.GetParticleCount(), 16250);
        EXPECT_EQ(w.log.Count(), 0u) << "silently";

        // The explicit emissions: the short one with rotation and spin 0, the long one in degrees.
        w.Emitter("ClearParticles()");
        e.GetInfo().bounds = MinMaxAABB();
        float rotation = 90.0f, spin = 45.0f;
        w.Emitter("Emit(TovakEngine.Vector3,TovakEngine.Vector3,single,single,TovakEngine.Color)",
                  {&position, &velocity, &size, &energy, &red});
        w.Emitter("Emit(TovakEngine.Vector3,TovakEngine.Vector3,single,single,TovakEngine.Color,single,single)",
                  {&position, &velocity, &size, &energy, &red, &rotation, &spin});
        ASSERT_EQ(e.GetParticleCount(), 2);
        const Particle& plain = e.GetParticles()[0];
        EXPECT_EQ(plain.rotation, 0.0f);
        EXPECT_EQ(plain.angularVelocity, 0.0f);
        EXPECT_EQ(plain.position, position);
        EXPECT_EQ(plain.velocity, velocity);
        EXPECT_EQ(plain.energy, 2.0f);
        EXPECT_EQ(plain.startEnergy, 2.0f);
        EXPECT_EQ(plain.color, ColorRGBA32(255, 0, 0, 255));
        EXPECT_EQ(e.GetParticles()[1].rotation, 90.0f / 360.0f * 2.0f * 3.1415927f);
        EXPECT_EQ(e.GetParticles()[1].angularVelocity, 45.0f / 360.0f * 2.0f * 3.1415927f);
        EXPECT_EQ(e.GetInfo().bounds.GetMax(), position);

        // Emit (): a count between the two limits from the scripts' generator, truncated.
        struct Case
        {
            // The three pairs cover an ordinary range, equal limits and limits the wrong way
            // round. With 2.9 for both, the draw can only be 2.9 and truncation gives 2, where
            // rounding would give 3.
            float minEmission, maxEmission;
        };
        for (const Case c : {Case{2.0f, 3.0f}, Case{2.9f, 2.9f}, Case{3.0f, 2.0f}})
        {
            // Emit adds to what is there, so the count can be compared with the expected number
            // only from an empty emitter.
            e.ClearParticles();
            e.m_MinEmission = c.minEmission;
            e.m_MaxEmission = c.maxEmission;
            // This is a copy of the shared generator. Drawing from it predicts the value that Emit
            // will draw without advancing the original; taking a reference would use that value up
            // and make the prediction wrong.
            RandomGenerator next = GetScriptingRandomGenerator();
            // Must mirror the native computation, with the limits in the same order and the
            // fraction cut off.
            const int expected = static_cast<int>(next.RangeFloat(c.minEmission, c.maxEmission));
            w.Emitter("Emit()");
            EXPECT_EQ(e.GetParticleCount(), expected) << c.minEmission << " " << c.maxEmission;
            // Keeps the prediction itself honest: after truncation the ranges can give only 2, or
            // 3 when the draw lands on the upper limit, and equal limits of 2.9 can never give 3.
            EXPECT_TRUE(expected == 2 || (expected == 3 && c.minEmission != c.maxEmission));
        }
        int five = 5;
        e.ClearParticles();
        w.Emitter("Emit(int)", {&five});
        EXPECT_EQ(e.GetParticleCount(), 5);

        // Simulate steps only an enabled emitter on an active game object.
        e.ClearParticles();
        e.m_MinEmission = e.m_MaxEmission = 10.0f;
        float half = 0.5f;
        e.SetEnabled(false);
        w.Emitter("Simulate(single)", {&half});
        EXPECT_EQ(e.GetParticleCount(), 0);
        e.SetEnabled(true);
        w.Emitter("Simulate(single)", {&half});
        EXPECT_EQ(e.GetParticleCount(), 5);
    });
}

// Follows the five colours and the autodestruct state of the animator. The order of the checks in
// the colour setter is part of what is tested: a null or a wrong length is reported before the
// receiver is looked at, so four colours raise the same exception on a live and on a destroyed
// animator, and only a correct array of five gets as far as the missing object.
TEST(LegacyParticleBindings, ColorAnimationAndAutodestruct)
{
    EXPECT_IN_FRESH_PROCESS({
        LegacyWorld w;
        ASSERT_TRUE(w.Build());
        ParticleAnimator& a = *w.animator;
        MonoClass* colorClass = w.world.EngineClass("Color");
        auto colors = [&](std::size_t count, float green) {
            // The length is a parameter so that the same helper makes the accepted array of 5 and
            // the refused one of 4.
            MonoArray* array = mono_array_new(w.world.Domain(), colorClass, count);
            // The alpha rises by a quarter per element, so each slot can be told apart. For five
            // colours, element 2 has 0.5, stored as 128, and element 4 has 1, stored as 255.
            for (std::size_t i = 0; i < count; ++i)
                mono_array_set(array, ColorRGBAf, i, (ColorRGBAf(0.0f, green, 0.0f, static_cast<float>(i) / 4.0f)));
            return array;
        };

        // Five read from the stored bytes; five written as bytes.
        MonoArray* read = w.Call("ParticleAnimator", &a, "get_colorAnimation()").Array();
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(mono_array_length(read), 5u);
        EXPECT_EQ(mono_array_get(read, ColorRGBAf, 1).a, 180.0f / 255.0f);
        ASSERT_FALSE(w.Call("ParticleAnimator", &a, "set_colorAnimation(TovakEngine.Color[])", {colors(5, 1.0f)}).Raised());
        EXPECT_EQ(a.m_ColorAnimation[2], ColorRGBA32(0, 255, 0, 128));
        EXPECT_EQ(a.m_ColorAnimation[4], ColorRGBA32(0, 255, 0, 255));

        // Refused arrays leave the colours, on a live and on a destroyed animator alike.
        MonoObject* live = w.world.Wrap(&a);
        const ColorRGBA32 before = a.m_ColorAnimation[2];
        const Outcome four = w.CallOn("ParticleAnimator", live, "set_colorAnimation(TovakEngine.Color[])", {colors(4, 0.5f)});
        EXPECT_EQ(four.raised, "TovakEngine.TovakException");
        EXPECT_EQ(four.message, " Array needs to contain exactly 5 Colors for colorAnimation.");
        const Outcome null = w.CallOn("ParticleAnimator", live, "set_colorAnimation(TovakEngine.Color[])", {nullptr});
        EXPECT_EQ(null.raised, "System.NullReferenceException");
        EXPECT_EQ(null.message, "(null)");
        EXPECT_EQ(a.m_ColorAnimation[2], before);

        // Autodestruct: true stores 1 over an advanced state, false 0.
        a.SetAutodestructState(2);
        MonoBoolean on = 1, off = 0;
        EXPECT_TRUE(w.Call("ParticleAnimator", &a, "get_autodestruct()").Bool());
        w.Call("ParticleAnimator", &a, "set_autodestruct(bool)", {&on});
        EXPECT_EQ(a.GetAutodestructState(), 1);
        w.Call("ParticleAnimator", &a, "set_autodestruct(bool)", {&off});
        EXPECT_EQ(a.GetAutodestructState(), 0);
        EXPECT_FALSE(w.Call("ParticleAnimator", &a, "get_autodestruct()").Bool());

        DestroyObjectImmediate(&a);
        const Outcome goneFour = w.CallOn("ParticleAnimator", live, "set_colorAnimation(TovakEngine.Color[])", {colors(4, 0.5f)});
        EXPECT_EQ(goneFour.raised, "TovakEngine.TovakException");
        const Outcome goneNull = w.CallOn("ParticleAnimator", live, "set_colorAnimation(TovakEngine.Color[])", {nullptr});
        EXPECT_EQ(goneNull.raised, "System.NullReferenceException");
        EXPECT_EQ(goneNull.message, "(null)");
        EXPECT_EQ(w.CallOn("ParticleAnimator", live, "set_colorAnimation(TovakEngine.Color[])", {colors(5, 1.0f)}).raised,
                  "System.NullReferenceException");
    });
}

// The frames have two sources, the tile counts and an array from a script, and the one applied
// last wins. Setting X to 2 again changes nothing, so the script's two rectangles stay; setting it
// to 0 stores 1, which is a change, and replaces them with the frames of a 1 x 2 grid, each of
// full width and half height.
TEST(LegacyParticleBindings, UVFramesFromTileCountsAndArrays)
{
    EXPECT_IN_FRESH_PROCESS({
        LegacyWorld w;
        ASSERT_TRUE(w.Build());
        ParticleRenderer& r = *w.renderer;
        auto tiles = [&]() {
            // Goes through the managed getter each time, so every call shows the renderer's
            // present frames and not an array kept from earlier.
            MonoArray* array = w.Call("ParticleRenderer", &r, "get_uvTiles()").Array();
            std::vector<ParticleUVRect> rects;
            // A fatal assertion cannot be used here because the lambda returns a value. The
            // failure is recorded, and the test on the next line keeps a null array from being
            // read.
            EXPECT_NE(array, nullptr);
            if (array != nullptr)
                for (uintptr_t i = 0; i < mono_array_length(array); ++i)
                    rects.push_back(mono_array_get(array, ParticleUVRect, i));
            return rects;
        };
        auto setTiles = [&](const char* axis, int count) {
            // The axis letter completes the property name: "X" gives set_uvAnimationXTile(int).
            w.Call("ParticleRenderer", &r, std::string("set_uvAnimation") + axis + "Tile(int)", {&count});
        };

        // 1 x 1 has no frames; 2 x 2 four, from the top left.
        EXPECT_TRUE(tiles().empty());
        setTiles("X", 2);
        setTiles("Y", 2);
        std::vector<ParticleUVRect> frames = tiles();
        ASSERT_EQ(frames.size(), 4u);
        const ParticleUVRect expected[2] = {{0.0f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.0f, 0.5f, 0.5f}};
        for (int k = 0; k < 2; ++k)
        {
            // Only the first and the last of the four frames are compared. Frame 0 starts at (0,
            // 0.5) and frame 3 at (0.5, 0), so v grows upwards and the numbering runs from the top
            // row down to the bottom right.
            const ParticleUVRect& got = frames[k == 0 ? 0 : 3];
            EXPECT_NEAR(got.x, expected[k].x, 1e-6f);
            EXPECT_NEAR(got.y, expected[k].y, 1e-6f);
            EXPECT_NEAR(got.width, expected[k].width, 1e-6f);
            EXPECT_NEAR(got.height, expected[k].height, 1e-6f);
        }

        // A script's rectangles replace the frames; cycles leave them; the same tile count
        // regenerates nothing; an empty array leaves none.
        MonoArray* two = mono_array_new(w.world.Domain(), w.world.EngineClass("Rect"), 2);
        mono_array_set(two, ParticleUVRect, 0, (ParticleUVRect{0.1f, 0.2f, 0.3f, 0.4f}));
        mono_array_set(two, ParticleUVRect, 1, (ParticleUVRect{0.5f, 0.6f, 0.7f, 0.8f}));
        ASSERT_FALSE(w.Call("ParticleRenderer", &r, "set_uvTiles(TovakEngine.Rect[])", {two}).Raised());
        mono_array_set(two, ParticleUVRect, 0, (ParticleUVRect{9, 9, 9, 9}));
        float cycles = 3.0f;
        w.Call("ParticleRenderer", &r, "set_uvAnimationCycles(single)", {&cycles});
        setTiles("X", 2);
        frames = tiles();
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0].x, 0.1f) << "a copy, not the script's array";
        EXPECT_EQ(frames[1].height, 0.8f);
        setTiles("X", 0);
        frames = tiles();
        ASSERT_EQ(frames.size(), 2u) << "0 becomes 1: a 1 x 2 grid";
        EXPECT_EQ(frames[0].width, 1.0f);
        EXPECT_NEAR(frames[0].y, 0.5f, 1e-6f);
        w.Call("ParticleRenderer", &r, "set_uvTiles(TovakEngine.Rect[])", {mono_array_new(w.world.Domain(), w.world.EngineClass("Rect"), 0)});
        EXPECT_TRUE(r.GetUVTiles().empty());

        // Null is refused before the receiver: on a destroyed renderer too.
        MonoObject* live = w.world.Wrap(&r);
        const Outcome null = w.CallOn("ParticleRenderer", live, "set_uvTiles(TovakEngine.Rect[])", {nullptr});
        EXPECT_EQ(null.raised, "System.NullReferenceException");
        EXPECT_EQ(null.message, "(null)");
        DestroyObjectImmediate(&r);
        EXPECT_EQ(w.CallOn("ParticleRenderer", live, "set_uvTiles(TovakEngine.Rect[])", {nullptr}).message, "(null)");
    });
}

// Every extern of the three classes raises on destroyed components (arrays passed as null).
TEST(LegacyParticleBindings, DestroyedComponentsRaiseOnEveryMember)
{
    // The wrappers have to be taken while the components still exist; destroying the game object
    // then removes all three at once and leaves the managed objects behind. The sum must be 39 +
    // 18 + 18 = 75, so a class whose externs were not found, or were skipped, cannot pass as
    // having nothing to check.
    EXPECT_IN_FRESH_PROCESS({
        LegacyWorld w;
        ASSERT_TRUE(w.Build());
        MonoObject* emitter = w.world.Wrap(w.emitter);
        MonoObject* animator = w.world.Wrap(w.animator);
        MonoObject* renderer = w.world.Wrap(w.renderer);
        DestroyObjectImmediate(w.gameObject);
        int checked = 0;
        for (auto [className, wrapper] : {std::pair{"ParticleEmitter", emitter}, {"ParticleAnimator", animator},
                                          {"ParticleRenderer", renderer}})
            checked += ExpectEveryExternRaisesNullReference(w.world.EngineClass(className), wrapper, nullptr);
        EXPECT_EQ(checked, 75);
    });
}
} // namespace
