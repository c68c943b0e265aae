/*
 * Delivers one animation event to the scripts on a game object by calling the method it names on
 * the script components that have it. Fire works from a local copy of the event: for each
 * component it classifies the method's parameter list, fills a one-slot argument array with the
 * matching data and invokes the method. A handler that takes the event itself gets a managed
 * object pointing at the local copy, and that link is cut as soon as the call returns.
 */
#include "Runtime/Animation/AnimationEvent.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
constexpr int kMonoBehaviourClassID = 114;

// The managed event's fields, found by name so that no layout is assumed.
void SetEventFields(MonoObject* managed, const AnimationEvent* record, int source)
{
    MonoClass* klass = mono_object_get_class(managed);
    if (MonoClassField* pointer = mono_class_get_field_from_name(klass, "m_Ptr"))
    {
        // Mono reads a value-type field from the address it is given, so the pointer goes into a
        // local and its address is passed. A null record writes a null pointer, which is how Fire
        // detaches the managed event.
        void* value = const_cast<AnimationEvent*>(record);
        mono_field_set_value(managed, pointer, &value);
    }
    if (MonoClassField* sourceField = mono_class_get_field_from_name(klass, "m_Source"))
        mono_field_set_value(managed, sourceField, &source);
}

enum ArgumentKind
{
    kArgumentNone,
    kArgumentInt,
    kArgumentFloat,
    kArgumentString,
    kArgumentEvent,
    kArgumentObject,
    kArgumentInvalid,
};

// Chooses how a handler's argument is passed from its parameter count and type: (int) gives
// kArgumentInt, (int, float) gives kArgumentInvalid, and a method without a signature counts as
// having no parameters.
ArgumentKind ArgumentKindOf(MonoMethod* method, const CommonScriptingClasses& common)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    const uint32_t count = signature != nullptr ? mono_signature_get_param_count(signature) : 0;
    if (count == 0)
        return kArgumentNone;
    if (count > 1)
        return kArgumentInvalid;
    void* iterator = nullptr;
    MonoType* type = mono_signature_get_params(signature, &iterator);
    MonoClass* parameter = type != nullptr ? mono_class_from_mono_type(type) : nullptr;
    if (parameter == nullptr)
        return kArgumentInvalid;
    if (parameter == common.int32 || mono_class_is_enum(parameter))
        return kArgumentInt;
    if (parameter == common.floatSingle)
        return kArgumentFloat;
    if (parameter == common.string)
        return kArgumentString;
    if (common.animationEvent != nullptr && parameter == common.animationEvent)
        return kArgumentEvent;
    if (common.object != nullptr && mono_class_is_subclass_of(parameter, common.object, 0))
        return kArgumentObject;
    return kArgumentInvalid;
}
} // namespace

bool AnimationEvent::Fire(const AnimationEvent& event, AnimationState* state, Tovak::Component& component)
{
    Tovak::GameObject* gameObject = component.GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActive())
        return false;
    // Without the scripting classes no argument can be classified, so nothing is called. The
    // result is still true: it tells that the object was active, not that a handler ran.
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common == nullptr)
        return true;

    // Handlers may add events to the clip (moving its records) or components to the object:
    // deliver from a copy and walk the components by index, re-reading their count.
    AnimationEvent delivered = event;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        // The static_cast below relies on this class ID test.
        if (gameObject->GetComponentClassIDAtIndex(i) != kMonoBehaviourClassID)
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(gameObject->GetComponentPtrAtIndex(i));
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
            continue;
        MonoMethod* method = behaviour->FindMethod(delivered.functionName.c_str());
        if (method == nullptr)
            continue;

        // Value types are passed by address and reference types as the object pointer itself,
        // hence these locals. They are refilled for each component.
        int intValue = delivered.intParameter;
        float floatValue = delivered.floatParameter;
        void* arguments[1] = {nullptr};
        MonoObject* managedEvent = nullptr;
        const ArgumentKind kind = ArgumentKindOf(method, *common);
        switch (kind)
        {
        case kArgumentNone:
            break;
        case kArgumentInt:
            arguments[0] = &intValue;
            break;
        case kArgumentFloat:
            arguments[0] = &floatValue;
            break;
        case kArgumentString:
            arguments[0] = CreateScriptingStringFromStd(delivered.data);
            break;
        case kArgumentEvent:
            managedEvent = mono_object_new(mono_domain_get(), common->animationEvent);
            SetEventFields(managedEvent, &delivered, 0);
            // The managed event holds the address of the copy, so setting the sender after
            // SetEventFields still reaches the handler.
            delivered.stateSender = state;
            arguments[0] = managedEvent;
            break;
        case kArgumentObject:
            arguments[0] = GetScriptingWrapperForInstanceID(delivered.objectReferenceParameter.GetInstanceID());
            break;
        case kArgumentInvalid:
        {
            MonoClass* klass = behaviour->GetClass();
            ErrorStringObject(FormatString("Failed to call AnimationEvent %s of class %s.\nThe function must have either "
                                           "0 or 1 parameters and the parameter can only be: string, float, int, enum, "
                                           "Object and AnimationEvent.",
                                           delivered.functionName.c_str(),
                                           klass != nullptr ? mono_class_get_name(klass) : "")
                                  .c_str(),
                              behaviour->GetInstanceID());
            // Moves on to the next component, so one unsupported signature does not keep other
            // scripts from getting the event.
            continue;
        }
        }
        // Logs a managed exception and starts a returned enumerator as a coroutine.
        behaviour->InvokeMethodWithArgs(method, kind == kArgumentNone ? nullptr : arguments);
        // A script may keep the managed event after the call, but the copy it points at dies when
        // Fire returns, so the pointer is cleared here.
        if (managedEvent != nullptr)
        {
            delivered.stateSender = nullptr;
            SetEventFields(managedEvent, nullptr, 0);
        }
        // The object may have been deactivated or destroyed by the handler.
        gameObject = component.GetGameObject();
        if (gameObject == nullptr)
            break;
    }
    return true;
}
