// The battle AI through the game assembly in the embedded runtime, JIT warmed: one advance tick
// and one hold tick over N units (half a side, x from a seeded shuffle, no two equal) against a
// single pass over the same units computing each one's x bucket, alternating in one run. The
// units take no orders (they may neither act nor move), so every tick does the same work: the
// AI's scans, records and nested nearest searches. Prints tick_us and tick_over_pass per size
// (targets: the tick under 1 ms at 300 units; tick_over_pass growing no faster than linearly
// from 100 to 300, the tick being quadratic and the pass linear).
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/GameScriptsFixture.h"

namespace
{
const char* const kBattleAIBenchSource = R"(
using TovakEngine;
public static class BattleAIBench
{
    static UnitBuilder builder;
    static BattleAI advance;
    static BattleAI hold;

    // count units and the key unit at x -10 (zone limit 40): x spread over -50 .. 70 in a shuffled
    // order, z over -20 .. 20, sides alternating.
    public static int Setup(int count)
    {
        var holder = new GameObject("Bench Battlefield");
        builder = (UnitBuilder)holder.AddComponent(typeof(UnitBuilder));
        var field = (BattleField)holder.AddComponent(typeof(BattleField));
        field.record.alive[0, 0] = count / 2;
        field.record.alive[1, 0] = count / 2;
        var random = new System.Random(29);
        var slots = new int[count];
        for (int i = 0; i < count; ++i)
            slots[i] = i;
        for (int i = count - 1; i > 0; --i)
        {
            int k = random.Next(i + 1);
            int swap = slots[i];
            slots[i] = slots[k];
            slots[k] = swap;
        }
        BattleUnit key = Make(new Vector3(-10f, 0f, 0f), 1, 0);
        key.model.isStructure = true;
        for (int i = 0; i < count; ++i)
        {
            float x = -50f + 120f * slots[i] / count + 0.001f * i;
            float z = (float)random.NextDouble() * 40f - 20f;
            Make(new Vector3(x, 0f, z), i % 2, i + 1);
        }
        advance = new BattleAI();
        advance.Setup(builder, key, 0, field);
        hold = new BattleAI();
        hold.Setup(builder, key, 1, field);
        return builder.models.Count;
    }

    static BattleUnit Make(Vector3 at, int side, int serial)
    {
        var made = new GameObject("Bench Unit");
        made.transform.position = at;
        var model = (UnitCharactor)made.AddComponent(typeof(UnitCharactor));
        var unit = (BattleUnit)made.AddComponent(typeof(BattleUnit));
        model.owner = unit;
        model.canAct = false;
        model.canMove = false;
        unit.model = model;
        // As a unit's set-up leaves it.
        unit.cachedTransform = made.transform;
        unit.side = side;
        unit.serial = serial;
        builder.models.Add(model);
        builder.colliders.Add(null);
        return unit;
    }

    public static int Tick()
    {
        advance.Tick();
        hold.Tick();
        return advance.lastOrders + hold.lastOrders;
    }

    public static int Pass()
    {
        int sum = 0;
        foreach (UnitCharactor model in builder.models)
        {
            BattleUnit unit = model.owner;
            if (unit != null)
                sum += (int)(unit.transform.position.x / 10f);
        }
        return sum;
    }
}
)";

struct BattleAIFixture
{
    GameScriptsFixture scripts{"BattleAIBench", kBattleAIBenchSource};
    MonoMethod* setup = scripts.Method("Setup", 1);
    MonoMethod* tick = scripts.Method("Tick", 0);
    MonoMethod* pass = scripts.Method("Pass", 0);
};

BattleAIFixture& Fixture()
{
    static BattleAIFixture fixture;
    return fixture;
}

void BM_BattleAITick(benchmark::State& state)
{
    BattleAIFixture& fixture = Fixture();
    if (!fixture.scripts.Error().empty())
    {
        state.SkipWithError(fixture.scripts.Error().c_str());
        return;
    }
    int count = static_cast<int>(state.range(0));
    void* args[] = {&count};
    if (GameScriptsFixture::Run(fixture.setup, args) != count + 1)
    {
        state.SkipWithError("benchmark set-up failed or a method raised");
        return;
    }
    const int orders = GameScriptsFixture::Run(fixture.tick);
    GameScriptsFixture::Run(fixture.pass);
    using Clock = std::chrono::steady_clock;
    Clock::duration tick{}, pass{};
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(GameScriptsFixture::Run(fixture.tick));
        tick += Clock::now() - start;
        start = Clock::now();
        benchmark::DoNotOptimize(GameScriptsFixture::Run(fixture.pass));
        pass += Clock::now() - start;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["tick_us"] = std::chrono::duration<double, std::micro>(tick).count() / iterations;
    state.counters["pass_us"] = std::chrono::duration<double, std::micro>(pass).count() / iterations;
    state.counters["tick_over_pass"] =
        pass.count() > 0 ? static_cast<double>(tick.count()) / static_cast<double>(pass.count()) : 0.0;
    state.counters["orders"] = orders;
}
BENCHMARK(BM_BattleAITick)->Arg(50)->Arg(100)->Arg(200)->Arg(300)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
