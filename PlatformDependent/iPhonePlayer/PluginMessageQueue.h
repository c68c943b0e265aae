#pragma once

#include "Runtime/Threads/Mutex.h"

#include <mono/metadata/object.h>

#include <string>
#include <vector>

// One typed argument of a plug-in message; it becomes a managed value only when delivered.
struct PluginMessageArgument
{
    enum Kind
    {
        kNone = 0,
        kInteger = 2,
        kFloat = 3,
        kString = 4,
        kArray = 5,
    };

    // Any value but the four kinds above means no argument.
    int kind = kNone;
    int intValue = 0;
    float floatValue = 0.0f;
    std::string stringValue;
    std::vector<PluginMessageArgument> array;
};

// A request to call a script method on a game object found by name or path.
struct PluginMessageRecord
{
    std::string objectName;
    std::string methodName;
    PluginMessageArgument argument;
};

// Messages from native plug-ins to scripts; plug-ins may post from any thread, the player loop
// drains it on the main thread once per frame.
class PluginMessageQueue
{
public:
    PluginMessageQueue() = default;
    PluginMessageQueue(const PluginMessageQueue&) = delete;
    PluginMessageQueue& operator=(const PluginMessageQueue&) = delete;

    void Post(PluginMessageRecord record);
    int GetCount();

    // Takes everything posted so far, in posting order, leaving the queue empty. The lock is held
    // only for the exchange, so producers never wait for script code.
    std::vector<PluginMessageRecord> TakeAll();

private:
    Mutex m_Mutex;
    std::vector<PluginMessageRecord> m_Records;
};

// The process's queue, made on first use and never destroyed.
PluginMessageQueue& GetSendMessageQueue();

// Delivers everything queued before the call, in posting order, to the script components of
// the named active game objects, then frees it. Messages posted while it delivers (by a
// receiver, or by another thread) wait for the next drain.
void DispatchQueuedSendMessages(PluginMessageQueue& queue);
// The player loop's step: the process's queue.
void DispatchQueuedSendMessages();

// Kind 2 a boxed Int32, 3 a boxed Single, 4 a managed string (empty, never null), 5 a
// System.Object array built element by element; anything else null. Arrays nest up to ten
// levels counting the argument itself; elements deeper than that arrive as null.
MonoObject* BuildSendMessageArgument(const PluginMessageArgument& argument);
