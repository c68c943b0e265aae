// The managed particle system and its renderer: the registered calls against the managed
// externs, the particle record's layout, the copies in and out, conversions, playback through
// child systems, the renderer's mesh and destroyed components.
#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "Classes/RegisterAllInternalCalls.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/ExportGenerated/ParticleSystemBindings.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferFlags.h"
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

// Both comparisons run in two directions: an extern without a registered call fails, and so does a
// registered call whose extern was renamed or removed. The names must therefore change together on
// the managed and the native side.
TEST(ParticleSystemBindings, RegisteredCallsMatchTheExternsAndFillTheirArea)
{
    ASSERT_EQ(MonoTestRuntime::Get().Error(), "");
    EXPECT_EQ(RegisteredInternalCallNames(GetParticleSystemInternalCalls()), ExternMembersOf({"ParticleSystem"}));
    EXPECT_EQ(RegisteredInternalCallNames(GetParticleSystemRendererInternalCalls()),
              ExternMembersOf({"ParticleSystemRenderer"}));
    // The area table is searched by name rather than by position, so areas can be added or
    // reordered without touching this test.
    for (const InternalCallArea& area : GetInternalCallAreas())
    {
        // Wrapping the name in a std::string makes this a comparison of characters and not of
        // pointers.
        if (std::string(area.name) == "particle systems")
        {
            // Fatal, because the next line calls through this value and a null function would
            // crash the whole test run.
            ASSERT_TRUE(area.calls);
            // The 50 is the sum over both classes, the particle system and its renderer.
            // DestroyedComponentsRaiseOnEveryMember expects the same total, so adding or removing
            // an extern means changing both numbers.
            EXPECT_EQ(area.calls().size(), 50u);
        }
    }
}

// Particle arrays are handled as raw memory: ParticleWorld::Records views managed elements as
// native records, and CopiesInAndOut compares them byte for byte. That works only while size and
// field offsets agree on both sides, which this test pins down.
TEST(ParticleSystemBindings, TheManagedParticleHasTheNativeLayout)
{
    // Fatal, since the class lookup below needs a runtime that came up.
    ASSERT_EQ(MonoTestRuntime::Get().Error(), "");
    // Mono writes a nested type with a slash between the outer and the inner name.
    MonoClass* klass = MonoTestRuntime::Get().FindClass("ParticleSystem/Particle");
    ASSERT_NE(klass, nullptr);
    // The value size is that of the unboxed struct, without an object header, so it compares
    // directly with sizeof. The null argument means the alignment is not wanted. A matching size
    // does not show that the fields are in the same order; the table below does.
    EXPECT_EQ(mono_class_value_size(klass, nullptr), static_cast<int>(sizeof(ParticleSystemParticle)));
    struct Field
    {
        const char* name;
        // Counted from the start of the native record, with no header in front.
        std::size_t offset;
    };
    // One row for each pair of managed field and native member. Swapping two floats such as
    // m_Rotation and m_Size would leave the total size unchanged and be noticed only here. A field
    // added to the record needs its own row.
    const Field fields[] = {
        {"m_Position", offsetof(ParticleSystemParticle, position)},
        {"m_Velocity", offsetof(ParticleSystemParticle, velocity)},
        {"m_AnimatedVelocity", offsetof(ParticleSystemParticle, animatedVelocity)},
        {"m_AxisOfRotation", offsetof(ParticleSystemParticle, axisOfRotation)},
        {"m_Rotation", offsetof(ParticleSystemParticle, rotation)},
        {"m_AngularVelocity", offsetof(ParticleSystemParticle, angularVelocity)},
        {"m_Size", offsetof(ParticleSystemParticle, size)},
        {"m_Color", offsetof(ParticleSystemParticle, color)},
        {"m_RandomValue", offsetof(ParticleSystemParticle, randomValue)},
        {"m_Lifetime", offsetof(ParticleSystemParticle, lifetime)},
        {"m_StartLifetime", offsetof(ParticleSystemParticle, startLifetime)},
        {"m_EmitAccumulator", offsetof(ParticleSystemParticle, emitAccumulator)},
    };
    for (const Field& field : fields)
    {
        // The lookup is by the private field name, so renaming a managed field breaks the row even
        // when the layout is unchanged.
        MonoClassField* managed = mono_class_get_field_from_name(klass, field.name);
        // Fatal, because the offset of a null field cannot be read; the message tells which row
        // failed.
        ASSERT_NE(managed, nullptr) << field.name;
        // Field offsets of value types count the object header.
        EXPECT_EQ(mono_field_get_offset(managed) - sizeof(MonoObject), field.offset) << field.name;
    }
}

