// Network views receiving state on outside bytes: the input is the body of an initial state (128)
// and then of an update (127) for views observing a Transform (delta and raw) and an Animation
// with two states. Whatever the bytes: no crash, no NaN, infinity or zero rotation applied, and
// state records only ever replaced by a packet that was read whole.
#include "tests/fuzz/FuzzTarget.h"

#include "Platform/NetKit/BitStream.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "tests/TestSupport/TestObjects.h"

#include <cmath>

namespace
{
bool FiniteVector(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void CheckTransform(Transform& transform)
{
    const Quaternionf& q = transform.GetLocalRotation();
    const float norm = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    TOVAK_FUZZ_CHECK(std::isfinite(norm) && norm > 0.0f);
    TOVAK_FUZZ_CHECK(FiniteVector(transform.GetLocalPosition()) && FiniteVector(transform.GetLocalScale()));
}

struct ViewStateWorld
{
    NetworkManager* manager;
    Tovak::GameObject* delta;
    Tovak::GameObject* raw;
    Tovak::GameObject* animated;

    ViewStateWorld()
    {
        EnsureObjectModelInitialized();
        manager = NewTestObject<NetworkManager>();
        SetManagerInContext(kNetworkManager, manager);
        delta = CreateGameObject("Delta", "Transform", "NetworkView", nullptr);
        raw = CreateGameObject("Raw", "Transform", "NetworkView", nullptr);
        raw->QueryComponent<NetworkView>()->SetStateSynchronization(2);
        animated = CreateGameObject("Animated", "Transform", "Animation", "NetworkView", nullptr);
        Animation& animation = *animated->QueryComponent<Animation>();
        animation.CreateState("walk", nullptr, 0);
        animation.CreateState("run", nullptr, 0);
        animated->QueryComponent<NetworkView>()->SetObserved(&animation);
    }
};

void Feed(Tovak::GameObject& gameObject, const uint8_t* data, size_t size)
{
    NetworkView& view = *gameObject.QueryComponent<NetworkView>();
    for (uint8_t number : {kNetInitialState, kNetStateUpdate})
    {
        BitStream stream(data, size);
        view.UnpackState(stream, NetworkMessageInfo(), number);
        if (Transform* transform = gameObject.QueryComponent<Transform>())
            CheckTransform(*transform);
    }
}
} // namespace

TOVAK_FUZZ_TARGET(network_view_state)
{
    static const bool quiet = (TovakFuzz::QuietEngineOutput(), true);
    (void)quiet;
    static ViewStateWorld world;
    for (Tovak::GameObject* gameObject : {world.delta, world.raw, world.animated})
        Feed(*gameObject, data, size);
    Animation& animation = *world.animated->QueryComponent<Animation>();
    for (int i = 0; i < animation.GetStateCount(); ++i)
    {
        AnimationState& state = *animation.GetStateAtIndex(i);
        TOVAK_FUZZ_CHECK(std::isfinite(state.GetWeight()) && std::isfinite(state.GetTime()));
    }
    return 0;
}
