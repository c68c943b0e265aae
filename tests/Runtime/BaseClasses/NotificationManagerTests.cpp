/*
 * Checks how NotificationManager routes a posted message to the callbacks registered for it. The
 * callbacks append the object and user data they receive to the vector behind s_Calls, so a test
 * reads from m_Calls who ran, in what order and for which target. The fixture points s_Calls at
 * its own vector and puts a new manager into the context, because RemoveItself finds the manager
 * through GetNotificationManager and not through the fixture.
 */
#include "Runtime/BaseClasses/NotificationManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "TestSupport/TestObjects.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
using Call = std::pair<Object*, void*>;
// Plain function callbacks get no fixture pointer, so they reach the running test's vector through
// this global. It is set from SetUp to TearDown, and no callback may run outside that span.
std::vector<Call>* s_Calls = nullptr;

void RecordFirst(Object* object, void* userData)
{
    s_Calls->push_back({object, userData});
}

// Records the same way as RecordFirst, so a test tells the two apart by the user data pointer and
// not by the function.
void RecordSecond(Object* object, void* userData)
{
    s_Calls->push_back({object, userData});
}

// A receiver that removes itself while it is being called.
void RemoveItself(Object* object, void* userData)
{
    s_Calls->push_back({object, userData});
    // The entry is removed while the manager is still inside the post that called it.
    GetNotificationManager()->RemoveObserver(kOnDestroyedComponent, userData);
}

class Notifications : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelInitialized();
        s_Calls = &m_Calls;
        m_Manager = static_cast<NotificationManager*>(
            CreateObjectOfClass(NotificationManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Manager, nullptr);
        SetManagerInContext(kNotificationManager, m_Manager);
        m_Watched = NewTestObject<TestConcreteThing>();
        m_Other = NewTestObject<TestConcreteThing>();
    }
    void TearDown() override
    {
        DestroySingleObject(m_Other);
        DestroySingleObject(m_Watched);
        DestroySingleObject(m_Manager);
        // Reset after the three objects are gone, so a callback run during their destruction would
        // still find the vector.
        s_Calls = nullptr;
    }

    NotificationManager* m_Manager = nullptr;
    Object* m_Watched = nullptr;
    Object* m_Other = nullptr;
    std::vector<Call> m_Calls;
    // Just the addresses of these two matter, as distinct user data keys; their values are not
    // read.
    int m_First = 0;
    int m_Second = 0;
};
} // namespace

TEST_F(Notifications, PostingCallsTheEarliestReceiverOfTheTargetOnly)
{
    m_Manager->PostNotification(kOnDestroyedComponent, m_Watched);
    EXPECT_TRUE(m_Calls.empty());

    m_Manager->AddObserver(kOnDestroyedComponent, &RecordFirst, &m_First, m_Watched);
    m_Manager->AddObserver(kOnDestroyedComponent, &RecordSecond, &m_Second, m_Watched);
    m_Manager->PostNotification(kOnDestroyedComponent, m_Other);
    EXPECT_TRUE(m_Calls.empty());
    m_Manager->PostNotification(kOnDestroyedComponent, m_Watched);
    // Both receivers match the target, yet one post gives one call, to the receiver added first.
    EXPECT_EQ(m_Calls, (std::vector<Call>{{m_Watched, &m_First}}));
}

TEST_F(Notifications, RemovingByUserDataDropsEveryTargetOfIt)
{
    m_Manager->AddObserver(kOnDestroyedComponent, &RecordFirst, &m_First, m_Watched);
    m_Manager->AddObserver(kOnDestroyedComponent, &RecordFirst, &m_First, m_Other);
    m_Manager->AddObserver(kOnDestroyedComponent, &RecordSecond, &m_Second, m_Watched);

    // One call drops the entries for m_Watched and m_Other together, so the repeated call finds
    // nothing and returns false.
    EXPECT_TRUE(m_Manager->RemoveObserver(kOnDestroyedComponent, &m_First));
    EXPECT_FALSE(m_Manager->RemoveObserver(kOnDestroyedComponent, &m_First));
    m_Manager->PostNotification(kOnDestroyedComponent, m_Other);
    EXPECT_TRUE(m_Calls.empty());
    m_Manager->PostNotification(kOnDestroyedComponent, m_Watched);
    EXPECT_EQ(m_Calls, (std::vector<Call>{{m_Watched, &m_Second}}));

    // A message the manager does not number has no receivers to remove.
    EXPECT_FALSE(m_Manager->RemoveObserver(kOnLayersChanged, &m_Second));
}

TEST_F(Notifications, ANullObjectReachesTheReceiversWithoutTarget)
{
    m_Manager->AddObserver(kOnDestroyedComponent, &RecordFirst, &m_First, m_Watched);
    // A null object does not act as a wildcard: the entry bound to m_Watched stays silent.
    m_Manager->PostNotification(kOnDestroyedComponent, nullptr);
    EXPECT_TRUE(m_Calls.empty());

    m_Manager->AddObserver(kOnDestroyedComponent, &RecordSecond, &m_Second, nullptr);
    m_Manager->PostNotification(kOnDestroyedComponent, nullptr);
    EXPECT_EQ(m_Calls, (std::vector<Call>{{nullptr, &m_Second}}));
}

TEST_F(Notifications, AReceiverMayRemoveItselfWhileCalled)
{
    m_Manager->AddObserver(kOnDestroyedComponent, &RemoveItself, &m_First, m_Watched);
    m_Manager->AddObserver(kOnDestroyedComponent, &RecordSecond, &m_Second, m_Watched);
    m_Manager->PostNotification(kOnDestroyedComponent, m_Watched);
    m_Manager->PostNotification(kOnDestroyedComponent, m_Watched);
    // The first post runs RemoveItself, which takes its own entry out; the second post then finds
    // RecordSecond as the earliest receiver.
    EXPECT_EQ(m_Calls, (std::vector<Call>{{m_Watched, &m_First}, {m_Watched, &m_Second}}));
}
