/*
 * Times sending a message to a game object of eight components when none or one of them handles
 * it, with eight empty virtual calls as the yardstick, and times a component lookup by class ID.
 * InitializeOnce registers two component classes and ties a callback to one; MakeGameObject then
 * mixes them on an object. That order matters, since objects are created by registered class ID.
 * Set-up stays outside the timed loops.
 */
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
class QuietComponent : public Component
{
    DECLARE_OBJECT_CLASS(QuietComponent, Component, 217)
public:
    QuietComponent(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
};

// The class ID 218 here must agree with the registrations in InitializeOnce and the choice in
// MakeGameObject.
class ListeningComponent : public Component
{
    DECLARE_OBJECT_CLASS(ListeningComponent, Component, 218)
public:
    ListeningComponent(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    // Gives the handler a real store to do, so a delivered message costs more than an empty call.
    int calls = 0;
};

void OnLayersChanged(Component* receiver, int, MessageData&)
{
    // The unchecked cast holds because this callback is registered for class 218 alone.
    ++static_cast<ListeningComponent*>(receiver)->calls;
}

void RegisterQuietComponent()
{
    RegisterClassAfterBase<QuietComponent>(&RegisterComponentClass, false);
}

void RegisterListeningComponent()
{
    RegisterClassAfterBase<ListeningComponent>(&RegisterComponentClass, false);
}

// The object model with two component classes, of which only the second handles
// OnLayersChanged.
void InitializeOnce()
{
    // Three benchmarks call this, and each may be entered more than once, but the classes are to
    // be registered once in a process.
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    RegisterAllClasses();
    RegisterClassCallbacks(217, &RegisterQuietComponent, nullptr, nullptr);
    RegisterClassCallbacks(218, &RegisterListeningComponent, nullptr, nullptr);
    Object::InitializeAllClasses();
    GetMessageHandler().InitializeMessageIdentifiers();
    // Placed after the identifiers are set up and before the handlers are initialised.
    RegisterMessageCallback(218, kOnLayersChanged, &OnLayersChanged);
    InitializeMessageHandlers();
}

// A game object of 8 components; the last `listeners` of them handle the message.
GameObject* MakeGameObject(int listeners)
{
    auto* gameObject = static_cast<GameObject*>(CreateObjectOfClass(1, 0, kMemBaseObject, kCreateObjectDefault));
    for (int i = 0; i < 8; ++i)
    {
        // With one listener only i = 7 gets 218; with none, i >= 8 never holds and all eight are
        // 217.
        const int classID = i >= 8 - listeners ? 218 : 217;
        Object* component = CreateObjectOfClass(classID, 0, kMemBaseObject, kCreateObjectDefault);
        gameObject->AddComponentInternal(*static_cast<Component*>(component));
    }
    return gameObject;
}

void BM_SendMessageNoHandler(benchmark::State& state)
{
    InitializeOnce();
    GameObject* gameObject = MakeGameObject(0);
    MessageData data;
    for (auto _ : state)
    {
        gameObject->SendMessage(kOnLayersChanged, data);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SendMessageNoHandler);

} // namespace

// The baseline the bit tests must not lose to: one empty virtual call per component, through
// pointers the compiler cannot see through (two classes, out-of-line bodies).
struct Callee
{
    virtual ~Callee() = default;
    virtual void Hit();
};
struct OtherCallee : Callee
{
    void Hit() override;
};
// Kept out of line so that the empty body still costs a call.
__attribute__((noinline)) void Callee::Hit()
{
}
__attribute__((noinline)) void OtherCallee::Hit()
{
}

namespace
{
void BM_EightEmptyVirtualCalls(benchmark::State& state)
{
    std::vector<std::unique_ptr<Callee>> callees;
    // Alternating classes keep the calls from all having one target.
    for (int i = 0; i < 8; ++i)
        callees.push_back(i % 2 == 0 ? std::make_unique<Callee>() : std::make_unique<OtherCallee>());
    // Plain pointers spare the timed loop the unique_ptr access; callees still owns the objects.
    std::vector<Callee*> pointers;
    for (auto& callee : callees)
        pointers.push_back(callee.get());
    for (auto _ : state)
    {
        for (Callee* callee : pointers)
        {
            // Hides the pointer's origin, so the compiler cannot work out the class and call
            // directly.
            benchmark::DoNotOptimize(callee);
            callee->Hit();
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EightEmptyVirtualCalls);

void BM_SendMessageOneHandlerOfEight(benchmark::State& state)
{
    InitializeOnce();
    GameObject* gameObject = MakeGameObject(1);
    MessageData data;
    for (auto _ : state)
    {
        gameObject->SendMessage(kOnLayersChanged, data);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SendMessageOneHandlerOfEight);

// The answer in the last of 8 pairs.
void BM_QueryComponentByClassID(benchmark::State& state)
{
    InitializeOnce();
    // One listener puts the sought class last.
    GameObject* gameObject = MakeGameObject(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(gameObject->QueryComponentByClassID(218));
}
BENCHMARK(BM_QueryComponentByClassID);
} // namespace

BENCHMARK_MAIN();
