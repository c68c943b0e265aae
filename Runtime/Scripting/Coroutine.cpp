/*
 * Runs managed enumerators as coroutines. Starting one creates a native record and steps it at
 * once; CoroutineStep calls MoveNext and Current, ScheduleFromYield turns the yielded object into
 * a wait, and CoroutineContinue steps again when that wait ends. The start, a running step and a
 * pending wait hold a reference each, and the last Release finishes the record. The managed
 * wrapper is not counted: a flag keeps the memory until the wrapper's release, queued by
 * QueueCoroutineReleaseFromScript, is carried out by ReleaseQueuedCoroutines.
 */
#include "Runtime/Scripting/Coroutine.h"

#include "Runtime/Export/WWW.h"
#include "Runtime/Export/WWWDoneCallback.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingClassUtility.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstring>
#include <vector>

namespace
{
constexpr int kResumeAfterUpdateOfNextFrame = kRunDynamicFrameRate | kWaitForNextFrame;

// Searches the class itself first and goes on to a parent only when the class has no instance
// field of its own. The managed wrappers used here keep their native pointer or value in that
// first field.
MonoClassField* FirstInstanceField(MonoClass* klass)
{
    for (MonoClass* current = klass; current != nullptr; current = mono_class_get_parent(current))
    {
        void* iterator = nullptr;
        while (MonoClassField* field = mono_class_get_fields(current, &iterator))
            if ((mono_field_get_flags(field) & 0x10) == 0) // not static
                return field;
    }
    return nullptr;
}

// The field is looked up on the declaring class, not on the object's own class, so a subclass with
// added fields still gives the inherited one. Mono copies as many bytes as the field has, so T
// must have the field's size. Without a field the result is zero or null.
template <class T>
T ReadFirstField(MonoObject* object, MonoClass* declaringClass)
{
    T value{};
    if (MonoClassField* field = FirstInstanceField(declaringClass))
        mono_field_get_value(object, field, &value);
    return value;
}

// Accepts derived classes too. An entry that is null in the record simply matches nothing.
bool IsOfCommonClass(MonoClass* klass, MonoClass* common)
{
    return common != nullptr && klass != nullptr && mono_class_is_assignable_from(common, klass);
}

CommonScriptingClasses* Common()
{
    return GetCommonScriptingClassesPtr();
}

// Each continuation holds a reference; running or cancelling it releases that reference.
void ScheduleContinuation(Coroutine* coroutine, float delay, int mode)
{
    ++coroutine->m_RefCount;
    CallDelayed(&CoroutineContinue, PPtr<Object>(coroutine->m_Behaviour), delay, coroutine, 0.0f,
                &Coroutine::Release, mode);
}

// Either the MoveNext result or Current; false when it threw (logged with the owner as context).
bool Invoke(Coroutine* coroutine, MonoMethod* method, MonoObject*& result)
{
    // Mono hands a managed exception back through this pointer instead of unwinding through the
    // native code.
    MonoObject* exception = nullptr;
    result = mono_runtime_invoke(method, coroutine->m_Enumerator, nullptr, &exception);
    if (exception == nullptr)
        return true;
    // The script may have stopped its own coroutines before it threw; the behaviour is then null
    // and the message has no context object.
    const int context = coroutine->m_Behaviour != nullptr ? coroutine->m_Behaviour->GetInstanceID() : 0;
    LogScriptingException(exception, context, std::string());
    return false;
}

// Both links are cut before the step, because the waiter may start a new wait during it. The
// reference taken by WaitForCoroutine is dropped last, so the waiter's record outlives its own
// step.
void ResumeWaiter(Coroutine* coroutine)
{
    Coroutine* waiter = coroutine->m_Waiter;
    waiter->m_WaitingFor = nullptr;
    coroutine->m_Waiter = nullptr;
    if (waiter->m_Behaviour != nullptr)
        CoroutineStep(waiter);
    Coroutine::Release(waiter);
}

void WaitForCoroutine(Coroutine* coroutine, Coroutine* other)
{
    // A finished coroutine will not wake anybody again, so the caller is stepped right here,
    // inside its current step.
    if (other->m_IsFinished)
    {
        CoroutineContinue(coroutine->m_Behaviour, coroutine);
        return;
    }
    // The refused coroutine takes no reference and gets no continuation, so it does not run again
    // from this yield.
    if (other->m_Waiter != nullptr)
    {
        LogMessage("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait "
                   "for another coroutine!",
                   0, TOVAK_FILE, __LINE__, kLogModeLog, coroutine->m_Behaviour->GetInstanceID());
        return;
    }
    // Links in both directions let either side undo the wait when it ends first. The extra
    // reference stands for the wait itself.
    other->m_Waiter = coroutine;
    coroutine->m_WaitingFor = other;
    ++coroutine->m_RefCount;
}

void WaitForAsyncOperation(Coroutine* coroutine, AsyncOperation* operation)
{
    ++coroutine->m_RefCount;
    if (operation->IsDone())
    {
        // ScheduleContinuation takes a reference of its own, so the one taken above is given back:
        // from 2 the count goes to 3, back to 2 and then to 3 for the delayed call.
        --coroutine->m_RefCount;
        ScheduleContinuation(coroutine, 0.0f, kResumeAfterUpdateOfNextFrame);
        return;
    }
    // An operation has room for one callback. A second coroutine logs the error and goes on in the
    // next frame without waiting for the operation.
    if (operation->HasCoroutineCallback())
    {
        ErrorString("This asynchronous operation is already being yielded from another coroutine. An asynchronous "
                    "operation can only be yielded once.");
        --coroutine->m_RefCount;
        ScheduleContinuation(coroutine, 0.0f, kResumeAfterUpdateOfNextFrame);
        return;
    }
    operation->SetCoroutineCallback(&CoroutineContinue, coroutine->m_Behaviour, coroutine, &Coroutine::Release);
    coroutine->m_AsyncOperation = operation;
    // Keeps the operation alive while the record points to it. Coroutine::Release and
    // StopAllCoroutines hold the matching releases.
    operation->Retain();
}

// What the coroutine yielded decides when it runs again.
void ScheduleFromYield(Coroutine* coroutine, MonoObject* yielded)
{
    CommonScriptingClasses* common = Common();
    MonoClass* klass = yielded != nullptr ? mono_object_get_class(yielded) : nullptr;
    // A plain "yield return null" ends up here and resumes in the next frame, as does any yield
    // while no class record is registered.
    if (klass == nullptr || common == nullptr)
    {
        ScheduleContinuation(coroutine, 0.0f, kResumeAfterUpdateOfNextFrame);
        return;
    }
    if (IsOfCommonClass(klass, common->waitForSeconds))
    {
        const float seconds = ReadFirstField<float>(yielded, common->waitForSeconds);
        ScheduleContinuation(coroutine, seconds, kResumeAfterUpdateOfNextFrame);
        return;
    }
    if (IsOfCommonClass(klass, common->waitForFixedUpdate))
    {
        ScheduleContinuation(coroutine, 0.0f, kRunFixedFrameRate);
        return;
    }
    if (IsOfCommonClass(klass, common->waitForEndOfFrame))
    {
        ScheduleContinuation(coroutine, 0.0f, kEndOfFrame);
        return;
    }
    if (IsOfCommonClass(klass, common->coroutine))
    {
        Coroutine* other = GetCoroutineOfManagedObject(yielded);
        // A wrapper without a native record matches none of the later cases in practice and falls
        // through to the one-frame wait at the end.
        if (other != nullptr)
        {
            WaitForCoroutine(coroutine, other);
            return;
        }
    }
    // A web request resumes through its completion; one without a native request ends the coroutine.
    if (IsOfCommonClass(klass, common->www))
    {
        WWW* request = ReadFirstField<WWW*>(yielded, common->www);
        if (request == nullptr)
            return;
        // This reference belongs to the wait for the request; Coroutine::Release is passed along
        // as the cleanup that drops it.
        ++coroutine->m_RefCount;
        CallWhenWWWIsDone(*request, &CoroutineContinue, coroutine->m_Behaviour, coroutine, &Coroutine::Release);
        return;
    }
    if (IsOfCommonClass(klass, common->asyncOperation))
    {
        auto* operation = ReadFirstField<AsyncOperation*>(yielded, common->asyncOperation);
        if (operation != nullptr)
        {
            WaitForAsyncOperation(coroutine, operation);
            return;
        }
    }
    // Anything not recognised, such as a yielded number or string, waits one frame.
    ScheduleContinuation(coroutine, 0.0f, kResumeAfterUpdateOfNextFrame);
}

// Compares the name of the method that created the enumerator. A coroutine started from a bare
// enumerator has no method and is never matched by name.
bool IsCoroutineContinuation(void* callUserData, void* matchData)
{
    auto* coroutine = static_cast<Coroutine*>(callUserData);
    const char* name = static_cast<const char*>(matchData);
    return coroutine->m_Method != nullptr && std::strcmp(mono_method_get_name(coroutine->m_Method), name) == 0;
}
} // namespace

