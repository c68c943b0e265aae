// The particle bindings' copies: ParticleSystem.GetParticles and SetParticles of 10,000 particles
// into and out of a managed array through the embedded runtime (the method warmed up first),
// against a memcpy of the same 800,000 bytes in the same iterations ("binding_over_memcpy"; the
// target is 4 or less: the copy goes field by field through the system's twelve arrays).
// The older emitter's particles property, read and assigned with 16,250 particles, against the
// emitter's own conversions over a native array in the same iterations ("binding_over_native";
// the target is 1.5 or less).
#include <benchmark/benchmark.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/ExportGenerated/LegacyParticleBindings.h"
#include "Runtime/ExportGenerated/ParticleSystemBindings.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "tests/TestSupport/MonoTestRuntime.h"
#include "tests/TestSupport/TestObjects.h"

namespace
{
using Clock = std::chrono::steady_clock;
// At the 800,000 bytes named above, this comes to 80 bytes per particle.
constexpr int kParticles = 10000;

// Once per process, whichever fixture comes first.
void PrepareObjectModel()
{
    // A static initialized by a lambda runs its body exactly once, even if both fixtures ask. The
    // object model is set up before the message identifiers and the class init functions, and the
    // handlers come last.
    static const bool prepared = [] {
        EnsureObjectModelInitialized();
        GetMessageHandler().InitializeMessageIdentifiers();
        CallClassInitFunctions();
        InitializeMessageHandlers();
        return true;
    }();
    (void)prepared;
}

// After construction either error holds text or the runtime objects are ready. get and set can
// still be null without an error when a method is not found, so the benchmark checks them
// separately.
struct Fixture
{
    MonoMethod* get = nullptr;
    MonoMethod* set = nullptr;
    MonoObject* wrapper = nullptr;
    MonoArray* array = nullptr;
    ParticleSystem* system = nullptr;
    std::string error;

    Fixture()
    {
        // Static, so the entries outlive this constructor, and filled before the runtime is first
        // asked for below.
        static std::vector<MonoTestRuntime::InternalCall> calls;
        for (const ScriptingInternalCall& call : GetParticleSystemInternalCalls())
            calls.emplace_back(call.name, call.function);
        MonoTestRuntime& runtime = MonoTestRuntime::Get();
        if (!runtime.Error().empty())
        {
            error = runtime.Error();
            return;
        }
        PrepareObjectModel();
        MonoClass* klass = runtime.FindClass("ParticleSystem");
        MonoClass* particle = runtime.FindClass("ParticleSystem/Particle");
        if (klass == nullptr || particle == nullptr)
        {
            error = "no managed ParticleSystem";
            return;
        }
        // The number tells how many parameters the method must have. A missing method gives null
        // here and is reported by the benchmark.
        get = mono_class_get_method_from_name(klass, "GetParticles", 1);
        set = mono_class_get_method_from_name(klass, "SetParticles", 2);
        Tovak::GameObject* gameObject = CreateGameObject("ps", "Transform", "ParticleSystem", nullptr);
        system = gameObject->QueryComponent<ParticleSystem>();
        std::vector<ParticleSystemParticle> records(kParticles);
        for (int i = 0; i < kParticles; ++i)
        {
            ParticleSystemParticle& r = records[static_cast<std::size_t>(i)];
            r = ParticleSystemParticle{};
            r.position = Vector3f(static_cast<float>(i), 1.0f, 2.0f);
            r.size = 1.0f;
            r.lifetime = r.startLifetime = 5.0f;
        }
        // Filled from native code, so the very first GetParticles already has the full 10000 to
        // copy. Nothing steps the system, so the 5 s lives never run out.
        system->SetParticles(records.data(), kParticles);
        wrapper = mono_object_new(runtime.Domain(), klass);
        // The second argument asks for a pinned handle, so the collector neither frees nor moves
        // the object while only raw native pointers refer to it. The handle is never released,
        // which suits a fixture that lasts as long as the process.
        mono_gchandle_new(wrapper, 1);
        // Ties the managed object to the native system, so the managed methods called on it reach
        // that system.
        BindScriptingWrapper(wrapper, *system);
        array = mono_array_new(runtime.Domain(), particle, kParticles);
        mono_gchandle_new(reinterpret_cast<MonoObject*>(array), 1);
    }
};

Fixture& Particles()
{
    // Built on the first call and shared by later ones, so repeated benchmark calls don't create
    // more systems or pinned arrays.
    static Fixture fixture;
    return fixture;
}

// Reports a managed exception as false and drops the method's return value, so it fits calls made
// for their effect or cost.
bool Invoke(MonoMethod* method, MonoObject* self, void** arguments)
{
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, self, arguments, &exception);
    return exception == nullptr;
}

