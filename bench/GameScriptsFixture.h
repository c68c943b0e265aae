#pragma once

// The player's scripting with the game assembly as its script assembly and a benchmark's helper
// source (compiled against it) beside it, plus the managers script components need: game
// objects with the game's behaviours can be made from managed code.

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "tests/Runtime/Mono/ManagedFixture.h"

class GameScriptsFixture
{
public:
    // helperName is the helper's assembly name and its class's name (global namespace).
    GameScriptsFixture(const std::string& helperName, const char* helperSource)
    {
        const std::string managed = MonoTestRuntime::DefaultManagedDir();
        const std::string game = managed + "/Assembly-CSharp.dll";
        const std::string helper = ManagedFixture::Compile(helperName, helperSource, {game});
        if (helper.empty() || !m_Player.Started())
        {
            m_Error = "the helper did not compile or the runtime did not start";
            return;
        }
        m_Player.InstallEngine();
        m_Player.Install(game, "Assembly-CSharp.dll");
        m_Player.Install(helper, helperName + ".dll");
        // Index 1 is the reserved slot the player never loads, as in the game's bundles.
        m_Player.Manager().SetAssemblyNames(
            {"TovakEngine.dll", "Reserved.dll", "Assembly-CSharp.dll", helperName + ".dll"});
        m_Player.Manager().AfterLoad(0);
        const std::vector<MonoImage*>& images = m_Player.Manager().GetImages();
        if (images.size() != 4 || images[2] == nullptr || images[3] == nullptr)
        {
            m_Error = "the game assembly did not load";
            return;
        }
        GetMessageHandler().InitializeMessageIdentifiers();
        InitializeMonoBehaviourClass();
        InitializeMessageHandlers();
        Transform::InitializeClass();
        CreateBehaviourManagers();
        m_Time = static_cast<TimeManager*>(
            CreateObjectOfClass(TimeManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Time->ResetTime();
        SetManagerInContext(kTimeManager, m_Time);
        SetManagerInContext(kDelayedCallManager,
                            static_cast<DelayedCallManager*>(CreateObjectOfClass(
                                DelayedCallManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault)));
        // Resources answer none: the benchmarks' objects are made, not loaded.
        SetManagerInContext(kResourceManager, static_cast<ResourceManager*>(CreateObjectOfClass(
                                                  ResourceManager::GetClassIDStatic(), 0, kMemBaseObject,
                                                  kCreateObjectDefault)));
        m_Helper = mono_class_from_name(images[3], "", helperName.c_str());
        if (m_Helper == nullptr)
            m_Error = "no helper class " + helperName;
    }

    const std::string& Error() const { return m_Error; }
    TimeManager& Time() { return *m_Time; }

    // A static method of the helper; records an error when it is missing.
    MonoMethod* Method(const char* name, int parameters)
    {
        MonoMethod* method = m_Helper != nullptr ? mono_class_get_method_from_name(m_Helper, name, parameters) : nullptr;
        if (method == nullptr && m_Error.empty())
            m_Error = std::string("the helper has no method ") + name;
        return method;
    }

    // The managed wrapper of an engine object, for a helper's argument.
    static MonoObject* Wrap(Object& object) { return ToMonoObject(GetOrCreateScriptingWrapper(&object)); }

    // The method's int answer; -1 when it raised or answered nothing.
    static int Run(MonoMethod* method, void** args = nullptr)
    {
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, nullptr, args, &exception);
        return exception == nullptr && result != nullptr ? *static_cast<int*>(mono_object_unbox(result)) : -1;
    }

private:
    ManagedFixture::PlayerScripting m_Player;
    TimeManager* m_Time = nullptr;
    MonoClass* m_Helper = nullptr;
    std::string m_Error;
};