// The list node carries a pointer back to its record, so walking a behaviour's list yields
// coroutines.
Coroutine::Coroutine() : m_Node(this) {}

// Takes an untyped pointer so that it can serve as the cleanup function of delayed calls, web
// requests and asynchronous operations.
void Coroutine::Release(void* record)
{
    auto* coroutine = static_cast<Coroutine*>(record);
    if (--coroutine->m_RefCount > 0)
        return;
    coroutine->m_IsFinished = true;
    // A waiter still linked here was not resumed, because this coroutine was stopped or threw. It
    // loses the reference of its wait and does not run on. The links are cut first so that its own
    // release does not come back to this record.
    if (Coroutine* waiter = coroutine->m_Waiter)
    {
        coroutine->m_Waiter = nullptr;
        waiter->m_WaitingFor = nullptr;
        Release(waiter);
    }
    if (Coroutine* other = coroutine->m_WaitingFor)
    {
        other->m_Waiter = nullptr;
        coroutine->m_WaitingFor = nullptr;
    }
    coroutine->m_Node.RemoveFromList();
    if (AsyncOperation* operation = coroutine->m_AsyncOperation)
    {
        coroutine->m_AsyncOperation = nullptr;
        // Detaches the callback before giving up the operation, which could otherwise complete
        // later and call back with a record that is gone.
        operation->SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
        operation->Release();
    }
    // Freeing the handle lets the garbage collector reclaim the enumerator.
    if (coroutine->m_EnumeratorHandle != 0)
        GetScriptingHost().FreeHandle(coroutine->m_EnumeratorHandle);
    coroutine->m_EnumeratorHandle = 0;
    coroutine->m_Enumerator = nullptr;
    // With a managed wrapper left, the finished record stays in memory, so that a script yielding
    // the wrapper later still finds m_IsFinished set.
    if (!coroutine->m_IsReferencedByManaged)
        delete coroutine;
}