void BM_ParticleSystemCopies(benchmark::State& state)
{
    Fixture& fixture = Particles();
    if (!fixture.error.empty() || fixture.get == nullptr || fixture.set == nullptr)
    {
        state.SkipWithError(fixture.error.empty() ? "the particle externs are missing" : fixture.error.c_str());
        return;
    }
    int size = kParticles;
    // The runtime takes a reference argument as the object pointer itself but a value argument as
    // the address of its value. Hence array is passed directly and size by address, and size must
    // stay in scope as long as the arguments are used.
    void* getArguments[] = {fixture.array};
    void* setArguments[] = {fixture.array, &size};
    // Compiled and run once before timing.
    if (!Invoke(fixture.get, fixture.wrapper, getArguments) || !Invoke(fixture.set, fixture.wrapper, setArguments))
    {
        state.SkipWithError("a copy raised");
        return;
    }
    const std::size_t bytes = static_cast<std::size_t>(kParticles) * sizeof(ParticleSystemParticle);
    // Both buffers are written when constructed, so their memory has been touched before the timed
    // copies.
    std::vector<std::uint8_t> source(bytes, 1), target(bytes);
    Clock::duration binding{}, plain{};
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        // Reading first and then writing the same array back leaves the system's contents and
        // count as they were, so each iteration has equal work.
        Invoke(fixture.get, fixture.wrapper, getArguments);
        Invoke(fixture.set, fixture.wrapper, setArguments);
        binding += Clock::now() - start;
        start = Clock::now();
        // One copy in each direction mirrors the get and set pair. The clobbers make the compiler
        // assume that the memory is read, so neither copy can be removed.
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::ClobberMemory();
        std::memcpy(source.data(), target.data(), bytes);
        benchmark::ClobberMemory();
        plain += Clock::now() - start;
    }
    // Checked after timing: a count other than 10000 would mean that the copies handled fewer or
    // more particles than the baseline.
    if (fixture.system->GetParticleCount() != kParticles)
        state.SkipWithError("particles were lost");
    const double iterations = static_cast<double>(state.iterations());
    state.counters["binding_us"] = std::chrono::duration<double, std::micro>(binding).count() / iterations;
    state.counters["memcpy_us"] = std::chrono::duration<double, std::micro>(plain).count() / iterations;
    state.counters["binding_over_memcpy"] =
        plain.count() > 0 ? static_cast<double>(binding.count()) / static_cast<double>(plain.count()) : 0.0;
}
BENCHMARK(BM_ParticleSystemCopies)->Unit(benchmark::kMicrosecond);

// Follows the same pattern as Fixture, but the particles are prepared in the managed array and the
// native emitter is left unfilled.
struct LegacyFixture
{
    MonoMethod* get = nullptr;
    MonoMethod* set = nullptr;
    MonoObject* wrapper = nullptr;
    MonoArray* array = nullptr;
    ParticleEmitter* emitter = nullptr;
    std::string error;

