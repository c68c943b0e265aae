/*
 * Carries messages from native code to script methods. Post appends records under the mutex from
 * whatever thread calls it; a dispatch swaps the whole list out under the same mutex and then
 * delivers the records one after another without it. Delivery finds the active transform by path,
 * turns the typed argument into a managed object and sends it to the named method on the
 * transform's game object. A missing object or receiver is logged, and delivery goes on with the
 * next record.
 */
#include "PlatformDependent/iPhonePlayer/PluginMessageQueue.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/LogAssert.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>

#include <utility>

namespace
{
// The argument itself is level 1.
constexpr int kMaximumArgumentDepth = 10;

// Falls back to Mono's own accessor, so integers can be boxed even while the table of common
// classes or its entry is null.
MonoClass* Int32Class()
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    return common != nullptr && common->int32 != nullptr ? common->int32 : mono_get_int32_class();
}

MonoClass* SingleClass()
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    return common != nullptr && common->floatSingle != nullptr ? common->floatSingle : mono_get_single_class();
}

// The depth travels with the call instead of living in a counter, so an early return can never
// leave it raised for the messages that follow.
MonoObject* BuildArgumentAtDepth(const PluginMessageArgument& argument, int depth)
{
    // Depth 10 is still built and depth 11 gives null, which bounds the recursion however deeply
    // the arrays nest.
    if (depth > kMaximumArgumentDepth)
        return nullptr;
    MonoDomain* domain = mono_domain_get();
    switch (argument.kind)
    {
    case PluginMessageArgument::kInteger: {
        int value = argument.intValue;
        // Boxing copies the value out of the address, so a local is enough.
        return mono_value_box(domain, Int32Class(), &value);
    }
    case PluginMessageArgument::kFloat: {
        float value = argument.floatValue;
        return mono_value_box(domain, SingleClass(), &value);
    }
    case PluginMessageArgument::kString:
        return reinterpret_cast<MonoObject*>(NewScriptingStringOrEmpty(argument.stringValue.c_str()));
    case PluginMessageArgument::kArray: {
        MonoArray* array = mono_array_new(domain, mono_get_object_class(), argument.array.size());
        if (array == nullptr)
            return nullptr;
        // An element that cannot be built is stored as null, so the later ones keep their indices.
        // Storing a reference through mono_array_setref also tells the garbage collector about it.
        for (size_t i = 0; i < argument.array.size(); ++i)
            mono_array_setref(array, i, BuildArgumentAtDepth(argument.array[i], depth + 1));
        return reinterpret_cast<MonoObject*>(array);
    }
    default:
        return nullptr;
    }
}

void Deliver(const PluginMessageRecord& record)
{
    Transform* transform = FindActiveTransformWithPath(record.objectName.c_str());
    if (transform == nullptr)
    {
        ConsolePrintf("SendMessage: object %s not found!\n", record.objectName.c_str());
        return;
    }
    // Built only once the target is found, so a message to a missing object allocates nothing
    // managed.
    MonoObject* argument = BuildSendMessageArgument(record.argument);
    Tovak::GameObject* gameObject = transform->GetGameObject();
    if (gameObject == nullptr ||
        !SendScriptMessageToGameObject(*gameObject, record.methodName.c_str(), argument))
        ConsolePrintf("SendMessage: object %s does not have receiver for function %s!\n", record.objectName.c_str(),
                      record.methodName.c_str());
}
} // namespace

void PluginMessageQueue::Post(PluginMessageRecord record)
{
    MutexLock lock(m_Mutex);
    m_Records.push_back(std::move(record));
}

int PluginMessageQueue::GetCount()
{
    MutexLock lock(m_Mutex);
    return static_cast<int>(m_Records.size());
}

std::vector<PluginMessageRecord> PluginMessageQueue::TakeAll()
{
    std::vector<PluginMessageRecord> taken;
    MutexLock lock(m_Mutex);
    // Exchanging with an empty vector copies no record, which keeps the time under the lock short.
    taken.swap(m_Records);
    return taken;
}

PluginMessageQueue& GetSendMessageQueue()
{
    static PluginMessageQueue* queue = new PluginMessageQueue();
    return *queue;
}

void DispatchQueuedSendMessages(PluginMessageQueue& queue)
{
    // Scripts run outside the lock and walk a list nobody else appends to; the records, their
    // strings and nested arrays go when the taken list does.
    const std::vector<PluginMessageRecord> records = queue.TakeAll();
    for (const PluginMessageRecord& record : records)
        Deliver(record);
}

void DispatchQueuedSendMessages()
{
    DispatchQueuedSendMessages(GetSendMessageQueue());
}

MonoObject* BuildSendMessageArgument(const PluginMessageArgument& argument)
{
    return BuildArgumentAtDepth(argument, 1);
}