// While references remain, clearing the flag is enough, since the last Release then deletes the
// record. With none left, Release has already run and the deletion falls to this call.
void Coroutine::ReleaseFromScript(Coroutine* coroutine)
{
    if (coroutine == nullptr || !coroutine->m_IsReferencedByManaged)
        return;
    if (coroutine->m_RefCount > 0)
    {
        coroutine->m_IsReferencedByManaged = false;
        return;
    }
    // The last Release unlinks the node, so a record without references is expected to be out of
    // the list by now.
    if (coroutine->m_Node.IsInList())
    {
        ErrorString("coroutine->m_Node.is_attached()");
        coroutine->m_Node.RemoveFromList();
    }
    delete coroutine;
}

namespace
{
struct CoroutineReleaseQueue
{
    Mutex mutex;
    std::vector<Coroutine*> records;
};

// Kept for the process: a finaliser may still run while the process exits.
CoroutineReleaseQueue& ReleaseQueue()
{
    static CoroutineReleaseQueue* queue = new CoroutineReleaseQueue();
    return *queue;
}
} // namespace

// Mono runs finalisers on a thread of their own, while reference counts and coroutine lists are
// changed here without a lock. The pointer is therefore just stored until ReleaseQueuedCoroutines
// is called.
void QueueCoroutineReleaseFromScript(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    CoroutineReleaseQueue& queue = ReleaseQueue();
    MutexLock lock(queue.mutex);
    queue.records.push_back(coroutine);
}

void ReleaseQueuedCoroutines()
{
    CoroutineReleaseQueue& queue = ReleaseQueue();
    std::vector<Coroutine*> records;
    {
        MutexLock lock(queue.mutex);
        if (queue.records.empty())
            return;
        // Swapping the list out keeps the lock short and the releases outside it. A record queued
        // in the meantime waits for the next call.
        records.swap(queue.records);
    }
    for (Coroutine* coroutine : records)
        Coroutine::ReleaseFromScript(coroutine);
}

