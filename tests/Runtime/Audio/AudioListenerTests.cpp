/*
 * Checks how listeners hand over the active role, when their position is stored, and which of the
 * two update steps moves them. The fixture helper creates each object and tracks it. A test then
 * drives either the manager, which reaches its listeners, or one listener's own steps directly.
 * Kit calls are counted in a call log, which has to be switched on before the step under test and
 * taken after it.
 */
#include "AudioTestSupport.h"

#include "Runtime/Audio/AudioListener.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <algorithm>

using namespace audiokit;

namespace
{
class AudioListenerTest : public AudioSceneTest
{
protected:
    // Without a second component its null ends the name list one entry early.
    Tovak::GameObject* NewObject(const char* name, const char* first, const char* second = nullptr)
    {
        return Track(CreateGameObject(name, "Transform", first, second, nullptr));
    }
};
} // namespace

TEST_F(AudioListenerTest, TheListenerAddedLastIsActiveAndLeavingUnlinks)
{
    EXPECT_EQ(m_Manager->GetActiveListener(), nullptr);
    Tovak::GameObject* first = NewObject("A", "AudioListener");
    Tovak::GameObject* second = NewObject("B", "AudioListener");
    auto* a = first->QueryComponent<AudioListener>();
    auto* b = second->QueryComponent<AudioListener>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetClassID(), 81);
    EXPECT_EQ(m_Manager->GetActiveListener(), b);
    b->SetEnabled(false);
    EXPECT_EQ(m_Manager->GetActiveListener(), a);
    b->SetEnabled(true);
    EXPECT_EQ(m_Manager->GetActiveListener(), b);
    DestroyObjectImmediate(second);
    // B was tracked last, so the last entry is the destroyed object; dropping it leaves no
    // dangling pointer in the list.
    m_Objects.pop_back();
    EXPECT_EQ(m_Manager->GetActiveListener(), a);
}

TEST_F(AudioListenerTest, PositionIsStoredWhenEnabledAndAfterEachUpdate)
{
    Tovak::GameObject* gameObject = NewObject("L", "AudioListener");
    auto* listener = gameObject->QueryComponent<AudioListener>();
    auto* transform = gameObject->QueryComponent<Transform>();
    // Moving the object while the listener is disabled means the stored position can only come
    // from the enabling.
    listener->SetEnabled(false);
    transform->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    listener->SetEnabled(true);
    EXPECT_EQ(listener->GetPosition(), Vector3f(1.0f, 2.0f, 3.0f));

    transform->SetPosition(Vector3f(4.0f, 0.0f, 0.0f));
    test::EnableCallLog(true);
    m_Manager->Update();
    m_Manager->FixedUpdate();
    const std::vector<std::string> log = test::TakeCallLog();
    test::EnableCallLog(false);
    // Both steps ran, yet one call is expected: the listener resolves to the dynamic mode, so the
    // fixed step sends nothing.
    EXPECT_EQ(Count(log, "System::set3DListenerAttributes"), 1);
    EXPECT_EQ(listener->GetVelocityUpdateMode(), kVelocityUpdateModeDynamic);
    EXPECT_EQ(listener->GetPosition(), Vector3f(4.0f, 0.0f, 0.0f));
}

TEST_F(AudioListenerTest, AutoResolvesToFixedUnderARigidbodyAndRunsOnlyThatStep)
{
    Tovak::GameObject* body = NewObject("Body", "Rigidbody");
    Tovak::GameObject* child = NewObject("Ear", "AudioListener");
    child->QueryComponent<Transform>()->SetParent(body->QueryComponent<Transform>());
    auto* listener = child->QueryComponent<AudioListener>();
    EXPECT_EQ(m_Manager->GetAutomaticUpdateMode(*child), 1);
    EXPECT_EQ(m_Manager->GetAutomaticUpdateMode(*NewObject("Free", "AudioListener")), 2);

    test::EnableCallLog(true);
    // The automatic mode is resolved inside this call, which then sends nothing because the result
    // is the other step.
    listener->Update();
    EXPECT_EQ(listener->GetVelocityUpdateMode(), kVelocityUpdateModeFixed);
    EXPECT_EQ(Count(test::TakeCallLog(), "System::set3DListenerAttributes"), 0);
    listener->FixedUpdate();
    EXPECT_EQ(Count(test::TakeCallLog(), "System::set3DListenerAttributes"), 1);
    test::EnableCallLog(false);
}