// The scripting world with a playing particle system or two.
struct ParticleWorld
{
    // Declared before the log capture, so it is constructed first and destroyed last: the capture
    // ends while the scripting world still exists.
    ManagedObjectTest::World world;
    LogCapture quiet; // no built-in particle material here

    MonoClass* ParticleClass() const { return world.EngineClass("ParticleSystem/Particle"); }

    // Returns a system that is stopped, empty and unable to emit by itself, so particle counts in
    // the tests come only from Fill, SetParticles or Emit. With a parent, the new object is
    // attached below it, which is how the child system hierarchies are built.
    ParticleSystem* NewSystem(const char* name, Tovak::GameObject* parent = nullptr)
    {
        // The null pointer ends the list of component names. No renderer is named, yet the
        // renderer tests query one from the same object, so they rely on it coming along with the
        // particle system.
        Tovak::GameObject* gameObject = CreateGameObject(name, "Transform", "ParticleSystem", nullptr);
        // Keeping the local values means the child's local transform stays as created and its
        // world transform follows the parent.
        if (parent != nullptr)
            GetTransformOf(*gameObject)->SetParent(GetTransformOf(*parent), kKeepLocalValues);
        ParticleSystem* system = gameObject->QueryComponent<ParticleSystem>();
        // With emission on, each Step could add particles of its own, and an exact count such as
        // the five after Emit (5) would no longer hold.
        system->GetEmissionModule().SetEnabled(false);
        // The world plays, so the system started on awake: stopped and empty instead.
        system->Stop();
        // Stop alone is not enough: live particles stay, and a stopped system counts as playing
        // while it has some.
        system->Clear();
        return system;
    }
    // count live particles: position (i, 0, 0), lifetime given.
    static void Fill(ParticleSystem& system, int count, float lifetime = 5.0f)
    {
        // The cast is needed because the count is a signed int; it must not be negative, or the
        // vector would be asked for an enormous size.
        std::vector<ParticleSystemParticle> records(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            ParticleSystemParticle& r = records[static_cast<std::size_t>(i)];
            r = ParticleSystemParticle{};
            // The index in x makes each record recognisable after a copy: element 2 must come back
            // as (2, 0, 0).
            r.position = Vector3f(static_cast<float>(i), 0, 0);
            r.size = 1.0f;
            // Lifetime is what remains and start lifetime the full span, so equal values describe
            // a particle that has just been born. The value must be positive for the particle to
            // survive SetParticles. The default of 5 seconds outlasts many steps of a thirtieth of
            // a second.
            r.lifetime = r.startLifetime = lifetime;
        }
        // SetParticles replaces the current set instead of adding to it: filling with 25 and then
        // with 3 leaves 3.
        system.SetParticles(records.data(), count);
    }
    // Particle is a value type, so the array holds the zeroed structs themselves in one block and
    // not references to boxed objects. Records depends on this.
    MonoArray* Particles(std::size_t length) { return mono_array_new(world.Domain(), ParticleClass(), length); }
    // The pointer leads into the array's own storage, so writing through it changes what managed
    // code sees. It is valid only as long as the array is alive, and for indices below the array's
    // length.
    static ParticleSystemParticle* Records(MonoArray* array)
    {
        // Mono needs the element size to compute an address; index 0 gives the start of the block,
        // and ordinary pointer arithmetic does the rest.
        return reinterpret_cast<ParticleSystemParticle*>(
            mono_array_addr_with_size(array, static_cast<int>(sizeof(ParticleSystemParticle)), 0));
    }
    // Arguments follow Mono's invoke convention: a value type is passed as a pointer to the value,
    // such as the address of an int, while an array or object is passed as the reference itself.
    Outcome Call(Object* self, const std::string& member, std::vector<void*> arguments = {})
    {
        // Wrapping needs a live native object. For a destroyed component, take the wrapper
        // beforehand and use CallOn.
        return CallOn(world.Wrap(self), member, std::move(arguments));
    }
    // Works on the managed wrapper alone and never touches the native object, so it also serves
    // for components that have been destroyed.
    Outcome CallOn(MonoObject* self, const std::string& member, std::vector<void*> arguments = {})
    {
        // The class is read from the wrapper, so callers give only the member. A null wrapper ends
        // the test at its first half and is treated as a ParticleSystem.
        const std::string className = self != nullptr && std::string(mono_class_get_name(mono_object_get_class(self))) ==
                                                              "ParticleSystemRenderer"
                                          ? "ParticleSystemRenderer"
                                          : "ParticleSystem";
        // The parameter types are part of the member text and select the overload: "IsAlive()" and
        // "IsAlive(bool)" are different methods. A full name reads
        // "TovakEngine.ParticleSystem:Play()".
        return world.Call("TovakEngine." + className + ":" + member, self, std::move(arguments));
    }
    // Advances the simulation by one update. Changes such as a requested emission show in the
    // particle count only after this.
    static void Step(float dt = 1.0f / 30.0f)
    {
        // The whole active list is updated and not one system, so parents and children move on
        // together.
        ParticleSystem::UpdateSystems(ParticleSystem::GetActiveList(), dt, false, nullptr);
    }
};

