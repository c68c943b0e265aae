/*
 * Takes UserAuthorizationManager through requests, its dialog and the replies. Modes are bit
 * masks: a request whose bits are already granted completes at once, and another stays pending
 * until a reply grants or refuses it. One request can be pending at a time, and the dialog object
 * exists only during that time. The caller releases each operation it is handed, whether or not it
 * had to wait.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/UserAuthorizationManager.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestObjects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Resumes and cleanups are counted apart, so a test can demand exactly one of each.
struct Completion
{
    int resumed = 0;
    int cleanups = 0;
};

void ResumeAuthorization(Object*, void* userData)
{
    ++static_cast<Completion*>(userData)->resumed;
}

void CleanupAuthorization(void* userData)
{
    ++static_cast<Completion*>(userData)->cleanups;
}

TEST(UserAuthorization, GrantedModesCompleteAtOnce)
{
    EnsureObjectModelInitialized();
    UserAuthorizationManager manager;
    manager.Reset();
    // The granted mask is 3 after Reset, so 1, 2 and 3 all lie within it, while 4 does not.
    for (int mode : {1, 2, 3})
        EXPECT_TRUE(manager.HasUserAuthorization(mode)) << mode;
    EXPECT_FALSE(manager.HasUserAuthorization(4));
    AsyncOperation* operation = manager.RequestUserAuthorization(2);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(manager.GetAuthorizationRequest(), 0);
    EXPECT_EQ(manager.GetAuthorizationDialog(), nullptr);
    operation->Release();
}

TEST(UserAuthorization, PendingRequestAndReplies)
{
    EnsureObjectModelInitialized();
    struct Case
    {
        bool granted;
        int maskAfter;
    };
    // Mode 5 is 4 plus the already granted 1, so it has to wait for bit 4. A refusal leaves the
    // mask at 3; a grant makes it 3 | 5 = 7.
    for (Case c : {Case{false, 3}, Case{true, 7}})
    {
        UserAuthorizationManager manager;
        AsyncOperation* operation = manager.RequestUserAuthorization(5);
        EXPECT_FALSE(operation->IsDone());
        EXPECT_EQ(manager.GetAuthorizationRequest(), 5);
        Completion completion;
        TestConcreteThing* waiter = NewTestObject<TestConcreteThing>();
        operation->SetCoroutineCallback(&ResumeAuthorization, waiter, &completion, &CleanupAuthorization);

        {
            LogCapture log;
            // A request made while another is pending returns an operation that is already done,
            // and request 5 stays in place. It holds a reference of its own to release.
            AsyncOperation* second = manager.RequestUserAuthorization(4);
            EXPECT_TRUE(second->IsDone());
            EXPECT_EQ(log.Count("A RequestUserAuthorization is already pending."), 1u);
            EXPECT_EQ(manager.GetAuthorizationRequest(), 5);
            second->Release();
        }

        manager.ReplyToUserAuthorizationRequest(c.granted);
        EXPECT_TRUE(operation->IsDone());
        EXPECT_EQ(manager.GetAuthorizationMask(), c.maskAfter);
        // A refusal resumes the waiting coroutine just as a grant does, and the cleanup runs once
        // in both cases.
        EXPECT_EQ(completion.resumed, 1);
        EXPECT_EQ(completion.cleanups, 1);
        EXPECT_EQ(manager.GetAuthorizationRequest(), 0);
        EXPECT_EQ(manager.GetAuthorizationDialog(), nullptr);
        // The manager let go of its reference; the caller's remains.
        EXPECT_EQ(operation->GetReferenceCount(), 1);
        operation->Release();
        DestroySingleObject(waiter);
    }
}
} // namespace

namespace
{
// The dialog is recognised by its traits, an empty name and hide flags of exactly 1, so other game
// objects in the process are not counted.
std::vector<Tovak::GameObject*> HiddenUnnamedGameObjects()
{
    std::vector<Object*> objects;
    Object::FindAllDerivedObjectPointers(Tovak::GameObject::GetClassIDStatic(), &objects, false);
    std::vector<Tovak::GameObject*> found;
    for (Object* object : objects)
        if (std::string(object->GetName()).empty() && object->GetHideFlags() == 1)
            found.push_back(static_cast<Tovak::GameObject*>(object));
    return found;
}

// Asking for the dialog twice must yield a single object, and the reply must remove it.
TEST(UserAuthorization, DialogExistsOnlyWhileARequestIsPending)
{
    EnsureObjectModelInitialized();
    UserAuthorizationManager manager;
    AsyncOperation* operation = manager.RequestUserAuthorization(8);
    LogCapture log;
    manager.GetAuthorizationDialog();
    manager.GetAuthorizationDialog();
    std::vector<Tovak::GameObject*> dialogs = HiddenUnnamedGameObjects();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_NE(dialogs[0]->QueryComponentByClassID(Transform::GetClassIDStatic()), nullptr);
    manager.ReplyToUserAuthorizationRequest(true);
    EXPECT_TRUE(HiddenUnnamedGameObjects().empty());
    // 8 | 3 is 11: the newly granted bit has to be held together with the two from the start.
    EXPECT_TRUE(manager.HasUserAuthorization(8 | 3));
    operation->Release();
}
} // namespace
