#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/AsyncOperation.h"

namespace Tovak
{
class Component;
class GameObject;
}

// Device permissions a script asks for, as mask bits (2 is the microphone). Both modes start
// granted here and no grant is withdrawn, so only other bits make a request wait for the user,
// who answers through a dialog object.
class UserAuthorizationManager
{
public:
    // Done once the user has answered.
    class UserAuthorizationManagerOperation : public AsyncOperation
    {
    public:
        explicit UserAuthorizationManagerOperation(UserAuthorizationManager& manager) : m_Manager(manager) {}
        bool IsDone() override { return m_Manager.GetAuthorizationRequest() == 0; }
        float GetProgress() override { return 0.0f; }

    private:
        UserAuthorizationManager& m_Manager;
    };
    // A request that needs no answer.
    class UserAuthorizationManagerErrorOperation : public AsyncOperation
    {
    public:
        bool IsDone() override { return true; }
        float GetProgress() override { return 0.0f; }
    };

    static constexpr int kAllModesGranted = 3;

    UserAuthorizationManager() = default;
    ~UserAuthorizationManager();
    UserAuthorizationManager(const UserAuthorizationManager&) = delete;
    UserAuthorizationManager& operator=(const UserAuthorizationManager&) = delete;

    void Reset();
    // The caller holds the returned reference.
    AsyncOperation* RequestUserAuthorization(int mode);
    bool HasUserAuthorization(int mode) const { return (m_AuthorizationMask & mode) == mode; }
    void ReplyToUserAuthorizationRequest(bool granted);
    // The dialog's script component, made on first use while a request is pending; else null.
    Tovak::Component* GetAuthorizationDialog();

    // The mask of the pending request, 0 when none.
    int GetAuthorizationRequest() const { return m_AuthorizationRequest; }
    int GetAuthorizationMask() const { return m_AuthorizationMask; }
    // The granted modes; tests withdraw one with it.
    void SetAuthorizationMask(int mask) { m_AuthorizationMask = mask; }

private:
    int m_AuthorizationMask = kAllModesGranted;
    int m_AuthorizationRequest = 0;
    UserAuthorizationManagerOperation* m_AuthorizationOperation = nullptr;
    PPtr<Tovak::GameObject> m_AuthorizationDialog;
};

UserAuthorizationManager& GetUserAuthorizationManager();