// GetParticles copies as many records as both sides allow: 25 live into 10 slots gives 10, 3 live
// into 10 slots gives 3. SetParticles goes the other way and drops records whose lifetime has run
// out, so the live count may be below the size asked for.
TEST(ParticleSystemBindings, CopiesInAndOut)
{
    // The body is one macro argument list, commas included, so it cannot contain preprocessor
    // directives, and a debugger may show it as a single line. Its own process keeps the scripting
    // runtime and the created objects away from other tests.
    EXPECT_IN_FRESH_PROCESS({
        ParticleWorld w;
        ASSERT_TRUE(w.world.Ready());
        ParticleSystem* system = w.NewSystem("ps");
        ASSERT_EQ(w.ParticleClass() != nullptr, true);

        // 25 live into 10: ten copied, byte for byte the native records.
        ParticleWorld::Fill(*system, 25);
        system->GetParticles().rotation[3] = 1.25f;
        MonoArray* ten = w.Particles(10);
        Outcome got = w.Call(system, "GetParticles(TovakEngine.ParticleSystem/Particle[])", {ten});
        ASSERT_FALSE(got.Raised()) << got.message;
        EXPECT_EQ(got.Int(), 10);
        std::vector<ParticleSystemParticle> native(10);
        system->GetParticles(native.data(), 10);
        EXPECT_EQ(std::memcmp(ParticleWorld::Records(ten), native.data(), 10 * sizeof(ParticleSystemParticle)), 0);

        // A storage without the optional arrays: both created, axis (0, 1, 0), accumulator 0;
        // elements past the count untouched.
        ParticleWorld::Fill(*system, 3);
        ParticleSystemParticles& storage = system->GetParticles();
        storage.axisOfRotation.clear();
        storage.usesAxisOfRotation = false;
        storage.emitAccumulator.clear();
        storage.usesEmitAccumulator = false;
        std::memset(static_cast<void*>(ParticleWorld::Records(ten)), 0x7F, 10 * sizeof(ParticleSystemParticle));
        got = w.Call(system, "GetParticles(TovakEngine.ParticleSystem/Particle[])", {ten});
        EXPECT_EQ(got.Int(), 3);
        const ParticleSystemParticle* out = ParticleWorld::Records(ten);
        EXPECT_EQ(out[2].axisOfRotation, Vector3f(0, 1, 0));
        EXPECT_EQ(out[2].emitAccumulator, 0.0f);
        EXPECT_EQ(out[2].position, Vector3f(2, 0, 0));
        std::vector<std::uint8_t> filler(sizeof(ParticleSystemParticle), 0x7F);
        EXPECT_EQ(std::memcmp(&out[3], filler.data(), filler.size()), 0);
        EXPECT_TRUE(storage.usesAxisOfRotation && storage.usesEmitAccumulator);
        EXPECT_EQ(w.Call(system, "GetParticles(TovakEngine.ParticleSystem/Particle[])", {nullptr}).Int(), 0);

        // In: lifetimes 1, −1, 2 leave two, the third moved into the second slot; size −1 takes
        // the whole array, a size past the end too.
        MonoArray* three = w.Particles(3);
        ParticleSystemParticle* in = ParticleWorld::Records(three);
        const float lifetimes[3] = {1.0f, -1.0f, 2.0f};
        for (int i = 0; i < 3; ++i)
        {
            // The middle record is the dead one, so removing it leaves a gap that a later record
            // has to fill.
            in[i].lifetime = lifetimes[i];
            // Positions 10, 11 and 12 tell afterwards which records survived: 10 and 12 must
            // remain, and 11 must be gone.
            in[i].position = Vector3f(static_cast<float>(10 + i), 0, 0);
        }
        for (int size : {-1, 7})
        {
            int sizeArgument = size;
            // Both passes hand in the same managed array, so the second also relies on the first
            // not having removed the dead record from the array itself.
            ASSERT_FALSE(w.Call(system, "SetParticles(TovakEngine.ParticleSystem/Particle[],int)", {three, &sizeArgument})
                             .Raised());
            // Fatal, because the next two lines index the native arrays at 0 and 1.
            ASSERT_EQ(system->GetParticleCount(), 2) << size;
            EXPECT_EQ(system->GetParticles().position[0], Vector3f(10, 0, 0));
            // The value 12 in slot 1 shows that live particles stay packed without gaps, so
            // indices below the particle count are valid.
            EXPECT_EQ(system->GetParticles().position[1], Vector3f(12, 0, 0));
        }
        int one = 1;
        w.Call(system, "SetParticles(TovakEngine.ParticleSystem/Particle[],int)", {three, &one});
        EXPECT_EQ(system->GetParticleCount(), 1);
        // A null array means size 0: every particle goes, nothing raised.
        int five = 5;
        Outcome none = w.Call(system, "SetParticles(TovakEngine.ParticleSystem/Particle[],int)", {nullptr, &five});
        EXPECT_FALSE(none.Raised()) << none.message;
        EXPECT_EQ(system->GetParticleCount(), 0);

        // An array of another element size is refused before anything is copied.
        ParticleWorld::Fill(*system, 4);
        MonoArray* ints = mono_array_new(w.world.Domain(), mono_get_int32_class(), 40);
        Outcome wrong = w.Call(system, "GetParticles(TovakEngine.ParticleSystem/Particle[])", {ints});
        EXPECT_EQ(wrong.raised, "TovakEngine.TovakException");
        EXPECT_EQ(wrong.message, "Particle array element size mismatch");
        wrong = w.Call(system, "SetParticles(TovakEngine.ParticleSystem/Particle[],int)", {ints, &five});
        EXPECT_EQ(wrong.raised, "TovakEngine.TovakException");
        EXPECT_EQ(system->GetParticleCount(), 4);
    });
}

