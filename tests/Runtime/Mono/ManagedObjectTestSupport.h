#pragma once

// A player-like scripting world for the Object, Component and GameObject bindings: the runtime
// started as the player starts it, the engine assembly loaded by a MonoManager (class table,
// common classes, wrapper layout), the engine's and the test classes registered, behaviour lists,
// a time manager and a delayed-call manager. For a fresh process only.

#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/object.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoGCUnsafeRegion.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "tests/Runtime/BaseClasses/GameObjectTestSupport.h"
#include "tests/Runtime/GameCode/BehaviourTestSupport.h"
#include "tests/Runtime/Mono/ManagedFixture.h"
#include "tests/TestSupport/ManagedPins.h"

namespace ManagedObjectTest
{
inline double StoppedClock()
{
    return 0.0;
}

inline void RegisterTestBehaviourClass()
{
    RegisterClassAfterBase<TestBehaviour>(&RegisterBehaviourClass, false);
}

// What a managed call gave: its result, or the class and message of what it raised.
struct Outcome
{
    MonoObject* result = nullptr;
    std::string raised;
    std::string message;

    bool Raised() const { return !raised.empty(); }
    bool Bool() const { return result != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(result)) != 0; }
    int Int() const { return result != nullptr ? *static_cast<int*>(mono_object_unbox(result)) : 0; }
    std::string String() const
    {
        if (result == nullptr)
            return "<null>";
        char* utf8 = mono_string_to_utf8(reinterpret_cast<MonoString*>(result));
        std::string text = utf8;
        mono_free(utf8);
        return text;
    }
    MonoArray* Array() const { return reinterpret_cast<MonoArray*>(result); }
};

// Calls a managed member of the image by its full description; what it returned or raised.
inline Outcome CallManaged(MonoImage* image, const std::string& description, MonoObject* self,
                           std::vector<void*> arguments = {})
{
    Outcome outcome;
    MonoMethod* method = nullptr;
    // The lookup loads classes under the runtime's locks without leaving the GC-safe state.
    if (MonoGCUnsafeRegion region; MonoMethodDesc* desc = mono_method_desc_new(description.c_str(), true))
    {
        method = mono_method_desc_search_in_image(desc, image);
        mono_method_desc_free(desc);
    }
    if (method == nullptr)
    {
        ADD_FAILURE() << "no managed member " << description;
        outcome.raised = "<missing>";
        return outcome;
    }
    MonoObject* exception = nullptr;
    outcome.result = mono_runtime_invoke(method, self, arguments.empty() ? nullptr : arguments.data(), &exception);
    if (exception != nullptr)
    {
        outcome.result = nullptr;
        MonoClass* klass = mono_object_get_class(exception);
        outcome.raised = std::string(mono_class_get_namespace(klass)) + "." + mono_class_get_name(klass);
        MonoProperty* property = mono_class_get_property_from_name(klass, "Message");
        MonoObject* text =
            property != nullptr ? mono_property_get_value(property, exception, nullptr, nullptr) : nullptr;
        Outcome message;
        message.result = text;
        outcome.message = message.String();
    }
    return outcome;
}

class World
{
public:
    World()
    {
        // The player's class list follows when the scripting world starts.
        RegisterClassCallbacks(211, &RegisterTestAbstractThingClass, nullptr, nullptr);
        RegisterClassCallbacks(212, &RegisterTestConcreteThingClass, nullptr, nullptr);
        RegisterClassCallbacks(215, &RegisterTestNamedAssetClass, nullptr, nullptr);
        RegisterClassCallbacks(216, &RegisterTestBehaviourClass, nullptr, nullptr);
        RegisterClassCallbacks(217, &RegisterTestComponentClass, nullptr, nullptr);
        RegisterClassCallbacks(218, &RegisterTestDerivedComponentClass, nullptr, nullptr);
        RegisterClassCallbacks(219, &RegisterTestOtherComponentClass, nullptr, nullptr);
        m_Scripting = std::make_unique<ManagedFixture::PlayerScripting>();
        if (!m_Scripting->Started())
            return;
        m_Scripting->InstallEngine();
        m_Scripting->Manager().SetAssemblyNames({"TovakEngine.dll"});
        m_Scripting->Manager().AfterLoad(0);
        m_Engine = m_Scripting->Manager().GetEngineImage();
        GetMessageHandler().InitializeMessageIdentifiers();
        RegisterDefaultTagsAndLayerMasks();
        InitializeMessageHandlers();
        Transform::InitializeClass();
        CreateBehaviourManagers();
        m_Time = NewTestObject<TimeManager>();
        m_Time->SetClockFunction(&StoppedClock);
        m_Time->ResetTime();
        SetManagerInContext(kTimeManager, m_Time);
        m_DelayedCalls = NewTestObject<DelayedCallManager>();
        SetManagerInContext(kDelayedCallManager, m_DelayedCalls);
    }

