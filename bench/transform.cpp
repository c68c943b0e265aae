/*
 * Times world-matrix reads and change notices on transform hierarchies. Three benchmarks use
 * chains of eight transforms: one reads the deepest matrix repeatedly, one invalidates the root
 * before each read, and one builds and multiplies the local matrices by hand as the reference. The
 * fourth sends a position change through a tree of 1,000 transforms. Each benchmark first runs the
 * shared class and message set-up, then keeps its hierarchy in a static, so repeated entries reuse
 * the same objects.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternionf.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// Every benchmark here calls this first, because objects cannot be created until their classes are
// registered. The flag makes later calls return at once.
void InitializeOnce()
{
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    RegisterAllClasses();
    Object::InitializeAllClasses();
    GetMessageHandler().InitializeMessageIdentifiers();
    InitializeMessageHandlers();
}

// A game object with only a Transform: nobody listens to its changes. Kept for the whole run.
Transform* MakeTransform(Transform* parent)
{
    auto* gameObject = static_cast<GameObject*>(
        CreateObjectOfClass(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->ResetDefaults();
    auto* transform = static_cast<Transform*>(
        CreateObjectOfClass(Transform::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    // The component is attached before its defaults are set and before it gets a parent, so it has
    // its game object during both steps.
    gameObject->AddComponentInternal(*transform);
    transform->ResetDefaults();
    if (parent != nullptr)
        transform->SetParent(parent, kKeepLocalValues);
    return transform;
}

// Returns the chain with the root at the front and the deepest transform at the back. The root
// keeps its defaults, and link i is turned by 0.1 * i, so the last of eight gets 0.7. A depth of 1
// or less still gives the root.
std::vector<Transform*> MakeChain(int depth)
{
    std::vector<Transform*> chain{MakeTransform(nullptr)};
    for (int i = 1; i < depth; ++i)
    {
        chain.push_back(MakeTransform(chain.back()));
        chain.back()->SetLocalTRS({0.5f, 0.25f, 0.0f}, AxisAngleToQuaternion(Vector3f::yAxis, 0.1f * i),
                                  Vector3f::one);
    }
    return chain;
}

// Target: about a copy (10 ns or less).
void BM_CalculateTransformMatrixCached(benchmark::State& state)
{
    InitializeOnce();
    // Static because the benchmark library may enter this function several times, and transforms
    // made here are kept for the whole run.
    static std::vector<Transform*> chain = MakeChain(8);
    Matrix4x4f m;
    // Reads the matrix once before timing, so the first full computation stays out of the loop.
    chain.back()->CalculateTransformMatrix(m);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(chain.back()->CalculateTransformMatrix(m));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CalculateTransformMatrixCached);

// Target: at most 1.5 times BM_MultiplyEightLocalMatrices.
void BM_CalculateTransformMatrixAfterRootChange(benchmark::State& state)
{
    InitializeOnce();
    static std::vector<Transform*> chain = MakeChain(8);
    Matrix4x4f m;
    for (auto _ : state)
    {
        // Invalidation sits inside the timed loop, so its cost counts together with the
        // recomputation that follows.
        chain.front()->InvalidateCachedMatrices();
        benchmark::DoNotOptimize(chain.back()->CalculateTransformMatrix(m));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CalculateTransformMatrixAfterRootChange);

// The reference: the eight local matrices built and multiplied directly.
void BM_MultiplyEightLocalMatrices(benchmark::State& state)
{
    InitializeOnce();
    static std::vector<Transform*> chain = MakeChain(8);
    Matrix4x4f m;
    for (auto _ : state)
    {
        // Starts from the root's own matrix, so eight local matrices need seven multiplications.
        chain.front()->GetLocalMatrix(m);
        for (size_t i = 1; i < chain.size(); ++i)
        {
            Matrix4x4f local;
            chain[i]->GetLocalMatrix(local);
            // m is both an operand and the result, so the running product needs no extra copy. The
            // multiply routine has to allow that overlap.
            MultiplyMatrices4x4NEON(m, local, m);
        }
        benchmark::DoNotOptimize(m);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MultiplyEightLocalMatrices);

// 1,000 transforms without listeners. Target: 10 us or less.
void BM_SendTransformChangedSubtree(benchmark::State& state)
{
    InitializeOnce();
    // Builds the tree breadth first: node i hangs under node (i - 1) / 10. Nodes 0 to 98 get ten
    // children each and node 99 gets the last nine, which makes 1 + 10 + 100 + 889 = 1,000 over
    // four levels.
    static Transform* root = [] {
        Transform* top = MakeTransform(nullptr);
        std::vector<Transform*> level{top};
        int count = 1;
        // Ten children per node until 1,000 transforms exist.
        for (size_t next = 0; count < 1000; ++next)
            for (int c = 0; c < 10 && count < 1000; ++c, ++count)
                level.push_back(MakeTransform(level[next]));
        return top;
    }();
    for (auto _ : state)
    {
        root->SendTransformChanged(kPositionChanged);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SendTransformChangedSubtree)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