TEST(ParticleSystemBindings, ConversionsSettersAndPlayback)
{
    // Order matters in the Emit part. Clear, Stop and one Step first bring the count to 0. Emit
    // (−3) then leaves emitCount at 0 but still starts playback. Had the negative number been
    // added, the following Emit (5) would have given 2 particles instead of 5.
    EXPECT_IN_FRESH_PROCESS({
        ParticleWorld w;
        ASSERT_TRUE(w.world.Ready());
        ParticleSystem* system = w.NewSystem("ps");

        // The angle properties: degrees outside, radians stored.
        MonoClass* particle = w.ParticleClass();
        ParticleSystemParticle record{};
        MonoMethod* setRotation = mono_class_get_method_from_name(particle, "set_rotation", 1);
        MonoMethod* getRotation = mono_class_get_method_from_name(particle, "get_rotation", 0);
        MonoMethod* setSpin = mono_class_get_method_from_name(particle, "set_angularVelocity", 1);
        ASSERT_TRUE(setRotation && getRotation && setSpin);
        float ninety = 90.0f;
        void* arguments[1] = {&ninety};
        mono_runtime_invoke(setRotation, &record, arguments, nullptr);
        mono_runtime_invoke(setSpin, &record, arguments, nullptr);
        EXPECT_EQ(record.rotation, 1.5707964f);
        EXPECT_EQ(record.angularVelocity, 1.5707964f);
        MonoObject* back = mono_runtime_invoke(getRotation, &record, nullptr, nullptr);
        EXPECT_NEAR(*static_cast<float*>(mono_object_unbox(back)), 90.0f, 1e-4f);

        // Start colour: clamped, rounded to the nearest of 256 steps.
        ColorRGBAf color(1.0f, 0.5f, 0.0f, 2.0f);
        ASSERT_FALSE(w.Call(system, "set_startColor(TovakEngine.Color)", {&color}).Raised());
        Outcome read = w.Call(system, "get_startColor()");
        const ColorRGBAf stored = *static_cast<ColorRGBAf*>(mono_object_unbox(read.result));
        EXPECT_EQ(stored.r, 1.0f);
        EXPECT_EQ(stored.g, 128.0f / 255.0f);
        EXPECT_EQ(stored.b, 0.0f);
        EXPECT_EQ(stored.a, 1.0f);

        // The rate setter stores −3 as it is; the next load clamps it.
        float minusThree = -3.0f;
        w.Call(system, "set_emissionRate(single)", {&minusThree});
        EXPECT_EQ(*static_cast<float*>(mono_object_unbox(w.Call(system, "get_emissionRate()").result)), -3.0f);
        ReadObject(WriteObject(*system, kIgnoreOwnershipLinks), *system, kIgnoreOwnershipLinks);
        EXPECT_EQ(*static_cast<float*>(mono_object_unbox(w.Call(system, "get_emissionRate()").result)), 0.0f);
        float speed = 7.5f;
        w.Call(system, "set_startSpeed(single)", {&speed});
        EXPECT_EQ(system->GetInitialModule().GetSpeedCurve().Evaluate(0.0f, 0.0f), 7.5f);

        // Stop keeps playing while particles remain; Pause stops playing but stays alive.
        w.Call(system, "Play()");
        ParticleWorld::Fill(*system, 2);
        w.Call(system, "Stop()");
        EXPECT_TRUE(w.Call(system, "get_isPlaying()").Bool());
        w.Call(system, "Pause()");
        EXPECT_FALSE(w.Call(system, "get_isPlaying()").Bool());
        EXPECT_TRUE(w.Call(system, "IsAlive()").Bool());

        // Emit (−3) cancels nothing: with Emit (5) five are born at the next update.
        w.Call(system, "Clear()");
        w.Call(system, "Stop()");
        ParticleWorld::Step();
        ASSERT_EQ(system->GetParticleCount(), 0);
        int minus = -3, plus = 5;
        w.Call(system, "Emit(int)", {&minus});
        EXPECT_EQ(system->GetState().emitCount, 0);
        EXPECT_TRUE(system->GetState().playing);
        w.Call(system, "Emit(int)", {&plus});
        ParticleWorld::Step();
        EXPECT_EQ(system->GetParticleCount(), 5);
    });
}

