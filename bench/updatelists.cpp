/*
 * Compares a BehaviourManager pass over 10,000 behaviours with a plain loop over a vector of
 * pointers that makes the same virtual calls. Both benchmarks create their behaviours through the
 * same helper and report items per second. The manager benchmark also sums the allocation counts
 * of the memory manager's allocators before and after its loop and reports the difference per
 * pass. Managers must exist before behaviours are added and are destroyed after the behaviours.
 */
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/BehaviourManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

// One BehaviourManager pass over 10,000 behaviours in 4 keys against a plain vector loop making
// the same virtual calls; the pass should cost at most twice the loop and allocate nothing
// (counted through the labelled allocators).

namespace
{
constexpr int kBehaviourCount = 10000;
constexpr int kKeyCount = 4;

// The list hooks are empty, so a behaviour enters the manager only where the benchmark adds m_Node
// itself. Update changes a counter, which gives each call a visible effect.
class BenchBehaviour final : public Behaviour
{
public:
    BenchBehaviour() : Behaviour(kMemBaseObject, kCreateObjectDefault), m_Node(this) {}
    void Update() override { ++m_Calls; }
    void AddToUpdateLists() override {}
    void RemoveFromUpdateLists() override {}

    ListNode m_Node;
    int m_Calls = 0;
};

// Sums over all allocators, so an allocation under any label shows up in the difference between
// two calls.
uint64_t CountAllocations()
{
    MemoryManager& memory = GetMemoryManager();
    uint64_t count = 0;
    for (int i = 0; i < memory.GetAllocatorCount(); ++i)
        count += memory.GetAllocatorAt(i)->GetAllocationCount();
    return count;
}

// Each behaviour has its own heap object, so the address of its m_Node stays fixed while the
// manager links to it, even when the vector is moved.
std::vector<std::unique_ptr<BenchBehaviour>> MakeBehaviours()
{
    std::vector<std::unique_ptr<BenchBehaviour>> behaviours;
    behaviours.reserve(kBehaviourCount);
    for (int i = 0; i < kBehaviourCount; ++i)
        behaviours.push_back(std::make_unique<BenchBehaviour>());
    return behaviours;
}

void BM_BehaviourManagerPass(benchmark::State& state)
{
    CreateBehaviourManagers();
    {
        // The inner scope destroys the behaviours while the managers still exist; without it they
        // would outlive DestroyBehaviourManagers.
        auto behaviours = MakeBehaviours();
        // Integer division splits the indices into four equal runs: 2499 * 4 / 10000 is key 0,
        // 2500 gives 1 and 9999 gives 3.
        for (int i = 0; i < kBehaviourCount; ++i)
            GetBehaviourManager().AddBehaviour(behaviours[i]->m_Node, i * kKeyCount / kBehaviourCount);
        // One pass before the first count keeps any work done only on the first update out of the
        // result.
        GetBehaviourManager().Update();
        const uint64_t before = CountAllocations();
        for (auto _ : state)
            GetBehaviourManager().Update();
        const uint64_t allocations = CountAllocations() - before;
        state.counters["allocationsPerPass"] =
            static_cast<double>(allocations) / static_cast<double>(state.iterations());
        state.SetItemsProcessed(state.iterations() * kBehaviourCount);
    }
    DestroyBehaviourManagers();
}
BENCHMARK(BM_BehaviourManagerPass);

void BM_VectorLoop(benchmark::State& state)
{
    auto behaviours = MakeBehaviours();
    // Holds base pointers so that the loop calls Update through Behaviour, as a manager without
    // knowledge of the concrete class would.
    std::vector<Behaviour*> list;
    for (auto& behaviour : behaviours)
        list.push_back(behaviour.get());
    for (auto _ : state)
    {
        for (Behaviour* behaviour : list)
            behaviour->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}
BENCHMARK(BM_VectorLoop);
} // namespace

BENCHMARK_MAIN();
