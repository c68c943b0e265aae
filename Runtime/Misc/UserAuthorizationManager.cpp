/*
 * Runs one permission request at a time and lets a script wait for the answer.
 * RequestUserAuthorization stores the mode bits and an operation, GetAuthorizationDialog builds
 * the dialog on demand, and ReplyToUserAuthorizationRequest merges a grant, removes the dialog and
 * resumes the waiting coroutine. A request mask of 0 means none is pending, and the waiting
 * operation reads its done state from that field.
 */
#include "Runtime/Misc/UserAuthorizationManager.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr int kMonoBehaviourClassID = 114;
constexpr int kDialogHideFlags = 1;
constexpr const char* kDialogScript = "UserAuthorizationDialog";
// The dialog adds itself by class name and makes its skin by class name.
constexpr const char* kDialogScripts[] = {kDialogScript, "GUISkin"};

// Those scripts ship in the default resources, which no scene lists: make them known to the
// script lookup by class name before the dialog is added.
void RegisterBuiltinDialogScripts()
{
    for (const char* name : kDialogScripts)
        if (Object* script = GetDefaultResourceManager().GetResource(MonoScript::GetClassIDStatic(), name))
            MonoScriptCache::Register(*static_cast<MonoScript*>(script));
}
} // namespace

UserAuthorizationManager::~UserAuthorizationManager()
{
    if (m_AuthorizationOperation != nullptr)
        m_AuthorizationOperation->Release();
}

void UserAuthorizationManager::Reset()
{
    m_AuthorizationMask = kAllModesGranted;
    m_AuthorizationRequest = 0;
    if (m_AuthorizationOperation != nullptr)
        m_AuthorizationOperation->Release();
    m_AuthorizationOperation = nullptr;
}

AsyncOperation* UserAuthorizationManager::RequestUserAuthorization(int mode)
{
    if (m_AuthorizationRequest != 0)
    {
        ErrorString("A RequestUserAuthorization is already pending.");
        return new UserAuthorizationManagerErrorOperation();
    }
    // Every bit of the mode must be granted: with mask 3, mode 2 gets an already finished
    // operation, while mode 4 goes on to wait.
    if (HasUserAuthorization(mode))
        return new UserAuthorizationManagerErrorOperation();
    m_AuthorizationRequest = mode;
    m_AuthorizationOperation = new UserAuthorizationManagerOperation(*this);
    // The manager's own reference, beside the caller's; the reply, Reset or the destructor gives
    // it up.
    m_AuthorizationOperation->Retain();
    return m_AuthorizationOperation;
}

void UserAuthorizationManager::ReplyToUserAuthorizationRequest(bool granted)
{
    // Must come before the request is cleared: mask 3 and request 4 give 7.
    if (granted)
        m_AuthorizationMask |= m_AuthorizationRequest;
    m_AuthorizationRequest = 0;
    if (Tovak::GameObject* dialog = m_AuthorizationDialog)
        DestroyObjectImmediate(dialog);
    m_AuthorizationDialog = nullptr;
    if (m_AuthorizationOperation != nullptr)
    {
        UserAuthorizationManagerOperation* operation = m_AuthorizationOperation;
        // Cleared before the coroutine resumes, because the script may make a new request at once
        // and its operation must not be overwritten; the local pointer keeps the old one for the
        // release.
        m_AuthorizationOperation = nullptr;
        operation->InvokeCoroutine();
        operation->Release();
    }
}

Tovak::Component* UserAuthorizationManager::GetAuthorizationDialog()
{
    if (m_AuthorizationRequest == 0)
        return nullptr;
    Tovak::GameObject* dialog = m_AuthorizationDialog;
    if (dialog == nullptr)
    {
        RegisterBuiltinDialogScripts();
        dialog = CreateGameObject("", "Transform", kDialogScript, nullptr);
        // A failed creation is not stored, so the next call tries again.
        if (dialog == nullptr)
            return nullptr;
        dialog->SetHideFlags(kDialogHideFlags);
        m_AuthorizationDialog = dialog;
    }
    return dialog->QueryComponentByClassID(kMonoBehaviourClassID);
}

UserAuthorizationManager& GetUserAuthorizationManager()
{
    static UserAuthorizationManager manager;
    return manager;
}
