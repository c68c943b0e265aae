#pragma once

#include "Runtime/Scripting/ScriptingHost.h"
#include "Runtime/Utilities/LinkedList.h"

#include <mono/metadata/object.h>

class AsyncOperation;
class MonoBehaviour;
class Object;

// One running coroutine of a behaviour: a managed enumerator stepped through MoveNext and
// Current, resumed through delayed calls according to what it yielded. The record lives while
// anything references it (the start call, a running step, each pending continuation, a wait on
// another coroutine) or a managed Coroutine object refers to it. Main thread only.
struct Coroutine
{
    Coroutine();
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;

    MonoObject* m_Enumerator = nullptr;
    ScriptingGCHandle m_EnumeratorHandle = 0;
    // The script method that made the enumerator; null when started from an enumerator object.
    MonoMethod* m_Method = nullptr;
    MonoMethod* m_MoveNext = nullptr;
    MonoMethod* m_Current = nullptr;
    // Null once stopped.
    MonoBehaviour* m_Behaviour = nullptr;
    int m_RefCount = 0;
    bool m_IsReferencedByManaged = false;
    bool m_IsFinished = false;
    Coroutine* m_Waiter = nullptr;
    Coroutine* m_WaitingFor = nullptr;
    AsyncOperation* m_AsyncOperation = nullptr;
    LinkedListElement<Coroutine> m_Node;

    // The continuation's cleanup: drops one reference; at none the record is finished, its links
    // are cut and, unless a managed Coroutine object still refers to it, it is deleted.
    static void Release(void* coroutine);
    // The managed Coroutine object was finalized: with no reference left the record goes now,
    // otherwise the last Release deletes it. Main thread only.
    static void ReleaseFromScript(Coroutine* coroutine);
};

// Managed Coroutine objects are finalized on the runtime's finaliser thread, while the main
// thread walks and frees the records: that thread only queues the record (any thread), and the
// player loop releases the queue once per frame on the main thread.
void QueueCoroutineReleaseFromScript(Coroutine* coroutine);
void ReleaseQueuedCoroutines();

// One step: MoveNext, then the resume point from the yielded value.
void CoroutineStep(Coroutine* coroutine);
// A continuation's callback: steps the coroutine when the behaviour still owns it.
void CoroutineContinue(Object* behaviour, void* coroutine);
// A managed Coroutine object for the record (null for null).
MonoObject* CreateManagedCoroutine(Coroutine* coroutine);
// The record a managed Coroutine object stands for, or null.
Coroutine* GetCoroutineOfManagedObject(MonoObject* managedCoroutine);
