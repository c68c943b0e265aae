// The particle bindings' copies: ParticleSystem.GetParticles and SetParticles of 10,000 particles
// into and out of a managed array through the embedded runtime (the method warmed up first),
// against a memcpy of the same 800,000 bytes in the same iterations ("binding_over_memcpy"; the
// target is 4 or less: the copy goes field by field through the system's twelve arrays).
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
#include "Runtime/ExportGenerated/ParticleSystemBindings.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "tests/TestSupport/MonoTestRuntime.h"
#include "tests/TestSupport/TestObjects.h"

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kParticles = 10000;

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
        static std::vector<MonoTestRuntime::InternalCall> calls;
        for (const ScriptingInternalCall& call : GetParticleSystemInternalCalls())
            calls.emplace_back(call.name, call.function);
        MonoTestRuntime& runtime = MonoTestRuntime::Get();
        if (!runtime.Error().empty())
        {
            error = runtime.Error();
            return;
        }
        EnsureObjectModelInitialized();
        GetMessageHandler().InitializeMessageIdentifiers();
        CallClassInitFunctions();
        InitializeMessageHandlers();
        MonoClass* klass = runtime.FindClass("ParticleSystem");
        MonoClass* particle = runtime.FindClass("ParticleSystem/Particle");
        if (klass == nullptr || particle == nullptr)
        {
            error = "no managed ParticleSystem";
            return;
        }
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
        system->SetParticles(records.data(), kParticles);
        wrapper = mono_object_new(runtime.Domain(), klass);
        mono_gchandle_new(wrapper, 1);
        BindScriptingWrapper(wrapper, *system);
        array = mono_array_new(runtime.Domain(), particle, kParticles);
        mono_gchandle_new(reinterpret_cast<MonoObject*>(array), 1);
    }
};

Fixture& Particles()
{
    static Fixture fixture;
    return fixture;
}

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
    void* getArguments[] = {fixture.array};
    void* setArguments[] = {fixture.array, &size};
    // Compiled and run once before timing.
    if (!Invoke(fixture.get, fixture.wrapper, getArguments) || !Invoke(fixture.set, fixture.wrapper, setArguments))
    {
        state.SkipWithError("a copy raised");
        return;
    }
    const std::size_t bytes = static_cast<std::size_t>(kParticles) * sizeof(ParticleSystemParticle);
    std::vector<std::uint8_t> source(bytes, 1), target(bytes);
    Clock::duration binding{}, plain{};
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        Invoke(fixture.get, fixture.wrapper, getArguments);
        Invoke(fixture.set, fixture.wrapper, setArguments);
        binding += Clock::now() - start;
        start = Clock::now();
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::ClobberMemory();
        std::memcpy(source.data(), target.data(), bytes);
        benchmark::ClobberMemory();
        plain += Clock::now() - start;
    }
    if (fixture.system->GetParticleCount() != kParticles)
        state.SkipWithError("particles were lost");
    const double iterations = static_cast<double>(state.iterations());
    state.counters["binding_us"] = std::chrono::duration<double, std::micro>(binding).count() / iterations;
    state.counters["memcpy_us"] = std::chrono::duration<double, std::micro>(plain).count() / iterations;
    state.counters["binding_over_memcpy"] =
        plain.count() > 0 ? static_cast<double>(binding.count()) / static_cast<double>(plain.count()) : 0.0;
}
BENCHMARK(BM_ParticleSystemCopies)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
