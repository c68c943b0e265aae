/*
 * Times CloneObject on a prebuilt tree of 50 game objects. InitializeOnce has to run first,
 * because it registers the engine's classes and BenchComponent, and New asks the factory for
 * objects by class ID. MakeHierarchy then builds the source tree through MakeNode, and a static
 * keeps it for later runs of the benchmark. The timed part of an iteration makes one clone, which
 * is destroyed again while the timer is paused.
 */
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// A component of typical size: a few values and a reference to another component of the copy.
class BenchComponent : public Tovak::Component
{
    DECLARE_OBJECT_CLASS(BenchComponent, Tovak::Component, 210)
    DECLARE_OBJECT_SERIALIZE()
public:
    BenchComponent(MemoryLabel label, ObjectCreationMode mode) : Tovak::Component(label, mode) {}

    PPtr<Object> m_Target;
    float m_Values[8] = {};
    int32_t m_Flags = 0;
};

// The base class is transferred before the component's own fields. A new field has to be added
// here too, or the serialized copy does not carry it.
template <class TransferFunction>
void BenchComponent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Target, "m_Target");
    for (float& value : m_Values)
        transfer.Transfer(value, "value");
    transfer.Transfer(m_Flags, "m_Flags");
}
IMPLEMENT_OBJECT_SERIALIZE(BenchComponent)

void RegisterBenchComponentClass()
{
    RegisterClassAfterBase<BenchComponent>(&RegisterComponentClass, false);
}

void InitializeOnce()
{
    // Google Benchmark may call a benchmark function several times while it settles the iteration
    // count, so the set-up is guarded against a second run.
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    RegisterAllClasses();
    RegisterClassCallbacks(BenchComponent::GetClassIDStatic(), &RegisterBenchComponentClass, nullptr, nullptr);
    Object::InitializeAllClasses();
    GetMessageHandler().InitializeMessageIdentifiers();
    InitializeMessageHandlers();
    Transform::InitializeClass();
}

template <class T>
T* New()
{
    return static_cast<T*>(CreateObjectOfClass(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

// A game object with a Transform and two components, the second referring to the first.
Transform* MakeNode(Transform* parent)
{
    auto* gameObject = New<Tovak::GameObject>();
    gameObject->ResetDefaults();
    auto* transform = New<Transform>();
    gameObject->AddComponentInternal(*transform);
    transform->ResetDefaults();
    auto* first = New<BenchComponent>();
    auto* second = New<BenchComponent>();
    gameObject->AddComponentInternal(*first);
    gameObject->AddComponentInternal(*second);
    second->m_Target = first;
    if (parent != nullptr)
        transform->SetParent(parent, kKeepLocalValues);
    return transform;
}

// 50 game objects: a root, its 7 children and 42 grandchildren.
Transform* MakeHierarchy()
{
    Transform* root = MakeNode(nullptr);
    int count = 1;
    std::vector<Transform*> level{root};
    while (count < 50)
    {
        std::vector<Transform*> next;
        // Starting from count 1, the root gets 7 children (count 8). The next level stops at 50
        // after 42 nodes, so six children get 7 nodes and the seventh gets none.
        for (Transform* parent : level)
            for (int i = 0; i < 7 && count < 50; ++i, ++count)
                next.push_back(MakeNode(parent));
        level = next;
    }
    return root;
}

// Per object (game object or component): the serialized copy of 200 objects per iteration.
void BM_CloneHierarchy50(benchmark::State& state)
{
    InitializeOnce();
    static Transform* source = MakeHierarchy();
    for (auto _ : state)
    {
        Object* clone = CloneObject(*source->GetGameObject());
        benchmark::DoNotOptimize(clone);
        state.PauseTiming();
        DestroyGameObjectHierarchy(*static_cast<Tovak::GameObject*>(clone));
        state.ResumeTiming();
    }
    // 50 nodes of 4 objects make 200. The inverted rate is time per object: a clone taking 400 us
    // reports 2 us.
    state.counters["per_object"] =
        benchmark::Counter(50.0 * 4.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CloneHierarchy50)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