// The walk goes from a system to the systems on its direct children and ends at an object without
// one. In the "plain middle" case the grandchild therefore stays stopped, although it lies below
// the root.
TEST(ParticleSystemBindings, PlaybackWalksChildSystemsDepthFirst)
{
    // In the second half, the Step after Stop lets the empty root finish, so only the child's
    // particle can make it alive. The later Play reaches the child as well and clears its
    // stopEmitting flag, which is why a false value there proves that Stop (false) left the child
    // alone. The wrapper is taken before the root is destroyed, since it cannot be made
    // afterwards.
    EXPECT_IN_FRESH_PROCESS({
        ParticleWorld w;
        ASSERT_TRUE(w.world.Ready());
        struct Case
        {
            // Printed on failure, to tell the cases apart.
            const char* label;
            // True puts an object without a particle system between the root and the grandchild.
            bool plainMiddle;
            // The order must match the systems list below, as both are read with the same index.
            std::vector<bool> playing; // root, middle, grandchild
        };
        const Case cases[] = {{"systems all the way", false, {true, true, true}},
                              {"plain middle", true, {true, false, false}}};
        for (const Case& c : cases)
        {
            // Each case builds its own hierarchy, because Play changes the state of the systems it
            // reaches.
            ParticleSystem* root = w.NewSystem("root");
            // Both branches give a game object below the root; they differ only in whether it
            // carries a particle system.
            Tovak::GameObject* middle = c.plainMiddle ? w.world.MakeGameObject("middle", root->GetGameObject())
                                                      : w.NewSystem("middle", root->GetGameObject())->GetGameObject();
            ParticleSystem* grandchild = w.NewSystem("grandchild", middle);
            // The middle entry is null when the middle object has no particle system.
            const std::vector<Object*> systems = {root, middle->QueryComponent<ParticleSystem>(), grandchild};
            // The overload without arguments includes the children.
            ASSERT_FALSE(w.Call(root, "Play()").Raised());
            for (std::size_t i = 0; i < systems.size(); ++i)
            {
                // The null check comes first, so a missing system counts as not playing. The cast
                // back is valid because each non-null entry was put in as a ParticleSystem.
                const bool playing = systems[i] != nullptr && static_cast<ParticleSystem*>(systems[i])->GetState().playing;
                EXPECT_EQ(playing, c.playing[i]) << c.label << " system " << i;
            }
            // Only the root is named, as the other two objects hang below it.
            DestroyObjectImmediate(root->GetGameObject());
        }

        // Alive with children while a child has particles and the root none; Stop (false) only
        // the root.
        ParticleSystem* root = w.NewSystem("root");
        ParticleSystem* child = w.NewSystem("child", root->GetGameObject());
        w.Call(root, "Play()");
        w.Call(root, "Stop()");
        ParticleWorld::Step();
        ParticleWorld::Fill(*child, 1);
        bool withChildren = true, alone = false;
        EXPECT_TRUE(w.Call(root, "IsAlive(bool)", {&withChildren}).Bool());
        EXPECT_FALSE(w.Call(root, "IsAlive(bool)", {&alone}).Bool());
        w.Call(root, "Play()");
        w.Call(root, "Stop(bool)", {&alone});
        EXPECT_TRUE(root->GetState().stopEmitting);
        EXPECT_FALSE(child->GetState().stopEmitting);

        // With children on a destroyed system the loop raises.
        MonoObject* gone = w.world.Wrap(root);
        DestroyObjectImmediate(root->GetGameObject());
        EXPECT_EQ(w.CallOn(gone, "Play()").raised, "System.NullReferenceException");
    });
}