    LegacyFixture()
    {
        static std::vector<MonoTestRuntime::InternalCall> calls;
        for (const ScriptingInternalCall& call : GetParticleEmitterInternalCalls())
            calls.emplace_back(call.name, call.function);
        MonoTestRuntime& runtime = MonoTestRuntime::Get();
        if (!runtime.Error().empty())
        {
            error = runtime.Error();
            return;
        }
        PrepareObjectModel();
        // The wrapper is made from the concrete class, while the property is looked up on the
        // base. All three classes must be found before either is used.
        MonoClass* klass = runtime.FindClass("EllipsoidParticleEmitter");
        MonoClass* base = runtime.FindClass("ParticleEmitter");
        MonoClass* particle = runtime.FindClass("Particle");
        if (klass == nullptr || base == nullptr || particle == nullptr)
        {
            error = "no managed ParticleEmitter";
            return;
        }
        // Property accessors are ordinary methods named with get_ and set_; the setter takes the
        // new array as its single parameter.
        get = mono_class_get_method_from_name(base, "get_particles", 0);
        set = mono_class_get_method_from_name(base, "set_particles", 1);
        Tovak::GameObject* gameObject = CreateGameObject("legacy", "Transform", "EllipsoidParticleEmitter", nullptr);
        emitter = gameObject->QueryComponent<EllipsoidParticleEmitter>();
        wrapper = mono_object_new(runtime.Domain(), klass);
        // Pinned for the same reason as in Fixture; for the array it also keeps the element
        // address taken below valid.
        mono_gchandle_new(wrapper, 1);
        BindScriptingWrapper(wrapper, *emitter);
        array = mono_array_new(runtime.Domain(), particle, kMaxLegacyParticles);
        mono_gchandle_new(reinterpret_cast<MonoObject*>(array), 1);
        // The address is computed with the native record size, so ScriptParticle must match the
        // layout and size of the managed Particle. With a different size, records[i] would drift
        // away from managed element i.
        auto* records = reinterpret_cast<ScriptParticle*>(mono_array_addr_with_size(array, sizeof(ScriptParticle), 0));
        for (int i = 0; i < kMaxLegacyParticles; ++i)
        {
            ScriptParticle& r = records[i];
            r = ScriptParticle{};
            r.position = Vector3f(static_cast<float>(i), 1.0f, 2.0f);
            r.size = 1.0f;
            r.rotation = 30.0f;
            r.energy = r.startEnergy = 5.0f;
            r.color = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
        }
    }
};

LegacyFixture& LegacyParticles()
{
    static LegacyFixture fixture;
    return fixture;
}

void BM_LegacyParticleCopies(benchmark::State& state)
{
    LegacyFixture& fixture = LegacyParticles();
    if (!fixture.error.empty() || fixture.get == nullptr || fixture.set == nullptr)
    {
        state.SkipWithError(fixture.error.empty() ? "the emitter externs are missing" : fixture.error.c_str());
        return;
    }
    // The setter runs first in the warm-up because it is what gives the emitter its particles; a
    // getter run before it would have none of them to copy.
    void* setArguments[] = {fixture.array};
    // Compiled and run once before timing.
    if (!Invoke(fixture.set, fixture.wrapper, setArguments) || !Invoke(fixture.get, fixture.wrapper, nullptr))
    {
        state.SkipWithError("a copy raised");
        return;
    }
    // Sized for the full count before the loop, so the native side allocates no buffer of its own
    // while timed.
    std::vector<ScriptParticle> native(kMaxLegacyParticles);
    Clock::duration binding{}, plain{};
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        // The getter takes no arguments, and Invoke drops the array it returns. The setter then
        // assigns the fixture's own prepared array, not the one just read.
        Invoke(fixture.get, fixture.wrapper, nullptr);
        Invoke(fixture.set, fixture.wrapper, setArguments);
        binding += Clock::now() - start;
        start = Clock::now();
        // Reads into the buffer and writes the same records back, so the emitter keeps its count
        // for the next iteration.
        fixture.emitter->ReadParticles(native.data(), 0, kMaxLegacyParticles);
        benchmark::ClobberMemory();
        fixture.emitter->WriteParticles(native.data(), kMaxLegacyParticles);
        benchmark::ClobberMemory();
        plain += Clock::now() - start;
    }
    // Guards the ratio: if the emitter had kept fewer particles, both sides would have been timed
    // on less than the full load.
    if (fixture.emitter->GetParticleCount() != kMaxLegacyParticles)
        state.SkipWithError("particles were lost");
    const double iterations = static_cast<double>(state.iterations());
    state.counters["binding_us"] = std::chrono::duration<double, std::micro>(binding).count() / iterations;
    state.counters["native_us"] = std::chrono::duration<double, std::micro>(plain).count() / iterations;
    // Both times are sums over the same iterations, so the ratio needs no averaging; 0 stands for
    // a baseline too short to measure.
    state.counters["binding_over_native"] =
        plain.count() > 0 ? static_cast<double>(binding.count()) / static_cast<double>(plain.count()) : 0.0;
}
BENCHMARK(BM_LegacyParticleCopies)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