void CoroutineStep(Coroutine* coroutine)
{
    // MoveNext runs script code that can stop this very coroutine and drop its other references;
    // this one keeps the record valid until the call returns.
    ++coroutine->m_RefCount;
    MonoObject* moved = nullptr;
    const bool moveSucceeded = Invoke(coroutine, coroutine->m_MoveNext, moved);
    // Read before the release, because the record may be deleted by it. On the first step the
    // start's reference makes this 2, and the step goes on; a value of 1 means nobody else holds
    // the record.
    const int remembered = coroutine->m_RefCount;
    Coroutine::Release(coroutine);
    // Only the step held the record: it was stopped during MoveNext and may be gone now.
    if (remembered == 1)
        return;
    // After an exception nothing is scheduled, so the coroutine ends with its last reference.
    if (!moveSucceeded)
        return;

    // MoveNext returns its bool boxed as an object.
    const bool hasNext = moved != nullptr && *static_cast<bool*>(mono_object_unbox(moved));
    if (!hasNext)
    {
        if (coroutine->m_Waiter != nullptr)
            ResumeWaiter(coroutine);
        return;
    }
    // The record can survive a stop during MoveNext, for instance through the start's reference.
    // The cleared behaviour shows it, and no new wait may be set up.
    if (coroutine->m_Behaviour == nullptr)
        return;

    MonoObject* yielded = nullptr;
    if (!Invoke(coroutine, coroutine->m_Current, yielded))
        return;
    ScheduleFromYield(coroutine, yielded);
}

// The behaviour passed in must be the record's own. After StopAllCoroutines the record has none,
// so a late wake-up is logged instead of stepping the script.
void CoroutineContinue(Object* behaviour, void* record)
{
    auto* coroutine = static_cast<Coroutine*>(record);
    if (coroutine->m_Behaviour != nullptr && static_cast<Object*>(coroutine->m_Behaviour) == behaviour)
        CoroutineStep(coroutine);
    else
        ErrorString("Coroutine continue failure");
}

// A null coroutine, which is what a start returns when nothing is left waiting, gives a null
// wrapper.
MonoObject* CreateManagedCoroutine(Coroutine* coroutine)
{
    CommonScriptingClasses* common = Common();
    if (coroutine == nullptr || common == nullptr || common->coroutine == nullptr)
        return nullptr;
    MonoObject* managed = mono_object_new(mono_domain_get(), common->coroutine);
    if (managed == nullptr)
        return nullptr;
    // The native pointer goes into the same first field that GetCoroutineOfManagedObject reads.
    // Mono expects the address of the value here, hence the pointer to the pointer.
    if (MonoClassField* field = FirstInstanceField(common->coroutine))
        mono_field_set_value(managed, field, &coroutine);
    coroutine->m_IsReferencedByManaged = true;
    return managed;
}

Coroutine* GetCoroutineOfManagedObject(MonoObject* managedCoroutine)
{
    CommonScriptingClasses* common = Common();
    if (managedCoroutine == nullptr || common == nullptr || common->coroutine == nullptr)
        return nullptr;
    return ReadFirstField<Coroutine*>(managedCoroutine, common->coroutine);
}

Coroutine* MonoBehaviour::StartCoroutineFromEnumerator(MonoObject* enumerator, MonoMethod* method)
{
    MonoClass* klass = enumerator != nullptr ? mono_object_get_class(enumerator) : nullptr;
    MonoMethod* moveNext = klass != nullptr ? FindMethodByName(klass, "MoveNext", false) : nullptr;
    // C# iterator classes implement Current explicitly, so the getter's name carries the interface
    // name in front and has to be found by its ending.
    MonoMethod* current = klass != nullptr ? FindInstanceMethodBySuffix(klass, "get_Current") : nullptr;
    if (moveNext == nullptr || current == nullptr)
    {
        const std::string message = method != nullptr
                                        ? FormatString("Coroutine '%s' couldn't be started!", mono_method_get_name(method))
                                        : std::string("Coroutine couldn't be started!");
        LogMessage(message.c_str(), 0, TOVAK_FILE, __LINE__, kLogModeLog, GetInstanceID());
        return nullptr;
    }

    auto* coroutine = new Coroutine();
    coroutine->m_Enumerator = enumerator;
    // The record keeps a raw pointer to the enumerator, which the garbage collector does not see.
    // The pinned handle keeps the object alive and at its address.
    coroutine->m_EnumeratorHandle = GetScriptingHost().CreatePinnedHandle(reinterpret_cast<ScriptingObjectPtr>(enumerator));
    coroutine->m_Method = method;
    coroutine->m_MoveNext = moveNext;
    coroutine->m_Current = current;
    coroutine->m_Behaviour = this;
    coroutine->m_RefCount = 1;
    m_ActiveCoroutines.PushBack(coroutine->m_Node);

    // The script runs up to its first yield before the start returns.
    CoroutineStep(coroutine);
    // After a first "yield return null" the count is 2, one for the start and one for the delayed
    // call, and the record is returned. A count of 1 means nothing is pending; the release then
    // ends the record, and the caller gets null instead of a dead pointer.
    const int remembered = coroutine->m_RefCount;
    Coroutine::Release(coroutine);
    return remembered > 1 ? coroutine : nullptr;
}