// Settings pass through the managed setters and are read back from the native renderer. In the
// mesh part, get_mesh must return the very same managed object that was set, since the wrappers
// are compared by pointer and not by content.
TEST(ParticleSystemBindings, RendererSettingsAndMesh)
{
    // The strip 0, 1, 2, 3 holds the triangles (0, 1, 2) and (1, 2, 3). Every second triangle of a
    // strip has reversed winding, so the cached list stores it as (2, 1, 3) to keep both facing
    // the same way. Clearing the mesh leaves instance ID 0, which reads back as a managed null.
    EXPECT_IN_FRESH_PROCESS({
        ParticleWorld w;
        ASSERT_TRUE(w.world.Ready());
        ParticleSystem* system = w.NewSystem("ps");
        auto* renderer = system->GetGameObject()->QueryComponent<ParticleSystemRenderer>();
        ASSERT_NE(renderer, nullptr);
        int mesh = 4;
        float scale = -2.5f;
        w.Call(renderer, "set_renderMode(TovakEngine.ParticleSystemRenderMode)", {&mesh});
        w.Call(renderer, "set_lengthScale(single)", {&scale});
        w.Call(renderer, "set_maxParticleSize(single)", {&scale});
        EXPECT_EQ(renderer->GetRenderMode(), ParticleSystemRenderMode::Mesh);
        EXPECT_EQ(renderer->GetLengthScale(), -2.5f);
        EXPECT_EQ(renderer->GetMaxParticleSize(), -2.5f) << "stored unchecked until the next load";
        EXPECT_EQ(w.Call(renderer, "get_renderMode()").Int(), 4);

        // A strip mesh is cached as a list; two sub-meshes keep the reference with an empty cache.
        Mesh* strip = CreateMeshFromCode(0);
        const Vector3f points[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
        strip->SetVertices(points, 4);
        const std::uint16_t indices[4] = {0, 1, 2, 3};
        strip->SetTrianglesU16(indices, 4, 0, true);
        MonoObject* stripWrapper = w.world.Wrap(strip);
        ASSERT_FALSE(w.Call(renderer, "set_mesh(TovakEngine.Mesh)", {stripWrapper}).Raised());
        EXPECT_EQ(renderer->GetCachedIndices(), (std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3}));
        EXPECT_EQ(w.Call(renderer, "get_mesh()").result, stripWrapper);
        Mesh* two = CreateMeshFromCode(0);
        two->SetVertices(points, 4);
        two->SetTrianglesU16(indices, 3, 0, false);
        two->SetSubMeshCount(2);
        MonoObject* twoWrapper = w.world.Wrap(two);
        w.Call(renderer, "set_mesh(TovakEngine.Mesh)", {twoWrapper});
        EXPECT_TRUE(renderer->GetCachedIndices().empty());
        EXPECT_EQ(w.Call(renderer, "get_mesh()").result, twoWrapper);
        w.Call(renderer, "set_mesh(TovakEngine.Mesh)", {nullptr});
        EXPECT_EQ(renderer->GetMesh().GetInstanceID(), 0);
        EXPECT_EQ(w.Call(renderer, "get_mesh()").result, nullptr);
    });
}

// Every extern of both classes raises on a destroyed component, and changes nothing.
TEST(ParticleSystemBindings, DestroyedComponentsRaiseOnEveryMember)
{
    // The wrappers and the argument array are made while the components still exist; destroying
    // the game object then takes both components at once. The final total guards against a loop
    // that passes because it found few or no externs to call.
    EXPECT_IN_FRESH_PROCESS({
        ParticleWorld w;
        ASSERT_TRUE(w.world.Ready());
        ParticleSystem* system = w.NewSystem("ps");
        auto* renderer = system->GetGameObject()->QueryComponent<ParticleSystemRenderer>();
        MonoObject* systemWrapper = w.world.Wrap(system);
        MonoObject* rendererWrapper = w.world.Wrap(renderer);
        MonoArray* array = w.Particles(4);
        DestroyObjectImmediate(system->GetGameObject());
        int checked = 0;
        for (auto [className, wrapper] : {std::pair{"ParticleSystem", systemWrapper}, {"ParticleSystemRenderer", rendererWrapper}})
            checked += ExpectEveryExternRaisesNullReference(w.world.EngineClass(className), wrapper, array);
        EXPECT_EQ(checked, 50);
    });
}
} // namespace
