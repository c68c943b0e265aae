/*
 * Creates game objects and adds components on behalf of scripts, leaving the actual work to the
 * installed GameObjectUtilityHooks. Both ways of adding a component follow one path: the hook
 * returns a component or fills an error text, a null result is logged against the game object, and
 * a success goes back as its scripting wrapper. Without hooks nothing is created and null is
 * returned.
 */
#include "Runtime/Export/GameObjectExport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtilityHooks.h"
#include "Runtime/Utilities/LogAssert.h"

#include <string>

namespace
{
const char* const kGameObjectExportSourceFile = "Runtime/Export/GameObjectExport";
constexpr int kMonoBehaviourClassID = 114;
} // namespace

GameObject* ScriptingCreateGameObject(ScriptingStringPtr name)
{
    const std::string text = name != nullptr ? ScriptingStringToStdString(name) : std::string("New Game Object");
    GameObjectUtilityHooks* utilities = GetGameObjectUtilityHooks();
    if (utilities == nullptr)
        return nullptr;
    // The null entry marks the end of the list, so further component names go before it.
    const char* const components[] = {"Transform", nullptr};
    return utilities->CreateGameObject(text, components);
}

ScriptingObjectPtr ScriptingAddComponentWithType(GameObject& gameObject, ScriptingTypePtr type)
{
    // A type without a class returns null at once, before the logging below.
    ScriptingClassPtr klass = GetClassOfSystemType(type);
    if (klass == nullptr)
        return nullptr;

    std::string error;
    Component* component = nullptr;
    // Engine classes are added by the class ID found from their name. Every other class is added
    // as a MonoBehaviour, with the MonoScript that says which script it runs; one is created if
    // the class has none yet.
    if (IsNativeEngineClass(klass))
    {
        const int classID = Object::StringToClassID(GetScriptingClassName(klass));
        if (GameObjectUtilityHooks* utilities = GetGameObjectUtilityHooks())
            component = utilities->AddComponent(gameObject, classID, nullptr, &error);
    }
    else
    {
        MonoScript* script = FindMonoScriptByClass(klass);
        if (script == nullptr)
            script = CreateMonoScriptForClass(klass);
        if (script != nullptr)
            if (GameObjectUtilityHooks* utilities = GetGameObjectUtilityHooks())
                component = utilities->AddComponent(gameObject, kMonoBehaviourClassID, script, &error);
    }
    if (component == nullptr)
    {
        // The text is still empty when no hook was installed or no script could be made, since
        // only the hook writes to it.
        LogMessageString(error, 0, kGameObjectExportSourceFile, 69, kLogModeLog, gameObject.GetInstanceID());
        return nullptr;
    }
    return GetOrCreateScriptingWrapper(component);
}

ScriptingObjectPtr ScriptingAddComponentByName(GameObject& gameObject, ScriptingStringPtr name)
{
    const std::string text = ScriptingStringToStdString(name);
    std::string error;
    Component* component = nullptr;
    if (GameObjectUtilityHooks* utilities = GetGameObjectUtilityHooks())
        component = utilities->AddComponentByName(gameObject, text, &error);
    if (component == nullptr)
    {
        LogMessageString(error, 0, kGameObjectExportSourceFile, 29, kLogModeLog, gameObject.GetInstanceID());
        return nullptr;
    }
    return GetOrCreateScriptingWrapper(component);
}