void MonoBehaviour::StartCoroutineIfEnumerator(MonoMethod* method, MonoObject* result)
{
    CommonScriptingClasses* common = Common();
    if (method == nullptr || result == nullptr || common == nullptr || common->iEnumerator == nullptr)
        return;
    // The declared return type must be exactly IEnumerator. A method declared to return object is
    // not started, even if the result is an enumerator.
    if (GetMethodReturnClass(method) != common->iEnumerator)
        return;
    StartCoroutineFromEnumerator(result, method);
}

Coroutine* MonoBehaviour::StartCoroutineByName(const char* name, MonoObject* argument)
{
    if (!IsActive())
    {
        ErrorStringObject(FormatString("Coroutine '%s' couldn't be started because the the game object '%s' is "
                                       "inactive!",
                                       name, GetName())
                              .c_str(),
                          GetInstanceID());
        return nullptr;
    }
    MonoMethod* method = FindMethod(name);
    if (method == nullptr)
    {
        ErrorStringObject(FormatString("Coroutine '%s' couldn't be started!", name).c_str(), GetInstanceID());
        return nullptr;
    }
    // Called directly: CallMethodWithArgument would start the coroutine itself.
    MonoObject* enumerator = ScriptingInvokeWithOptionalArgument(nullptr, GetInstance(), method, argument, this);
    if (enumerator == nullptr)
        return nullptr;
    return StartCoroutineFromEnumerator(enumerator, method);
}

MonoObject* MonoBehaviour::StartCoroutineByNameManaged(const char* name, MonoObject* argument)
{
    return CreateManagedCoroutine(StartCoroutineByName(name, argument));
}

MonoObject* MonoBehaviour::StartCoroutineManaged(MonoObject* enumerator)
{
    if (!IsActive())
    {
        ErrorStringObject(
            FormatString("Coroutine couldn't be started because the the game object '%s' is inactive!", GetName())
                .c_str(),
            GetInstanceID());
        return nullptr;
    }
    // No method is passed on, so StopCoroutineByName cannot match a coroutine started this way.
    return CreateManagedCoroutine(StartCoroutineFromEnumerator(enumerator, nullptr));
}

// Works through the pending delayed calls: cancelling one runs Coroutine::Release as its cleanup,
// which ends the record if that was its last reference. The matcher just reads the name, so
// casting away const changes nothing.
void MonoBehaviour::StopCoroutineByName(const char* name)
{
    DelayedCallManager* delayed = GetDelayedCallManagerPtr();
    if (delayed == nullptr || name == nullptr)
        return;
    delayed->CancelCallDelayed(GetInstanceID(), &CoroutineContinue, &IsCoroutineContinuation,
                               const_cast<char*>(name));
}

void MonoBehaviour::StopAllCoroutines()
{
    if (m_ActiveCoroutines.IsEmpty())
        return;
    // Cancelling a continuation releases its reference and can delete the record.
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->CancelCallDelayedPair(GetInstanceID(), &CoroutineContinue, &PollWWWDone);

    // The loop below unlinks nodes and can delete records, which would break a walk over the list
    // itself, so the pointers are copied first.
    std::vector<Coroutine*> remaining;
    for (Coroutine* coroutine : m_ActiveCoroutines)
        remaining.push_back(coroutine);
    for (Coroutine* coroutine : remaining)
    {
        coroutine->m_Node.RemoveFromList();
        // Marks the record as stopped for a step that may be running further up the call stack;
        // CoroutineStep tests this after MoveNext returns.
        coroutine->m_Behaviour = nullptr;
        if (Coroutine* other = coroutine->m_WaitingFor)
        {
            other->m_Waiter = nullptr;
            coroutine->m_WaitingFor = nullptr;
            // Comes last in this branch because it can delete the record.
            Coroutine::Release(coroutine);
        }
        else if (AsyncOperation* operation = coroutine->m_AsyncOperation)
        {
            // Dropping the completion runs its cleanup, which releases the wait's reference.
            coroutine->m_AsyncOperation = nullptr;
            // The record's pointer is cleared beforehand so that the Release run by this call
            // leaves the operation alone. The record may be gone afterwards, so the last line uses
            // the local pointer to return the reference taken by Retain.
            operation->CancelCoroutine();
            operation->Release();
        }
    }
}
