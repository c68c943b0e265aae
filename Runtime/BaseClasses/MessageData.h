#pragma once

#include <cstdint>
#include <cstring>

class Object;

// Pseudo class IDs of message data that is not an engine object.
enum MessageDataType
{
    kMessageDataNone = 0,
    kMessageDataInt = 100000,
    kMessageDataBool = 100001,
    kMessageDataFloat = 100002,
    kMessageDataManagedObject = 100003,
    kMessageDataCollision = 100004,
};

// The argument of every engine message: a type (none, a class ID or a pseudo class ID) and a
// value. The value is pointer-wide so that an object pointer survives on 64-bit hosts.
struct MessageData
{
    int type = kMessageDataNone;
    intptr_t value = 0;

    MessageData() = default;

    static MessageData Int(int v)
    {
        MessageData data;
        data.type = kMessageDataInt;
        data.value = v;
        return data;
    }
    static MessageData Bool(bool v)
    {
        MessageData data;
        data.type = kMessageDataBool;
        data.value = v ? 1 : 0;
        return data;
    }
    static MessageData Float(float v)
    {
        MessageData data;
        data.type = kMessageDataFloat;
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof(bits));
        data.value = static_cast<intptr_t>(bits);
        return data;
    }
    // An object of class classID, or a managed object or collision record (their pseudo IDs).
    static MessageData Pointer(const void* pointer, int classID)
    {
        MessageData data;
        data.type = classID;
        data.value = reinterpret_cast<intptr_t>(pointer);
        return data;
    }

    int GetInt() const { return static_cast<int>(value); }
    bool GetBool() const { return value != 0; }
    float GetFloat() const
    {
        const uint32_t bits = static_cast<uint32_t>(value);
        float v;
        std::memcpy(&v, &bits, sizeof(v));
        return v;
    }
    void* GetPointer() const { return reinterpret_cast<void*>(value); }
    Object* GetObject() const { return static_cast<Object*>(GetPointer()); }
};