    bool Ready() const { return m_Engine != nullptr && m_DelayedCalls != nullptr; }
    MonoDomain* Domain() const { return mono_domain_get(); }
    MonoClass* EngineClass(const char* name) const { return mono_class_from_name(m_Engine, "TovakEngine", name); }
    MonoReflectionType* TypeOf(MonoClass* klass) const
    {
        return mono_type_get_object(Domain(), mono_class_get_type(klass));
    }
    MonoReflectionType* EngineType(const char* name) const { return TypeOf(EngineClass(name)); }
    MonoString* String(const char* text) const { return mono_string_new(Domain(), text); }

    // An active game object with a Transform, below parent when given.
    GameObject* MakeGameObject(const char* name, GameObject* parent = nullptr)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        if (parent != nullptr)
            GetTransformOf(*gameObject)->SetParent(GetTransformOf(*parent), kKeepLocalValues);
        return gameObject;
    }
    template <class T>
    T* Attach(GameObject& gameObject)
    {
        T* component = NewTestObject<T>();
        gameObject.AddComponentInternal(*component);
        return component;
    }

    // Held for the world's life: tests go on calling wrappers of objects they destroyed.
    MonoObject* Wrap(Object* object) { return m_Pins.Hold(ToMonoObject(GetOrCreateScriptingWrapper(object))); }

    // One delayed-call pass, as the player loop runs it.
    void RunDelayedCalls() { m_DelayedCalls->Update(kRunFixedFrameRate | kRunDynamicFrameRate); }

    // Calls a managed member of the engine assembly by its full description, for example
    // "TovakEngine.Object:CompareBaseObjects(TovakEngine.Object,TovakEngine.Object)". Reference
    // arguments are passed as they are, value arguments by address.
    Outcome Call(const std::string& description, MonoObject* self, std::vector<void*> arguments = {})
    {
        return CallManaged(m_Engine, description, self, std::move(arguments));
    }

private:
    std::unique_ptr<ManagedFixture::PlayerScripting> m_Scripting;
    ManagedPins m_Pins;
    MonoImage* m_Engine = nullptr;
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_DelayedCalls = nullptr;
};

// A scripting world and the static members of one engine class ("TovakEngine.Screen:"): calls
// that must not raise and typed property reads and writes.
class StaticClassWorld
{
public:
    explicit StaticClassWorld(const char* className) : m_Prefix(std::string("TovakEngine.") + className + ":") {}

    World world;

    Outcome Call(const std::string& member, std::vector<void*> arguments = {})
    {
        const Outcome outcome = world.Call(m_Prefix + member, nullptr, std::move(arguments));
        EXPECT_FALSE(outcome.Raised()) << member << ": " << outcome.message;
        return outcome;
    }
    template <class T>
    T Get(const std::string& property)
    {
        const Outcome outcome = Call("get_" + property + "()");
        T value{};
        if (outcome.result != nullptr)
            std::memcpy(&value, mono_object_unbox(outcome.result), sizeof(T));
        return value;
    }
    template <class T>
    void Set(const std::string& property, const char* type, T value)
    {
        Call("set_" + property + "(" + type + ")", {&value});
    }

private:
    std::string m_Prefix;
};

// The wrappers of a managed array of engine objects, as native objects (null for dead ones).
inline std::vector<Object*> ObjectsOf(MonoArray* array)
{
    std::vector<Object*> objects;
    if (array == nullptr)
        return objects;
    for (uintptr_t i = 0; i < mono_array_length(array); ++i)
        objects.push_back(ScriptingObjectToObject(mono_array_get(array, MonoObject*, i)));
    return objects;
}
} // namespace ManagedObjectTest
