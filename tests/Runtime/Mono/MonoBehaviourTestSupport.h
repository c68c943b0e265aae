#pragma once

// Script components against a compiled script assembly. Scripts derive from the engine
// assembly's MonoBehaviour; the few engine classes it does not carry yet are declared by the
// fixture source (in the engine namespace, as the real ones will be) and the common-class record
// is pointed at them.

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "tests/Runtime/Mono/ManagedFixture.h"

namespace MonoBehaviourTesting
{
// A trace the scripts append to; goes after the script source, whose using directives must
// come first.
inline const char* TraceSource()
{
    return R"(
public static class Trace
{
    public static string text = "";
    public static void Add(string entry) { text += entry + ";"; }
    public static string Take() { string taken = text; text = ""; return taken; }
}
)";
}

// Engine classes the scripts need, where the engine assembly's own are not wanted.
inline const char* EngineStandIns()
{
    return R"(
namespace TovakEngine
{
    public class ScriptableObject : Object {}
    public class Texture : Object {}
    public class RenderTexture : Texture {}
    [System.AttributeUsage(System.AttributeTargets.Field)] public class SerializeField : System.Attribute {}
    [System.AttributeUsage(System.AttributeTargets.Class)]
    public class SerializePrivateVariables : System.Attribute {}
}
)";
}

// The time manager's clock: stands still unless a test moves it (each frame then still adds the
// minimum delta).
inline double& FakeClockSeconds()
{
    static double seconds = 0.0;
    return seconds;
}

inline double FakeClock()
{
    return FakeClockSeconds();
}

// A player-like scripting set-up in a fresh process: runtime, classes, messages, behaviour and
// delayed-call managers, and the scripts of the source loaded at assembly index 2. Without the
// stand-ins, scripts use the engine assembly's own texture and serialization classes.
class Scripts
{
public:
    bool Load(const std::string& source, bool engineStandIns = true)
    {
        const std::string all = source + TraceSource() + (engineStandIns ? EngineStandIns() : "");
        if (!m_Player.LoadEngineAndScripts("FixtureScripts", all))
            return false;
        m_Image = m_Player.Manager().GetImages()[2];
        CommonScriptingClasses& common = m_Player.Manager().GetCommonClasses();
        if (engineStandIns)
        {
            common.scriptableObject = Class("TovakEngine", "ScriptableObject");
            common.renderTexture = Class("TovakEngine", "RenderTexture");
            common.serializeField = Class("TovakEngine", "SerializeField");
            common.serializePrivateVariables = Class("TovakEngine", "SerializePrivateVariables");
        }

        GetMessageHandler().InitializeMessageIdentifiers();
        InitializeMonoBehaviourClass();
        InitializeMessageHandlers();
        CreateBehaviourManagers();
        m_Time = static_cast<TimeManager*>(
            CreateObjectOfClass(TimeManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Time->SetClockFunction(&FakeClock);
        m_Time->ResetTime();
        SetManagerInContext(kTimeManager, m_Time);
        m_Calls = static_cast<DelayedCallManager*>(
            CreateObjectOfClass(DelayedCallManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInContext(kDelayedCallManager, m_Calls);
        // Scripts derive from the engine assembly's own MonoBehaviour.
        return m_Image != nullptr && common.monoBehaviour != nullptr &&
               mono_class_get_image(common.monoBehaviour) == m_Player.Manager().GetImages()[0];
    }

    MonoClass* Class(const char* nameSpace, const char* name) const
    {
        return mono_class_from_name(m_Image, nameSpace, name);
    }
    MonoScript* Script(const char* className) const { return CreateMonoScriptFromClass(Class("", className)); }

    // A behaviour of the script on a new game object; the game object is active only when asked.
    MonoBehaviour* Behaviour(const char* className, bool activeGameObject = true)
    {
        Tovak::GameObject* gameObject = static_cast<Tovak::GameObject*>(
            CreateObjectOfClass(Tovak::GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->ResetDefaults();
        gameObject->SetName(className);
        MonoBehaviour* behaviour = NewBehaviour(className);
        gameObject->AddComponentInternal(*behaviour);
        gameObject->SetActiveFlag(activeGameObject);
        return behaviour;
    }
    MonoBehaviour* NewBehaviour(const char* className)
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(
            CreateObjectOfClass(MonoBehaviour::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        behaviour->SetScript(Script(className));
        return behaviour;
    }

    // The managed trace, emptied.
    std::string Trace()
    {
        MonoMethod* take = mono_class_get_method_from_name(Class("", "Trace"), "Take", 0);
        MonoString* text = reinterpret_cast<MonoString*>(mono_runtime_invoke(take, nullptr, nullptr, nullptr));
        char* utf8 = mono_string_to_utf8(text);
        std::string result(utf8);
        mono_free(utf8);
        return result;
    }

    // One frame's delayed calls of the update pass.
    void RunDelayedCalls(int mask = kRunDynamicFrameRate)
    {
        m_Time->Update();
        m_Calls->Update(mask);
    }

    // One frame at the fake clock's time: a frame late by up to 10 s keeps its whole delta.
    void RunDelayedCallsAt(double seconds, int mask = kRunDynamicFrameRate)
    {
        m_Time->SetMaximumDeltaTime(10.0f);
        FakeClockSeconds() = seconds;
        RunDelayedCalls(mask);
    }

    ManagedFixture::PlayerScripting& Player() { return m_Player; }
    DelayedCallManager& Calls() { return *m_Calls; }
    TimeManager& Time() { return *m_Time; }

private:
    ManagedFixture::PlayerScripting m_Player;
    MonoImage* m_Image = nullptr;
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
};
} // namespace MonoBehaviourTesting
