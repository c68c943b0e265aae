/*
 * Two test doubles that install themselves as the process-wide hooks when constructed and remove
 * themselves when destroyed. The first logs requests to create game objects and add components,
 * then carries them out through the shared helpers Answer and Produce. The second answers child
 * queries from a map the test fills. Both must outlive the code that calls the hooks.
 */
#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtilityHooks.h"
#include "Runtime/BaseClasses/TransformHierarchyHooks.h"

#include <map>
#include <string>
#include <vector>

// Stand-in for the game-object utilities: records every call and, for classes that are
// registered, produces and attaches the component without any rule. error, when set, is the
// failure text every add answers with (and nothing is added).
class FakeGameObjectUtilities : public GameObjectUtilityHooks
{
public:
    FakeGameObjectUtilities() { SetGameObjectUtilityHooks(this); }
    // Sets the hook to null and does not bring back an earlier one, so the lifetimes of two such
    // objects must not overlap.
    ~FakeGameObjectUtilities() override { SetGameObjectUtilityHooks(nullptr); }

    // The pointers are only noted, not owned; checked tells which of the two add functions was
    // called.
    struct AddCall
    {
        Tovak::GameObject* gameObject;
        int classID;
        MonoScript* script;
        bool checked;
    };

    // componentNames must be an array ended by a null pointer. fail is not consulted here, and the
    // components go straight to Produce, so they do not appear in adds.
    Tovak::GameObject* CreateGameObject(const std::string& name, const char* const* componentNames) override
    {
        createdNames.push_back(name);
        createdComponents.emplace_back();
        for (const char* const* component = componentNames; *component != nullptr; ++component)
            createdComponents.back().push_back(*component);
        auto* gameObject = static_cast<Tovak::GameObject*>(
            CreateObjectOfClass(Tovak::GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->ResetDefaults();
        gameObject->SetName(name.c_str());
        gameObject->Activate();
        // The result is ignored: a name that gives no component is skipped, but stays in
        // createdComponents.
        for (const std::string& component : createdComponents.back())
            Produce(*gameObject, Object::StringToClassID(component));
        created.push_back(gameObject);
        return gameObject;
    }
    Tovak::Component* AddComponent(Tovak::GameObject& gameObject, int classID, MonoScript* script,
                                   std::string* errorText) override
    {
        // Logged before the answer is known, so refused adds are in the list too.
        adds.push_back({&gameObject, classID, script, true});
        return Answer(gameObject, classID, errorText);
    }
    Tovak::Component* AddComponentUnchecked(Tovak::GameObject& gameObject, int classID, MonoScript* script,
                                            std::string* errorText) override
    {
        adds.push_back({&gameObject, classID, script, false});
        return Answer(gameObject, classID, errorText);
    }
    Tovak::Component* AddComponentByName(Tovak::GameObject& gameObject, const std::string& name,
                                         std::string* errorText) override
    {
        // Adds by name are logged only here and not in adds.
        namedAdds.push_back(name);
        return Answer(gameObject, Object::StringToClassID(name), errorText);
    }

    // These three lists grow together: index i in each belongs to the same CreateGameObject call.
    std::vector<std::string> createdNames;
    std::vector<std::vector<std::string>> createdComponents;
    std::vector<Tovak::GameObject*> created;
    std::vector<AddCall> adds;
    std::vector<std::string> namedAdds;
    std::string error;
    // This flag alone makes adds fail; error only supplies the text.
    bool fail = false;

private:
    // errorText may be null. It is written only when fail is set, so a null result from Produce
    // leaves it untouched.
    Tovak::Component* Answer(Tovak::GameObject& gameObject, int classID, std::string* errorText)
    {
        if (fail)
        {
            if (errorText != nullptr)
                *errorText = error;
            return nullptr;
        }
        return Produce(gameObject, classID);
    }
    static Tovak::Component* Produce(Tovak::GameObject& gameObject, int classID)
    {
        // The downcast below relies on this test, since a class ID may name an object that is no
        // component.
        if (!Object::IsClassDerivedFrom(classID, Tovak::Component::GetClassIDStatic()))
            return nullptr;
        Object* object = CreateObjectOfClass(classID, 0, kMemBaseObject, kCreateObjectDefault);
        if (object == nullptr)
            return nullptr;
        auto* component = static_cast<Tovak::Component*>(object);
        gameObject.AddComponentInternal(*component);
        return component;
    }
};

// Stand-in for the transform hierarchy: the children of each transform as the test lists them.
class FakeTransformHierarchy : public TransformHierarchyHooks
{
public:
    FakeTransformHierarchy() { SetTransformHierarchyHooks(this); }
    ~FakeTransformHierarchy() override { SetTransformHierarchyHooks(nullptr); }

    // Appends to out without clearing it; a transform that is not listed adds nothing.
    void GetChildren(Tovak::Component& transform, std::vector<Tovak::Component*>& out) override
    {
        auto found = children.find(&transform);
        if (found != children.end())
            out.insert(out.end(), found->second.begin(), found->second.end());
    }

    std::map<Tovak::Component*, std::vector<Tovak::Component*>> children;
};
