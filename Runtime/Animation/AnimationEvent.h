#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <string>

class AnimationState;
namespace Tovak
{
class Component;
}

// A script function to call when a playing clip passes time, with one optional argument.
struct AnimationEvent
{
    float time = 0.0f;
    std::string functionName;
    std::string data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    int intParameter = 0;
    // Stored and serialized; delivery does not consult it.
    int messageOptions = 0;
    // Set only while the event is delivered to a handler that takes the event itself.
    AnimationState* stateSender = nullptr;

    // Delivers the event to every script behaviour of the component's game object that has a
    // method named functionName; false (nothing delivered) when the game object is inactive.
    static bool Fire(const AnimationEvent& event, AnimationState* state, Tovak::Component& component);

    static const char* GetTypeString() { return "AnimationEvent"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
        transfer.Transfer(data, "data");
        transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
        transfer.Transfer(floatParameter, "floatParameter");
        transfer.Transfer(intParameter, "intParameter");
        transfer.Transfer(messageOptions, "messageOptions");
    }
};
